/*
 * Keeps an object's stored name in a dynamic property and reads it back, falling back on the
 * object name.
 */
#include "common/StoredName.h"

#include <QObject>
#include <QVariant>

namespace tolka {

namespace {
constexpr char kStoredName[] = "storedName";
}

void SetStoredName(QObject* object, const QString& name) { object->setProperty(kStoredName, name); }

QString StoredName(const QObject* object) {
    const QVariant stored = object->property(kStoredName);
    // A property set to "" is still valid, so "" is returned rather than the object name.
    return stored.isValid() ? stored.toString() : object->objectName();
}

}  // namespace tolka
