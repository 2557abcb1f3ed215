#pragma once
// A failed step of the store, reported one way wherever it happens: the desk's operations and
// every dialog's work on the store. Nothing of the store's failure leaves a window's slot as an
// exception: through a dialog's event loop it would end the program and lose the open invoice.
#include "common/StoredName.h"

#include <QObject>
#include <QString>
#include <exception>

namespace tolka {

// The error box's text.
inline QString StoreFailureText() { return QStringLiteral("عملیات با خطا مواجه شد"); }

// Logs "<window> <operation>> <error>" and shows the error box; returns the text shown.
QString ReportStoreFailure(const QString& window, const char* operation, const std::exception& e);

// Runs a window's step on the store; a failure is reported as above (the window by its stored
// name) and the step returns false. The window stays as the steps that succeeded left it.
template <typename F>
bool GuardStoreStep(const QObject* window, const char* operation, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        ReportStoreFailure(window ? StoredName(window) : QString(), operation, e);
        return false;
    }
}

}  // namespace tolka
