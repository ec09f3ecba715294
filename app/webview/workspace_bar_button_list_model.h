#pragma once

#include "core/keyed_list_model.h"

#include <QString>

namespace vantorel {

/// One button of a row of the title bar: a native area's shortcut or a page's header button.
/// Its roles are named apart from the button item's own properties, which a delegate cannot
/// declare again.
struct WorkspaceBarButtonRow
{
    Q_GADGET
    Q_PROPERTY(QString buttonName MEMBER objectName)
    Q_PROPERTY(QString buttonAction MEMBER action)
    Q_PROPERTY(QString buttonIcon MEMBER icon)
    Q_PROPERTY(QString buttonTooltip MEMBER tooltip)
    Q_PROPERTY(QString buttonLabel MEMBER label)
    Q_PROPERTY(QString buttonBadge MEMBER badge)
    Q_PROPERTY(bool buttonSelected MEMBER selected)

public:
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
using WorkspaceBarButtonListModel = KeyedListModel<WorkspaceBarButtonRow>;

} // namespace vantorel
