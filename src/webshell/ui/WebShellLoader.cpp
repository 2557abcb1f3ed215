#include "webshell/ui/WebShellLoader.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "platform/ProgramReplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QOpenGLContext>

// QtGui's own (private header): the share context Qt::AA_ShareOpenGLContexts makes at start.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace tolka {

namespace {

std::function<void(qint64)>& DraftPrinter() {
    static std::function<void(qint64)> print;
    return print;
}

struct LoadedModule {
    QString path;
    WebShellEntry entry = nullptr;
};

LoadedModule& Loaded() {
    static LoadedModule m;
    return m;
}

}  // namespace

void SetWebDraftPrinter(std::function<void(qint64)> print) { DraftPrinter() = std::move(print); }
const std::function<void(qint64)>& WebDraftPrinter() { return DraftPrinter(); }

QString WebShellModulePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(platform::WebShellModuleFileName());
}

WebShellEntry LoadWebShellModule(const QString& path, QString* error) {
    LoadedModule& loaded = Loaded();
    if (loaded.entry && loaded.path == path) return loaded.entry;
    // The web engine draws through the application's global OpenGL share context. The program
    // does not make it at start (Qt::AA_ShareOpenGLContexts would, loading the GL drivers for a
    // browser the offline desk never opens): it is made here, before the engine loads, as Qt
    // itself makes it for that attribute.
    if (!qt_gl_global_share_context()) {
        auto* share = new QOpenGLContext(qApp);
        share->create();
        qt_gl_set_global_share_context(share);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    QLibrary lib(path);
    // Every symbol bound now: a module of another build fails here with the name it misses,
    // not later in the middle of a sale.
    lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lib.load()) {
        if (error) *error = lib.errorString();
        return nullptr;
    }
    const auto entry = reinterpret_cast<WebShellEntry>(lib.resolve(kWebShellEntry));
    if (!entry) {
        if (error) *error = lib.errorString();
        lib.unload();
        return nullptr;
    }
    // Never unloaded: the web engine keeps threads and objects until the program ends.
    loaded = {path, entry};
    return entry;
}

void RunWebShell(const sync::ServiceContext& services, const std::function<void()>& openDesk, const QString& modulePath) {
    QString why;
    const WebShellEntry run = LoadWebShellModule(modulePath, &why);
    if (!run) {
        webShellActive = 0;
        WriteErrorLog(QStringLiteral("RunWebShell> the online mode's module did not load: ") + why);
        ShowMessageBox(QStringLiteral("نسخه آنلاین باز نشد: فایل %1 کنار برنامه نیست یا خراب است. "
                                      "لطفا برنامه را دوباره نصب کنید؛ نسخه آفلاین در دسترس است")
                           .arg(platform::WebShellModuleFileName()),
                       QStringLiteral("خطا"), false, false, MsgError);
        return;
    }
    run(services, openDesk);
}

}  // namespace tolka
