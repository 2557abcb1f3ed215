#pragma once
// The online mode's door in the program. The web shell and its browser (Qt WebEngine) live in a
// module beside the program (platform::WebShellModuleFileName()), loaded the first time the
// web shell opens: a start, and a day spent at the offline desk, never load the web engine.
// The module uses the program's own copies of the terminal's code (the program exports them).
#include "sync/ServiceContext.h"

#include <QString>
#include <functional>

namespace tolka {

// 1 while the online mode is the chosen mode: the start-up window sets it (and defines it),
// "GOTO Offline Vesk" clears it; the shell's load and process events act only while it is 1.
extern int webShellActive;

// What converted drafts are printed with (printFactor with printId 0); set by the program.
void SetWebDraftPrinter(std::function<void(qint64 factorId)> print);
const std::function<void(qint64 factorId)>& WebDraftPrinter();

// The module's one entry, exported under kWebShellEntry: the web shell modally; when the
// cashier switched to the desk from it, the desk (`openDesk`) once the shell has closed.
using WebShellEntry = void (*)(const sync::ServiceContext& services, const std::function<void()>& openDesk);
inline constexpr char kWebShellEntry[] = "tolka_webshell_run";

// The module beside the running program.
QString WebShellModulePath();
// The module's entry, loading it the first time (it stays loaded); nullptr with the loader's
// reason when the file is missing, is no library of this build, or lacks the entry.
WebShellEntry LoadWebShellModule(const QString& path, QString* error);

// The online button: loads the module and runs its entry. A module that does not load is said
// in an error box (and logged with the reason); the start-up window then offers the desk as before.
void RunWebShell(const sync::ServiceContext& services, const std::function<void()>& openDesk,
                 const QString& modulePath = WebShellModulePath());

}  // namespace tolka
