/*
 * Runs the account login window. After construction, a single-shot timer fetches the first captcha
 * asynchronously. Its arrival stores the cookie in the captcha session shared through the context,
 * shows the picture and enables the login button. login passes the boxes and the current cookie to
 * SubmitLogin. It then either accepts the dialog or reports the outcome, refetching the captcha or
 * focusing a field. The flags fetching_ and sending_ serialise captcha downloads and login
 * requests.
 */
#include "account/ui/LoginFrm.h"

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

// The base handler runs first; clicks on a disabled picture, as during a login request, are
// ignored.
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

// Range 0..0 shows an endless busy animation; the bar starts hidden.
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

// The copied context still shares its captcha session with the caller, since captcha is a
// shared_ptr.
TLoginFrm::TLoginFrm(AccountContext account, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), account_(std::move(account)) {
    setObjectName(QStringLiteral("LoginFrm"));
    setWindowTitle(QStringLiteral("ورود به حساب کاربری"));
    setLayoutDirection(Qt::RightToLeft);

    // Letters or digits of any script only, empty allowed; the same validator, owned by the
    // dialog, serves the id and captcha boxes.
    const auto* alnum = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]*")), this);
    edtTolkaId = makeEdit(this, "edtTolkaId", 10);
    edtTolkaId->setValidator(alnum);
    edtUser = makeEdit(this, "edtUser", 70);
    edtPass = makeEdit(this, "edtPass", 70);
    edtPass->setEchoMode(QLineEdit::Password);
    edtPass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    edtCaptcha = makeEdit(this, "edtCaptcha", 5);
    edtCaptcha->setValidator(alnum);

    imgCaptcha = new CaptchaPicture(this);
    imgCaptcha->setObjectName(QStringLiteral("imgCaptcha"));
    imgCaptcha->setFixedSize(150, 50);
    imgCaptcha->setAlignment(Qt::AlignCenter);
    imgCaptcha->setCursor(Qt::PointingHandCursor);
    busyCaptcha = makeBusy(this, "busyCaptcha");
    busyLogin = makeBusy(this, "busyLogin");

    btnLogin = new QPushButton(QStringLiteral("(Enter) ورود"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    // Off until a captcha image loads, so a login never goes out without a captcha cookie.
    btnLogin->setEnabled(false);
    // Enter then goes to keyPressEvent, which checks that this button is enabled.
    btnLogin->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("(Esc) بستن"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("تولکا آیدی"), edtTolkaId);
    form->addRow(QStringLiteral("حساب کاربری"), edtUser);
    form->addRow(QStringLiteral("کلمه عبور"), edtPass);
    form->addRow(QStringLiteral("کد داخل تصویر"), edtCaptcha);
    auto* picture = new QHBoxLayout;
    picture->addStretch();
    picture->addWidget(imgCaptcha);
    picture->addWidget(busyCaptcha);
    picture->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnLogin);
    buttons->addWidget(busyLogin);
    buttons->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(picture);
    root->addLayout(buttons);
    setMinimumWidth(WidthForTitle(this));

    connect(btnLogin, &QPushButton::clicked, this, &TLoginFrm::login);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(imgCaptcha, &CaptchaPicture::clicked, this, &TLoginFrm::fetchCaptcha);

    // Fires once; later captchas come from picture clicks or refused logins.
    firstCaptcha_.setSingleShot(true);
    firstCaptcha_.setInterval(1000);
    connect(&firstCaptcha_, &QTimer::timeout, this, &TLoginFrm::fetchCaptcha);
    firstCaptcha_.start();
}

void TLoginFrm::setStoredAccount(qint64 tolkaId, const QString& user) {
    // 0 means no stored id and leaves the box empty.
    if (tolkaId != 0) edtTolkaId->setText(QString::number(tolkaId));
    if (!user.isEmpty()) edtUser->setText(user);
}

void TLoginFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Centres the window on its screen's available area; the focus goes to the password when the
    // user is already filled.
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    if (!edtUser->text().isEmpty())
        edtPass->setFocus();
    else
        edtTolkaId->setFocus();
}

void TLoginFrm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ignored while the button is off: before a captcha loads or during a request.
        if (btnLogin->isEnabled()) login();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TLoginFrm::fetchCaptcha() {
    // Keeps downloads from overlapping each other or a login request; a refused login fetches only
    // after clearing sending_.
    if (fetching_ || sending_) return;
    fetching_ = true;
    btnLogin->setEnabled(false);
    busyCaptcha->show();
    imgCaptcha->clear();
    // QPointer goes null if the window is destroyed before the answer. The shared session captured
    // by value still receives a good cookie then.
    QPointer<TLoginFrm> self(this);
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

void TLoginFrm::captchaArrived(const QByteArray& picture, const QString& cookie, bool ok) {
    fetching_ = false;
    busyCaptcha->hide();
    // Failure leaves the picture blank and login off; a picture click retries.
    if (!ok) {
        ShowMyToast(4, QStringLiteral("خطا در اتصال به سرور"));
        return;
    }
    // The cookie is saved even when the image below fails to load; login stays off in that case.
    account_.captcha->setCookie(cookie);
    QPixmap pixmap;
    if (!pixmap.loadFromData(picture)) {
        ShowMessageBox(QStringLiteral("Captcha picture is not a valid image"), QStringLiteral("خطا"), false, false,
                       MsgError);
        return;
    }
    imgCaptcha->setPixmap(pixmap);
    btnLogin->setEnabled(true);
}

// None changes nothing; select marks the text so new typing replaces it.
void TLoginFrm::focusField(LoginField field, bool select) {
    QLineEdit* edit = nullptr;
    switch (field) {
    case LoginField::AccountId: edit = edtTolkaId; break;
    case LoginField::User: edit = edtUser; break;
    case LoginField::Password: edit = edtPass; break;
    case LoginField::Captcha: edit = edtCaptcha; break;
    case LoginField::None: return;
    }
    edit->setFocus();
    if (select) edit->selectAll();
}

void TLoginFrm::login() {
    // Reset per attempt, so only the last attempt sets loginSuccess.
    if (sending_) return;
    loginSuccess = false;
    sending_ = true;
    btnLogin->setEnabled(false);
    // Disabled so no captcha refresh starts while its cookie is in use.
    imgCaptcha->setEnabled(false);
    busyLogin->show();
    const LoginInput input{edtTolkaId->text(), edtUser->text(), edtPass->text(), edtCaptcha->text()};
    // The result comes back from this call; the busy bar and sending_ cover it.
    const LoginResult r = SubmitLogin(account_, input, account_.captcha->cookie());
    sending_ = false;
    busyLogin->hide();
    if (r.done()) {
        loginSuccess = true;
        accept();
        return;
    }
    btnLogin->setEnabled(true);
    imgCaptcha->setEnabled(true);
    // Conversion or storage failures go to an error box. Refused gets a new captcha, which
    // disables login until it loads. The rest focus the named field.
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

// Modal: exec returns on accept or reject, and loginSuccess is true only after a completed login.
bool RunLoginWindow(const AccountContext& account, qint64 tolkaId, const QString& user) {
    TLoginFrm frm(account);
    frm.setStoredAccount(tolkaId, user);
    frm.exec();
    return frm.loginSuccess;
}

// Writes the runner into the given context for whoever opens the window later.
void InstallLoginWindowRunner(AccountContext& account) { account.loginWindow = &RunLoginWindow; }

}  // namespace tolka
