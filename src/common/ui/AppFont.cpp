#include "common/ui/AppFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

// Resources of a static library must be registered by name, outside any namespace.
static void initFontResources() { Q_INIT_RESOURCE(fonts); }

namespace tolka {

void LoadBundledFonts() {
    initFontResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-Bold.ttf"));
    const QString family = QStringLiteral("Vazirmatn");
    // The designed families are not shipped; they fall back to the bundled one.
    QFont::insertSubstitution(QStringLiteral("IRANYekanXFaNum"), family);
    QFont::insertSubstitution(QStringLiteral("B Yekan"), family);
    QFont f(family);
    f.setPointSize(10);
    QGuiApplication::setFont(f);
}

}  // namespace tolka
