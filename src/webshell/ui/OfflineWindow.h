#pragma once
// OfflineWindow: the notice shown when the online mode cannot be reached. One exists from program
// start; the web shell shows it with the reason and wires its retry and "GOTO Offline Vesk".
#include <QWidget>

class QLabel;
class QPushButton;

namespace tolka {

class OfflineWindow : public QWidget {
    Q_OBJECT
public:
    explicit OfflineWindow(QWidget* parent = nullptr);
    ~OfflineWindow() override;
    void SetReason(const QString& reason);
    QString reason() const { return reason_; }

    // The program's offline window (the last one created and not yet destroyed), or nullptr.
    static OfflineWindow* instance();

    QLabel* titleLabel = nullptr;
    QLabel* reasonLabel = nullptr;
    QPushButton* retryButton = nullptr;
    QPushButton* gotoOfflineButton = nullptr;
    QPushButton* closeButton = nullptr;

private:
    QString reason_;
};

}  // namespace tolka
