#include "app/ui/SplashFrm.h"

#include "common/ButtonRow.h"
#include "store/Paths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolka {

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
    StatusLabel = new QLabel(QStringLiteral("در حال بررسی نسخه، لطفا صبور باشید ..."), this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setStyleSheet(QStringLiteral("color: navy;"));
    StatusLabel->setWordWrap(true);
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
        b->setEnabled(false);
        return b;
    };
    DownloadButton = makeButton("DownloadButton", QStringLiteral("دانلود نسخه جدید"));
    DownloadButton->hide();
    SettingsButton = makeButton("SettingsButton", QStringLiteral("تنظیمات"));
    OfflineButton = makeButton("OfflineButton", QStringLiteral("آفلاین -  آنلاین"));
    OnlineButton = makeButton("OnlineButton", QStringLiteral("نسخه آنلاین"));
    root->addWidget(ButtonPanel);

    DownloadPanel = new QWidget(this);
    DownloadPanel->setObjectName(QStringLiteral("DownloadPanel"));
    DownloadPanel->hide();
    root->addWidget(DownloadPanel);
}

void TSplashFrm::LayoutButtons() {
    QList<QPushButton*> visible;
    for (QPushButton* b : {DownloadButton, SettingsButton, OfflineButton, OnlineButton})
        if (!b->isHidden()) visible.append(b);
    const QList<ButtonSlot> row = SplitButtonRow(ButtonPanel->width(), int(visible.size()));
    for (int i = 0; i < visible.size(); ++i)
        visible[i]->setGeometry(row[i].x, 0, row[i].width, ButtonPanel->height());
}

void TSplashFrm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QPixmap pic;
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
    if (e->isAccepted()) QApplication::quit();
}

}  // namespace tolka
