#pragma once
// Window tests reach a window's widgets by their object names, never through its members.
#include <QtTest>
#include <QtWidgets>

namespace tolka::test {

template <typename T>
T* W(QObject* root, const char* name) {
    T* found = root->findChild<T*>(QLatin1String(name));
    if (!found) qFatal("no child named %s", name);
    return found;
}

}  // namespace tolka::test

using tolka::test::W;
