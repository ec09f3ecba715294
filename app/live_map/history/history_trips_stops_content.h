#pragma once

#include "core/json.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_trips_stops_panel.h"
#include "live_map/history/history_trips_stops_report.h"
#include "live_map/history_data/asset_history.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vantorel {

class HistoryTripAddressLookups;

/// The trips-and-stops view of one history screen: the report of the loaded history and its
/// "trips" section (made again only when either changes), the notice about the server's
/// summaries, the switches and addresses that last while the screen does, the address lookups
/// of the rows on screen, and a tapped row selected through the screen's replay.
class HistoryTripsStopsContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen WRITE setScreen NOTIFY linksChanged)
    Q_PROPERTY(vantorel::HistoryReplayLink* link READ link WRITE setLink NOTIFY linksChanged)
    Q_PROPERTY(vantorel::HistoryTripsStopsPanelState* panel READ panel CONSTANT)
    /// The view is chosen and a history is loaded.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    Q_PROPERTY(bool retryShown READ retryShown NOTIFY changed)
    Q_PROPERTY(bool attributionShown READ attributionShown NOTIFY changed)

public:
    explicit HistoryTripsStopsContent(QObject* parent = nullptr);
    ~HistoryTripsStopsContent() override;

    AssetHistoryScreenState* screen() const { return m_screen; }
    void setScreen(AssetHistoryScreenState* screen);
    HistoryReplayLink* link() const { return m_link; }
    void setLink(HistoryReplayLink* link) { m_link = link; emit linksChanged(); }
    HistoryTripsStopsPanelState* panel() const { return m_panel; }

    bool shown() const;
    QString noticeText() const;
    bool retryShown() const;
    bool attributionShown() const { return !addresses().isEmpty(); }
    Q_INVOKABLE void retry();

    /// The report of the loaded history, none before one is shown.
    std::shared_ptr<const HistoryTripsStopsReport> report() const { return m_report; }
    /// Whether rows may ask for addresses now.
    bool lookupsActive() const;
    bool lookupsDenied() const;
    const QHash<QString, QString>& addresses() const;

    /// Selects a row's trip, else its record, else its first place on the map.
    void selectRow(const HistoryTripsStopsRow& row);

signals:
    void linksChanged();
    void changed();

private:
    void sync();

    QPointer<AssetHistoryScreenState> m_screen;
    QPointer<HistoryReplayLink> m_link;
    HistoryTripsStopsPanelState* m_panel = nullptr;
    QMetaObject::Connection m_screenConnection;
    QMetaObject::Connection m_selectionConnection;

    std::shared_ptr<const HistoryTripsStopsReport> m_report;
    std::optional<AssetHistory> m_reportHistory;
    Json m_reportSection;

    HistoryTripAddressLookups* m_lookups = nullptr;
};

} // namespace vantorel
