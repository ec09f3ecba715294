#pragma once

#include "core/keyed_list_model.h"

#include <QObject>
#include <QRectF>
#include <QString>

namespace vantorel {

/// One pane as the surface draws it: the whole pane rect (header strip included) and the
/// height of its header strip.
struct WorkspaceSurfacePaneRow
{
    Q_GADGET
    Q_PROPERTY(QString paneId MEMBER id)
    Q_PROPERTY(bool focused MEMBER focused)
    Q_PROPERTY(bool empty MEMBER empty)
    Q_PROPERTY(QRectF paneRect MEMBER rect)
    Q_PROPERTY(double headerHeight MEMBER headerHeight)

public:
    QString id;
    bool focused = false;
    /// The pane has no selected tab, so its content area is a drop area of its own.
    bool empty = false;
    QRectF rect;
    double headerHeight = 0;

    const QString& key() const { return id; }
    friend bool operator==(const WorkspaceSurfacePaneRow&, const WorkspaceSurfacePaneRow&) = default;
};

/// One divider handle between the two children of a split.
struct WorkspaceSurfaceDividerRow
{
    Q_GADGET
    Q_PROPERTY(QString splitId MEMBER id)
    Q_PROPERTY(bool horizontal MEMBER horizontal)
    Q_PROPERTY(QRectF dividerRect MEMBER rect)
    Q_PROPERTY(double ratio MEMBER ratio)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)
    Q_PROPERTY(QString accessibleValue MEMBER accessibleValue)

public:
    QString id;
    bool horizontal = true;
    QRectF rect;
    double ratio = 0.5;
    QString accessibleName;
    QString accessibleValue;

    const QString& key() const { return id; }
    friend bool operator==(const WorkspaceSurfaceDividerRow&, const WorkspaceSurfaceDividerRow&) = default;
};

/// The slot of one tab: where its content is laid out and whether it is shown.
struct WorkspaceSurfaceSlotRow
{
    Q_GADGET
    Q_PROPERTY(QString tabId MEMBER id)
    Q_PROPERTY(QString paneId MEMBER paneId)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(bool focused MEMBER focused)
    Q_PROPERTY(QRectF slotRect MEMBER rect)
    Q_PROPERTY(QObject* tabContent MEMBER content)

public:
    QString id;
    /// The pane that shows the tab; empty while it is hidden.
    QString paneId;
    bool shown = false;
    bool focused = false;
    QRectF rect;
    /// A web tab's view item, or a native tab's content object.
    QObject* content = nullptr;

    const QString& key() const { return id; }
    friend bool operator==(const WorkspaceSurfaceSlotRow&, const WorkspaceSurfaceSlotRow&) = default;
};

using WorkspaceSurfacePaneModel = KeyedListModel<WorkspaceSurfacePaneRow>;
using WorkspaceSurfaceDividerModel = KeyedListModel<WorkspaceSurfaceDividerRow>;
using WorkspaceSurfaceSlotModel = KeyedListModel<WorkspaceSurfaceSlotRow>;

} // namespace vantorel
