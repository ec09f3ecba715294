#include "live_map/fleet/map_asset_groups.h"

#include "live_map/fleet/map_fleet_tree.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>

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

bool idLess(const QString& a, const QString& b)
{
    // Category ids are mostly decimal numbers; shorter digit strings are the smaller numbers.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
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
        return idLess(a.key, b.key);
    });
    if (!uncategorised.assets.isEmpty())
        groups.append(std::move(uncategorised));
    return groups;
}

QList<MapAssetGroup> byDistance(const QList<LiveMapAsset>& assets, const GeoPoint& position)
{
    struct Placed
    {
        double meters;
        qsizetype order;
    };
    std::array<QList<Placed>, bandBounds.size() + 1> bands;
    QList<LiveMapAsset> unplaced;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const std::optional<double> meters = mapAssetDistanceMeters(assets[i], position);
        if (!meters || !std::isfinite(*meters) || *meters < 0) {
            unplaced.append(assets[i]);
            continue;
        }
        bands[bandOf(*meters)].append(Placed{*meters, i});
    }
    QList<MapAssetGroup> groups;
    for (int band = 0; band < int(bands.size()); ++band) {
        QList<Placed>& placed = bands[band];
        if (placed.isEmpty())
            continue;
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed& a, const Placed& b) { return a.meters < b.meters; });
        MapAssetGroup group{QStringLiteral("distance:") + QString::number(band), mapAssetDistanceBandTitle(band), {}};
        group.assets.reserve(placed.size());
        for (const Placed& p : std::as_const(placed))
            group.assets.append(assets[p.order]);
        groups.append(std::move(group));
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
