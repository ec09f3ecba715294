#pragma once

#include "live_map/client/asset_history_window.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_trip_stop_timeline.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// One operator sign-in as the trips list shows it: the event standing for every copy of it,
/// the trips started under it in attribution order, and whether it began before the window.
struct HistoryOperatorSignIn
{
    AssetHistoryOperatorEvent event;
    QList<int> trips;
    bool carriedIn = false;

    /// "No trips started under this sign-in in this range", "Applies to trip 1" or "Applies to
    /// trips 1, 2, 3".
    QString appliesTo() const;
};

/// One row of the trips list: a sign-in (its place in groups()) or an entry (its place in the
/// grouped entries the timeline was built from).
struct HistoryOperatorRow
{
    std::optional<HistoryTimeUs> time;
    qsizetype index = 0;
    qsizetype signIn = -1;
    qsizetype entry = -1;
};

/// The trips of a window attributed to the sign-ins at their start, the copies of one sign-in
/// (with and without its id) folded into one group, and the rows of sign-ins and entries in
/// time order, a sign-in above a trip at the same time.
class HistoryOperatorTimeline
{
public:
    HistoryOperatorTimeline(const QList<HistoryTripStopTimelineEntry>& entries, const AssetHistory& history,
                            const AssetHistoryWindow& window);

    const QList<HistoryOperatorSignIn>& groups() const { return m_groups; }
    const QList<HistoryOperatorRow>& rows() const { return m_rows; }
    /// The operator attributed to a trip, none when nobody was signed in.
    std::optional<AssetHistoryOperatorEvent> operatorFor(int tripNumber) const;
    /// "Sign-in carried into this range", "First trip in this range for this sign-in", "Same
    /// sign-in as trip N", or none.
    std::optional<QString> relationFor(int tripNumber) const;

    /// The JSON text of source, UTC time (null without one), name and registered: what the copies
    /// of one sign-in with and without an id share.
    static QString legacyKey(const AssetHistoryOperatorEvent& event);

private:
    qsizetype group(const AssetHistoryOperatorEvent& event, bool authoritative);

    QList<HistoryOperatorSignIn> m_groups;
    QHash<QString, qsizetype> m_byId;
    QHash<QString, QList<qsizetype>> m_byLegacyKey;
    QHash<QString, QList<qsizetype>> m_idlessByLegacyKey;
    QHash<int, std::optional<AssetHistoryOperatorEvent>> m_operatorByTrip;
    QHash<int, qsizetype> m_groupByTrip;
    QList<HistoryOperatorRow> m_rows;
};

namespace history_panels {
/// The event's own source label, else "Pre-start", "Driver ID", "Unknown" or the source itself.
QString operatorSourceLabel(const AssetHistoryOperatorEvent& event);
/// "Operator not identified", or "Operator: name (source)", "Signed in …" and the relation.
QStringList operatorDetails(const std::optional<AssetHistoryOperatorEvent>& event,
                            const std::optional<QString>& relation, const QTimeZone& zone);
} // namespace history_panels

} // namespace vantorel
