/*
 * Builds and drives StartupWindow, the window main shows first, with a status line, the splash
 * picture or release notes, the mode buttons and their timers. main sets startDownload, openDesk
 * and openWebShell, attaches the account and data module, and starts versionTimer and pictureTimer
 * after show. CheckVersion sends the version request off the GUI thread, and versionAnswered
 * applies the reply back on it, enabling or locking buttons and possibly starting the first load;
 * RefreshPicture works the same way. openMode runs a mode with the window hidden, and closing the
 * window quits the application.
 */
#include "app/ui/StartupWindow.h"
#include "common/StoredName.h"

#include "account/Login.h"
#include "common/ButtonRow.h"
#include "common/Messages.h"
#include "common/WaitResponsive.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "sync/Background.h"
#include "sync/Requests.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolka {

// openMode writes this before each mode opens: 1 for the web shell, 0 for the desk. The value is
// kept after the mode returns.
int webShellActive = 0;

namespace {
const QString kLoading = QStringLiteral(
    "برنامه در حال بارگزاری اولیه داده های شما می باشد، لطفا تا پایان یافتن آن صبر نمایید");

// Anything outside the four named colours is shown navy.
QString colourName(StatusColour c) {
    switch (c) {
        case StatusColour::Navy: return QStringLiteral("navy");
        case StatusColour::Red: return QStringLiteral("red");
        case StatusColour::Green: return QStringLiteral("green");
        case StatusColour::Orange: return QStringLiteral("orange");
    }
    return QStringLiteral("navy");
}
}  // namespace

StartupWindow::StartupWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StartupWindow"));
    SetStoredName(this, QStringLiteral("SplashFrm"));
    setWindowTitle(QStringLiteral("پایانه فروش حسابداری تولکا"));
    setLayoutDirection(Qt::RightToLeft);
    resize(640, 460);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);

    auto* strip = new QHBoxLayout();
    progressIndicator = new QProgressBar(this);
    progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    progressIndicator->setRange(0, 0);  // busy, no percentage
    progressIndicator->setTextVisible(false);
    progressIndicator->setFixedSize(24, 24);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setWordWrap(true);
    setStatus(QStringLiteral("در حال بررسی نسخه، لطفا صبور باشید ..."), StatusColour::Navy);
    refreshButton = new QToolButton(this);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    refreshButton->setText(QStringLiteral("↻"));
    refreshButton->hide();
    strip->addWidget(progressIndicator);
    strip->addWidget(statusLabel, 1);
    strip->addWidget(refreshButton);
    root->addLayout(strip);

    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setAlignment(Qt::AlignCenter);
    pictureLabel->setMinimumHeight(260);
    pictureLabel->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    // This filter lets double-clicks on the picture reach eventFilter.
    pictureLabel->installEventFilter(this);
    notesBox = new QPlainTextEdit(this);
    notesBox->setObjectName(QStringLiteral("notesBox"));
    notesBox->setReadOnly(true);
    notesBox->setLayoutDirection(Qt::RightToLeft);
    notesBox->hide();
    root->addWidget(pictureLabel, 1);
    root->addWidget(notesBox, 1);

    buttonPanel = new QWidget(this);
    buttonPanel->setObjectName(QStringLiteral("buttonPanel"));
    buttonPanel->setFixedHeight(48);
    // Placed by LayoutButtons in left-to-right panel coordinates, as the design counts them.
    buttonPanel->setLayoutDirection(Qt::LeftToRight);
    auto makeButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, buttonPanel);
        b->setObjectName(QLatin1String(name));
        b->setLayoutDirection(Qt::RightToLeft);
        // Each mode button stays disabled until CheckVersion or a version answer turns it on.
        b->setEnabled(false);
        return b;
    };
    downloadButton = makeButton("downloadButton", QStringLiteral("دانلود نسخه جدید"));
    downloadButton->hide();
    // The download button is enabled but hidden, so a version answer that offers an update only
    // has to show it.
    downloadButton->setEnabled(true);
    settingsButton = makeButton("settingsButton", QStringLiteral("تنظیمات"));
    offlineButton = makeButton("offlineButton", QStringLiteral("آفلاین -  آنلاین"));
    onlineButton = makeButton("onlineButton", QStringLiteral("نسخه آنلاین"));
    root->addWidget(buttonPanel);

    downloadPanel = new QWidget(this);
    downloadPanel->setObjectName(QStringLiteral("downloadPanel"));
    downloadPanel->hide();
    root->addWidget(downloadPanel);

    // One second after main starts it, this single-shot timer runs CheckVersion once. The refresh
    // button restarts it for another check.
    versionTimer = new QTimer(this);
    versionTimer->setSingleShot(true);
    versionTimer->setInterval(1000);
    connect(versionTimer, &QTimer::timeout, this, &StartupWindow::CheckVersion);
    pictureTimer = new QTimer(this);
    pictureTimer->setSingleShot(true);
    pictureTimer->setInterval(1000);
    connect(pictureTimer, &QTimer::timeout, this, &StartupWindow::RefreshPicture);
    bounceTimer_ = new QTimer(this);
    bounceTimer_->setInterval(30);
    connect(bounceTimer_, &QTimer::timeout, this, &StartupWindow::bounce);

    connect(onlineButton, &QPushButton::clicked, this, &StartupWindow::OnlineClick);
    connect(offlineButton, &QPushButton::clicked, this, &StartupWindow::OfflineClick);
    connect(settingsButton, &QPushButton::clicked, this, [this] {
        // Ctrl is queried at click time.
        SettingsClick(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(downloadButton, &QPushButton::clicked, this, &StartupWindow::DownloadClick);
    connect(refreshButton, &QToolButton::clicked, this, [this] {
        refreshButton->hide();
        progressIndicator->show();
        versionTimer->start();
    });
    // In main this window is built before SetDataModuleInstance, so main's later AttachDataModule
    // call is what attaches the module it creates.
    AttachDataModule(DataModuleInstance());
}

void StartupWindow::AttachDataModule(DataModule* dm) {
    // Null, or the same module again, returns early, so the handler is connected once per module.
    if (!dm || attached_ == dm) return;
    attached_ = dm;
    connect(dm, &DataModule::syncStatus, this, [this](const QString& splashText, const QString&) {
        // The signal's second text is unused; an empty first text means the download ended.
        if (splashText.isEmpty()) {
            // The download ended: the version's state stays what the window says.
            if (versionStatus_.isEmpty()) statusLabel->clear();
            else setStatus(versionStatus_, versionColour_);
            progressIndicator->hide();
        } else {
            setStatus(splashText, StatusColour::Navy);
            progressIndicator->show();
        }
    });
}

void StartupWindow::setStatus(const QString& text, StatusColour colour) {
    statusLabel->setText(text);
    statusLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colourName(colour)));
}

// Only shown buttons get slots, in the order download, settings, offline, online. For example,
// four shown buttons share the panel width in four SplitButtonRow slots, each the panel's full
// height.
void StartupWindow::LayoutButtons() {
    QList<QPushButton*> visible;
    for (QPushButton* b : {downloadButton, settingsButton, offlineButton, onlineButton})
        if (!b->isHidden()) visible.append(b);
    const QList<ButtonSlot> row = SplitButtonRow(buttonPanel->width(), int(visible.size()));
    for (int i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(row[i].x, 0, row[i].width, buttonPanel->height());
}

// Returns the answer's n, which versionAnswered treats as current when it is 0. The online mark
// and updForce are set here but never cleared, so they last for the run.
int StartupWindow::ApplyVersionAnswer(const QString& answer) {
    const UpdateInfo info = LoadUpdJson(answer);
    if (info.disableOnline) onlineMark_ = true;
    if (info.updForce) updForce = true;
    notesBox->setPlainText(info.notes.join(QLatin1Char('\n')));
    int mfu = 0;
    try {
        // If the store can't be read, mfu stays 0.
        mfu = ReadMfu(Db());
    } catch (const DbError&) {
    }
    // The terminal updates itself, so a mandatory update the service offers closes the modes.
    const VersionOutcome o = DecideVersionOutcome(info, mfu, /*selfUpdate=*/true);
    progressIndicator->hide();
    // The service could not be reached: the cashier also learns that the desk still sells.
    QString status = o.status;
    // The note about offline selling is added only on an exact match with the failure text.
    if (status == QStringLiteral("خطا در دریافت اطلاعات"))
        status += QStringLiteral("، فروش آفلاین امکان پذیر می باشد");
    setStatus(status, o.colour);
    // Remembered for the syncStatus handler, which puts this line back after a download.
    versionStatus_ = status;
    versionColour_ = o.colour;
    refreshButton->setVisible(o.showRefresh);
    // Nothing is stored for a negative value, and a failed store is ignored.
    if (o.storeMfu >= 0) {
        try {
            StoreMfu(Db(), o.storeMfu);
        } catch (const DbError&) {
        }
    }
    // Offering the update swaps the picture for the notes and starts the bounce. The row is laid
    // out again because the download button now counts.
    if (o.offerDownload) {
        pictureLabel->hide();
        notesBox->show();
        downloadButton->show();
        bounceTimer_->start();
        LayoutButtons();
    }
    // A mandatory update the program can install closes every mode until it is installed;
    // otherwise a button once enabled stays enabled for the run.
    if (o.lockModes) {
        lockedForUpdate_ = true;
        for (QPushButton* b : {onlineButton, offlineButton, settingsButton}) b->setEnabled(false);
    }
    if (o.enableOnline) onlineButton->setEnabled(true);
    if (o.enableOffline) offlineButton->setEnabled(true);
    if (o.enableSettings) settingsButton->setEnabled(true);
    if (onlineMark_) onlineButton->setEnabled(false);
    return info.n;
}

void StartupWindow::CheckVersion() {
    versionTimer->stop();
    // Re-entry is refused until versionAnswered clears checking_.
    if (checking_) return;
    checking_ = true;
    DataModule* dm = DataModuleInstance();
    // Setting LoadFirst for the check makes refuseWhileLoading stop the web shell, settings and
    // download. The offline button, enabled just below, is not refused.
    if (dm) dm->LoadFirst = true;
    setWindowTitle(QStringLiteral("پایانه فروش حسابداری تولکا نسخه ") + QString::number(kAppUpdNo));
    // While the service is asked the desk sells offline, as it does when the service cannot be
    // reached: nothing the service does (or fails to do) keeps the cashier waiting.
    if (!lockedForUpdate_) {
        offlineButton->setEnabled(true);
        settingsButton->setEnabled(true);
    }
    // The account id is taken on the GUI thread; without a module it is 0.
    const qint64 account = dm ? dm->tolkaId.load() : 0;
    const sync::ServiceContext services = account_.services;
    QPointer<StartupWindow> self(this);
    // deliver queues the answer onto the GUI thread via qApp, and skips it once the window is
    // destroyed.
    auto deliver = [self](const QString& answer) {
        QMetaObject::invokeMethod(
            qApp, [self, answer] { if (self) self->versionAnswered(answer); }, Qt::QueuedConnection);
    };
    // When background work is stopping, the request is skipped and an empty answer is queued.
    if (BackgroundStopping()) return deliver(QString());
    RunInBackground([services, account, deliver] { deliver(FetchVersionAnswer(services, kAppUpdNo, account)); });
}

void StartupWindow::versionAnswered(const QString& answer) {
    checking_ = false;
    DataModule* dm = DataModuleInstance();
    const int n = ApplyVersionAnswer(answer);
    progressIndicator->hide();
    // The first download runs only for a current program with a live session; the session is
    // asked for on the download's own thread, so the desk can open at once.
    if (n == 0 && !lockedForUpdate_ && dm) {
        const sync::ServiceContext services = account_.services;
        // The "current version" line stays a moment before the download's lines replace it.
        QTimer::singleShot(1500, dm, [dm, services] {
            dm->startFirstLoad([services] { return userIsLoginedOnline(services); });
        });
    } else if (dm) {
        dm->LoadFirst = false;
    }
    emit versionChecked(n);
}

bool StartupWindow::refuseWhileLoading() {
    DataModule* dm = DataModuleInstance();
    if (dm && dm->LoadFirst) {
        ShowMyToast(4, kLoading);
        return true;
    }
    return false;
}

void StartupWindow::openMode(const std::function<void()>& open, bool webShell) {
    // The first call (false) only reports whether an account was already stored. The second (true)
    // decides whether the mode opens, and if there was no earlier account, the first load starts.
    const bool hadAccount = checkUserPassDB(account_, false);
    if (!checkUserPassDB(account_, true)) return;
    // A terminal's first typed login: its data comes now, not at the next start.
    DataModule* dm = DataModuleInstance();
    if (!hadAccount && dm) dm->startFirstLoad();
    // The offline desk sells from what the store holds while a download goes on.
    if (webShell && refuseWhileLoading()) return;
    if (!open) return;
    // The window stays hidden while open runs. main's openDesk runs the desk through exec, so the
    // window shows again when the desk closes.
    hide();
    webShellActive = webShell ? 1 : 0;
    open();
    show();
}

void StartupWindow::OnlineClick() { openMode(openWebShell, true); }
void StartupWindow::OfflineClick() { openMode(openDesk, false); }

void StartupWindow::SettingsClick(bool ctrlHeld) {
    if (refuseWhileLoading()) return;
    // A plain click only runs the loading check; a Ctrl-click logs the account out.
    if (ctrlHeld) LogOutAccount(account_);
}

void StartupWindow::DownloadClick() {
    if (refuseWhileLoading()) return;
    // main sets startDownload to start the update panel; if it is unset, the click does nothing.
    if (startDownload) startDownload();
}

void StartupWindow::PictureDoubleClick(bool ctrlHeld) {
    // Only a double-click with Ctrl held clears the stored session.
    if (ctrlHeld) ClearStoredSession();
}

void StartupWindow::RefreshPicture() {
    const QString dir = DataDir();
    // With no data directory, nothing is fetched. Otherwise the download (15 s, at most
    // kMaxPictureBytes) goes to a temporary file, must load as an image, and is saved as
    // splashvesk.jpg; the temporary file is removed either way.
    if (dir.isEmpty()) return;
    const QString url = account_.services.addresses.imageServer + QStringLiteral("/img/splash/vesk.jpg");
    const TransportTimeouts timeouts = account_.services.timeouts;
    QPointer<StartupWindow> self(this);
    // Fetched and stored on a background thread; only showing it happens here.
    RunInBackground([dir, url, timeouts, self] {
        const QString temp = dir + QStringLiteral("splashveskTemp.jpg");
        const RequestResult r = SendHttpRequest(timeouts, false, url, QString(), QString(), QString(), 15000, kMaxPictureBytes);
        QImage pic;
        QFile tmp(temp);
        if (r.IsSuccess && IsPictureData(r.body) && tmp.open(QIODevice::WriteOnly)) {
            tmp.write(r.body);
            tmp.close();
            // Only a picture that loads replaces the stored one.
            if (!pic.load(temp) || !pic.save(dir + QStringLiteral("splashvesk.jpg"), "JPG")) pic = QImage();
        }
        QFile::remove(temp);
        if (pic.isNull()) return;
        // Shown on the GUI thread, scaled to the label's current size, and only while the window
        // still exists.
        QMetaObject::invokeMethod(qApp, [self, pic] {
            if (!self) return;
            self->pictureLabel->setPixmap(QPixmap::fromImage(pic).scaled(self->pictureLabel->size(), Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation));
            emit self->pictureRefreshed();
        }, Qt::QueuedConnection);
    });
}

// From 0 the padding rises to 10, flips, falls back to 0 and flips again: 20 ticks, roughly 600 ms
// a cycle at 30 ms.
void StartupWindow::bounce() {
    if (plusLoop) {
        if (++bounceMargin_ > 9) plusLoop = false;
    } else if (--bounceMargin_ <= 0) {
        plusLoop = true;
    }
    downloadButton->setStyleSheet(QStringLiteral("padding-bottom: %1px;").arg(bounceMargin_));
}

void StartupWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QPixmap pic;
    // Every show, also after a mode returns, reloads the stored picture and lays out the buttons
    // at the panel's real width.
    if (!DataDir().isEmpty() && pic.load(DataDir() + QStringLiteral("splashvesk.jpg")))
        pictureLabel->setPixmap(pic.scaled(pictureLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    LayoutButtons();
}

void StartupWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutButtons();
}

void StartupWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // An ignored close leaves the program running.
    if (e->isAccepted()) QApplication::quit();
}

bool StartupWindow::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on the picture is consumed and reported with its Ctrl state; other events
    // pass to QWidget.
    if (watched == pictureLabel && event->type() == QEvent::MouseButtonDblClick) {
        PictureDoubleClick(static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ControlModifier));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolka
