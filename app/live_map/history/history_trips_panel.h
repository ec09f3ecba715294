#pragma once

#include "core/json.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/history/history_operator_timeline.h"
#include "live_map/history/history_trip_address_lookups.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_trip_stop_timeline.h"

#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

namespace history_panels {
/// The "trips" section a trips list reads: the analysis's "trips" object, else the analysis
/// itself when it has a "state", else an empty object.
Json tripsSection(const Json& analysis);
/// What decides the trips' addresses in an analysis: its trips section's state and, sorted, each
/// summary's id, type, start, end, addresses and coordinates. Lookups start over when it changes.
std::string tripLocationSignature(const Json& analysis);
/// The text of a stop part's duration: as duration(), whole minutes without " 0s".
QString stopDuration(HistoryTimeUs durationUs);
/// "server-trip-" and the summary's id, type, start and end joined by "-".
QString serverTripIdentity(const Json& summary);
/// "calculated-trip-" and the trip's kind, start and end joined by "-".
QString calculatedTripIdentity(const AssetHistoryTrip& trip);
} // namespace history_panels

/// The trips list of a history: the platform's trip summaries once "ready", else the trips cut
/// from the records, each with its sign-in and the stop parts inside it, the sign-ins of the
/// window, and the stop parts outside every trip, as one flat list of rows for the view. The
/// timelines are made again only for another history, section or window.
class HistoryTripsPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history screen")
    /// {kind "heading" | "hint" | "progress" | "button" | "empty" | "trip" | "signIn" | "stop",
    /// key, …} in display order.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    /// Some shown address was looked up.
    Q_PROPERTY(bool attributionShown READ attributionShown NOTIFY changed)

public:
    struct Inputs
    {
        AssetHistory history;
        std::optional<AssetHistoryWindow> window;
        Json analysis;
        bool loading = false;
        QString error;
        /// The selected record's place in the history's records.
        std::optional<qsizetype> selectedRecord;
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    struct Callbacks
    {
        std::function<void()> retry;
        std::function<void(const AssetHistoryRecord&)> selectRecord;
        std::function<void(const AssetHistoryTrip&)> selectTrip;
        std::function<void(const AssetHistoryTrip&)> replayTrip;
        std::function<void(const QString&)> openPrestartAnswers;
        std::function<void(const AssetActivityLocation&)> resolveLocation;
    };

    explicit HistoryTripsPanelState(QObject* parent = nullptr);

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setInputs(Inputs inputs);

    QVariantList items() const { return m_items; }
    bool attributionShown() const { return !m_addresses.isEmpty(); }
    /// Looked-up addresses by `historyTripsStopsLocationKey`, and the places whose lookup ended
    /// without one; a place with a position reads "Loading address…" meanwhile while lookups run.
    void setResolvedAddresses(QHash<QString, QString> addresses, QSet<QString> unresolved = {});
    /// Turning lookups off or on, or a new generation, lets items ask again.
    void setLookups(bool resolveLocations, int generation);
    /// How many times the timelines were made.
    int builds() const { return m_builds; }

    /// Runs the action numbered `index` (an item's "index", "replayIndex" or a timeline row's
    /// "index"); a number without one does nothing.
    Q_INVOKABLE void activate(int index);
    /// Opens or closes the stops of the trip card with this identity.
    Q_INVOKABLE void toggleTimeline(const QString& identity);
    /// Another view was chosen: every trip's stops close again.
    void forgetViewState();
    /// The item with this key is on screen: ask for the addresses its lines lack (a trip card's
    /// places only once its stops are open).
    Q_INVOKABLE void itemShown(const QString& key);

signals:
    void changed();
    /// Lookups came on or a new generation began: items on screen may ask again.
    void lookupsChanged();

private:
    using Action = std::function<void()>;

    void rebuild();
    int action(Action action);
    void add(QVariantMap item) { m_items.append(std::move(item)); }
    QVariantMap stopRow(const QString& owner, const QString& key, const HistoryTripStopSegment& segment, bool inTrip);
    /// The line of a place shown in the item `owner`, which may ask for it.
    QString addressLine(const QString& owner, const AssetActivityLocation& place);
    QVariantMap endpoint(const QString& key, const QString& label, std::optional<HistoryTimeUs> time,
                         const QString& address, const std::optional<AssetHistoryRecord>& record, const QString& icon);
    void tripCard(const HistoryTripStopTimelineEntry& entry);
    void signInCard(const HistoryOperatorSignIn& signIn);
    const AssetHistoryRecord* selected() const;

    Inputs m_inputs;
    Callbacks m_callbacks;
    Json m_section = Json::object();
    std::optional<HistoryTripStopTimeline> m_timeline;
    std::optional<HistoryOperatorTimeline> m_operators;
    int m_builds = 0;
    QVariantList m_items;
    QList<Action> m_actions;
    QSet<QString> m_expanded;
    QHash<QString, QString> m_addresses;
    QSet<QString> m_unresolved;
    QHash<QString, QList<AssetActivityLocation>> m_places;
    HistoryTripAddressRequests<QString> m_requests;
    int m_lookupGeneration = 0;
};

} // namespace vantorel
