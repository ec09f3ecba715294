/*
 * Decides from the selection's size and the two category flags whether the "Set…" menu is enabled
 * and which tooltip it shows.
 */
#include "live_map/fleet_panel/fleet_selection_actions.h"

namespace vantorel {

namespace {

constexpr int maxSelectedForActions = 100;

} // namespace

SelectedAssetActionsState selectedAssetActions(int selectedCount, bool categoryActionsAvailable, bool categoryBusy)
{
    SelectedAssetActionsState state;
    state.enabled =
        categoryActionsAvailable && !categoryBusy && selectedCount >= 1 && selectedCount <= maxSelectedForActions;
    // Only the upper limit changes the text: 0 selected is disabled yet keeps the normal tooltip,
    // while 101 gets the limit.
    state.tooltip = selectedCount <= maxSelectedForActions
        ? QStringLiteral("Set categories or site for selected assets")
        : QStringLiteral("Select up to 100 assets to set categories or a site.");
    return state;
}

} // namespace vantorel
