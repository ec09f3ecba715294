#pragma once

#include "native_hub/native_hub_models.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>

namespace vantorel {

class Clock;

/// The inbox feed's loaded alerts as a list model: an id → row map lets a page that arrives or
/// an item that changes touch only its own rows, so a feed of thousands keeps its delegates.
class NativeInboxItems : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int acknowledgedCount READ acknowledgedCount NOTIFY acknowledgedCountChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        BodyRole,
        AssetNameRole,
        OccurredAtRole,
        ReadRole,
        AcknowledgedRole,
        SnoozedUntilRole,
        ActionKindsRole,
        HasEditRole,
        HasStatisticsRole,
        SelectedRole,
        PendingRole,
        /// Snoozed until a time after the clock's now.
        SnoozedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    /// The clock that says whether a snooze still runs; not owned.
    void setClock(const Clock* clock) { m_clock = clock; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<NativeInboxItem>& items() const { return m_items; }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    /// The row of an id, or -1.
    int indexOf(const QString& id) const { return m_rows.value(id, -1); }
    const NativeInboxItem* find(const QString& id) const;
    int acknowledgedCount() const { return m_acknowledged; }

    /// Replaces the whole feed (a first page, or emptying it).
    void reset(QList<NativeInboxItem> items);
    /// Adds a further page: an id already loaded keeps its row and takes the new value.
    void append(const QList<NativeInboxItem>& items);
    /// Puts `item` in place of the loaded one of its id.
    void replace(const NativeInboxItem& item);
    void remove(const QString& id);
    /// Each loaded item with a copy in `updates` takes it; any item `keep` refuses then goes.
    void update(const QHash<QString, NativeInboxItem>& updates, const std::function<bool(const NativeInboxItem&)>& keep);

    const QSet<QString>& selected() const { return m_selected; }
    void setSelected(QSet<QString> ids);
    const QSet<QString>& pending() const { return m_pending; }
    void setPending(QSet<QString> ids);

signals:
    void countChanged();
    void acknowledgedCountChanged();

private:
    void resetRows(QList<NativeInboxItem> items);
    void appendRows(const QList<NativeInboxItem>& items);
    void updateRows(const QHash<QString, NativeInboxItem>& updates,
                    const std::function<bool(const NativeInboxItem&)>& keep);
    void reindexFrom(int row);
    void changedRows(const QSet<QString>& ids);
    void setRow(int row, const NativeInboxItem& item);
    /// Runs `change` and notifies when it moved the acknowledged count.
    template <typename Change>
    void counting(Change change)
    {
        const int before = m_acknowledged;
        change();
        if (m_acknowledged != before)
            emit acknowledgedCountChanged();
    }

    QList<NativeInboxItem> m_items;
    QHash<QString, int> m_rows;
    QSet<QString> m_selected;
    QSet<QString> m_pending;
    int m_acknowledged = 0;
    const Clock* m_clock = nullptr;
};

} // namespace vantorel
