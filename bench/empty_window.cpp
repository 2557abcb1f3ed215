// The floor of the start-up benchmark: a bare Qt window that ends on its first paint, saying when
// and how much memory it holds then.
#include <QApplication>
#include <QFile>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!done_) {
            const qint64 t0 = qEnvironmentVariable("TOLKA_BENCH_T0_NS").toLongLong();
            timespec ts{};
            clock_gettime(CLOCK_REALTIME, &ts);
            if (t0 > 0)
                std::printf("first-paint-ns %lld\n", static_cast<long long>(qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec - t0));
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("VmRSS:"))
                        std::printf("first-paint-rss-kb %s webengine-kb 0\n", line.mid(6).trimmed().split(' ').value(0).constData());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        done_ = true;
    }

private:
    bool done_ = false;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.resize(640, 460);
    w.show();
    return app.exec();
}
