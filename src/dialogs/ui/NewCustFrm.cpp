/*
 * Builds a fixed-size, right-to-left form with a name box, a mobile box, and save and close
 * buttons. The save button is the default, so Enter in the form triggers BitBtn1Click, which only
 * shows a toast; Escape and the close button reject. The mobile box is watched by this dialog's
 * event filter. That filter lets keys that type nothing pass, and it beeps and swallows any typed
 * character that desk::MobileKeyAccepted turns down.
 */
#include "dialogs/ui/NewCustFrm.h"

#include "common/Messages.h"
#include "common/ui/TypingLimit.h"
#include "desk/Customers.h"
#include "platform/Platform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolka {

TNewCustFrm::TNewCustFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewCustFrm"));
    setWindowTitle(QStringLiteral("ثبت مشتری جدید"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(549, 148);

    CustNameEdt = new QLineEdit(this);
    CustNameEdt->setObjectName(QStringLiteral("CustNameEdt"));
    CustNameEdt->setPlaceholderText(QStringLiteral("نام مشتری"));
    CustNameEdt->setAlignment(Qt::AlignCenter);
    CustMobileEdt = new QLineEdit(this);
    CustMobileEdt->setObjectName(QStringLiteral("CustMobileEdt"));
    CustMobileEdt->setPlaceholderText(QStringLiteral("تلفن همراه"));
    // Installing the dialog as the box's event filter routes every event of the box through
    // eventFilter below before the box itself handles it.
    CustMobileEdt->installEventFilter(this);
    TakeLatinDigits(CustMobileEdt);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("نام مشتری:"), this), 0, 0);
    grid->addWidget(CustNameEdt, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("تلفن همراه:"), this), 1, 0);
    grid->addWidget(CustMobileEdt, 1, 1);

    BitBtn1 = new QPushButton(QStringLiteral("(Enter) ذخیره"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // With auto-default off, focusing the close button does not make it the default, so Enter
    // keeps saving even then.
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TNewCustFrm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TNewCustFrm::BitBtn1Click() { ShowMyToast(2, QStringLiteral("این امکان در نسخه بعدی آماده خواهد شد")); }

bool TNewCustFrm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the mobile box are checked; everything else goes straight to the base
    // filter at the end.
    if (watched == CustMobileEdt && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that type nothing (arrows, Enter, Tab) pass; typed characters must be digits.
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()) return false;
        // Returning true consumes the key, so the box never sees a refused character. An accepted
        // one falls through to QDialog's own filter and is not consumed here.
        if (!desk::MobileKeyAccepted(text.at(0))) {
            platform::Beep();
            return true;
        }
    }
    // Events on the name box, the buttons or any other watched object take this path unchanged.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
