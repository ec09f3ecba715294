/*
 * Turns the loaded scans of one tag into view rows and numbered map sightings, and passes the
 * user's choices on to the host's callbacks. A coroutine started once stores the record and its
 * visits; the getters build their lists from these on each call, so no derived list has to be kept
 * up to date. Rows and map sightings are built separately and meet through their ids, which differ
 * between visit mode and scan mode. A change that can move the selected place first updates the
 * address object, then emits changed(), and calls the host last.
 */
#include "live_map/devices/beacon_history.h"

#include "live_map/activity/asset_address.h"

#include <QLoggingCategory>
#include <QVariantMap>

namespace vantorel {

namespace {

Q_LOGGING_CATEGORY(historyLog, "vantorel.beacons.history")

QString scanRowId(const ToolReader& scan, qsizetype index)
{
    const QString key = scan.assetId().isEmpty() ? scan.name() : scan.assetId();
    // The index stands in for a missing time, so the third scan of a reader named "Gate" without
    // an asset id or a time becomes "scan-Gate-2-2".
    const QString time = scan.observedAtMs() ? QString::number(*scan.observedAtMs()) : QString::number(index);
    // The index at the end keeps ids distinct when two scans share reader and time. Passing all
    // three strings to one arg() call fills them in a single pass, so a reader name containing
    // "%2" is left as it is.
    return QStringLiteral("scan-%1-%2-%3").arg(key, time, QString::number(index));
}

QString coordinates(GeoPoint point)
{
    return QStringLiteral("%1, %2").arg(point.latitude, 0, 'f', 5).arg(point.longitude, 0, 'f', 5);
}

} // namespace

QList<BeaconMapSighting> beaconMapSightings(const QList<BeaconSightingSession>& visits,
                                            const QList<ToolReader>& history, bool grouped)
{
    QList<BeaconMapSighting> sightings;
    if (grouped) {
        for (const BeaconSightingSession& visit : visits) {
            if (!visit.position)
                continue;
            BeaconMapSighting sighting;
            sighting.id = visit.id;
            // Counts the sightings kept so far, not the visits: if the second of three visits has
            // no place, the other two are numbered 1 and 2.
            sighting.number = int(sightings.size()) + 1;
            sighting.readerName = visit.readerName;
            sighting.position = *visit.position;
            sighting.timeMs = visit.latest().observedAtMs();
            sighting.earliestMs = visit.earliest().observedAtMs();
            sighting.rssiDbm = visit.bestRssiDbm ? visit.bestRssiDbm : visit.latest().rssiDbm();
            sighting.scans = int(visit.scans.size());
            sightings.append(sighting);
        }
        return sightings;
    }
    for (qsizetype i = 0; i < history.size(); ++i) {
        const ToolReader& scan = history[i];
        if (!scan.position())
            continue;
        BeaconMapSighting sighting;
        // Uses the position in the full history, not among the placed scans, because rows() builds
        // its ids from the same index and finds the sighting by comparing them.
        sighting.id = scanRowId(scan, i);
        sighting.number = int(sightings.size()) + 1;
        sighting.readerName = scan.name();
        sighting.position = *scan.position();
        sighting.timeMs = scan.observedAtMs();
        sighting.rssiDbm = scan.rssiDbm();
        sightings.append(sighting);
    }
    return sightings;
}

BeaconHistoryState::BeaconHistoryState(Load load, BeaconHistoryHost host, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_load(std::move(load))
    , m_host(std::move(host))
    , m_clock(clock)
{ }

BeaconHistoryState::~BeaconHistoryState()
{
    *m_alive = false;
}

void BeaconHistoryState::start()
{
    if (m_started)
        return;
    // Set before the signal, so listeners already see isLoading() as true and a start() called by
    // one of them returns at once. It stays set after a failure, so a failed load is not tried
    // again.
    m_started = true;
    emit changed();
    // Dropping the task does not cancel the coroutine; it may finish after this object is gone,
    // which is what the flag taken in run() is for.
    auto running = run();
    Q_UNUSED(running);
}

QCoro::Task<> BeaconHistoryState::run()
{
    // The coroutine keeps its own share of the flag, since after the wait even reading m_alive
    // would touch a destroyed object. The destructor sets the shared value to false.
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<BeaconHistoryRecord> record;
    try {
        auto loading = m_load();
        record = co_await loading;
    } catch (const std::exception& failure) {
        qCInfo(historyLog) << "sighting history not loaded:" << failure.what();
    }
    // Has to come before any use of a member; the lines above it after the wait touch just locals
    // and the log.
    if (!*alive)
        co_return;
    if (record) {
        // Grouping reads the record, so it must run before the record is moved away on the next
        // step. An empty history still counts as loaded, not as failed.
        m_visits = groupBeaconSightings(record->history);
        m_record = std::move(record);
    } else {
        m_failed = true;
    }
    syncPlaceAddress();
    emit changed();
}

void BeaconHistoryState::setHostState(std::optional<QString> selectedSightingId, bool showAll)
{
    m_hostSelectedId = std::move(selectedSightingId);
    m_showAll = showAll;
    syncPlaceAddress();
    emit changed();
}

void BeaconHistoryState::setMapAddress(const QUrl& service, const QString& token)
{
    if (service == m_mapService && token == m_mapToken)
        return;
    m_mapService = service;
    m_mapToken = token;
    // A line made for another service is made again.
    if (m_placeAddress)
        m_placeAddress->deleteLater();
    // Cleared at once although deletion is deferred, so that syncPlaceAddress() builds a new
    // object with the new service instead of configuring the old one.
    m_placeAddress = nullptr;
    syncPlaceAddress();
    emit changed();
}

QObject* BeaconHistoryState::placeAddressObject() const
{
    return m_placeAddress;
}

void BeaconHistoryState::syncPlaceAddress()
{
    std::optional<GeoPoint> place;
    // Without a token or a loaded record, place stays empty and an existing address object is
    // dropped below. The same happens when the selected id has no row in the current mode, or its
    // row has no sighting.
    if (!m_mapToken.isEmpty() && m_record) {
        if (const std::optional<BeaconHistoryRow> row = rowById(activeSelectedId()); row && row->sighting)
            place = row->sighting->position;
    }
    if (!place) {
        // Later, so the view lets go of it first.
        if (m_placeAddress)
            m_placeAddress->deleteLater();
        m_placeAddress = nullptr;
        return;
    }
    // One object is kept while the selection moves between placed rows; it is given the new
    // coordinates below rather than replaced.
    if (!m_placeAddress)
        m_placeAddress = new AssetAddressState(m_clock, m_mapService, nullptr, this);
    coordinate_address::configure(*m_placeAddress, place->latitude, place->longitude, m_mapToken);
}

QString BeaconHistoryState::activeSelectedId() const
{
    // A selection from the host wins over the local one, even if it is an empty string, which then
    // means no row is selected. No row can match an empty id, since ids begin with "visit-" or
    // "scan-".
    return m_hostSelectedId.value_or(m_selectedId.value_or(QString()));
}

QString BeaconHistoryState::expectedText() const
{
    return m_record ? m_record->expected.join(QStringLiteral(", ")) : QString();
}

bool BeaconHistoryState::showAllVisible() const
{
    return m_host.toggleAll && m_record && !m_record->history.isEmpty();
}

QString BeaconHistoryState::showAllLabel() const
{
    if (m_showAll)
        return QStringLiteral("Hide from map");
    // Counts placed sightings of the current mode, so the number can change when the user switches
    // between visits and scans.
    const qsizetype count = mapSightings().size();
    return count == 0 ? QStringLiteral("No GPS fixes") : QStringLiteral("Show all on map (%1)").arg(count);
}

QString BeaconHistoryState::sectionTitle() const
{
    return QStringLiteral("Recent sightings (%1)").arg(m_record ? m_record->history.size() : 0);
}

bool BeaconHistoryState::chipsVisible() const
{
    // With as many visits as scans both modes would list the same sightings, so the choice is
    // offered just when grouping merged something, such as 5 scans into 3 visits.
    return m_record && m_visits.size() < m_record->history.size();
}

QString BeaconHistoryState::visitsChip() const
{
    return QStringLiteral("Visits (%1)").arg(m_visits.size());
}

QString BeaconHistoryState::scansChip() const
{
    return QStringLiteral("All scans (%1)").arg(m_record ? m_record->history.size() : 0);
}

QList<BeaconMapSighting> BeaconHistoryState::mapSightings() const
{
    if (!m_record)
        return {};
    return beaconMapSightings(m_visits, m_record->history, m_grouped);
}

QList<BeaconHistoryRow> BeaconHistoryState::rows() const
{
    QList<BeaconHistoryRow> rows;
    if (!m_record)
        return rows;
    const QList<BeaconMapSighting> sightings = mapSightings();
    // Yields none for a visit or scan without a place; such a row is still listed but cannot be
    // selected.
    auto sightingFor = [&sightings](const QString& id) -> std::optional<BeaconMapSighting> {
        for (const BeaconMapSighting& sighting : sightings)
            if (sighting.id == id)
                return sighting;
        return std::nullopt;
    };
    const qint64 now = m_clock.nowMs();
    if (m_grouped) {
        for (const BeaconSightingSession& visit : m_visits)
            rows.append(BeaconHistoryRow{visit.id, visit.readerName, visit.latest(),
                         visit.bestRssiDbm ? visit.bestRssiDbm : visit.latest().rssiDbm(), visit.bars, visit.scans,
                         beaconSightingTime(visit.latest().observedAtMs(), visit.earliest().observedAtMs(), now, m_zone),
                         sightingFor(visit.id)});
        return rows;
    }
    for (qsizetype i = 0; i < m_record->history.size(); ++i) {
        const ToolReader& scan = m_record->history[i];
        const QString id = scanRowId(scan, i);
        rows.append(BeaconHistoryRow{id, scan.name(), scan, scan.rssiDbm(), scan.effectiveBars(), {scan},
                     beaconSightingTime(scan.observedAtMs(), std::nullopt, now, m_zone), sightingFor(id)});
    }
    return rows;
}

QVariantList BeaconHistoryState::rowList() const
{
    QVariantList list;
    const QString active = activeSelectedId();
    const qint64 now = m_clock.nowMs();
    for (const BeaconHistoryRow& row : rows()) {
        const bool selected = !active.isEmpty() && active == row.id;
        // The expanded set may hold ids of single-scan rows or of the other mode; they have no
        // effect here, and an id takes effect again when its mode returns.
        const bool expanded = m_expanded.contains(row.id) && row.scans.size() > 1;
        QVariantList scanLines;
        if (expanded) {
            for (const ToolReader& scan : row.scans) {
                const QString when = scan.observedAtMs()
                                         ? QDateTime::fromMSecsSinceEpoch(*scan.observedAtMs(), m_zone)
                                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                         : QStringLiteral("Time unavailable");
                scanLines.append(QVariantMap{
                    {"time", when},
                    {"rssi", scan.rssiDbm() ? QStringLiteral("%1 dBm").arg(*scan.rssiDbm()) : QStringLiteral("—")}});
            }
        }
        const qsizetype count = row.scans.size();
        // The bars are the best of the whole visit, while the label and the staleness come from
        // its latest scan.
        const BeaconSignalLook look = beaconSignalLook(row.reader, !row.reader.recent(now), false, row.bars, now);
        list.append(QVariantMap{
            {"colour", look.active},
            {"label", look.label},
            {"id", row.id},
            {"controlId", QStringLiteral("beacon-sighting-") + row.id},
            {"readerName", row.readerName},
            {"scansBadge", count > 1 ? QStringLiteral("%1 scans").arg(count) : QString()},
            {"timeText", row.timeText + (row.sighting ? QString() : QStringLiteral(" · No GPS fix"))},
            {"rssiText", row.rssiDbm ? QStringLiteral("%1 dBm").arg(*row.rssiDbm) : QStringLiteral("—")},
            {"qualityText", row.rssiDbm ? beaconSignalQuality(*row.rssiDbm) : QStringLiteral("Signal unavailable")},
            {"bars", row.bars},
            {"stale", !row.reader.recent(now)},
            {"number", row.sighting ? row.sighting->number : 0},
            {"selected", selected},
            {"tappable", row.sighting.has_value()},
            {"place", selected && row.sighting ? coordinates(row.sighting->position) : QString()},
            {"showDirections", selected && row.sighting && bool(m_host.directions)},
            {"showViewHistory", selected && row.sighting && bool(m_host.viewHistory)},
            {"expandLabel", count > 1 ? (expanded ? QStringLiteral("Hide individual scans")
                                                  : QStringLiteral("Show %1 scans").arg(count))
                                      : QString()},
            {"scanLines", scanLines}});
    }
    return list;
}

void BeaconHistoryState::setGrouped(bool grouped)
{
    if (grouped == m_grouped)
        return;
    m_grouped = grouped;
    // Ids change with the mode, so a selection made in the other mode usually matches no row now
    // and its address goes away.
    syncPlaceAddress();
    emit changed();
    // The host still holds the sightings of the previous mode; handing over the new list with true
    // replaces them without changing the show-all state.
    if (m_showAll && m_host.toggleAll)
        m_host.toggleAll(mapSightings(), true);
}

void BeaconHistoryState::toggleAll()
{
    const QList<BeaconMapSighting> sightings = mapSightings();
    if (!m_host.toggleAll || sightings.isEmpty())
        return;
    // Asks for the opposite state but leaves m_showAll alone; it changes when the host answers
    // through setHostState().
    m_host.toggleAll(sightings, !m_showAll);
}

std::optional<BeaconHistoryRow> BeaconHistoryState::rowById(const QString& id) const
{
    for (const BeaconHistoryRow& row : rows())
        if (row.id == id)
            return row;
    return std::nullopt;
}

void BeaconHistoryState::selectRow(const QString& id)
{
    // The row is a copy, so it stays valid for the host calls below even if a listener of
    // changed() alters the state.
    const std::optional<BeaconHistoryRow> row = rowById(id);
    if (!row || !row->sighting)
        return;
    m_selectedId = id;
    syncPlaceAddress();
    emit changed();
    // A host that takes no selection is just moved to the place, and the full list is not sent
    // again.
    if (!m_host.selectSighting) {
        if (m_host.locate)
            m_host.locate(row->sighting->position);
        return;
    }
    if (m_showAll && m_host.toggleAll)
        m_host.toggleAll(mapSightings(), true);
    m_host.selectSighting(*row->sighting);
}

void BeaconHistoryState::toggleExpanded(const QString& id)
{
    // remove() reports whether the id was present, so one call both collapses an open row and
    // detects a closed one.
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    emit changed();
}

void BeaconHistoryState::directions(const QString& id)
{
    if (const std::optional<BeaconHistoryRow> row = rowById(id); row && row->sighting && m_host.directions)
        m_host.directions(row->sighting->position);
}

void BeaconHistoryState::viewHistory(const QString& id)
{
    // The time handed over may be none, as a scan can have a place but no time.
    if (const std::optional<BeaconHistoryRow> row = rowById(id); row && row->sighting && m_host.viewHistory)
        m_host.viewHistory(row->sighting->timeMs);
}

} // namespace vantorel
