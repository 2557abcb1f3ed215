/*
 * Builds the offline notice window: a bold title above a word-wrapped reason label, then a row of
 * retry, "GOTO Offline Vesk" and close buttons. A file-level pointer records the most recently
 * constructed window, which instance() hands out. Only the close button is connected here; the
 * retry and goto buttons are public so that the web shell can connect them.
 */
#include "webshell/ui/FrmOffline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolka {

namespace {
// Set by every constructor, so with several windows alive it names the newest one.
TFrmOffline* gInstance = nullptr;
}

TFrmOffline* TFrmOffline::instance() { return gInstance; }

TFrmOffline::~TFrmOffline() {
    // A destructor clears the pointer only if it still names this window, so destroying an older
    // window does not lose a newer one.
    if (gInstance == this) gInstance = nullptr;
}

TFrmOffline::TFrmOffline(QWidget* parent) : QWidget(parent) {
    gInstance = this;
    setObjectName(QStringLiteral("FrmOffline"));
    setWindowTitle(QStringLiteral("Tolka POS - Offline"));
    setLayoutDirection(Qt::RightToLeft);
    resize(420, 220);
    auto* root = new QVBoxLayout(this);
    TitleLabel = new QLabel(QStringLiteral("حالت آفلاین"), this);
    QFont f = TitleLabel->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    TitleLabel->setFont(f);
    ReasonLabel = new QLabel(this);
    ReasonLabel->setWordWrap(true);
    root->addWidget(TitleLabel);
    root->addWidget(ReasonLabel, 1);
    auto* row = new QHBoxLayout();
    RetryButton = new QPushButton(QStringLiteral("تلاش مجدد"), this);
    GotoOfflineButton = new QPushButton(QStringLiteral("GOTO Offline Vesk"), this);
    CloseButton = new QPushButton(QStringLiteral("بستن"), this);
    RetryButton->setObjectName(QStringLiteral("OfflineRetryButton"));
    GotoOfflineButton->setObjectName(QStringLiteral("GotoOfflineButton"));
    CloseButton->setObjectName(QStringLiteral("OfflineCloseButton"));
    ReasonLabel->setObjectName(QStringLiteral("ReasonLabel"));
    row->addWidget(RetryButton);
    row->addWidget(GotoOfflineButton);
    row->addWidget(CloseButton);
    root->addLayout(row);
    // Placeholder text until the shell passes a real reason.
    SetReason(QStringLiteral("..."));
    // Hides instead of deleting, so instance() keeps returning the same window with its
    // connections intact.
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);
}

void TFrmOffline::SetReason(const QString& reason) {
    FReason = reason;
    ReasonLabel->setText(reason);
}

}  // namespace tolka
