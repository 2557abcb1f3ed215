#pragma once
// The start-up window's download panel: the new version's download with its progress bar, the
// percent label and the stop button, then ApplyUpdate; after a failure the reason with a retry
// and a back button.
#include "sync/ServiceAddresses.h"
#include "update/UpdateDownload.h"

#include <QObject>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tolka {

class StartupWindow;

class UpdatePanel : public QObject {
    Q_OBJECT
public:
    // Builds the controls inside the window's download panel; the archive comes from the
    // download server of `addresses` (the program's service context's).
    UpdatePanel(StartupWindow* splash, ServiceAddresses addresses);

    // The download button's work, once the window has let it through.
    void start();
    // The stop button: back to the buttons at once; the transfer ends at its next report.
    void StopClick();

    bool cancelDownload_ = false;
    QProgressBar* progressBar = nullptr;
    QLabel* percentLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* retryButton = nullptr;
    QPushButton* backButton = nullptr;

signals:
    // Each step of the download and its apply ("progress N", "failed: <why>", "apply",
    // "replaced", "refused: <why>"), for whoever follows it.
    void step(const QString& what);

public:
    // Ends the program after the new version was put in place (the window layer's quit).
    std::function<void()> endProgram;

private:
    void setPercent(int percent);
    void onFinished(bool ok, const QString& error);
    void showButtons();
    void showFailure(const QString& text);

    StartupWindow* splash_;
    ServiceAddresses addresses_;
    update::UpdateDownload download_;
};

}  // namespace tolka
