/*
 * Builds and runs the dialog that edits one working line: a part count and a box count, each
 * between touch + and − buttons, a discount amount and a discount percent, a note, sixteen
 * quick-text buttons, and confirm and cancel. The constructor makes and wires every widget;
 * FormShow runs on the first show only, filling the quick buttons from stored texts and putting
 * focus in the right count box. values() reads the boxes into one LineEditValues, which stepCount,
 * DiscountPercentChange and ConfirmClick hand to the desk functions. A 100 ms timer, started and
 * stopped from eventFilter, turns a long left press on a quick button with tag 1 into opening its
 * text dialog, and quickClicked then swallows the click that ends that press.
 */
#include "desk/ui/LineEditDialog.h"
#include "common/StoredName.h"

#include "common/Amounts.h"
#include "common/ButtonRow.h"
#include "common/TextUtils.h"
#include "desk/LineEdit.h"
#include "desk/StoreFailure.h"
#include "common/ui/MoneyEdit.h"
#include "common/ui/TouchSize.h"
#include "common/ui/TypingLimit.h"
#include "desk/ui/QuickTextDialog.h"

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

// A left press on a quick button must last this many timer ticks, 16 × 100 ms = 1.6 s, before it
// counts as a long press.
constexpr int kLongPressTicks = 16;  // × 100 ms

// Up to 12 significant digits in 'g' form, so no trailing zeros are shown: 2.5 shows as "2.5" and
// 3.0 as "3".
QString countText(double v) { return QString::number(v, 'g', 12); }

// Four buttons sharing a row by the desk's row rule.
class QuickRow : public QWidget {
public:
    // The row places its buttons by hand in resizeEvent; the minimum height keeps them at touch
    // size.
    explicit QuickRow(QWidget* parent) : QWidget(parent) { setMinimumHeight(kTouchPixels); }
    QList<QPushButton*> buttons;

protected:
    void resizeEvent(QResizeEvent*) override {
        // On every resize SplitButtonRow hands back one x and one width per button for the row's
        // current width, and each button gets the full row height. The buttons list must be filled
        // before the first resize, because it is what gets placed.
        const auto slots_ = SplitButtonRow(width(), static_cast<int>(buttons.size()));
        for (int i = 0; i < buttons.size(); ++i) buttons[i]->setGeometry(slots_[i].x, 0, slots_[i].width, height());
    }
};

}  // namespace

// The context, tax state and line are taken by value and kept for the dialog's lifetime. All
// widgets are made here, but the stored quick texts and the first focus wait for the first show
// (FormShow).
LineEditDialog::LineEditDialog(desk::DeskContext ctx, desk::TaxState tax, desk::WorkingLine line, QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx)), tax_(tax), line_(std::move(line)) {
    setObjectName(QStringLiteral("LineEditDialog"));
    SetStoredName(this, QStringLiteral("StuffListEditFrm"));
    setLayoutDirection(Qt::RightToLeft);
    resize(573, 459);
    setWindowTitle(QStringLiteral("ویرایش ") + line_.StuffName);

    // The heading shows the name and the unit price grouped by thousands. unitPrice is fixed from
    // the line here and only read by values(), so the dialog never changes the price.
    headingLabel = new QLabel(QStringLiteral("ویرایش ") + line_.StuffName + QStringLiteral(" / ") +
                            GroupThousands(QString::number(line_.StuffPrice)),
                        this);
    headingLabel->setObjectName(QStringLiteral("headingLabel"));
    headingLabel->setAlignment(Qt::AlignCenter);
    headingLabel->setWordWrap(true);
    unitPrice = line_.StuffPrice;

    // Negative counts are allowed down to −99999999, with up to three decimals. The C locale makes
    // '.' the decimal point whatever the system locale is, and standard notation refuses
    // exponents.
    countEdit = new QLineEdit(countText(line_.StuffCount), this);
    countEdit->setObjectName(QStringLiteral("countEdit"));
    auto* countValidator = new QDoubleValidator(-99999999, 99999999, 3, this);
    countValidator->setNotation(QDoubleValidator::StandardNotation);
    countValidator->setLocale(QLocale::c());
    countEdit->setValidator(countValidator);
    boxCountEdit = new QLineEdit(QString::number(line_.StuffBox), this);
    boxCountEdit->setObjectName(QStringLiteral("boxCountEdit"));
    // Whole boxes from 0 to 999999. The line's countInBox rides on the "tag" property: FormShow
    // reads it to decide whether boxes apply, and values() returns it as countInBox.
    boxCountEdit->setValidator(new QIntValidator(0, 999999, this));
    boxCountEdit->setProperty("tag", static_cast<int>(line_.countInBox));
    discountEdit = new MoneyEdit(this);
    discountEdit->setObjectName(QStringLiteral("discountEdit"));
    discountEdit->refuseNegative(desk::LineDiscountInvalid(), 4);
    discountEdit->setValue(line_.DisPrice);
    discountPercentEdit = new QLineEdit(this);
    discountPercentEdit->setObjectName(QStringLiteral("discountPercentEdit"));
    // Typing accepts up to 1000 with two decimals. Anything over 100 is cut back to 100 by
    // DiscountPercentChange.
    auto* percValidator = new QDoubleValidator(0, 1000, 2, this);
    percValidator->setNotation(QDoubleValidator::StandardNotation);
    percValidator->setLocale(QLocale::c());
    discountPercentEdit->setValidator(percValidator);
    for (QLineEdit* digits : {countEdit, boxCountEdit, discountPercentEdit}) TakeLatinDigits(digits);
    noteEdit = new QPlainTextEdit(line_.StuffDes, this);
    noteEdit->setObjectName(QStringLiteral("noteEdit"));
    noteEdit->setMaximumHeight(70);

    // The counts change by touch too: a box between its + and − buttons.
    auto stepper = [this](QLineEdit* box, const QString& name, desk::LineCountField field, QPushButton** up,
                          QPushButton** down) {
        *up = new QPushButton(QStringLiteral("+"), this);
        *down = new QPushButton(QStringLiteral("−"), this);
        (*up)->setObjectName(name + QStringLiteral("UpButton"));
        (*down)->setObjectName(name + QStringLiteral("DownButton"));
        // Both stepper buttons stay out of the focus chain and off autoDefault, so a tap neither
        // moves focus away from the box nor makes the button the dialog's default for Enter.
        for (QPushButton* b : {*up, *down}) {
            b->setAutoDefault(false);
            b->setFocusPolicy(Qt::NoFocus);  // Enter and Tab keep walking the boxes
            b->setFixedWidth(kTouchPixels);
            b->setMinimumHeight(kTouchPixels);
            QFont f = b->font();
            f.setBold(true);
            f.setPointSize(f.pointSize() + 4);
            b->setFont(f);
        }
        // The field is captured by value, so the count stepper and the box stepper each step their
        // own field through stepCount.
        connect(*up, &QPushButton::clicked, this, [this, field] { stepCount(field, true); });
        connect(*down, &QPushButton::clicked, this, [this, field] { stepCount(field, false); });
        box->setMinimumHeight(kTouchPixels);
        box->setAlignment(Qt::AlignCenter);
        // The row holds the up button, the box (taking the spare width) and the down button. Under
        // the dialog's right-to-left direction the + button shows at the right.
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        row->addWidget(*up);
        row->addWidget(box, 1);
        row->addWidget(*down);
        return row;
    };
    // Row 0 holds the labels and row 1 the inputs. Columns 0 and 1 (the steppers) stretch 3, and
    // columns 2 and 3 (the percent and the amount) stretch 2.
    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("تعداد جزء"), this), 0, 0);
    boxes->addLayout(stepper(countEdit, QStringLiteral("count"), desk::LineCountField::Parts, &countUpButton,
                             &countDownButton),
                     1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("تعداد کل"), this), 0, 1);
    boxes->addLayout(stepper(boxCountEdit, QStringLiteral("boxCount"), desk::LineCountField::Boxes, &boxCountUpButton,
                             &boxCountDownButton),
                     1, 1);
    boxes->setColumnStretch(0, 3);
    boxes->setColumnStretch(1, 3);
    boxes->setColumnStretch(2, 2);
    boxes->setColumnStretch(3, 2);
    discountEdit->setMinimumHeight(kTouchPixels);
    discountPercentEdit->setMinimumHeight(kTouchPixels);
    boxes->addWidget(new QLabel(QStringLiteral("%تخفیف"), this), 0, 2);
    boxes->addWidget(discountPercentEdit, 1, 2);
    boxes->addWidget(new QLabel(QStringLiteral("تخفیف"), this), 0, 3);
    boxes->addWidget(discountEdit, 1, 3);

    auto* quick = new QVBoxLayout;
    // Each tick adds one to mouseDownInt. On the 16th tick the timer stops and sets
    // breakMounseDown, so the release that follows does not also act as a click, and the button
    // still held is opened prefilled, but only when its tag is 1. For example, a press held 1.6 s
    // opens the dialog; a press released at 1.5 s stops the timer at tick 15 and is an ordinary
    // click.
    longPress_ = new QTimer(this);
    longPress_->setInterval(100);
    connect(longPress_, &QTimer::timeout, this, [this] {
        if (++mouseDownInt < kLongPressTicks) return;
        longPress_->stop();
        breakMounseDown = true;
        if (pressed_ && QuickButtonTag(pressed_) == 1) openTempName(pressed_, true);
    });
    // The buttons are numbered 1 to 16 row by row: r = 2, c = 1 gives 2 × 4 + 1 + 1 = 10.
    for (int r = 0; r < 4; ++r) {
        auto* row = new QuickRow(this);
        for (int c = 0; c < 4; ++c) {
            auto* b = new QPushButton(row);
            b->setObjectName(QStringLiteral("quickButton%1").arg(r * 4 + c + 1));
            SetStoredName(b, QStringLiteral("Button%1").arg(r * 4 + c + 1));  // the name tempText keeps
            b->setAutoDefault(false);
            // Every button starts with tag 0, which quickClicked takes as a button with no text
            // yet, and a click opens the dialog empty. FormShow may later set a stored text
            // through SetQuickButton.
            b->setProperty("tag", 0);
            // The dialog watches each quick button's mouse presses for the long-press timer.
            b->installEventFilter(this);
            connect(b, &QPushButton::clicked, this, [this, b] { quickClicked(b); });
            row->buttons.append(b);
            quickButtons.append(b);
        }
        quick->addWidget(row);
    }
    // Only the first button also opens its dialog, prefilled, on a context-menu request, and only
    // when its tag is 1.
    quickButtons.first()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(quickButtons.first(), &QWidget::customContextMenuRequested, this, [this] {
        if (QuickButtonTag(quickButtons.first()) == 1) openTempName(quickButtons.first(), true);
    });

    confirmButton = new QPushButton(QStringLiteral("(Enter) تایید"), this);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    confirmButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("(Esc) لغو"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    // Confirm goes through ConfirmClick, which keeps the dialog open unless the line was saved;
    // cancel rejects at once and nothing is written.
    connect(confirmButton, &QPushButton::clicked, this, &LineEditDialog::ConfirmClick);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FitForTouch({confirmButton, cancelButton});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(confirmButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel);
    layout->addLayout(boxes);
    layout->addWidget(new QLabel(QStringLiteral("توضیحات:"), this));
    layout->addWidget(noteEdit);
    layout->addLayout(quick);
    layout->addLayout(buttons);

    // Enter walks the boxes as they stand on the screen (right to left), and the note confirms.
    setTabOrder(countEdit, boxCountEdit);
    setTabOrder(boxCountEdit, discountPercentEdit);
    setTabOrder(discountPercentEdit, discountEdit);
    setTabOrder(discountEdit, noteEdit);
    // The note's key presses pass through eventFilter, where a plain Enter confirms.
    noteEdit->installEventFilter(this);
    // textChanged, not textEdited, so any change to the percent text, typed or pasted, recomputes
    // the discount amount.
    connect(discountPercentEdit, &QLineEdit::textChanged, this, &LineEditDialog::DiscountPercentChange);
    // A discount typed by hand is not overwritten by the percentage.
    connect(discountEdit, &QLineEdit::textEdited, this, [this] {
        // Without the blocker, clear() would emit textChanged and DiscountPercentChange would
        // write a discount from the emptied percent over the amount just typed.
        const QSignalBlocker block(discountPercentEdit);
        discountPercentEdit->clear();
    });
    // The member is the only way the dialog opens a quick-text dialog, so replacing it redirects
    // every call site, both the long press and the context menu.
    openTempName = [this](QPushButton* b, bool filled) { defaultOpenTempName(b, filled); };
}

// shown_ makes FormShow run on the first show only, not again when the dialog is shown after being
// hidden.
void LineEditDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void LineEditDialog::FormShow() {
    // Without the quick texts the line can still be edited.
    GuardStoreStep(this, "FormShow", [&] {
        // For each stored quick text the button with a matching stored name takes it. A text that
        // names no button is skipped, and when two texts name the same button the later one wins.
        for (const auto& t : desk::LoadQuickTexts(ctx_.db))
            for (QPushButton* b : quickButtons)
                if (StoredName(b) == t.btnName) SetQuickButton(b, t.tempName);
    });
    // A countInBox of zero means the goods has no boxes. Then the box count and its steppers are
    // disabled and editing starts on the part count; otherwise it starts on the box count.
    // selectAll lets the first key typed replace the value.
    const bool packs = boxCountEdit->property("tag").toInt() != 0;
    boxCountUpButton->setEnabled(packs);
    boxCountDownButton->setEnabled(packs);
    if (packs) {
        boxCountEdit->setEnabled(true);
        boxCountEdit->setFocus();
        boxCountEdit->selectAll();
    } else {
        boxCountEdit->setEnabled(false);
        countEdit->setFocus();
        countEdit->selectAll();
    }
}

// A snapshot of what is typed now. A count that cannot be read becomes 0 through the TextToReal
// fallback, boxes become 0 through toInt, and countInBox comes back from the tag.
desk::LineEditValues LineEditDialog::values() const {
    desk::LineEditValues v;
    v.unitPrice = unitPrice;
    v.discount = discountEdit->value();
    v.count = TextToReal(countEdit->text(), 0);
    v.boxes = boxCountEdit->text().toInt();
    v.countInBox = boxCountEdit->property("tag").toInt();
    v.note = noteEdit->toPlainText();
    return v;
}

// StepLineCount works on the current snapshot, and only the fields it changed are written back, so
// an untouched box keeps its text and caret. Each comparison re-reads the boxes; the box count is
// still unchanged when the count is written, so both comparisons see the old values.
void LineEditDialog::stepCount(desk::LineCountField field, bool up) {
    const desk::LineEditValues v = desk::StepLineCount(values(), field, up);
    // Shown as typed, so the percent and the confirmation read them alike.
    if (v.count != values().count) countEdit->setText(countText(v.count));
    if (v.boxes != values().boxes) boxCountEdit->setText(QString::number(v.boxes));
}

// A value over 100 is written back as "100" with the box's signals blocked, so the correction does
// not re-enter this slot. For example, typing 150 shows 100 and takes the discount at 100 percent;
// an empty box reads as 0.
void LineEditDialog::DiscountPercentChange() {
    double percent = TextToReal(discountPercentEdit->text(), 0);
    if (percent > 100) {
        const QSignalBlocker block(discountPercentEdit);
        discountPercentEdit->setText(QStringLiteral("100"));
        percent = 100;
    }
    discountEdit->setValue(desk::LineDiscountFromPercent(values(), percent));
}

// Only a Saved outcome closes the dialog. GuardStoreStep carries the step name "BitBtn1Click" for
// its own handling.
void LineEditDialog::ConfirmClick() {
    bool saved = false;
    GuardStoreStep(this, "BitBtn1Click", [&] {
        saved = desk::ConfirmLineEdit(ctx_, tax_, line_, values()) == desk::LineEditOutcome::Saved;
    });
    // A refused or failed confirmation leaves the dialog open with what was typed.
    if (saved) accept();
}

void LineEditDialog::quickClicked(QPushButton* b) {
    // The flag is still set here because the event filter only watches the release and the button
    // emits clicked after it.
    if (breakMounseDown) {
        // The click that ends a long press does not insert the text.
        breakMounseDown = false;
        return;
    }
    if (QuickButtonTag(b) == 1) {
        // The note gets the button's text at the selection: start is selectionStart and length is
        // end − start. Selecting characters 2 to 5 passes 2 and 3; with no selection the length is
        // 0.
        QTextCursor cursor = noteEdit->textCursor();
        const desk::NoteEdit e = desk::InsertQuickText(noteEdit->toPlainText(), cursor.selectionStart(),
                                                       cursor.selectionEnd() - cursor.selectionStart(), b->text());
        // setPlainText puts the cursor back at the start, so the caret is placed again from the
        // position InsertQuickText returned.
        noteEdit->setPlainText(e.text);
        cursor = noteEdit->textCursor();
        cursor.setPosition(e.caret);
        noteEdit->setTextCursor(cursor);
    } else {
        // Any tag other than 1 opens the dialog empty, so the cashier can give the button a text.
        openTempName(b, false);
    }
}

// A modal QuickTextDialog over this dialog. When filled is set, its text box starts with the
// button's current caption.
void LineEditDialog::defaultOpenTempName(QPushButton* b, bool filled) {
    QuickTextDialog dlg(ctx_.db, b, this);
    if (filled) dlg.textEdit->setText(b->text());
    dlg.exec();
}

bool LineEditDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == noteEdit && event->type() == QEvent::KeyPress) {
        // Enter in the note, the last box, confirms; Shift+Enter starts a new line of it.
        auto* k = static_cast<QKeyEvent*>(event);
        // The keypad mark is masked out, so the keypad's Enter confirms like the main Enter, while
        // any other modifier falls through to the note.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            ConfirmClick();
            return true;
        }
    }
    // On a left press the counter and flag are reset, the button is remembered and the timer
    // starts; a left release stops it and forgets the button. Neither event is consumed, so the
    // button still sees its press and release and emits clicked.
    auto* b = qobject_cast<QPushButton*>(watched);
    if (b && quickButtons.contains(b)) {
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
