// Wall time from process start to the first painted window: the terminal's start-up window
// (single-instance lock, fonts, store, settings, device check) against an empty Qt window.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

void runUntilPainted(benchmark::State& state, const QString& exe, const QString& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TOLKA_EXIT_ON_FIRST_PAINT"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir);
    for (auto _ : state) {
        QProcess p;
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        env.insert(QStringLiteral("TOLKA_BENCH_T0_NS"),
                   QString::number(qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir);
        p.start(exe, {});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            state.SkipWithError("program did not end cleanly");
            return;
        }
        // Start to first paint as the program saw it; ending the process is not counted.
        const QByteArray out = p.readAllStandardOutput();
        const qsizetype at = out.indexOf("first-paint-ns ");
        if (at < 0) {
            state.SkipWithError("no paint reported");
            return;
        }
        const qint64 ns = out.mid(at + 15).trimmed().split('\n').first().toLongLong();
        state.SetIterationTime(double(ns) / 1e9);
    }
}

void BM_EmptyQtWindowFirstPaint(benchmark::State& state) {
    QTemporaryDir dir;
    runUntilPainted(state, QStringLiteral(EMPTY_EXE), dir.path());
}

void BM_TerminalFirstPaint(benchmark::State& state) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("TolkaVesk"));
    QFile::copy(QStringLiteral(TOLKA_EXE), exe);
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), dir.filePath(QStringLiteral("Tolka.db")));
    QFile::setPermissions(dir.filePath(QStringLiteral("Tolka.db")), QFile::ReadOwner | QFile::WriteOwner);
    runUntilPainted(state, exe, dir.path());
}

}  // namespace

BENCHMARK(BM_EmptyQtWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TerminalFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
