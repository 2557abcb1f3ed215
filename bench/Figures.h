#pragma once
// Figures a benchmark program keeps from its runs, and the ratios to its floors printed once
// every benchmark of the run is done (with the machine's load beside them).
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline std::map<std::string, double>& Figures() {
    static std::map<std::string, double> f;
    return f;
}

inline void Record(const std::string& key, double value) { Figures()[key] = value; }

// p-th percentile (0..100) of the samples (sorted here).
inline double Percentile(std::vector<double>& samples, int p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * size_t(p) / 100)];
}

inline QString LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

struct Ratio {
    const char* what;
    std::string measured;
    std::string floor;
};

inline void PrintRatios(std::initializer_list<Ratio> ratios) {
    std::printf("\nRatios to the floors of this run (load average %s):\n", qPrintable(LoadAverage()));
    for (const Ratio& r : ratios) {
        const auto m = Figures().find(r.measured), f = Figures().find(r.floor);
        if (m == Figures().end() || f == Figures().end() || f->second <= 0) {
            std::printf("  %-58s not measured\n", r.what);
            continue;
        }
        std::printf("  %-58s %10.3f / %10.3f = %6.2fx\n", r.what, m->second, f->second, m->second / f->second);
        std::printf("@figure|%s|%.3f / %.3f|%.2fx|-|-\n", r.what, m->second, f->second, m->second / f->second);
    }
    std::fflush(stdout);
}

// A line scripts/bench gathers into its table: what, the figure, its ratio to the floor, the
// goal and whether it is met ("ok", "MISS", "-" without a goal).
inline void EmitFigure(const std::string& what, const std::string& figure, const std::string& ratio, const std::string& goal,
                       const char* met) {
    std::printf("@figure|%s|%s|%s|%s|%s\n", what.c_str(), figure.c_str(), ratio.c_str(), goal.c_str(), met);
}

inline std::string Format(const char* f, double a, double b = 0, double c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// A figure timed as <name>.p50/.p95/.p99 (wall) and <name>.cpu.p50/.cpu.p99 (processor time of
// every thread), its floor the same under <floor>; the goal is on the p95 in milliseconds.
struct Goal {
    const char* what;
    std::string name;
    std::string floor;
    double p95Ms;
};

inline void PrintGoals(std::initializer_list<Goal> goals) {
    auto& f = Figures();
    auto at = [&](const std::string& k) { return f.count(k) ? f[k] : -1.0; };
    std::printf("\nAgainst the floors of this run (load average %s); ms wall, cpu = all threads:\n", qPrintable(LoadAverage()));
    for (const Goal& g : goals) {
        const double p50 = at(g.name + ".p50"), p95 = at(g.name + ".p95"), p99 = at(g.name + ".p99");
        const double f50 = at(g.floor + ".p50"), f99 = at(g.floor + ".p99");
        if (p50 < 0 || f50 <= 0) {
            std::printf("  %-52s not measured\n", g.what);
            EmitFigure(g.what, "not measured", "-", Format("p95 <= %.0f ms", g.p95Ms), "MISS");
            continue;
        }
        const std::string figure = Format("p50 %.2f p95 %.2f p99 %.2f ms", p50, p95, p99) +
                                   Format(" (cpu p50 %.2f p99 %.2f)", at(g.name + ".cpu.p50"), at(g.name + ".cpu.p99"));
        const std::string ratio = Format("%.2fx p50, %.2fx p99", p50 / f50, f99 > 0 ? p99 / f99 : 0);
        const bool met = p95 <= g.p95Ms;
        std::printf("  %-52s %s; floor p50 %.2f p99 %.2f ms; %s; goal p95 <= %.0f ms%s\n", g.what, figure.c_str(), f50, f99,
                    ratio.c_str(), g.p95Ms, met ? "" : "  MISSED");
        EmitFigure(g.what, figure, ratio, Format("p95 <= %.0f ms", g.p95Ms), met ? "ok" : "MISS");
    }
    std::fflush(stdout);
}

}  // namespace bench
