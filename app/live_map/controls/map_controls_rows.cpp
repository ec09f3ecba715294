/*
 * Converts toolbar buttons and options menu entries into rows for the keyed list models, with enum
 * values written out as strings. A row's key is its identity when the list is built again: toolbar
 * rows use the control's name, and menu rows get a key that is worked out here and made unique
 * within the menu.
 */
#include "live_map/controls/map_controls_rows.h"

#include <QSet>

namespace vantorel {

QString mapToolbarControlName(MapToolbarControl control)
{
    switch (control) {
    case MapToolbarControl::fleetStatus:
        return QStringLiteral("fleetStatus");
    case MapToolbarControl::mapOptions:
        return QStringLiteral("mapOptions");
    // This name differs from its enumerator, so code that matches on it must use "search".
    case MapToolbarControl::searchFleet:
        return QStringLiteral("search");
    case MapToolbarControl::savedViews:
        return QStringLiteral("savedViews");
    case MapToolbarControl::connection:
        return QStringLiteral("connection");
    case MapToolbarControl::refresh:
        return QStringLiteral("refresh");
    case MapToolbarControl::syncIndicator:
        return QStringLiteral("syncIndicator");
    }
    // Reached only by a value without a case above; the switch has no default, which lets
    // compilers warn about a forgotten enumerator.
    return {};
}

QString mapMenuEntryKindName(MapMenuEntryKind kind)
{
    switch (kind) {
    case MapMenuEntryKind::heading:
        return QStringLiteral("heading");
    case MapMenuEntryKind::separator:
        return QStringLiteral("separator");
    case MapMenuEntryKind::choice:
        return QStringLiteral("choice");
    case MapMenuEntryKind::item:
        return QStringLiteral("item");
    }
    return {};
}

QList<MapToolbarRow> mapToolbarRows(const QList<MapToolbarButton>& buttons)
{
    QList<MapToolbarRow> rows;
    // The control's name is the row key, so `buttons` should hold each control at most once.
    for (const MapToolbarButton& button : buttons)
        rows.append({.control = mapToolbarControlName(button.control),
                     .buttonKey = button.key,
                     .icon = button.icon,
                     .tooltip = button.tooltip,
                     .usable = button.enabled,
                     .badge = button.badge});
    return rows;
}

QList<MapMenuRow> mapMenuRows(const QList<MapMenuEntry>& entries)
{
    QList<MapMenuRow> rows;
    QSet<QString> taken;
    for (const MapMenuEntry& entry : entries) {
        const QString kind = mapMenuEntryKindName(entry.kind);
        const QString action = mapMenuActionName(entry.action);
        // A label that changes with the state ("Focus map", "Restore panels") is no part of it.
        QString key = !entry.key.isEmpty()            ? entry.key
            : entry.kind == MapMenuEntryKind::heading ? kind + u'-' + entry.label
            : entry.action != MapMenuAction::none     ? kind + u'-' + action + u'-' + entry.value
                                                      : kind;
        // Suffixes are added to the unchanged base, so three entries with the key "separator"
        // become "separator", "separator-2" and "separator-3", not "separator-2-3". The numbers
        // follow entry order: a further equal entry placed earlier renumbers those after it.
        const QString base = key;
        for (int n = 2; taken.contains(key); ++n)
            key = base + u'-' + QString::number(n);
        taken.insert(key);
        rows.append({.rowKey = key,
                     .kind = kind,
                     .label = entry.label,
                     .entryKey = entry.key,
                     .icon = entry.icon,
                     .usable = entry.enabled,
                     .checked = entry.checked,
                     .action = action,
                     .value = entry.value});
    }
    return rows;
}

} // namespace vantorel
