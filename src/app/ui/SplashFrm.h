#pragma once
// TSplashFrm: the start-up window and the program's main window. Closing it ends the program.
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tolka {

class TSplashFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashFrm(QWidget* parent = nullptr);

    bool updForce = false;

    QLabel* StatusLabel = nullptr;
    QProgressBar* Indicator = nullptr;
    QToolButton* RefreshButton = nullptr;
    QLabel* Picture = nullptr;
    QPlainTextEdit* NotesBox = nullptr;
    QWidget* ButtonPanel = nullptr;
    QPushButton* DownloadButton = nullptr;
    QPushButton* SettingsButton = nullptr;
    QPushButton* OfflineButton = nullptr;
    QPushButton* OnlineButton = nullptr;
    QWidget* DownloadPanel = nullptr;

    // Shares the button panel between the visible buttons, download first from the left.
    void LayoutButtons();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

}  // namespace tolka
