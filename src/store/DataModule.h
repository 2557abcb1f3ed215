#pragma once
// TDataModule1: the one data module. It opens the store, fills the settings cache, settles the
// device identity and hosts the background routines of the terminal by their names; the
// routines themselves live in their subsystems and are reached through here.
#include <QObject>
#include <QString>
#include <atomic>

namespace tolka {

// Update number of this build; the waiter files and the version check compare against it.
constexpr int kAppUpdNo = TOLKA_APP_UPD_NO;

// One download or upload of each kind at a time.
struct RunningFlags {
    std::atomic<int> StuffSyncRunning{0};
    std::atomic<int> CustomerSyncRunning{0};
    std::atomic<int> FactorSyncRunning{0};
    std::atomic<int> ReloginCount{0};
};
RunningFlags& Running();

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(QObject* parent = nullptr);

    // The start sequence: folders, store, settings, flags. False (after the connection error
    // was shown) when the program cannot run; the caller then ends the program.
    bool DataModuleCreate();
    bool ConnectAndLoadSettings();

    int AppUpdNo = 0;
    std::atomic<qint64> tolkaId{0};
    std::atomic<bool> LoadFirst{false};
};

// The program-wide data module, set by the program at start.
TDataModule1* DataModule1();
void SetDataModule1(TDataModule1* dm);

}  // namespace tolka
