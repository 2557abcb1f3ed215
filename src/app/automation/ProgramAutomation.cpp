#include "app/automation/ProgramAutomation.h"

#include "app/ui/StartupWindow.h"
#include "app/ui/UpdatePanel.h"
#include "store/DataModule.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace tolka::automation {

namespace {

// A run that must end on a message does end.
void ArmDialogAutoAnswerImpl() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TOLKA_AUTO_ACCEPT_DIALOGS_MS", &ok);
    if (!ok || ms <= 0) return;
    auto* timer = new QTimer(qApp);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        QTextStream err(stderr);
        err << "dialog: " << modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) err << " | " << box->text();
        for (const QLabel* l : modal->findChildren<QLabel*>())
            if (!l->text().isEmpty()) err << " | " << l->text();
        err << Qt::endl;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* b = box->defaultButton()) b->click();
            else box->done(QMessageBox::Ok);
        } else if (auto* dlg = qobject_cast<QDialog*>(modal)) {
            dlg->accept();
        }
    });
    timer->start();
}

// Resident memory of this process in KiB: all of it, and the part mapped from the web engine and
// the GL stack (the web shell's browser and the drivers its share context loads).
struct Resident {
    qint64 allKb = 0;
    qint64 webEngineKb = 0;
    bool webEngineLoaded = false;  // the web engine's own library is mapped
};
Resident residentNow() {
    Resident r;
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly)) return r;
    static const char* const kWeb[] = {"WebEngine", "Quick", "Qml", "WebChannel", "Positioning", "libLLVM",
                                       "/dri/", "libGL", "libEGL", "libglapi", "libgbm", "libdrm", "libOpenGL"};
    bool web = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.isEmpty() && std::isxdigit(static_cast<unsigned char>(line.at(0))) && line.contains('-')) {
            web = false;
            for (const char* w : kWeb) web = web || line.contains(w);
            r.webEngineLoaded = r.webEngineLoaded || line.contains("libQt6WebEngineCore");
        } else if (line.startsWith("Rss:")) {
            const qint64 kb = line.mid(4).trimmed().split(' ').value(0).toLongLong();
            r.allKb += kb;
            if (web) r.webEngineKb += kb;
        }
    }
    return r;
}

// Measurement of a mode's memory: opens the mode (`open`) once the message loop runs (the online
// mode: once the version check answered, as a cashier can) and, the milliseconds of `variable`
// later, prints "<key>-rss-kb", the web engine's part, whether the web engine is loaded at all and
// whether the window `shown` names is up, and ends.
void armMemoryReport(StartupWindow* splash, const char* variable, const char* key, const char* shown, bool afterVersionCheck,
                     const std::function<void()>& open) {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(variable, &ok);
    if (!ok || ms <= 0) return;
    const auto start = [ms, key, shown, open] {
        QTimer::singleShot(ms, qApp, [key, shown] {
            const Resident r = residentNow();
            const QWidget* modal = QApplication::activeModalWidget();
            const bool up = modal && (!*shown || modal->objectName() == QLatin1String(shown));
            QTextStream(stdout) << key << "-rss-kb " << r.allKb << " webengine-kb " << r.webEngineKb << " " << key
                                << "-shown " << (up ? 1 : 0) << " webengine-loaded " << (r.webEngineLoaded ? 1 : 0)
                                << " modal " << (modal ? modal->objectName() : QString()) << Qt::endl;
            std::_Exit(0);  // a measurement: the process's end is not part of it
        });
        open();
    };
    if (afterVersionCheck)
        QObject::connect(splash, &StartupWindow::versionChecked, splash, start, Qt::SingleShotConnection);
    else
        QTimer::singleShot(0, splash, start);
}

// Measurement of start-up: ends the program once the start-up window has painted.
class ExitOnFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // The launcher's clock at the start, so the time to the first paint excludes teardown.
            const qint64 t0 = qEnvironmentVariable("TOLKA_BENCH_T0_NS").toLongLong();
            if (t0 > 0) {
                timespec ts{};
                clock_gettime(CLOCK_REALTIME, &ts);
                const qint64 now = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
                const Resident r = residentNow();
                QTextStream(stdout) << "first-paint-ns " << (now - t0) << Qt::endl
                                    << "first-paint-rss-kb " << r.allKb << " webengine-kb " << r.webEngineKb << Qt::endl;
            }
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool done_ = false;
};

}  // namespace

void ArmDialogAutoAnswer() { ArmDialogAutoAnswerImpl(); }

void ArmStartupMeasurements(StartupWindow* splash) {
    if (qEnvironmentVariableIsSet("TOLKA_EXIT_ON_FIRST_PAINT")) splash->installEventFilter(new ExitOnFirstPaint(splash));
    armMemoryReport(splash, "TOLKA_BENCH_DESK_RSS_MS", "desk", "", false, [splash] { splash->OfflineClick(); });
    armMemoryReport(splash, "TOLKA_BENCH_WEBSHELL_RSS_MS", "webshell", "WebShellWindow", true,
                    [splash] { splash->OnlineClick(); });
}

void ArmUpdateAutomation(StartupWindow* splash, UpdatePanel* panel) {
    const QStringList words = qEnvironmentVariable("TOLKA_AUTO_UPDATE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    int stopAt = -1;
    bool retry = false;
    for (const QString& w : words) {
        if (w.startsWith(QLatin1String("stop-at:"))) stopAt = w.mid(8).toInt();
        if (w == QLatin1String("retry")) retry = true;
    }
    auto print = [](const QString& line) { QTextStream(stderr) << "update: " << line << Qt::endl; };
    QObject::connect(panel, &UpdatePanel::step, panel, [=](const QString& step) mutable {
        print(step);
        if (stopAt >= 0 && step.startsWith(QLatin1String("progress ")) && step.mid(9).toInt() >= stopAt) {
            stopAt = -1;
            print(QStringLiteral("stop"));
            panel->StopClick();
            QTimer::singleShot(0, splash, &StartupWindow::DownloadClick);
        }
    });
    // Presses the buttons as a person would: the download button once offered (and the first
    // download over), the retry button once the failure's message is answered.
    auto* watch = new QTimer(panel);
    watch->setInterval(100);
    bool downloaded = false;
    QObject::connect(watch, &QTimer::timeout, panel, [=]() mutable {
        if (!downloaded) {
            DataModule* dm = DataModuleInstance();
            if (!splash->downloadButton->isVisible() || (dm && dm->LoadFirst)) return;
            downloaded = true;
            print(QStringLiteral("download"));
            splash->DownloadClick();
            if (!retry) watch->stop();
            return;
        }
        if (retry && panel->retryButton->isVisible() && !QApplication::activeModalWidget()) {
            retry = false;
            watch->stop();
            print(QStringLiteral("retry"));
            panel->retryButton->click();
        }
    });
    watch->start();
}

}  // namespace tolka::automation
