#pragma once
// TFrmOffline: the notice shown when the online mode cannot be reached. One exists from program
// start; the web shell shows it with the reason and wires its retry and "GOTO Offline Vesk".
#include <QWidget>

class QLabel;
class QPushButton;

namespace tolka {

class TFrmOffline : public QWidget {
    Q_OBJECT
public:
    explicit TFrmOffline(QWidget* parent = nullptr);
    ~TFrmOffline() override;
    void SetReason(const QString& reason);
    QString reason() const { return FReason; }

    // The program's offline window (the last one created and not yet destroyed), or nullptr.
    static TFrmOffline* instance();

    QLabel* TitleLabel = nullptr;
    QLabel* ReasonLabel = nullptr;
    QPushButton* RetryButton = nullptr;
    QPushButton* GotoOfflineButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    QString FReason;
};

}  // namespace tolka
