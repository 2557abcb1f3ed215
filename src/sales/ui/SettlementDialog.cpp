/*
 * Builds and runs the modal settlement dialog SettlementDialog, sized for touch, which splits an
 * invoice's payable between cash and one of up to six card readers. The constructor sets the boxes
 * from OpeningSplit and selects the reader PreferredReader names before connecting any box, so the
 * initial mobile and name are not sent back to the desk. While open, typed mobile and name go to
 * the desk through DeskLink. The split only reaches the dialog's copy of the desk state in save,
 * which then sets saveRequested_ and accepts, so result() is read after the dialog closes.
 */
#include "sales/ui/SettlementDialog.h"
#include "common/StoredName.h"

#include "common/ButtonRow.h"
#include "common/Messages.h"
#include "common/ui/MoneyEdit.h"
#include "common/ui/TouchSize.h"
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

// state_ starts as a copy of the desk's state and is what result() returns; the desk's own state
// is not touched by the dialog.
SettlementDialog::SettlementDialog(qint64 payable, const sales::SettlementState& desk, const QList<sales::CardReader>& readers,
                 const QString& mobile, const QString& buyerName, const QString& saveCaption, DeskLink link,
                 QWidget* parent)
    : QDialog(parent), state_(desk), readers_(readers), link_(std::move(link)) {
    setObjectName(QStringLiteral("SettlementDialog"));
    SetStoredName(this, QStringLiteral("PosFrm"));
    setWindowTitle(QStringLiteral("تسویه فاکتور"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    resize(600, 480);

    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    mobileEdit = new QLineEdit(mobile, this);
    LimitTyping(mobileEdit, 11);  // typed text only: what the desk hands over is shown whole
    TakeLatinDigits(mobileEdit);
    nameEdit = new QLineEdit(buyerName, this);
    LimitTyping(nameEdit, 11);
    invoiceAmountEdit = new MoneyEdit(this);
    invoiceAmountEdit->setReadOnly(true);
    remainingEdit = new MoneyEdit(this);
    remainingEdit->setReadOnly(true);
    cashEdit = new MoneyEdit(this);
    cardEdit = new MoneyEdit(this);
    for (auto* e : {invoiceAmountEdit, remainingEdit, cashEdit, cardEdit}) e->setObjectName(QStringLiteral("money"));
    // Gives the boxes the same texts and four seconds that NegativeSplitRefusal uses, so a box and
    // the save refuse a negative amount alike.
    cashEdit->refuseNegative(sales::CashAmountInvalid(), 4);
    cardEdit->refuseNegative(sales::CardAmountInvalid(), 4);
    mobileEdit->setObjectName(QStringLiteral("mobileEdit"));
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    cashEdit->setObjectName(QStringLiteral("cashEdit"));
    cardEdit->setObjectName(QStringLiteral("cardEdit"));
    remainingEdit->setObjectName(QStringLiteral("remainingEdit"));
    invoiceAmountEdit->setObjectName(QStringLiteral("invoiceAmountEdit"));

    form->addRow(QStringLiteral("تلفن همراه"), mobileEdit);
    form->addRow(QStringLiteral("نام مشتری"), nameEdit);
    form->addRow(QStringLiteral("مبلغ فاکتور "), invoiceAmountEdit);
    form->addRow(QStringLiteral("مانده"), remainingEdit);
    auto* cashRow = new QHBoxLayout();
    cashRow->addWidget(cashEdit, 1);
    allCashButton = new QPushButton(QStringLiteral("همه نقدی"), this);
    cashRow->addWidget(allCashButton);
    form->addRow(QStringLiteral("مبلغ نقدی"), cashRow);
    auto* cardRow = new QHBoxLayout();
    cardRow->addWidget(cardEdit, 1);
    allCardButton = new QPushButton(QStringLiteral("همه کارتخوان"), this);
    sendButton = new QPushButton(QStringLiteral("ارسال"), this);
    cardRow->addWidget(allCardButton);
    cardRow->addWidget(sendButton);
    form->addRow(QStringLiteral("مبلغ کارتخوان"), cardRow);
    root->addLayout(form);

    // Two rows, kTouchPixels plus 8 high, hold three reader buttons each; layoutReaderRows places
    // the buttons by hand rather than through a layout.
    for (int r = 0; r < 2; ++r) {
        readerRows_[r] = new QWidget(this);
        readerRows_[r]->setFixedHeight(kTouchPixels + 8);
        readerRows_[r]->setLayoutDirection(Qt::LeftToRight);
        root->addWidget(readerRows_[r]);
    }
    root->addStretch(1);  // the readers stay right under the card amount they are for
    // Buttons 0 to 2 go in the first row and 3 to 5 in the second; buttons past the number of
    // readers stay blank and disabled.
    for (int k = 0; k < 6; ++k) {
        auto* b = new QPushButton(readerRows_[k / 3]);
        b->setObjectName(QStringLiteral("readerButton%1").arg(k + 1));
        b->setStyleSheet(kPlain);
        b->setEnabled(k < readers_.size());
        if (k < readers_.size()) b->setText(readers_[k].name);
        connect(b, &QPushButton::clicked, this, [this, k] { chooseReader(k); });
        readerButtons.append(b);
    }

    // Enter belongs to the boxes, never to whichever button was pressed last.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    auto* bar = new QHBoxLayout();
    saveButton = new QPushButton(saveCaption, this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    bar->addWidget(saveButton);
    bar->addWidget(cancelButton);
    root->addLayout(bar);
    // Amounts and buttons a fingertip high, the amounts in a larger type.
    for (QLineEdit* e : {mobileEdit, nameEdit, static_cast<QLineEdit*>(invoiceAmountEdit),
                         static_cast<QLineEdit*>(remainingEdit), static_cast<QLineEdit*>(cashEdit),
                         static_cast<QLineEdit*>(cardEdit)})
        e->setMinimumHeight(kTouchPixels);
    // The four amount boxes get a font two points larger and bold.
    for (MoneyEdit* e : {invoiceAmountEdit, remainingEdit, cashEdit, cardEdit}) {
        QFont f = e->font();
        f.setPointSize(f.pointSize() + 2);
        f.setBold(true);
        e->setFont(f);
    }
    FitForTouch({allCashButton, allCardButton, sendButton, saveButton, cancelButton});
    form->setVerticalSpacing(8);

    // The valueChanged connections are made further down, so the remainder is computed here by
    // hand.
    const sales::SplitBoxes open = sales::OpeningSplit(payable, state_);
    invoiceAmountEdit->setValue(open.invoice);
    cashEdit->setValue(open.cash);
    cardEdit->setValue(open.card);
    updateRemain();

    // The desk's reader wins over the one remembered in Config.ini, and choosing it writes its id
    // back there. If several readers share the id, the last of them stays chosen. If none matches,
    // nothing is chosen and setPos_ stays false, so a card amount will be refused on save.
    const qint64 preferred = sales::PreferredReader(state_, ReadConfigInt(QStringLiteral("EndPosID"), 0));
    for (int k = 0; k < readers_.size(); ++k)
        if (readers_[k].id == preferred) chooseReader(k);

    connect(cashEdit, &MoneyEdit::valueChanged, this, &SettlementDialog::updateRemain);
    connect(cardEdit, &MoneyEdit::valueChanged, this, &SettlementDialog::updateRemain);
    // Puts the whole invoice on cash and nothing on the card; the card-only button below does the
    // reverse.
    connect(allCashButton, &QPushButton::clicked, this, [this] {
        cardEdit->setValue(0);
        cashEdit->setValue(invoiceAmountEdit->value());
    });
    connect(allCardButton, &QPushButton::clicked, this, [this] {
        cashEdit->setValue(0);
        cardEdit->setValue(invoiceAmountEdit->value());
    });
    // The button only shows the answer; a zero or negative card amount gets the invalid-amount
    // toast instead of the disabled notice.
    connect(sendButton, &QPushButton::clicked, this, [this] {
        const sales::Refusal r = sales::SendToReaderAnswer(cardEdit->value());
        ShowMyToast(static_cast<quint8>(r.seconds), r.text);
    });
    // Typing is copied to the desk at once, while the desk's lookup waits until editing of the
    // mobile box finishes.
    connect(mobileEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (link_.mobileChanged) link_.mobileChanged(t);
    });
    connect(nameEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (link_.nameChanged) link_.nameChanged(t);
    });
    connect(mobileEdit, &QLineEdit::editingFinished, this, [this] {
        if (link_.mobileLookup) link_.mobileLookup();
    });
    connect(saveButton, &QPushButton::clicked, this, &SettlementDialog::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// For example, invoice 100000 with cash 30000 and card 50000 leaves 20000 and turns the box red.
// Paying 120000 leaves -20000, also red. An empty style sheet restores the default look.
void SettlementDialog::updateRemain() {
    const qint64 remain = invoiceAmountEdit->value() - (cashEdit->value() + cardEdit->value());
    remainingEdit->setValue(remain);
    // An amount left unpaid (or paid twice) must catch the cashier's eye before saving.
    remainingEdit->setStyleSheet(remain != 0 ? kUnsettled : QString());
}

// Indices outside the reader list are ignored. Every button is reset first, so only one carries
// the check mark and the green look. The choice is stored as EndPosID for the next opening.
void SettlementDialog::chooseReader(int index) {
    if (index < 0 || index >= readers_.size()) return;
    for (int k = 0; k < readerButtons.size(); ++k) {
        readerButtons[k]->setText(k < readers_.size() ? readers_[k].name : QString());
        readerButtons[k]->setStyleSheet(kPlain);
    }
    setPos_ = true;
    chosen_ = index;
    readerButtons[index]->setText(readers_[index].name + QStringLiteral("  ✓"));
    readerButtons[index]->setStyleSheet(kChosen);
    WriteConfigValue(ConfigIniPath(), QStringLiteral("EndPosID"), QString::number(readers_[index].id));
}

// ConfirmSettlement checks before it writes, so a refused save leaves state_ unchanged and the
// dialog open. With no reader chosen, id 0 and a false flag are passed.
void SettlementDialog::save() {
    const sales::SplitBoxes boxes{invoiceAmountEdit->value(), cashEdit->value(), cardEdit->value()};
    const qint64 reader = chosen_ >= 0 ? readers_[chosen_].id : 0;
    const bool now = chosen_ >= 0 && readers_[chosen_].now;
    if (auto refusal = sales::ConfirmSettlement(boxes, setPos_, reader, now, &state_)) {
        ShowMyToast(static_cast<quint8>(refusal->seconds), refusal->text);
        return;
    }
    // The desk receives the final mobile and name and runs its lookup once more, even if
    // editingFinished already ran it, before the dialog closes.
    if (link_.mobileChanged) link_.mobileChanged(mobileEdit->text());
    if (link_.nameChanged) link_.nameChanged(nameEdit->text());
    if (link_.mobileLookup) link_.mobileLookup();
    saveRequested_ = true;
    accept();
}

// F12 saves from anywhere in the dialog, through the same checks as the save button. Other keys
// keep QDialog's handling, such as Esc rejecting.
void SettlementDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) {
        save();
        return;
    }
    QDialog::keyPressEvent(e);
}

// For example, a slot at x 0 and 100 wide in a 300-wide row is placed at x 200.
void SettlementDialog::layoutReaderRows() {
    // Explicit geometry is not mirrored: the first reader of each row is placed at the right end,
    // where a right-to-left reader starts.
    for (int r = 0; r < 2; ++r) {
        const int rowWidth = readerRows_[r]->width();
        const QList<ButtonSlot> row = SplitButtonRow(rowWidth, 3);
        for (int i = 0; i < 3; ++i)
            readerButtons[r * 3 + i]->setGeometry(rowWidth - row[i].x - row[i].width, 0, row[i].width,
                                                  readerRows_[r]->height());
    }
}

// The reader buttons have no layout, so they are positioned again after every resize.
void SettlementDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    layoutReaderRows();
}

}  // namespace tolka
