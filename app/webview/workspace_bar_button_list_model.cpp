/*
 * Maps each field of a title bar button row to a role number, and each role number to the name a
 * QML delegate reads, so a role has to stand in both functions to reach the view.
 */
#include "webview/workspace_bar_button_list_model.h"

namespace vantorel {

QVariant WorkspaceBarButtonListModel::value(const WorkspaceBarButtonRow& row, int role) const
{
    switch (role) {
    case ObjectNameRole:
        return row.objectName;
    case ActionRole:
        return row.action;
    case IconRole:
        return row.icon;
    case TooltipRole:
        return row.tooltip;
    case LabelRole:
        return row.label;
    case BadgeRole:
        return row.badge;
    case SelectedRole:
        return row.selected;
    default:
        // A role outside the list gives an invalid QVariant.
        return {};
    }
}

QHash<int, QByteArray> WorkspaceBarButtonListModel::roleNames() const
{
    return {{ObjectNameRole, "buttonName"},  {ActionRole, "buttonAction"}, {IconRole, "buttonIcon"},
            {TooltipRole, "buttonTooltip"},  {LabelRole, "buttonLabel"},   {BadgeRole, "buttonBadge"},
            {SelectedRole, "buttonSelected"}};
}

} // namespace vantorel
