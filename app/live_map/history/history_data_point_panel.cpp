#include "live_map/history/history_data_point_panel.h"

#include "live_map/history/history_record_fields.h"

namespace vantorel {

namespace {

QVariantList rowsFor(const HistoryFieldRows& rows)
{
    QVariantList out;
    out.reserve(rows.size());
    for (const auto& [label, value] : rows)
        out.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    return out;
}

} // namespace

HistoryDataPointPanel::HistoryDataPointPanel(QObject* parent)
    : HistorySelectedRecordView(parent)
{ }

QVariantList HistoryDataPointPanel::summary() const
{
    const AssetHistoryRecord* r = record();
    return r ? rowsFor(history_fields::recordSummary(*r, m_screen->zone())) : QVariantList();
}

QVariantList HistoryDataPointPanel::trackerFields() const
{
    const AssetHistoryRecord* r = record();
    return r ? rowsFor(history_fields::trackerFields(*r)) : QVariantList();
}

} // namespace vantorel
