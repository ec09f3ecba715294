/*
 * Serves the inbox rows to Qt views as a flat list and keeps m_rows (id to row), m_acknowledged
 * (the number of acknowledged rows) and the change signals in step with them. The public calls
 * that edit rows run the edit inside counting(). Selected and pending ids live in sets of their
 * own that row edits leave alone, so a set may name an id that has no row.
 */
#include "native_hub/native_inbox_items.h"

#include "core/clock.h"

#include <QStringList>

namespace vantorel {

int NativeInboxItems::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant NativeInboxItems::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_items.size())
        return {};
    const NativeInboxItem& item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case TitleRole:
        return item.title;
    case BodyRole:
        return item.body;
    case AssetNameRole:
        return item.assetName;
    case OccurredAtRole:
        return item.occurredAt;
    case ReadRole:
        return item.read;
    case AcknowledgedRole:
        return item.acknowledged;
    case SnoozedUntilRole:
        return item.snoozedUntil ? QVariant(*item.snoozedUntil) : QVariant();
    case ActionKindsRole: {
        QStringList kinds;
        for (const NativeHubAction& action : item.actions)
            kinds.append(action.kind);
        return kinds;
    }
    case HasEditRole:
        return item.editAction.has_value();
    case HasStatisticsRole:
        return item.statisticsAction.has_value();
    case SelectedRole:
        return m_selected.contains(item.id);
    case PendingRole:
        return m_pending.contains(item.id);
    case SnoozedRole:
        // Compared with the clock at each read, so the answer can change while the item does not.
        // A snooze that ends exactly now gives false, as does a missing clock.
        return item.snoozedUntil && m_clock && *item.snoozedUntil > m_clock->now();
    default:
        return {};
    }
}

QHash<int, QByteArray> NativeInboxItems::roleNames() const
{
    return {{IdRole, "itemId"},
            {TitleRole, "title"},
            {BodyRole, "body"},
            {AssetNameRole, "assetName"},
            {OccurredAtRole, "occurredAt"},
            {ReadRole, "read"},
            {AcknowledgedRole, "acknowledged"},
            {SnoozedUntilRole, "snoozedUntil"},
            {ActionKindsRole, "actionKinds"},
            {HasEditRole, "hasEdit"},
            {HasStatisticsRole, "hasStatistics"},
            {SelectedRole, "selected"},
            {PendingRole, "pending"},
            {SnoozedRole, "snoozed"}};
}

const NativeInboxItem* NativeInboxItems::find(const QString& id) const
{
    // The pointer leads into m_items, so it must not be kept across a change of the rows.
    const int row = indexOf(id);
    return row < 0 ? nullptr : &m_items.at(row);
}

void NativeInboxItems::reset(QList<NativeInboxItem> items)
{
    counting([&] { resetRows(std::move(items)); });
}

void NativeInboxItems::resetRows(QList<NativeInboxItem> items)
{
    // countChanged() follows the number of rows only: swapping 20 items for 20 others sends just
    // the model reset.
    const int before = size();
    beginResetModel();
    m_items.clear();
    m_rows.clear();
    m_acknowledged = 0;
    m_items.reserve(items.size());
    for (NativeInboxItem& item : items) {
        // A page that names an id twice keeps its first place with the newest value.
        if (const int row = m_rows.value(item.id, -1); row >= 0) {
            // The difference is 1, 0 or -1 and has to be taken before the next line overwrites the
            // old item.
            m_acknowledged += int(item.acknowledged) - int(m_items.at(row).acknowledged);
            m_items[row] = std::move(item);
            continue;
        }
        m_rows.insert(item.id, int(m_items.size()));
        m_acknowledged += int(item.acknowledged);
        m_items.append(std::move(item));
    }
    endResetModel();
    if (size() != before)
        emit countChanged();
}

// Leaves m_rows untouched, so the new item must have the id the row already has. It emits nothing
// either; the callers send dataChanged() themselves.
void NativeInboxItems::setRow(int row, const NativeInboxItem& item)
{
    m_acknowledged += int(item.acknowledged) - int(m_items.at(row).acknowledged);
    m_items[row] = item;
}

void NativeInboxItems::append(const QList<NativeInboxItem>& items)
{
    counting([&] { appendRows(items); });
}

void NativeInboxItems::appendRows(const QList<NativeInboxItem>& items)
{
    // New items are gathered first because beginInsertRows() needs the final range before the list
    // grows. With rows A and B, appending B, C, C updates row 1, keeps the later C and inserts
    // only row 2.
    QList<NativeInboxItem> added;
    QHash<QString, int> addedRows;
    int firstChanged = -1;
    int lastChanged = -1;
    for (const NativeInboxItem& item : items) {
        if (const int row = indexOf(item.id); row >= 0) {
            setRow(row, item);
            // One signal spans the outermost changed rows, so changes in rows 2 and 5 report 3 and
            // 4 as well.
            firstChanged = firstChanged < 0 ? row : std::min(firstChanged, row);
            lastChanged = std::max(lastChanged, row);
        } else if (const int at = addedRows.value(item.id, -1); at >= 0) {
            added[at] = item;
        } else {
            addedRows.insert(item.id, int(added.size()));
            added.append(item);
        }
    }
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged), index(lastChanged));
    if (added.isEmpty())
        return;
    const int first = size();
    beginInsertRows({}, first, first + int(added.size()) - 1);
    m_items.reserve(first + added.size());
    for (NativeInboxItem& item : added) {
        m_rows.insert(item.id, int(m_items.size()));
        m_acknowledged += int(item.acknowledged);
        m_items.append(std::move(item));
    }
    endInsertRows();
    emit countChanged();
}

void NativeInboxItems::replace(const NativeInboxItem& item)
{
    const int row = indexOf(item.id);
    if (row < 0)
        return;
    counting([&] { setRow(row, item); });
    emit dataChanged(index(row), index(row));
}

void NativeInboxItems::remove(const QString& id)
{
    const int row = indexOf(id);
    if (row < 0)
        return;
    counting([&] {
        beginRemoveRows({}, row, row);
        // The flag is read while the item is still in the list; after removeAt() this row number
        // belongs to the next item.
        m_acknowledged -= int(m_items.at(row).acknowledged);
        m_items.removeAt(row);
        m_rows.remove(id);
        reindexFrom(row);
        endRemoveRows();
    });
    emit countChanged();
}

void NativeInboxItems::update(const QHash<QString, NativeInboxItem>& updates,
                              const std::function<bool(const NativeInboxItem&)>& keep)
{
    counting([&] { updateRows(updates, keep); });
}

void NativeInboxItems::updateRows(const QHash<QString, NativeInboxItem>& updates,
                                  const std::function<bool(const NativeInboxItem&)>& keep)
{
    QList<int> rows;
    rows.reserve(updates.size());
    for (auto it = updates.cbegin(); it != updates.cend(); ++it)
        if (const int row = indexOf(it.key()); row >= 0)
            rows.append(row);
    // A QHash iterates in no fixed order. Sorting makes `gone` ascending, which the backward
    // removal and gone.first() below rely on.
    std::sort(rows.begin(), rows.end());
    // Changes first, then the rows that no longer belong, from the end so earlier rows keep
    // their numbers.
    QList<int> gone;
    for (const int row : std::as_const(rows)) {
        setRow(row, updates.value(m_items.at(row).id));
        emit dataChanged(index(row), index(row));
        // Asked after the row has its new value, so an item is kept or dropped by its updated
        // state.
        if (!keep(m_items.at(row)))
            gone.append(row);
    }
    if (gone.isEmpty())
        return;
    for (auto it = gone.crbegin(); it != gone.crend(); ++it) {
        const int row = *it;
        beginRemoveRows({}, row, row);
        m_acknowledged -= int(m_items.at(row).acknowledged);
        m_rows.remove(m_items.at(row).id);
        m_items.removeAt(row);
        endRemoveRows();
    }
    // Numbers first shift at the lowest removed row, so one pass from there is enough: with rows 1
    // and 3 gone, old row 2 becomes 1 and old row 4 becomes 2.
    reindexFrom(gone.first());
    emit countChanged();
}

void NativeInboxItems::reindexFrom(int row)
{
    // Writes only the ids still listed, so a removed id has to be taken out of m_rows by the
    // caller.
    for (int i = row; i < m_items.size(); ++i)
        m_rows[m_items.at(i).id] = i;
}

void NativeInboxItems::changedRows(const QSet<QString>& ids)
{
    int first = -1;
    int last = -1;
    for (const QString& id : ids) {
        const int row = indexOf(id);
        if (row < 0)
            continue;
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    // The range may cover untouched rows in between; naming the two roles spares views from
    // reading the others again.
    if (first >= 0)
        emit dataChanged(index(first), index(last), {SelectedRole, PendingRole});
}

void NativeInboxItems::setSelected(QSet<QString> ids)
{
    if (ids == m_selected)
        return;
    // Old and new ids are both reported: going from {A, B} to {B, C} touches A, B and C, so A is
    // redrawn without its mark.
    QSet<QString> touched = m_selected;
    touched.unite(ids);
    m_selected = std::move(ids);
    changedRows(touched);
}

void NativeInboxItems::setPending(QSet<QString> ids)
{
    if (ids == m_pending)
        return;
    QSet<QString> touched = m_pending;
    touched.unite(ids);
    // The new set must be in place before changedRows() emits, because views answer that signal by
    // reading data().
    m_pending = std::move(ids);
    changedRows(touched);
}

} // namespace vantorel
