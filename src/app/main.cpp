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

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <cctype>
#include <functional>
#include <cstdlib>
#include <ctime>

namespace {

// Automation of unattended runs (tests, demos): answers every modal dialog with its default
// button after the given delay, so a run that must end on a message does end.
void armDialogAutoAnswer() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TOLKA_AUTO_ACCEPT_DIALOGS_MS", &ok);
    if (!ok || ms <= 0) return;
    auto* timer = new QTimer(qApp);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        QTextStream err(stderr);
        err << "dialog: " << modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) err << " | " << box->text();
        for (const QLabel* l : modal->findChildren<QLabel*>())
            if (!l->text().isEmpty()) err << " | " << l->text();
        err << Qt::endl;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* b = box->defaultButton()) b->click();
            else box->done(QMessageBox::Ok);
        } else if (auto* dlg = qobject_cast<QDialog*>(modal)) {
            dlg->accept();
        }
    });
    timer->start();
}

// Automation of whole-program tests: every service at a reference service on this computer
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

// Resident memory of this process in KiB: all of it, and the part mapped from the web engine and
// the GL stack (the web shell's browser and the drivers its share context loads).
struct Resident {
    qint64 allKb = 0;
    qint64 webEngineKb = 0;
    bool webEngineLoaded = false;  // the web engine's own library is mapped
};
Resident residentNow() {
    Resident r;
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly)) return r;
    static const char* const kWeb[] = {"WebEngine", "Quick", "Qml", "WebChannel", "Positioning", "libLLVM",
                                       "/dri/", "libGL", "libEGL", "libglapi", "libgbm", "libdrm", "libOpenGL"};
    bool web = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.isEmpty() && std::isxdigit(static_cast<unsigned char>(line.at(0))) && line.contains('-')) {
            web = false;
            for (const char* w : kWeb) web = web || line.contains(w);
            r.webEngineLoaded = r.webEngineLoaded || line.contains("libQt6WebEngineCore");
        } else if (line.startsWith("Rss:")) {
            const qint64 kb = line.mid(4).trimmed().split(' ').value(0).toLongLong();
            r.allKb += kb;
            if (web) r.webEngineKb += kb;
        }
    }
    return r;
}

// Measurement of a mode's memory: opens the mode (`open`) once the message loop runs (the online
// mode: once the version check answered, as a cashier can) and, the milliseconds of `variable`
// later, prints "<key>-rss-kb", the web engine's part, whether the web engine is loaded at all and
// whether the window `shown` names is up, and ends.
// TOLKA_BENCH_DESK_RSS_MS: the offline desk (its goods pages made); TOLKA_BENCH_WEBSHELL_RSS_MS:
// the online mode (its module loaded).
void armMemoryReport(tolka::StartupWindow* splash, const char* variable, const char* key, const char* shown,
                     bool afterVersionCheck, const std::function<void()>& open) {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(variable, &ok);
    if (!ok || ms <= 0) return;
    const auto start = [ms, key, shown, open] {
        QTimer::singleShot(ms, qApp, [key, shown] {
            const Resident r = residentNow();
            const QWidget* modal = QApplication::activeModalWidget();
            const bool up = modal && (!*shown || modal->objectName() == QLatin1String(shown));
            QTextStream(stdout) << key << "-rss-kb " << r.allKb << " webengine-kb " << r.webEngineKb << " " << key
                                << "-shown " << (up ? 1 : 0) << " webengine-loaded " << (r.webEngineLoaded ? 1 : 0)
                                << " modal " << (modal ? modal->objectName() : QString()) << Qt::endl;
            std::_Exit(0);  // a measurement: the process's end is not part of it
        });
        open();
    };
    if (afterVersionCheck)
        QObject::connect(splash, &tolka::StartupWindow::versionChecked, splash, start, Qt::SingleShotConnection);
    else
        QTimer::singleShot(0, splash, start);
}

// Measurement of start-up: ends the program once the start-up window has painted.
class ExitOnFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // The launcher's clock at the start, so the time to the first paint excludes teardown.
            const qint64 t0 = qEnvironmentVariable("TOLKA_BENCH_T0_NS").toLongLong();
            if (t0 > 0) {
                timespec ts{};
                clock_gettime(CLOCK_REALTIME, &ts);
                const qint64 now = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
                const Resident r = residentNow();
                QTextStream(stdout) << "first-paint-ns " << (now - t0) << Qt::endl
                                    << "first-paint-rss-kb " << r.allKb << " webengine-kb " << r.webEngineKb << Qt::endl;
            }
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // online mode: the web shell's browser
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolkaVesk"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    tolka::LoadBundledFonts();
    tolka::LoadQtPersianTexts();
    tolka::InstallUiMessageSink();
    tolka::InstallPrintDialog();
    armDialogAutoAnswer();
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

    if (qEnvironmentVariableIsSet("TOLKA_EXIT_ON_FIRST_PAINT"))
        splash->installEventFilter(new ExitOnFirstPaint(splash));
    splash->show();
    armMemoryReport(splash, "TOLKA_BENCH_DESK_RSS_MS", "desk", "", false, [splash] { splash->OfflineClick(); });
    armMemoryReport(splash, "TOLKA_BENCH_WEBSHELL_RSS_MS", "webshell", "WebShellWindow", true,
                    [splash] { splash->OnlineClick(); });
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
