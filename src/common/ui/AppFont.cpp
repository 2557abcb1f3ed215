#include "common/ui/AppFont.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

// Resources of a static library must be registered by name, outside any namespace.
static void initFontResources() { Q_INIT_RESOURCE(fonts); }

namespace tolka {

QString HouseFontFamily() { return QStringLiteral("Vazirmatn FD"); }

void LoadBundledFonts() {
    initFontResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-FD-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazirmatn-FD-Bold.ttf"));
    const QString family = HouseFontFamily();
    // The designed families are not shipped; they fall back to the bundled one.
    QFont::insertSubstitution(QStringLiteral("IRANYekanXFaNum"), family);
    QFont::insertSubstitution(QStringLiteral("B Yekan"), family);
    QFont::insertSubstitution(QStringLiteral("Vazirmatn"), family);
    QFont f(family);
    f.setPointSize(10);
    QGuiApplication::setFont(f);
}

bool LoadQtPersianTexts() {
    static QTranslator* qtTexts = nullptr;
    if (qtTexts || !qApp) return qtTexts != nullptr;
    auto* t = new QTranslator(qApp);
    // Debian ships Qt's own translations apart (qt6-translations-l10n); without them the
    // program's dialogs still carry their own Persian buttons.
    if (!t->load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    qtTexts = t;
    return true;
}

}  // namespace tolka
