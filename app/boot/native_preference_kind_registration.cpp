// The app's synced kinds, registered in one place: each area hands in its kind's rules.
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/sync/map_view_sync_kinds.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_saved_tabs_sync.h"

namespace vantorel {

std::shared_ptr<const NativePreferenceKinds> standardNativePreferenceKinds()
{
    static const std::shared_ptr<const NativePreferenceKinds> kinds = [] {
        auto registered = std::make_shared<NativePreferenceKinds>();
        registered->add(mapFavouriteSyncKind());
        registered->add(history_bookmarks::syncKind());
        registered->add(mapViewSyncKind());
        registered->add(savedTabSetSyncKind());
        return std::shared_ptr<const NativePreferenceKinds>(std::move(registered));
    }();
    return kinds;
}

} // namespace vantorel
