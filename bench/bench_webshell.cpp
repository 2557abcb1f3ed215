// The online button's cost: from opening the web shell to the service's page loaded in it
// (session cookie, bridge script, channel), against a bare QWebEngineView loading the same page
// in the same run. The reference service runs in-process on loopback.
#include "RefService.h"
#include "app/ui/StartupWindow.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "sync/ServiceContext.h"
#include "webshell/ui/WebShellWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

namespace {

// Shared fixture for both benchmarks: a private copy of the template store, the in-process
// reference service, and a service context whose four endpoints all point at that service's
// loopback base address.
struct World {
    QTemporaryDir dir;
    tolka::refservice::RefService service;
    tolka::sync::ServiceContext services;
    World() {
        const QString path = dir.filePath(QStringLiteral("Tolka.db"));
        QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
        // The copy is given owner read and write, whatever permissions the template file carries.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        tolka::SetDatabasePath(path);
        tolka::SetDataDir(dir.path() + QStringLiteral("/data/"));
        service.start();
        const QString base = service.baseUrl();
        services = tolka::sync::MakeServiceContext({base, base, base, base}, &tolka::Settings());
        // A fresh session on the service; its id goes into the settings as the PHPSESSID cookie,
        // so the shell's requests carry that session.
        const QString sid = service.openSession();
        tolka::Settings().update([&](tolka::SettingsValues& v) { v.SessionCookie = QStringLiteral("PHPSESSID=") + sid; });
        tolka::webShellActive = 1;
    }
};

// Function-local static, built on first call; main calls it right after QApplication is made, so
// store setup and service start never fall inside a timed iteration.
World& world() {
    static World w;
    return w;
}

// Waits for the view's first successful load; the elapsed seconds, or -1.
double untilLoaded(QWebEngineView* view, QElapsedTimer& t) {
    bool loaded = false;
    // A failed load does not clear an earlier success. The page load began before this connect,
    // but loadFinished arrives through the event loop that qWaitFor spins below, so it is still
    // caught.
    auto c = QObject::connect(view, &QWebEngineView::loadFinished, [&loaded](bool ok) { loaded = loaded || ok; });
    // Gives up after 60 s and returns -1.
    const bool ok = QTest::qWaitFor([&loaded] { return loaded; }, 60000);
    QObject::disconnect(c);
    // The caller started t before building the view, so construction and show are part of the
    // figure.
    return ok ? t.nsecsElapsed() / 1e9 : -1;
}

void BM_BareView(benchmark::State& state) {
    const QUrl url(world().service.baseUrl() + QStringLiteral("/"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QWebEngineView view;
        view.resize(1024, 768);
        view.show();
        view.setUrl(url);
        const double s = untilLoaded(&view, t);
        if (s < 0) state.SkipWithError("page did not load");
        state.SetIterationTime(s);
    }
}

void BM_WebShell(benchmark::State& state) {
    world();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The shell is built from the shared service context and starts its page load itself; no
        // URL is set here.
        tolka::WebShellWindow shell(world().services);
        shell.resize(1024, 768);
        shell.show();
        const double s = untilLoaded(shell.webView, t);
        if (s < 0) state.SkipWithError("page did not load");
        state.SetIterationTime(s);
        shell.reloadTimer->stop();
    }
}

}  // namespace

// Alternating runs keep a drifting machine load fair to both.
BENCHMARK(BM_BareView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WebShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WebShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed for Qt WebEngine to use shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Chromium flags are only set when the caller gave none, so a run can pass its own.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QApplication app(argc, argv);
    world();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
