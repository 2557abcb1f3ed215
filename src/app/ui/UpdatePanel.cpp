#include "app/ui/UpdatePanel.h"

#include "app/ui/SplashFrm.h"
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
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace tolka {

namespace {
const QString kDownloadFailed = QStringLiteral("دانلود نسخه جدید با خطا مواجه شد");

void Trace(const QString& line) {
    if (qEnvironmentVariableIsSet("TOLKA_AUTO_UPDATE")) QTextStream(stderr) << "update: " << line << Qt::endl;
}
}  // namespace

UpdatePanel::UpdatePanel(TSplashFrm* splash, ServiceAddresses addresses)
    : QObject(splash), splash_(splash), addresses_(std::move(addresses)) {
    QWidget* panel = splash->DownloadPanel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* progressRow = new QHBoxLayout();
    Bar = new QProgressBar(panel);
    Bar->setObjectName(QStringLiteral("UpdateProgress"));
    Bar->setRange(0, 100);
    Bar->setTextVisible(false);
    PercentLabel = new QLabel(panel);
    PercentLabel->setObjectName(QStringLiteral("UpdatePercent"));
    PercentLabel->setMinimumWidth(48);
    progressRow->addWidget(Bar, 1);
    progressRow->addWidget(PercentLabel);
    column->addLayout(progressRow);
    MessageLabel = new QLabel(panel);
    MessageLabel->setObjectName(QStringLiteral("UpdateMessage"));
    MessageLabel->setWordWrap(true);
    MessageLabel->setStyleSheet(QStringLiteral("color: red;"));
    MessageLabel->hide();
    column->addWidget(MessageLabel);
    auto* buttons = new QHBoxLayout();
    StopButton = new QPushButton(QStringLiteral("توقف"), panel);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    RetryButton = new QPushButton(QStringLiteral("تلاش دوباره"), panel);
    RetryButton->setObjectName(QStringLiteral("RetryButton"));
    RetryButton->hide();
    BackButton = new QPushButton(QStringLiteral("بازگشت"), panel);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    BackButton->hide();
    buttons->addWidget(StopButton);
    buttons->addWidget(RetryButton);
    buttons->addWidget(BackButton);
    column->addLayout(buttons);

    endProgram = [] { QCoreApplication::quit(); };
    connect(StopButton, &QPushButton::clicked, this, &UpdatePanel::StopClick);
    connect(RetryButton, &QPushButton::clicked, splash_, &TSplashFrm::DownloadClick);
    connect(BackButton, &QPushButton::clicked, this, &UpdatePanel::showButtons);
    connect(&download_, &update::UpdateDownload::progress, this, &UpdatePanel::setPercent);
    connect(&download_, &update::UpdateDownload::finished, this, &UpdatePanel::onFinished);
    armAutomation();
}

void UpdatePanel::setPercent(int percent) {
    if (FCancelDownload) return;
    Bar->setMaximum(100);
    Bar->setValue(percent);
    PercentLabel->setText(QString::asprintf("%d%%", percent));
    Trace(QStringLiteral("progress %1").arg(percent));
    if (autoStopAt_ >= 0 && percent >= autoStopAt_) {
        autoStopAt_ = -1;
        Trace(QStringLiteral("stop"));
        StopClick();
        QTimer::singleShot(0, splash_, &TSplashFrm::DownloadClick);
    }
}

void UpdatePanel::start() {
    FCancelDownload = false;
    MessageLabel->hide();
    RetryButton->hide();
    BackButton->hide();
    StopButton->show();
    StopButton->setEnabled(true);
    setPercent(0);
    splash_->ButtonPanel->hide();
    splash_->DownloadPanel->show();
    WaitResponsive(500);
    if (FCancelDownload) return;
    download_.start(update::ArchiveUrl(addresses_), update::DefaultUpdateFiles(QCoreApplication::applicationFilePath()).archive);
}

void UpdatePanel::StopClick() {
    FCancelDownload = true;
    download_.stop();
    showButtons();
}

void UpdatePanel::showButtons() {
    splash_->DownloadPanel->hide();
    splash_->ButtonPanel->show();
    splash_->LayoutButtons();
}

void UpdatePanel::showFailure(const QString& text) {
    MessageLabel->setText(text);
    MessageLabel->show();
    StopButton->hide();
    RetryButton->show();
    BackButton->show();
}

void UpdatePanel::onFinished(bool ok, const QString& error) {
    if (FCancelDownload) return;
    if (!ok) {
        WriteErrorLog(QStringLiteral("DownloadUpdate> ") + error);
        const QString text = kDownloadFailed + QStringLiteral("\n") + error;
        Trace(QStringLiteral("failed: ") + error);
        showFailure(text);
        ShowStandardMessage(StdError, text);
        if (autoRetry_) {
            autoRetry_ = false;
            Trace(QStringLiteral("retry"));
            RetryButton->click();
        }
        return;
    }
    StopButton->setEnabled(false);
    Trace(QStringLiteral("apply"));
    update::ApplyOutcome outcome;
    const update::UpdateFiles files = update::DefaultUpdateFiles(QCoreApplication::applicationFilePath());
    RunBlocking([&] { outcome = update::ApplyUpdate(files, update::PublisherPublicKey(), platform::InstallNewProgram); }, 50);
    if (outcome.ok()) {
        Trace(QStringLiteral("replaced"));
        if (endProgram) endProgram();
        return;
    }
    Trace(QStringLiteral("refused: ") + outcome.reason);
    showFailure(outcome.message);
    ShowStandardMessage(StdError, outcome.message);
}

void UpdatePanel::armAutomation() {
    const QStringList words = qEnvironmentVariable("TOLKA_AUTO_UPDATE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    for (const QString& w : words) {
        if (w.startsWith(QLatin1String("stop-at:"))) autoStopAt_ = w.mid(8).toInt();
        if (w == QLatin1String("retry")) autoRetry_ = true;
    }
    auto* watch = new QTimer(this);
    watch->setInterval(100);
    connect(watch, &QTimer::timeout, this, [this, watch] {
        TDataModule1* dm = DataModule1();
        if (!splash_->DownloadButton->isVisible() || (dm && dm->LoadFirst)) return;
        watch->stop();
        Trace(QStringLiteral("download"));
        splash_->DownloadClick();
    });
    watch->start();
}

}  // namespace tolka
