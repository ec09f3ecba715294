#include "live_map/history/history_data_point_panel.h"

#include "live_map/history/history_record_fields.h"

namespace vantorel {

HistoryDataPointPanel::HistoryDataPointPanel(QObject* parent)
    : HistorySelectedRecordView(parent)
{ }

QVariantList HistoryDataPointPanel::summary() const
{
    const AssetHistoryRecord* r = record();
    return r ? rowList(history_fields::recordSummary(*r, m_screen->zone())) : QVariantList();
}

QVariantList HistoryDataPointPanel::trackerFields() const
{
    const AssetHistoryRecord* r = record();
    return r ? rowList(history_fields::trackerFields(*r)) : QVariantList();
}

} // namespace vantorel
