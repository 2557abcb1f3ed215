// The real program's start and its memory, against an empty Qt window started the same way:
// - wall time from the process's start to the first painted start-up window (the single-instance
//   lock, fonts, store, settings, device check), p50 and p99, and the processor time of all the
//   child's threads until it ended;
// - resident memory at that first paint, and the part of it mapped from the web engine and the
//   GL stack;
// - resident memory with the offline desk open over 100,000 goods (its goods pages made), the
//   web shell never opened.
// Offscreen, and under Xvfb when it is installed (there the GL stack is real).
#include "Figures.h"
#include "account/StoredPassword.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <ctime>
#include <vector>

namespace {

constexpr int kGoods = 100000;
QString g_xvfb;     // ":N" of our Xvfb, empty when there is none
QString g_display;  // the display of the benchmark running: ":N" under Xvfb, empty offscreen

// Argument 0 runs offscreen, 1 under Xvfb.
bool onDisplay(benchmark::State& state) {
    g_display = state.range(0) ? g_xvfb : QString();
    if (state.range(0) && g_xvfb.isEmpty()) {
        state.SkipWithError("Xvfb not installed");
        return false;
    }
    return true;
}

std::string where() { return g_display.isEmpty() ? "offscreen" : "xvfb"; }

double childCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

QProcessEnvironment environment(const QString& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (g_display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), g_display);
    }
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir);
    return env;
}

// A value printed by the program as "<key> <number>".
qint64 printed(const QByteArray& out, const QByteArray& key) {
    const qsizetype at = out.indexOf(key + ' ');
    return at < 0 ? -1 : out.mid(at + key.size() + 1).trimmed().split('\n').first().split(' ').first().toLongLong();
}

void runUntilPainted(benchmark::State& state, const QString& exe, const QString& dir, const std::string& name) {
    QProcessEnvironment env = environment(dir);
    env.insert(QStringLiteral("TOLKA_EXIT_ON_FIRST_PAINT"), QStringLiteral("1"));
    std::vector<double> wall, cpu;
    qint64 rss = -1, web = -1;
    for (auto _ : state) {
        QProcess p;
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        env.insert(QStringLiteral("TOLKA_BENCH_T0_NS"), QString::number(qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir);
        const double c0 = childCpuMs();
        p.start(exe, {});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "exit %d: %s\n", p.exitCode(), p.readAllStandardError().right(600).constData());
            p.kill();
            p.waitForFinished();
            state.SkipWithError("program did not end cleanly");
            break;
        }
        cpu.push_back(childCpuMs() - c0);
        // Start to first paint as the program saw it; ending the process is not counted.
        const QByteArray out = p.readAllStandardOutput();
        const qint64 ns = printed(out, "first-paint-ns");
        if (ns < 0) {
            state.SkipWithError("no paint reported");
            break;
        }
        wall.push_back(double(ns) / 1e6);
        state.SetIterationTime(double(ns) / 1e9);
        if (const qint64 kb = printed(out, "first-paint-rss-kb"); kb > 0) {
            rss = kb;
            web = printed(out.mid(out.indexOf("first-paint-rss-kb")), "webengine-kb");
        }
    }
    const std::string key = where() + "." + name;
    for (int p : {50, 95, 99}) bench::Record(key + ".p" + std::to_string(p), bench::Percentile(wall, p));
    for (int p : {50, 99}) bench::Record(key + ".cpu.p" + std::to_string(p), bench::Percentile(cpu, p));
    state.counters["p50_ms"] = bench::Figures()[key + ".p50"];
    state.counters["p99_ms"] = bench::Figures()[key + ".p99"];
    if (rss > 0) {
        bench::Record(key + ".rss_mb", rss / 1024.0);
        bench::Record(key + ".webengine_mb", web / 1024.0);
        state.counters["rss_mb"] = rss / 1024.0;
        state.counters["webengine_mb"] = web / 1024.0;
    }
}

void BM_EmptyQtWindowFirstPaint(benchmark::State& state) {
    if (!onDisplay(state)) return;
    QTemporaryDir dir;
    runUntilPainted(state, QStringLiteral(EMPTY_EXE), dir.path(), "empty");
}

// The program in a folder of its own with the supplied store, and the web shell's module when
// the build has one. TOLKA_PROGRAM=<another build's TolkaVesk> measures that build instead.
struct Installation {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/startup-bench-XXXXXX")};
    QString exe = dir.filePath(QStringLiteral("TolkaVesk"));
    QString db = dir.filePath(QStringLiteral("Tolka.db"));
    Installation() {
        const QString program = qEnvironmentVariable("TOLKA_PROGRAM", QStringLiteral(TOLKA_EXE));
        QFile::copy(program, exe);
        const QString module = QFileInfo(program).absolutePath() + QStringLiteral("/libtolka_webshell.so");
        if (QFileInfo::exists(module)) QFile::copy(module, dir.filePath(QStringLiteral("libtolka_webshell.so")));
        QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), db);
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        QDir().mkpath(dir.filePath(QStringLiteral("Reports")));
        for (const QString& t : QDir(QStringLiteral(TOLKA_REPORTS_DIR)).entryList({QStringLiteral("*.tfr")}))
            QFile::copy(QDir(QStringLiteral(TOLKA_REPORTS_DIR)).filePath(t), dir.filePath(QStringLiteral("Reports/") + t));
    }
};

void BM_TerminalFirstPaint(benchmark::State& state) {
    if (!onDisplay(state)) return;
    Installation in;
    runUntilPainted(state, in.exe, in.dir.path(), "terminal");
}

// A shop of 100,000 goods in four groups whose terminal has its account stored (the desk opens
// without the login window) and one customer.
void fillShop(const QString& path) {
    tolka::CloseThreadConnection();
    tolka::SetDatabasePath(path);
    tolka::WriteTransaction tx;
    tolka::Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values"
                                        "(900,'غذای اصلی',8,-1,-1),(901,'نوشیدنی',8,-1,-1),(902,'پیش غذا',8,-1,-1),"
                                        "(903,'دسر',8,-1,-1)"));
    QSqlQuery goods = tolka::Prepare(tx.db(), QStringLiteral(
        "insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_GRP,STF_Barcode) values(:i,:c,:n,:p,:g,:b)"));
    for (int i = 1; i <= kGoods; ++i) {
        goods.bindValue(QStringLiteral(":i"), i);
        goods.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i));
        goods.bindValue(QStringLiteral(":n"), QStringLiteral("پیتزا مخصوص خانواده %1").arg(i));
        goods.bindValue(QStringLiteral(":p"), 150000 + i * 10);
        goods.bindValue(QStringLiteral(":g"), 900 + i % 4);
        goods.bindValue(QStringLiteral(":b"), QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')));
        tolka::ExecPrepared(goods);
    }
    tolka::Exec(tx.db(), QStringLiteral("insert into Customers(ID,DTD_Name,DTD_FullCode,mobile) values(1,'مشتری عمومی','1001','0912')"));
    // With the device's GUID: a store without one is a new device, whose stored password is dropped.
    tolka::Exec(tx.db(), QStringLiteral("update Settings set tolkaId=1001,suser='demo',spass=:p,pcName=:pc,"
                                        "GUID='5F0C3A9E-3D6B-4C1A-9E7F-2B8D4A6C1E30'"),
                {{"p", tolka::MakeStoredPassword(QStringLiteral("demo"), QStringLiteral("demo1234"))}, {"pc", tolka::CurrentPcName()}});
    tx.commit();
    tolka::CloseThreadConnection();
}

// The offline desk open (the goods pages made) in the real program, until the web shell would
// be opened: resident memory, and its web engine and GL part.
void BM_DeskResidentMemory(benchmark::State& state) {
    if (!onDisplay(state)) return;
    Installation in;
    fillShop(in.db);
    QProcessEnvironment env = environment(in.dir.path());
    env.insert(QStringLiteral("TOLKA_BENCH_DESK_RSS_MS"), QStringLiteral("2500"));
    std::vector<double> rss, web;
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(in.dir.path());
        p.start(in.exe, {});
        if (!p.waitForFinished(120000)) {
            state.SkipWithError("the program did not report");
            break;
        }
        const QByteArray out = p.readAllStandardOutput();
        const qint64 kb = printed(out, "desk-rss-kb");
        // The desk itself, not a login window in its place.
        if (kb <= 0 || printed(out, "desk-shown") != 1 || (out.contains(" modal ") && !out.contains(" modal DeskWindow"))) {
            std::fprintf(stderr, "%s\n%s\n", out.constData(), p.readAllStandardError().constData());
            state.SkipWithError("the desk did not open");
            break;
        }
        rss.push_back(kb / 1024.0);
        web.push_back(printed(out, "webengine-kb") / 1024.0);
        state.SetIterationTime(1);
    }
    const std::string key = where() + ".desk";
    bench::Record(key + ".rss_mb", bench::Percentile(rss, 50));
    bench::Record(key + ".webengine_mb", bench::Percentile(web, 50));
    state.counters["rss_mb"] = bench::Figures()[key + ".rss_mb"];
    state.counters["webengine_mb"] = bench::Figures()[key + ".webengine_mb"];
}

// An X server of our own for the xcb runs; empty when Xvfb is not installed.
QString startXvfb(QProcess& x) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return {};
    for (int n = 87; n < 99; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        x.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        x.waitForStarted(5000);
        for (int i = 0; i < 100 && x.state() == QProcess::Running; ++i) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) return QStringLiteral(":%1").arg(n);
            QThread::msleep(50);
        }
        x.kill();
        x.waitForFinished();
    }
    return {};
}

void printGoals() {
    auto& f = bench::Figures();
    auto at = [&](const std::string& k) { return f.count(k) ? f[k] : -1.0; };
    std::printf("\nStart-up and memory against the floors of this run (load average %s):\n", qPrintable(bench::LoadAverage()));
    for (const std::string w : {"offscreen", "xvfb"}) {
        const double t50 = at(w + ".terminal.p50"), e50 = at(w + ".empty.p50");
        if (t50 < 0 || e50 <= 0) continue;
        const double t99 = at(w + ".terminal.p99"), e99 = at(w + ".empty.p99");
        const std::string what = "start-up to first paint (" + w + ")";
        const std::string figure = bench::Format("p50 %.1f p99 %.1f ms", t50, t99) +
                                   bench::Format(" (cpu p50 %.1f p99 %.1f)", at(w + ".terminal.cpu.p50"), at(w + ".terminal.cpu.p99")) +
                                   bench::Format("; empty window p50 %.1f p99 %.1f ms", e50, e99);
        const std::string ratio = bench::Format("%.2fx p50, %.2fx p99", t50 / e50, e99 > 0 ? t99 / e99 : 0);
        const bool met = t50 / e50 <= 1.5;
        std::printf("  %-44s %s; %s; goal <= 1.5x%s\n", what.c_str(), figure.c_str(), ratio.c_str(), met ? "" : "  MISSED");
        bench::EmitFigure(what, figure, ratio, "<= 1.5x an empty window", met ? "ok" : "MISS");
        const double rss = at(w + ".terminal.rss_mb"), er = at(w + ".empty.rss_mb");
        if (rss > 0) {
            const std::string m = bench::Format("%.1f MB (web engine and GL %.1f MB); empty window %.1f MB", rss,
                                                at(w + ".terminal.webengine_mb"), er);
            std::printf("  %-44s %s\n", ("resident at first paint (" + w + ")").c_str(), m.c_str());
            bench::EmitFigure("resident at first paint (" + w + ")", m, bench::Format("%.2fx", er > 0 ? rss / er : 0), "-", "-");
        }
        const double desk = at(w + ".desk.rss_mb");
        if (desk > 0) {
            const bool ok = desk < 80;
            const std::string m = bench::Format("%.1f MB (web engine and GL %.1f MB)", desk, at(w + ".desk.webengine_mb"));
            std::printf("  %-44s %s; goal < 80 MB%s\n", ("desk resident, 100,000 goods (" + w + ")").c_str(), m.c_str(),
                        ok ? "" : "  MISSED");
            bench::EmitFigure("desk resident, 100,000 goods (" + w + ")", m, bench::Format("%.2fx empty window", er > 0 ? desk / er : 0),
                              "< 80 MB", ok ? "ok" : "MISS");
        }
    }
    std::fflush(stdout);
}

}  // namespace

BENCHMARK(BM_EmptyQtWindowFirstPaint)->ArgName("xvfb")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TerminalFirstPaint)->ArgName("xvfb")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DeskResidentMemory)->ArgName("xvfb")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QProcess x;
    g_xvfb = startXvfb(x);
    std::printf("Under Xvfb: %s\n", g_xvfb.isEmpty() ? "not installed or not started" : qPrintable(g_xvfb));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (x.state() != QProcess::NotRunning) {
        x.terminate();
        x.waitForFinished(5000);
    }
    printGoals();
    return 0;
}
