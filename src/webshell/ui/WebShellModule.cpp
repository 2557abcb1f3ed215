// The online mode's module (libtolka_webshell.so): the only code of the terminal that links the
// web engine. Built into the module only; the program reaches it through kWebShellEntry.
#include "webshell/ui/WebShellLoader.h"
#include "webshell/ui/WebShellWindow.h"

#include <QtGlobal>
#include <type_traits>

extern "C" Q_DECL_EXPORT void tolka_webshell_run(const tolka::sync::ServiceContext& services,
                                                  const std::function<void()>& openDesk) {
    tolka::RunWebShellWindow(services, openDesk);
}

// The entry's type is the one the program calls through.
static_assert(std::is_same_v<decltype(&tolka_webshell_run), tolka::WebShellEntry>);
