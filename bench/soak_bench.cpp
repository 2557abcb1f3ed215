// An evening at a busy restaurant against the real program, bounded to about two minutes: six
// phones read the menu and order as fast as the server answers, every order prints its receipt
// (to PDF files) and the upload runs against the reference service. Prints what the process holds
// (threads, open files, resident memory) at the start, at the peak and after a rest, and the
// phones' answer times at the start and at the end of the rush, with the goals beside them.
//   TOLKA_SOAK_SECONDS   length of the rush (default 75)
//   TOLKA_SOAK_REST      rest after the prints caught up (default 20)
#include "support/RefServiceFixture.h"
#include "support/RunningTerminal.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace tolka;
using namespace tolka::test;

namespace {

// One timed round of a phone: atMs is when the round ended, on the rush clock, and ms is how long
// its menu read and order took together.
struct PhoneAnswer {
    qint64 atMs;
    double ms;
};

// Takes the samples by value so sorting leaves the caller's vector alone. It picks the rounded
// rank p*(n-1), capped at n-1. With 200 samples, p99 gives 0.99*199+0.5 = 197.51, so index 197. An
// empty vector gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Reads the first column of the first row as an integer. It gives -1 when the query returns no
// row.
qint64 scalar(const QString& sql) {
    QSqlQuery q = Exec(Db(), sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Reads the first number of /proc/loadavg. It gives 0 when the file cannot be opened or the number
// cannot be read.
double loadAverage() {
    double l = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &l) != 1) l = 0;
        std::fclose(f);
    }
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("TOLKA_SOAK_SECONDS") ? qEnvironmentVariableIntValue("TOLKA_SOAK_SECONDS") : 75;
    const int rest = qEnvironmentVariableIsSet("TOLKA_SOAK_REST") ? qEnvironmentVariableIntValue("TOLKA_SOAK_REST") : 20;
    constexpr int kPhones = 6;

    // The second figure here, 40, is also the goods count the wait below treats as the
    // installation's menu.
    RunningTerminal t({kPhones, 40, QString()});
    RefServiceFixture svc;
    svc.storeDemoAccount();  // the terminal's store: its uploads go through
    t.setServiceBaseUrl(svc.baseUrl());
    if (!t.start()) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(t.error()));
        return 1;
    }

    // The menu is the service's once the program's first download replaced the installation's.
    QElapsedTimer download;
    download.start();
    while (t.goods() == 40 && download.elapsed() < 60000) QThread::msleep(200);
    QThread::msleep(2000);
    std::vector<std::unique_ptr<RunningTerminal::Phone>> phones;
    for (int p = 1; p <= kPhones; ++p) {
        phones.push_back(std::make_unique<RunningTerminal::Phone>(t.port(), p));
        // Each phone logs in, reads the menu once and orders once before the rush. If any step
        // fails, the run stops with exit 1 and that phone's last answer.
        if (!phones.back()->login() || !phones.back()->readMenu(0) || !phones.back()->order(0)) {
            std::fprintf(stderr, "soak: phone %d: %s\n", p, qPrintable(phones.back()->lastAnswer()));
            return 1;
        }
    }
    QThread::msleep(2000);
    // The start figures are taken after these first orders and a 2 s pause.
    const ProcessResources start = t.resources();

    std::mutex answersLock;
    std::vector<PhoneAnswer> answers;
    std::atomic<int> failed{0};
    QString firstFailure;
    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = qint64(seconds) * 1000;
    std::vector<std::thread> rush;
    for (int p = 0; p < kPhones; ++p)
        rush.emplace_back([&, p] {
            std::vector<PhoneAnswer> mine;
            for (int n = 1; clock.elapsed() < endMs; ++n) {
                QElapsedTimer one;
                one.start();
                const bool ok = phones[p]->readMenu(n) && phones[p]->order(n);
                // Only the round that raises failed to exactly 1 writes firstFailure, so it holds
                // the first failure seen.
                if (!ok && ++failed == 1) {
                    std::lock_guard l(answersLock);
                    firstFailure = phones[p]->lastAnswer();
                }
                mine.push_back({clock.elapsed(), one.nsecsElapsed() / 1e6});
            }
            std::lock_guard l(answersLock);
            answers.insert(answers.end(), mine.begin(), mine.end());
        });
    std::atomic<bool> watching{true};
    ProcessResources peak = start;
    // Samples every 100 ms and keeps the highest value of each figure. It runs through the rush,
    // the drain and the rest. peak is read only after the join.
    std::thread watch([&] {
        while (watching) {
            const ProcessResources now = t.resources();
            peak.threads = std::max(peak.threads, now.threads);
            peak.openFiles = std::max(peak.openFiles, now.openFiles);
            peak.residentKb = std::max(peak.residentKb, now.residentKb);
            QThread::msleep(100);
        }
    });
    for (auto& r : rush) r.join();
    const qint64 rushMs = clock.elapsed();
    QElapsedTimer drain;
    drain.start();
    while (t.pdfCount() < t.factors() && drain.elapsed() < 300000) QThread::msleep(200);
    const qint64 drainMs = drain.elapsed();
    QThread::msleep(qint64(rest) * 1000);
    watching = false;
    watch.join();
    const ProcessResources after = t.resources();

    std::vector<double> first, last;
    for (const PhoneAnswer& a : answers) {
        // These are the first and last tenths of the rush. For a 75000 ms rush, start means at
        // most 7500 ms and end means at least 67500 ms.
        if (a.atMs <= rushMs / 10) first.push_back(a.ms);
        if (a.atMs >= rushMs - rushMs / 10) last.push_back(a.ms);
    }
    const qint64 factors = t.factors();
    // The output below counts factors with updStatus 4 as accepted by the service.
    const qint64 uploaded = scalar(QStringLiteral("select count(*) from Factor where updStatus = 4"));

    std::printf("soak: %d phones for %.0f s, %lld orders (%d failed), %d receipts printed (%.1f s after the rush), "
                "%lld of %lld factors accepted by the service; load %.2f\n",
                kPhones, rushMs / 1000.0, qlonglong(answers.size()), failed.load(), t.pdfCount(), drainMs / 1000.0,
                qlonglong(uploaded), qlonglong(factors), loadAverage());
    if (!firstFailure.isEmpty()) std::printf("first failed answer: %s\n", qPrintable(firstFailure.left(300)));
    std::printf("%-22s %10s %10s %10s %s\n", "figure", "start", "peak", "rest", "goal (rest against start)");
    // A row prints MISSED when its goal check is false.
    auto row = [](const char* name, double a, double b, double c, const char* goal, bool met) {
        std::printf("%-22s %10.0f %10.0f %10.0f %s %s\n", name, a, b, c, goal, met ? "" : "  <-- MISSED");
    };
    // The goals allow threads and open files at rest to exceed start by at most 5, and resident
    // memory by at most 30 MB, which is 30*1024 kB.
    row("threads", start.threads, peak.threads, after.threads, "within 5", after.threads <= start.threads + 5);
    row("open files", start.openFiles, peak.openFiles, after.openFiles, "within 5", after.openFiles <= start.openFiles + 5);
    row("resident MB", start.residentKb / 1024.0, peak.residentKb / 1024.0, after.residentKb / 1024.0, "within 30 MB",
        after.residentKb - start.residentKb <= 30 * 1024);
    const double p50a = percentile(first, 0.5), p99a = percentile(first, 0.99);
    const double p50b = percentile(last, 0.5), p99b = percentile(last, 0.99);
    std::printf("%-22s %10s %10s %10s\n", "phone answer (ms)", "start", "end", "end/start");
    // The ratio is printed as 0 when the start percentile is 0, which happens when that tenth has
    // no samples.
    std::printf("%-22s %10.2f %10.2f %9.2fx\n", "menu and order p50", p50a, p50b, p50a > 0 ? p50b / p50a : 0);
    // The p99 at the end may be at most 1.5 times the p99 at the start.
    std::printf("%-22s %10.2f %10.2f %9.2fx goal <= 1.5x%s\n", "menu and order p99", p99a, p99b, p99a > 0 ? p99b / p99a : 0,
                p99b <= 1.5 * p99a ? "" : "  <-- MISSED");
    t.stop();
    return 0;
}
