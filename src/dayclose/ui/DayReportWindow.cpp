/*
 * Shows a working day's report in a right-to-left dialog and drives closing it, over a
 * DayReportSession that the constructor creates and parents to the window. build creates every
 * widget once and wires buttons and shortcuts to session calls. Each call returns a DayOutcome
 * that tell turns into a toast, an error box or nothing. The session's changed signal runs render,
 * which redraws all grids, labels and both charts from report(), closing() and day(). Typing in
 * the count box updates only the expected-cash and difference labels through renderCash. The first
 * show opens the current day and picks the paper that matches the receipt printer.
 */
#include "dayclose/ui/DayReportWindow.h"

#include "common/Amounts.h"
#include "common/Messages.h"
#include "common/ui/AppFont.h"
#include "common/ui/EnterAsTab.h"
#include "common/ui/MoneyEdit.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace tolka {

using namespace dayclose;

namespace {

// The house's amount text: grouped, its minus kept left of the digits in right-to-left cells.
QString money(qint64 v) { return AmountText(v); }
// Only a positive amount gets a plus: money already writes the minus of a negative, and zero stays
// unsigned.
QString signedMoney(qint64 v) { return v > 0 ? QStringLiteral("+") + money(v) : money(v); }
// Three decimals, then trailing zeros and a bare point are dropped: 2.5 gives "2.500" then "2.5",
// and 3 gives "3.000", "3." and then "3".
QString qty(double q) {
    QString s = QString::number(q, 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// Every report table is built here: read-only, one whole row selectable, the first column
// stretched to take spare width and the rest sized to their contents. It starts with no rows, and
// fill sets the row count.
QTableWidget* grid(QWidget* parent, const char* name, const QStringList& titles) {
    auto* g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setAlternatingRowColors(true);
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < titles.size(); ++c) g->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    g->verticalHeader()->setDefaultSectionSize(24);
    return g;
}

// Replaces the table's rows. setRowCount drops rows left from an earlier render, a row shorter
// than the columns leaves its last cells empty, and values past columnCount are ignored. The first
// column is aligned opposite to the figure columns.
void fill(QTableWidget* g, const QList<QStringList>& rows) {
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < g->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment(c == 0 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
            g->setItem(r, c, item);
        }
}

// The optional extra widget goes under the inner one; the upload box uses it for the resend
// button.
QGroupBox* boxed(const QString& title, QWidget* inner, QWidget* parent, QWidget* extra = nullptr) {
    auto* box = new QGroupBox(title, parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(inner);
    if (extra) l->addWidget(extra);
    return box;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog an auto-default button becomes the default when it has focus, and Enter would
    // then click it. Turning that off leaves Enter to the returnPressed handlers of the date and
    // count boxes.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// currency_ is copied in the initializer list, before the body moves env into the session. The
// session is a child of the dialog, so Qt deletes it along with the window.
DayReportWindow::DayReportWindow(DaySessionEnv env, QWidget* parent) : QDialog(parent), currency_(env.header.currency) {
    session_ = new DayReportSession(std::move(env), this);
    setObjectName(QStringLiteral("DayReportWindow"));
    setWindowTitle(QStringLiteral("گزارش روز"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1000, 700);
    setMinimumSize(900, 600);
    build();
    // render touches every widget pointer, so changed is connected only after build has created
    // them all.
    connect(session_, &DayReportSession::changed, this, &DayReportWindow::render);
}

DayReportWindow::~DayReportWindow() = default;

void DayReportWindow::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    // The day: its name, bounds and state.
    auto* top = new QHBoxLayout();
    prevDayButton = button(QStringLiteral("(PgUp) روز قبل"), "prevDayButton", this);
    dayDateEdit = new QLineEdit(this);
    dayDateEdit->setObjectName(QStringLiteral("dayDateEdit"));
    dayDateEdit->setMaximumWidth(120);
    dayDateEdit->setAlignment(Qt::AlignCenter);
    dayDateEdit->setToolTip(QStringLiteral("تاریخ روز کاری، سپس Enter"));
    KeepEnterMeaning(dayDateEdit);
    nextDayButton = button(QStringLiteral("(PgDn) روز بعد"), "nextDayButton", this);
    todayButton = button(QStringLiteral("روز جاری"), "todayButton", this);
    dayBoundsLabel = new QLabel(this);
    dayBoundsLabel->setObjectName(QStringLiteral("dayBoundsLabel"));
    dayStateLabel = new QLabel(this);
    dayStateLabel->setObjectName(QStringLiteral("dayStateLabel"));
    {
        QFont f = dayStateLabel->font();
        f.setBold(true);
        dayStateLabel->setFont(f);
    }
    top->addWidget(new QLabel(QStringLiteral("روز کاری:"), this));
    top->addWidget(dayDateEdit);
    top->addWidget(prevDayButton);
    top->addWidget(nextDayButton);
    top->addWidget(todayButton);
    top->addStretch(1);
    root->addLayout(top);
    auto* state = new QHBoxLayout();
    state->addWidget(dayBoundsLabel, 1);
    state->addWidget(dayStateLabel);
    root->addLayout(state);

    warningLabel = new QLabel(this);
    warningLabel->setObjectName(QStringLiteral("warningLabel"));
    warningLabel->setWordWrap(true);
    warningLabel->setStyleSheet(QStringLiteral("QLabel { background: #FFF4D6; color: #8A5300; border: 1px solid #F0D9A0; padding: 4px; }"));
    root->addWidget(warningLabel);

    reportTabs = new QTabWidget(this);
    reportTabs->setObjectName(QStringLiteral("reportTabs"));
    // Without focus the tab bar stays out of the Tab-key chain set further down.
    reportTabs->setFocusPolicy(Qt::NoFocus);

    // Summary: the factors, payments, channels and the upload.
    auto* summary = new QWidget(reportTabs);
    auto* sg = new QGridLayout(summary);
    sg->setContentsMargins(4, 4, 4, 4);
    figuresGrid = grid(summary, "figuresGrid", {QStringLiteral("شرح"), QStringLiteral("مقدار")});
    paymentsGrid = grid(summary, "paymentsGrid", {QStringLiteral("نوع پرداخت"), QStringLiteral("تعداد"), QStringLiteral("مبلغ")});
    channelsGrid = grid(summary, "channelsGrid", {QStringLiteral("ثبت کننده"), QStringLiteral("تعداد"), QStringLiteral("مبلغ")});
    uploadGrid = grid(summary, "uploadGrid", {QStringLiteral("وضعیت ارسال"), QStringLiteral("تعداد")});
    resendButton = button(QStringLiteral("ارسال مجدد"), "resendButton", summary);
    resendButton->setToolTip(QStringLiteral("ارسال دوباره فاکتورهای ناموفق این روز به حسابداری آنلاین"));
    // The figures box spans both rows of the first column, the payments and channels boxes are
    // stacked in the second column, and the upload box with its resend button spans the third. The
    // columns stretch 5:5:3.
    sg->addWidget(boxed(QStringLiteral("فاکتورها"), figuresGrid, summary), 0, 0, 2, 1);
    sg->addWidget(boxed(QStringLiteral("پرداخت ها"), paymentsGrid, summary), 0, 1);
    sg->addWidget(boxed(QStringLiteral("ثبت کننده ها"), channelsGrid, summary), 1, 1);
    sg->addWidget(boxed(QStringLiteral("ارسال به حسابداری آنلاین"), uploadGrid, summary, resendButton), 0, 2, 2, 1);
    sg->setColumnStretch(0, 5);
    sg->setColumnStretch(1, 5);
    sg->setColumnStretch(2, 3);
    reportTabs->addTab(summary, QStringLiteral("خلاصه"));

    // Goods: by group and the best sellers.
    auto* goods = new QWidget(reportTabs);
    auto* gl = new QHBoxLayout(goods);
    gl->setContentsMargins(4, 4, 4, 4);
    groupsGrid = grid(goods, "groupsGrid", {QStringLiteral("گروه کالا"), QStringLiteral("تعداد"), QStringLiteral("مبلغ")});
    goodsGrid = grid(goods, "goodsGrid", {QStringLiteral("کالا"), QStringLiteral("تعداد"), QStringLiteral("مبلغ")});
    gl->addWidget(boxed(QStringLiteral("فروش به تفکیک گروه کالا"), groupsGrid, goods));
    gl->addWidget(boxed(QStringLiteral("پرفروش ترین کالاها"), goodsGrid, goods));
    reportTabs->addTab(goods, QStringLiteral("کالاها"));

    // Charts: sales by hour and the payment split.
    auto* charts = new QWidget(reportTabs);
    auto* cl = new QHBoxLayout(charts);
    cl->setContentsMargins(4, 4, 4, 4);
    // These views start empty; renderCharts gives them new charts on every render.
    hoursChart = new QChartView(charts);
    hoursChart->setObjectName(QStringLiteral("hoursChart"));
    hoursChart->setRenderHint(QPainter::Antialiasing);
    paymentsChart = new QChartView(charts);
    paymentsChart->setObjectName(QStringLiteral("paymentsChart"));
    paymentsChart->setRenderHint(QPainter::Antialiasing);
    for (QChartView* v : {hoursChart, paymentsChart}) v->setFocusPolicy(Qt::NoFocus);
    cl->addWidget(hoursChart, 3);
    cl->addWidget(paymentsChart, 2);
    reportTabs->addTab(charts, QStringLiteral("نمودارها"));

    // Changes to closed days made after their closing.
    lateGrid = grid(reportTabs, "lateGrid",
                    {QStringLiteral("فاکتور"), QStringLiteral("روز فاکتور"), QStringLiteral("زمان ویرایش"), QStringLiteral("مبلغ قبل"),
                     QStringLiteral("مبلغ بعد"), QStringLiteral("تغییر نقد")});
    // This is tab index 3, and render's setTabText(3, ...) depends on this order of addTab calls.
    reportTabs->addTab(lateGrid, QStringLiteral("تغییرات پس از بستن"));
    root->addWidget(reportTabs, 1);

    // The drawer and the actions.
    auto* cash = new QGroupBox(QStringLiteral("بستن روز"), this);
    auto* ch = new QHBoxLayout(cash);
    expectedCashLabel = new QLabel(cash);
    expectedCashLabel->setObjectName(QStringLiteral("expectedCashLabel"));
    countedCashEdit = new MoneyEdit(cash);
    countedCashEdit->setObjectName(QStringLiteral("countedCashEdit"));
    countedCashEdit->refuseNegative(QStringLiteral("مبلغ نقد شمارش شده نمی تواند منفی باشد"), 3);
    countedCashEdit->setMaximumWidth(180);
    countedCashEdit->setToolTip(QStringLiteral("نقد شمارش شده در صندوق، سپس Enter برای بستن روز"));
    KeepEnterMeaning(countedCashEdit);
    differenceLabel = new QLabel(cash);
    differenceLabel->setObjectName(QStringLiteral("differenceLabel"));
    closeDayButton = button(QStringLiteral("(Enter) بستن روز"), "closeDayButton", cash);
    {
        QFont f = expectedCashLabel->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 1);
        // The expected, difference and count texts share one bold font a point larger than the
        // label's own font.
        for (QWidget* w : {static_cast<QWidget*>(expectedCashLabel), static_cast<QWidget*>(differenceLabel),
                           static_cast<QWidget*>(countedCashEdit)})
            w->setFont(f);
    }
    ch->addWidget(new QLabel(QStringLiteral("نقد مورد انتظار:"), cash));
    ch->addWidget(expectedCashLabel);
    ch->addSpacing(16);
    ch->addWidget(new QLabel(QStringLiteral("نقد شمارش شده:"), cash));
    ch->addWidget(countedCashEdit);
    ch->addSpacing(16);
    ch->addWidget(new QLabel(QStringLiteral("اختلاف:"), cash));
    ch->addWidget(differenceLabel);
    ch->addStretch(1);
    ch->addWidget(closeDayButton);
    root->addWidget(cash);

    auto* bar = new QHBoxLayout();
    paperCombo = new QComboBox(this);
    paperCombo->setObjectName(QStringLiteral("paperCombo"));
    // Each item's data is a template name: chosenTemplate reads it, and showEvent finds the
    // receipt printer's template among these items with findData.
    paperCombo->addItem(QStringLiteral("کاغذ ۸۰ میلی متر"), QLatin1String(kDayReport80));
    paperCombo->addItem(QStringLiteral("کاغذ ۵۸ میلی متر"), QLatin1String(kDayReport58));
    printButton = button(QStringLiteral("(Ctrl+P) چاپ"), "printButton", this);
    pdfButton = button(QStringLiteral("(Ctrl+S) ذخیره PDF"), "pdfButton", this);
    closeButton = button(QStringLiteral("(Esc) بستن"), "closeButton", this);
    bar->addWidget(paperCombo);
    bar->addWidget(printButton);
    bar->addWidget(pdfButton);
    bar->addStretch(1);
    bar->addWidget(closeButton);
    root->addLayout(bar);

    // The chain starts at the count box, since counting and closing is the main path through the
    // window. It ends at the close button.
    setTabOrder(countedCashEdit, closeDayButton);
    setTabOrder(closeDayButton, printButton);
    setTabOrder(printButton, pdfButton);
    setTabOrder(pdfButton, paperCombo);
    setTabOrder(paperCombo, resendButton);
    setTabOrder(resendButton, dayDateEdit);
    setTabOrder(dayDateEdit, prevDayButton);
    setTabOrder(prevDayButton, nextDayButton);
    setTabOrder(nextDayButton, todayButton);
    setTabOrder(todayButton, closeButton);

    // Day moves go through tell so that a refusal from the session shows to the user; the redraw
    // itself comes from the session's changed signal.
    connect(prevDayButton, &QPushButton::clicked, this, [this] { tell(session_->step(-1)); });
    connect(nextDayButton, &QPushButton::clicked, this, [this] { tell(session_->step(1)); });
    connect(todayButton, &QPushButton::clicked, this, [this] { tell(session_->openCurrent()); });
    connect(dayDateEdit, &QLineEdit::returnPressed, this, &DayReportWindow::openTypedDay);
    connect(countedCashEdit, &QLineEdit::returnPressed, this, &DayReportWindow::closeDayClick);
    // Each change in the count recomputes only the cash labels, not the whole report.
    connect(countedCashEdit, &MoneyEdit::valueChanged, this, &DayReportWindow::renderCash);
    connect(closeDayButton, &QPushButton::clicked, this, &DayReportWindow::closeDayClick);
    connect(printButton, &QPushButton::clicked, this, &DayReportWindow::printClick);
    connect(pdfButton, &QPushButton::clicked, this, &DayReportWindow::pdfClick);
    connect(resendButton, &QPushButton::clicked, this, &DayReportWindow::resendClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Each shortcut is a child of this dialog, so it works anywhere inside the window. Its slot is
    // the lambda passed in.
    auto key = [this](const QKeySequence& k, auto slot) {
        auto* s = new QShortcut(k, this);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_PageUp), [this] { tell(session_->step(-1)); });
    key(QKeySequence(Qt::Key_PageDown), [this] { tell(session_->step(1)); });
    // Ctrl+P and Ctrl+S call the same handlers as the print and PDF buttons.
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { printClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { pdfClick(); });
}

void DayReportWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The current day is opened on the first show only, not in the constructor. A later show keeps
    // the day the cashier moved to.
    if (shownOnce_) return;
    shownOnce_ = true;
    tell(session_->openCurrent());
    // The paper of the receipt printer, unless the cashier picks the other one.
    const int at = paperCombo->findData(session_->receiptPrinter().templateName);
    // When the printer's template is not among the combo's items, findData gives -1 and the combo
    // keeps its current item.
    if (at >= 0) paperCombo->setCurrentIndex(at);
}

// Done with an empty message and Cancelled show nothing. Refused gives a toast, and Failed gives a
// modal error box.
void DayReportWindow::tell(const DayOutcome& o) {
    switch (o.kind) {
    case DayOutcome::Done:
        if (!o.message.isEmpty()) ShowMyToast(3, o.message);
        break;
    case DayOutcome::Refused: ShowMyToast(4, o.message); break;
    case DayOutcome::Failed: ShowMessageBox(o.message, QStringLiteral("خطا"), false, false, MsgError); break;
    case DayOutcome::Cancelled: break;
    }
}

// Every widget is rewritten from the session on each call, so the window never keeps figures from
// the day shown before.
void DayReportWindow::render() {
    const DayReport& r = session_->report();
    const auto& closing = session_->closing();
    dayDateEdit->setText(session_->day().date);
    dayBoundsLabel->setText(QStringLiteral("از %1 تا %2").arg(session_->day().fromText(), session_->day().toText()));
    // A closed day shows when and by whom it was closed, plus a note when the closing is marked
    // early. An open day only says whether it has ended.
    if (closing) {
        dayStateLabel->setText(QStringLiteral("بسته شده در %1 ساعت %2 توسط %3%4")
                                 .arg(closing->closedDate, closing->closedTime.left(5), closing->userName,
                                      closing->early ? QStringLiteral(" (پیش از پایان روز)") : QString()));
        dayStateLabel->setStyleSheet(QStringLiteral("color: #1F6B3A;"));
    } else {
        dayStateLabel->setText(session_->hasEnded() ? QStringLiteral("پایان یافته، بسته نشده") : QStringLiteral("روز جاری، باز"));
        dayStateLabel->setStyleSheet(QStringLiteral("color: #8A5300;"));
    }

    // Each warning is one line; the label is hidden when there is none.
    QStringList warnings;
    if (r.heldCount > 0)
        warnings << QStringLiteral("%1 فاکتور موقت این روز هنوز ثبت نشده است (جمع %2).").arg(r.heldCount).arg(money(r.heldSum));
    if (r.uploadGivenUp > 0)
        warnings << QStringLiteral("%1 فاکتور این روز به حسابداری آنلاین ارسال نشد (ارسال ناموفق).").arg(r.uploadGivenUp);
    if (!r.lateChanges.isEmpty())
        warnings << QStringLiteral("%1 فاکتور از روزهای بسته شده پس از بستن ویرایش شد (تغییر %2).")
                        .arg(r.lateChanges.size())
                        .arg(signedMoney(r.lateNetChange()));
    if (closing) warnings << QStringLiteral("ارقام این روز همان ارقام لحظه بستن است.");
    warningLabel->setText(warnings.join(QLatin1Char('\n')));
    warningLabel->setVisible(!warnings.isEmpty());

    // The counts also go through money, so they are grouped like the amounts.
    QList<QStringList> figs{{QStringLiteral("تعداد فاکتور"), money(r.factorCount)},
                            {QStringLiteral("جمع ناخالص"), money(r.gross)},
                            {QStringLiteral("تخفیف ردیف"), money(r.lineDiscount)},
                            {QStringLiteral("تخفیف فاکتور"), money(r.invoiceDiscount)},
                            {QStringLiteral("مالیات"), money(r.tax)},
                            {QStringLiteral("جمع خالص"), money(r.net)},
                            {QStringLiteral("فاکتورهای ویرایش شده"), money(r.editedCount)}};
    // The net-change row appears only when there were edits. It shows a word instead of a number
    // when editedChangeKnown is false.
    if (r.editedCount > 0)
        figs.append({QStringLiteral("تغییر خالص ویرایش ها"),
                     r.editedChangeKnown ? signedMoney(r.editedNetChange) : QStringLiteral("نامعلوم")});
    figs.append({QStringLiteral("فاکتورهای موقت"), money(r.heldCount)});
    fill(figuresGrid, figs);

    // Cash comes first, then one row per reader, then wallet and unpaid. Those last two rows have
    // no count, so their middle cell is left empty.
    QList<QStringList> pays{{QStringLiteral("نقد"), money(r.cashCount), money(r.cash)}};
    for (const NamedFigure& rd : r.readers) pays.append({rd.name, money(rd.count), money(rd.sum)});
    pays.append({QStringLiteral("کیف پول"), QString(), money(r.wallet)});
    pays.append({QStringLiteral("پرداخت نشده"), QString(), money(r.unpaid)});
    fill(paymentsGrid, pays);

    QList<QStringList> chans{{r.desk.name, money(r.desk.count), money(r.desk.sum)}};
    for (const NamedFigure& w : r.waiters) chans.append({w.name, money(w.count), money(w.sum)});
    chans.append({r.web.name, money(r.web.count), money(r.web.sum)});
    fill(channelsGrid, chans);

    fill(uploadGrid, {{QStringLiteral("ارسال شده"), money(r.uploadAccepted)},
                      {QStringLiteral("در انتظار ارسال"), money(r.uploadWaiting)},
                      {QStringLiteral("ارسال ناموفق"), money(r.uploadGivenUp)}});
    // Resending is offered whenever the day is closed, and on an open day only while some uploads
    // have failed.
    resendButton->setEnabled(r.uploadGivenUp > 0 || closing.has_value());

    QList<QStringList> groups;
    for (const NamedFigure& g : r.groups) groups.append({g.name, qty(g.qty), money(g.sum)});
    fill(groupsGrid, groups);
    QList<QStringList> goods;
    for (const NamedFigure& g : r.topGoods) goods.append({g.name, qty(g.qty), money(g.sum)});
    fill(goodsGrid, goods);

    QList<QStringList> late;
    for (const LateChange& c : r.lateChanges)
        late.append({c.fishNo > 0 ? QStringLiteral("فیش %1").arg(c.fishNo) : QStringLiteral("فاکتور %1").arg(c.factorNo), c.factorDay,
                     c.editDate + QStringLiteral(" ساعت ") + c.editTime.left(5), money(c.oldNet), money(c.newNet), signedMoney(c.cashChange)});
    fill(lateGrid, late);
    // The tab title carries the number of late changes, so they can be seen without opening the
    // tab.
    reportTabs->setTabText(3, r.lateChanges.isEmpty() ? QStringLiteral("تغییرات پس از بستن")
                                                       : QStringLiteral("تغییرات پس از بستن (%1)").arg(r.lateChanges.size()));

    // The count box: typed for an open day, the kept count for a closed one.
    countedCashEdit->setReadOnly(closing.has_value());
    closeDayButton->setEnabled(!closing.has_value());
    // An open day's box is cleared, so a count typed for another day is never carried into this
    // day's close.
    if (closing) countedCashEdit->setValue(closing->countedCash);
    else countedCashEdit->clear();
    // Called directly, so the cash labels follow the new day whether or not setting the box
    // emitted valueChanged.
    renderCash();
    renderCharts();
    (closing ? static_cast<QWidget*>(dayDateEdit) : static_cast<QWidget*>(countedCashEdit))->setFocus();
}

void DayReportWindow::renderCash() {
    const qint64 expected = session_->expectedCash();
    expectedCashLabel->setText(money(expected));
    // An empty box shows "-" rather than the difference for a count of zero.
    const bool typed = !countedCashEdit->text().trimmed().isEmpty();
    if (!typed) {
        differenceLabel->setText(QStringLiteral("-"));
        differenceLabel->setStyleSheet(QString());
        return;
    }
    // The magnitude is shown with a word for over or short: a difference of -2500 shows
    // money(2500) followed by the short word. The sign comes from the session.
    const qint64 diff = session_->differenceFor(countedCashEdit->value());
    // The word says over or short; a minus beside Persian text reads on the wrong side.
    differenceLabel->setText(diff == 0 ? QStringLiteral("0 (بدون اختلاف)")
                                     : money(diff < 0 ? -diff : diff) + (diff > 0 ? QStringLiteral(" اضافه") : QStringLiteral(" کسری")));
    differenceLabel->setStyleSheet(diff == 0 ? QStringLiteral("color: #1F6B3A;") : QStringLiteral("color: #B00020;"));
}

void DayReportWindow::renderCharts() {
    const DayReport& r = session_->report();
    const QFont font(HouseFontFamily(), 9);

    auto* hours = new QChart();
    hours->setTitle(QStringLiteral("فروش ساعتی"));
    hours->setTitleFont(font);
    hours->legend()->hide();
    auto* set = new QBarSet(QStringLiteral("فروش"));
    set->setColor(QColor(0x2E, 0x7D, 0x5B));
    // The hours from the first sale to the last, amounts in thousands.
    int first = -1, last = -1;
    for (int i = 0; i < r.hours.size(); ++i)
        if (r.hours[i].count > 0) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) first = last = 0;
    QStringList labels;
    double best = 0;
    for (int i = first; i <= last && i < r.hours.size(); ++i) {
        const double v = double(r.hours[i].sum) / 1000.0;
        *set << v;
        // The label is the entry's hour field, padded to two digits, not its index in the list.
        labels << QStringLiteral("%1").arg(r.hours[i].hour, 2, 10, QLatin1Char('0'));
        best = std::max(best, v);
    }
    auto* series = new QBarSeries();
    series->append(set);
    hours->addSeries(series);
    auto* x = new QBarCategoryAxis();
    x->append(labels);
    x->setLabelsFont(QFont(HouseFontFamily(), 7));
    auto* y = new QValueAxis();
    // The axis gets 10% headroom above the tallest bar, and a range of 0 to 1 when nothing sold.
    y->setRange(0, best > 0 ? best * 1.1 : 1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setTitleText(QStringLiteral("هزار ") + currency_);
    y->setTitleFont(QFont(HouseFontFamily(), 8));
    y->setLabelsFont(QFont(HouseFontFamily(), 7));
    hours->addAxis(x, Qt::AlignBottom);
    hours->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    QChart* oldHours = hoursChart->chart();
    hoursChart->setChart(hours);
    // QChartView::setChart releases the old chart without deleting it, so it is deleted here once
    // it has been replaced.
    delete oldHours;

    auto* split = new QChart();
    split->setTitle(QStringLiteral("تفکیک پرداخت"));
    split->setTitleFont(font);
    split->legend()->setFont(font);
    split->legend()->setAlignment(Qt::AlignBottom);
    auto* pie = new QPieSeries();
    // Only positive amounts get a slice, so zero and negative payments are left out of the pie.
    // Each slice's label carries its amount.
    auto slice = [pie](const QString& name, qint64 v) {
        if (v > 0) pie->append(name + QStringLiteral(" ") + money(v), double(v));
    };
    slice(QStringLiteral("نقد"), r.cash);
    for (const NamedFigure& rd : r.readers) slice(rd.name, rd.sum);
    slice(QStringLiteral("کیف پول"), r.wallet);
    slice(QStringLiteral("پرداخت نشده"), r.unpaid);
    split->addSeries(pie);
    QChart* oldSplit = paymentsChart->chart();
    paymentsChart->setChart(split);
    delete oldSplit;
}

// The text goes to the session exactly as typed; checking it and any refusal message are the
// session's job.
void DayReportWindow::openTypedDay() { tell(session_->openDay(dayDateEdit->text())); }

void DayReportWindow::closeDayClick() {
    // A closed day is refused before the box is looked at.
    if (session_->isClosed()) {
        tell({DayOutcome::Refused, AlreadyClosedText(session_->day().date)});
        return;
    }
    // An empty box is refused, so a day is never closed with an untyped count read as zero.
    if (countedCashEdit->text().trimmed().isEmpty()) {
        ShowMyToast(4, QStringLiteral("لطفا نقد شمارش شده صندوق را وارد نمایید"));
        countedCashEdit->setFocus();
        return;
    }
    tell(session_->closeDay(countedCashEdit->value()));
}

QString DayReportWindow::chosenTemplate() const { return paperCombo->currentData().toString(); }

void DayReportWindow::printClick() {
    // The wait cursor is restored before tell, so an error box does not open under a busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DayOutcome o = session_->print(chosenTemplate());
    QApplication::restoreOverrideCursor();
    tell(o);
}

void DayReportWindow::pdfClick() {
    // With an override set, no dialog is shown and the path is used as given, without the
    // extension being added.
    QString path = pdfPathOverride;
    if (path.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The dialog starts in the Documents folder with the session's suggested file name.
        path = QFileDialog::getSaveFileName(this, QStringLiteral("ذخیره گزارش روز"), dir + QLatin1Char('/') + session_->suggestedPdfName(),
                                            QStringLiteral("PDF (*.pdf)"));
        // An empty path means the dialog was cancelled, and nothing is saved.
        if (path.isEmpty()) return;
        // ".pdf" is added only when missing; the case-insensitive test keeps ".PDF".
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    }
    tell(session_->exportPdf(path, chosenTemplate()));
}

void DayReportWindow::resendClick() { tell(session_->resendGivenUp()); }

}  // namespace tolka
