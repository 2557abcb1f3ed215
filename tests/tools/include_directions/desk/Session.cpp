// A logic file that includes a subsystem above its own: the include-direction check must refuse it.
#include "desk/Session.h"
#include "dialogs/Search.h"
#include "sales/Lookup.h"
