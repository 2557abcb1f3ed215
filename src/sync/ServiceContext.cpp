/*
 * Builds a context: addresses normalised, settings stored, default time-outs, no re-login handler,
 * fresh counter.
 */
#include "sync/ServiceContext.h"

namespace tolka::sync {

ServiceContext MakeServiceContext(const ServiceAddresses& addresses, SettingsCache* settings) {
    ServiceContext c;
    c.addresses = NormalisedAddresses(addresses);
    c.settings = settings;
    return c;
}

}  // namespace tolka::sync
