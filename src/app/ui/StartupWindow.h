#pragma once
// StartupWindow: the start-up window and the program's main window. It checks the version, runs
// the first download of the shop's data and lets the user choose the desk or the online mode.
// Closing it ends the program.
#include "account/Login.h"
#include "sync/VersionCheck.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace tolka {

class DataModule;

class StartupWindow : public QWidget {
    Q_OBJECT
public:
    explicit StartupWindow(QWidget* parent = nullptr);

    bool updForce = false;

    // Opens a mode window modally (the desk, the web shell); set by the program.
    std::function<void()> openDesk;
    std::function<void()> openWebShell;
    std::function<void()> startDownload;  // the self-update

    QLabel* statusLabel = nullptr;
    QProgressBar* progressIndicator = nullptr;
    QToolButton* refreshButton = nullptr;
    QLabel* pictureLabel = nullptr;
    QPlainTextEdit* notesBox = nullptr;
    QWidget* buttonPanel = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* settingsButton = nullptr;
    QPushButton* offlineButton = nullptr;
    QPushButton* onlineButton = nullptr;
    QWidget* downloadPanel = nullptr;
    QTimer* versionTimer = nullptr;
    QTimer* pictureTimer = nullptr;

    // Shares the button panel between the visible buttons, download first from the left.
    void LayoutButtons();
    // The version check and, when everything is in order, the first download. Returns at once:
    // the service is asked on a background thread, and the desk may open meanwhile
    // (versionChecked tells when the answer has been applied).
    void CheckVersion();
    // Applies a check's answer text; returns the number of new updates (-1: no answer).
    int ApplyVersionAnswer(const QString& answer);
    // The start-up picture from the picture host, fetched in the background; returns at once.
    void RefreshPicture();
    // Shows the data module's download texts; the program calls it once the module exists.
    void AttachDataModule(DataModule* dm);
    // The account and services the window checks, logs in to and downloads from; the program
    // gives its own at start (without, every request fails at once).
    void AttachAccount(AccountContext account) { account_ = std::move(account); }

    void OnlineClick();
    void OfflineClick();
    void SettingsClick(bool ctrlHeld);
    void DownloadClick();
    void PictureDoubleClick(bool ctrlHeld);

    bool onlineDisabledMark() const { return onlineMark_; }

signals:
    // A version check's answer (or its failure) has been applied; n as ApplyVersionAnswer.
    void versionChecked(int n);
    // A fetched start-up picture is shown.
    void pictureRefreshed();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setStatus(const QString& text, StatusColour colour);
    bool refuseWhileLoading();
    void openMode(const std::function<void()>& open, bool webShell);
    void bounce();
    void versionAnswered(const QString& answer);

    DataModule* attached_ = nullptr;
    AccountContext account_;
    bool onlineMark_ = false;
    bool checking_ = false;         // a version check is under way
    bool lockedForUpdate_ = false;  // the service requires the update: no mode opens
    bool plusLoop = true;
    // The version check's last state: the status line shows it again when a download's lines end.
    QString versionStatus_;
    StatusColour versionColour_ = StatusColour::Navy;
    int bounceMargin_ = 0;
    QTimer* bounceTimer_ = nullptr;
};

// 1 while the online mode is the chosen mode.
extern int webShellActive;

}  // namespace tolka
