#include "live_map/history/history_selected_record.h"

namespace vantorel {

const AssetHistoryRecord* selectedHistoryRecord(const AssetHistoryScreenState* screen)
{
    if (!screen || !screen->history() || !screen->selectedRecord())
        return nullptr;
    const QList<AssetHistoryRecord>& records = screen->history()->records();
    const qsizetype index = *screen->selectedRecord();
    return index >= 0 && index < records.size() ? &records.at(index) : nullptr;
}

QVariantList HistorySelectedRecordView::rowList(const HistoryFieldRows& rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const auto& [label, value] : rows)
        out.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    return out;
}

HistoryFieldRowsModel::HistoryFieldRowsModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

void HistoryFieldRowsModel::setRows(const HistoryFieldRows& rows)
{
    const qsizetype kept = std::min(rows.size(), m_rows.size());
    if (m_rows.size() > rows.size()) {
        beginRemoveRows({}, int(kept), int(m_rows.size() - 1));
        m_rows.resize(kept);
        endRemoveRows();
    }
    for (qsizetype i = 0; i < kept; ++i) {
        if (m_rows.at(i) == rows.at(i))
            continue;
        const bool label = m_rows.at(i).first != rows.at(i).first;
        const bool value = m_rows.at(i).second != rows.at(i).second;
        m_rows[i] = rows.at(i);
        QList<int> roles;
        if (label)
            roles.append(LabelRole);
        if (value)
            roles.append(ValueRole);
        emit dataChanged(index(int(i)), index(int(i)), roles);
    }
    if (rows.size() > kept) {
        beginInsertRows({}, int(kept), int(rows.size() - 1));
        m_rows.append(rows.mid(kept));
        endInsertRows();
    }
}

int HistoryFieldRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryFieldRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto& [label, value] = m_rows.at(index.row());
    return role == LabelRole ? label : role == ValueRole ? value : QVariant();
}

QHash<int, QByteArray> HistoryFieldRowsModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"}};
}

HistorySelectedRecordView::HistorySelectedRecordView(QObject* parent)
    : QObject(parent)
{ }

void HistorySelectedRecordView::setScreen(AssetHistoryScreenState* screen)
{
    if (m_screen == screen)
        return;
    disconnect(m_connection);
    disconnect(m_selectionConnection);
    m_screen = screen;
    if (screen) {
        m_connection = connect(screen, &AssetHistoryScreenState::changed, this, &HistorySelectedRecordView::changed);
        m_selectionConnection =
            connect(screen, &AssetHistoryScreenState::selectionChanged, this, &HistorySelectedRecordView::changed);
    }
    emit changed();
}

} // namespace vantorel
