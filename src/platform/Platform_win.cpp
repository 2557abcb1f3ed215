/*
 * Windows versions of the platform calls: a named mutex serves as the single-instance lock, and
 * the computer name, roaming folder, keyboard switch and beep come from system calls.
 */
#include "platform/Platform.h"

#include <windows.h>
#include <shlobj.h>

namespace tolka::platform {

struct SingleInstanceLock::Impl {
    HANDLE mutex = nullptr;
    bool owned = false;
};

SingleInstanceLock::SingleInstanceLock() : d(std::make_unique<Impl>()) {}

// Never released explicitly: the system releases the mutex when the process ends.
SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryAcquire(const QString& name) {
    if (d->owned) return true;
    // No "Global\\" prefix: one copy per logon session.
    d->mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (!d->mutex) return false;
    // A zero timeout only tests the mutex; WAIT_ABANDONED means its last owner ended without
    // releasing it, and ownership still passes to this process.
    const DWORD r = ::WaitForSingleObject(d->mutex, 0);
    d->owned = (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED);
    return d->owned;
}

bool SingleInstanceLock::held() const { return d->owned; }

QString ComputerName() {
    wchar_t buf[16] = {};
    DWORD len = 16;
    // len goes in as the buffer size in characters and comes back as the name's length without the
    // terminator.
    if (!::GetComputerNameW(buf, &len)) return {};
    return QString::fromWCharArray(buf, int(len));
}

QString RoamingAppDataDir() {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path)))
        return QString::fromWCharArray(path);
    return {};
}

bool ActivatePersianKeyboard() {
    return ::LoadKeyboardLayoutW(L"00000429", KLF_ACTIVATE) != nullptr;
}

void Beep() { ::MessageBeep(MB_OK); }

}  // namespace tolka::platform
