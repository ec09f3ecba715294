/*
 * Turns the selected record into label and value rows, offered both as lists built on each read
 * and as two models refilled whenever the base view signals a change. Without a selected record
 * both come out empty.
 */
#include "live_map/history/history_data_point_panel.h"

#include "live_map/history/history_record_fields.h"

namespace vantorel {

HistoryDataPointPanel::HistoryDataPointPanel(QObject* parent)
    : HistorySelectedRecordView(parent)
{
    // Connected at construction, so the models are refilled before a handler attached later sees
    // the same signal.
    connect(this, &HistorySelectedRecordView::changed, this, &HistoryDataPointPanel::syncModels);
}

HistoryFieldRows HistoryDataPointPanel::summaryRows() const
{
    const AssetHistoryRecord* r = record();
    return r ? history_fields::recordSummary(*r, m_screen->zone()) : HistoryFieldRows();
}

HistoryFieldRows HistoryDataPointPanel::trackerFieldRows() const
{
    const AssetHistoryRecord* r = record();
    return r ? history_fields::trackerFields(*r) : HistoryFieldRows();
}

QVariantList HistoryDataPointPanel::summary() const
{
    return rowList(summaryRows());
}

QVariantList HistoryDataPointPanel::trackerFields() const
{
    return rowList(trackerFieldRows());
}

void HistoryDataPointPanel::syncModels()
{
    m_summary.setRows(summaryRows());
    m_trackerFields.setRows(trackerFieldRows());
}

} // namespace vantorel
