#pragma once

#include "boot/native_area_host.h"

namespace vantorel {

/// The tab builders of this app's areas (asset control), registered at the entry.
const NativeAreaTabFactories& standardNativeAreaTabs();

} // namespace vantorel
