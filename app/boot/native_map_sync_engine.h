#pragma once

#include "boot/boot_services.h"

#include <QString>

#include <functional>
#include <memory>

namespace vantorel {

/// The boot screen's factory of account sync engines: a `NativePreferencesSync` for the
/// account whose state file lives under `supportDirectory` and whose exchanges go through the
/// platform client the boot screen made for it.
std::function<std::unique_ptr<MapSyncEngine>(const SavedTabsAccount&, LiveMapApi&)>
nativeMapSyncFactory(std::function<QString()> supportDirectory);

} // namespace vantorel
