/*
 * Lets a tab bar's view read rows by role: roleNames() gives the view a name for a role, and
 * value() turns that role back into a field of the row, so "title" leads through TitleRole to
 * row.title. Both lists hold the same nine roles and have to change together.
 */
#include "webview/workspace_tab_list_model.h"

namespace vantorel {

QVariant WorkspaceTabListModel::value(const WorkspaceTabRow& row, int role) const
{
    switch (role) {
    case TabIdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case LoadingRole:
        return row.loading;
    case SessionLabelRole:
        return row.sessionLabel;
    case SessionEmailRole:
        return row.sessionEmail;
    case SessionColourRole:
        return row.sessionColour;
    case IconRole:
        return row.icon;
    case IsWebTabRole:
        return row.isWebTab;
    case CanRefreshRole:
        return row.canRefresh;
    // An unlisted role yields an invalid QVariant, which a view sees as no data.
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkspaceTabListModel::roleNames() const
{
    return {{TabIdRole, "tabId"},
            {TitleRole, "title"},
            {LoadingRole, "loading"},
            {SessionLabelRole, "sessionLabel"},
            {SessionEmailRole, "sessionEmail"},
            {SessionColourRole, "sessionColour"},
            {IconRole, "icon"},
            {IsWebTabRole, "isWebTab"},
            {CanRefreshRole, "canRefresh"}};
}

} // namespace vantorel
