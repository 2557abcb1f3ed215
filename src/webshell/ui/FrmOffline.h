#pragma once
// TFrmOffline: the notice shown when the online mode cannot be reached.
#include <QWidget>

class QLabel;
class QPushButton;

namespace tolka {

class TFrmOffline : public QWidget {
    Q_OBJECT
public:
    explicit TFrmOffline(QWidget* parent = nullptr);
    void SetReason(const QString& reason);
    QString reason() const { return FReason; }

    QLabel* TitleLabel = nullptr;
    QLabel* ReasonLabel = nullptr;
    QPushButton* RetryButton = nullptr;
    QPushButton* GotoOfflineButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    QString FReason;
};

}  // namespace tolka
