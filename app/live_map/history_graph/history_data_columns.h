#pragma once

#include "live_map/history_data/asset_history.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// One column of the raw data table: a built-in column over the record's own values, or a raw
/// column over one key path into its properties.
struct HistoryDataColumn
{
    QString id;
    QString label;
    double width = 0;
    double minWidth = 0;
    /// The key path of a raw column; none for a built-in one.
    std::optional<QStringList> rawPath;

    bool operator==(const HistoryDataColumn&) const = default;
};

/// What orders a record in a column: none, a number, a date-time, a flag or a text.
struct HistoryDataSortValue
{
    enum class Kind { none, number, dateTime, flag, text };
    Kind kind = Kind::none;
    double number = 0;
    HistoryTimeUs time = 0;
    bool flag = false;
    QString text;

    bool operator==(const HistoryDataSortValue&) const = default;
};

/// The twelve built-in columns in their order.
const QList<HistoryDataColumn>& historyDataBuiltInColumns();
/// "raw:" and the unpadded URL-safe Base64 of the path as a compact JSON array.
QString historyDataRawColumnId(const QStringList& path);
/// The column an id names: a built-in one, or the raw column of a canonical raw id; none
/// otherwise.
std::optional<HistoryDataColumn> historyDataColumnFromId(const QString& id);
/// The built-in columns, then one raw column per key path of the records' properties (paths of
/// at most 64 keys), sorted by label.
QList<HistoryDataColumn> historyDataColumns(const AssetHistory& history);

/// The value a record sorts by in the column.
HistoryDataSortValue historyDataSortValue(const HistoryDataColumn& column, const AssetHistoryRecord& record);
/// Numbers, then date-times, then flags, then texts; within a kind by value.
int historyDataCompare(const HistoryDataSortValue& a, const HistoryDataSortValue& b);
/// The records ordered by the column (a stable sort on keys made once); records without a
/// value come last in both directions.
/// The same order as positions into `records`.
QList<qsizetype> historyDataSortedOrder(const QList<AssetHistoryRecord>& records, const HistoryDataColumn& column,
                                       bool descending);
QList<AssetHistoryRecord> historyDataSortedRecords(const QList<AssetHistoryRecord>& records,
                                                   const HistoryDataColumn& column, bool descending);

namespace history_data_columns {
/// The sortable rule: finite numbers, flags, texts (numbers when they read as one), JSON text
/// for maps and lists.
HistoryDataSortValue sortable(const Json* value);
/// The value at a key path of a record's properties (maps only), or null when a step fails.
const Json* rawValue(const Json& properties, const QStringList& path);
/// "record_time_device" read as UTC when it names no zone; none when missing or unreadable.
std::optional<HistoryTimeUs> measuredDeviceTime(const Json& properties);
} // namespace history_data_columns

} // namespace vantorel
