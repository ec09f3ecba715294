#pragma once

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_can_logs_panel.h"
#include "live_map/history/history_gauges_panel.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_report_panel.h"
#include "live_map/history/history_screen_view.h"
#include "live_map/history/history_trip_address_lookups.h"
#include "live_map/history/history_trips_panel.h"
#include "live_map/history_data/history_panels.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <utility>

#include <optional>

namespace vantorel {

/// The analysis views of one history screen over its state: the trips, both reports, the CANBUS
/// log and the gauges. Only the view chosen is kept up to date; the CANBUS log's search texts
/// (which its search alone waits for) and the gauges' first state are the screen's view work,
/// made on the pool. Its taps go through
/// the screen's replay, and a sign-in's answers through the screen's pre-start opener.
class HistoryAnalysisPanels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen WRITE setScreen NOTIFY linksChanged)
    Q_PROPERTY(vantorel::HistoryReplayLink* link READ link WRITE setLink NOTIFY linksChanged)
    Q_PROPERTY(vantorel::HistoryPrestartAnswers* prestart MEMBER m_prestart NOTIFY linksChanged)
    Q_PROPERTY(vantorel::HistoryTripsPanelState* trips READ trips CONSTANT)
    Q_PROPERTY(vantorel::HistoryReportPanelState* speeding READ speeding CONSTANT)
    Q_PROPERTY(vantorel::HistoryReportPanelState* driverBehaviour READ driverBehaviour CONSTANT)
    Q_PROPERTY(vantorel::HistoryCanLogsPanelState* canLogs READ canLogs CONSTANT)
    Q_PROPERTY(vantorel::HistoryGaugesPanel* gauges READ gauges CONSTANT)

public:
    explicit HistoryAnalysisPanels(QObject* parent = nullptr);
    ~HistoryAnalysisPanels() override;

    AssetHistoryScreenState* screen() const { return m_screen; }
    void setScreen(AssetHistoryScreenState* screen);
    HistoryReplayLink* link() const { return m_link; }
    void setLink(HistoryReplayLink* link);

    HistoryTripsPanelState* trips() const { return m_trips; }
    HistoryReportPanelState* speeding() const { return m_speeding; }
    HistoryReportPanelState* driverBehaviour() const { return m_driverBehaviour; }
    HistoryCanLogsPanelState* canLogs() const { return m_canLogs; }
    HistoryGaugesPanel* gauges() const { return m_gauges; }
    /// The trips view's address lookups.
    const HistoryTripAddressLookups& tripLookups() const { return *m_tripLookups; }

signals:
    void linksChanged();

private:
    void relink();
    void addWorks();
    void takeCanTexts(const AssetHistory& history, QStringList texts);
    void sync();
    /// A view's own state (opened timelines and trip cards, the CAN search) lasts while it stays
    /// chosen.
    void leave(HistoryPanelType panel);
    HistoryScreenReplay* replay() const;
    void selectRecord(const AssetHistoryRecord& record);
    const HistorySpeedingOverlay* overlay() const;

    QPointer<AssetHistoryScreenState> m_screen;
    QPointer<HistoryReplayLink> m_link;
    QPointer<HistoryPrestartAnswers> m_prestart;
    QList<QMetaObject::Connection> m_connections;
    HistoryTripsPanelState* m_trips = nullptr;
    HistoryTripAddressLookups* m_tripLookups = nullptr;
    HistoryReportPanelState* m_speeding = nullptr;
    HistoryReportPanelState* m_driverBehaviour = nullptr;
    HistoryCanLogsPanelState* m_canLogs = nullptr;
    HistoryGaugesPanel* m_gauges = nullptr;
    history_panels::ShownPanel m_shownPanel;
    // The histories the CANBUS log and the gauges took from the pool.
    std::optional<AssetHistory> m_canHistory;
    // The search texts the pool made of a history, empty when it could not.
    std::optional<std::pair<AssetHistory, QStringList>> m_canTexts;
    std::optional<AssetHistory> m_gaugesHistory;
    // The trips' addresses last looked up for: this history and this location signature.
    std::optional<AssetHistory> m_tripsHistory;
    Json m_tripsAnalysis;
    std::string m_tripsSignature;
};

} // namespace vantorel
