#pragma once
// Config.ini: every value K lives as key K inside a section of its own name K.
#include <QString>

namespace tolka {

// The stored text, or the empty text when the key (or the file) is absent.
QString ReadConfigValue(const QString& path, const QString& name);
// Creates the file or section when needed; failures are ignored, as callers expect.
void WriteConfigValue(const QString& path, const QString& name, const QString& value);

// Typed reads of Config.ini in AppDir: the key's default when it is missing or not a number.
int ReadConfigInt(const QString& name, int def);
// "-1" (or any non-zero number, or "true") is true; "0" is false.
bool ReadConfigBool(const QString& name, bool def);

}  // namespace tolka
