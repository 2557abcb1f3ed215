#pragma once
// The names settings files, stored rows and log lines know a window, grid or quick-text button by
// are the names they had before the code named them for their role. Such an object carries that
// name as a property; what is stored or logged reads it here.
#include <QString>

class QObject;

namespace tolka {

void SetStoredName(QObject* object, const QString& name);
// The stored name when one was set, otherwise the object name.
QString StoredName(const QObject* object);

}  // namespace tolka
