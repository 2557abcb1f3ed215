/*
 * Builds the download controls inside the start-up window's download panel, runs the new version's
 * download and then applies it. start hides the window's buttons, shows the panel, waits briefly
 * and begins the transfer. The download's progress reports reach setPercent and its end reaches
 * onFinished. cancelDownload_ is the shared state: StopClick sets it, and every later report and
 * the finish are then ignored, so a stopped transfer leaves the buttons shown. After a failure the
 * panel shows the reason with a retry and a back button.
 */
#include "app/ui/UpdatePanel.h"

#include "app/ui/StartupWindow.h"
#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "common/WaitResponsive.h"
#include "platform/ProgramReplace.h"
#include "store/DataModule.h"
#include "sync/Requests.h"
#include "update/ApplyUpdate.h"
#include "update/UpdateSignature.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tolka {

namespace {
const QString kDownloadFailed = QStringLiteral("دانلود نسخه جدید با خطا مواجه شد");
}  // namespace

UpdatePanel::UpdatePanel(StartupWindow* splash, ServiceAddresses addresses)
    : QObject(splash), splash_(splash), addresses_(std::move(addresses)) {
    QWidget* panel = splash->downloadPanel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* progressRow = new QHBoxLayout();
    progressBar = new QProgressBar(panel);
    progressBar->setObjectName(QStringLiteral("updateProgress"));
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    percentLabel = new QLabel(panel);
    percentLabel->setObjectName(QStringLiteral("updatePercent"));
    percentLabel->setMinimumWidth(48);
    progressRow->addWidget(progressBar, 1);
    progressRow->addWidget(percentLabel);
    column->addLayout(progressRow);
    messageLabel = new QLabel(panel);
    messageLabel->setObjectName(QStringLiteral("updateMessage"));
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet(QStringLiteral("color: red;"));
    messageLabel->hide();
    column->addWidget(messageLabel);
    auto* buttons = new QHBoxLayout();
    stopButton = new QPushButton(QStringLiteral("توقف"), panel);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    retryButton = new QPushButton(QStringLiteral("تلاش دوباره"), panel);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    retryButton->hide();
    backButton = new QPushButton(QStringLiteral("بازگشت"), panel);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->hide();
    buttons->addWidget(stopButton);
    buttons->addWidget(retryButton);
    buttons->addWidget(backButton);
    column->addLayout(buttons);

    // A public field, so the program can replace this quit before a download ends; onFinished
    // skips it when it is empty.
    endProgram = [] { QCoreApplication::quit(); };
    connect(stopButton, &QPushButton::clicked, this, &UpdatePanel::StopClick);
    // Retry goes through the window's DownloadClick rather than start, so it takes the same path
    // as the window's own download button.
    connect(retryButton, &QPushButton::clicked, splash_, &StartupWindow::DownloadClick);
    connect(backButton, &QPushButton::clicked, this, &UpdatePanel::showButtons);
    connect(&download_, &update::UpdateDownload::progress, this, &UpdatePanel::setPercent);
    connect(&download_, &update::UpdateDownload::finished, this, &UpdatePanel::onFinished);
}

void UpdatePanel::setPercent(int percent) {
    // After a stop, late progress reports leave the bar and the label as they were.
    if (cancelDownload_) return;
    progressBar->setMaximum(100);
    progressBar->setValue(percent);
    percentLabel->setText(QString::asprintf("%d%%", percent));
    emit step(QStringLiteral("progress %1").arg(percent));
}

void UpdatePanel::start() {
    cancelDownload_ = false;
    messageLabel->hide();
    retryButton->hide();
    backButton->hide();
    stopButton->show();
    stopButton->setEnabled(true);
    // Runs after cancelDownload_ is cleared, so the reset to 0 and its "progress 0" step are not
    // skipped.
    setPercent(0);
    splash_->buttonPanel->hide();
    splash_->downloadPanel->show();
    WaitResponsive(500);
    // A stop clicked during the wait means no transfer begins at all.
    if (cancelDownload_) return;
    // The archive's target comes from DefaultUpdateFiles of the running program's path; onFinished
    // asks for the same files to apply them.
    download_.start(update::ArchiveUrl(addresses_), update::DefaultUpdateFiles(QCoreApplication::applicationFilePath()).archive);
}

void UpdatePanel::StopClick() {
    cancelDownload_ = true;
    download_.stop();
    showButtons();
}

void UpdatePanel::showButtons() {
    splash_->downloadPanel->hide();
    splash_->buttonPanel->show();
    splash_->LayoutButtons();
}

void UpdatePanel::showFailure(const QString& text) {
    messageLabel->setText(text);
    messageLabel->show();
    stopButton->hide();
    retryButton->show();
    backButton->show();
}

void UpdatePanel::onFinished(bool ok, const QString& error) {
    // A stopped download's end is ignored, so no failure message appears after the user has gone
    // back.
    if (cancelDownload_) return;
    if (!ok) {
        WriteErrorLog(QStringLiteral("DownloadUpdate> ") + error);
        const QString text = kDownloadFailed + QStringLiteral("\n") + error;
        emit step(QStringLiteral("failed: ") + error);
        showFailure(text);
        ShowStandardMessage(StdError, text);
        return;
    }
    // The stop button is disabled here because a stop no longer affects the apply step.
    stopButton->setEnabled(false);
    emit step(QStringLiteral("apply"));
    update::ApplyOutcome outcome;
    const update::UpdateFiles files = update::DefaultUpdateFiles(QCoreApplication::applicationFilePath());
    // outcome is filled through the lambda's reference capture and is read only after RunBlocking
    // returns.
    RunBlocking([&] { outcome = update::ApplyUpdate(files, update::PublisherPublicKey(), platform::InstallNewProgram); }, 50);
    if (outcome.ok()) {
        emit step(QStringLiteral("replaced"));
        // With no endProgram set, the window stays on the panel with the stop button disabled.
        if (endProgram) endProgram();
        return;
    }
    // The step carries the outcome's reason, while the user sees its message.
    emit step(QStringLiteral("refused: ") + outcome.reason);
    showFailure(outcome.message);
    ShowStandardMessage(StdError, outcome.message);
}

}  // namespace tolka
