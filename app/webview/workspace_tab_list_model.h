#pragma once

#include "core/keyed_list_model.h"

#include <QList>
#include <QString>

namespace vantorel {

/// What a pane's tab bar shows of one tab.
struct WorkspaceTabRow
{
    QString id;
    QString title;
    bool loading = false;
    QString sessionLabel;
    QString sessionEmail;
    QString sessionColour;
    QString icon;
    bool isWebTab = true;
    bool canRefresh = true;

    const QString& key() const { return id; }
    friend bool operator==(const WorkspaceTabRow&, const WorkspaceTabRow&) = default;
};

/// The tabs of one pane's bar, or of the workspace's focused pane, as a list model for its view.
class WorkspaceTabListModel : public KeyedListModel<WorkspaceTabRow>
{
    Q_OBJECT

public:
    enum Role {
        TabIdRole = Qt::UserRole + 1,
        TitleRole,
        LoadingRole,
        SessionLabelRole,
        SessionEmailRole,
        SessionColourRole,
        IconRole,
        IsWebTabRole,
        CanRefreshRole
    };

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

private:
    QVariant value(const WorkspaceTabRow& row, int role) const override;
};

} // namespace vantorel
