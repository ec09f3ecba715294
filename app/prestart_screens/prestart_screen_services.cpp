/*
 * Supplies the pre-start screens with their shared services. standard() leaves the clock null,
 * which clockOrSystem() resolves to the system clock at each call, and keeps only the address of
 * the network manager, so the caller retains its ownership.
 */
#include "prestart_screens/prestart_screen_services.h"

#include "branding/brand.h"
#include "config.h"
#include "core/clock.h"
#include "platform/environment_storage.h"

namespace vantorel {

Clock& PrestartScreenServices::clockOrSystem() const
{
    return clock ? *clock : Clock::system();
}

PrestartScreenServices PrestartScreenServices::standard(QNetworkAccessManager& network)
{
    PrestartScreenServices services;
    services.network = &network;
    services.documentsDirectory = [] { return environmentDocumentsDirectory(); };
    services.supportDirectory = [] { return environmentSupportDirectory(); };
    services.platformOrigin = QUrl(VantorelConfig::platformOrigin());
    services.brandName = Brand::current().displayName();
    return services;
}

} // namespace vantorel
