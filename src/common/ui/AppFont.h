#pragma once
#include <QString>

namespace tolka {
// The bundled Persian font's family (its Farsi-digits build).
QString HouseFontFamily();

// Registers the bundled Persian font and maps the requested families onto it.
void LoadBundledFonts();

// Installs Qt's Persian translation (standard buttons, input dialogs, text-box menus), once.
// False when the system has none.
bool LoadQtPersianTexts();
}
