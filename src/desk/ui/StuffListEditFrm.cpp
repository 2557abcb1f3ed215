/*
 * Edits one working line of a sale: its count, box count, discount (as an amount or a percentage)
 * and note. It also offers sixteen quick-text buttons that put stored phrases into the note. The
 * constructor builds every box from the line and wires the signals. On first show, FormShow loads
 * the stored quick texts onto the buttons and picks the box that takes focus. A button whose tag
 * is 1 holds text and inserts it when clicked. A button with tag 0 opens TTempNameFrm to name it,
 * and a long press reopens that dialog for a filled button. Confirming sends values() to
 * ConfirmLineEdit and closes the dialog only when the outcome is Saved.
 */
#include "desk/ui/StuffListEditFrm.h"

#include "common/Amounts.h"
#include "common/ButtonRow.h"
#include "common/TextUtils.h"
#include "desk/LineEdit.h"
#include "desk/StoreFailure.h"
#include "common/ui/MoneyEdit.h"
#include "common/ui/TypingLimit.h"
#include "desk/ui/TempNameFrm.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace tolka {
namespace {

// A long press needs this many ticks of the 100 ms timer, so 16 ticks means holding the button for
// 1.6 seconds.
constexpr int kLongPressTicks = 16;  // × 100 ms

// Uses twelve significant digits with no trailing zeros, so 3.0 shows as "3" and 2.50 as "2.5".
QString countText(double v) { return QString::number(v, 'g', 12); }

// Four buttons sharing a row by the desk's row rule.
class QuickRow : public QWidget {
public:
    // The row has no layout to report a size, so this minimum height is the height the column
    // gives it.
    explicit QuickRow(QWidget* parent) : QWidget(parent) { setMinimumHeight(40); }
    QList<QPushButton*> buttons;

protected:
    // Each button goes to the x and width that SplitButtonRow gives for its index, over the full
    // height of the row.
    void resizeEvent(QResizeEvent*) override {
        const auto slots_ = SplitButtonRow(width(), static_cast<int>(buttons.size()));
        for (int i = 0; i < buttons.size(); ++i) buttons[i]->setGeometry(slots_[i].x, 0, slots_[i].width, height());
    }
};

}  // namespace

TStuffListEditFrm::TStuffListEditFrm(desk::DeskContext ctx, desk::TaxState tax, desk::WorkingLine line, QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx)), tax_(tax), line_(std::move(line)) {
    setObjectName(QStringLiteral("StuffListEditFrm"));
    setLayoutDirection(Qt::RightToLeft);
    resize(573, 459);
    setWindowTitle(QStringLiteral("ویرایش ") + line_.StuffName);

    Label1 = new QLabel(QStringLiteral("ویرایش ") + line_.StuffName + QStringLiteral(" / ") +
                            GroupThousands(QString::number(line_.StuffPrice)),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // Holds the unit price as a plain value rather than a box, so values() always reports the
    // price the line came with.
    StuffPriceEdit = line_.StuffPrice;

    StuffCountEdt = new QLineEdit(countText(line_.StuffCount), this);
    StuffCountEdt->setObjectName(QStringLiteral("StuffCountEdt"));
    // Allows up to three decimals and negative counts. The C locale makes '.' the decimal point
    // whatever the system locale.
    auto* countValidator = new QDoubleValidator(-99999999, 99999999, 3, this);
    countValidator->setNotation(QDoubleValidator::StandardNotation);
    countValidator->setLocale(QLocale::c());
    StuffCountEdt->setValidator(countValidator);
    StuffBoxEdt = new QLineEdit(QString::number(line_.StuffBox), this);
    StuffBoxEdt->setObjectName(QStringLiteral("StuffBoxEdt"));
    StuffBoxEdt->setValidator(new QIntValidator(0, 999999, this));
    // The "tag" property carries the line's countInBox. FormShow enables this box only when it is
    // nonzero, and values() reads it back.
    StuffBoxEdt->setProperty("tag", static_cast<int>(line_.countInBox));
    StuffDisEdt = new MoneyEdit(this);
    StuffDisEdt->setObjectName(QStringLiteral("StuffDisEdt"));
    StuffDisEdt->refuseNegative(desk::LineDiscountInvalid(), 4);
    StuffDisEdt->setValue(line_.DisPrice);
    StuffDisPerc = new QLineEdit(this);
    StuffDisPerc->setObjectName(QStringLiteral("StuffDisPerc"));
    auto* percValidator = new QDoubleValidator(0, 1000, 2, this);
    percValidator->setNotation(QDoubleValidator::StandardNotation);
    percValidator->setLocale(QLocale::c());
    StuffDisPerc->setValidator(percValidator);
    // Only the three QLineEdit boxes with C-locale validators go through TakeLatinDigits; the
    // MoneyEdit is not in the list.
    for (QLineEdit* digits : {StuffCountEdt, StuffBoxEdt, StuffDisPerc}) TakeLatinDigits(digits);
    StuffDes = new QPlainTextEdit(line_.StuffDes, this);
    StuffDes->setObjectName(QStringLiteral("StuffDes"));
    StuffDes->setMaximumHeight(70);

    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("تعداد جزء"), this), 0, 0);
    boxes->addWidget(StuffCountEdt, 1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("تعداد کل"), this), 0, 1);
    boxes->addWidget(StuffBoxEdt, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("%تخفیف"), this), 0, 2);
    boxes->addWidget(StuffDisPerc, 1, 2);
    boxes->addWidget(new QLabel(QStringLiteral("تخفیف"), this), 0, 3);
    boxes->addWidget(StuffDisEdt, 1, 3);

    auto* quick = new QVBoxLayout;
    longPress_ = new QTimer(this);
    longPress_->setInterval(100);
    connect(longPress_, &QTimer::timeout, this, [this] {
        // Each tick counts up until the limit is reached. The timer then stops and breakMounseDown
        // makes quickClicked swallow the click that the release will send. The filled name dialog
        // opens only for a button that holds text.
        if (++mouseDownInt < kLongPressTicks) return;
        longPress_->stop();
        breakMounseDown = true;
        if (pressed_ && QuickButtonTag(pressed_) == 1) openTempName(pressed_, true);
    });
    // Builds a 4×4 grid named Button1 to Button16 row by row; for example, r=2, c=1 is Button10.
    // FormShow matches stored texts by these names.
    for (int r = 0; r < 4; ++r) {
        auto* row = new QuickRow(this);
        for (int c = 0; c < 4; ++c) {
            auto* b = new QPushButton(row);
            b->setObjectName(QStringLiteral("Button%1").arg(r * 4 + c + 1));
            // Keeps a focused quick button from taking Enter away from BitBtn1, the default
            // button.
            b->setAutoDefault(false);
            b->setProperty("tag", 0);
            // Lets eventFilter start and stop the long-press timer on left press and release.
            b->installEventFilter(this);
            connect(b, &QPushButton::clicked, this, [this, b] { quickClicked(b); });
            row->buttons.append(b);
            QuickButtons.append(b);
        }
        quick->addWidget(row);
    }
    // Only the first button also opens the filled name dialog from a context-menu request.
    QuickButtons.first()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(QuickButtons.first(), &QWidget::customContextMenuRequested, this, [this] {
        if (QuickButtonTag(QuickButtons.first()) == 1) openTempName(QuickButtons.first(), true);
    });

    BitBtn1 = new QPushButton(QStringLiteral("(Enter) تایید"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TStuffListEditFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(boxes);
    layout->addWidget(new QLabel(QStringLiteral("توضیحات:"), this));
    layout->addWidget(StuffDes);
    layout->addLayout(quick);
    layout->addLayout(buttons);

    // Enter walks the boxes as they stand on the screen (right to left), and the note confirms.
    setTabOrder(StuffCountEdt, StuffBoxEdt);
    setTabOrder(StuffBoxEdt, StuffDisPerc);
    setTabOrder(StuffDisPerc, StuffDisEdt);
    setTabOrder(StuffDisEdt, StuffDes);
    StuffDes->installEventFilter(this);
    connect(StuffDisPerc, &QLineEdit::textChanged, this, &TStuffListEditFrm::StuffDisPercChange);
    // A discount typed by hand is not overwritten by the percentage.
    connect(StuffDisEdt, &QLineEdit::textEdited, this, [this] {
        // Clearing with signals blocked keeps StuffDisPercChange from recomputing the discount
        // from an empty percentage.
        const QSignalBlocker block(StuffDisPerc);
        StuffDisPerc->clear();
    });
    // Both quick-button paths call through openTempName, which runs defaultOpenTempName unless it
    // is replaced.
    openTempName = [this](QPushButton* b, bool filled) { defaultOpenTempName(b, filled); };
}

void TStuffListEditFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FormShow runs on the first show only, so showing the dialog again keeps the focus and
    // selection as they are.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TStuffListEditFrm::FormShow() {
    // Without the quick texts the line can still be edited.
    GuardStoreStep(this, "FormShow", [&] {
        // Each stored text goes to the button whose objectName equals its btnName. A text whose
        // name matches no button is ignored.
        for (const auto& t : desk::LoadQuickTexts(ctx_.db))
            for (QPushButton* b : QuickButtons)
                if (b->objectName() == t.btnName) SetQuickButton(b, t.tempName);
    });
    // With a nonzero countInBox the box count is edited first; otherwise the box-count field is
    // disabled and the count takes focus.
    if (StuffBoxEdt->property("tag").toInt() != 0) {
        StuffBoxEdt->setEnabled(true);
        StuffBoxEdt->setFocus();
        StuffBoxEdt->selectAll();
    } else {
        StuffBoxEdt->setEnabled(false);
        StuffCountEdt->setFocus();
        StuffCountEdt->selectAll();
    }
}

desk::LineEditValues TStuffListEditFrm::values() const {
    desk::LineEditValues v;
    v.unitPrice = StuffPriceEdit;
    v.discount = StuffDisEdt->value();
    // An empty or unreadable count becomes 0, and toInt likewise gives 0 boxes.
    v.count = TextToReal(StuffCountEdt->text(), 0);
    v.boxes = StuffBoxEdt->text().toInt();
    v.countInBox = StuffBoxEdt->property("tag").toInt();
    v.note = StuffDes->toPlainText();
    return v;
}

void TStuffListEditFrm::StuffDisPercChange() {
    double percent = TextToReal(StuffDisPerc->text(), 0);
    // A percentage above 100 is cut to 100, so typing 150 shows 100. The text is rewritten with
    // signals blocked to avoid calling this handler again.
    if (percent > 100) {
        const QSignalBlocker block(StuffDisPerc);
        StuffDisPerc->setText(QStringLiteral("100"));
        percent = 100;
    }
    // The discount comes from the current values (count, boxes, price) and the percentage; the old
    // discount in values() is passed along too.
    StuffDisEdt->setValue(desk::LineDiscountFromPercent(values(), percent));
}

void TStuffListEditFrm::BitBtn1Click() {
    bool saved = false;
    GuardStoreStep(this, "BitBtn1Click", [&] {
        // A store failure caught by GuardStoreStep leaves saved false.
        saved = desk::ConfirmLineEdit(ctx_, tax_, line_, values()) == desk::LineEditOutcome::Saved;
    });
    // A refused or failed confirmation leaves the dialog open with what was typed.
    if (saved) accept();
}

void TStuffListEditFrm::quickClicked(QPushButton* b) {
    if (breakMounseDown) {
        // The click that ends a long press does not insert the text.
        breakMounseDown = false;
        return;
    }
    if (QuickButtonTag(b) == 1) {
        QTextCursor cursor = StuffDes->textCursor();
        // InsertQuickText gets the note, the selection start and the selection length. The phrase
        // therefore replaces any selected text.
        const desk::NoteEdit e = desk::InsertQuickText(StuffDes->toPlainText(), cursor.selectionStart(),
                                                       cursor.selectionEnd() - cursor.selectionStart(), b->text());
        StuffDes->setPlainText(e.text);
        // setPlainText resets the cursor, so the caret that InsertQuickText returned is put back
        // afterwards.
        cursor = StuffDes->textCursor();
        cursor.setPosition(e.caret);
        StuffDes->setTextCursor(cursor);
    } else {
        // An empty button opens the name dialog with nothing filled in.
        openTempName(b, false);
    }
}

void TStuffListEditFrm::defaultOpenTempName(QPushButton* b, bool filled) {
    TTempNameFrm dlg(ctx_.db, b, this);
    if (filled) dlg.TempNameEdt->setText(b->text());
    // The dialog is modal. TTempNameFrm updates the button itself, so nothing is read back here.
    dlg.exec();
}

bool TStuffListEditFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StuffDes && event->type() == QEvent::KeyPress) {
        // Enter in the note, the last box, confirms; Shift+Enter starts a new line of it.
        auto* k = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out, so keypad Enter counts as plain Enter. Shift+Enter
        // falls through and adds a line to the note.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            BitBtn1Click();
            return true;
        }
    }
    auto* b = qobject_cast<QPushButton*>(watched);
    if (b && QuickButtons.contains(b)) {
        // A left press resets the counter and the swallow flag before starting the timer. Events
        // still go on to the button, so clicked fires as usual.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            breakMounseDown = false;
            mouseDownInt = 0;
            pressed_ = b;
            longPress_->start();
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            longPress_->stop();
            pressed_ = nullptr;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
