// The floor of the start-up benchmark: a bare Qt window that ends on its first paint.
#include <QApplication>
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
