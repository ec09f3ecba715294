#pragma once

#include "core/keyed_list_model.h"
#include "live_map/controls/map_options_menu.h"
#include "live_map/controls/map_toolbar.h"

#include <QList>
#include <QString>

namespace vantorel {

/// One toolbar control as its delegate reads it; keyed by the control, so a press on a button
/// survives a change of the toolbar's inputs.
struct MapToolbarRow
{
    Q_GADGET
    Q_PROPERTY(QString control MEMBER control)
    Q_PROPERTY(QString buttonKey MEMBER buttonKey)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString tooltip MEMBER tooltip)
    Q_PROPERTY(bool usable MEMBER usable)
    Q_PROPERTY(int badge MEMBER badge)

public:
    QString control;
    QString buttonKey;
    QString icon;
    QString tooltip;
    bool usable = true;
    int badge = 0;

    const QString& key() const { return control; }
    friend bool operator==(const MapToolbarRow&, const MapToolbarRow&) = default;
};

using MapToolbarRowModel = KeyedListModel<MapToolbarRow>;

/// One options menu entry as its delegate reads it.
struct MapMenuRow
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString entryKey MEMBER entryKey)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool usable MEMBER usable)
    Q_PROPERTY(bool checked MEMBER checked)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(QString value MEMBER value)

public:
    /// Unique in the menu: the entry's key where it has one, else what it is and does.
    QString rowKey;
    QString kind;
    QString label;
    QString entryKey;
    QString icon;
    bool usable = true;
    bool checked = false;
    QString action;
    QString value;

    const QString& key() const { return rowKey; }
    friend bool operator==(const MapMenuRow&, const MapMenuRow&) = default;
};

using MapMenuRowModel = KeyedListModel<MapMenuRow>;

QString mapToolbarControlName(MapToolbarControl control);
QString mapMenuEntryKindName(MapMenuEntryKind kind);
QList<MapToolbarRow> mapToolbarRows(const QList<MapToolbarButton>& buttons);
QList<MapMenuRow> mapMenuRows(const QList<MapMenuEntry>& entries);

} // namespace vantorel
