/*
 * Lists saved factors filtered by number, dates, times, channels, card reader and upload state,
 * shows their totals, and lets the user open one on the desk, queue its upload again or see sums
 * per card reader. The constructor builds the filter widgets, a grid over FactorListModel wrapped
 * in FormattedProxyModel, a totals block and a button bar. Showing the dialog runs SearchClick,
 * which reads every filter into a FactorFilter, reloads the model and totals in a guarded store
 * step, then rebuilds the column order and restores the stored grid layout. The layout is saved
 * before each reload and whenever the dialog closes.
 */
#include "dialogs/ui/RecentFactorsDialog.h"

#include "dialogs/FactorListModel.h"
#include "common/ui/ScreenPlacement.h"
#include "common/StoredName.h"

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
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tolka {

namespace {

// Every field the grid may show, paired with its title, in display order. SearchClick moves
// columns into this order and skips any field the query did not return.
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

// These fields are handed to the proxy, which formats them as money amounts instead of showing raw
// values.
const QStringList kAmountFields = {QStringLiteral("remainPrice"), QStringLiteral("sumPrice"), QStringLiteral("FC_SumPriceDis"),
                                   QStringLiteral("FC_SumPriceTax"), QStringLiteral("FC_SumPrice"), QStringLiteral("FC_NaghdSum"),
                                   QStringLiteral("FC_PosSum"), QStringLiteral("FC_HavaleSum"), QStringLiteral("FC_ChequeSum"),
                                   QStringLiteral("FC_Inc1Sum"), QStringLiteral("FC_Inc2Sum"), QStringLiteral("FC_Dec1Sum"),
                                   QStringLiteral("FC_Dec2Sum")};

// This entry sits at index 0 of every filter list, so the real items start at index 1, and the
// indexes that filter() passes on include it.
const QString kAll = QStringLiteral("--- همه ---");

QComboBox* listWith(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItem(kAll);
    c->addItems(items);
    return c;
}

QLineEdit* dateBox(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    // The mask accepts four, two and two digits separated by slashes, with underscores marking
    // unfilled places.
    e->setInputMask(QStringLiteral("9999/99/99;_"));
    // Left-to-right keeps the year on the left inside the right-to-left dialog, matching the
    // mask's order.
    e->setLayoutDirection(Qt::LeftToRight);
    return e;
}

}  // namespace

RecentFactorsDialog::RecentFactorsDialog(int veskTyp, QWidget* parent) : QDialog(parent), veskTyp_(veskTyp) {
    setObjectName(QStringLiteral("RecentFactorsDialog"));
    SetStoredName(this, QStringLiteral("SearchFactorFrm"));
    setWindowTitle(QStringLiteral("فاکتورهای اخیر"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1100, 640);
    // Over the desk it takes no more than the desk's screen (a 1024×768 terminal shows it whole).
    if (parent) FitOnScreen(this);

    auto* root = new QVBoxLayout(this);
    auto* filters = new QGridLayout();
    factorNoEdit = new QLineEdit(this);
    factorNoEdit->setObjectName(QStringLiteral("factorNoEdit"));
    receiptNoEdit = new QLineEdit(this);
    receiptNoEdit->setObjectName(QStringLiteral("receiptNoEdit"));
    sendTypeCombo = listWith(this, SendTypeNames());
    fromDateEdit = dateBox(this);
    toDateEdit = dateBox(this);
    // Only the four typed boxes get this treatment; the time filters are fixed lists and take no
    // typing.
    for (QLineEdit* digits : {factorNoEdit, receiptNoEdit, fromDateEdit, toDateEdit}) TakeLatinDigits(digits);
    fromTimeCombo = listWith(this, HalfHourMarks());
    toTimeCombo = listWith(this, HalfHourMarks());
    saveTypeCombo = listWith(this, ChannelNames());
    editTypeCombo = listWith(this, ChannelNames());
    cardReaderCombo = new QComboBox(this);
    // Each card reader item carries its PosBank ID as data, and the first entry carries 0.
    // filter() reads that data rather than the index, so 0 is sent when no reader is chosen.
    cardReaderCombo->addItem(kAll, 0);
    // If the query fails, the list keeps only its first entry and the dialog still opens.
    try {
        QSqlQuery q = Exec(Db(), QStringLiteral("select ID, PBnk_DispName from PosBank"));
        while (q.next()) cardReaderCombo->addItem(q.value(1).toString(), q.value(0));
    } catch (const DbError&) {
    }
    uploadCombo = new QComboBox(this);
    uploadCombo->setObjectName(QStringLiteral("uploadCombo"));
    uploadCombo->addItem(kAll);
    uploadCombo->addItems(UploadStateNames());
    cardReaderTotalsButton = new QPushButton(QStringLiteral("…"), this);
    cardReaderTotalsButton->setToolTip(QStringLiteral("گزارش جمع مبالغ کارتخوان ها"));

    // Each filter uses two grid columns, label then widget, so filter column col lands in grid
    // columns 2*col and 2*col+1. For example, the card reader at col 2 fills grid columns 4 and 5,
    // so the totals button in column 6 sits right beside it.
    auto addFilter = [&](int row, int col, const QString& label, QWidget* w) {
        auto* l = new QLabel(label, this);
        filters->addWidget(l, row, col * 2);
        filters->addWidget(w, row, col * 2 + 1);
        return l;
    };
    QLabel* factorNoLabel = addFilter(0, 0, QStringLiteral("شماره فاکتور"), factorNoEdit);
    QLabel* fishLabel = addFilter(0, 1, QStringLiteral("ش فیش"), receiptNoEdit);
    QLabel* sendLabel = addFilter(0, 2, QStringLiteral("نوع ارسال"), sendTypeCombo);
    addFilter(1, 0, QStringLiteral("از تاریخ"), fromDateEdit);
    addFilter(1, 1, QStringLiteral("تا تاریخ"), toDateEdit);
    addFilter(1, 2, QStringLiteral("از زمان"), fromTimeCombo);
    addFilter(1, 3, QStringLiteral("تا زمان"), toTimeCombo);
    addFilter(2, 0, QStringLiteral("ذخیره با"), saveTypeCombo);
    addFilter(2, 1, QStringLiteral("ویرایش با"), editTypeCombo);
    addFilter(2, 2, QStringLiteral("کارتخوان"), cardReaderCombo);
    filters->addWidget(cardReaderTotalsButton, 2, 6);
    addFilter(1, 4, QStringLiteral("ارسال"), uploadCombo);
    searchButton = new QPushButton(QStringLiteral("F7 جستجو"), this);
    filters->addWidget(searchButton, 0, 7);
    root->addLayout(filters);
    // One kind of number counts per terminal kind.
    const bool receipts = veskTyp_ == 0;
    // When veskTyp_ is 0, the receipt number and send type filters show and the factor number
    // hides; any other value does the reverse.
    factorNoLabel->setVisible(!receipts);
    factorNoEdit->setVisible(!receipts);
    for (QWidget* w : {static_cast<QWidget*>(fishLabel), static_cast<QWidget*>(receiptNoEdit),
                       static_cast<QWidget*>(sendLabel), static_cast<QWidget*>(sendTypeCombo)})
        w->setVisible(receipts);

    // The title shows a zero count until the first search fills the grid.
    factorsGroup = new QGroupBox(QStringLiteral("تعداد: 0"), this);
    auto* gridLayout = new QVBoxLayout(factorsGroup);
    factorsGrid = new QTableView(factorsGroup);
    factorsGrid->setObjectName(QStringLiteral("factorsGrid"));
    SetStoredName(factorsGrid, QStringLiteral("DBGrid1"));  // GridSettings.ini keeps its layout under this name
    factorsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    factorsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    factorsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    factorsGrid->setAlternatingRowColors(true);
    factorsGrid->setStyleSheet(QStringLiteral("QTableView { background: #FFFFFF; alternate-background-color: #DCF2E8; "
                                          "color: #1E3853; selection-background-color: #96C0EB; }"));
    factorsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PlaceAmountSigns(factorsGrid);
    // Columns start as narrow as they may and take the width of their titles and rows.
    factorsGrid->horizontalHeader()->setDefaultSectionSize(factorsGrid->horizontalHeader()->minimumSectionSize());
    gridLayout->addWidget(factorsGrid);
    root->addWidget(factorsGroup, 1);
    // Enter opens the factor of the row, and searches from the number and date boxes.
    for (QWidget* w : {static_cast<QWidget*>(factorsGrid), static_cast<QWidget*>(factorNoEdit),
                       static_cast<QWidget*>(receiptNoEdit), static_cast<QWidget*>(fromDateEdit),
                       static_cast<QWidget*>(toDateEdit)})
        KeepEnterMeaning(w);

    auto* totals = new QGridLayout();
    auto money = [this](QGridLayout* g, int row, int col, const QString& label) {
        auto* m = new MoneyEdit(this);
        m->setReadOnly(true);
        g->addWidget(new QLabel(label, this), row, col * 2);
        g->addWidget(m, row, col * 2 + 1);
        return m;
    };
    // All eight totals are read-only MoneyEdit boxes, laid out two grid columns each across two
    // rows, in the same way as the filters.
    totalPriceEdit = money(totals, 0, 0, QStringLiteral("جمع کل مبلغ    "));
    totalDiscountEdit = money(totals, 0, 1, QStringLiteral("جمع کل تخفیف"));
    netSumEdit = money(totals, 0, 2, QStringLiteral("جمع کل بعد از تخفیف "));
    // The row count also uses a MoneyEdit, so SearchClick can zero and set it with the same calls
    // as the sums.
    totalCountEdit = money(totals, 0, 3, QStringLiteral("تعداد"));
    unpaidSumEdit = money(totals, 1, 0, QStringLiteral("جمع کل مانده"));
    creditSumEdit = money(totals, 1, 1, QStringLiteral("جمع کل اعتباری"));
    cashSumEdit = money(totals, 1, 2, QStringLiteral("جمع کل نقدی "));
    cardSumEdit = money(totals, 1, 3, QStringLiteral("جمع کل کارتخوان"));
    auto* posTotalsBtn = new QPushButton(QStringLiteral("گزارش جمع مبالغ کارتخوان ها"), this);
    totals->addWidget(posTotalsBtn, 1, 8);
    root->addLayout(totals);

    auto* bar = new QHBoxLayout();
    chooseButton = new QPushButton(QStringLiteral("انتخاب"), this);
    closeButton = new QPushButton(QStringLiteral("بستن"), this);
    resendButton = new QPushButton(QStringLiteral("ارسال مجدد"), this);
    resendButton->setObjectName(QStringLiteral("resendButton"));
    resendButton->setToolTip(QStringLiteral("ارسال دوباره فاکتور انتخاب شده به حسابداری آنلاین"));
    bar->addWidget(chooseButton);
    bar->addWidget(resendButton);
    bar->addStretch(1);
    bar->addWidget(closeButton);
    root->addLayout(bar);
    // This runs after every button above exists. With no button turning into the default on focus,
    // Enter reaches keyPressEvent, which decides between searching and opening a factor.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    model_ = new FactorListModel(this);
    proxy_ = new FormattedProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setAmountFields(kAmountFields);
    QHash<QString, QString> titles;
    // Titles are keyed by field name; the proxy shows these in place of the raw field names.
    for (const auto& c : kColumns) titles.insert(QLatin1String(c.first), QString::fromUtf8(c.second));
    proxy_->setTitles(titles);
    // A waiter's or the web's factor has no send type of the desk's list: its channel names it.
    proxy_->setFallback(QStringLiteral("FC_SendTypeName"), QStringLiteral("factorSaveTyp"),
                        [](const QVariant& channel) { return ChannelNames().value(channel.toInt()); });
    factorsGrid->setModel(proxy_);

    connect(searchButton, &QPushButton::clicked, this, &RecentFactorsDialog::SearchClick);
    connect(chooseButton, &QPushButton::clicked, this, &RecentFactorsDialog::ShowFactor);
    connect(resendButton, &QPushButton::clicked, this, &RecentFactorsDialog::ResendClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(cardReaderTotalsButton, &QPushButton::clicked, this, &RecentFactorsDialog::CardReaderTotalsClick);
    connect(posTotalsBtn, &QPushButton::clicked, this, &RecentFactorsDialog::CardReaderTotalsClick);
    // A double click on empty grid space gives an invalid index and is ignored.
    connect(factorsGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) ShowFactor();
    });
    connect(factorsGrid, &QWidget::customContextMenuRequested, this, [this] { ShowColumnMenu(factorsGrid, factorsGrid); });
    // Both date boxes start at today, and the first search runs from showEvent with these values.
    const QString today = TodayJalali();
    fromDateEdit->setText(today);
    toDateEdit->setText(today);
}

RecentFactorsDialog::~RecentFactorsDialog() = default;

// Captures the current state of every filter widget. List filters are passed as indexes, which
// count the leading all entry; the card reader is passed as its stored ID; the dates are passed as
// the masked text.
FactorFilter RecentFactorsDialog::filter() const {
    FactorFilter f;
    f.veskTyp = veskTyp_;
    f.factorNo = TypedWholeNumber(factorNoEdit->text());
    f.fishNo = TypedWholeNumber(receiptNoEdit->text());
    f.sendTypeIndex = sendTypeCombo->currentIndex();
    f.dateFrom = fromDateEdit->text();
    f.dateTo = toDateEdit->text();
    f.fromTimeIndex = fromTimeCombo->currentIndex();
    f.toTimeIndex = toTimeCombo->currentIndex();
    f.saveTypIndex = saveTypeCombo->currentIndex();
    f.editTypIndex = editTypeCombo->currentIndex();
    f.posId = cardReaderCombo->currentData().toLongLong();
    f.uploadIndex = uploadCombo->currentIndex();
    return f;
}

void RecentFactorsDialog::ResendClick() {
    const qint64 id = currentFactorId();
    // currentFactorId gives 0 for an empty list, so nothing is reset or queued then.
    if (id == 0) return;
    // A given-up factor gets its tries back; a pending one is simply sent now.
    if (!GuardStoreStep(this, "ResendClick", [&] { ResetUploadTries(Db(), id); })) return;
    // The upload runs through the data module, which knows the services.
    if (DataModule* dm = DataModuleInstance()) dm->syncFactors();
    ShowMyToast(3, QStringLiteral("فاکتور برای ارسال به صف اضافه شد"));
}

void RecentFactorsDialog::SearchClick() {
    // The totals and the count are zeroed first, so a failed store step leaves zeros instead of
    // the previous search's figures.
    for (MoneyEdit* m : {totalPriceEdit, totalDiscountEdit, netSumEdit, totalCountEdit, unpaidSumEdit, creditSumEdit, cashSumEdit, cardSumEdit})
        m->setValue(0);
    factorsGroup->setTitle(QStringLiteral("تعداد: 0"));
    // Both buttons stay disabled while the query runs and are enabled again at the end, whether or
    // not the store step succeeded.
    searchButton->setEnabled(false);
    chooseButton->setEnabled(false);
    const FactorFilter f = filter();
    // A new query resets the columns: what the cashier set is kept through it.
    if (layoutLoaded_) SaveGridLayout(factorsGrid);
    // If the step fails, the column arrangement below still runs over whatever the model holds
    // after the failed load.
    GuardStoreStep(this, "BitBtn2Click", [&] {
        const FactorListQuery list = FactorListSql(f);
        model_->load(Db(), list.sql, list.binds);
        const FactorTotals t = RunFactorTotals(Db(), f);
        netSumEdit->setValue(t.sumPrice);
        totalDiscountEdit->setValue(t.sumDis);
        cashSumEdit->setValue(t.cash);
        cardSumEdit->setValue(t.card);
        unpaidSumEdit->setValue(t.remain);
        totalPriceEdit->setValue(t.allPrice());
        creditSumEdit->setValue(t.credit());
    });
    // Only the listed fields, in the listed order.
    QHeaderView* header = factorsGrid->horizontalHeader();
    // Hiding every column first keeps any field the query returns, but kColumns does not list, out
    // of sight.
    for (int c = 0; c < proxy_->columnCount(); ++c) factorsGrid->setColumnHidden(c, true);
    int visual = 0;
    // Each listed field that is present moves to the next visual slot. If FC_TimeModified were
    // missing, FC_FactorNo would take slot 3 instead of 4. Fields that are listed but not shown
    // still get their slot, only hidden.
    for (const auto& col : kColumns) {
        const int logical = proxy_->columnOfField(QLatin1String(col.first));
        if (logical < 0) continue;
        factorsGrid->setColumnHidden(logical, !kShownFields.contains(QLatin1String(col.first)));
        header->moveSection(header->visualIndex(logical), visual++);
    }
    // The stored layout is applied after the default order, so a cashier's own order and
    // visibility win over kShownFields.
    LoadGridLayout(factorsGrid);
    layoutLoaded_ = true;
    WidenColumnsToContent(factorsGrid);
    // The note takes the room the other columns leave.
    if (const int note = proxy_->columnOfField(QStringLiteral("FC_Des")); note >= 0)
        header->setSectionResizeMode(note, QHeaderView::Stretch);
    totalCountEdit->setValue(model_->rowCount());
    factorsGroup->setTitle(QStringLiteral("تعداد: ") + QString::number(model_->rowCount()));
    searchButton->setEnabled(true);
    chooseButton->setEnabled(true);
    if (isVisible()) factorsGrid->setFocus();
    // Selecting the first row gives Enter and the choose button a factor to act on right after a
    // search.
    if (model_->rowCount() > 0) factorsGrid->selectRow(0);
}

int RecentFactorsDialog::rowCount() const { return model_->rowCount(); }

qint64 RecentFactorsDialog::currentFactorId() const {
    // With no current index, the first row is used. A row at or past the end, as in an empty list,
    // yields 0, which the callers treat as no factor.
    const int row = factorsGrid->currentIndex().isValid() ? factorsGrid->currentIndex().row() : 0;
    if (row >= model_->rowCount()) return 0;
    return model_->value(row, QStringLiteral("ID")).toLongLong();
}

void RecentFactorsDialog::ShowFactor() {
    const qint64 id = currentFactorId();
    if (id == 0) return;
    // When set, openOnDesk may refuse the factor, and the dialog then stays open. When it is
    // unset, the dialog accepts without opening anything itself.
    if (openOnDesk && !openOnDesk(id)) return;
    accept();
}

void RecentFactorsDialog::CardReaderTotalsClick() {
    // The button stays disabled until the report dialog closes, so repeated clicks cannot stack
    // reports.
    cardReaderTotalsButton->setEnabled(false);
    QList<PosTotal> rows;
    // The report reads the filters fresh from the widgets, so changes not yet applied with a
    // search are already included.
    if (GuardStoreStep(this, "PosComboBtnClick", [&] { rows = RunPosReport(Db(), filter()); })) {
        CardReaderTotalsDialog report(rows, this);
        report.exec();
    }
    cardReaderTotalsButton->setEnabled(true);
}

void RecentFactorsDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Every show runs a new search, so reopening the dialog reloads the list and the totals.
    SearchClick();
}

void RecentFactorsDialog::done(int r) {
    // done is reached by accept, reject and Escape alike, so the layout is saved however the
    // dialog closes.
    SaveGridLayout(factorsGrid);
    QDialog::done(r);
}

void RecentFactorsDialog::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // F7 searches from anywhere. Enter searches only from the number and date boxes, and opens the
    // current factor from the grid. Any other key, including Enter elsewhere, goes to QDialog.
    if (e->key() == Qt::Key_F7 ||
        (enter && (factorNoEdit->hasFocus() || receiptNoEdit->hasFocus() || fromDateEdit->hasFocus() || toDateEdit->hasFocus()))) {
        SearchClick();
        return;
    }
    if (enter && factorsGrid->hasFocus()) {
        ShowFactor();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Shows each card reader total as a name and a formatted sum in a read-only grid; the group title
// counts the rows.
CardReaderTotalsDialog::CardReaderTotalsDialog(const QList<PosTotal>& rows, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CardReaderTotalsDialog"));
    SetStoredName(this, QStringLiteral("PosReportFrm"));
    setWindowTitle(QStringLiteral("گزارش جمع مبالغ کارتخوان ها"));
    setLayoutDirection(Qt::RightToLeft);
    resize(420, 320);
    auto* root = new QVBoxLayout(this);
    Box = new QGroupBox(QStringLiteral("تعداد: ") + QString::number(rows.size()), this);
    auto* l = new QVBoxLayout(Box);
    Grid = new QTableView(Box);
    // The model is parented to this dialog, so it lives exactly as long as the report.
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
