#include "live_map/fleet/map_asset_groups.h"

#include "live_map/fleet/map_fleet_tree.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

namespace vantorel {

namespace {

constexpr std::array<double, 15> bandBounds{50,   100,    200,    300,     400,     500,     1000,     2000,
                                            5000, 10'000, 50'000, 100'000, 250'000, 500'000, 1'000'000};

bool isValidPosition(const std::optional<GeoPoint>& point)
{
    return point && std::isfinite(point->latitude) && std::isfinite(point->longitude) && std::abs(point->latitude) <= 90
        && std::abs(point->longitude) <= 180;
}

int bandOf(double meters)
{
    int band = 0;
    while (band < int(bandBounds.size()) && meters >= bandBounds[band])
        ++band;
    return band;
}

QString wholeNumber(double value)
{
    return QString::number(qint64(std::round(value)));
}

QList<MapAssetGroup> byCategory(const QList<LiveMapAsset>& assets, const Json* metadata)
{
    const Json* categories = metadata && metadata->is_object() ? jsonMember(*metadata, "categories") : nullptr;
    QHash<QString, qsizetype> index;
    QList<MapAssetGroup> groups;
    MapAssetGroup uncategorised{QStringLiteral("category:uncategorised"), QStringLiteral("Uncategorised"), {}};
    for (const LiveMapAsset& asset : assets) {
        const QStringList& ids = asset.categoryIds();
        if (ids.isEmpty()) {
            uncategorised.assets.append(asset);
            continue;
        }
        for (const QString& id : ids) {
            auto found = index.constFind(id);
            if (found == index.constEnd()) {
                QString title;
                if (const Json* entry = map_fleet_metadata::entry(categories, id); entry && entry->is_object())
                    title = map_fleet_metadata::text(jsonMember(*entry, "name")).value_or(QString());
                if (title.isEmpty())
                    title = QStringLiteral("Category #") + id;
                found = index.insert(id, groups.size());
                groups.append(MapAssetGroup{QStringLiteral("category:") + id, title, {}});
            }
            groups[*found].assets.append(asset);
        }
    }
    std::sort(groups.begin(), groups.end(), [](const MapAssetGroup& a, const MapAssetGroup& b) {
        const int byTitle = a.title.toLower().compare(b.title.toLower());
        if (byTitle != 0)
            return byTitle < 0;
        // Equal titles by id as text, so "10" before "9".
        return a.key < b.key;
    });
    if (!uncategorised.assets.isEmpty())
        groups.append(std::move(uncategorised));
    return groups;
}

/// A placed asset: the bits of its distance in metres, which order as the distances do for
/// non-negative numbers, and its place in the list.
struct Placed
{
    std::uint64_t bits;
    std::uint32_t order;

    double meters() const { return std::bit_cast<double>(bits); }
};

/// Sorts by distance, ties in list order: a stable radix sort over the distances' bits, digit
/// by digit from the lowest, which beats a comparison sort on a whole fleet.
void sortNearestFirst(std::vector<Placed>& placed)
{
    constexpr int digitBits = 11;
    constexpr int digits = (64 + digitBits - 1) / digitBits;
    constexpr std::uint64_t mask = (std::uint64_t(1) << digitBits) - 1;
    if (placed.size() < 2)
        return;
    std::vector<std::array<std::uint32_t, std::size_t(1) << digitBits>> counts(digits);
    for (const Placed& p : placed)
        for (int d = 0; d < digits; ++d)
            ++counts[std::size_t(d)][(p.bits >> (d * digitBits)) & mask];
    std::vector<Placed> sorted(placed.size());
    for (int d = 0; d < digits; ++d) {
        auto& count = counts[std::size_t(d)];
        const int shift = d * digitBits;
        // A digit every distance shares leaves the order as it is.
        if (count[(placed.front().bits >> shift) & mask] == placed.size())
            continue;
        std::uint32_t start = 0;
        for (std::uint32_t& c : count)
            start += std::exchange(c, start);
        for (const Placed& p : placed)
            sorted[count[(p.bits >> shift) & mask]++] = p;
        placed.swap(sorted);
    }
}

QList<MapAssetGroup> byDistance(const QList<LiveMapAsset>& assets, const GeoPoint& position)
{
    const MapDistanceFrom from(position);
    std::vector<Placed> placed;
    placed.reserve(std::size_t(assets.size()));
    QList<LiveMapAsset> unplaced;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        // Records lie apart in memory: ask for the ones a few places on.
        if (i + 8 < assets.size())
            assets[i + 8].prefetchMapPlace();
        const std::optional<double> meters = from.to(assets[i]);
        if (!meters || !std::isfinite(*meters) || *meters < 0) {
            unplaced.append(assets[i]);
            continue;
        }
        // Adding zero makes a negative zero positive, whose bits then sort first.
        placed.push_back(Placed{std::bit_cast<std::uint64_t>(*meters + 0.0), std::uint32_t(i)});
    }
    // One sort for every band, as bands follow distance.
    sortNearestFirst(placed);
    QList<MapAssetGroup> groups;
    // Copying a record touches it, and distance order scatters them: ask for the list's entry
    // and then for the record it holds a few copies ahead.
    constexpr std::size_t ahead = 8;
    const auto prefetch = [&](std::size_t k) {
        if (k + 2 * ahead < placed.size())
            __builtin_prefetch(&assets[placed[k + 2 * ahead].order]);
        if (k + ahead < placed.size())
            assets[placed[k + ahead].order].prefetch();
    };
    for (std::size_t first = 0; first < placed.size();) {
        const int band = bandOf(placed[first].meters());
        // Sorted nearest first, so the band ends at the first distance past its bound.
        const double upper = band < int(bandBounds.size()) ? bandBounds[std::size_t(band)] : HUGE_VAL;
        std::size_t end = first + 1;
        while (end < placed.size() && placed[end].meters() < upper)
            ++end;
        MapAssetGroup group{QStringLiteral("distance:") + QString::number(band), mapAssetDistanceBandTitle(band), {}};
        group.assets.reserve(qsizetype(end - first));
        for (std::size_t k = first; k < end; ++k) {
            prefetch(k);
            group.assets.append(assets[placed[k].order]);
        }
        groups.append(std::move(group));
        first = end;
    }
    if (!unplaced.isEmpty())
        groups.append(MapAssetGroup{QStringLiteral("distance:no-position"), QStringLiteral("No GPS position"),
                                    std::move(unplaced)});
    return groups;
}

} // namespace

QString mapAssetDistanceBandTitle(int band)
{
    if (band <= 0)
        return QStringLiteral("Under 50 m");
    if (band >= int(bandBounds.size()))
        return formatMapAssetDistance(bandBounds.back()) + u'+';
    const double lower = bandBounds[band - 1];
    const double upper = bandBounds[band];
    if (upper < 1000)
        return wholeNumber(lower) + u'–' + wholeNumber(upper) + QStringLiteral(" m");
    if (lower >= 1000)
        return wholeNumber(lower / 1000) + u'–' + wholeNumber(upper / 1000) + QStringLiteral(" km");
    return formatMapAssetDistance(lower) + u'–' + formatMapAssetDistance(upper);
}

QList<MapAssetGroup> groupMapAssets(const QList<LiveMapAsset>& assets, MapAssetGrouping grouping, const Json* metadata,
                                    const std::optional<GeoPoint>& position)
{
    if (assets.isEmpty())
        return {};
    if (grouping == MapAssetGrouping::category)
        return byCategory(assets, metadata);
    if (grouping == MapAssetGrouping::distance && isValidPosition(position))
        return byDistance(assets, *position);
    return {MapAssetGroup{QStringLiteral("assets"), QStringLiteral("Assets"), assets}};
}

} // namespace vantorel
