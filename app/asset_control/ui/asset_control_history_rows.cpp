/*
 * Turns change records and device-log records into the text that the history views show. The free
 * functions format single values; a change card is built from them in one go, while the table
 * keeps the raw records and formats a cell when it is asked for one. Column 0 of the table is the
 * record time, so a column c above 0 stands for m_columns[c - 1] in cells, headings, tips and keys
 * alike. The stored lists are replaced only between the model's begin and end calls, which keeps
 * attached views in step.
 */
#include "asset_control/ui/asset_control_history_rows.h"

#include <QTimeZone>

namespace vantorel {

namespace achistory {

QString time(const QDateTime& at)
{
    return at.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Tries three sources in order: a date-typed text that parses, then the record's display value,
// then the plain formatting of the raw value. A valid date therefore wins over a display value for
// the same key, and a date that does not parse falls through to the other two.
QString deviceValue(const AssetControlDeviceLogRecord& record, const AssetControlDeviceLogColumn& column)
{
    // A key the record lacks gives a default-constructed value here, so the steps below need no
    // separate check for it.
    const AssetControlHistoryValue raw = record.values.value(column.key);
    if (column.type == u"dt" || column.type == u"datetime") {
        if (const auto* text = std::get_if<QString>(&raw)) {
            // The offset in the text is honoured before the change to local time: a text ending in
            // T14:07:09Z shows 16:07:09 on a machine at UTC+2.
            const QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
            if (at.isValid())
                return time(at);
        }
    }
    if (const auto shown = record.displayValues.constFind(column.key); shown != record.displayValues.cend())
        return *shown;
    return assetControlHistoryValue(raw);
}

QString heading(const AssetControlDeviceLogColumn& column)
{
    return column.key == u"record_time" ? QStringLiteral("Device / GPS time") : column.label;
}

bool systemChange(const AssetControlChange& change)
{
    // The kind label matches on a part of its text, but the actor must match as a whole: the label
    // "Automatic rule" counts, while an actor named "System desk" does not count by itself.
    return change.actorKindLabel.contains(u"system", Qt::CaseInsensitive)
        || change.actorKindLabel.contains(u"automatic", Qt::CaseInsensitive)
        || change.actor.compare(u"system", Qt::CaseInsensitive) == 0;
}

namespace {

QString joined(std::initializer_list<QString> parts)
{
    // Empty parts are dropped before joining, so no separator is left dangling: "Edited" and ""
    // give just "Edited".
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(QStringLiteral(" · "));
}

} // namespace

QString changeTitle(const AssetControlChange& change)
{
    return change.summary.isEmpty() ? joined({change.action, change.objectLabel}) : change.summary;
}

QString changeMeta(const AssetControlChange& change)
{
    // The first two parts fall back to a fixed text, so a missing time or author is stated; an
    // empty kind label is simply left out.
    return joined({change.occurredAt ? time(*change.occurredAt) : QStringLiteral("Time not recorded"),
                   change.actor.isEmpty() ? QStringLiteral("Author not recorded") : change.actor,
                   change.actorKindLabel});
}

} // namespace achistory

AssetControlChangeItem AssetControlChangeItem::of(const AssetControlChange& change)
{
    AssetControlChangeItem item;
    item.changeId = change.id;
    item.title = achistory::changeTitle(change);
    item.meta = achistory::changeMeta(change);
    item.source = change.source;
    item.legacy = change.legacy;
    item.truncated = change.detailsTruncated;
    item.system = achistory::systemChange(change);
    for (const AssetControlChangeRow& row : change.rows) {
        // Views look these values up by key name, so a renamed key must be renamed there too.
        // Joining an empty list gives "", and the values A and B give "A, B".
        item.entries.append(QVariantMap{
            {QStringLiteral("label"), row.label},
            {QStringLiteral("before"), assetControlHistoryValue(row.before)},
            {QStringLiteral("after"), assetControlHistoryValue(row.after)},
            {QStringLiteral("added"), row.added.join(QStringLiteral(", "))},
            {QStringLiteral("removed"), row.removed.join(QStringLiteral(", "))},
        });
    }
    for (const AssetControlChangeFile& file : change.files)
        item.files.append(file.name);
    return item;
}

void AssetControlDeviceLogTable::show(const QList<AssetControlDeviceLogRecord>& records,
                                      const QList<AssetControlDeviceLogColumn>& columns)
{
    // Order counts as well as content: the same columns in another order are a different table and
    // lead to a reset.
    const auto sameColumns = [&] {
        if (columns.size() != m_columns.size())
            return false;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).key != m_columns.at(i).key || columns.at(i).type != m_columns.at(i).type
                || columns.at(i).label != m_columns.at(i).label)
                return false;
        return true;
    };
    // True only when the old records, compared by id, are an unbroken start of a longer list. With
    // a, b held, the list a, b, c has grown; b, a, c has not, and neither has a list of equal
    // length.
    const auto grown = [&] {
        if (records.size() <= m_records.size())
            return false;
        for (qsizetype i = 0; i < m_records.size(); ++i)
            if (records.at(i).id != m_records.at(i).id)
                return false;
        return true;
    };
    if (sameColumns() && grown()) {
        // Both row numbers are inclusive and describe the table after the insertion: going from 50
        // to 75 records announces rows 50 to 74. The call has to come before m_records changes.
        beginInsertRows(QModelIndex(), int(m_records.size()), int(records.size()) - 1);
        m_records = records;
        endInsertRows();
        return;
    }
    // Everything else, such as a shorter list, a new order or other columns, is a full reset,
    // after which views must fetch all rows again.
    beginResetModel();
    m_records = records;
    m_columns = columns;
    endResetModel();
}

void AssetControlDeviceLogTable::clear()
{
    // An already empty table stays quiet, so views are not reset for nothing.
    if (m_records.isEmpty() && m_columns.isEmpty())
        return;
    beginResetModel();
    m_records.clear();
    m_columns.clear();
    endResetModel();
}

int AssetControlDeviceLogTable::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a cell with a valid parent; a flat table has to answer 0.
    return parent.isValid() ? 0 : int(m_records.size());
}

int AssetControlDeviceLogTable::columnCount(const QModelIndex& parent) const
{
    // The extra one is the "Recorded" column, which is there even when no other columns are shown.
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QString AssetControlDeviceLogTable::cell(int row, int column) const
{
    // A column equal to m_columns.size() is in range because of the leading column: with 3 stored
    // columns, 0 to 3 are valid.
    if (row < 0 || row >= m_records.size() || column < 0 || column > m_columns.size())
        return {};
    const AssetControlDeviceLogRecord& record = m_records.at(row);
    if (column == 0)
        return record.recordedAt ? achistory::time(*record.recordedAt) : QStringLiteral("—");
    return achistory::deviceValue(record, m_columns.at(column - 1));
}

QVariant AssetControlDeviceLogTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column());
    case KeyRole:
        return keyAt(index.row(), index.column());
    case RecordIdRole:
        // A valid index has no negative row, so only the upper end is checked here.
        return index.row() < m_records.size() ? m_records.at(index.row()).id : QString();
    default:
        return {};
    }
}

QVariant AssetControlDeviceLogTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return headingAt(section);
}

QHash<int, QByteArray> AssetControlDeviceLogTable::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {KeyRole, "cellKey"}, {RecordIdRole, "recordId"}};
}

QString AssetControlDeviceLogTable::headingAt(int column) const
{
    if (column == 0)
        return QStringLiteral("Recorded");
    return column > 0 && column <= m_columns.size() ? achistory::heading(m_columns.at(column - 1)) : QString();
}

QString AssetControlDeviceLogTable::headingTipAt(int column) const
{
    if (column == 0)
        return QStringLiteral("Stored device record time · used for latest-first ordering");
    if (column < 0 || column > m_columns.size())
        return {};
    const AssetControlDeviceLogColumn& shown = m_columns.at(column - 1);
    // Uses the column's own label, not heading(), so the tip still gives the stored label and key
    // where the heading is replaced.
    return shown.label + QStringLiteral(" · ") + shown.key;
}

QString AssetControlDeviceLogTable::keyAt(int row, int column) const
{
    if (row < 0 || row >= m_records.size() || column < 0 || column > m_columns.size())
        return {};
    const QString& id = m_records.at(row).id;
    if (column == 0)
        return QStringLiteral("asset-control-device-recorded-") + id;
    // Record 17 and column key speed give "asset-control-device-value-17-speed".
    return QStringLiteral("asset-control-device-value-") + id + QLatin1Char('-') + m_columns.at(column - 1).key;
}

} // namespace vantorel
