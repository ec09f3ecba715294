/*
 * Builds label and value rows for three cards: the asset, the loaded history and the selected
 * record. Three private builders serve two outputs, the row lists read as properties and the row
 * models, so both get the same rows in the same order. When the base view signals a change the
 * models are filled again, while the lists are built at the time they are read.
 */
#include "live_map/history/history_asset_details_panel.h"

#include "live_map/client/live_map_asset.h"
#include "live_map/history/history_record_fields.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"

namespace vantorel {

HistoryAssetDetailsPanel::HistoryAssetDetailsPanel(QObject* parent)
    : HistorySelectedRecordView(parent)
{
    // The models are constant properties, so their rows are replaced inside them on this signal;
    // the list properties use the same signal as their notifier.
    connect(this, &HistorySelectedRecordView::changed, this, &HistoryAssetDetailsPanel::syncModels);
}

QVariantList HistoryAssetDetailsPanel::assetRows() const
{
    return rowList(assetFields());
}

QVariantList HistoryAssetDetailsPanel::historyRows() const
{
    return rowList(historyFields());
}

QVariantList HistoryAssetDetailsPanel::locationRows() const
{
    return rowList(locationFields());
}

void HistoryAssetDetailsPanel::syncModels()
{
    m_asset.setRows(assetFields());
    m_history.setRows(historyFields());
    m_location.setRows(locationFields());
}

HistoryFieldRows HistoryAssetDetailsPanel::assetFields() const
{
    if (!m_screen)
        return {};
    const LiveMapAsset asset = LiveMapAsset::fromJson(m_screen->screen().assetId, m_screen->screen().assetData);
    HistoryFieldRows rows;
    // A blank value adds no row: "  " is left out, and " Van 3 " is shown as "Van 3". A label
    // therefore appears only if the asset has something for it.
    const auto add = [&rows](const char* label, const QString& value) {
        if (!value.trimmed().isEmpty())
            rows.append({QString::fromLatin1(label), value.trimmed()});
    };
    add("Reference", asset.reference());
    add("Name", asset.name());
    add("Serial number", asset.serialNumber());
    static constexpr std::pair<const char*, const char*> raw[] = {
        {"manufacturer", "Manufacturer"},
        {"make", "Make"},
        {"model", "Model"},
        {"registration", "Registration"},
        {"registration_number", "Registration number"},
        {"vin", "VIN"},
        {"imei", "Tracker IMEI"},
        {"asset_type_name", "Asset type"},
        {"site_name", "Site"},
        {"client_name", "Client"},
    };
    for (const auto& [key, label] : raw)
        add(label, history_panels::text(asset.field(key)));
    return rows;
}

HistoryFieldRows HistoryAssetDetailsPanel::historyFields() const
{
    if (!m_screen || !m_screen->history())
        return {};
    const AssetHistory& history = *m_screen->history();
    const QList<AssetHistoryRecord>& records = history.records();
    HistoryFieldRows rows{{QStringLiteral("Records"), QString::number(records.size())},
                          {QStringLiteral("Trips"), QString::number(history.summaryTrips().size())}};
    // An empty history still gives its two counts, but no times. The first and last records stand
    // for the ends, which relies on the records being in time order.
    if (!records.isEmpty()) {
        rows.append({QStringLiteral("From"), history_panels::dateTime(records.first().time, m_screen->zone())});
        rows.append({QStringLiteral("To"), history_panels::dateTime(records.last().time, m_screen->zone())});
    }
    return rows;
}

HistoryFieldRows HistoryAssetDetailsPanel::locationFields() const
{
    const AssetHistoryRecord* r = record();
    return r ? history_fields::recordSummary(*r, m_screen->zone()) : HistoryFieldRows();
}

} // namespace vantorel
