/*
 * Turns the map service's replies into assets, favourites, categories, a profile id and
 * preferences, refusing replies whose ids contradict the request or themselves. Several of the
 * coroutines share one path: take the session, send the request, verify that same session again,
 * then decode. Where a post needs a csrf or the account's rank matters, bootstrap() is awaited
 * first. Superusers get favourites by bulk posts checked in readFavouritesSlice(), other accounts
 * by single native-asset reads. When fetchNativeAsset() meets a 404 or 405 it falls back to the
 * favourites route, and assetFromSnapshot() checks the result of either.
 */
#include "core/freed_memory.h"
#include "core/html/html_document.h"
#include "core/json.h"
#include "core/pool_task.h"
#include "core/validation.h"
#include "core/wire_json.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/map_favourites.h"
#include "live_map/client/live_map_api_private.h"
#include "live_map/client/page_text.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <QCoro/QCoroFuture>

namespace vantorel {

namespace {

// With the cap of 10000 below, a full list takes 20 posts, sent one after another.
constexpr qsizetype favouritesPerRequest = 500;
constexpr qsizetype maxFavourites = 10000;
// Counts the entries looked at, so skipped ones use up the allowance too.
constexpr qsizetype maxCategories = 10000;
// The size of a group of reads; the next group starts after the whole group before it has been
// awaited.
constexpr int favouriteReadsAtOnce = 4;
// A fleet reply from which on its decode gives the heap back (some thousands of assets).
constexpr qsizetype largeFleetReply = 8 * 1024 * 1024;

// Shared by both last-location posts: fetchAssets() passes "0" and reads a map of assets,
// fetchAsset() passes one id and expects exactly that member back.
Json fleetBody(const QString& assetId)
{
    return {{"asset_id", assetId.toStdString()},
            {"load_model", "0"},
            {"search_text", nullptr},
            {"show_active_assets", true}};
}

// "42" passes; "0", "007", "-3" and the empty text do not. There is no upper bound, so a caller
// that converts the text to a number still has to check for overflow, as fetchOwnProfileId() does.
bool isDecimalId(const QString& text)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
    return pattern.match(text).hasMatch();
}

/// At most 10 characters, "^[1-9]\d*$" and below 2^31: the ids single-asset reads take.
bool isNativeIdentity(const QString& text)
{
    return text.size() <= 10 && validation::isEntityId(text, 2147483647);
}

/// The text of an id given as a string or an integer; none for any other value.
std::optional<QString> idText(const Json& value)
{
    if (value.is_string() || value.is_number_integer())
        return asset_values::text(&value);
    // An empty optional is unequal to any text, so the comparisons in assetFromSnapshot() refuse
    // null, booleans and decimals without a test of their own.
    return std::nullopt;
}

// Being noreturn, it lets the code after a failed-check branch dereference the pointers that
// branch tested.
[[noreturn]] void invalidSnapshot()
{
    throw LiveMapException(live_map_text::invalidAssetMapData.toString());
}

[[noreturn]] void invalidFavourites()
{
    throw LiveMapException(live_map_text::invalidFavouriteData.toString());
}

/// A native asset snapshot of `assetId`, checked member by member.
LiveMapAsset assetFromSnapshot(const QString& assetId, const Json& snapshot)
{
    const Json* version = jsonMember(snapshot, "version");
    if (!version || jsonInt64(*version) != 1)
        invalidSnapshot();
    // The comparison is between an optional and a text: when string() yields none, the snapshot is
    // refused just as for a different id.
    if (asset_values::string(jsonMember(snapshot, "asset_id")) != assetId)
        invalidSnapshot();
    // The key has to be present: null says the asset has no client, while a missing key or a
    // number is refused.
    const Json* clientId = jsonMember(snapshot, "client_id");
    if (!clientId
        || !(clientId->is_null() || (clientId->is_string() && isNativeIdentity(asset_values::text(clientId)))))
        invalidSnapshot();
    const Json* clientName = jsonMember(snapshot, "client_name");
    const Json* data = jsonMember(snapshot, "data");
    if (!clientName || !clientName->is_string() || !data || !data->is_object())
        invalidSnapshot();
    // The snapshot is const and the client members are overwritten below, so the asset is built
    // from a copy.
    Json copy = *data;
    // The data may leave these ids out, but one that is there has to agree. For asset "42", both
    // "42" and 42 pass, while null fails; readFavouritesSlice() lets null through.
    for (const char* key : {"id", "asset_id"}) {
        if (const Json* value = jsonMember(copy, key); value && idText(*value) != assetId)
            invalidSnapshot();
    }
    // Null agrees only with null: data naming client 7 under a snapshot whose client is null is
    // refused, and so is the reverse.
    if (const Json* value = jsonMember(copy, "client_id")) {
        const bool agrees = clientId->is_null() ? value->is_null() : idText(*value) == asset_values::text(clientId);
        if (!agrees)
            invalidSnapshot();
    }
    // Written after the comparison above, which needs the data's own client_id. From here on the
    // snapshot's outer values stand, even where the data had none.
    copy["client_id"] = *clientId;
    copy["client_name"] = *clientName;
    return LiveMapAsset::fromJson(assetId, std::move(copy));
}

// A failure that carries no status code matches none of the statuses, so callers rethrow it
// instead of taking a fallback.
bool hasStatus(const LiveMapException& error, std::initializer_list<int> statuses)
{
    return error.statusCode() && std::find(statuses.begin(), statuses.end(), *error.statusCode()) != statuses.end();
}

/// One slice of a favourites reply, checked; entries and unavailable references are added to
/// the running result. `clientOfAsset` remembers the client each answered asset came with.
void readFavouritesSlice(const Json& reply, const QList<MapFavouriteRef>& slice, QList<MapFavouriteAsset>& entries,
                         QList<MapFavouriteRef>& unavailable, QHash<QString, std::optional<QString>>& clientOfAsset,
                         std::chrono::seconds& interval)
{
    // `asked` and `answered` together hold the reply to one answer per reference. This needs a
    // slice without repeated keys, which fetchFavourites() ensures; a repeated key would make the
    // count at the end come out short.
    QSet<QString> asked;
    for (const MapFavouriteRef& ref : slice)
        asked.insert(ref.key());
    QSet<QString> answered;
    const Json* version = jsonMember(reply, "version");
    const Json* assets = jsonMember(reply, "assets");
    const Json* gone = jsonMember(reply, "unavailable");
    if (!version || jsonInt64(*version) != 1 || !assets || !assets->is_array() || !gone || !gone->is_array())
        invalidFavourites();

    // Builds the reference of a reply pair, which must be one the slice asked for, once.
    auto answer = [&](const Json* requestedClient, const QString& assetId) {
        // Null becomes a reference without a client, which has a key of its own. The caller has to
        // have tested the pointer already, as both loops below do.
        std::optional<QString> client;
        if (!requestedClient->is_null()) {
            if (!requestedClient->is_string() || !isDecimalId(asset_values::text(requestedClient)))
                invalidFavourites();
            client = asset_values::text(requestedClient);
        }
        if (!isDecimalId(assetId))
            invalidFavourites();
        MapFavouriteRef ref(assetId, client);
        // Both lists of the reply go through here and share `answered`, so a reference listed as
        // an asset and again as unavailable is refused.
        if (!asked.contains(ref.key()) || answered.contains(ref.key()))
            invalidFavourites();
        answered.insert(ref.key());
        return ref;
    };

    for (const Json& element : *assets) {
        const std::optional<QString> assetId = asset_values::string(jsonMember(element, "asset_id"));
        const Json* clientName = jsonMember(element, "client_name");
        const Json* data = jsonMember(element, "data");
        const Json* requested = jsonMember(element, "requested_client_id");
        const Json* client = jsonMember(element, "client_id");
        // Both client members may be null but not missing: requested_client_id says which
        // reference is being answered, client_id which client the asset has.
        if (!element.is_object() || !assetId || !clientName || !clientName->is_string() || !data || !data->is_object()
            || !requested || !client)
            invalidFavourites();
        std::optional<QString> clientId;
        if (!client->is_null()) {
            if (!client->is_string() || !isDecimalId(asset_values::text(client)))
                invalidFavourites();
            clientId = asset_values::text(client);
        }
        MapFavouriteRef ref = answer(requested, *assetId);
        // A reference without a client takes whichever client is reported. One that names client 8
        // and comes back with client 7 makes the whole reply invalid, not just this entry.
        if (ref.clientId() && ref.clientId() != clientId)
            invalidFavourites();
        // One asset may be asked for twice, say without a client and with client 7. Both answers
        // have to report the same client, also when they fall into different slices, since the
        // hash outlives this call.
        if (const auto earlier = clientOfAsset.constFind(*assetId);
            earlier != clientOfAsset.cend() && *earlier != clientId)
            invalidFavourites();
        clientOfAsset.insert(*assetId, clientId);
        Json copy = *data;
        // Missing and null ids are accepted here; any other value is compared by its text.
        for (const char* key : {"id", "asset_id"}) {
            if (const Json* value = jsonMember(copy, key);
                value && !value->is_null() && asset_values::text(value) != *assetId)
                invalidFavourites();
        }
        // When the element has no client, any non-null client in its data is a contradiction.
        if (const Json* value = jsonMember(copy, "client_id");
            value && !value->is_null() && (!clientId || asset_values::text(value) != *clientId))
            invalidFavourites();
        // The reported client is stored, not the requested one, so an asset asked for without a
        // client still gets its own.
        copy["client_id"] = *client;
        copy["client_name"] = *clientName;
        entries.append({std::move(ref), LiveMapAsset::fromJson(*assetId, std::move(copy)), clientId,
                        asset_values::text(clientName)});
    }
    for (const Json& element : *gone) {
        const std::optional<QString> assetId = asset_values::string(jsonMember(element, "asset_id"));
        const Json* client = jsonMember(element, "client_id");
        if (!element.is_object() || !assetId || !client)
            invalidFavourites();
        unavailable.append(answer(client, *assetId));
    }
    // `answered` holds only asked keys, each once, so equal sizes mean nothing was left out: three
    // references may come back as two assets and one unavailable.
    if (answered.size() != slice.size())
        invalidFavourites();
    // Missing or null leaves the interval alone; otherwise it has to be an integer from 5 to 300.
    // The maximum is kept, so a reply can lengthen the starting interval but not shorten it, and
    // the slowest slice decides.
    if (const Json* refresh = jsonMember(reply, "refresh_interval_seconds"); refresh && !refresh->is_null()) {
        const std::optional<qint64> seconds = isJsonInteger(*refresh) ? jsonInt64(*refresh) : std::nullopt;
        if (!seconds || *seconds < 5 || *seconds > 300)
            invalidFavourites();
        interval = std::max(interval, std::chrono::seconds(*seconds));
    }
}

std::optional<QString> catalogCategoryId(const std::string& key)
{
    return normalizeMapCategoryId(Json(key));
}

} // namespace

// Hands a LiveMapException back as a value, because co_await is not allowed inside a catch handler
// and callers want to await verifyCredential() before they act on a failure. When `failure` is
// set, `reply` is merely default-made, so test `failure` first. Exceptions of other types still
// propagate.
QCoro::Task<LiveMapApi::RequestOutcome> LiveMapApi::requestOutcome(RequestContext context, QByteArray method,
                                                                   QString path, RequestOptions options)
{
    RequestOutcome outcome;
    try {
        auto sent = request(std::move(context), std::move(method), std::move(path), std::move(options));
        outcome.reply = co_await sent;
    } catch (const LiveMapException& error) {
        outcome.failure = error;
    }
    co_return outcome;
}

// The bootstrap has to finish before the post, which carries its csrf.
QCoro::Task<QList<LiveMapAsset>> LiveMapApi::fetchAssets(RequestContext context)
{
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    RequestOptions options;
    options.body = fleetBody(QStringLiteral("0"));
    options.csrf = current.csrf;
    options.maxBodyBytes = live_map_reply_bounds::fleet;
    options.tooLargeText = live_map_text::invalidFleetData;
    auto sent = request(context, "POST", QStringLiteral("/map-view/last-location/"), std::move(options));
    const Reply reply = co_await sent;
    // A large fleet takes longer to decode than many frames of the UI last.
    auto decoded = onPool<QList<LiveMapAsset>>([body = reply.body] { return decodeFleet(body); });
    // The pool's lambda captures the body and not `this`, so decodeFleet() has to stay free of
    // member state.
    co_return co_await decoded;
}

QList<LiveMapAsset> LiveMapApi::decodeFleet(const QByteArray& body)
{
    QList<LiveMapAsset> assets;
    // After the first value that is not an object nothing more is appended, but reading goes on to
    // the end, so broken JSON further along is still reported as such. With {"1": {}, "2": 5, "3":
    // {}} asset 1 is appended, then the whole reply is refused.
    bool allObjects = true;
    bool object = false;
    QByteArray buffer;
    LiveMapAsset::TextRecords records;
    try {
        // In the platform's order, each record keeping its text in one buffer for all.
        object = decodeWireRecords(body, buffer, [&](const WireRecord& record) {
            allObjects = allObjects && record.value.kind() == WireValue::Kind::object;
            if (allObjects)
                assets.append(records.make(jsonQString(record.name), buffer, record.text, record.value));
        });
    } catch (const JsonDecodeError&) {
        throw LiveMapException(live_map_text::unexpectedMapData.toString());
    }
    if (!object)
        throw LiveMapException(live_map_text::unexpectedMapData.toString());
    // Checked once the whole text is known to be JSON: unreadable text is the other fault.
    if (!allObjects)
        throw LiveMapException(live_map_text::invalidFleetData.toString());
    // Has to follow the last records.make(), and is reached only when the list is going to be
    // returned.
    records.finish(assets);
    // The reply, its parse and its records' first reads were most of the heap for a moment.
    if (body.size() >= largeFleetReply)
        returnFreedMemory();
    return assets;
}

// A reference without a client goes to the native-asset read. One with a client posts the fleet
// body in that client's context, so the reply is a map of assets and not a snapshot.
QCoro::Task<LiveMapAsset> LiveMapApi::fetchAsset(RequestContext context, MapFavouriteRef ref)
{
    if (!ref.clientId()) {
        auto read = fetchNativeAsset(std::move(context), ref.assetId());
        co_return co_await read;
    }
    const RequestContext scoped = withMapClient(context, ref.clientId());
    auto post = postJson(scoped, QStringLiteral("/map-view/last-location/"), fleetBody(ref.assetId()));
    const Json reply = co_await post;
    const Json* value = jsonMember(reply, ref.assetId().toStdString());
    // Exactly one member, under the requested id, is accepted. An empty map, or one with further
    // assets, counts as the asset being gone.
    if (reply.size() != 1 || !value || !value->is_object())
        throw LiveMapException(live_map_text::assetNoLongerAvailable.toString());
    Json copy = *value;
    // Missing or null ids are tolerated, but a different id means the answer belongs to another
    // asset.
    for (const char* key : {"id", "asset_id"}) {
        if (const Json* id = jsonMember(copy, key); id && !id->is_null() && asset_values::text(id) != ref.assetId())
            throw LiveMapException(live_map_text::assetContextChanged.toString());
    }
    if (const Json* client = jsonMember(copy, "client_id");
        client && !client->is_null() && asset_values::text(client) != *ref.clientId())
        throw LiveMapException(live_map_text::assetContextChanged.toString());
    // Set from the reference, so the asset has its client even when the reply left it out or null.
    copy["client_id"] = ref.clientId()->toStdString();
    co_return LiveMapAsset::fromJson(ref.assetId(), std::move(copy));
}

// The id is checked before anything is sent. The session read here is used for the request, for
// the check after it and for the fallback, so all of them speak of one sign-in.
QCoro::Task<LiveMapAsset> LiveMapApi::fetchNativeAsset(RequestContext context, QString assetId)
{
    if (!isNativeIdentity(assetId))
        throw LiveMapException(live_map_text::invalidAssetMapReference.toString());
    auto read = readSession();
    const QString session = co_await read;
    RequestOptions options;
    options.session = session;
    options.query = QueryItems{{QStringLiteral("asset_id"), assetId}};
    auto sent = requestOutcome(context, "GET", QStringLiteral("/map-view/native-asset/"), std::move(options));
    const RequestOutcome outcome = co_await sent;
    const std::optional<LiveMapException>& failure = outcome.failure;
    const Reply& reply = outcome.reply;
    // Awaited whether or not the request failed: if it throws, neither the fallback nor the
    // decoding starts.
    auto check = verifyCredential(session);
    co_await check;
    if (failure) {
        // Only these two statuses lead to the older route; other failures go to the caller
        // unchanged.
        if (hasStatus(*failure, {404, 405})) {
            auto legacy = legacyAssetRead(context, MapFavouriteRef(assetId), session, *failure->statusCode());
            co_return co_await legacy;
        }
        throw *failure;
    }
    co_return assetFromSnapshot(assetId, decodeJson(reply));
}

// Fetches one asset through the favourites post and recasts the entry as a snapshot. `status` is
// what the native-asset read failed with, passed on when this route is closed to the account.
QCoro::Task<LiveMapAsset> LiveMapApi::legacyAssetRead(RequestContext context, MapFavouriteRef ref, QString session,
                                                      int status)
{
    auto reload = bootstrap(context, true);
    const LiveMapBootstrap current = co_await reload;
    auto check = verifyCredential(session);
    co_await check;
    // For an account that is no superuser, fetchFavourites() would turn to grantedFavourites(),
    // which reads the very path that has just answered 404 or 405.
    if (!current.isSuperuser)
        throw LiveMapException(live_map_text::assetMapNeedsUpdate.toString(), status);
    // Kept outside the try block so that the session can be checked again before either the
    // failure or the result is used.
    std::optional<LiveMapException> failure;
    std::optional<MapFavouritesSnapshot> snapshot;
    try {
        auto fetch = fetchFavourites(context, {ref});
        snapshot = co_await fetch;
    } catch (const LiveMapException& error) {
        failure = error;
    }
    auto recheck = verifyCredential(session);
    co_await recheck;
    if (failure) {
        // fetchFavourites() has already put its own text on such a failure but kept the status, so
        // it can be recognised here and given the text that fits a single asset.
        if (hasStatus(*failure, {404, 405}))
            throw LiveMapException(live_map_text::assetMapNeedsUpdate.toString(), *failure->statusCode());
        throw *failure;
    }
    // One reference was asked for, so anything but one entry and nothing unavailable means there
    // is no asset to show.
    if (snapshot->entries().size() != 1 || !snapshot->unavailable().isEmpty())
        throw LiveMapException(live_map_text::assetNoLongerAvailable.toString());
    const MapFavouriteAsset& entry = snapshot->entries().first();
    // The same members a native-asset reply has, so one set of checks serves both routes. It is
    // stricter than the favourites check on the client id, which now has to pass
    // isNativeIdentity() too.
    const Json legacy{{"version", 1},
                      {"asset_id", entry.asset.assetId().toStdString()},
                      {"client_id", entry.clientId ? Json(entry.clientId->toStdString()) : Json()},
                      {"client_name", entry.clientName.toStdString()},
                      {"data", entry.asset.data()}};
    co_return assetFromSnapshot(ref.assetId(), legacy);
}

// Gives every distinct reference as an entry or as unavailable, or throws; a failure in a later
// slice discards what earlier ones brought.
QCoro::Task<MapFavouritesSnapshot> LiveMapApi::fetchFavourites(RequestContext context, QList<MapFavouriteRef> refs)
{
    // Keeps the first of equal references and their order. The cap below applies after this, so
    // 10001 references with one repeat are accepted.
    QList<MapFavouriteRef> unique;
    QSet<QString> seen;
    for (const MapFavouriteRef& ref : refs) {
        if (seen.contains(ref.key()))
            continue;
        seen.insert(ref.key());
        unique.append(ref);
    }
    if (unique.size() > maxFavourites)
        throw LiveMapArgumentError(QStringLiteral("refs"), live_map_text::tooManyFavourites.toString());
    // Returns before the session is read, so an empty list costs no request.
    if (unique.isEmpty())
        co_return MapFavouritesSnapshot();
    // Read before the bootstrap and verified after it, so the check spans the time in which the
    // account's rank was fetched.
    auto read = readSession();
    const QString session = co_await read;
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    auto check = verifyCredential(session);
    co_await check;
    if (!current.isSuperuser) {
        auto granted = grantedFavourites(context, unique, session);
        co_return co_await granted;
    }

    QList<MapFavouriteAsset> entries;
    QList<MapFavouriteRef> unavailable;
    // Shared by all slices, as is `interval`, so that contradictions are noticed across requests.
    QHash<QString, std::optional<QString>> clientOfAsset;
    std::chrono::seconds interval = MapFavouritesSnapshot::defaultRefreshInterval;
    // 1200 references make slices of 500, 500 and 200; mid() shortens the last one by itself.
    for (qsizetype start = 0; start < unique.size(); start += favouritesPerRequest) {
        const QList<MapFavouriteRef> slice = unique.mid(start, favouritesPerRequest);
        Json list = Json::array();
        for (const MapFavouriteRef& ref : slice) {
            list.push_back({{"asset_id", ref.assetId().toStdString()},
                            {"client_id", ref.clientId() ? Json(ref.clientId()->toStdString()) : Json()}});
        }
        std::optional<LiveMapException> failure;
        Json reply;
        try {
            auto post = postJson(context, QStringLiteral("/map-view/native-favourites/"), Json{{"assets", list}});
            reply = co_await post;
        } catch (const LiveMapException& error) {
            failure = error;
        }
        if (failure) {
            // The status stays on the new exception because legacyAssetRead() looks for it.
            if (hasStatus(*failure, {404, 405}))
                throw LiveMapException(live_map_text::favouritesNeedUpdate.toString(), *failure->statusCode());
            throw *failure;
        }
        // A format error met while reading the slice is reported as invalid favourite data, like a
        // failed check.
        try {
            readFavouritesSlice(reply, slice, entries, unavailable, clientOfAsset, interval);
        } catch (const LiveMapFormatError&) {
            invalidFavourites();
        }
    }
    co_return MapFavouritesSnapshot(entries, unavailable, interval);
}

// Reads each asset once, however many references name it, then answers the references from what
// was read.
QCoro::Task<MapFavouritesSnapshot> LiveMapApi::grantedFavourites(RequestContext context, QList<MapFavouriteRef> refs,
                                                                 QString session)
{
    // Copied before the first suspension, so ensureAlive() after the reads works on the
    // coroutine's own copy and not on a member.
    const auto life = m_life;
    QStringList ids;
    for (const MapFavouriteRef& ref : refs) {
        if (!ids.contains(ref.assetId()))
            ids.append(ref.assetId());
    }
    // All ids are checked before the first read is sent, so one bad reference fails the call
    // without any traffic.
    for (const QString& id : ids) {
        if (!isNativeIdentity(id))
            throw LiveMapException(live_map_text::invalidFavouriteReference.toString());
    }
    // An empty value records that the asset was asked for and not found.
    QHash<QString, std::optional<LiveMapAsset>> assets;
    // Ten ids are read as 4, 4 and 2. A QCoro task starts running when it is called, so filling
    // `reads` puts the whole group under way before the first await.
    for (qsizetype start = 0; start < ids.size(); start += favouriteReadsAtOnce) {
        const QStringList group = ids.mid(start, favouriteReadsAtOnce);
        std::vector<QCoro::Task<std::optional<LiveMapAsset>>> reads;
        for (const QString& id : group)
            reads.push_back(grantedFavouriteRead(context, id, session));
        // Awaited in the order they were started, which is what lets the index pair a result with
        // its id.
        for (std::size_t i = 0; i < reads.size(); ++i) {
            auto& read = reads[i];
            const std::optional<LiveMapAsset> asset = co_await read;
            assets.insert(group[qsizetype(i)], asset);
        }
    }
    ensureAlive(life);
    auto check = verifyCredential(session);
    co_await check;
    QList<MapFavouriteAsset> entries;
    QList<MapFavouriteRef> unavailable;
    for (const MapFavouriteRef& ref : refs) {
        const std::optional<LiveMapAsset>& asset = assets.value(ref.assetId());
        const std::optional<QString> assetClient = asset ? asset->clientId() : std::nullopt;
        // A client that differs from the reference's makes only this reference unavailable; in a
        // bulk reply the same mismatch refuses the whole reply.
        if (!asset || (ref.clientId() && assetClient != ref.clientId())) {
            unavailable.append(ref);
            continue;
        }
        entries.append({ref, *asset, assetClient, asset->clientName()});
    }
    co_return MapFavouritesSnapshot(entries, unavailable);
}

// Gives none for an asset the server does not find and throws for other failures. The session is
// verified before sending as well, since earlier groups may have taken a while.
QCoro::Task<std::optional<LiveMapAsset>> LiveMapApi::grantedFavouriteRead(RequestContext context, QString assetId,
                                                                          QString session)
{
    auto before = verifyCredential(session);
    co_await before;
    RequestOptions options;
    options.session = session;
    options.query = QueryItems{{QStringLiteral("asset_id"), assetId}};
    auto sent = requestOutcome(context, "GET", QStringLiteral("/map-view/native-asset/"), std::move(options));
    const RequestOutcome outcome = co_await sent;
    const std::optional<LiveMapException>& failure = outcome.failure;
    const Reply& reply = outcome.reply;
    // Here 405 is an error like any other, and so is a failure without a status. A 404 is held
    // back until the session has been verified again, and only then counts as not found.
    if (failure && !(failure->statusCode() == 404))
        throw *failure;
    auto after = verifyCredential(session);
    co_await after;
    if (failure)
        co_return std::nullopt;
    co_return assetFromSnapshot(assetId, decodeJson(reply));
}

// Gives an object of normalised category id to its name. Entries that do not qualify are skipped,
// not treated as errors.
QCoro::Task<Json> LiveMapApi::fetchCategoryCatalog(RequestContext context)
{
    auto read = readSession();
    const QString session = co_await read;
    auto check = verifyCredential(session);
    co_await check;
    // The catalogue covers every client the account sees, whatever client the map shows.
    const RequestContext unscoped = withMapClient(context, std::nullopt);
    RequestOptions options;
    options.session = session;
    options.maxBodyBytes = live_map_reply_bounds::small;
    auto sent = requestOutcome(unscoped, "GET", QStringLiteral("/map-view/all-other-data/"), std::move(options));
    const RequestOutcome outcome = co_await sent;
    const std::optional<LiveMapException>& failure = outcome.failure;
    const Reply& reply = outcome.reply;
    auto recheck = verifyCredential(session);
    co_await recheck;
    if (failure)
        throw *failure;
    const Json root = decodeJson(reply);
    Json catalog = Json::object();
    const Json* categories = jsonMember(root, "categories");
    // A reply without a categories object yields an empty catalogue.
    if (!categories || !categories->is_object())
        co_return catalog;
    qsizetype entriesRead = 0;
    // In the reply's order: the first entries count, and a later one replaces an earlier.
    for (const std::string& key : objectKeysInOrder(reply.body, "categories")) {
        if (entriesRead++ >= maxCategories)
            break;
        // The keys come from the text `root` was decoded from, so the lookup by key has its
        // counterpart there.
        const Json& value = categories->at(key);
        const std::optional<QString> id = catalogCategoryId(key);
        // For a value that is not an object this is just end(); the test below asks is_object()
        // before it dereferences the iterator.
        const auto name = value.is_object() ? value.find("name") : value.end();
        if (!id || !value.is_object() || name == value.end() || !name->is_string())
            continue;
        const QString trimmed = jsonQString(name->get<std::string>()).trimmed();
        // Measured after trimming and in UTF-16 units: 200 pass, 201 do not. A skipped entry
        // leaves an earlier one with the same id in place.
        if (trimmed.isEmpty() || trimmed.size() > 200 || validation::hasControlCharacter(trimmed))
            continue;
        catalog[id->toStdString()] = {{"name", trimmed.toStdString()}};
    }
    co_return catalog;
}

// Finds the account's id in the addresses of the profile page's frames. It has to come out as one
// single id, or the call throws.
QCoro::Task<qint64> LiveMapApi::fetchOwnProfileId(RequestContext context)
{
    RequestOptions options;
    options.html = true;
    options.maxBodyBytes = live_map_reply_bounds::small;
    options.tooLargeText = live_map_text::cannotVerifyPreferences;
    auto sent = request(std::move(context), "GET", QStringLiteral("/profile/"), std::move(options));
    const Reply reply = co_await sent;
    const HtmlDocument page = page_text::parsePage(
        page_text::decodeDeclared(reply.body, reply.header("content-type").value_or(QByteArray())));
    QSet<QString> ids;
    const LiveMapException unverified(live_map_text::cannotVerifyPreferences.toString());
    for (const HtmlElement& frame : page.select(u"iframe[src]")) {
        const QUrl parsed(frame.attributeOr(u"src"), QUrl::StrictMode);
        if (!parsed.isValid())
            continue;
        // Relative addresses are resolved against the service's origin first, so the origin and
        // path tests see a full address.
        const QUrl resolved = m_origin.resolved(parsed);
        if (!sameOrigin(resolved) || resolved.path() != u"/website-user-history/")
            continue;
        const QStringList values =
            QUrlQuery(resolved).allQueryItemValues(QStringLiteral("website_user_id"), QUrl::FullyDecoded);
        // A history frame with the parameter missing or repeated ends the search at once, while a
        // value that is not a decimal id is merely passed over.
        if (values.size() != 1)
            throw unverified;
        if (isDecimalId(values.first()))
            ids.insert(values.first());
    }
    bool ok = false;
    // Two frames with the same id count as one. With no id or several, `ok` keeps its false; an id
    // too long for 64 bits makes toLongLong() set it to false. All three cases throw.
    const qint64 id = ids.size() == 1 ? ids.begin()->toLongLong(&ok) : 0;
    if (!ok)
        throw unverified;
    co_return id;
}

// Reads the preferences after `cursor`, or posts `operations` together with it when they are
// given.
QCoro::Task<Json> LiveMapApi::nativePreferences(RequestContext context, QString cursor, std::optional<Json> operations)
{
    auto read = readSession();
    const QString session = co_await read;
    std::optional<LiveMapBootstrap> current;
    // Only the post carries a csrf, so a plain read skips the bootstrap. `current` is therefore
    // set exactly when `operations` is.
    if (operations) {
        auto load = bootstrap(context);
        current = co_await load;
    }
    auto check = verifyCredential(session);
    co_await check;
    RequestOptions options;
    options.session = session;
    QByteArray method = "GET";
    if (operations) {
        method = "POST";
        options.body = Json{{"version", 1}, {"cursor", cursor.toStdString()}, {"operations", *operations}};
        options.csrf = current->csrf;
    } else {
        options.query = QueryItems{{QStringLiteral("cursor"), cursor}};
    }
    // Unlike requestOutcome(), this throws on failure straight away, so the second session check
    // guards successful replies only, ahead of their decoding.
    auto sent = request(context, method, QStringLiteral("/map-view/native-preferences/"), std::move(options));
    const Reply reply = co_await sent;
    auto recheck = verifyCredential(session);
    co_await recheck;
    co_return decodeJson(reply);
}

} // namespace vantorel
