#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vantorel {

class HtmlDocument;

/// A statistics tile the map page offers: its key, its heading and its icon's classes.
struct WebMapStatsTile
{
    QString key;
    QString title;
    std::optional<QString> icon;

    Json toJson() const;
    bool operator==(const WebMapStatsTile&) const = default;
};

/// A bucket of a tile (the asset list behind one count) that the map page offers.
struct WebMapStatsBucket
{
    QString tile;
    QString metric;
    QString label;

    Json toJson() const;
    bool operator==(const WebMapStatsBucket&) const = default;
};

/// The tiles and buckets of the map page's statistics panel, in page order.
struct WebMapStatsDescriptors
{
    QList<WebMapStatsBucket> buckets;
    QList<WebMapStatsTile> tiles;
};

/// The fixed vocabulary of fleet statistics: the seven tiles and, for each, its metrics in
/// order with their labels. It decides which tiles and metrics exist at all.
namespace web_map_stats {

using Metric = std::pair<QString, QString>; // metric, label

/// The tiles in table order.
QList<QString> tiles();
bool isTile(const QString& tile);
/// The metrics of a tile in table order, empty for an unknown tile.
QList<Metric> metricsOf(const QString& tile);

} // namespace web_map_stats

/// Reads which tiles and buckets the map page offers. Never fails: a page without a
/// statistics panel, or with a broken bucket list, gives shorter (or empty) lists.
WebMapStatsDescriptors webMapStatsDescriptors(const HtmlDocument& page);

/// Turns the HTML the platform renders for one tile into the tile result the native
/// statistics endpoint returns ("state", "tile", "title", "context", "buckets"). Trusts
/// nothing: any count, number or label out of form throws LiveMapFormatError with one of the
/// statistic messages, and no partial result is returned.
Json parseWebMapStatsTile(const QString& tile, const QString& title, const QString& html);

} // namespace vantorel
