#pragma once

namespace tolka {
// Registers the bundled Persian font and maps the requested families onto it.
void LoadBundledFonts();
}
