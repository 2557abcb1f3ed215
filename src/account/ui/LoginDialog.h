#pragma once
// LoginDialog: the account login window with its captcha. It only collects the boxes and shows
// answers; the checks, the request and what is stored live in account/Login.
#include "account/Login.h"

#include <QDialog>
#include <QLabel>
#include <QTimer>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tolka {

// The captcha picture: a click asks for a new one.
class CaptchaPicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(AccountContext account, QWidget* parent = nullptr);

    // Set true only by a completed login.
    bool loginSuccess = false;

    // Fills the account id (when not 0) and the user (when not empty).
    void setStoredAccount(qint64 tolkaId, const QString& user);

    void fetchCaptcha();
    void login();

    QLineEdit* tolkaIdEdit = nullptr;
    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLineEdit* captchaEdit = nullptr;
    CaptchaPicture* captchaPicture = nullptr;
    QPushButton* loginButton = nullptr;
    QPushButton* closeButton = nullptr;
    QProgressBar* busyCaptcha = nullptr;
    QProgressBar* busyLogin = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void captchaArrived(const QByteArray& picture, const QString& cookie, bool ok);
    void focusField(LoginField field, bool select);

    AccountContext account_;
    QTimer firstCaptcha_;
    bool fetching_ = false;
    bool sending_ = false;
};

// Runs the login window modally and answers its loginSuccess.
bool RunLoginWindow(const AccountContext& account, qint64 tolkaId, const QString& user);
// Lets checkUserPassDB open the login window (the program, once at start).
void InstallLoginWindowRunner(AccountContext& account);

}  // namespace tolka
