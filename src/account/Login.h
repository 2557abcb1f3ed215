#pragma once
// The account login and the stored session, as logic the windows call: the credential check of
// the mode buttons, the typed login with its checks and the financial period guard, the online
// session check, log-out and session clearing. Messages are the system's own texts.
#include "account/Captcha.h"
#include "sync/ServiceContext.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tolka {

struct AccountContext;

// Shows the login window modally with the account id (0 = none) and user filled in, and answers
// its loginSuccess. The window layer provides it (InstallLoginWindowRunner).
using LoginWindowRunner = std::function<bool(const AccountContext& account, qint64 tolkaId, const QString& user)>;

// What the account subsystem is handed: the services it logs in to (their settings cache gets
// the account values), the window it may open, and the run's captcha session. The program
// builds one at start; a test builds its own.
struct AccountContext {
    sync::ServiceContext services;
    LoginWindowRunner loginWindow;  // none: no window can open
    std::shared_ptr<CaptchaSession> captcha = std::make_shared<CaptchaSession>();
    // Told the account id of a completed login (the program's data module keeps it).
    std::function<void(qint64 tolkaId)> accountChanged;
};

// ---- stored account ---------------------------------------------------------------------
struct StoredAccount {
    qint64 tolkaId = 0;
    QString suser;
    QString spass;
    bool complete() const { return tolkaId != 0 && !suser.isEmpty() && !spass.isEmpty(); }
};
// The account columns of the Settings row (throws DbError when the row cannot be read).
StoredAccount ReadStoredAccount();

// True when the stored credentials are complete; otherwise the login window's result when
// `showLoginForm`, else false.
bool checkUserPassDB(const AccountContext& account, bool showLoginForm);

// ---- the typed login ------------------------------------------------------------------
enum class LoginField { None, AccountId, User, Password, Captcha };

struct LoginInput {
    QString accountId;
    QString user;
    QString password;
    QString captcha;
};

struct LoginIssue {
    QString message;
    LoginField field = LoginField::None;
    bool select = false;  // select the field's text as well as focusing it
};

// The first failing check, in the window's order: account id, user, password, captcha.
std::optional<LoginIssue> ValidateLoginInput(const LoginInput& input);

// "cmd=loginUser&tolkaid=...&user=...&pass=...&captcha=...&GUID=...&pcName=..." with the
// user, password, GUID and computer name percent-encoded.
QString BuildLoginQuery(const LoginInput& input, const QString& deviceGuid, const QString& pcName);

enum class LoginOutcome {
    Done,             // stored in Settings and the cache
    Invalid,          // a check failed; nothing was sent
    TransportFailed,  // no usable answer
    Refused,          // the service said no; a new captcha is needed
    PeriodChanged,    // another financial period; nothing stored
    ConversionFailed, // the answer's ids are not whole numbers; nothing stored
    StoreFailed,      // the Settings row could not be written
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::TransportFailed;
    QString message;                   // what the window shows
    LoginField focus = LoginField::None;
    bool select = false;
    bool done() const { return outcome == LoginOutcome::Done; }
};

// The whole typed login: checks, the request with `captchaCookie`, the answer, the period
// guard, the Settings row and the settings cache. Blocks (off the main thread when called there).
LoginResult SubmitLogin(const AccountContext& account, const LoginInput& input, const QString& captchaCookie);

// ---- session -------------------------------------------------------------------------
// Whether the service still accepts the stored session (false at once without stored
// credentials). The request may log in again silently.
bool userIsLoginedOnline(const sync::ServiceContext& services);

// Asks, then empties the stored password and runs checkUserPassDB(true). False when declined.
bool LogOutAccount(const AccountContext& account);
// Empties the stored session id and says so; the session cookie in use is kept for this run.
void ClearStoredSession();

}  // namespace tolka
