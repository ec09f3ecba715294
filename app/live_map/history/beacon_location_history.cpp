/*
 * Loads the sightings of one asset's tag over a range of days, a page at a time, and turns them
 * into list rows and map markers for a view. start, retry, loadMore and chooseRange all go through
 * load, which takes a new generation token and hands it to the fetch coroutine. fetch reads the
 * reply strictly, merges it by id into the shared list and emits changed. The map is fitted after
 * a first page, when a map is set or when it becomes ready. close ends all of this for good, and
 * results still under way are then dropped.
 */
#include "live_map/history/beacon_location_history.h"

#include "core/en_au_format.h"
#include "core/iso_date_time.h"
#include "live_map/canvas/map_view.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/client/live_map_exception.h"
#include "navigation/frame_source.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

#include <cmath>
#include <limits>

namespace vantorel {

namespace {

Q_LOGGING_CATEGORY(tagHistoryLog, "vantorel.history.tag")

[[noreturn]] void refuse(const char* why)
{
    // The text is read as Latin-1, so messages passed here must keep to that character set. As
    // refuse does not return, callers can use a value straight after its check.
    throw LiveMapFormatError(QString::fromLatin1(why));
}

QString idText(const Json& value)
{
    // A string id is taken as it is and anything else as its JSON text, so ids can be compared as
    // plain strings when pages are merged and rows selected.
    if (value.is_string())
        return jsonQString(value.get_ref<const std::string&>());
    return QString::fromUtf8(encodeJson(value));
}

std::optional<GeoPoint> positionOf(const Json& sighting)
{
    const Json* latitude = jsonMember(sighting, "latitude");
    const Json* longitude = jsonMember(sighting, "longitude");
    // A missing or unusable place gives no position instead of a refusal, so the sighting keeps
    // its row and only lacks a marker.
    if (!latitude || !longitude || !latitude->is_number() || !longitude->is_number())
        return std::nullopt;
    const double lat = latitude->get<double>();
    const double lon = longitude->get<double>();
    // The finite test is needed beside the range test: NaN compares false with everything, so
    // std::abs(lat) > 90 alone would let it through. The limits themselves, 90 and 180, are
    // accepted.
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90 || std::abs(lon) > 180)
        return std::nullopt;
    return GeoPoint{lat, lon};
}

std::optional<int> signalOf(const Json& sighting)
{
    const Json* rssi = jsonMember(sighting, "rssi_dbm");
    // Missing and null both mean that no signal was measured; any other value that is not a number
    // refuses the reply.
    if (!rssi || rssi->is_null())
        return std::nullopt;
    if (!rssi->is_number())
        refuse("A sighting's signal is not a number.");
    // Fractions are cut towards zero, so -67.8 becomes -67. The range is checked while the value
    // is still a double, because converting one that does not fit an int is undefined behaviour.
    const double value = std::trunc(rssi->get<double>());
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        refuse("A sighting's signal is out of range.");
    return int(value);
}

BeaconHistorySighting sightingOf(const Json& item)
{
    // One bad sighting throws, and with it the whole page is given up; no partial page reaches the
    // caller.
    if (!item.is_object())
        refuse("A sighting is not an object.");
    const Json* id = jsonMember(item, "id");
    if (!id)
        refuse("A sighting has no id.");
    const Json* reader = jsonMember(item, "reader_name");
    if (!reader || !reader->is_string())
        refuse("A sighting has no reader name.");
    const Json* observed = jsonMember(item, "observed_at");
    const std::optional<IsoDateTime> at = observed && observed->is_string()
        ? parseIsoDateTime(jsonQString(observed->get_ref<const std::string&>()))
        : std::nullopt;
    // Empty for a missing time, one that is not a string, and one that does not parse, so this one
    // check covers all three.
    if (!at)
        refuse("A sighting's time is unreadable.");
    BeaconHistorySighting sighting;
    sighting.id = idText(*id);
    sighting.readerName = jsonQString(reader->get_ref<const std::string&>());
    sighting.rssiDbm = signalOf(item);
    // A time without a zone is UTC, as every history time.
    sighting.observedAt = at->zoned ? at->time : QDateTime(at->time.date(), at->time.time(), Qt::UTC);
    sighting.position = positionOf(item);
    return sighting;
}

QString signalText(const std::optional<int>& rssi)
{
    return rssi ? QString::number(*rssi) + QStringLiteral(" dBm") : QStringLiteral("—");
}

} // namespace

BeaconSightingPage readBeaconSightingPage(const Json& reply, const std::optional<QString>& sentCursor)
{
    if (!reply.is_object())
        refuse("The sightings reply is not an object.");
    const Json* list = jsonMember(reply, "sightings");
    if (!list || !list->is_array())
        refuse("The sightings reply has no list.");
    BeaconSightingPage page;
    const Json* next = jsonMember(reply, "next_cursor");
    // A missing or null cursor marks the last page and leaves nextCursor empty.
    if (next && !next->is_null()) {
        if (!next->is_string())
            refuse("The next cursor is not text.");
        const QString cursor = jsonQString(next->get_ref<const std::string&>());
        // On the first page sentCursor holds nothing and equals no string, so only the empty test
        // can refuse there.
        if (cursor.isEmpty() || cursor == sentCursor)
            refuse(BeaconLocationHistoryState::invalidPageText);
        page.nextCursor = cursor;
    }
    page.sightings.reserve(qsizetype(list->size()));
    for (const Json& item : *list)
        page.sightings.append(sightingOf(item));
    return page;
}

QList<std::pair<QString, QString>> beaconHistoryQuery(const QString& assetId, const AssetHistoryWindow& window,
                                                      const std::optional<QString>& cursor)
{
    // The added millisecond turns an inclusive end into the next full instant: 13:59:59.999 UTC is
    // sent as 14:00:00.000 UTC.
    QList<std::pair<QString, QString>> query{{QStringLiteral("asset_id"), assetId},
                                             {QStringLiteral("start"), isoUtcText(window.start())},
                                             {QStringLiteral("end"), isoUtcText(window.end().addMSecs(1))}};
    if (cursor)
        query.append({QStringLiteral("cursor"), *cursor});
    return query;
}

QString beaconHistoryRangeLabel(const AssetHistoryWindow& window, const QTimeZone& zone)
{
    // The day depends on the zone: a start of 14:00 UTC on 1 May is 2 May in a zone ten hours
    // ahead, so both ends are converted before the date is taken.
    const QDate first = window.start().toTimeZone(zone).date();
    const QDate last = window.end().toTimeZone(zone).date();
    QString label = enau::numericDate(first);
    if (last != first)
        label += QStringLiteral(" – ") + enau::numericDate(last);
    return label;
}

// Both bounds are inclusive: chooseRange accepts a range that begins or ends exactly on them.
const QDate BeaconLocationHistoryState::firstPickableDay(2000, 1, 1);
const QDate BeaconLocationHistoryState::lastPickableDay(2200, 12, 31);

namespace {

AssetHistoryWindow startWindow(const BeaconLocationHistory& settings, const QTimeZone& zone)
{
    // A given window wins over a given day, and without either it is today as counted in the
    // view's zone, not in UTC.
    if (settings.initialWindow)
        return *settings.initialWindow;
    const QDate day = settings.initialDay.value_or(QDateTime::currentDateTime().toTimeZone(zone).date());
    return AssetHistoryWindow::forDay(day, zone);
}

} // namespace

// startWindow reads m_settings and m_zone, so both must stay declared before m_window in the
// class; members are initialised in order of declaration, whatever the order written here.
BeaconLocationHistoryState::BeaconLocationHistoryState(BeaconLocationHistory settings, PostFrameCallbacks* frames,
                                                       QTimeZone zone, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_frames(frames)
    , m_zone(std::move(zone))
    , m_window(startWindow(m_settings, m_zone))
{
    connect(&m_dayPicker, &HistoryDayPicker::changed, this, &BeaconLocationHistoryState::changed);
}

BeaconLocationHistoryState::~BeaconLocationHistoryState()
{
    close();
}

void BeaconLocationHistoryState::start()
{
    // A start after close does nothing either, and does not count as started.
    if (m_started || !m_open)
        return;
    m_started = true;
    load(true);
}

void BeaconLocationHistoryState::close()
{
    if (!m_open)
        return;
    // Nothing sets m_open back to true, so a closed state stays closed. Closing the generation
    // makes the token of a running fetch stale, and dropping the connection keeps the map from
    // calling back.
    m_open = false;
    m_generation.close();
    QObject::disconnect(m_mapReady);
    m_map.clear();
}

QString BeaconLocationHistoryState::rangeLabel() const
{
    return beaconHistoryRangeLabel(m_window, m_zone);
}

QString BeaconLocationHistoryState::dateAndTime(const QDateTime& utc) const
{
    const QDateTime local = utc.toTimeZone(m_zone);
    return enau::numericDate(local.date()) + QStringLiteral(" · ") + enau::time12(local.time());
}

QVariantList BeaconLocationHistoryState::rows() const
{
    QVariantList list;
    list.reserve(m_sightings.size());
    for (const BeaconHistorySighting& s : m_sightings) {
        QString subtitle = dateAndTime(s.observedAt);
        // The row stays in the list without a marker, and the subtitle says why.
        if (!s.position)
            subtitle += QStringLiteral(" · No receiver fix");
        list.append(QVariantMap{{QStringLiteral("id"), s.id},
                                {QStringLiteral("title"), s.readerName},
                                {QStringLiteral("subtitle"), subtitle},
                                {QStringLiteral("signal"), signalText(s.rssiDbm)},
                                {QStringLiteral("selected"), m_selected == s.id}});
    }
    return list;
}

QVariantList BeaconLocationHistoryState::markers() const
{
    QVariantList list;
    // Walked backwards: sightings held as A, B, C give markers C, B, A.
    for (auto it = m_sightings.crbegin(); it != m_sightings.crend(); ++it) {
        if (!it->position)
            continue;
        list.append(QVariantMap{{QStringLiteral("id"), it->id},
                                {QStringLiteral("latitude"), it->position->latitude},
                                {QStringLiteral("longitude"), it->position->longitude},
                                {QStringLiteral("selected"), m_selected == it->id},
                                {QStringLiteral("tooltip"), it->readerName + QStringLiteral(" · ") + dateAndTime(it->observedAt)}});
    }
    return list;
}

// The pointer leads into m_sightings, so use it at once and do not keep it across a load, which
// may clear or grow the list. Null when nothing is selected or the id is no longer held.
const BeaconHistorySighting* BeaconLocationHistoryState::selectedSighting() const
{
    if (!m_selected)
        return nullptr;
    for (const BeaconHistorySighting& s : m_sightings)
        if (s.id == *m_selected)
            return &s;
    return nullptr;
}

QString BeaconLocationHistoryState::selectionTitle() const
{
    const BeaconHistorySighting* s = selectedSighting();
    return s ? s->readerName : QString();
}

QString BeaconLocationHistoryState::selectionText() const
{
    const BeaconHistorySighting* s = selectedSighting();
    if (!s)
        return {};
    QString text = dateAndTime(s->observedAt);
    // A missing signal is left out here, while the rows show a dash for it.
    if (s->rssiDbm)
        text += QStringLiteral(" · ") + signalText(s->rssiDbm);
    return text;
}

void BeaconLocationHistoryState::setMap(MapView* map)
{
    if (m_map == map || !m_open)
        return;
    // The previous map's connection goes first, or that map could still trigger a fit of the new
    // one. A null map is allowed and just detaches.
    QObject::disconnect(m_mapReady);
    m_map = map;
    if (map) {
        // Australia, until the sightings are fitted.
        map->moveTo(-25.0, 134.0, 4);
        m_mapReady = connect(map, &MapView::mapReadyChanged, this, [this] {
            if (m_map && m_map->mapReady())
                fit();
        });
    }
    // The fit that follows serves a map that was ready before it was set; for one that is not, fit
    // returns at once and the connection above calls it later.
    emit mapChanged();
    fit();
}

void BeaconLocationHistoryState::back()
{
    if (m_open && m_settings.onBack)
        m_settings.onBack();
}

void BeaconLocationHistoryState::retry()
{
    // A failed page leaves m_nextCursor as it was, so load(false) asks for that same page again.
    load(m_sightings.isEmpty());
}

void BeaconLocationHistoryState::loadMore()
{
    load(false);
}

void BeaconLocationHistoryState::load(bool fromScratch)
{
    if (!m_open || !m_settings.api)
        return;
    // A further page needs a cursor and waits its turn, so repeated taps send one request. A load
    // from scratch skips this check and replaces whatever is running.
    if (!fromScratch && (m_loading || !m_nextCursor))
        return;
    // Taking a new token makes the earlier ones stale; a reply still on its way for them is
    // dropped in fetch.
    const Generation::Token token = m_generation.next();
    // The old cursor and selection belong to the old list, so they go with it.
    if (fromScratch) {
        m_sightings.clear();
        m_selected.reset();
        m_nextCursor.reset();
    }
    m_error.reset();
    m_loading = true;
    emit changed();
    // The task is not awaited: fetch reports its outcome through the members and the changed
    // signal, and handles its own exceptions.
    fetch(token, fromScratch ? std::nullopt : m_nextCursor, fromScratch);
}

// The arguments are taken by value because the coroutine outlives the call; references could
// dangle once it is suspended.
QCoro::Task<> BeaconLocationHistoryState::fetch(Generation::Token token, std::optional<QString> cursor,
                                                bool fromScratch)
{
    QPointer<BeaconLocationHistoryState> self(this);
    try {
        LiveMapApi* api = m_settings.api;
        const RequestContext context = api->withMapClient(RequestContext{}, m_settings.clientId);
        auto request = api->getJson(context, QStringLiteral("/map-view/beacon-history/"),
                                    beaconHistoryQuery(m_settings.assetId, m_window, cursor));
        const Json reply = co_await request;
        // The object may have been destroyed, closed or given a newer load during the wait. self
        // is tested first, before any member is touched.
        if (!self || !token.isCurrent())
            co_return;
        // The whole page is read before anything held is changed, so a refused reply leaves the
        // list and the cursor as they were.
        BeaconSightingPage page = readBeaconSightingPage(reply, cursor);
        for (BeaconHistorySighting& s : page.sightings) {
            auto known = std::find_if(m_sightings.begin(), m_sightings.end(),
                                      [&](const BeaconHistorySighting& held) { return held.id == s.id; });
            // A sighting already held is replaced where it stands: A, B followed by a page of B, C
            // gives A, the newer B, C. Ids therefore stay unique, which selection relies on.
            if (known != m_sightings.end())
                *known = std::move(s);
            else
                m_sightings.append(std::move(s));
        }
        m_nextCursor = page.nextCursor;
        m_loading = false;
        emit changed();
        // Only a first page moves the map; loading more leaves the view where the user put it. The
        // token is tested again because a newer load may begin before the frame ends.
        if (fromScratch)
            afterFrame([this, token] {
                if (token.isCurrent())
                    fit();
            });
    } catch (const std::exception& failure) {
        if (!self || !token.isCurrent())
            co_return;
        const auto* platform = dynamic_cast<const LiveMapException*>(&failure);
        qCInfo(tagHistoryLog) << "tag sightings not loaded:" << failure.what();
        m_loading = false;
        // The server's own message is preferred, then the exception's; any other failure shows the
        // fixed text, and its details go to the log only.
        m_error = platform ? platform->serverMessage().value_or(platform->message()) : QString::fromLatin1(failedText);
        emit changed();
        // Called last, when loading and error are already settled and announced.
        if (platform && platform->needsSignIn() && m_settings.onSessionExpired)
            m_settings.onSessionExpired();
    }
}

void BeaconLocationHistoryState::fit()
{
    if (!m_open || !m_map || !m_map->mapReady())
        return;
    QList<GeoPoint> points;
    // Equal places count once, so a tag heard twenty times at one spot gives a single point and is
    // centred at pinZoom instead of being fitted to an area of no size. With no points the map
    // stays put.
    for (const BeaconHistorySighting& s : std::as_const(m_sightings))
        if (s.position && !points.contains(*s.position))
            points.append(*s.position);
    if (points.size() == 1)
        m_map->moveTo(points.front().latitude, points.front().longitude, pinZoom);
    else if (points.size() > 1)
        m_map->fitPoints(points, QMarginsF(fitMargin, fitMargin, fitMargin, fitMargin), pinZoom, false);
}

void BeaconLocationHistoryState::select(const QString& id)
{
    if (!m_open)
        return;
    const auto found = std::find_if(m_sightings.cbegin(), m_sightings.cend(),
                                    [&](const BeaconHistorySighting& s) { return s.id == id; });
    // An id that is not held leaves the current selection alone.
    if (found == m_sightings.cend())
        return;
    m_selected = id;
    emit changed();
    // A sighting without a position is still selected, but the map does not move.
    if (found->position && m_map && m_map->mapReady())
        m_map->moveTo(found->position->latitude, found->position->longitude, pinZoom);
}

void BeaconLocationHistoryState::clearSelection()
{
    if (!m_selected)
        return;
    m_selected.reset();
    emit changed();
}

void BeaconLocationHistoryState::pickRange()
{
    if (!m_open)
        return;
    const QDate first = m_window.start().toTimeZone(m_zone).date();
    const QDate last = m_window.end().toTimeZone(m_zone).date();
    const QPointer<BeaconLocationHistoryState> self(this);
    m_dayPicker.show(QStringLiteral("First day"), firstPickableDay, first, lastPickableDay, [self, last](QDate from) {
        if (!self || !self->m_open)
            return;
        // The last day's picker opens once the first's has closed.
        QMetaObject::invokeMethod(self, [self, from, last] {
            if (!self || !self->m_open)
                return;
            // The earliest last day is the chosen first day, so the range cannot come out
            // reversed. The preselected day is moved up if needed: with a window of 1 to 3 May and
            // a first day of 10 May, it is 10 May.
            self->m_dayPicker.show(QStringLiteral("Last day"), from, std::clamp(last, from, lastPickableDay),
                                   lastPickableDay, [self, from](QDate to) {
                                       if (self)
                                           self->chooseRange(from, to);
                                   });
        }, Qt::QueuedConnection);
    });
}

bool BeaconLocationHistoryState::chooseRange(QDate first, QDate last)
{
    // A refused range changes nothing: the window, the list and any running load stay as they are.
    if (!m_open || !first.isValid() || !last.isValid() || last < first || first < firstPickableDay
        || last > lastPickableDay)
        return false;
    // Runs from the start of the first day to the end of the last, so the same day given twice
    // covers that one whole day.
    m_window = AssetHistoryWindow::range(AssetHistoryWindow::forDay(first, m_zone).start(),
                                         AssetHistoryWindow::forDay(last, m_zone).end());
    // The owner hears of the new window before the load begins, and so regardless of whether the
    // load succeeds.
    if (m_settings.onWindowChanged)
        m_settings.onWindowChanged(m_window);
    load(true);
    return true;
}

void BeaconLocationHistoryState::reportTileError()
{
    afterFrame([this] {
        // Tested inside the deferred call, so many tile failures in one frame still emit changed
        // once. The flag is not reset afterwards, not even by a new range.
        if (!m_open || m_tilesFailed)
            return;
        m_tilesFailed = true;
        emit changed();
    });
}

void BeaconLocationHistoryState::afterFrame(std::function<void()> callback)
{
    // m_frames is a QPointer, so the event loop also takes over if the frame source has been
    // destroyed. In that branch Qt drops the queued call when this object is gone first.
    if (m_frames)
        m_frames->add(this, std::move(callback));
    else
        QMetaObject::invokeMethod(this, std::move(callback), Qt::QueuedConnection);
}

} // namespace vantorel
