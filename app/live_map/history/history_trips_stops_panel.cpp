/*
 * Keeps the view's settings and turns the report's rows into maps for QML. The row list is picked
 * again when the report or the stops-only switch changes, while unit, addresses and zone are
 * applied each time items is read. QML names a row by its position in m_rows; the position is
 * checked and the choice leaves through a callback. The switches themselves change when the owner
 * calls the setters.
 */
#include "live_map/history/history_trips_stops_panel.h"

#include "core/isolated_text.h"

#include <QLocale>

namespace vantorel {

namespace {

constexpr double milesPerKm = 0.621371;

QDateTime local(HistoryTimeUs time, const QTimeZone& zone)
{
    return historyDateTime(time).toTimeZone(zone);
}

QString icon(HistoryTripsStopsKind kind)
{
    switch (kind) {
    case HistoryTripsStopsKind::trip:
        return QStringLiteral("route");
    case HistoryTripsStopsKind::drive:
        return QStringLiteral("directions_car");
    case HistoryTripsStopsKind::parked:
        return QStringLiteral("local_parking");
    case HistoryTripsStopsKind::stop:
        return QStringLiteral("back_hand");
    }
    return {};
}

} // namespace

HistoryTripsStopsPanelState::HistoryTripsStopsPanelState(QObject* parent)
    : QObject(parent)
{
}

// A null report is allowed: the rows become empty and stats shows zeros.
void HistoryTripsStopsPanelState::setReport(std::shared_ptr<const HistoryTripsStopsReport> report)
{
    m_report = std::move(report);
    rebuildRows();
}

void HistoryTripsStopsPanelState::setStopsOnly(bool stopsOnly)
{
    if (stopsOnly == m_stopsOnly)
        return;
    m_stopsOnly = stopsOnly;
    rebuildRows();
}

void HistoryTripsStopsPanelState::setUseKilometres(bool useKilometres)
{
    if (useKilometres == m_useKilometres)
        return;
    m_useKilometres = useKilometres;
    emit changed();
}

void HistoryTripsStopsPanelState::setResolvedAddresses(QHash<QString, QString> addresses)
{
    m_addresses = std::move(addresses);
    emit changed();
}

// No signal is needed, since the request state is read in rowShown and not by any property.
void HistoryTripsStopsPanelState::setLookups(bool resolveLocations, int generation)
{
    m_requests.setLookups(resolveLocations, generation);
}

void HistoryTripsStopsPanelState::setZone(const QTimeZone& zone)
{
    m_zone = zone;
    emit changed();
}

void HistoryTripsStopsPanelState::setAvailableWidth(qreal width)
{
    // The comparison is relative, so against the initial width of 0 any other width counts as a
    // change.
    if (qFuzzyCompare(width, m_width))
        return;
    // changed makes QML read all items again, so it is sent just when the table and card layouts
    // swap. Going from 800 to 900 sends layoutChanged alone; going from 800 to 700 sends both.
    const bool before = wide();
    m_width = width;
    emit layoutChanged();
    if (before != wide())
        emit changed();
}

void HistoryTripsStopsPanelState::setTextScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_textScale))
        return;
    const bool before = wide();
    m_textScale = scale;
    emit layoutChanged();
    if (before != wide())
        emit changed();
}

bool HistoryTripsStopsPanelState::wide() const
{
    // Large text forces cards however wide the view is. A scale of 1.4 gives 19.6 and still allows
    // the table, while 1.5 gives 21 and does not.
    return m_width >= 760 && 14 * m_textScale <= 20;
}

QVariantList HistoryTripsStopsPanelState::stats() const
{
    const auto stat = [](const QString& label, const QString& value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    // The totals cover the whole report, whatever the stops-only switch says.
    const HistoryTripsStopsReport* r = m_report.get();
    return {stat(QStringLiteral("Stopping locations"), QString::number(r ? r->stopCount() : 0)),
            stat(QStringLiteral("Stopped (engine on)"), duration(r ? r->stoppedEngineOn() : 0)),
            stat(QStringLiteral("Parked (engine off)"), duration(r ? r->stoppedEngineOff() : 0)),
            stat(QStringLiteral("Total stopped"), duration(r ? r->totalStopped() : 0))};
}

QVariantList HistoryTripsStopsPanelState::items() const
{
    QVariantList out;
    if (wide() && !m_rows.isEmpty())
        out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("headers")},
                               {QStringLiteral("key"), QStringLiteral("history-trips-stops-table-header")}});
    // Starts as a null date, so the first row opens a day heading.
    QDate day;
    for (int i = 0; i < m_rows.size(); ++i) {
        // A row belongs to the local day it starts on: one from 23:50 to 00:20 is listed under the
        // earlier day.
        const QDate rowDay = local(m_rows[i].start, m_zone).date();
        if (rowDay != day) {
            day = rowDay;
            out.append(QVariantMap{{QStringLiteral("type"), QStringLiteral("day")},
                                   {QStringLiteral("key"),
                                    QStringLiteral("history-trips-stops-day-") + day.toString(Qt::ISODate)},
                                   {QStringLiteral("text"), QLocale().toString(day, QLocale::LongFormat)}});
        }
        out.append(rowItem(i));
    }
    return out;
}

QString HistoryTripsStopsPanelState::emptyText() const
{
    if (!m_rows.isEmpty())
        return {};
    return m_stopsOnly ? QStringLiteral("No stops or parking between trips in this range.")
                       : QStringLiteral("No trips in this range.");
}

void HistoryTripsStopsPanelState::toggleStopsOnly()
{
    // Asks for the opposite value without storing it. The switch moves when the owner answers with
    // setStopsOnly.
    if (m_callbacks.stopsOnlyChanged)
        m_callbacks.stopsOnlyChanged(!m_stopsOnly);
}

void HistoryTripsStopsPanelState::chooseUnits(bool kilometres)
{
    if (m_callbacks.unitsChanged)
        m_callbacks.unitsChanged(kilometres);
}

void HistoryTripsStopsPanelState::selectRow(int row)
{
    // QML may still hold a position from before the rows were rebuilt, so the range is checked
    // before the row is read.
    if (row < 0 || row >= m_rows.size() || !selectable(m_rows[row]))
        return;
    if (m_callbacks.selectRow)
        m_callbacks.selectRow(m_rows[row]);
}

void HistoryTripsStopsPanelState::toggleExpanded(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The key includes the position, so a row that moves when stops-only is switched shows as
    // collapsed. The set is not cleared, so switching back shows it expanded again.
    const RowKey key = keyOf(row);
    // remove returns false if the key was not there, which makes this a toggle.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
    emit changed();
}

void HistoryTripsStopsPanelState::rowShown(int row)
{
    if (!m_requests.active() || row < 0 || row >= m_rows.size())
        return;
    const RowKey key = keyOf(row);
    // A collapsed card leaves before anything is asked, so rowShown has to be called again once it
    // is expanded.
    if (!wide() && !m_expanded.contains(key))
        return;
    m_requests.ask(key, m_rows[row].locations, m_addresses, m_callbacks.resolveLocation);
}

QString HistoryTripsStopsPanelState::duration(HistoryTimeUs duration)
{
    // Parts of a second are dropped and negative lengths become zero. 3,725,900,000 µs is 3725 s,
    // shown as "1h 02m 05s". Hours do not wrap at 24.
    const qint64 seconds = std::max<qint64>(duration / 1'000'000, 0);
    return QStringLiteral("%1h %2m %3s")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

HistoryTripsStopsPanelState::RowKey HistoryTripsStopsPanelState::keyOf(int row) const
{
    const HistoryTripsStopsRow& r = m_rows[row];
    return {r.kind, r.start, r.end, row};
}

QVariantMap HistoryTripsStopsPanelState::rowItem(int row) const
{
    const HistoryTripsStopsRow& r = m_rows[row];
    QString distance = QStringLiteral("—");
    if (r.distanceKm) {
        // The row keeps kilometres and the conversion is made for display: 10 km reads "6.21 mi".
        const double value = m_useKilometres ? *r.distanceKm : *r.distanceKm * milesPerKm;
        distance = QString::number(value, 'f', 2) + (m_useKilometres ? QStringLiteral(" km") : QStringLiteral(" mi"));
    }
    // Times carry no date. The day heading gives the date of the start, and an end past midnight
    // belongs to the next day.
    const QString start = local(r.start, m_zone).toString(QStringLiteral("HH:mm:ss"));
    const QString end = local(r.end, m_zone).toString(QStringLiteral("HH:mm:ss"));
    return {{QStringLiteral("type"), QStringLiteral("row")},
            {QStringLiteral("row"), row},
            {QStringLiteral("key"), QStringLiteral("history-trips-stops-card-") + historyTripsStopsKindName(r.kind) +
                                        u'-' + historyDateTime(r.start).toString(Qt::ISODateWithMs)},
            {QStringLiteral("icon"), icon(r.kind)},
            {QStringLiteral("label"), r.label()},
            {QStringLiteral("start"), start},
            {QStringLiteral("end"), end},
            {QStringLiteral("duration"), duration(r.duration())},
            {QStringLiteral("distance"), distance},
            {QStringLiteral("hasDistance"), r.distanceKm.has_value()},
            {QStringLiteral("locations"), locationsText(r)},
            {QStringLiteral("selectable"), selectable(r)},
            {QStringLiteral("expanded"), m_expanded.contains(keyOf(row))}};
}

QString HistoryTripsStopsPanelState::locationsText(const HistoryTripsStopsRow& row) const
{
    // Drive rows are built without locations, so they get a dash instead of a message that
    // something could not be found.
    if (row.locations.isEmpty())
        return row.kind == HistoryTripsStopsKind::drive ? QStringLiteral("—") : QStringLiteral("Location unavailable");
    QStringList lines;
    for (const AssetActivityLocation& place : row.locations) {
        // An address is the tracker's or the map service's text beside the row's own words.
        QString text = isolatedText(historyTripsStopsAddressText(place, m_addresses));
        if (text.isEmpty())
            text = QStringLiteral("Location unavailable");
        // The label is needed just to tell several places apart, as with a trip's start and
        // finish; a single place stands alone.
        lines.append(row.locations.size() >= 2 ? place.label + QStringLiteral(": ") + text : text);
    }
    return lines.join(u'\n');
}

// Tests the same three things, in the same order, that HistoryTripsStopsContent::selectRow falls
// back through. hasTrip is used and not trip(), because this runs for every row on each read of
// items and must not cut trips from the history.
bool HistoryTripsStopsPanelState::selectable(const HistoryTripsStopsRow& row) const
{
    if (row.hasTrip() || row.record)
        return true;
    return std::any_of(row.locations.cbegin(), row.locations.cend(),
                       [](const AssetActivityLocation& place) { return place.hasPosition(); });
}

void HistoryTripsStopsPanelState::rebuildRows()
{
    // The rows are copies, but they share the source of their trip with the report's rows, so a
    // trip cut through one is there for the other.
    m_rows = m_report ? m_report->rowsFor(m_stopsOnly) : QList<HistoryTripsStopsRow>();
    emit changed();
}

} // namespace vantorel
