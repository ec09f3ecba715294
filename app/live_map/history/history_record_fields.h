#pragma once

#include "core/json.h"
#include "live_map/history_data/asset_history_record.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <utility>

namespace vantorel {

/// Labelled rows of one record for the details and data point panels, in the order shown.
using HistoryFieldRows = QList<std::pair<QString, QString>>;

namespace history_fields {
/// Time, device time, event, speed, ignition, movement, heading, coordinates, address and id.
HistoryFieldRows recordSummary(const AssetHistoryRecord& record, const QTimeZone& zone);
/// Five decimals each joined by ", ", or "No valid position".
QString coordinates(const AssetHistoryRecord& record);
/// Every value of an object by its path ("parent / child"); a later equal label replaces the
/// earlier value in its place.
HistoryFieldRows flatten(const Json& object, const QString& prefix = QString());
/// The record's properties flattened with humanised labels.
HistoryFieldRows trackerFields(const AssetHistoryRecord& record);
/// A decoded CAN field's value text ("No reading" without one), its measure and " · Fault".
QString canFieldText(const Json& entry);
bool canFieldFault(const Json& entry);
} // namespace history_fields

} // namespace vantorel
