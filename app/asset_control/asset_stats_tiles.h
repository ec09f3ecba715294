#pragma once

#include "asset_control/native_asset_control_api.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>

namespace vantorel {

/// How a statistics value is coloured.
enum class StatTone {
    neutral,
    ok,
    warn,
    info,
    danger
};

/// A tile the statistics page lists.
struct AssetStatTileRef
{
    QString key;
    QString title;
    bool operator==(const AssetStatTileRef&) const = default;
};

struct StatKpi
{
    QString value;
    QString label;
    StatTone tone = StatTone::neutral;
    /// The value is a word rather than a number.
    bool textValue = false;
    std::optional<QString> title;
};

struct StatKpis
{
    QList<StatKpi> items;
};

struct StatHero
{
    QString value;
    QString label;
    StatTone tone = StatTone::neutral;
};

struct StatBarRow
{
    QString label;
    QString count;
    double fraction = 0;
    StatTone tone = StatTone::neutral;
    std::optional<QColor> colour;
};

struct StatBarSegment
{
    StatTone tone = StatTone::neutral;
    double fraction = 0;
};

struct StatBar
{
    QList<StatBarSegment> segments;
};

struct StatTableRow
{
    QStringList cells;
    StatTone tone = StatTone::neutral;
};

struct StatTable
{
    QStringList headers;
    QList<StatTableRow> rows;
};

struct StatEmpty
{
    QString text;
};

struct StatLoading
{
    QString text;
};

struct StatSpeedLimit
{
    /// As the platform filled the field in; may be empty.
    QString value;
    std::optional<QString> note;
    /// The limit comes from a speeding rule.
    bool fromRule = false;
};

struct StatWindowSelect
{
    /// Value and label of each allowed option.
    QList<std::pair<QString, QString>> options;
    QString selected;
};

struct StatChip
{
    QString text;
    StatTone tone = StatTone::neutral;
    std::optional<QColor> background;
    std::optional<QColor> colour;
    std::optional<QString> href;
};

struct StatNote
{
    QString text;
    std::optional<QString> href;
};

using StatFootItem = std::variant<StatWindowSelect, AssetStatEmail, StatChip, StatNote>;

struct StatFoot
{
    QList<StatFootItem> items;
};

using StatBlock =
    std::variant<StatKpis, StatHero, StatBarRow, StatBar, StatTable, StatEmpty, StatLoading, StatSpeedLimit, StatFoot>;

/// One tile fragment as read.
struct AssetStatTile
{
    QList<StatBlock> blocks;
    /// The options of the re-read the tile asks for.
    std::optional<QMap<QString, QString>> reload;

    /// The first speed-limit block, or null.
    const StatSpeedLimit* speedLimit() const;
    /// The first window choice among the foot items, or null.
    const StatWindowSelect* window() const;
};

/// The tiles a statistics page lists, each key once.
QList<AssetStatTileRef> parseAssetStatTiles(const QString& html);
/// The blocks of one tile fragment; markup it does not know is walked through or skipped.
AssetStatTile parseAssetStatTile(const QString& html);
/// The options that may be sent back to the platform.
QMap<QString, QString> assetStatsOptions(const QMap<QString, QString>& options);
/// `attribute` as a link that stays on the platform's site, or none.
std::optional<QString> assetStatLink(const QString& attribute);

} // namespace vantorel
