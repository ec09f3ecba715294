#pragma once

#include "boot/native_area_host.h"

namespace vantorel {

class AssetControlPreferencesStore;
class AssetControlSyncHolder;
class NativeAssetControlTabRequest;
struct AssetControlWorkspaceInputs;

/// The tab builders of this app's areas (asset control), registered at the entry.
const NativeAreaTabFactories& standardNativeAreaTabs();

/// What the workspace of an asset-control tab for `request` is given: the boot screen's openers,
/// checks and stores through `host`, the tab's back step and request updates through the
/// context's scope, the shared view settings and sync holder.
AssetControlWorkspaceInputs assetControlTabInputs(NativeAreaHost& host, const NativeAssetControlTabRequest& request,
                                                  const NativeAreaTabContext& context,
                                                  const AssetControlPreferencesStore& viewSettings,
                                                  AssetControlSyncHolder& accountSync);

} // namespace vantorel
