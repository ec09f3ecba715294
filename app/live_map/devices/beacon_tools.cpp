/*
 * Turns the sightings that Bluetooth tags carry of their readers into detections, summary lines,
 * panel rows and map sightings. Whether they come from the live map's assets or from pages read
 * over the API, a receiver's sightings pass through sightingsBy(), which drops unusable ones, and
 * then LatestDetections, which keeps one per tagged asset. The receiver panel shows the host's
 * initial detections until its coroutine has finished reading, and a generation token stops a read
 * that a reset has overtaken. The Bluetooth tab builds its sections from one asset and keeps a
 * history object per tag for as long as the tag's identity holds. Both states emit changed() to
 * have their lists read again.
 */
#include "live_map/devices/beacon_tools.h"

#include "core/isolated_text.h"
#include "live_map/client/asset_values.h"

#include <QHash>
#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>
#include <functional>

namespace vantorel {

namespace {

Q_LOGGING_CATEGORY(receiverLog, "vantorel.beacons.receiver")

bool laterDetection(const ToolReader& candidate, const ToolReader& held)
{
    // Both readers must have a time, since the optionals are dereferenced unchecked; sightingsBy()
    // lets only timed readers through.
    if (*candidate.observedAtUs() != *held.observedAtUs())
        return *candidate.observedAtUs() > *held.observedAtUs();
    // At equal times the stronger signal wins, and a missing RSSI counts as -1000: -70 replaces a
    // held reader without RSSI, but not one with -60. A full tie returns false, so the detection
    // held first stays.
    return candidate.rssiDbm().value_or(-1000) > held.rssiDbm().value_or(-1000);
}

QString sourceName(const LiveMapAsset& asset)
{
    // An empty name or reference counts as missing, so the result is never blank: an asset with
    // neither and the id "a1" becomes "Asset a1".
    if (const QString name = asset.name(); !name.isEmpty())
        return name;
    if (const QString reference = asset.reference(); !reference.isEmpty())
        return reference;
    return QStringLiteral("Asset ") + asset.assetId();
}

QString rssiOrUnavailable(const ToolReader& reader)
{
    // Tests whether there is a value, not the value itself, so an RSSI of 0 still prints as "0
    // dBm".
    return reader.rssiDbm() ? QStringLiteral("%1 dBm").arg(*reader.rssiDbm()) : QStringLiteral("Signal unavailable");
}

} // namespace

namespace {

// The latest detection per tagged asset, in the order first seen; then newest first, equal
// times by name.
class LatestDetections
{
public:
    // `name` is a callback because working out a name may mean reading an asset record; it is
    // called only when the detection is really stored, not for one that loses to the held
    // sighting.
    void add(const QString& tagged, const ToolReader& reader, const std::function<QString()>& name)
    {
        const auto found = m_indexOf.constFind(tagged);
        if (found == m_indexOf.cend()) {
            // The index is the size before the append, which is the place the new entry is about
            // to take.
            m_indexOf.insert(tagged, m_held.size());
            m_held.append({tagged, name(), reader});
        } else if (laterDetection(reader, m_held[*found].reader)) {
            // Replaces in place, so the entry keeps its first-seen position and the indexes in
            // m_indexOf stay right.
            m_held[*found] = {tagged, name(), reader};
        }
    }

    void add(const BeaconDetection& detection)
    {
        add(detection.assetId, detection.reader, [&] { return detection.name; });
    }

    // Ends the use of this object: sorting moves the entries away from the places m_indexOf
    // recorded and the list is then moved out, so add() must not be called afterwards.
    QList<BeaconDetection> take()
    {
        // The sort is stable, so detections equal in both time and name keep the order in which
        // their assets were first seen.
        std::stable_sort(m_held.begin(), m_held.end(), [](const BeaconDetection& a, const BeaconDetection& b) {
            if (*a.reader.observedAtUs() != *b.reader.observedAtUs())
                return *a.reader.observedAtUs() > *b.reader.observedAtUs();
            return a.name < b.name;
        });
        return std::move(m_held);
    }

private:
    QList<BeaconDetection> m_held;
    // Tagged asset id to its position in m_held. Positions are stored rather than pointers because
    // appending may reallocate the list.
    QHash<QString, qsizetype> m_indexOf;
};

// Calls `visit(tagged, reader)` for each timed sighting of `tag` by the receiver.
template <typename Visit>
void sightingsBy(const QString& receiverId, const TaggedTool& tag, Visit visit)
{
    const std::optional<QString>& tagged = tag.assetId();
    // A tag that no asset carries has nothing to list, and a tag carried by the receiver itself
    // would make it detect itself.
    if (!tagged || *tagged == receiverId)
        return;
    for (const ToolReader& reader : tag.readers())
        if (reader.assetId() == receiverId && reader.observedAtUs())
            visit(*tagged, reader);
}

// The receiver's timed sightings of the tags `asset` carries, in tag order; none for an asset
// of another client. The asset's client and name are read only when there is one.
QList<BeaconDetection> sightingsOf(const LiveMapAsset& asset, const QString& receiverId,
                                   const std::optional<QString>& receiverClient)
{
    QList<BeaconDetection> found;
    for (const TaggedTool& tag : asset.bluetoothBeacons())
        sightingsBy(receiverId, tag,
                    [&](const QString& tagged, const ToolReader& reader) { found.append({tagged, {}, reader}); });
    // Most of the work ends here for an asset this receiver has not seen, before its client or
    // name is touched.
    if (found.isEmpty())
        return found;
    // Assets are dropped only when both clients are known and differ. If either the receiver or
    // the asset has no client, the sightings are kept.
    if (receiverClient)
        if (const std::optional<QString> client = asset.clientId(); client && *client != *receiverClient)
            return {};
    const QString name = sourceName(asset);
    for (BeaconDetection& detection : found)
        detection.name = name;
    return found;
}

} // namespace

// Each source's `tag` is dereferenced unchecked and must not be null; `asset` may be null, in
// which case `name` is used. The pointers are needed only during the call.
QList<BeaconDetection> groupBeaconDetections(const QString& receiverId, const QList<BeaconDetectionSource>& sources)
{
    LatestDetections latest;
    for (const BeaconDetectionSource& source : sources)
        sightingsBy(receiverId, *source.tag, [&](const QString& tagged, const ToolReader& reader) {
            // Runs only if LatestDetections stores this sighting, so an asset whose sightings all
            // lose is never asked for its name.
            latest.add(tagged, reader, [&] { return source.asset ? sourceName(*source.asset) : source.name; });
        });
    return latest.take();
}

QList<BeaconDetection> detectedBluetoothAssets(const LiveMapAsset& receiver, const QList<LiveMapAsset>& assets)
{
    const std::optional<QString> receiverClient = receiver.clientId();
    LatestDetections latest;
    for (const LiveMapAsset& asset : assets)
        for (const BeaconDetection& detection : sightingsOf(asset, receiver.assetId(), receiverClient))
            latest.add(detection);
    return latest.take();
}

// The returned reference points at the memo's own list, whose content is replaced by the next call
// that has to work it out again.
const QList<BeaconDetection>& DetectedBluetoothAssetsMemo::detections(const LiveMapAsset& receiver,
                                                                      const QList<LiveMapAsset>& assets,
                                                                      quint64 revision)
{
    const std::optional<QString> client = receiver.clientId();
    // The asset list itself is not compared, so a caller that changes it must also pass another
    // revision or it gets the old detections. m_revision starts unset, so the first call always
    // works the list out.
    if (m_revision == revision && m_receiverId == receiver.assetId() && m_receiverClient == client)
        return m_detections;
    // The stored sightings were filtered by receiver id and client, so they mean nothing for
    // another receiver. With m_assets emptied, the loop below finds no earlier record at any index
    // and reads every asset.
    if (m_receiverId != receiver.assetId() || m_receiverClient != client) {
        m_assets.clear();
        m_sightings.clear();
    }
    // A revision replaces few records: the others keep what was read of them, found by
    // identity in the same place of the list without reading the record.
    m_sightings.resize(assets.size());
    LatestDetections latest;
    for (qsizetype i = 0; i < assets.size(); ++i) {
        // Records are compared index by index. If one is taken out near the front, those behind it
        // move up a place, no longer match and are read again, which costs time but gives the same
        // result.
        if (i >= m_assets.size() || !assets.at(i).isSameRecord(m_assets.at(i)))
            m_sightings[i] = sightingsOf(assets.at(i), receiver.assetId(), client);
        // Kept and fresh sightings alike are fed in list order, the order
        // detectedBluetoothAssets() uses, so ties come out the same in both. Only this merge is
        // redone for the whole list.
        for (const BeaconDetection& detection : std::as_const(m_sightings[i]))
            latest.add(detection);
    }
    // Must come after the loop, which still compares against the previous list. Holding the list
    // also keeps the old records alive for the next identity check.
    m_assets = assets;
    m_detections = latest.take();
    m_revision = revision;
    m_receiverId = receiver.assetId();
    m_receiverClient = client;
    return m_detections;
}

BeaconSummaryLine beaconSummary(const LiveMapAsset& asset, qint64 nowMs)
{
    BeaconSummaryLine line;
    // Without a reader the line leaves early with `reader` and `rssiText` empty and `stale` at its
    // default of true.
    const ToolReader* reader = asset.latestBeaconReader();
    if (!reader) {
        line.text = QStringLiteral("Bluetooth · No sightings yet");
        return line;
    }
    line.reader = *reader;
    // Decides the wording below. The two-argument arg() fills both places in one pass, so a reader
    // name that itself contains "%2" is not taken for a placeholder.
    line.stale = !reader->recent(nowMs);
    // The reader's name is the platform's, set apart from the line's own words.
    line.text = line.stale ? QStringLiteral("Bluetooth · Last seen near %1 · %2")
                                 .arg(isolatedText(reader->name()), beaconAge(reader->observedAtMs(), nowMs))
                           : QStringLiteral("Bluetooth · In range of ") + isolatedText(reader->name());
    if (reader->rssiDbm())
        line.rssiText = QStringLiteral(" %1 dBm").arg(*reader->rssiDbm());
    return line;
}

QList<BeaconTagSection> assetBeaconSections(const LiveMapAsset& asset, const std::optional<QString>& clientId,
                                            qint64 nowMs)
{
    const QList<TaggedTool>& tags = asset.bluetoothBeacons();
    QList<BeaconTagSection> sections;
    // One section per tag and one row per reader, both in the asset's order and with none left
    // out. AssetBeaconDetailsState::sectionList() relies on this to match row i with reader i.
    for (const TaggedTool& tag : tags) {
        BeaconTagSection section;
        section.heading = tags.size() > 1 ? tag.name() : QString();
        section.toolId = tag.id();
        for (const ToolReader& reader : tag.readers()) {
            BeaconReaderRow row;
            row.title = reader.name();
            row.stale = !reader.recent(nowMs);
            row.subtitle = (row.stale ? QStringLiteral("Last seen") : QStringLiteral("In range")) + QStringLiteral(" · ")
                           + beaconAge(reader.observedAtMs(), nowMs);
            if (reader.rssiDbm())
                row.subtitle += QStringLiteral(" · ") + beaconSignalQuality(*reader.rssiDbm());
            row.trailing = rssiOrUnavailable(reader);
            if (reader.position()) {
                BeaconMapSighting sighting;
                // The asset id is preferred as the identity and the name stands in when it is
                // empty: asset id "a5" gives "reader-a5".
                sighting.id = QStringLiteral("reader-")
                              + (reader.assetId().isEmpty() ? reader.name() : reader.assetId());
                sighting.position = *reader.position();
                sighting.readerName = reader.name();
                sighting.timeMs = reader.observedAtMs();
                sighting.rssiDbm = reader.rssiDbm();
                row.sighting = sighting;
            }
            section.rows.append(row);
        }
        const std::optional<qint64> firstTime =
            tag.readers().isEmpty() ? std::nullopt : tag.readers().front().observedAtUs();
        // Example: client "c1", tag "t7" and first time 1500 give "c1|t7|1500"; without a client
        // or a time it is "-|t7|". A new time on the first reader therefore changes the identity,
        // while changes to other readers do not.
        section.historyIdentity = clientId.value_or(QStringLiteral("-")) + QLatin1Char('|') + tag.id()
                                  + QLatin1Char('|') + (firstTime ? QString::number(*firstTime) : QString());
        sections.append(section);
    }
    return sections;
}

BeaconPage readBeaconPage(const Json& reply, qint64 offset)
{
    const QString invalid = beacon_text::invalidPage.toString();
    // A reply that is not an object leaves `tools` null, so it fails the same check as a missing
    // list. Past that check `reply` is known to be an object.
    const Json* tools = reply.is_object() ? jsonMember(reply, "tools") : nullptr;
    if (!tools || !tools->is_array())
        throw LiveMapFormatError(invalid);
    BeaconPage page;
    for (const Json& item : *tools) {
        // An entry without a valid asset id and tag id is skipped without failing the page,
        // whereas one that has both but cannot be read rejects the whole page.
        if (!item.is_object() || !beaconObjectId(jsonMember(item, "asset_id")) || !beaconObjectId(jsonMember(item, "id")))
            continue;
        std::optional<TaggedTool> tag = TaggedTool::read(item);
        if (!tag)
            throw LiveMapFormatError(invalid);
        page.tools.append(std::move(*tag));
    }
    if (const Json* next = jsonMember(reply, "next_offset"); next && !next->is_null()) {
        if (!next->is_number_integer())
            throw LiveMapFormatError(invalid);
        const qint64 value = next->get<qint64>();
        // The next offset must move forward: after a page read at 100, 200 is accepted, while 100
        // or 50 throws. Otherwise the caller's loop could ask for the same page again.
        if (value <= offset)
            throw LiveMapFormatError(invalid);
        page.nextOffset = value;
    }
    return page;
}

// ---- the receiver panel ----------------------------------------------------------------------

ReceiverBluetoothAssetsState::ReceiverBluetoothAssetsState(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_timer(clock.createTimer(this))
{
    // A tick that comes while a read is still running is skipped rather than queued; the next tick
    // tries again.
    connect(m_timer, &Timer::timeout, this, [this] {
        if (!m_loading) {
            auto reading = read();
            Q_UNUSED(reading);
        }
    });
}

ReceiverBluetoothAssetsState::~ReceiverBluetoothAssetsState()
{
    m_generation.close();
}

void ReceiverBluetoothAssetsState::setInputs(const LiveMapAsset& receiver, QList<BeaconDetection> initialDetections,
                                             LiveMapApi* api)
{
    // Taken before the members are overwritten, as it compares the old inputs with the new. New
    // initial detections alone do not reset the panel, so a finished read stays in view.
    const bool changedScope = !m_receiver || m_receiver->assetId() != receiver.assetId()
                              || m_receiver->clientId() != receiver.clientId() || m_api != api;
    m_receiver = receiver;
    m_initial = std::move(initialDetections);
    m_api = api;
    if (changedScope) {
        reset();
        if (m_active)
            startReading();
    }
    emit changed();
}

void ReceiverBluetoothAssetsState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Runs on hiding as well as on showing: it stops the timer, drops a read in progress and
    // forgets its results, so a panel shown again starts from the initial detections.
    reset();
    if (active)
        startReading();
    emit changed();
}

void ReceiverBluetoothAssetsState::retry()
{
    if (m_loading)
        return;
    // The coroutine runs on without its task object. read() does its own checks, so a retry on a
    // hidden panel does nothing.
    auto reading = read();
    Q_UNUSED(reading);
}

void ReceiverBluetoothAssetsState::reset()
{
    // A suspended read finds its token out of date and returns without writing anything. That is
    // why m_loading has to be cleared here: the dropped read will not do it, and read() refuses to
    // start while it is set.
    m_generation.invalidate();
    m_timer->stop();
    m_detections.reset();
    m_failed = false;
    m_loading = false;
}

void ReceiverBluetoothAssetsState::startReading()
{
    if (!m_api || !isVisible())
        return;
    // Reads at once and then starts the timer, as the first tick comes only after a full interval.
    auto reading = read();
    Q_UNUSED(reading);
    m_timer->start(refreshInterval);
}

QCoro::Task<> ReceiverBluetoothAssetsState::read()
{
    if (!m_api || !m_active || m_loading || !m_receiver || !isVisible())
        co_return;
    // The token, the receiver id and the client are fixed before the first co_await, because
    // setInputs() may replace the members while the read is suspended. m_detections is left alone,
    // so a refresh keeps the earlier rows in view.
    const Generation::Token token = m_generation.next();
    QPointer<ReceiverBluetoothAssetsState> self(this);
    QPointer<LiveMapApi> api = m_api;
    const QString receiverId = m_receiver->assetId();
    const std::optional<QString> clientId = m_receiver->clientId();
    m_loading = true;
    m_failed = false;
    m_pagesRead = 0;
    emit changed();

    QList<TaggedTool> tags;
    bool failed = false;
    try {
        const RequestContext context = api->withMapClient(RequestContext{}, clientId);
        std::optional<qint64> offset = 0;
        int pages = 0;
        while (offset) {
            // Checked before each request, so a hundredth page that offers no next one still
            // succeeds; only the wish for a further page fails. With 100 tags asked for per page,
            // that is 10,000 tags at most.
            if (pages == maxPages)
                throw LiveMapFormatError(beacon_text::invalidPage.toString());
            auto request = api->getJson(context, QStringLiteral("/map-view/beacons/"),
                                        {{QStringLiteral("asset_id"), receiverId},
                                         {QStringLiteral("assignment"), QStringLiteral("linked")},
                                         {QStringLiteral("limit"), QString::number(pageLimit)},
                                         {QStringLiteral("offset"), QString::number(*offset)}});
            const Json reply = co_await request;
            if (!self || !token.isCurrent() || !api)
                co_return;
            BeaconPage page = readBeaconPage(reply, *offset);
            m_pagesRead = ++pages;
            // Pages are gathered locally and published only when all have arrived, so the panel
            // never shows part of a read.
            tags.append(page.tools);
            offset = page.nextOffset;
        }
    } catch (const std::exception& failure) {
        // The panel shows its retry button; the detail is for the log only.
        qCInfo(receiverLog) << "receiver detections not read:" << failure.what();
        failed = true;
    }
    // Reached after success and after a caught failure. `self` has to be tested first, since the
    // panel may be gone and no member can be touched then. If the token is out of date, the flags
    // belong to whatever came after the reset.
    if (!self || !token.isCurrent())
        co_return;
    if (failed) {
        // Sets an empty list rather than none, so shown() does not fall back to the initial
        // detections. Pages read before the failure are discarded.
        m_detections = QList<BeaconDetection>();
        m_failed = true;
    } else {
        // The sources point into `tags`, which must not be changed or destroyed until the grouping
        // is done.
        QList<BeaconDetectionSource> sources;
        for (const TaggedTool& tag : tags)
            sources.append(
                {&tag, nullptr, tag.assetName().value_or(QStringLiteral("Asset ") + tag.assetId().value_or(QString()))});
        m_detections = groupBeaconDetections(receiverId, sources);
    }
    m_loading = false;
    emit changed();
}

void ReceiverBluetoothAssetsState::open(const QString& assetId)
{
    // Looks the asset up in the list now shown, so an id that a refresh has removed emits nothing.
    // A reader without a position gives invalid variants for both coordinates.
    for (const BeaconDetection& detection : shown())
        if (detection.assetId == assetId) {
            const std::optional<GeoPoint> place = detection.reader.position();
            emit opened(assetId, detection.name, place ? QVariant(place->latitude) : QVariant(),
                        place ? QVariant(place->longitude) : QVariant());
            return;
        }
}

bool ReceiverBluetoothAssetsState::isVisible() const
{
    if (!m_receiver)
        return false;
    // The id is wrapped as JSON because beaconObjectId() checks JSON values. A receiver whose id
    // fails the check is hidden and never read, as read() and startReading() ask here too.
    const Json id = m_receiver->assetId().toStdString();
    return beaconObjectId(&id).has_value();
}

QString ReceiverBluetoothAssetsState::controlId() const
{
    return m_receiver ? QStringLiteral("receiver-bluetooth-assets-") + m_receiver->assetId() : QString();
}

const QList<BeaconDetection>& ReceiverBluetoothAssetsState::shown() const
{
    // A finished read wins even when it found nothing; the initial detections count only while
    // m_detections is unset.
    return m_detections ? *m_detections : m_initial;
}

QVariantList ReceiverBluetoothAssetsState::sections() const
{
    const qint64 now = m_clock.nowMs();
    QVariantList inRange;
    QVariantList before;
    // Splitting keeps the order of shown() within each group. The clock is read once, so all rows
    // are judged against the same moment.
    for (const BeaconDetection& detection : shown()) {
        const bool recent = detection.reader.recent(now);
        QString subtitle = beaconAge(detection.reader.observedAtMs(), now) + QStringLiteral(" · ");
        subtitle += detection.reader.rssiDbm() ? QStringLiteral("%1 dBm · %2")
                                                     .arg(*detection.reader.rssiDbm())
                                                     .arg(beaconSignalQuality(*detection.reader.rssiDbm()))
                                               : QStringLiteral("Signal unavailable");
        const BeaconSignalLook look = beaconSignalLook(detection.reader, !recent, false, std::nullopt, now);
        const QVariantMap row{{"assetId", detection.assetId},
                              {"colour", look.active},
                              {"label", look.label},
                              {"name", detection.name},
                              {"subtitle", subtitle},
                              {"stale", !recent},
                              {"bars", look.bars},
                              {"controlId", QStringLiteral("detected-asset-") + detection.assetId}};
        (recent ? inRange : before).append(row);
    }
    QVariantList sections;
    // A group without rows is left out, title included, so an empty panel returns an empty list.
    if (!inRange.isEmpty())
        sections.append(QVariantMap{{"title", QStringLiteral("In range")}, {"rows", inRange}});
    if (!before.isEmpty())
        sections.append(QVariantMap{{"title", QStringLiteral("Previously detected")}, {"rows", before}});
    return sections;
}

// ---- the Bluetooth tab ------------------------------------------------------------------------

AssetBeaconDetailsState::AssetBeaconDetailsState(Clock& clock, HistoryLoader loader, BeaconHistoryHost host,
                                                 QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_loader(std::move(loader))
    , m_host(std::move(host))
{ }

AssetBeaconDetailsState::HistoryLoader AssetBeaconDetailsState::overApi(LiveMapApi* api)
{
    // Held weakly, so a loader that outlives the API does not keep a dangling pointer. The check
    // is made when a history loads, not when the loader is made, and its exception reaches whoever
    // awaits the task.
    QPointer<LiveMapApi> guarded(api);
    return [guarded](std::optional<QString> clientId, QString toolId, QString assetId) -> BeaconHistoryState::Load {
        return [guarded, clientId, toolId, assetId]() -> QCoro::Task<BeaconHistoryRecord> {
            if (!guarded)
                throw LiveMapException(live_map_text::apiClosed.toString());
            auto loading = fetchBeaconHistory(guarded.data(), clientId, toolId, assetId);
            co_return co_await loading;
        };
    };
}

void AssetBeaconDetailsState::setAsset(const LiveMapAsset& asset, std::optional<QString> clientId)
{
    m_asset = asset;
    m_clientId = std::move(clientId);
    m_sections = assetBeaconSections(asset, m_clientId, m_clock.nowMs());
    QHash<QString, QPair<QString, BeaconHistoryState*>> kept;
    // Histories still wanted are moved from m_histories to `kept`, so what remains in the old hash
    // afterwards is exactly what has to go.
    for (const BeaconTagSection& section : m_sections) {
        auto found = m_histories.find(section.toolId);
        // Same tag and same identity keep the existing object with what it has loaded. If the
        // identity goes from "c1|t7|1500" to "c1|t7|1800", a new one is made and the old one stays
        // behind for deletion.
        if (found != m_histories.end() && found->first == section.historyIdentity) {
            kept.insert(section.toolId, *found);
            m_histories.erase(found);
            continue;
        }
        auto* state = new BeaconHistoryState(m_loader(m_clientId, section.toolId, asset.assetId()), m_host, m_clock, this);
        // A new history has missed earlier calls of setHostState() and setMapAddress(), so it is
        // given the remembered values here.
        state->setHostState(m_selectedSightingId, m_showAll);
        state->setMapAddress(m_mapService, m_mapToken);
        kept.insert(section.toolId, {section.historyIdentity, state});
    }
    // Deletion waits for the event loop, so the old objects still exist while changed() lets the
    // view take up the new ones.
    for (const auto& stale : std::as_const(m_histories))
        stale.second->deleteLater();
    m_histories = std::move(kept);
    emit changed();
}

void AssetBeaconDetailsState::setHostState(std::optional<QString> selectedSightingId, bool showAll)
{
    // Stored as well as passed on, because setAsset() hands these values to histories made later.
    m_selectedSightingId = std::move(selectedSightingId);
    m_showAll = showAll;
    for (const auto& entry : std::as_const(m_histories))
        entry.second->setHostState(m_selectedSightingId, m_showAll);
}

void AssetBeaconDetailsState::setMapAddress(const QUrl& service, const QString& token)
{
    m_mapService = service;
    m_mapToken = token;
    for (const auto& entry : std::as_const(m_histories))
        entry.second->setMapAddress(m_mapService, m_mapToken);
}

BeaconHistoryState* AssetBeaconDetailsState::history(const QString& toolId) const
{
    const auto found = m_histories.constFind(toolId);
    // Null for an unknown tag. The object belongs to this state and may be deleted after a later
    // setAsset(), so callers should not hold on to it.
    return found == m_histories.cend() ? nullptr : found->second;
}

QVariantList AssetBeaconDetailsState::sectionList() const
{
    const qint64 now = m_clock.nowMs();
    QVariantList list;
    for (const BeaconTagSection& section : m_sections) {
        QVariantList rows;
        const TaggedTool* tag = nullptr;
        // The sections were built from m_asset in setAsset(), so each one finds its tag. Before
        // the first setAsset() there are no sections and m_asset is not touched.
        for (const TaggedTool& candidate : m_asset->bluetoothBeacons())
            if (candidate.id() == section.toolId)
                tag = &candidate;
        for (qsizetype i = 0; i < section.rows.size(); ++i) {
            const BeaconReaderRow& row = section.rows[i];
            const BeaconSignalLook look =
                beaconSignalLook(tag->readers()[i], row.stale, false, std::nullopt, now);
            rows.append(QVariantMap{{"title", row.title},
                                    {"subtitle", row.subtitle},
                                    {"trailing", row.trailing},
                                    {"bars", look.bars},
                                    {"colour", look.active},
                                    {"label", look.label},
                                    {"tappable", row.sighting.has_value()}});
        }
        list.append(QVariantMap{{"heading", section.heading},
                                {"toolId", section.toolId},
                                {"noSightings", section.rows.isEmpty()},
                                {"rows", rows},
                                {"history", QVariant::fromValue<QObject*>(history(section.toolId))}});
    }
    return list;
}

void AssetBeaconDetailsState::tapReader(const QString& toolId, int row)
{
    for (const BeaconTagSection& section : m_sections) {
        // An unknown tag or a row outside the list is ignored, which covers a tap on a row that an
        // update has just removed.
        if (section.toolId != toolId || row < 0 || row >= section.rows.size())
            continue;
        const std::optional<BeaconMapSighting>& sighting = section.rows[row].sighting;
        if (!sighting)
            return;
        // Selecting the sighting is preferred; moving to its position is the fallback for a host
        // that offers only that. With neither callback set, the tap does nothing.
        if (m_host.selectSighting)
            m_host.selectSighting(*sighting);
        else if (m_host.locate)
            m_host.locate(sighting->position);
        return;
    }
}

} // namespace vantorel
