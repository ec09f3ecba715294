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

HistorySelectedRecordView::HistorySelectedRecordView(QObject* parent)
    : QObject(parent)
{ }

void HistorySelectedRecordView::setScreen(AssetHistoryScreenState* screen)
{
    if (m_screen == screen)
        return;
    disconnect(m_connection);
    m_screen = screen;
    if (screen)
        m_connection = connect(screen, &AssetHistoryScreenState::changed, this, &HistorySelectedRecordView::changed);
    emit changed();
}

} // namespace vantorel
