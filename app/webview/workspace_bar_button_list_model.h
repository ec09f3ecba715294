#pragma once

#include "core/keyed_list_model.h"

#include <QString>

namespace vantorel {

/// One button of a row of the title bar: a native area's shortcut or a page's header button.
struct WorkspaceBarButtonRow
{
    QString objectName;
    /// What the bar's action call is given: the area's kind, or the header button's action.
    QString action;
    /// Empty for a button that shows its label instead.
    QString icon;
    QString tooltip;
    QString label;
    QString badge;
    bool selected = false;

    const QString& key() const { return objectName; }
    friend bool operator==(const WorkspaceBarButtonRow&, const WorkspaceBarButtonRow&) = default;
};

/// A row of title bar buttons as a list model for its view.
class WorkspaceBarButtonListModel : public KeyedListModel<WorkspaceBarButtonRow>
{
    Q_OBJECT

public:
    // Named apart from the button item's own properties, which a delegate cannot redeclare.
    enum Role {
        ObjectNameRole = Qt::UserRole + 1,
        ActionRole,
        IconRole,
        TooltipRole,
        LabelRole,
        BadgeRole,
        SelectedRole
    };

    using KeyedListModel::KeyedListModel;

    QHash<int, QByteArray> roleNames() const override;

private:
    QVariant value(const WorkspaceBarButtonRow& row, int role) const override;
};

} // namespace vantorel
