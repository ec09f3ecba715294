/*
 * Resolves a screen's selected index to its record and presents label and value pairs either as a
 * plain variant list or as a list model that reuses its row objects. The model never removes a
 * place: when fewer rows arrive, the surplus places are blanked and hidden, so a view must honour
 * the shown role. The record view forwards two of its screen's signals as its own single change
 * signal.
 */
#include "live_map/history/history_selected_record.h"

#include <algorithm>
#include <utility>

namespace vantorel {

const AssetHistoryRecord* selectedHistoryRecord(const AssetHistoryScreenState* screen)
{
    if (!screen || !screen->history() || !screen->selectedRecord())
        return nullptr;
    // The result points into this list, so it must not be kept after the history is replaced.
    const QList<AssetHistoryRecord>& records = screen->history()->records();
    const qsizetype index = *screen->selectedRecord();
    // A selection outside the current records yields null rather than a bad access.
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

HistoryFieldRow::HistoryFieldRow(QObject* parent)
    : QObject(parent)
{ }

void HistoryFieldRow::set(const QString& label, const QString& value, bool shown)
{
    const bool labelDiffers = m_label != label;
    const bool valueDiffers = m_value != value;
    const bool shownDiffers = m_shown != shown;
    // All three fields are stored before any signal goes out, so a handler of one sees the whole
    // new row.
    m_label = label;
    m_value = value;
    m_shown = shown;
    if (labelDiffers)
        emit labelChanged();
    if (valueDiffers)
        emit valueChanged();
    if (shownDiffers)
        emit shownChanged();
}

HistoryFieldRowsModel::HistoryFieldRowsModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

void HistoryFieldRowsModel::setRows(const HistoryFieldRows& rows)
{
    const qsizetype places = m_entries.size();
    const HistoryFieldRows before = std::exchange(m_rows, rows);
    // Places past both the old and new row counts are already blank and hidden, so they are
    // skipped. With 5 places, going from 3 rows to 2 visits places 0 to 2 and hides place 2.
    for (qsizetype i = 0; i < std::min(places, std::max(before.size(), rows.size())); ++i) {
        const bool wasShown = i < before.size();
        const bool shown = i < rows.size();
        const auto& [label, value] = shown ? rows.at(i) : std::pair<QString, QString>();
        HistoryFieldRow* entry = m_entries.at(i);
        QList<int> roles;
        if (entry->label() != label)
            roles.append(LabelRole);
        if (entry->value() != value)
            roles.append(ValueRole);
        if (wasShown != shown)
            roles.append(ShownRole);
        if (roles.isEmpty())
            continue;
        entry->set(label, value, shown);
        emit dataChanged(index(int(i)), index(int(i)), roles);
    }
    if (rows.size() > places) {
        // The last index is inclusive: 2 places and 5 rows insert 2 to 4.
        beginInsertRows({}, int(places), int(rows.size() - 1));
        for (qsizetype i = places; i < rows.size(); ++i) {
            m_entries.append(new HistoryFieldRow(this));
            // Filled before the insertion ends, so views first read finished rows.
            m_entries.last()->set(rows.at(i).first, rows.at(i).second, true);
        }
        endInsertRows();
    }
}

int HistoryFieldRowsModel::rowCount(const QModelIndex& parent) const
{
    // Counts hidden places too.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant HistoryFieldRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const HistoryFieldRow* entry = m_entries.at(index.row());
    switch (role) {
    case LabelRole:
        return entry->label();
    case ValueRole:
        return entry->value();
    case ShownRole:
        return entry->shown();
    case EntryRole:
        return QVariant::fromValue(const_cast<HistoryFieldRow*>(entry));
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryFieldRowsModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"}, {ShownRole, "shown"}, {EntryRole, "entry"}};
}

HistorySelectedRecordView::HistorySelectedRecordView(QObject* parent)
    : QObject(parent)
{ }

void HistorySelectedRecordView::setScreen(AssetHistoryScreenState* screen)
{
    if (m_screen == screen)
        return;
    // Dropped first, so the previous screen can no longer trigger updates here.
    disconnect(m_connection);
    disconnect(m_selectionConnection);
    m_screen = screen;
    if (screen) {
        m_connection = connect(screen, &AssetHistoryScreenState::changed, this, &HistorySelectedRecordView::changed);
        m_selectionConnection =
            connect(screen, &AssetHistoryScreenState::selectionChanged, this, &HistorySelectedRecordView::changed);
    }
    // Also sent when the screen becomes null, letting bindings clear.
    emit changed();
}

} // namespace vantorel
