#pragma once

#include "core/release_off_thread.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaProperty>
#include <QSet>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace vantorel {

/// The signals every keyed list model gives its view, apart from the row type.
class KeyedListModelBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

signals:
    void countChanged();
};

/// A list model for a view whose rows arrive as whole lists: a new list is applied as the
/// removals, moves, insertions and changed rows that lead to it, never as a reset, so the
/// delegates of rows that stay are kept. `Row` is a gadget whose properties are the roles, named
/// as views read them; it has `key()`, unique within a list, and `==`.
template <typename Row>
class KeyedListModel : public KeyedListModelBase
{
public:
    using KeyedListModelBase::KeyedListModelBase;

    /// The role of the row's property `name`; -1 when it has none.
    static int role(const char* name)
    {
        const int property = Row::staticMetaObject.indexOfProperty(name);
        return property < 0 ? -1 : firstRole + property;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QMetaObject& meta = Row::staticMetaObject;
        const int property = role - firstRole;
        if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size() || property < 0
            || property >= meta.propertyCount())
            return {};
        return meta.property(property).readOnGadget(&m_rows.at(index.row()));
    }
    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        const QMetaObject& meta = Row::staticMetaObject;
        for (int property = 0; property < meta.propertyCount(); ++property)
            names.insert(firstRole + property, meta.property(property).name());
        return names;
    }

    const QList<Row>& rows() const { return m_rows; }

    void setRows(const QList<Row>& rows)
    {
        const int countBefore = rowCount();
        // The rows kept in place and unchanged from the top: a list that only grows at its end
        // (the next page) or only loses its end (emptied for a new search) is one insertion or
        // one removal, without the key sets a list of 100,000 would otherwise build.
        qsizetype kept = 0;
        const qsizetype shorter = std::min(m_rows.size(), rows.size());
        while (kept < shorter && m_rows.at(kept) == rows.at(kept))
            ++kept;
        if (kept == shorter) {
            if (kept < m_rows.size()) {
                beginRemoveRows({}, int(kept), int(m_rows.size()) - 1);
                // An emptied list of thousands is let go on the thread pool.
                if (kept == 0 && m_rows.size() >= releasedOffThreadFrom)
                    releaseOffThread(std::exchange(m_rows, QList<Row>()));
                else if (kept == 0)
                    m_rows = QList<Row>();
                else
                    m_rows.resize(kept);
                endRemoveRows();
            } else if (kept < rows.size()) {
                beginInsertRows({}, int(kept), int(rows.size()) - 1);
                if (kept == 0)
                    m_rows = rows;
                else
                    m_rows.append(rows.mid(kept));
                endInsertRows();
            }
            if (rowCount() != countBefore)
                emit countChanged();
            return;
        }
        QSet<Key> wanted;
        wanted.reserve(rows.size());
        for (const Row& row : rows)
            wanted.insert(row.key());
        // Each run of rows that go is one removal, from the end: a search that narrows a list of
        // thousands would otherwise move the rest of the list once per row.
        for (int i = int(m_rows.size()) - 1; i >= 0;) {
            if (wanted.contains(m_rows.at(i).key())) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !wanted.contains(m_rows.at(first - 1).key()))
                --first;
            beginRemoveRows({}, first, i);
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }
        QSet<Key> present;
        present.reserve(m_rows.size());
        for (const Row& row : m_rows)
            present.insert(row.key());
        // Row by row: the row is here already, further down (moved up), or new; each run of new
        // rows is one insertion.
        for (int i = 0; i < rows.size();) {
            if (!present.contains(rows.at(i).key())) {
                int last = i;
                while (last + 1 < rows.size() && !present.contains(rows.at(last + 1).key()))
                    ++last;
                beginInsertRows({}, i, last);
                QList<Row> merged;
                merged.reserve(m_rows.size() + last - i + 1);
                merged.append(m_rows.mid(0, i));
                merged.append(rows.mid(i, last - i + 1));
                merged.append(m_rows.mid(i));
                m_rows = std::move(merged);
                endInsertRows();
                i = last + 1;
                continue;
            }
            const Row& row = rows.at(i);
            const int at = indexOf(row.key(), i);
            if (at < 0) {
                // A key the list holds twice: its first place is taken already.
                beginInsertRows({}, i, i);
                m_rows.insert(i, row);
                endInsertRows();
                ++i;
                continue;
            }
            if (at != i) {
                beginMoveRows({}, at, at, {}, i);
                m_rows.move(at, i);
                endMoveRows();
            }
            if (m_rows.at(i) != row) {
                m_rows[i] = row;
                emit dataChanged(index(i), index(i));
            }
            ++i;
        }
        if (rowCount() != countBefore)
            emit countChanged();
    }

private:
    static constexpr int firstRole = Qt::UserRole + 1;
    static constexpr qsizetype releasedOffThreadFrom = 1000;
    using Key = std::decay_t<decltype(std::declval<const Row&>().key())>;

    int indexOf(const Key& key, int from) const
    {
        for (int i = from; i < m_rows.size(); ++i)
            if (m_rows.at(i).key() == key)
                return i;
        return -1;
    }

    QList<Row> m_rows;
};

} // namespace vantorel
