#pragma once

#include "live_map/sync/native_preference_rules.h"

namespace vantorel {

/// The map view document's synced kinds, as the boot wiring registers them with the account
/// sync: a saved view ("view", keyed by its UUID) and a favourite ("favourite", keyed by its
/// asset's scope).
NativePreferenceKind mapViewSyncKind();
NativePreferenceKind mapFavouriteSyncKind();

/// The check of a synced view's "watchlist_rules" (present and not null).
void checkSyncedWatchlistRules(const OrderedJson& rules);

} // namespace vantorel
