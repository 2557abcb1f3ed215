/*
 * Builds and runs the modal settlement dialog TPosFrm, which splits an invoice's payable between
 * cash and one of up to six card readers. The constructor fills the boxes from OpeningSplit and
 * selects the reader PreferredReader names before any box is connected, so the initial mobile and
 * name are not pushed back to the desk. Typed mobile and name changes go to the desk through
 * DeskLink at once. The split itself reaches the dialog's copy of the desk state only through
 * save, which also sets saveRequested_ and accepts the dialog.
 */
#include "sales/ui/PosFrm.h"

#include "common/ButtonRow.h"
#include "common/Messages.h"
#include "common/ui/MoneyEdit.h"
#include "common/ui/TypingLimit.h"
#include "store/ConfigIni.h"
#include "store/Paths.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolka {

namespace {
// Looks of a reader button (plain or chosen) and of the remainder box while it is not zero.
const QString kPlain = QStringLiteral("background: #F6F6F6;");
const QString kChosen = QStringLiteral("background: #80FF80;");
const QString kUnsettled = QStringLiteral("background: #FFD7D7; color: #B00000; font-weight: bold;");
}  // namespace

// state_ is the dialog's own copy of the desk's state; save writes the confirmed split into this
// copy.
TPosFrm::TPosFrm(qint64 payable, const sales::SettlementState& desk, const QList<sales::CardReader>& readers,
                 const QString& mobile, const QString& buyerName, const QString& saveCaption, DeskLink link,
                 QWidget* parent)
    : QDialog(parent), state_(desk), readers_(readers), link_(std::move(link)) {
    setObjectName(QStringLiteral("PosFrm"));
    setWindowTitle(QStringLiteral("تسویه فاکتور"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    resize(560, 420);

    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    MobileEdt = new QLineEdit(mobile, this);
    LimitTyping(MobileEdt, 11);  // typed text only: what the desk hands over is shown whole
    TakeLatinDigits(MobileEdt);
    NameEdt = new QLineEdit(buyerName, this);
    LimitTyping(NameEdt, 11);
    InvoiceEdt = new MoneyEdit(this);
    InvoiceEdt->setReadOnly(true);
    RemainEdt = new MoneyEdit(this);
    RemainEdt->setReadOnly(true);
    CashEdt = new MoneyEdit(this);
    CardEdt = new MoneyEdit(this);
    for (auto* e : {InvoiceEdt, RemainEdt, CashEdt, CardEdt}) e->setObjectName(QStringLiteral("money"));
    CashEdt->refuseNegative(sales::CashAmountInvalid(), 4);
    CardEdt->refuseNegative(sales::CardAmountInvalid(), 4);
    MobileEdt->setObjectName(QStringLiteral("MobileEdt"));
    NameEdt->setObjectName(QStringLiteral("NameEdt"));
    CashEdt->setObjectName(QStringLiteral("CashEdt"));
    CardEdt->setObjectName(QStringLiteral("CardEdt"));
    RemainEdt->setObjectName(QStringLiteral("RemainEdt"));
    InvoiceEdt->setObjectName(QStringLiteral("InvoiceEdt"));

    form->addRow(QStringLiteral("تلفن همراه"), MobileEdt);
    form->addRow(QStringLiteral("نام مشتری"), NameEdt);
    form->addRow(QStringLiteral("مبلغ فاکتور "), InvoiceEdt);
    form->addRow(QStringLiteral("مانده"), RemainEdt);
    auto* cashRow = new QHBoxLayout();
    cashRow->addWidget(CashEdt, 1);
    AllCashBtn = new QPushButton(QStringLiteral("همه نقدی"), this);
    cashRow->addWidget(AllCashBtn);
    form->addRow(QStringLiteral("مبلغ نقدی"), cashRow);
    auto* cardRow = new QHBoxLayout();
    cardRow->addWidget(CardEdt, 1);
    AllCardBtn = new QPushButton(QStringLiteral("همه کارتخوان"), this);
    SendBtn = new QPushButton(QStringLiteral("ارسال"), this);
    cardRow->addWidget(AllCardBtn);
    cardRow->addWidget(SendBtn);
    form->addRow(QStringLiteral("مبلغ کارتخوان"), cardRow);
    root->addLayout(form);

    // Two fixed-height rows of three reader buttons each, placed by hand in layoutReaderRows
    // rather than by a layout.
    for (int r = 0; r < 2; ++r) {
        readerRows_[r] = new QWidget(this);
        readerRows_[r]->setFixedHeight(44);
        readerRows_[r]->setLayoutDirection(Qt::LeftToRight);
        root->addWidget(readerRows_[r]);
    }
    root->addStretch(1);  // the readers stay right under the card amount they are for
    // Buttons 0 to 2 go in the first row and 3 to 5 in the second; buttons past the number of
    // readers stay blank and disabled.
    for (int k = 0; k < 6; ++k) {
        auto* b = new QPushButton(readerRows_[k / 3]);
        b->setObjectName(QStringLiteral("ReaderBtn%1").arg(k + 1));
        b->setStyleSheet(kPlain);
        b->setEnabled(k < readers_.size());
        if (k < readers_.size()) b->setText(readers_[k].name);
        connect(b, &QPushButton::clicked, this, [this, k] { chooseReader(k); });
        ReaderButtons.append(b);
    }

    // Enter belongs to the boxes, never to whichever button was pressed last.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    auto* bar = new QHBoxLayout();
    SaveBtn = new QPushButton(saveCaption, this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CancelBtn = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bar->addWidget(SaveBtn);
    bar->addWidget(CancelBtn);
    root->addLayout(bar);

    // The valueChanged connections are made further down, so the remainder is computed here by
    // hand.
    const sales::SplitBoxes open = sales::OpeningSplit(payable, state_);
    InvoiceEdt->setValue(open.invoice);
    CashEdt->setValue(open.cash);
    CardEdt->setValue(open.card);
    updateRemain();

    // The desk's reader wins over the one remembered in Config.ini, and choosing it writes its id
    // back there. If several readers share the id, the last of them ends up chosen. If none
    // matches, no reader is chosen and setPos_ stays false.
    const qint64 preferred = sales::PreferredReader(state_, ReadConfigInt(QStringLiteral("EndPosID"), 0));
    for (int k = 0; k < readers_.size(); ++k)
        if (readers_[k].id == preferred) chooseReader(k);

    connect(CashEdt, &MoneyEdit::valueChanged, this, &TPosFrm::updateRemain);
    connect(CardEdt, &MoneyEdit::valueChanged, this, &TPosFrm::updateRemain);
    // Puts the whole invoice on cash and nothing on the card; the card-only button below does the
    // reverse.
    connect(AllCashBtn, &QPushButton::clicked, this, [this] {
        CardEdt->setValue(0);
        CashEdt->setValue(InvoiceEdt->value());
    });
    connect(AllCardBtn, &QPushButton::clicked, this, [this] {
        CashEdt->setValue(0);
        CardEdt->setValue(InvoiceEdt->value());
    });
    connect(SendBtn, &QPushButton::clicked, this, [this] {
        const sales::Refusal r = sales::SendToReaderAnswer(CardEdt->value());
        ShowMyToast(static_cast<quint8>(r.seconds), r.text);
    });
    // Typing is copied to the desk at once, while the desk's lookup waits until editing of the
    // mobile box finishes.
    connect(MobileEdt, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (link_.mobileChanged) link_.mobileChanged(t);
    });
    connect(NameEdt, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (link_.nameChanged) link_.nameChanged(t);
    });
    connect(MobileEdt, &QLineEdit::editingFinished, this, [this] {
        if (link_.mobileLookup) link_.mobileLookup();
    });
    connect(SaveBtn, &QPushButton::clicked, this, &TPosFrm::save);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// For example, invoice 100000 with cash 30000 and card 50000 leaves 20000 and turns the box red.
// Paying 120000 leaves -20000, also red. An empty style sheet restores the default look.
void TPosFrm::updateRemain() {
    const qint64 remain = InvoiceEdt->value() - (CashEdt->value() + CardEdt->value());
    RemainEdt->setValue(remain);
    // An amount left unpaid (or paid twice) must catch the cashier's eye before saving.
    RemainEdt->setStyleSheet(remain != 0 ? kUnsettled : QString());
}

// Indices outside the reader list are ignored. Every button is reset first, so only one carries
// the check mark and the green look. The choice is stored as EndPosID for the next opening.
void TPosFrm::chooseReader(int index) {
    if (index < 0 || index >= readers_.size()) return;
    for (int k = 0; k < ReaderButtons.size(); ++k) {
        ReaderButtons[k]->setText(k < readers_.size() ? readers_[k].name : QString());
        ReaderButtons[k]->setStyleSheet(kPlain);
    }
    setPos_ = true;
    chosen_ = index;
    ReaderButtons[index]->setText(readers_[index].name + QStringLiteral("  ✓"));
    ReaderButtons[index]->setStyleSheet(kChosen);
    WriteConfigValue(ConfigIniPath(), QStringLiteral("EndPosID"), QString::number(readers_[index].id));
}

// ConfirmSettlement checks before it writes, so a refused save leaves state_ as it was and the
// dialog open. With no reader chosen, id 0 and a false flag are passed.
void TPosFrm::save() {
    const sales::SplitBoxes boxes{InvoiceEdt->value(), CashEdt->value(), CardEdt->value()};
    const qint64 reader = chosen_ >= 0 ? readers_[chosen_].id : 0;
    const bool now = chosen_ >= 0 && readers_[chosen_].now;
    if (auto refusal = sales::ConfirmSettlement(boxes, setPos_, reader, now, &state_)) {
        ShowMyToast(static_cast<quint8>(refusal->seconds), refusal->text);
        return;
    }
    // The desk receives the final mobile and name and runs its lookup once more before the dialog
    // closes.
    if (link_.mobileChanged) link_.mobileChanged(MobileEdt->text());
    if (link_.nameChanged) link_.nameChanged(NameEdt->text());
    if (link_.mobileLookup) link_.mobileLookup();
    saveRequested_ = true;
    accept();
}

// F12 saves from anywhere in the dialog, through the same checks as the save button. Other keys
// keep QDialog's handling, such as Esc rejecting.
void TPosFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) {
        save();
        return;
    }
    QDialog::keyPressEvent(e);
}

// For example, a slot at x 0 and 100 wide in a 300-wide row is placed at x 200.
void TPosFrm::layoutReaderRows() {
    // Explicit geometry is not mirrored: the first reader of each row is placed at the right end,
    // where a right-to-left reader starts.
    for (int r = 0; r < 2; ++r) {
        const int rowWidth = readerRows_[r]->width();
        const QList<ButtonSlot> row = SplitButtonRow(rowWidth, 3);
        for (int i = 0; i < 3; ++i)
            ReaderButtons[r * 3 + i]->setGeometry(rowWidth - row[i].x - row[i].width, 0, row[i].width,
                                                  readerRows_[r]->height());
    }
}

// The reader buttons have no layout, so they are positioned again after every resize.
void TPosFrm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    layoutReaderRows();
}

}  // namespace tolka
