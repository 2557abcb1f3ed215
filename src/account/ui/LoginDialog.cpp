/*
 * Runs the login window. The constructor builds the form, and a one-shot timer asks for the first
 * captcha a second later. captchaArrived stores the captcha cookie in the shared session, shows
 * the picture and only then enables login. login hands the four boxes and that cookie to
 * SubmitLogin. On success it accepts; otherwise it reports the message and either fetches a new
 * captcha or focuses the field the result names. fetching_ and sending_ keep a captcha download
 * and a login request from overlapping.
 */
#include "account/ui/LoginDialog.h"
#include "common/StoredName.h"

#include "account/Captcha.h"
#include "common/Messages.h"
#include "common/ui/InputBox.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace tolka {

// The base handler runs first; a click while the picture is disabled, as during a login request,
// asks for nothing.
void CaptchaPicture::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    if (isEnabled()) emit clicked();
}

namespace {

QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

// A 0..0 range makes the bar an endless busy indicator; it stays hidden until a request is under
// way.
QProgressBar* makeBusy(QWidget* parent, const char* name) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(0, 0);
    b->setTextVisible(false);
    b->setFixedSize(36, 10);
    b->hide();
    return b;
}

}  // namespace

// The context is taken by value, but its captcha member is a shared_ptr, so the captcha session
// and its cookie stay shared with whoever passed the context.
LoginDialog::LoginDialog(AccountContext account, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), account_(std::move(account)) {
    setObjectName(QStringLiteral("LoginDialog"));
    SetStoredName(this, QStringLiteral("LoginFrm"));
    setWindowTitle(QStringLiteral("ورود به حساب کاربری"));
    setLayoutDirection(Qt::RightToLeft);

    // Accepts only letters and digits of any script, or nothing; the account id and captcha boxes
    // share this one validator, which the dialog owns.
    const auto* alnum = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]*")), this);
    tolkaIdEdit = makeEdit(this, "tolkaIdEdit", 10);
    tolkaIdEdit->setValidator(alnum);
    userEdit = makeEdit(this, "userEdit", 70);
    passwordEdit = makeEdit(this, "passwordEdit", 70);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    captchaEdit = makeEdit(this, "captchaEdit", 5);
    captchaEdit->setValidator(alnum);

    captchaPicture = new CaptchaPicture(this);
    captchaPicture->setObjectName(QStringLiteral("captchaPicture"));
    captchaPicture->setFixedSize(150, 50);
    captchaPicture->setAlignment(Qt::AlignCenter);
    captchaPicture->setCursor(Qt::PointingHandCursor);
    busyCaptcha = makeBusy(this, "busyCaptcha");
    busyLogin = makeBusy(this, "busyLogin");

    loginButton = new QPushButton(QStringLiteral("(Enter) ورود"), this);
    loginButton->setObjectName(QStringLiteral("loginButton"));
    // Login stays off until a captcha picture has loaded, so no request goes out without a captcha
    // cookie.
    loginButton->setEnabled(false);
    // Without auto-default, Enter reaches keyPressEvent, which sends only when this button is
    // enabled.
    loginButton->setAutoDefault(false);
    closeButton = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("تولکا آیدی"), tolkaIdEdit);
    form->addRow(QStringLiteral("حساب کاربری"), userEdit);
    form->addRow(QStringLiteral("کلمه عبور"), passwordEdit);
    form->addRow(QStringLiteral("کد داخل تصویر"), captchaEdit);
    auto* picture = new QHBoxLayout;
    picture->addStretch();
    picture->addWidget(captchaPicture);
    picture->addWidget(busyCaptcha);
    picture->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(loginButton);
    buttons->addWidget(busyLogin);
    buttons->addWidget(closeButton);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(picture);
    root->addLayout(buttons);
    setMinimumWidth(WidthForTitle(this));

    connect(loginButton, &QPushButton::clicked, this, &LoginDialog::login);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(captchaPicture, &CaptchaPicture::clicked, this, &LoginDialog::fetchCaptcha);

    // Single shot: only the first captcha comes from the timer; later ones come from a click on
    // the picture or a refused login.
    firstCaptcha_.setSingleShot(true);
    firstCaptcha_.setInterval(1000);
    connect(&firstCaptcha_, &QTimer::timeout, this, &LoginDialog::fetchCaptcha);
    firstCaptcha_.start();
}

void LoginDialog::setStoredAccount(qint64 tolkaId, const QString& user) {
    // An account id of 0 counts as none and leaves the box empty.
    if (tolkaId != 0) tolkaIdEdit->setText(QString::number(tolkaId));
    if (!user.isEmpty()) userEdit->setText(user);
}

void LoginDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the window on its own screen's free area; a known user sends the focus straight to
    // the password.
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    if (!userEdit->text().isEmpty())
        passwordEdit->setFocus();
    else
        tolkaIdEdit->setFocus();
}

void LoginDialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter does nothing while login is off, that is before a captcha has loaded or during a
        // request.
        if (loginButton->isEnabled()) login();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void LoginDialog::fetchCaptcha() {
    // One download at a time and none during a login request; a refused login calls this only
    // after sending_ has been cleared.
    if (fetching_ || sending_) return;
    fetching_ = true;
    loginButton->setEnabled(false);
    busyCaptcha->show();
    captchaPicture->clear();
    // The download can outlive the window. QPointer turns null once the dialog is destroyed. The
    // session is captured by value, so a cookie arriving after the window is gone still reaches
    // the shared session.
    QPointer<LoginDialog> self(this);
    const std::shared_ptr<CaptchaSession> session = account_.captcha;
    DownloadCaptchaAsync(account_.services.timeouts, CaptchaAddress(account_.services), session->cookie(),
                         [self, session](const QByteArray& picture, const QString& cookie, bool ok) {
                             if (self) {
                                 self->captchaArrived(picture, cookie, ok);
                             } else if (ok) {
                                 session->setCookie(cookie);
                             }
                         });
}

void LoginDialog::captchaArrived(const QByteArray& picture, const QString& cookie, bool ok) {
    fetching_ = false;
    busyCaptcha->hide();
    // On failure the picture stays empty and login stays off; clicking the picture tries again.
    if (!ok) {
        ShowMyToast(4, QStringLiteral("خطا در اتصال به سرور"));
        return;
    }
    // The cookie is stored before the image is checked, so an unreadable picture still updates the
    // session but leaves login off.
    account_.captcha->setCookie(cookie);
    QPixmap pixmap;
    if (!pixmap.loadFromData(picture)) {
        ShowMessageBox(QStringLiteral("Captcha picture is not a valid image"), QStringLiteral("خطا"), false, false,
                       MsgError);
        return;
    }
    captchaPicture->setPixmap(pixmap);
    loginButton->setEnabled(true);
}

// None leaves the focus where it is; with select, typing replaces the box's text.
void LoginDialog::focusField(LoginField field, bool select) {
    QLineEdit* edit = nullptr;
    switch (field) {
    case LoginField::AccountId: edit = tolkaIdEdit; break;
    case LoginField::User: edit = userEdit; break;
    case LoginField::Password: edit = passwordEdit; break;
    case LoginField::Captcha: edit = captchaEdit; break;
    case LoginField::None: return;
    }
    edit->setFocus();
    if (select) edit->selectAll();
}

void LoginDialog::login() {
    // Cleared first, so loginSuccess reflects only the latest attempt.
    if (sending_) return;
    loginSuccess = false;
    sending_ = true;
    loginButton->setEnabled(false);
    // With the picture disabled, a click cannot replace the captcha while its cookie is being
    // sent.
    captchaPicture->setEnabled(false);
    busyLogin->show();
    const LoginInput input{tolkaIdEdit->text(), userEdit->text(), passwordEdit->text(), captchaEdit->text()};
    // The call returns its result directly; sending_ and the busy bar are in place for its
    // duration.
    const LoginResult r = SubmitLogin(account_, input, account_.captcha->cookie());
    sending_ = false;
    busyLogin->hide();
    if (r.done()) {
        loginSuccess = true;
        accept();
        return;
    }
    loginButton->setEnabled(true);
    captchaPicture->setEnabled(true);
    // Conversion and storage failures get an error box and keep the focus. A refused attempt gets
    // a fresh captcha, which turns login off until it loads. Any other outcome focuses, and may
    // select, the field the result names.
    switch (r.outcome) {
    case LoginOutcome::ConversionFailed:
    case LoginOutcome::StoreFailed:
        ShowMessageBox(r.message, QStringLiteral("خطا"), false, false, MsgError);
        break;
    case LoginOutcome::Refused:
        ShowMyToast(4, r.message);
        fetchCaptcha();
        break;
    default:
        ShowMyToast(4, r.message);
        focusField(r.focus, r.select);
        break;
    }
}

// exec blocks until the window accepts or rejects; only an accept from a completed login leaves
// loginSuccess true.
bool RunLoginWindow(const AccountContext& account, qint64 tolkaId, const QString& user) {
    LoginDialog frm(account);
    frm.setStoredAccount(tolkaId, user);
    frm.exec();
    return frm.loginSuccess;
}

// Stores this function in the context passed in, so whoever holds that context can open the
// window.
void InstallLoginWindowRunner(AccountContext& account) { account.loginWindow = &RunLoginWindow; }

}  // namespace tolka
