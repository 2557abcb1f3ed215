/*
 * Prepares and runs the waiter web server for the program and holds the one process-wide instance,
 * which SetFormServer registers. FormCreate is the entry point: it writes this build's update
 * number to the store and the settings cache when it differs, then, unless the port is 0, loads
 * the tax switch, unpacks the web app on a version change and calls StartWebServer. StartWebServer
 * fills any unset hooks of the context, starts the server and launches the picture download
 * thread. Stop raises stopping_, joins that thread and tears the server down; it also runs at quit
 * and on destruction.
 */
#include "waiter/WaiterServerHost.h"
#include "common/StoredName.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "waiter/WaiterPictures.h"
#include "waiter/WaiterServer.h"
#include "waiter/WebPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

namespace tolka {

namespace {
// Null until SetFormServer is called; neither function owns or deletes the object.
WaiterServerHost* g_fs = nullptr;
}

WaiterServerHost* WaiterServerHostInstance() { return g_fs; }
void SetFormServer(WaiterServerHost* fs) { g_fs = fs; }

WaiterServerHost::WaiterServerHost(QString pictureHost, QObject* parent) : QObject(parent), pictureHost_(std::move(pictureHost)) {
    setObjectName(QStringLiteral("WaiterServerHost"));
    SetStoredName(this, QStringLiteral("FormServer"));
    // Stopped while the application still exists: the server threads close their database
    // connections on the way out.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &WaiterServerHost::Stop);
}

// A second Stop finds no joinable thread and no server, so running it at quit and again here
// repeats nothing.
WaiterServerHost::~WaiterServerHost() { Stop(); }

bool WaiterServerHost::FormCreate() {
    // A copy taken once: the update below does not change s, so the port and the version test use
    // the values from before the call.
    const SettingsValues s = Settings().snapshot();
    // Compared before the new number is stored: the files follow the number they were
    // unpacked for.
    const bool newVersion = s.UpdNo != kAppUpdNo;
    if (newVersion) {
        try {
            WriteTransaction tx;
            // Store first, cache second: if the update throws, the cache keeps the old number and
            // no server is started.
            Exec(tx.db(), QStringLiteral("update Settings set updNo=:updNo"), {{"updNo", kAppUpdNo}});
            tx.commit();
            Settings().update([](SettingsValues& v) { v.UpdNo = kAppUpdNo; });
        } catch (const DbError& e) {
            WriteErrorLog(QStringLiteral("FormServer> ") + e.text());
            return false;
        }
    }
    // Port 0 means no server, which still counts as success.
    if (s.WebServerPort == 0) return true;
    waiter::LoadWaiterTaxSwitch();
    // Unpacking here only follows a version change; StartWebServer still unpacks when the folder
    // is missing.
    if (newVersion) ExtractWebResources();
    return StartWebServer(s.WebServerPort);
}

bool WaiterServerHost::ExtractWebResources() {
    // Set here too because ExtractWebResources can be called on its own.
    webRoot_ = DataDir() + QStringLiteral("Web");
    if (!QDir().mkpath(webRoot_)) return false;
    // An archive given through SetWebZip replaces the embedded one.
    const QByteArray zip = webZip_.isEmpty() ? waiter::EmbeddedWebZip() : webZip_;
    QString why;
    if (!waiter::ExtractZipArchive(zip, webRoot_, &why)) {
        WriteErrorLog(QStringLiteral("ExtractWebResources> ") + why);
        return false;
    }
    return true;
}

bool WaiterServerHost::StartWebServer(int port) {
    webRoot_ = DataDir() + QStringLiteral("Web");
    QString error;
    // error doubles as the failure flag: a non-empty value skips the server and leads to the
    // message box.
    if (!QDir(webRoot_).exists() && !ExtractWebResources()) error = QStringLiteral("Extract Resource Error");
    // The upload of waiter orders is the data module's; it runs on the main thread's queue.
    // Every order prints (printFactor starts its own thread and returns at once).
    if (!context_.hooks.printFactor)
        context_.hooks.printFactor = [](qint64 factorId) {
            if (DataModule* dm = DataModuleInstance()) dm->printFactor(factorId, 0);
        };
    if (!context_.hooks.startUpload)
        context_.hooks.startUpload = [] {
            if (DataModule* dm = DataModuleInstance())
                QMetaObject::invokeMethod(dm, [dm] { dm->syncFactors(); }, Qt::QueuedConnection);
        };
    if (error.isEmpty()) {
        waiter::WaiterServerOptions o;
        o.webRoot = webRoot_;
        o.host = listenHost_;
        o.port = port;
        auto server = std::make_unique<waiter::WaiterServer>(o, std::make_shared<waiter::WaiterApi>(context_));
        // server_ is set only after a successful start; a failed server is destroyed at the end of
        // this block.
        if (server->start(&error)) server_ = std::move(server);
    }
    if (!error.isEmpty()) {
        WriteErrorLog(QStringLiteral("StartWebServer> ") + error);
        ShowMessageBox(QStringLiteral("خطا در شروع کردن وب سرور") + QStringLiteral("\r\r") + error, QStringLiteral("خطا"),
                       false, false, MsgError);
        return false;
    }
    // Both flags are reset before the thread starts, so the thread never sees the previous run's
    // values.
    stopping_ = false;
    picturesDone_ = false;
    pictures_ = std::thread([this] { DownloadStuffImages(); });
    return true;
}

void WaiterServerHost::DownloadStuffImages() {
    // stopping_ is passed by reference so the download can end early once Stop raises it.
    waiter::DownloadStuffImages(webRoot_, Settings().snapshot().tolkaId, pictureHost_, stopping_);
    // Closes the database connection this thread used before the done flag is raised.
    CloseThreadConnection();
    picturesDone_ = true;
}

void WaiterServerHost::WaitForPictures() {
    if (pictures_.joinable()) pictures_.join();
}

int WaiterServerHost::ListeningPort() const { return server_ ? server_->port() : 0; }

void WaiterServerHost::Stop() {
    // Raised before the join so the download loop can see it and return.
    stopping_ = true;
    if (pictures_.joinable()) pictures_.join();
    if (server_) server_->stop();
    server_.reset();
}

void WaiterServerHost::setTaxSwitch(bool on) { waiter::SetWaiterTaxSwitch(on); }

}  // namespace tolka
