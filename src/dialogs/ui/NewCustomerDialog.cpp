/*
 * Builds a fixed-size, right-to-left form for a new customer's name and mobile number, with save
 * and close buttons. Besides its object name, the dialog is registered under the stored name
 * NewCustFrm. Save is the default button, so Enter runs SaveClick, which only shows a toast, while
 * Escape and the close button reject. This dialog filters the mobile box's key presses: keys that
 * type nothing pass, and a typed character that desk::MobileKeyAccepted refuses is swallowed with
 * a beep.
 */
#include "dialogs/ui/NewCustomerDialog.h"
#include "common/StoredName.h"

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

NewCustomerDialog::NewCustomerDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NewCustomerDialog"));
    // The stored name is set separately from the object name set just above, so anything kept
    // under NewCustFrm applies to this dialog even though its object name differs.
    SetStoredName(this, QStringLiteral("NewCustFrm"));
    setWindowTitle(QStringLiteral("ثبت مشتری جدید"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(549, 148);

    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setPlaceholderText(QStringLiteral("نام مشتری"));
    nameEdit->setAlignment(Qt::AlignCenter);
    mobileEdit = new QLineEdit(this);
    mobileEdit->setObjectName(QStringLiteral("mobileEdit"));
    mobileEdit->setPlaceholderText(QStringLiteral("تلفن همراه"));
    // The dialog becomes the box's event filter, so eventFilter below sees each key press before
    // the box does.
    mobileEdit->installEventFilter(this);
    TakeLatinDigits(mobileEdit);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("نام مشتری:"), this), 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("تلفن همراه:"), this), 1, 0);
    grid->addWidget(mobileEdit, 1, 1);

    saveButton = new QPushButton(QStringLiteral("(Enter) ذخیره"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    closeButton = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Without this, the close button would become the default while it had focus, and Enter would
    // close the form instead of saving.
    closeButton->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, &NewCustomerDialog::SaveClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void NewCustomerDialog::SaveClick() { ShowMyToast(2, QStringLiteral("این امکان در نسخه بعدی آماده خواهد شد")); }

bool NewCustomerDialog::eventFilter(QObject* watched, QEvent* event) {
    // The check applies only to key presses on the mobile box; the name box takes any text.
    if (watched == mobileEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that type nothing (arrows, Enter, Tab) pass; typed characters must be digits.
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text.at(0).isPrint()) return false;
        // A refused character is consumed by returning true, so it never reaches the box. An
        // accepted one continues to QDialog's filter and is typed normally.
        if (!desk::MobileKeyAccepted(text.at(0))) {
            platform::Beep();
            return true;
        }
    }
    // All events not handled above, on any watched object, pass on to the base class filter.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tolka
