#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_status.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vantorel {

/// Who did the assets' last pre-starts: operator keys and asset ids, in all and today.
struct MapOperatorSummary
{
    QSet<QString> operators;
    QSet<QString> operatorsToday;
    QSet<QString> assetIds;
    QSet<QString> assetIdsToday;

    /// Read from each asset's "last_prestart"; `today` is the local date now.
    static MapOperatorSummary of(const QList<LiveMapAsset>& assets, QDate today);
};

/// One group of status rows of the "Fleet status" panel.
struct MapFleetStatusGroup
{
    QString name;
    QList<LiveMapStatus> statuses;
    /// Shown as an expandable section rather than a heading and rows.
    bool expandable = false;
};

/// The status groups in order; "unknown" ends the General group only when `showUnknown`.
QList<MapFleetStatusGroup> mapFleetStatusGroups(bool showUnknown);

/// A context value as shown: "—" for none, a finite whole number without decimals, else its text.
QString mapFleetStatDisplay(const Json* value);
/// A bucket's label in its tile, else `own`.
QString mapFleetBucketLabel(const QString& tile, const QString& metric, const QString& own);
/// A bucket's colour by its metric: green good, blue in use, amber needs a look, red bad, grey.
QColor mapFleetBucketColour(const QString& metric);
/// The icon font's name of a tile's icon.
QString mapFleetTileIcon(const QString& tile);
/// The maps of a list value; nothing for any other value.
QList<const Json*> mapFleetMapList(const Json* value);

/// The notes of a tile card after its bucket rows, from the tile's context.
QStringList mapFleetTileNotes(const QString& tile, const Json& context, bool hasBuckets);
/// The CANbus sentence of a fuel or engine-hour tile whose context has no data, else empty.
QString mapFleetTileNoData(const QString& tile, const Json& context);

} // namespace vantorel
