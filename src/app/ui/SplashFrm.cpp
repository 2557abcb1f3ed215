/*
 * Builds TSplashFrm, the start-up window, with a status strip, the splash picture or release
 * notes, the mode buttons and three timers. When VersionTimer fires, CheckVersion asks the service
 * on a background thread, and versionAnswered applies the answer on the GUI thread, enabling or
 * locking buttons and perhaps starting the data module's first load. RefreshPicture fetches the
 * picture in the same way. The mode buttons go through openMode, which checks the login and hides
 * the window while the mode runs; closing the window quits the application.
 */
#include "app/ui/SplashFrm.h"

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

// openMode sets this just before a mode opens: 1 for the web shell, 0 for the desk. It keeps that
// value after the mode returns.
int webShellActive = 0;

namespace {
const QString kLoading = QStringLiteral(
    "برنامه در حال بارگزاری اولیه داده های شما می باشد، لطفا تا پایان یافتن آن صبر نمایید");

// A value outside the four cases falls back to navy.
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

TSplashFrm::TSplashFrm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashFrm"));
    setWindowTitle(QStringLiteral("پایانه فروش حسابداری تولکا"));
    setLayoutDirection(Qt::RightToLeft);
    resize(640, 460);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);

    auto* strip = new QHBoxLayout();
    Indicator = new QProgressBar(this);
    Indicator->setObjectName(QStringLiteral("Indicator"));
    Indicator->setRange(0, 0);  // busy, no percentage
    Indicator->setTextVisible(false);
    Indicator->setFixedSize(24, 24);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    setStatus(QStringLiteral("در حال بررسی نسخه، لطفا صبور باشید ..."), StatusColour::Navy);
    RefreshButton = new QToolButton(this);
    RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
    RefreshButton->setText(QStringLiteral("↻"));
    RefreshButton->hide();
    strip->addWidget(Indicator);
    strip->addWidget(StatusLabel, 1);
    strip->addWidget(RefreshButton);
    root->addLayout(strip);

    Picture = new QLabel(this);
    Picture->setObjectName(QStringLiteral("Picture"));
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setMinimumHeight(260);
    Picture->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
    Picture->installEventFilter(this);
    NotesBox = new QPlainTextEdit(this);
    NotesBox->setObjectName(QStringLiteral("NotesBox"));
    NotesBox->setReadOnly(true);
    NotesBox->setLayoutDirection(Qt::RightToLeft);
    NotesBox->hide();
    root->addWidget(Picture, 1);
    root->addWidget(NotesBox, 1);

    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->setFixedHeight(48);
    // Placed by LayoutButtons in left-to-right panel coordinates, as the design counts them.
    ButtonPanel->setLayoutDirection(Qt::LeftToRight);
    auto makeButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, ButtonPanel);
        b->setObjectName(QLatin1String(name));
        b->setLayoutDirection(Qt::RightToLeft);
        // Each mode button starts disabled until CheckVersion or a version answer enables it.
        b->setEnabled(false);
        return b;
    };
    DownloadButton = makeButton("DownloadButton", QStringLiteral("دانلود نسخه جدید"));
    DownloadButton->hide();
    // Enabled at once but hidden until a version answer offers an update.
    DownloadButton->setEnabled(true);
    SettingsButton = makeButton("SettingsButton", QStringLiteral("تنظیمات"));
    OfflineButton = makeButton("OfflineButton", QStringLiteral("آفلاین -  آنلاین"));
    OnlineButton = makeButton("OnlineButton", QStringLiteral("نسخه آنلاین"));
    root->addWidget(ButtonPanel);

    DownloadPanel = new QWidget(this);
    DownloadPanel->setObjectName(QStringLiteral("DownloadPanel"));
    DownloadPanel->hide();
    root->addWidget(DownloadPanel);

    // Single-shot with a one-second interval, so each start gives one check. The refresh button
    // restarts VersionTimer to ask again.
    VersionTimer = new QTimer(this);
    VersionTimer->setSingleShot(true);
    VersionTimer->setInterval(1000);
    connect(VersionTimer, &QTimer::timeout, this, &TSplashFrm::CheckVersion);
    PictureTimer = new QTimer(this);
    PictureTimer->setSingleShot(true);
    PictureTimer->setInterval(1000);
    connect(PictureTimer, &QTimer::timeout, this, &TSplashFrm::RefreshPicture);
    bounceTimer_ = new QTimer(this);
    bounceTimer_->setInterval(30);
    connect(bounceTimer_, &QTimer::timeout, this, &TSplashFrm::bounce);

    connect(OnlineButton, &QPushButton::clicked, this, &TSplashFrm::OnlineClick);
    connect(OfflineButton, &QPushButton::clicked, this, &TSplashFrm::OfflineClick);
    // The Ctrl key is read at the moment of the click.
    connect(SettingsButton, &QPushButton::clicked, this, [this] {
        SettingsClick(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(DownloadButton, &QPushButton::clicked, this, &TSplashFrm::DownloadClick);
    connect(RefreshButton, &QToolButton::clicked, this, [this] {
        RefreshButton->hide();
        Indicator->show();
        VersionTimer->start();
    });
    AttachDataModule(DataModule1());
}

void TSplashFrm::AttachDataModule(TDataModule1* dm) {
    // A null module, or the one already attached, changes nothing, so the connection is made once.
    if (!dm || attached_ == dm) return;
    attached_ = dm;
    connect(dm, &TDataModule1::syncStatus, this, [this](const QString& splashText, const QString&) {
        // An empty text marks the end of a download; any other text takes over the status line,
        // with the indicator running.
        if (splashText.isEmpty()) {
            // The download ended: the version's state stays what the window says.
            if (versionStatus_.isEmpty()) StatusLabel->clear();
            else setStatus(versionStatus_, versionColour_);
            Indicator->hide();
        } else {
            setStatus(splashText, StatusColour::Navy);
            Indicator->show();
        }
    });
}

void TSplashFrm::setStatus(const QString& text, StatusColour colour) {
    StatusLabel->setText(text);
    StatusLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colourName(colour)));
}

// Hidden buttons are skipped and the rest keep the order download, settings, offline, online. With
// the download button hidden, SplitButtonRow cuts the panel width into three slots, each as tall
// as the panel.
void TSplashFrm::LayoutButtons() {
    QList<QPushButton*> visible;
    for (QPushButton* b : {DownloadButton, SettingsButton, OfflineButton, OnlineButton})
        if (!b->isHidden()) visible.append(b);
    const QList<ButtonSlot> row = SplitButtonRow(ButtonPanel->width(), int(visible.size()));
    for (int i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(row[i].x, 0, row[i].width, ButtonPanel->height());
}

// Returns the answer's n, which versionAnswered reads as 0 for a current program. disableOnline
// and updForce are only ever set, never cleared, so one answer carrying them holds for the rest of
// the run.
int TSplashFrm::ApplyVersionAnswer(const QString& answer) {
    const UpdateInfo info = LoadUpdJson(answer);
    if (info.disableOnline) onlineMark_ = true;
    if (info.updForce) updForce = true;
    NotesBox->setPlainText(info.notes.join(QLatin1Char('\n')));
    int mfu = 0;
    try {
        // A database error leaves mfu at 0, and the decision goes on without it.
        mfu = ReadMfu(Db());
    } catch (const DbError&) {
    }
    // The terminal updates itself, so a mandatory update the service offers closes the modes.
    const VersionOutcome o = DecideVersionOutcome(info, mfu, /*selfUpdate=*/true);
    Indicator->hide();
    // The service could not be reached: the cashier also learns that the desk still sells.
    QString status = o.status;
    // Only the exact failure text gets the offline-sales note appended.
    if (status == QStringLiteral("خطا در دریافت اطلاعات"))
        status += QStringLiteral("، فروش آفلاین امکان پذیر می باشد");
    setStatus(status, o.colour);
    // Kept so that the syncStatus handler restores this line when a download ends.
    versionStatus_ = status;
    versionColour_ = o.colour;
    RefreshButton->setVisible(o.showRefresh);
    // A negative storeMfu means nothing to store; write errors are ignored.
    if (o.storeMfu >= 0) {
        try {
            StoreMfu(Db(), o.storeMfu);
        } catch (const DbError&) {
        }
    }
    // The picture gives way to the notes and the bouncing download button. The row is laid out
    // again because one more button is visible.
    if (o.offerDownload) {
        Picture->hide();
        NotesBox->show();
        DownloadButton->show();
        bounceTimer_->start();
        LayoutButtons();
    }
    // A mandatory update the program can install closes every mode until it is installed;
    // otherwise a button once enabled stays enabled for the run.
    if (o.lockModes) {
        // Order matters: the lock disables first, the outcome's enable flags apply next, and
        // onlineMark_ disables online last, so the service's disable-online wins over any enable.
        // The lock also stops CheckVersion from re-enabling offline and settings.
        lockedForUpdate_ = true;
        for (QPushButton* b : {OnlineButton, OfflineButton, SettingsButton}) b->setEnabled(false);
    }
    if (o.enableOnline) OnlineButton->setEnabled(true);
    if (o.enableOffline) OfflineButton->setEnabled(true);
    if (o.enableSettings) SettingsButton->setEnabled(true);
    if (onlineMark_) OnlineButton->setEnabled(false);
    return info.n;
}

void TSplashFrm::CheckVersion() {
    VersionTimer->stop();
    // While a check is in flight, a new one is dropped until versionAnswered clears checking_.
    if (checking_) return;
    checking_ = true;
    TDataModule1* dm = DataModule1();
    // LoadFirst stays set for the whole check, so refuseWhileLoading turns away the web shell,
    // settings and download until versionAnswered decides. The offline desk is never refused.
    if (dm) dm->LoadFirst = true;
    setWindowTitle(QStringLiteral("پایانه فروش حسابداری تولکا نسخه ") + QString::number(kAppUpdNo));
    // While the service is asked the desk sells offline, as it does when the service cannot be
    // reached: nothing the service does (or fails to do) keeps the cashier waiting.
    if (!lockedForUpdate_) {
        OfflineButton->setEnabled(true);
        SettingsButton->setEnabled(true);
    }
    const qint64 account = dm ? dm->tolkaId.load() : 0;
    const sync::ServiceContext services = account_.services;
    QPointer<TSplashFrm> self(this);
    // The answer is posted back to the GUI thread; the QPointer drops it if the window is gone.
    auto deliver = [self](const QString& answer) {
        QMetaObject::invokeMethod(
            qApp, [self, answer] { if (self) self->versionAnswered(answer); }, Qt::QueuedConnection);
    };
    // While background work is stopping, no request goes out and an empty answer is delivered
    // instead.
    if (BackgroundStopping()) return deliver(QString());
    RunInBackground([services, account, deliver] { deliver(FetchVersionAnswer(services, kAppUpdNo, account)); });
}

void TSplashFrm::versionAnswered(const QString& answer) {
    checking_ = false;
    TDataModule1* dm = DataModule1();
    const int n = ApplyVersionAnswer(answer);
    Indicator->hide();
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

bool TSplashFrm::refuseWhileLoading() {
    TDataModule1* dm = DataModule1();
    if (dm && dm->LoadFirst) {
        ShowMyToast(4, kLoading);
        return true;
    }
    return false;
}

void TSplashFrm::openMode(const std::function<void()>& open, bool webShell) {
    // The login is checked first with false, then with true. Only the second result lets the mode
    // open. The first result tells whether an account was stored before, and if none was, the
    // first load starts after this login.
    const bool hadAccount = checkUserPassDB(account_, false);
    if (!checkUserPassDB(account_, true)) return;
    // A terminal's first typed login: its data comes now, not at the next start.
    TDataModule1* dm = DataModule1();
    if (!hadAccount && dm) dm->startFirstLoad();
    // The offline desk sells from what the store holds while a download goes on.
    if (webShell && refuseWhileLoading()) return;
    if (!open) return;
    // The window reappears as soon as open returns.
    hide();
    webShellActive = webShell ? 1 : 0;
    open();
    show();
}

void TSplashFrm::OnlineClick() { openMode(openWebShell, true); }
void TSplashFrm::OfflineClick() { openMode(openDesk, false); }

// Only a Ctrl-click acts, logging the account out; a plain click only runs the loading check.
void TSplashFrm::SettingsClick(bool ctrlHeld) {
    if (refuseWhileLoading()) return;
    if (ctrlHeld) LogOutAccount(account_);
}

void TSplashFrm::DownloadClick() {
    if (refuseWhileLoading()) return;
    if (startDownload) startDownload();
}

void TSplashFrm::PictureDoubleClick(bool ctrlHeld) {
    if (ctrlHeld) ClearStoredSession();
}

// Without a data directory, nothing is fetched. Otherwise the picture (15 s limit,
// kMaxPictureBytes cap) goes to a temporary file, is loaded and saved again as splashvesk.jpg, and
// the temporary file is always removed.
void TSplashFrm::RefreshPicture() {
    const QString dir = DataDir();
    if (dir.isEmpty()) return;
    const QString url = account_.services.addresses.imageServer + QStringLiteral("/img/splash/vesk.jpg");
    const TransportTimeouts timeouts = account_.services.timeouts;
    QPointer<TSplashFrm> self(this);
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
        // Scaled to the label's size on the GUI thread, keeping the aspect ratio.
        QMetaObject::invokeMethod(qApp, [self, pic] {
            if (!self) return;
            self->Picture->setPixmap(QPixmap::fromImage(pic).scaled(self->Picture->size(), Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation));
            emit self->pictureRefreshed();
        }, Qt::QueuedConnection);
    });
}

// The bottom padding climbs from 0 to 10, where plusLoop flips, then falls back to 0 and flips
// again. That is 20 ticks a cycle, about 600 ms at the 30 ms interval.
void TSplashFrm::bounce() {
    if (plusLoop) {
        if (++bounceMargin_ > 9) plusLoop = false;
    } else if (--bounceMargin_ <= 0) {
        plusLoop = true;
    }
    DownloadButton->setStyleSheet(QStringLiteral("padding-bottom: %1px;").arg(bounceMargin_));
}

void TSplashFrm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QPixmap pic;
    // The stored picture reloads on every show, including when a mode returns, and the buttons are
    // laid out once the panel has its width.
    if (!DataDir().isEmpty() && pic.load(DataDir() + QStringLiteral("splashvesk.jpg")))
        Picture->setPixmap(pic.scaled(Picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    LayoutButtons();
}

void TSplashFrm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutButtons();
}

void TSplashFrm::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // Only an accepted close quits the application.
    if (e->isAccepted()) QApplication::quit();
}

bool TSplashFrm::eventFilter(QObject* watched, QEvent* event) {
    // Double-clicks on the picture are consumed here, passing on the Ctrl state; every other event
    // goes to QWidget.
    if (watched == Picture && event->type() == QEvent::MouseButtonDblClick) {
        PictureDoubleClick(static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ControlModifier));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolka
