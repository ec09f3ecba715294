#pragma once

#include <QString>

namespace vantorel {

/// The "Set…" menu of the multi-selection.
struct SelectedAssetActionsState
{
    bool enabled = false;
    QString tooltip;
};

SelectedAssetActionsState selectedAssetActions(int selectedCount, bool categoryActionsAvailable, bool categoryBusy);

} // namespace vantorel
