/*
 * Holds the rules for which columns the fleet table shows, in what order and how wide, as
 * functions that keep no changing state. Lists and widths given from outside are normalised first:
 * unknown ids drop out, the identity columns move to the front and widths are clamped to a range.
 * Reordering and pinning treat the identity columns apart from the others. Column widths are
 * unscaled here, except in the pinning, which takes them in the unit of its caller's width
 * function.
 */
#include "live_map/fleet/map_fleet_table_layout.h"

#include "live_map/fleet/map_fleet_columns.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vantorel {

double mapFleetMinimumColumnWidth(const QString& id)
{
    if (id == QLatin1String("reference") || id == QLatin1String("name"))
        return 112;
    if (id == QLatin1String("address"))
        return 150;
    if (id == QLatin1String("status") || id.startsWith(QLatin1String("gauge:")))
        return 130;
    return 88;
}

double mapFleetColumnWidth(const QString& id)
{
    static const QHash<QString, double> widths{
        {QStringLiteral("reference"), 150}, {QStringLiteral("name"), 150},      {QStringLiteral("site"), 150},
        {QStringLiteral("client"), 150},    {QStringLiteral("serial"), 150},    {QStringLiteral("category"), 150},
        {QStringLiteral("status"), 185},    {QStringLiteral("recorded"), 185},  {QStringLiteral("address"), 270},
        {QStringLiteral("speed"), 100},     {QStringLiteral("voltage"), 100},   {QStringLiteral("battery"), 100},
        {QStringLiteral("signal"), 100},    {QStringLiteral("heading"), 100},   {QStringLiteral("fuel"), 170},
        {QStringLiteral("gps"), 130},       {QStringLiteral("ignition"), 105},  {QStringLiteral("movement"), 105},
        {QStringLiteral("latitude"), 125},  {QStringLiteral("longitude"), 125},
    };
    // Gauge ids share a prefix and are matched by it, as a fixed table could not list them.
    if (id.startsWith(QLatin1String("gauge:")))
        return 190;
    // A column without an entry, such as "reported", gets 140.
    return widths.value(id, 140);
}

const QStringList& mapFleetDefaultColumns()
{
    static const QStringList ids{QStringLiteral("reference"), QStringLiteral("name"),  QStringLiteral("status"),
                                 QStringLiteral("reported"),  QStringLiteral("speed"), QStringLiteral("voltage"),
                                 QStringLiteral("site"),      QStringLiteral("fuel"),  QStringLiteral("battery"),
                                 QStringLiteral("signal"),    QStringLiteral("gps")};
    return ids;
}

bool isMapFleetIdentityColumn(const QString& id)
{
    return id == QLatin1String("reference") || id == QLatin1String("name");
}

QStringList normaliseMapFleetTableColumns(const QStringList& ids)
{
    QStringList valid;
    QSet<QString> seen;
    for (const QString& id : ids) {
        // The first of several equal ids keeps its place.
        if (seen.contains(id) || !isMapFleetColumnId(id))
            continue;
        seen.insert(id);
        valid.append(id);
    }
    if (valid.isEmpty())
        return mapFleetDefaultColumns();
    QStringList result;
    // This fixed order puts "reference" before "name" however they were given: speed, name, speed,
    // reference becomes reference, name, speed.
    for (const QLatin1String identity : {QLatin1String("reference"), QLatin1String("name")}) {
        if (seen.contains(identity))
            result.append(identity);
    }
    for (const QString& id : std::as_const(valid)) {
        if (!isMapFleetIdentityColumn(id))
            result.append(id);
    }
    return result;
}

QMap<QString, double> normaliseMapFleetColumnWidths(const QMap<QString, double>& widths)
{
    QMap<QString, double> result;
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        // An infinite width is dropped rather than clamped, so the column falls back to its
        // default width.
        if (!isMapFleetColumnId(it.key()) || !std::isfinite(it.value()))
            continue;
        result.insert(it.key(),
                      std::clamp(it.value(), mapFleetMinimumColumnWidth(it.key()), mapFleetMaximumColumnWidth));
    }
    return result;
}

double constrainMapFleetColumnWidth(const QString& id, double width)
{
    // Checked before the clamp, which would let a NaN through. For "speed", 50 becomes 88 and 700
    // becomes 640.
    const double usable = std::isfinite(width) ? width : mapFleetColumnWidth(id);
    return std::clamp(usable, mapFleetMinimumColumnWidth(id), mapFleetMaximumColumnWidth);
}

QStringList reorderMapFleetColumn(const QStringList& ids, const QString& moved, const QString& target, bool after)
{
    QStringList result = normaliseMapFleetTableColumns(ids);
    if (moved == target || isMapFleetIdentityColumn(moved) || isMapFleetIdentityColumn(target)
        || !result.contains(moved) || !result.contains(target))
        return result;
    // Removed first, so the target's index is that of the shortened list. Moving speed after fuel
    // in speed, site, fuel leaves site, fuel; fuel is at 1, so speed goes in at 2.
    result.removeOne(moved);
    result.insert(result.indexOf(target) + (after ? 1 : 0), moved);
    return result;
}

QStringList pinnedMapFleetColumns(const QStringList& ids, const std::function<double(const QString&)>& width,
                                  double viewportWidth)
{
    QStringList pinned;
    double total = 0;
    for (const QLatin1String identity : {QLatin1String("reference"), QLatin1String("name")}) {
        if (!ids.contains(identity))
            continue;
        total += width(identity);
        // At least 96 pixels stay free for the scrolling columns. With both columns 150 wide, a
        // viewport of 400 allows 304 and pins both, while 390 allows 294 and pins only the
        // reference. The loop stops at the first that does not fit, so the name is not pinned past
        // an unpinned reference.
        if (total > viewportWidth - 96)
            break;
        pinned.append(identity);
    }
    return pinned;
}

double mapFleetTableScale(double scaledFourteen)
{
    // 21 px gives 1.5; 12 px would give less than 1 and is held at 1.
    return std::max(1.0, scaledFourteen / 14);
}

double mapFleetTableRowHeight(double scale)
{
    // At scale 1 the sum is 40, so the floor of 44 applies; at 1.5 it is 49.
    return std::max(44.0, 18 * scale + 22);
}

} // namespace vantorel
