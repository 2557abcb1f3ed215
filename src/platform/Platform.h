#pragma once
// What differs per operating system. The Linux implementation is built and tested here; the
// Windows one implements the same interface with the system's own calls.
#include <QString>
#include <memory>

namespace tolka::platform {

// One running copy per user session. Held until the process ends; the system frees it when the
// process dies, so a killed copy never blocks the next start.
class SingleInstanceLock {
public:
    SingleInstanceLock();
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this process now holds the lock named `name` (also when a dead copy left it).
    bool tryAcquire(const QString& name);
    bool held() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The computer's name, or an empty text when it cannot be read.
QString ComputerName();

// The user's roaming application-data folder.
QString RoamingAppDataDir();

// Activates the Persian keyboard layout; false where the platform has no such switch.
bool ActivatePersianKeyboard();

// The system's short attention sound.
void Beep();

}  // namespace tolka::platform
