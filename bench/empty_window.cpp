// The floor of the start-up benchmark: a bare Qt window that ends on its first paint.
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!done_) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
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
