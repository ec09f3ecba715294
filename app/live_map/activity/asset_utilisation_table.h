#pragma once

#include "live_map/activity/asset_insights.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace vantorel {

struct AssetUtilisationTableColumn
{
    QString header;
    /// At a text scale of 1.
    double width = 0;
    bool numeric = false;
};

/// "Date", "Operating", "Idling", "Movement without ignition", "Source", "Updated (local time)".
const QList<AssetUtilisationTableColumn>& assetUtilisationTableColumns();

struct AssetUtilisationTableRow
{
    /// "asset-utilisation-day-2024-3-3".
    QString key;
    /// One text per column.
    QStringList cells;
};

/// The utilisation table's rows, newest day first; update times in `zone`.
QList<AssetUtilisationTableRow> assetUtilisationTableRows(const QList<AssetUtilisationDay>& days,
                                                          const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace vantorel
