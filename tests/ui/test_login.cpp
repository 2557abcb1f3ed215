// The login window driven as a cashier drives it, against the reference service on loopback.
#include "account/Captcha.h"
#include "account/Login.h"
#include "account/ui/LoginDialog.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "store/SettingsCache.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace tolka;

namespace {

// Reads tolkaId from the Settings row; the tests expect 0 while no login has completed and 1001
// once one has, so this value shows whether a login was stored.
qint64 StoredTolkaId() {
    return IntOf(OneValue(Db(), QStringLiteral("select tolkaId from Settings")));
}

// Walks the recorded messages from newest to oldest and returns the text of the latest one flagged
// as a toast; plain messages are skipped, and an empty string comes back when no toast was
// recorded, so a comparison with an expected text then fails.
QString LastToast(const test::RecordingSink& sink) {
    const auto all = sink.messages();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->toast) return it->text;
    return {};
}

// The offscreen platform warns about window hints it ignores; that says nothing here.
QtMessageHandler g_previousHandler = nullptr;
// Drops only messages with this prefix and hands every other message to the handler that was in
// place before; initTestCase stores that handler when it installs this one.
void DropPlatformLimits(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (msg.startsWith(QLatin1String("This plugin does not support"))) return;
    g_previousHandler(type, context, msg);
}

}  // namespace

// init gives each test slot its own temporary database, reference service and recording sink, and
// cleanup tears them down, so no slot sees another's captcha session or stored account.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    // Installed once for the whole run; the previous handler is kept so other messages still reach
    // it.
    void initTestCase() { g_previousHandler = qInstallMessageHandler(DropPlatformLimits); }
    void init();
    void cleanup();

    void captchaArrivesAndEnablesLogin();
    void checksInOrder_data();
    void checksInOrder();
    void refusedLoginFetchesANewCaptchaWithTheSameCookie();
    void completedLoginClosesTheWindow();
    void storedAccountPrefillsAndFocusesPassword();
    void escapeClosesWithoutLogin();
    void captchaFailureLeavesLoginDisabled();
    void clickOnThePictureFetchesAnother();
    void credentialCheckOpensTheWindowModally();

private:
    void showAndWaitForCaptcha(LoginDialog& frm);
    void fill(LoginDialog& frm, const QString& id, const QString& user, const QString& pass, const QString& captcha);
    // The cookie has the form "PHPSESSID=<id>" (captchaArrivesAndEnablesLogin checks the prefix),
    // and that prefix is 10 characters long, so mid(10) leaves just the session id, which the
    // service uses to look up the code it issued to this session.
    QString currentCode() const { return svc->service().captchaCode(account.captcha->cookie().mid(10)); }

    std::unique_ptr<test::TempDb> db;
    std::unique_ptr<test::RefServiceFixture> svc;
    std::unique_ptr<test::RecordingSink> sink;
    // Copied from the service in init, so the dialog under test fetches captchas from this test's
    // service.
    AccountContext account;
};

// Order matters: the temporary database must exist before the settings cache is loaded from its
// Settings row, and the account comes last because it is taken from the service just created.
void TestLogin::init() {
    db = std::make_unique<test::TempDb>();
    Settings().replace(LoadSettingsRow(Db()));
    svc = std::make_unique<test::RefServiceFixture>();
    sink = std::make_unique<test::RecordingSink>();
    account = svc->account();  // a fresh captcha session, as at the program's start
}

// Tears down in the reverse order of init, then resets the account to a default one so no captcha
// session survives into the next slot.
void TestLogin::cleanup() {
    sink.reset();
    svc.reset();
    db.reset();
    account = AccountContext();
}

// The login button starts disabled while the captcha loads. Its turning enabled, within 10
// seconds, is what every test treats as "the captcha has arrived".
void TestLogin::showAndWaitForCaptcha(LoginDialog& frm) {
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QVERIFY(!frm.loginButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(frm.loginButton->isEnabled(), 10000);
}

// Sets each field's text directly, without key events, so no field's key handling runs while
// filling.
void TestLogin::fill(LoginDialog& frm, const QString& id, const QString& user, const QString& pass, const QString& captcha) {
    frm.tolkaIdEdit->setText(id);
    frm.userEdit->setText(user);
    frm.passwordEdit->setText(pass);
    frm.captchaEdit->setText(captcha);
}

// After the captcha arrives, the picture holds a pixmap and the spinner is hidden. The code is 5
// characters long, and exactly one captcha request was sent, carrying the session cookie the
// account holds.
void TestLogin::captchaArrivesAndEnablesLogin() {
    LoginDialog frm(account);
    QCOMPARE(frm.windowTitle(), QStringLiteral("ورود به حساب کاربری"));
    QCOMPARE(frm.loginButton->text(), QStringLiteral("(Enter) ورود"));
    QCOMPARE(frm.closeButton->text(), QStringLiteral("(Esc) بستن"));
    showAndWaitForCaptcha(frm);
    QVERIFY(!frm.captchaPicture->pixmap().isNull());
    QVERIFY(frm.busyCaptcha->isHidden());
    QVERIFY(account.captcha->cookie().startsWith(QStringLiteral("PHPSESSID=")));
    QCOMPARE(currentCode().size(), 5);
    const auto sent = svc->service().requestsTo(QStringLiteral("/lib/captcha"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].cookie, account.captcha->cookie());
}

// Each row leaves only one field at fault, taking the fields in the order the dialog checks them.
// For example, "no user" has a valid id 1001 and everything after it empty, and expects the user
// message with focus on userEdit. "account id 0" shows that 0 is refused even when every other
// field is filled.
void TestLogin::checksInOrder_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("captcha");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");

    QTest::newRow("no account id") << "" << "" << "" << "" << "تولکا آیدی صحیح نمی باشد" << "tolkaIdEdit";
    QTest::newRow("account id 0") << "0" << "demo" << "x" << "12345" << "تولکا آیدی صحیح نمی باشد" << "tolkaIdEdit";
    QTest::newRow("no user") << "1001" << "" << "" << "" << "لطفا حساب کاربری را وارد نمایید" << "userEdit";
    QTest::newRow("no password") << "1001" << "demo" << "" << "" << "لطفا کلمه عبور را وارد نمایید" << "passwordEdit";
    QTest::newRow("short captcha") << "1001" << "demo" << "x" << "123" << "کد داخل تصویر را بدرستی وارد نمایید" << "captchaEdit";
}

void TestLogin::checksInOrder() {
    QFETCH(QString, id);
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(QString, captcha);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    LoginDialog frm(account);
    showAndWaitForCaptcha(frm);
    fill(frm, id, user, pass, captcha);
    // Focus is parked on the close button, so the test shows that Return still runs the login
    // checks and that focus then moves to the field at fault.
    frm.closeButton->setFocus();
    QTest::keyClick(&frm, Qt::Key_Return);
    QCOMPARE(LastToast(*sink), message);
    QVERIFY(frm.focusWidget());
    QCOMPARE(frm.focusWidget()->objectName(), focused);
    QVERIFY(frm.loginButton->isEnabled());
    QVERIFY(frm.isVisible());
    QVERIFY(!frm.loginSuccess);
    // No request reached /api, so every one of these checks is done locally, before any call to
    // the service.
    QVERIFY(svc->service().requestsTo(QStringLiteral("/api")).isEmpty());
}

void TestLogin::refusedLoginFetchesANewCaptchaWithTheSameCookie() {
    LoginDialog frm(account);
    showAndWaitForCaptcha(frm);
    const QString cookie = account.captcha->cookie();
    // Picks a 5-digit code that cannot match: "11111" if the current code happens to be "00000",
    // otherwise "00000".
    const QString wrong = currentCode() == QLatin1String("00000") ? QStringLiteral("11111") : QStringLiteral("00000");
    fill(frm, QStringLiteral("1001"), QStringLiteral("demo"), QStringLiteral("demo1234"), wrong);
    QTest::mouseClick(frm.loginButton, Qt::LeftButton);
    QCOMPARE(LastToast(*sink), QStringLiteral("کد داخل تصویر اشتباه است"));
    // A refused code makes the dialog fetch a second captcha; the test waits until the service has
    // recorded two captcha requests, then until the button is enabled again.
    QTRY_COMPARE_WITH_TIMEOUT(svc->service().requestsTo(QStringLiteral("/lib/captcha")).size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(frm.loginButton->isEnabled(), 10000);
    const auto captchas = svc->service().requestsTo(QStringLiteral("/lib/captcha"));
    // Both the new captcha request and the refused login carried the original cookie, and the
    // account still holds it, so one session spans the retry.
    QCOMPARE(captchas[1].cookie, cookie);
    QCOMPARE(svc->service().requestsTo(QStringLiteral("/api"))[0].cookie, cookie);
    QCOMPARE(account.captcha->cookie(), cookie);
    QVERIFY(!frm.loginSuccess);
    QCOMPARE(StoredTolkaId(), qint64(0));

    // The fresh captcha lets the same window log in.
    frm.captchaEdit->setText(currentCode());
    // Key_Enter (the keypad key) submits just as Return does; loginSuccess is checked with no
    // wait, so the login is expected to have finished by the time keyClick returns.
    QTest::keyClick(frm.captchaEdit, Qt::Key_Enter);
    QVERIFY(frm.loginSuccess);
}

// A correct login sent with Return accepts and hides the dialog, stores 1001 in Settings, makes
// checkUserPassDB(account, false) report success, and leaves the login spinner hidden.
void TestLogin::completedLoginClosesTheWindow() {
    LoginDialog frm(account);
    showAndWaitForCaptcha(frm);
    fill(frm, QStringLiteral("1001"), QStringLiteral("demo"), QStringLiteral("demo1234"), currentCode());
    QTest::keyClick(frm.captchaEdit, Qt::Key_Return);
    QVERIFY(frm.loginSuccess);
    QVERIFY(!frm.isVisible());
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QCOMPARE(StoredTolkaId(), qint64(1001));
    QVERIFY(checkUserPassDB(account, false));
    QVERIFY(frm.busyLogin->isHidden());
}

// With a stored id and user, both fields are filled and focus starts on the password, which is
// masked. With id 0 and an empty user, the id field stays empty and takes the focus.
void TestLogin::storedAccountPrefillsAndFocusesPassword() {
    LoginDialog frm(account);
    frm.setStoredAccount(1001, QStringLiteral("demo"));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.tolkaIdEdit->text(), QStringLiteral("1001"));
    QCOMPARE(frm.userEdit->text(), QStringLiteral("demo"));
    QCOMPARE(frm.focusWidget(), frm.passwordEdit);
    QCOMPARE(frm.passwordEdit->echoMode(), QLineEdit::Password);

    LoginDialog empty(account);
    empty.setStoredAccount(0, QString());
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QVERIFY(empty.tolkaIdEdit->text().isEmpty());
    QCOMPARE(empty.focusWidget(), empty.tolkaIdEdit);
}

// Escape from the password field closes the dialog even though every field is valid, and nothing
// is stored.
void TestLogin::escapeClosesWithoutLogin() {
    LoginDialog frm(account);
    showAndWaitForCaptcha(frm);
    fill(frm, QStringLiteral("1001"), QStringLiteral("demo"), QStringLiteral("demo1234"), currentCode());
    QTest::keyClick(frm.passwordEdit, Qt::Key_Escape);
    QVERIFY(!frm.isVisible());
    QVERIFY(!frm.loginSuccess);
    QCOMPARE(StoredTolkaId(), qint64(0));
    // The window was wide enough for its whole title, not only for its boxes.
    QVERIFY(frm.width() >= frm.fontMetrics().horizontalAdvance(frm.windowTitle()) + 100);
}

// The service is stopped before the dialog exists, so its first captcha fetch fails. A
// connection-error toast is shown, the spinner is hidden and the login button stays disabled.
void TestLogin::captchaFailureLeavesLoginDisabled() {
    svc->service().stop();
    LoginDialog frm(account);
    frm.show();
    QTRY_COMPARE_WITH_TIMEOUT(LastToast(*sink), QStringLiteral("خطا در اتصال به سرور"), 10000);
    QVERIFY(!frm.loginButton->isEnabled());
    QVERIFY(frm.busyCaptcha->isHidden());
    // Enter does nothing while there is no captcha.
    fill(frm, QStringLiteral("1001"), QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("12345"));
    // Counts the messages before Return; an unchanged count afterwards shows that Return produced
    // no message at all, not even a validation toast.
    const int shown = sink->messages().size();
    QTest::keyClick(frm.captchaEdit, Qt::Key_Return);
    QCOMPARE(sink->messages().size(), shown);
}

// Clicking the picture sends a second captcha request, and the button is re-enabled once the new
// captcha is in.
void TestLogin::clickOnThePictureFetchesAnother() {
    LoginDialog frm(account);
    showAndWaitForCaptcha(frm);
    QTest::mouseClick(frm.captchaPicture, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(svc->service().requestsTo(QStringLiteral("/lib/captcha")).size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(frm.loginButton->isEnabled(), 10000);
}

// The Settings row is preset to id 1001 and user "demo" with an empty password; the test expects
// checkUserPassDB(account, true) to open the login window modally with these prefilled.
void TestLogin::credentialCheckOpensTheWindowModally() {
    Exec(Db(), QStringLiteral("update Settings set tolkaId=1001, suser='demo', spass=''"));
    InstallLoginWindowRunner(account);
    QString seenId, seenUser;
    // The code that fills the window is queued to run once the event loop turns, so it runs inside
    // the modal loop that the checkUserPassDB call below enters. It polls every 10 ms until a
    // LoginDialog is the active modal widget and its captcha has loaded.
    QTimer::singleShot(0, [&] {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* frm = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
            if (!frm || !frm->loginButton->isEnabled()) return;
            // The timer is being deleted from inside its own timeout handler, so deleteLater
            // defers the deletion until control returns to the event loop; stop keeps it from
            // firing again meanwhile.
            poll->deleteLater();
            poll->stop();
            seenId = frm->tolkaIdEdit->text();
            seenUser = frm->userEdit->text();
            frm->passwordEdit->setText(QStringLiteral("demo1234"));
            frm->captchaEdit->setText(currentCode());
            QTest::keyClick(frm->captchaEdit, Qt::Key_Return);
        });
        poll->start();
    });
    QVERIFY(checkUserPassDB(account, true));
    QCOMPARE(seenId, QStringLiteral("1001"));
    QCOMPARE(seenUser, QStringLiteral("demo"));
    // By this call the poll has been stopped, so the test expects checkUserPassDB(account, false)
    // to succeed with no window being answered.
    QVERIFY(checkUserPassDB(account, false));
}

QTEST_MAIN(TestLogin)
#include "test_login.moc"
