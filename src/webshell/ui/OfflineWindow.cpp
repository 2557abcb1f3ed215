/*
 * Builds the offline notice window with a bold title, a wrapping reason label and retry, "GOTO
 * Offline Vesk" and close buttons, and keeps its own file-level pointer to the newest instance.
 * The pointer is separate from TFrmOffline's, so each class's instance() returns only windows of
 * that class. Besides the lower-camel object names, the constructor gives the widget the stored
 * name "FrmOffline" through SetStoredName.
 */
#include "webshell/ui/OfflineWindow.h"
#include "common/StoredName.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolka {

namespace {
OfflineWindow* gInstance = nullptr;
}

OfflineWindow* OfflineWindow::instance() { return gInstance; }

OfflineWindow::~OfflineWindow() {
    // Clears the pointer only when this window is still the newest one, so a later window stays
    // reachable.
    if (gInstance == this) gInstance = nullptr;
}

OfflineWindow::OfflineWindow(QWidget* parent) : QWidget(parent) {
    gInstance = this;
    setObjectName(QStringLiteral("OfflineWindow"));
    SetStoredName(this, QStringLiteral("FrmOffline"));
    setWindowTitle(QStringLiteral("Tolka POS - Offline"));
    setLayoutDirection(Qt::RightToLeft);
    resize(420, 220);
    auto* root = new QVBoxLayout(this);
    titleLabel = new QLabel(QStringLiteral("حالت آفلاین"), this);
    QFont f = titleLabel->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    titleLabel->setFont(f);
    reasonLabel = new QLabel(this);
    reasonLabel->setWordWrap(true);
    root->addWidget(titleLabel);
    root->addWidget(reasonLabel, 1);
    auto* row = new QHBoxLayout();
    retryButton = new QPushButton(QStringLiteral("تلاش مجدد"), this);
    gotoOfflineButton = new QPushButton(QStringLiteral("GOTO Offline Vesk"), this);
    closeButton = new QPushButton(QStringLiteral("بستن"), this);
    retryButton->setObjectName(QStringLiteral("offlineRetryButton"));
    gotoOfflineButton->setObjectName(QStringLiteral("gotoOfflineButton"));
    closeButton->setObjectName(QStringLiteral("offlineCloseButton"));
    reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    row->addWidget(retryButton);
    row->addWidget(gotoOfflineButton);
    row->addWidget(closeButton);
    root->addLayout(row);
    SetReason(QStringLiteral("..."));
    // Close hides the window, and the window stays alive for the next SetReason and show.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

// The text is kept in reason_ as well as shown on the label.
void OfflineWindow::SetReason(const QString& reason) {
    reason_ = reason;
    reasonLabel->setText(reason);
}

}  // namespace tolka
