#pragma once
// DataModule: the one data module, all of it here. It opens the store, fills the settings cache,
// settles the device identity and hosts the background routines of the terminal by their names;
// the routines themselves live in their subsystems, which install them at start (the sync
// subsystem: InstallSyncRoutines), so this module depends on none of them.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

namespace tolka {

// Update number of this build; the waiter files and the version check compare against it.
// Defined in its own object (store/AppUpdNo.cpp) so a program can be linked with another.
extern const int kAppUpdNo;

// One download or upload of each kind at a time.
struct RunningFlags {
    std::atomic<int> StuffSyncRunning{0};
    std::atomic<int> CustomerSyncRunning{0};
    std::atomic<int> FactorSyncRunning{0};
};
RunningFlags& Running();

class DataModule;

// The routines a subsystem installs. `masterSync` runs one download (table number as in
// MasterTable); `firstLoad` runs the first download in the background and calls
// finishFirstLoad() on the main thread when it ends.
struct DataModuleRoutines {
    std::function<void(DataModule& dm, int table, bool showMsg, QObject* loaderBtn)> masterSync;
    std::function<void(DataModule& dm)> syncFactors;
    std::function<void(DataModule& dm, std::function<bool()> sessionCheck)> firstLoad;
};

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);

    // The start sequence: folders, store, settings, flags. False (after the connection error
    // was shown) when the program cannot run; the caller then ends the program.
    bool DataModuleCreate();
    bool ConnectAndLoadSettings();

    int AppUpdNo = 0;
    std::atomic<qint64> tolkaId{0};
    std::atomic<bool> LoadFirst{false};

    // Background routines (their work lives in the sync subsystem). The downloads return when
    // they have ended; called on the main thread they keep the windows working meanwhile.
    // `loaderBtn` is the button that started one: disabled while it runs.
    void syncCustomers(bool showMsg, QObject* loaderBtn = nullptr);
    void syncStuffs(bool showMsg, QObject* loaderBtn = nullptr);
    void syncStuffDetails(bool showMsg, QObject* loaderBtn = nullptr);
    void syncPosBank(bool showMsg, QObject* loaderBtn = nullptr);
    void syncUsers(bool showMsg, QObject* loaderBtn = nullptr);
    // Starts the factor upload in the background and returns at once.
    void syncFactors();
    // Prints a saved factor on every routed printer (printId 0) or on one Printers row; returns
    // at once, the job runs on a thread of its own (printing subsystem).
    void printFactor(qint64 factorId, qint64 printId);

    // The first download of the shop's data (users, card readers, groups, customers, goods, then
    // the upload), on a background thread; returns at once. LoadFirst holds while it runs, and
    // the status signals say what it does. `sessionCheck` (when set) runs first on that thread:
    // false ends the load before any download. A second call while one runs does nothing.
    void startFirstLoad(std::function<bool()> sessionCheck = nullptr);
    bool firstLoadRunning() const { return firstLoadRunning_; }
    // The first load's end, on the main thread: LoadFirst drops and the upload starts.
    void finishFirstLoad();

    void setRoutines(DataModuleRoutines routines) { routines_ = std::move(routines); }

signals:
    // A download started (texts for the start-up window and the desk) or ended (empty texts).
    void syncStatus(const QString& splashText, const QString& deskText);
    // A download replaced a table: windows reopen what they show of it ("Customers", "Stuff"...).
    void tableReloaded(const QString& table);
    // Factors not yet accepted by the service, after each upload run: still being sent
    // (`pending`) and given up until sent again (`failed`).
    void uploadBacklog(int pending, int failed);
    // The first download has ended (whatever its outcome).
    void firstLoadEnded();

private:
    void runMasterSync(int table, bool showMsg, QObject* loaderBtn);
    std::atomic<bool> firstLoadRunning_{false};
    DataModuleRoutines routines_;
};

// The program-wide data module, set by the program at start.
DataModule* DataModuleInstance();
void SetDataModuleInstance(DataModule* dm);

}  // namespace tolka
