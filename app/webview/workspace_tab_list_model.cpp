#include "webview/workspace_tab_list_model.h"

#include <QSet>

namespace vantorel {

int WorkspaceTabListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WorkspaceTabListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const WorkspaceTabRow& row = m_rows.at(index.row());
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

int WorkspaceTabListModel::indexOf(const QString& id, int from) const
{
    for (int i = from; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return i;
    return -1;
}

void WorkspaceTabListModel::setRows(const QList<WorkspaceTabRow>& rows)
{
    const int countBefore = rowCount();
    QSet<QString> wanted;
    for (const WorkspaceTabRow& row : rows)
        wanted.insert(row.id);
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        if (!wanted.contains(m_rows.at(i).id)) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    // Row by row: the tab is here already, further down (moved up), or new (inserted).
    for (int i = 0; i < rows.size(); ++i) {
        const WorkspaceTabRow& row = rows.at(i);
        const int at = indexOf(row.id, i);
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, row);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        if (m_rows.at(i) != row) {
            m_rows[i] = row;
            emit dataChanged(index(i), index(i));
        }
    }
    if (rowCount() != countBefore)
        emit countChanged();
}

} // namespace vantorel
