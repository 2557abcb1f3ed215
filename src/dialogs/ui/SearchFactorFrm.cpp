/*
 * Lists saved factors that match a set of filters, with their totals, and lets the cashier reopen
 * one on the desk, queue it for upload again, or see totals per card reader. filter() gathers
 * every box into one FactorFilter, which the list, totals and card-reader queries all take. Each
 * show runs a search, and F7 or Enter in a number or date box runs it again. Enter, a double click
 * or the choose button hands the current row's ID to openOnDesk. The grid layout is saved before
 * each new query and on close, and it is loaded again after the columns are arranged.
 */
#include "dialogs/ui/SearchFactorFrm.h"

#include "common/DisplayFormat.h"
#include "common/Jalali.h"
#include "common/Messages.h"
#include "common/TextFold.h"
#include "common/ui/FormattedProxyModel.h"
#include "common/ui/GridLayout.h"
#include "common/ui/MoneyEdit.h"
#include "common/ui/AmountCells.h"
#include "common/ui/EnterAsTab.h"
#include "common/ui/TypingLimit.h"
#include "desk/StoreFailure.h"
#include "dialogs/WorkingHours.h"
#include "sales/Settlement.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "sync/FactorUpload.h"
#include "common/ErrorLog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tolka {

namespace {

// Each field name is paired with its column title; this order is the grid's column order after a
// search, and fields the query does not return are skipped.
const QList<QPair<const char*, const char*>> kColumns = {
    {"FC_SendTypeName", "نوع ارسال"}, {"FC_DateCreated", "تاریخ ثبت"}, {"FC_TimeCreated", "زمان ثبت"},
    {"FC_TimeModified", "زمان ویرایش"}, {"FC_FactorNo", "شماره فاکتور"}, {"FC_FishNo", "شماره فیش"},
    {"FC_DocNo", "شماره سند"}, {"DTD_FullCode", "کد مشتری"}, {"DTD_Name", "نام مشتری"}, {"sumPrice", "مبلغ فاکتور"},
    {"FC_SumPriceDis", "تخفیفات"}, {"FC_SumPriceTax", "ارزش افزوده"}, {"FC_SumPrice", "مبلغ قابل پرداخت"},
    {"FC_NaghdSum", "جمع نقدی پرداختی"}, {"FC_PosSum", "جمع کارت خوان پرداختی"}, {"FC_HavaleSum", "جمع حواله"},
    {"FC_ChequeSum", "جمع چک"}, {"remainPrice", "مانده"}, {"FC_Des", "شرح"}, {"FC_Inc1Sum", "اضافات 1"},
    {"FC_Inc2Sum", "اضافات 2"}, {"FC_Dec1Sum", "کسورات 1"}, {"FC_Dec2Sum", "کسورات 2"},
    {"FC_DeliveryDate", "تاریخ تحویل"}, {"FC_LiqTime", "زمان تسویه"}, {"Usr_UN", "کاربر"},
    {"srvFactorNo", "شماره فاکتور سرور"},
};

// What a cashier reads of a factor: shown until he stores a layout of his own; the other listed
// columns wait in the column menu, so the grid fits its dialog without scrolling sideways.
const QStringList kShownFields = {QStringLiteral("FC_SendTypeName"), QStringLiteral("FC_DateCreated"),
                                  QStringLiteral("FC_TimeCreated"),  QStringLiteral("FC_FactorNo"),
                                  QStringLiteral("FC_FishNo"),       QStringLiteral("DTD_Name"),
                                  QStringLiteral("FC_SumPrice"),     QStringLiteral("FC_NaghdSum"),
                                  QStringLiteral("FC_PosSum"),       QStringLiteral("remainPrice"),
                                  QStringLiteral("FC_Des"),          QStringLiteral("Usr_UN")};

// These fields are given to the proxy as money amounts.
const QStringList kAmountFields = {QStringLiteral("remainPrice"), QStringLiteral("sumPrice"), QStringLiteral("FC_SumPriceDis"),
                                   QStringLiteral("FC_SumPriceTax"), QStringLiteral("FC_SumPrice"), QStringLiteral("FC_NaghdSum"),
                                   QStringLiteral("FC_PosSum"), QStringLiteral("FC_HavaleSum"), QStringLiteral("FC_ChequeSum"),
                                   QStringLiteral("FC_Inc1Sum"), QStringLiteral("FC_Inc2Sum"), QStringLiteral("FC_Dec1Sum"),
                                   QStringLiteral("FC_Dec2Sum")};

const QString kAll = QStringLiteral("--- همه ---");

// Index 0 of every such list is kAll, so the first item of items sits at index 1; filter() passes
// these indexes as they are.
QComboBox* listWith(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItem(kAll);
    c->addItems(items);
    return c;
}

// The mask takes digits in a year/month/day pattern with _ for blanks; left to right, so the year
// comes first in a right-to-left dialog.
QLineEdit* dateBox(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setInputMask(QStringLiteral("9999/99/99;_"));
    e->setLayoutDirection(Qt::LeftToRight);
    return e;
}

}  // namespace

TSearchFactorFrm::TSearchFactorFrm(int veskTyp, QWidget* parent) : QDialog(parent), veskTyp_(veskTyp) {
    setObjectName(QStringLiteral("SearchFactorFrm"));
    setWindowTitle(QStringLiteral("فاکتورهای اخیر"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1100, 640);

    auto* root = new QVBoxLayout(this);
    auto* filters = new QGridLayout();
    FC_FactorNo = new QLineEdit(this);
    FC_FactorNo->setObjectName(QStringLiteral("FC_FactorNo"));
    FC_FishNo = new QLineEdit(this);
    FC_FishNo->setObjectName(QStringLiteral("FC_FishNo"));
    ComboBox1 = listWith(this, SendTypeNames());
    FC_Date = dateBox(this);
    FC_DateTo = dateBox(this);
    for (QLineEdit* digits : {FC_FactorNo, FC_FishNo, FC_Date, FC_DateTo}) TakeLatinDigits(digits);
    ComboBoxFromTime = listWith(this, HalfHourMarks());
    ComboBoxToTime = listWith(this, HalfHourMarks());
    ComboBoxSaveTyp = listWith(this, ChannelNames());
    ComboBoxEditTyp = listWith(this, ChannelNames());
    PosCombo = new QComboBox(this);
    // The kAll entry carries 0, which filter() passes as posId; each reader's entry carries its
    // PosBank ID.
    PosCombo->addItem(kAll, 0);
    // A failed read leaves the list with only the kAll entry, and the dialog still opens.
    try {
        QSqlQuery q = Exec(Db(), QStringLiteral("select ID, PBnk_DispName from PosBank"));
        while (q.next()) PosCombo->addItem(q.value(1).toString(), q.value(0));
    } catch (const DbError&) {
    }
    UploadCombo = new QComboBox(this);
    UploadCombo->setObjectName(QStringLiteral("UploadCombo"));
    UploadCombo->addItem(kAll);
    UploadCombo->addItems(UploadStateNames());
    PosComboBtn = new QPushButton(QStringLiteral("…"), this);
    PosComboBtn->setToolTip(QStringLiteral("گزارش جمع مبالغ کارتخوان ها"));

    // The label goes in grid column col*2 and the widget in col*2+1: col 2 takes columns 4 and 5.
    auto addFilter = [&](int row, int col, const QString& label, QWidget* w) {
        auto* l = new QLabel(label, this);
        filters->addWidget(l, row, col * 2);
        filters->addWidget(w, row, col * 2 + 1);
        return l;
    };
    QLabel* factorNoLabel = addFilter(0, 0, QStringLiteral("شماره فاکتور"), FC_FactorNo);
    QLabel* fishLabel = addFilter(0, 1, QStringLiteral("ش فیش"), FC_FishNo);
    QLabel* sendLabel = addFilter(0, 2, QStringLiteral("نوع ارسال"), ComboBox1);
    addFilter(1, 0, QStringLiteral("از تاریخ"), FC_Date);
    addFilter(1, 1, QStringLiteral("تا تاریخ"), FC_DateTo);
    addFilter(1, 2, QStringLiteral("از زمان"), ComboBoxFromTime);
    addFilter(1, 3, QStringLiteral("تا زمان"), ComboBoxToTime);
    addFilter(2, 0, QStringLiteral("ذخیره با"), ComboBoxSaveTyp);
    addFilter(2, 1, QStringLiteral("ویرایش با"), ComboBoxEditTyp);
    addFilter(2, 2, QStringLiteral("کارتخوان"), PosCombo);
    // Column 6 is right after the card-reader list, which addFilter put in columns 4 and 5.
    filters->addWidget(PosComboBtn, 2, 6);
    // Row 1, col 4 puts the upload list in columns 8 and 9, after the time lists.
    addFilter(1, 4, QStringLiteral("ارسال"), UploadCombo);
    BitBtn2 = new QPushButton(QStringLiteral("F7 جستجو"), this);
    filters->addWidget(BitBtn2, 0, 7);
    root->addLayout(filters);
    // One kind of number counts per terminal kind.
    const bool receipts = veskTyp_ == 0;
    factorNoLabel->setVisible(!receipts);
    FC_FactorNo->setVisible(!receipts);
    for (QWidget* w : {static_cast<QWidget*>(fishLabel), static_cast<QWidget*>(FC_FishNo),
                       static_cast<QWidget*>(sendLabel), static_cast<QWidget*>(ComboBox1)})
        w->setVisible(receipts);

    GridBox = new QGroupBox(QStringLiteral("تعداد: 0"), this);
    auto* gridLayout = new QVBoxLayout(GridBox);
    DBGrid1 = new QTableView(GridBox);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setAlternatingRowColors(true);
    DBGrid1->setStyleSheet(QStringLiteral("QTableView { background: #FFFFFF; alternate-background-color: #DCF2E8; "
                                          "color: #1E3853; selection-background-color: #96C0EB; }"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PlaceAmountSigns(DBGrid1);
    // Columns start as narrow as they may and take the width of their titles and rows.
    DBGrid1->horizontalHeader()->setDefaultSectionSize(DBGrid1->horizontalHeader()->minimumSectionSize());
    gridLayout->addWidget(DBGrid1);
    root->addWidget(GridBox, 1);
    // Enter opens the factor of the row, and searches from the number and date boxes.
    for (QWidget* w : {static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(FC_FactorNo),
                       static_cast<QWidget*>(FC_FishNo), static_cast<QWidget*>(FC_Date),
                       static_cast<QWidget*>(FC_DateTo)})
        KeepEnterMeaning(w);

    auto* totals = new QGridLayout();
    // The total boxes use the same label/box pairing as addFilter.
    auto money = [this](QGridLayout* g, int row, int col, const QString& label) {
        auto* m = new MoneyEdit(this);
        m->setReadOnly(true);
        g->addWidget(new QLabel(label, this), row, col * 2);
        g->addWidget(m, row, col * 2 + 1);
        return m;
    };
    AllPriceEdt = money(totals, 0, 0, QStringLiteral("جمع کل مبلغ    "));
    AllDisEdt = money(totals, 0, 1, QStringLiteral("جمع کل تخفیف"));
    SumPriceEdt = money(totals, 0, 2, QStringLiteral("جمع کل بعد از تخفیف "));
    // This MoneyEdit holds the row count, not an amount.
    AllCountEdt = money(totals, 0, 3, QStringLiteral("تعداد"));
    RemainPriceEdt = money(totals, 1, 0, QStringLiteral("جمع کل مانده"));
    EtebariSumEdt = money(totals, 1, 1, QStringLiteral("جمع کل اعتباری"));
    NaghdiSumEdt = money(totals, 1, 2, QStringLiteral("جمع کل نقدی "));
    PosSumEdt = money(totals, 1, 3, QStringLiteral("جمع کل کارتخوان"));
    auto* posTotalsBtn = new QPushButton(QStringLiteral("گزارش جمع مبالغ کارتخوان ها"), this);
    totals->addWidget(posTotalsBtn, 1, 8);
    root->addLayout(totals);

    auto* bar = new QHBoxLayout();
    ChooseBtn = new QPushButton(QStringLiteral("انتخاب"), this);
    BitBtn3 = new QPushButton(QStringLiteral("بستن"), this);
    ResendBtn = new QPushButton(QStringLiteral("ارسال مجدد"), this);
    ResendBtn->setObjectName(QStringLiteral("ResendBtn"));
    ResendBtn->setToolTip(QStringLiteral("ارسال دوباره فاکتور انتخاب شده به حسابداری آنلاین"));
    bar->addWidget(ChooseBtn);
    bar->addWidget(ResendBtn);
    bar->addStretch(1);
    bar->addWidget(BitBtn3);
    root->addLayout(bar);
    // None of the buttons is auto-default, so Enter pressed on a focused button is not taken as
    // its click and reaches keyPressEvent.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    model_ = new QSqlQueryModel(this);
    proxy_ = new FormattedProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setAmountFields(kAmountFields);
    QHash<QString, QString> titles;
    // The proxy's titles are keyed by field name.
    for (const auto& c : kColumns) titles.insert(QLatin1String(c.first), QString::fromUtf8(c.second));
    proxy_->setTitles(titles);
    // A waiter's or the web's factor has no send type of the desk's list: its channel names it.
    proxy_->setFallback(QStringLiteral("FC_SendTypeName"), QStringLiteral("factorSaveTyp"),
                        [](const QVariant& channel) { return ChannelNames().value(channel.toInt()); });
    DBGrid1->setModel(proxy_);

    connect(BitBtn2, &QPushButton::clicked, this, &TSearchFactorFrm::BitBtn2Click);
    connect(ChooseBtn, &QPushButton::clicked, this, &TSearchFactorFrm::ShowFactor);
    connect(ResendBtn, &QPushButton::clicked, this, &TSearchFactorFrm::ResendClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(PosComboBtn, &QPushButton::clicked, this, &TSearchFactorFrm::PosComboBtnClick);
    connect(posTotalsBtn, &QPushButton::clicked, this, &TSearchFactorFrm::PosComboBtnClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) ShowFactor();
    });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(DBGrid1, DBGrid1); });
    // Both date boxes start at today's Jalali date.
    const QString today = TodayJalali();
    FC_Date->setText(today);
    FC_DateTo->setText(today);
}

TSearchFactorFrm::~TSearchFactorFrm() = default;

// Every box is read, the hidden ones too; the lists give their current index, and the card-reader
// list gives its item data.
FactorFilter TSearchFactorFrm::filter() const {
    FactorFilter f;
    f.veskTyp = veskTyp_;
    f.factorNo = TypedWholeNumber(FC_FactorNo->text());
    f.fishNo = TypedWholeNumber(FC_FishNo->text());
    f.sendTypeIndex = ComboBox1->currentIndex();
    f.dateFrom = FC_Date->text();
    f.dateTo = FC_DateTo->text();
    f.fromTimeIndex = ComboBoxFromTime->currentIndex();
    f.toTimeIndex = ComboBoxToTime->currentIndex();
    f.saveTypIndex = ComboBoxSaveTyp->currentIndex();
    f.editTypIndex = ComboBoxEditTyp->currentIndex();
    f.posId = PosCombo->currentData().toLongLong();
    f.uploadIndex = UploadCombo->currentIndex();
    return f;
}

void TSearchFactorFrm::ResendClick() {
    const qint64 id = currentFactorId();
    // 0 means there is no current factor.
    if (id == 0) return;
    // A given-up factor gets its tries back; a pending one is simply sent now.
    if (!GuardStoreStep(this, "ResendClick", [&] { ResetUploadTries(Db(), id); })) return;
    // The upload runs through the data module, which knows the services.
    if (TDataModule1* dm = DataModule1()) dm->syncFactors();
    ShowMyToast(3, QStringLiteral("فاکتور برای ارسال به صف اضافه شد"));
}

// Runs a search: clears the totals, saves the cashier's layout, runs the list and totals queries,
// then arranges, reloads and sizes the columns.
void TSearchFactorFrm::BitBtn2Click() {
    for (MoneyEdit* m : {AllPriceEdt, AllDisEdt, SumPriceEdt, AllCountEdt, RemainPriceEdt, EtebariSumEdt, NaghdiSumEdt, PosSumEdt})
        m->setValue(0);
    GridBox->setTitle(QStringLiteral("تعداد: 0"));
    // Both buttons are turned back on at the end whatever the store step returned, since its
    // result is not checked.
    BitBtn2->setEnabled(false);
    ChooseBtn->setEnabled(false);
    const FactorFilter f = filter();
    // A new query resets the columns: what the cashier set is kept through it.
    if (layoutLoaded_) SaveGridLayout(DBGrid1);
    GuardStoreStep(this, "BitBtn2Click", [&] {
        model_->setQuery(RunFactorList(Db(), f));
        while (model_->canFetchMore()) model_->fetchMore();
        const FactorTotals t = RunFactorTotals(Db(), f);
        SumPriceEdt->setValue(t.sumPrice);
        AllDisEdt->setValue(t.sumDis);
        NaghdiSumEdt->setValue(t.cash);
        PosSumEdt->setValue(t.card);
        RemainPriceEdt->setValue(t.remain);
        // allPrice and credit are worked out by FactorTotals from the sums it read.
        AllPriceEdt->setValue(t.allPrice());
        EtebariSumEdt->setValue(t.credit());
    });
    // Only the listed fields, in the listed order.
    QHeaderView* header = DBGrid1->horizontalHeader();
    // Every column is hidden first, so a returned field missing from kColumns (ID and
    // factorSaveTyp among them) stays hidden.
    for (int c = 0; c < proxy_->columnCount(); ++c) DBGrid1->setColumnHidden(c, true);
    int visual = 0;
    for (const auto& col : kColumns) {
        const int logical = proxy_->columnOfField(QLatin1String(col.first));
        if (logical < 0) continue;
        DBGrid1->setColumnHidden(logical, !kShownFields.contains(QLatin1String(col.first)));
        // Each listed field moves to the next visual place: FC_SendTypeName goes to 0,
        // FC_DateCreated to 1, and a skipped field takes no place.
        header->moveSection(header->visualIndex(logical), visual++);
    }
    // A layout the cashier has stored then overrides the default shown columns and order set
    // above.
    LoadGridLayout(DBGrid1);
    layoutLoaded_ = true;
    WidenColumnsToContent(DBGrid1);
    // The note takes the room the other columns leave.
    if (const int note = proxy_->columnOfField(QStringLiteral("FC_Des")); note >= 0)
        header->setSectionResizeMode(note, QHeaderView::Stretch);
    AllCountEdt->setValue(model_->rowCount());
    GridBox->setTitle(QStringLiteral("تعداد: ") + QString::number(model_->rowCount()));
    BitBtn2->setEnabled(true);
    ChooseBtn->setEnabled(true);
    // The focus is taken only while the dialog is on screen.
    if (isVisible()) DBGrid1->setFocus();
    // Row 0 is selected so that Enter or the choose button acts on the first factor.
    if (model_->rowCount() > 0) DBGrid1->selectRow(0);
}

int TSearchFactorFrm::rowCount() const { return model_->rowCount(); }

// An empty model gives row 0, which is not below rowCount, so 0 is returned and callers treat it
// as no factor.
qint64 TSearchFactorFrm::currentFactorId() const {
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    if (row >= model_->rowCount()) return 0;
    return model_->record(row).value(QStringLiteral("ID")).toLongLong();
}

void TSearchFactorFrm::ShowFactor() {
    const qint64 id = currentFactorId();
    if (id == 0) return;
    // With openOnDesk unset the dialog just accepts; a false from it keeps the dialog open.
    if (openOnDesk && !openOnDesk(id)) return;
    accept();
}

void TSearchFactorFrm::PosComboBtnClick() {
    // The button stays off while the report is open, so a second click cannot start another one.
    PosComboBtn->setEnabled(false);
    QList<PosTotal> rows;
    // The report uses the boxes as they are now, not as they were at the last search, and is shown
    // only if its query succeeded.
    if (GuardStoreStep(this, "PosComboBtnClick", [&] { rows = RunPosReport(Db(), filter()); })) {
        TPosReportFrm report(rows, this);
        report.exec();
    }
    PosComboBtn->setEnabled(true);
}

void TSearchFactorFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Every show runs a fresh search, so factors saved since the last opening appear.
    BitBtn2Click();
}

void TSearchFactorFrm::done(int r) {
    SaveGridLayout(DBGrid1);
    QDialog::done(r);
}

void TSearchFactorFrm::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // F7 searches from anywhere; Enter searches only from the number and date boxes.
    if (e->key() == Qt::Key_F7 ||
        (enter && (FC_FactorNo->hasFocus() || FC_FishNo->hasFocus() || FC_Date->hasFocus() || FC_DateTo->hasFocus()))) {
        BitBtn2Click();
        return;
    }
    // Enter on the grid reopens the current factor; other keys, Esc among them, get the dialog's
    // own handling.
    if (enter && DBGrid1->hasFocus()) {
        ShowFactor();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Shows one row per card reader, its name and its sum formatted as text, with the number of
// readers in the group's title.
TPosReportFrm::TPosReportFrm(const QList<PosTotal>& rows, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PosReportFrm"));
    setWindowTitle(QStringLiteral("گزارش جمع مبالغ کارتخوان ها"));
    setLayoutDirection(Qt::RightToLeft);
    resize(420, 320);
    auto* root = new QVBoxLayout(this);
    Box = new QGroupBox(QStringLiteral("تعداد: ") + QString::number(rows.size()), this);
    auto* l = new QVBoxLayout(Box);
    Grid = new QTableView(Box);
    auto* model = new QStandardItemModel(int(rows.size()), 2, this);
    model->setHorizontalHeaderLabels({QStringLiteral("کارتخوان"), QStringLiteral("مبلغ")});
    for (int r = 0; r < rows.size(); ++r) {
        model->setItem(r, 0, new QStandardItem(rows[r].name));
        model->setItem(r, 1, new QStandardItem(FormatAmount(rows[r].sum)));
    }
    Grid->setModel(model);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PlaceAmountSigns(Grid);
    l->addWidget(Grid);
    root->addWidget(Box, 1);
    auto* close = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    root->addWidget(close);
}

}  // namespace tolka
