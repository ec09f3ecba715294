#include "live_map/fleet/map_fleet_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantorel {

namespace {

// A sort value made ready for comparing: texts lower-cased once, with their first four
// characters packed into one number so most comparisons never reach the text.
struct SortKey
{
    enum Kind {
        none,
        number,
        text,
        fuel
    };
    Kind kind = none;
    double value = 0;
    quint64 prefix = 0;
    QString lower;
    MapFleetFuelSortValue fuelValue;
};

quint64 prefixOf(const QString& text)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < text.size() ? text[i].unicode() : 0);
    return prefix;
}

SortKey textKey(const QString& text)
{
    SortKey key;
    if (text.trimmed().isEmpty())
        return key;
    key.kind = SortKey::text;
    key.lower = text.toLower();
    key.prefix = prefixOf(key.lower);
    return key;
}

SortKey keyOf(const MapFleetSortValue& value)
{
    SortKey key;
    if (const double* number = std::get_if<double>(&value)) {
        if (std::isfinite(*number)) {
            key.kind = SortKey::number;
            key.value = *number;
        }
    } else if (const QString* text = std::get_if<QString>(&value)) {
        key = textKey(*text);
    } else if (const MapFleetFuelSortValue* fuel = std::get_if<MapFleetFuelSortValue>(&value)) {
        key.kind = SortKey::fuel;
        key.fuelValue = *fuel;
    }
    return key;
}

// A fuel value read as text, for the comparison with a value of another kind.
SortKey asText(const SortKey& key)
{
    if (key.kind == SortKey::fuel)
        return textKey(QString::number(key.fuelValue.value) + key.fuelValue.unit);
    if (key.kind == SortKey::number)
        return textKey(QString::number(key.value));
    return key;
}

int compareTexts(const SortKey& a, const SortKey& b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    const int result = a.lower.compare(b.lower);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int compareValues(const SortKey& a, const SortKey& b)
{
    if (a.kind == SortKey::fuel && b.kind == SortKey::fuel)
        return a.fuelValue.compareTo(b.fuelValue);
    if (a.kind == SortKey::number && b.kind == SortKey::number)
        return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    if (a.kind == SortKey::number && b.kind == SortKey::text)
        return -1;
    if (a.kind == SortKey::text && b.kind == SortKey::number)
        return 1;
    if (a.kind == SortKey::text && b.kind == SortKey::text)
        return compareTexts(a, b);
    return compareTexts(asText(a), asText(b));
}

int compareKeys(const SortKey& a, const SortKey& b, bool ascending)
{
    if (a.kind == SortKey::none || b.kind == SortKey::none) {
        if (a.kind == b.kind)
            return 0;
        return a.kind == SortKey::none ? 1 : -1; // missing values last in both directions
    }
    const int result = compareValues(a, b);
    return ascending ? result : -result;
}

QString columnOrReference(const QString& sortColumn)
{
    return isMapFleetColumnId(sortColumn) ? sortColumn : QStringLiteral("reference");
}

int compareIds(const LiveMapAsset& a, const LiveMapAsset& b)
{
    const int result = a.assetId().compare(b.assetId());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace

int compareFleetAssets(const LiveMapAsset& a, const LiveMapAsset& b, const QString& sortColumn, bool ascending,
                       const MapFleetLookups& lookups, qint64 nowMs)
{
    const QString column = columnOrReference(sortColumn);
    const int result = compareKeys(keyOf(mapFleetColumnSortValue(a, column, lookups, nowMs)),
                                   keyOf(mapFleetColumnSortValue(b, column, lookups, nowMs)), ascending);
    return result != 0 ? result : compareIds(a, b);
}

QList<LiveMapAsset> sortFleetAssets(const QList<LiveMapAsset>& assets, const QString& sortColumn, bool ascending,
                                    const MapFleetLookups& lookups, qint64 nowMs)
{
    const QString column = columnOrReference(sortColumn);
    std::vector<SortKey> keys;
    keys.reserve(std::size_t(assets.size()));
    for (const LiveMapAsset& asset : assets)
        keys.push_back(keyOf(mapFleetColumnSortValue(asset, column, lookups, nowMs)));
    std::vector<qsizetype> order(std::size_t(assets.size()));
    for (qsizetype i = 0; i < assets.size(); ++i)
        order[std::size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](qsizetype i, qsizetype j) {
        const int result = compareKeys(keys[std::size_t(i)], keys[std::size_t(j)], ascending);
        return result != 0 ? result < 0 : compareIds(assets[i], assets[j]) < 0;
    });
    QList<LiveMapAsset> sorted;
    sorted.reserve(assets.size());
    for (const qsizetype i : order)
        sorted.append(assets[i]);
    return sorted;
}

} // namespace vantorel
