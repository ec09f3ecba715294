/*
 * Resolves the places of one activity item in stages: a stored address is used as it is, and a
 * missing address or a refuel's station becomes a lookup cached by rounded position. Lookups share
 * one token and pass through a queue that sends one request at a time with a minimum spacing. The
 * session is checked again around the waits, because it may change or the owner may close while a
 * coroutine is suspended. Session and visibility failures travel up as exceptions, while other
 * service trouble turns into an empty result. The free functions at the top hold the geometry and
 * the reply parsing and touch no shared state.
 */
#include "live_map/activity/asset_activity_locations.h"

#include "config.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/map_service/map_service_client.h"
#include "live_map/map_service/map_service_origin.h"

#include <QHash>
#include <QLocale>
#include <QUrlQuery>

#include <array>
#include <cmath>

namespace vantorel {

using namespace asset_activity_locations;

namespace {

constexpr double radians = M_PI / 180;
// Least time between the starts of two requests, not between one's end and the next one's start.
constexpr qint64 spacingMs = 125;
constexpr double searchMetres = 150;

/// A non-blank text of at most `maximum` characters (counted before trimming), trimmed.
std::optional<QString> textRule(const Json* value, qsizetype maximum = 1000)
{
    // The null check lets callers pass the result of a member lookup directly. A text over the
    // limit is refused, not shortened.
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = jsonQString(value->get_ref<const std::string&>());
    if (text.size() > maximum || text.trimmed().isEmpty())
        return std::nullopt;
    return text.trimmed();
}

std::optional<QString> textRule(const std::optional<QString>& value)
{
    if (!value || value->size() > 1000 || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

// The shortest digits that read back as the same double, with a dot as decimal separator whatever
// the locale, so coordinates reach the query without loss.
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Tells the failures that must reach the user from those that only leave a lookup empty.
bool signInFailure(const LiveMapException& e)
{
    return e.needsSignIn() || e.statusCode() == 401 || e.statusCode() == 403;
}

LiveMapException signInException(QStringView sentence)
{
    LiveMapExceptionDetails details;
    details.needsSignIn = true;
    return LiveMapException(sentence.toString(), details);
}

} // namespace

// Nearby positions share a key on purpose: latitudes 51.500001 and 51.500004 both give "51.50000".
// Five decimals of latitude are about one metre.
QString asset_activity_locations::positionKey(double latitude, double longitude)
{
    return QString::number(latitude, 'f', 5) + u',' + QString::number(longitude, 'f', 5);
}

// Needs no special case at the ±180 meridian: longitudes 179.9 and -179.9 differ by 359.8 degrees,
// but the squared sine of half of that equals the one for 0.2 degrees.
double asset_activity_locations::distanceMetres(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = (lat2 - lat1) * radians;
    const double dLon = (lon2 - lon1) * radians;
    const double s1 = std::sin(dLat / 2);
    const double s2 = std::sin(dLon / 2);
    // Rounding can push the sum slightly outside 0 to 1, where the square root or the arcsine
    // would give NaN.
    const double a = std::clamp(s1 * s1 + std::cos(lat1 * radians) * std::cos(lat2 * radians) * s2 * s2, 0.0, 1.0);
    // Twice the mean Earth radius of 6,371 km, in metres.
    return 12'742'000 * std::asin(std::sqrt(a));
}

// Reads only the first feature, in line with the limit of 1 that lookUpAddress sends. Without a
// usable full address it joins what there is: "12 High St" and "Leeds" give "12 High St, Leeds",
// and one part alone stands without a comma.
std::optional<QString> asset_activity_locations::addressFromReply(const Json& reply)
{
    const Json* features = jsonMember(reply, "features");
    if (!features || !features->is_array() || features->empty() || !(*features)[0].is_object())
        return std::nullopt;
    const Json* properties = jsonMember((*features)[0], "properties");
    if (!properties || !properties->is_object())
        return std::nullopt;
    if (const std::optional<QString> full = textRule(jsonMember(*properties, "full_address")))
        return full;
    QStringList parts;
    for (const char* key : {"name", "place_formatted"})
        if (const std::optional<QString> part = textRule(jsonMember(*properties, key)))
            parts.append(*part);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

std::optional<std::array<double, 4>> asset_activity_locations::stationBox(double latitude, double longitude)
{
    // A degree of longitude shrinks with the cosine of the latitude, so the box must widen in
    // degrees: about 0.00135 each way at the equator and 0.0027 at latitude 60. Close to a pole
    // the division would blow up, hence the cut-off.
    const double c = std::abs(std::cos(latitude * radians));
    if (c < 0.001)
        return std::nullopt;
    // A fixed half-height in degrees. It is not computed from searchMetres, so changing that
    // constant alone moves only the box's width and the final distance check.
    const double dLat = 0.001356557599435672;
    const double dLon = searchMetres / (c * 111'320);
    if (latitude - dLat < -90 || latitude + dLat > 90 || longitude - dLon < -180 || longitude + dLon > 180)
        return std::nullopt;
    return std::array<double, 4>{longitude - dLon, latitude - dLat, longitude + dLon, latitude + dLat};
}

std::optional<AssetActivityStation> asset_activity_locations::stationFromReply(const Json& reply, double latitude,
                                                                              double longitude)
{
    const Json* features = jsonMember(reply, "features");
    if (!features || !features->is_array())
        return std::nullopt;
    // Best candidate so far; each feature that passes all the checks replaces it only when
    // strictly nearer, so the first of two equally distant stations wins.
    std::optional<AssetActivityStation> kept;
    const std::size_t count = std::min<std::size_t>(features->size(), 100);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& feature = (*features)[i];
        if (!feature.is_object())
            continue;
        const Json* properties = jsonMember(feature, "properties");
        const Json* geometry = jsonMember(feature, "geometry");
        if (!properties || !properties->is_object() || !geometry || !geometry->is_object())
            continue;
        const Json* type = jsonMember(*geometry, "type");
        if (!type || *type != "Point")
            continue;
        const Json* categories = jsonMember(*properties, "poi_category_ids");
        if (!categories || !categories->is_array()
            || std::find(categories->begin(), categories->end(), Json("gas_station")) == categories->end())
            continue;
        // A missing or null status counts as open. Otherwise any text containing "closed" in any
        // letter case rules the station out, and a value that is not a string is searched in its
        // JSON form.
        const Json* status = jsonMember(*properties, "operational_status");
        if (status && !status->is_null()) {
            const QString text =
                status->is_string() ? jsonQString(status->get_ref<const std::string&>()) : jsonQString(status->dump());
            if (text.toLower().contains(QStringLiteral("closed")))
                continue;
        }
        const Json* coordinates = jsonMember(*geometry, "coordinates");
        if (!coordinates || !coordinates->is_array() || coordinates->size() < 2 || !(*coordinates)[0].is_number()
            || !(*coordinates)[1].is_number())
            continue;
        const std::optional<QString> name = textRule(jsonMember(*properties, "name"), 200);
        if (!name)
            continue;
        AssetActivityLocation candidate;
        // GeoJSON puts longitude first, so the indexes are swapped here.
        candidate.latitude = (*coordinates)[1].get<double>();
        candidate.longitude = (*coordinates)[0].get<double>();
        if (!candidate.hasPosition())
            continue;
        const double distance = distanceMetres(latitude, longitude, *candidate.latitude, *candidate.longitude);
        // The box's corners lie farther away than its sides, so a feature inside the box can still
        // be beyond the radius. Exactly 150 m is accepted.
        if (distance > searchMetres || (kept && !(distance < kept->distanceMetres)))
            continue;
        kept = AssetActivityStation{*name, distance};
    }
    return kept;
}

// Held by shared pointer and passed by value to each coroutine, so that it stays alive while one
// is suspended, even after the repository itself is destroyed.
struct NativeAssetActivityLocationRepository::State
{
    LiveMapApi* api = nullptr;
    LiveMapApi::SessionReader sessionSource;
    std::function<bool()> isActive;
    std::optional<QString> expectedWebsiteUserId;
    std::unique_ptr<MapServiceClient> service;
    // Both caches are keyed by positionKey and hold the outcome of the first lookup, including an
    // empty one, so a key is not asked again. That lookup used the first caller's exact
    // coordinates, also for the station's distance.
    QHash<QString, OneShot<std::optional<QString>>> addresses;
    QHash<QString, OneShot<std::optional<AssetActivityStation>>> stations;
    // The first session read, kept as the pinned session that later reads are compared with.
    std::optional<OneShot<QString>> sessionRead;
    std::optional<OneShot<QString>> token;
    // The tail of the request queue: it is set once the last request in line has finished.
    OneShot<> queue;
    std::optional<qint64> lastRequestAt;
    bool disposed = false;

    // An empty isActive function counts as not active.
    void verifyActive() const
    {
        if (disposed || !isActive || !isActive())
            throw LiveMapException(noLongerVisible.toString());
    }

    static QCoro::Task<QString> readSession(std::shared_ptr<State> state)
    {
        auto read = state->sessionSource();
        const std::optional<QString> session = co_await read;
        if (!session || session->isEmpty())
            throw signInException(signIn);
        co_return *session;
    }

    // Compares a fresh read of the session with the pinned one. The first call starts the pinned
    // read, and concurrent callers share it. The activity check runs again at the end because the
    // repository may have been disposed during the two reads.
    static QCoro::Task<> verifySession(std::shared_ptr<State> state)
    {
        state->verifyActive();
        if (!state->sessionRead)
            state->sessionRead = settledBy(readSession(state));
        OneShot<QString> pinnedRead = *state->sessionRead;
        const QString pinned = co_await pinnedRead;
        const QString current = co_await readSession(state);
        if (current != pinned)
            throw signInException(accountChanged);
        state->verifyActive();
    }

    // Runs once and its outcome is shared through the token field. The session is checked after
    // each reply, so a profile or bootstrap fetched across a change of account is not used.
    static QCoro::Task<QString> prepareToken(std::shared_ptr<State> state)
    {
        co_await verifySession(state);
        if (state->expectedWebsiteUserId) {
            const qint64 id = co_await state->api->fetchOwnProfileId({});
            co_await verifySession(state);
            // Compared as decimal text, so the expected id must be written without leading zeros
            // or spaces to match.
            if (QString::number(id) != *state->expectedWebsiteUserId)
                throw signInException(accountChanged);
        }
        const LiveMapBootstrap bootstrap = co_await state->api->bootstrap({});
        co_await verifySession(state);
        if (!isPublicMapToken(bootstrap.mapboxToken))
            throw LiveMapFormatError(QStringLiteral("Address lookup is unavailable."));
        co_return bootstrap.mapboxToken;
    }

    /// The JSON object the service answered, or none for any trouble of the service's.
    static QCoro::Task<std::optional<Json>> get(std::shared_ptr<State> state, QString path, QUrlQuery query)
    {
        if (!state->token)
            state->token = settledBy(prepareToken(state));
        OneShot<QString> tokenRead = *state->token;
        QString token;
        // C++ forbids co_await inside a catch handler, so the handler only records the trouble and
        // the session check follows outside it.
        bool unavailable = false;
        try {
            token = co_await tokenRead;
        } catch (const LiveMapException& e) {
            if (signInFailure(e))
                throw;
            unavailable = true;
        } catch (...) {
            unavailable = true;
        }
        if (unavailable) {
            // A visibility failure while preparing the token is not a sign-in failure and lands
            // here; this check throws it again if it still holds, instead of passing it off as an
            // empty result.
            co_await verifySession(state);
            co_return std::nullopt;
        }

        // One request at a time, in the order asked.
        const OneShot<> previous = state->queue;
        const OneShot<> mine;
        // Taking the old tail and putting the new one in place happens without a suspension
        // between them, so two callers cannot wait on the same predecessor.
        state->queue = mine;
        co_await previous;

        std::optional<Json> answer;
        std::exception_ptr failure;
        try {
            // The wait in the queue may have been long, so the session is checked before anything
            // else.
            co_await verifySession(state);
            Clock& clock = state->api->clock();
            if (state->lastRequestAt) {
                // If the last request started at 1000 ms and it is now 1040, the wait is 125 - 40
                // = 85 ms. After a request that took 300 ms the value is negative and nothing is
                // waited for.
                const qint64 wait = spacingMs - (clock.monotonicMs() - *state->lastRequestAt);
                if (wait > 0)
                    co_await clock.sleep(std::chrono::milliseconds(wait));
            }
            co_await verifySession(state);
            // Stamped before sending, and only once this caller is about to use the service.
            state->lastRequestAt = clock.monotonicMs();
            if (!state->service->available())
                throw LiveMapException(noLongerVisible.toString());
            answer = co_await state->service->get(path, query, token);
            co_await verifySession(state);
        } catch (...) {
            // Any exception is held back until the queue has been released.
            failure = std::current_exception();
        }
        // Must be reached on success and on failure alike; otherwise every later request would
        // wait forever on this one.
        mine.set();

        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const LiveMapException&) {
                // Covers the session and visibility failures thrown above, which resolve passes on
                // to its caller.
                throw;
            } catch (...) {
            }
            co_await verifySession(state);
            co_return std::nullopt;
        }
        co_return answer;
    }

    static QCoro::Task<std::optional<QString>> lookUpAddress(std::shared_ptr<State> state, double latitude,
                                                             double longitude)
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("longitude"), shortest(longitude));
        query.addQueryItem(QStringLiteral("latitude"), shortest(latitude));
        query.addQueryItem(QStringLiteral("language"), QStringLiteral("en"));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
        query.addQueryItem(QStringLiteral("types"), QStringLiteral("address"));
        const std::optional<Json> reply = co_await get(state, QString::fromLatin1(reversePath), query);
        co_return reply ? addressFromReply(*reply) : std::nullopt;
    }

    static QCoro::Task<std::optional<AssetActivityStation>> lookUpStation(std::shared_ptr<State> state, double latitude,
                                                                         double longitude)
    {
        // Without a box no request is sent, and the place simply has no station.
        const std::optional<std::array<double, 4>> box = stationBox(latitude, longitude);
        if (!box)
            co_return std::nullopt;
        QUrlQuery query;
        // Longitude comes before latitude here and in the box, which runs west, south, east,
        // north.
        query.addQueryItem(QStringLiteral("proximity"), shortest(longitude) + u',' + shortest(latitude));
        query.addQueryItem(QStringLiteral("bbox"), shortest((*box)[0]) + u',' + shortest((*box)[1]) + u',' +
                                                       shortest((*box)[2]) + u',' + shortest((*box)[3]));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("25"));
        query.addQueryItem(QStringLiteral("language"), QStringLiteral("en"));
        const std::optional<Json> reply = co_await get(state, QString::fromLatin1(stationsPath), query);
        co_return reply ? stationFromReply(*reply, latitude, longitude) : std::nullopt;
    }

    static QCoro::Task<ResolvedAssetActivityLocation> resolvePlace(std::shared_ptr<State> state,
                                                                   AssetActivityLocation place, bool refuel)
    {
        ResolvedAssetActivityLocation out;
        // A stored address wins over a lookup and is returned even when the place has no position.
        // A blank one counts as missing.
        out.address = textRule(place.address);
        if (!place.hasPosition())
            co_return out;
        const double latitude = *place.latitude;
        const double longitude = *place.longitude;
        const QString key = positionKey(latitude, longitude);
        // Pending lookups are stored at once, so concurrent and later callers share them.
        std::optional<OneShot<std::optional<QString>>> address;
        if (!out.address) {
            if (!state->addresses.contains(key))
                state->addresses.insert(key, settledBy(lookUpAddress(state, latitude, longitude)));
            // A copy, because dispose clears the hash while this coroutine may be suspended.
            address = state->addresses.value(key);
        }
        std::optional<OneShot<std::optional<AssetActivityStation>>> station;
        if (refuel && place.stationSearch) {
            if (!state->stations.contains(key))
                state->stations.insert(key, settledBy(lookUpStation(state, latitude, longitude)));
            station = state->stations.value(key);
        }
        // Both lookups have been started by now, so the station does not wait for the address
        // before joining the queue.
        if (address) {
            OneShot<std::optional<QString>> read = *address;
            out.address = co_await read;
        }
        if (station) {
            OneShot<std::optional<AssetActivityStation>> read = *station;
            out.station = co_await read;
        }
        co_return out;
    }
};

NativeAssetActivityLocationRepository::NativeAssetActivityLocationRepository(LiveMapApi& api,
                                                                             LiveMapApi::SessionReader sessionSource,
                                                                             std::function<bool()> isActive,
                                                                             AssetActivityLocationOptions options)
    : m_state(std::make_shared<State>())
{
    m_state->api = &api;
    m_state->sessionSource = std::move(sessionSource);
    m_state->isActive = std::move(isActive);
    m_state->expectedWebsiteUserId = std::move(options.expectedWebsiteUserId);
    m_state->service = std::make_unique<MapServiceClient>(api.clock(), std::move(options.service), options.network);
    // No request precedes the first one, so the queue starts out released; without this the first
    // lookup would never go ahead.
    m_state->queue.set();
}

NativeAssetActivityLocationRepository::~NativeAssetActivityLocationRepository()
{
    dispose();
}

QCoro::Task<QList<ResolvedAssetActivityLocation>> NativeAssetActivityLocationRepository::resolve(AssetActivityItem item)
{
    // The coroutine keeps its own reference and does not touch the repository after this, since
    // the repository may be gone when it resumes. The item is taken by value for the same reason.
    const std::shared_ptr<State> state = m_state;
    co_await State::verifySession(state);
    const bool refuel = item.kind == AssetActivityKind::refuel;
    // All places are started first and then awaited in order, which keeps the results lined up
    // with item.locations() whichever lookup ends first.
    QList<OneShot<ResolvedAssetActivityLocation>> places;
    for (const AssetActivityLocation& place : item.locations())
        places.append(settledBy(State::resolvePlace(state, place, refuel)));
    QList<ResolvedAssetActivityLocation> out;
    for (const OneShot<ResolvedAssetActivityLocation>& place : places) {
        OneShot<ResolvedAssetActivityLocation> read = place;
        out.append(co_await read);
    }
    // Results may have come from the cache without any request, so this check keeps them from
    // being handed over after a change of session or visibility.
    co_await State::verifySession(state);
    co_return out;
}

void NativeAssetActivityLocationRepository::dispose()
{
    State& s = *m_state;
    // The destructor calls this too, so a second call must do nothing.
    if (s.disposed)
        return;
    // Set before the service is disposed, so that a coroutine resumed by the cancellation already
    // fails in verifyActive.
    s.disposed = true;
    s.service->dispose();
    s.addresses.clear();
    s.stations.clear();
}

} // namespace vantorel
