/*
 * Holds the map's labels as a list model and brings it to a new set with the fewest signals it
 * can, so a view keeps the delegates of labels that stay. update() matches labels by key in three
 * steps that depend on their order: it removes rows no longer wanted, refreshes the rest in place,
 * then appends the new ones. Rows therefore keep their old order, not that of the given labels.
 */
#include "live_map/canvas/map_label_model.h"

#include <QSet>

namespace vantorel {

int MapLabelModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MapLabelModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Label& label = m_rows[std::size_t(index.row())];
    switch (role) {
    case keyRole:
        return label.key;
    case textRole:
        return label.text;
    case xRole:
        return label.point.x();
    case yRole:
        return label.point.y();
    default:
        return {};
    }
}

QHash<int, QByteArray> MapLabelModel::roleNames() const
{
    return {{keyRole, "labelKey"}, {textRole, "labelText"}, {xRole, "labelX"}, {yRole, "labelY"}};
}

void MapLabelModel::update(std::vector<Label> labels)
{
    QHash<QString, std::size_t> wanted;
    wanted.reserve(qsizetype(labels.size()));
    for (std::size_t n = 0; n < labels.size(); ++n)
        wanted.insert(labels[n].key, n);
    // Runs of rows no longer shown go, from the end so the rows before keep their places.
    for (int row = int(m_rows.size()) - 1; row >= 0;) {
        if (wanted.contains(m_rows[std::size_t(row)].key)) {
            --row;
            continue;
        }
        // Neighbouring unwanted rows go in one removal: with rows A, B, C, D and only A and D
        // wanted, the run starts at C, grows back to B and removes rows 1 to 2.
        int first = row;
        while (first > 0 && !wanted.contains(m_rows[std::size_t(first - 1)].key))
            --first;
        beginRemoveRows(QModelIndex(), first, row);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    QSet<QString> kept;
    kept.reserve(qsizetype(m_rows.size()));
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        Label& label = m_rows[row];
        kept.insert(label.key);
        // The removal above leaves only rows whose key is in wanted, so this lookup always finds a
        // place.
        const Label& next = labels[wanted.value(label.key)];
        QList<int> roles;
        if (next.text != label.text)
            roles << textRole;
        if (next.point.x() != label.point.x())
            roles << xRole;
        if (next.point.y() != label.point.y())
            roles << yRole;
        // Only the roles that differ are reported, so a label that just moved does not have its
        // text read again.
        if (roles.isEmpty())
            continue;
        label = next;
        const QModelIndex at = index(int(row));
        emit dataChanged(at, at, roles);
    }
    std::vector<Label> added;
    // Labels are moved out of the list only now, after the loop above has finished reading it.
    for (Label& label : labels)
        if (!kept.contains(label.key))
            added.push_back(std::move(label));
    // Returning here matters, since an empty insertion would announce a last row before its first.
    if (added.empty())
        return;
    // The last row is inclusive: 2 labels added to 3 rows take rows 3 to 4.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + added.size()) - 1);
    for (Label& label : added)
        m_rows.push_back(std::move(label));
    endInsertRows();
}

} // namespace vantorel
