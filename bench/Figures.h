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
    }
    std::fflush(stdout);
}

}  // namespace bench
