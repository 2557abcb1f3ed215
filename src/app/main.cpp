// Program start: one copy per user session, then the long-lived objects in a fixed order, each
// complete before the next, then the message loop. Closing the start-up window ends the program.
#include "app/ui/DeskWiring.h"
#include "account/AutoLogin.h"
#include "account/ui/LoginDialog.h"
#include "app/ui/StartupWindow.h"
#include "app/ui/UpdatePanel.h"
#include "printing/ReceiptFill.h"
#include "printing/ui/ReportDesigner.h"
#include "desk/ui/DeskWindow.h"
#include "common/Messages.h"
#include "common/ui/AppFont.h"
#include "common/ui/Toast.h"
#include "common/ui/UiMessageSink.h"
#include "platform/Platform.h"
#include "common/ErrorLog.h"
#include "store/DataModule.h"
#include "store/SettingsCache.h"
#include "sync/ServiceAddresses.h"
#include "store/Database.h"
#include "sync/Background.h"
#include "sync/SyncRoutines.h"
#include "waiter/WaiterServerHost.h"
#include "webshell/ui/OfflineWindow.h"
#include "webshell/ui/WebShellLoader.h"  // online mode, its module loaded on first use
#ifdef TOLKA_AUTOMATION
#include "app/automation/ProgramAutomation.h"
#endif

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

namespace {

// A reference service on this computer (a demo, a whole-program test) takes every service
// (TOLKA_SERVICE_BASE_URL, loopback only, so it can never send a shop's data elsewhere). Before
// the program's service context is made from the addresses.
void pointServicesFromEnvironment() {
    const QString base = qEnvironmentVariable("TOLKA_SERVICE_BASE_URL");
    const QUrl url(base);
    if (base.isEmpty() || url.scheme() != QLatin1String("http") ||
        (url.host() != QLatin1String("127.0.0.1") && url.host() != QLatin1String("localhost")))
        return;
    tolka::SetServiceAddresses({base, base, base, base});
}

// The receipt templates come with the program, beside it: without them no receipt prints, which
// the cashier learns now rather than from a sale that printed nothing.
void reportMissingTemplates() {
    const QString dir = tolka::printing::ReportsDir();
    const QString receipt = tolka::printing::DefaultTemplatePath(dir);
    if (QFileInfo::exists(receipt)) return;
    tolka::WriteErrorLog(QStringLiteral("main> the receipt templates are missing beside the program: ") + receipt +
                         QStringLiteral(" does not exist"));
    tolka::ShowMessageBox(QStringLiteral("پوشه قالب های چاپ (Reports) کنار برنامه پیدا نشد، رسیدها چاپ نمی شوند. "
                                         "لطفا برنامه را دوباره نصب کنید"),
                          QStringLiteral("خطا"), false, false, tolka::MsgError);
}

}  // namespace

int main(int argc, char** argv) {
    // No Qt::AA_ShareOpenGLContexts here: it makes the application create the global OpenGL share
    // context at once, which loads the GL drivers (about 50 MB and most of a start under a
    // display) for a browser the offline desk never opens. The web engine makes that context
    // itself when its module loads, before any other GL context of the program exists.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolkaVesk"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    tolka::LoadBundledFonts();
    tolka::LoadQtPersianTexts();
    tolka::InstallUiMessageSink();
    tolka::InstallPrintDialog();
#ifdef TOLKA_AUTOMATION
    tolka::automation::ArmDialogAutoAnswer();
#endif
    pointServicesFromEnvironment();
    // The services and the account the program's parts are handed, made once.
    tolka::AccountContext account;
    account.services = tolka::sync::MakeServiceContext(tolka::CurrentServiceAddresses(), &tolka::Settings());
    tolka::InstallSilentRelogin(account.services);
    tolka::InstallLoginWindowRunner(account);

    static tolka::platform::SingleInstanceLock instance;
    if (!instance.tryAcquire(QStringLiteral("TolkaVeskSoft"))) {
        tolka::ShowStandardMessage(tolka::StdError, QStringLiteral("نرم افزار صندوق پیش از این باز شده است"));
        return 1;
    }

    auto* splash = new tolka::StartupWindow();
    splash->setAttribute(Qt::WA_DeleteOnClose);

    auto* dataModule = new tolka::DataModule(&app);
    tolka::SetDataModuleInstance(dataModule);
    if (!dataModule->DataModuleCreate()) {
        delete splash;
        return 1;
    }

    reportMissingTemplates();

    account.accountChanged = [dataModule](qint64 tolkaId) { dataModule->tolkaId = tolkaId; };
    tolka::InstallSyncRoutines(*dataModule, account.services);
    splash->AttachAccount(account);
    // A web draft turned into a factor prints like any sale.
    tolka::SetWebDraftPrinter([dataModule](qint64 factorId) { dataModule->printFactor(factorId, 0); });
    splash->AttachDataModule(dataModule);

    auto* formServer = new tolka::WaiterServerHost(account.services.addresses.updateInfo, &app);
    tolka::SetFormServer(formServer);
    formServer->FormCreate();

    auto* offline = new tolka::OfflineWindow();
    offline->hide();

    auto* toast = new tolka::Toast();
    tolka::SetToastInstance(toast);

    tolka::InstallDeskHooks();
    auto* updates = new tolka::UpdatePanel(splash, account.services.addresses);
    splash->startDownload = [updates] { updates->start(); };
    splash->openDesk = [dataModule] {
        tolka::DeskWindow desk;
        // Downloads started anywhere refresh what the desk shows of their table.
        QObject::connect(dataModule, &tolka::DataModule::tableReloaded, &desk, [&desk](const QString& table) {
            if (table == QLatin1String("Customers")) desk.ReloadCustomers();
        });
        desk.exec();
    };

    // Online mode: the web shell, and from its offline window the desk.
    splash->openWebShell = [splash, services = account.services] { tolka::RunWebShell(services, splash->openDesk); };

#ifdef TOLKA_AUTOMATION
    tolka::automation::ArmUpdateAutomation(splash, updates);
    tolka::automation::ArmStartupMeasurements(splash);
#endif
    splash->show();
    // Both first fire about a second after the message loop starts.
    splash->versionTimer->start();
    splash->pictureTimer->start();
    const int rc = app.exec();
    // Uploads and downloads still under way stop at their next check; none outlives what it uses.
    if (!tolka::StopBackgroundWork(15000)) tolka::WriteErrorLog(QStringLiteral("main> background work still running at exit"));
    tolka::SetToastInstance(nullptr);
    delete toast;
    delete offline;
    return rc;
}
