/*
 * Builds two kinds of modal message dialog, both right to left with fixed Persian button captions.
 * ShowMessageBoxUi draws its own fixed-size dialog from three stacked panels: a coloured band, a
 * white message area and a grey button bar. Its buttons are placed by absolute coordinates, and it
 * returns whether the dialog was accepted. BuildStandardMessage configures a QMessageBox for each
 * standard kind and rewrites its button captions; ShowStandardMessageUi runs that box and maps the
 * clicked button to a modal result code. Both take the window active at call time as parent.
 */
#include "common/ui/MessageBox.h"

#include "common/Messages.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace tolka {
namespace {

// Client-area sizes in pixels. The band, message area and button bar stack top to bottom, so their
// heights add up to kClientHeight: 4 + 114 + 52 = 170.
constexpr int kClientWidth = 430;
constexpr int kClientHeight = 170;
constexpr int kBandHeight = 4;
constexpr int kBarHeight = 52;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 34;
// Vertical offset of the buttons inside the bar: (52 − 34) / 2 = 9 centres them.
constexpr int kButtonTop = 9;

const QString kFontFamily = QStringLiteral("IRANYekanXFaNum");

// Top band colour by message kind; an unknown kind gets the palette's window colour, so the band
// blends into the background.
QColor bandColour(int kind) {
    switch (kind) {
    case MsgPlain: return QColor(0x20, 0x80, 0xD0);
    case MsgQuestion: return QColor(0x00, 0x70, 0xC0);
    case MsgWarning: return QColor(0xFF, 0xA5, 0x00);
    case MsgError: return QColor(0xDD, 0x33, 0x33);
    default: return QApplication::palette().color(QPalette::Window);
    }
}

// A borderless child frame filled with one solid colour at absolute geometry. autoFillBackground
// is what makes the palette's Window colour actually paint. The parent takes ownership.
QFrame* panel(QWidget* parent, const QString& name, const QColor& colour, const QRect& geometry) {
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    p->setFrameShape(QFrame::NoFrame);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, colour);
    p->setPalette(pal);
    p->setGeometry(geometry);
    return p;
}

QPushButton* button(QWidget* bar, const QString& name, const QString& text, bool bold, int x) {
    auto* b = new QPushButton(text, bar);
    b->setObjectName(name);
    QFont f = b->font();
    f.setBold(bold);
    b->setFont(f);
    b->setCursor(Qt::PointingHandCursor);
    // Explicit geometry is not mirrored by the right-to-left direction (only layouts are), so
    // these x positions are where the buttons really stand.
    b->setGeometry(x, kButtonTop, kButtonWidth, kButtonHeight);
    return b;
}

// Centres on the primary screen's available area, not over the parent; with no screen the position
// is left to Qt. It must run after setFixedSize so width() and height() are final.
void centreOnScreen(QWidget* w) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

bool ShowMessageBoxUi(const QString& text, const QString& caption, bool question, bool defaultNo, int kind) {
    // A stack dialog parented to the active window, which may be null. The flags keep it at a
    // fixed size and drop the context help button.
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowFlags((dlg.windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                       ~Qt::WindowContextHelpButtonHint);
    dlg.setLayoutDirection(Qt::RightToLeft);
    dlg.setWindowTitle(caption);
    dlg.setFont(QFont(kFontFamily, 9));
    dlg.setFixedSize(kClientWidth, kClientHeight);

    panel(&dlg, QStringLiteral("panelBand"), bandColour(kind), QRect(0, 0, kClientWidth, kBandHeight));
    // The message area takes what the band and bar leave: 170 − 4 − 52 = 114 pixels.
    const int middleHeight = kClientHeight - kBandHeight - kBarHeight;
    QFrame* middle = panel(&dlg, QStringLiteral("panelMessage"), Qt::white,
                           QRect(0, kBandHeight, kClientWidth, middleHeight));
    QFrame* bar = panel(&dlg, QStringLiteral("panelButtons"), QColor(0xF6, 0xF6, 0xF6),
                        QRect(0, kClientHeight - kBarHeight, kClientWidth, kBarHeight));

    auto* label = new QLabel(text, middle);
    label->setObjectName(QStringLiteral("messageLabel"));
    label->setLayoutDirection(Qt::RightToLeft);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    QFont lf = dlg.font();
    lf.setPointSize(10);
    label->setFont(lf);
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, QColor(0x2B, 0x2B, 0x2B));
    label->setPalette(lp);
    // A fixed rectangle: a long message is cut, the box never grows.
    label->setGeometry(20, 22, kClientWidth - 40, middleHeight - 22 - 10);

    QPushButton* focused = nullptr;
    // Yes stands left of centre and No right of it. With a width of 430, Yes spans x 115–205 and
    // No spans 225–315, a 20-pixel gap around the middle at 215.
    if (question) {
        QPushButton* yes = button(bar, QStringLiteral("btnYes"), QStringLiteral("بله"), true,
                                  kClientWidth / 2 - 100);
        QPushButton* no = button(bar, QStringLiteral("btnNo"), QStringLiteral("خیر"), false,
                                 kClientWidth / 2 + 10);
        QObject::connect(yes, &QPushButton::clicked, &dlg, &QDialog::accept);
        QObject::connect(no, &QPushButton::clicked, &dlg, &QDialog::reject);  // Escape rejects too
        // defaultNo chooses which button Enter and the first focus land on.
        focused = defaultNo ? no : yes;
    } else {
        QPushButton* ok = button(bar, QStringLiteral("btnOk"), QStringLiteral("تایید"), true,
                                 (kClientWidth - kButtonWidth) / 2);
        QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
        focused = ok;
    }
    focused->setDefault(true);
    focused->setFocus();

    centreOnScreen(&dlg);
    // Only accept gives true; the No button, Escape and closing the window all reject.
    return dlg.exec() == QDialog::Accepted;
}

QMessageBox* BuildStandardMessage(int kind, const QString& text, QWidget* parent) {
    // Treats StdInformation through StdWarning as one contiguous range; any kind outside it
    // returns null before anything is allocated.
    if (kind < StdInformation || kind > StdWarning) return nullptr;
    auto* box = new QMessageBox(parent);
    box->setLayoutDirection(Qt::RightToLeft);
    box->setText(text);
    // "خير" and "تائيد" are spelled with the Arabic yeh, as the standard dialogs always were.
    switch (kind) {
    case StdInformation:
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(QStringLiteral("اطلاعات"));
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case StdConfirm:
    case StdConfirmCancel:
        box->setIcon(QMessageBox::Question);
        box->setWindowTitle(QStringLiteral("تائيد"));
        box->setStandardButtons(kind == StdConfirm
                                    ? QMessageBox::Yes | QMessageBox::No
                                    : QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case StdError:
        box->setIcon(QMessageBox::Critical);
        box->setWindowTitle(QStringLiteral("خطا"));
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case StdWarning:
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("اخطار"));
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Captions by standard button; Ok takes the same caption as Yes. A button the box lacks
    // returns null from button() and is skipped, so one table serves every kind.
    const std::pair<QMessageBox::StandardButton, QString> texts[] = {
        {QMessageBox::Ok, QStringLiteral("بله")},
        {QMessageBox::Yes, QStringLiteral("بله")},
        {QMessageBox::No, QStringLiteral("خير")},
        {QMessageBox::Cancel, QStringLiteral("انصراف")},
    };
    for (const auto& [which, caption] : texts) {
        if (QAbstractButton* b = box->button(which)) {
            b->setText(caption);
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
        }
    }
    // Only StdConfirm has exactly the Yes and No pair, so the tab chain from No to Yes is set only
    // for it.
    if (kind == StdConfirm) {
        QWidget* no = box->button(QMessageBox::No);
        QWidget* yes = box->button(QMessageBox::Yes);
        QWidget::setTabOrder(no, yes);
    }
    return box;
}

int ShowStandardMessageUi(int kind, const QString& text) {
    // The unique_ptr deletes the box when this function returns, instead of leaving it to the
    // parent, which may be null.
    std::unique_ptr<QMessageBox> box(BuildStandardMessage(kind, text, QApplication::activeWindow()));
    if (!box) return MrNone;
    box->exec();
    // clickedButton is null when the box closes without a button. standardButton then gives
    // NoButton, which falls to the default and reads as MrCancel.
    switch (box->standardButton(box->clickedButton())) {
    case QMessageBox::Ok: return MrOk;
    case QMessageBox::Yes: return MrYes;
    case QMessageBox::No: return MrNo;
    default: return MrCancel;
    }
}

}  // namespace tolka
