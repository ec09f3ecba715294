/*
 * Loads the map tools' data for one scope at a time and announces each change of it through a
 * single signal. Setting a scope clears the state and fetches the context and the metadata; the
 * capabilities in that context then decide which gated loads and edits go out. Loads and edits
 * share one runner, which admits one action at a time and applies its result only if the scope
 * still stands. Statistics and bucket lookups run beside it under generations of their own, so
 * they neither wait for an action nor block one.
 */
#include "live_map/tools/native_map_tools.h"

#include "core/clock.h"
#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_controller_client.h"
#include "live_map/client/live_map_exception.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace vantorel {

namespace {

/// A result or what was thrown, so that requests started together are all awaited.
struct Outcome
{
    std::optional<Json> value;
    std::exception_ptr error;

    // settle() fills one of the two fields, so without an error there is a value. The value is
    // moved out, so an outcome can be taken once.
    Json take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

QCoro::Task<Outcome> settle(QCoro::Task<Json> task)
{
    Outcome outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

QList<Json> objectsUnder(const Json& reply, const char* key)
{
    return mapObjects(jsonMember(reply, key));
}

QList<Json> checkedAlerts(const Json& reply)
{
    QList<Json> alerts;
    for (const Json& object : objectsUnder(reply, "notifications"))
        if (auto alert = checkedMapAlert(object))
            alerts.append(std::move(*alert));
    return alerts;
}

QDate localDay(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(clock.nowMs()).date();
}

const QString notConfirmed = QStringLiteral("The change was not confirmed.");

// Only a JSON string can match; the number 5 is not the text "5".
bool isText(const Json* value, const QString& text)
{
    return value && value->is_string() && jsonQString(value->get<std::string>()) == text;
}

QString textOf(const Json* value)
{
    return value && !value->is_null() ? asset_values::text(value) : QString();
}

} // namespace

NativeMapTools::NativeMapTools(LiveMapControllerClient& client, QObject* parent, Clock* clock)
    : QObject(parent)
    , m_client(client)
    , m_clock(clock ? *clock : Clock::system())
    , m_deliveryDate(localDay(m_clock))
{ }

NativeMapTools::~NativeMapTools()
{
    // Requests still running hold tokens of these generations. Once closed, their checks after an
    // await fail and they return without writing to members.
    m_generation.close();
    m_statsGeneration.close();
    m_bucketGeneration.close();
}

void NativeMapTools::notify()
{
    if (!m_disposed)
        emit changed();
}

// False until a context has loaded, and false for values such as 1 or "true": only a JSON true
// grants a capability.
bool NativeMapTools::capable(const QString& name) const
{
    if (!m_context || !m_context->is_object())
        return false;
    const auto capabilities = m_context->find("capabilities");
    if (capabilities == m_context->end() || !capabilities->is_object())
        return false;
    const auto entry = capabilities->find(name.toStdString());
    return entry != capabilities->end() && entry->is_boolean() && entry->get<bool>();
}

QList<Json> NativeMapTools::tileDescriptors() const
{
    return m_context ? objectsUnder(*m_context, "fleet_tiles") : QList<Json>();
}

void NativeMapTools::setShowGeofences(bool on)
{
    if (m_showGeofences == on)
        return;
    m_showGeofences = on;
    notify();
}

void NativeMapTools::setShowSites(bool on)
{
    if (m_showSites == on)
        return;
    m_showSites = on;
    notify();
}

void NativeMapTools::setShowDeliveries(bool on)
{
    if (m_showDeliveries == on)
        return;
    m_showDeliveries = on;
    notify();
}

void NativeMapTools::resetScope(std::optional<QString> scope, bool loading)
{
    m_scope = std::move(scope);
    // The tokens end before the state is cleared, so a reply still on its way for the old scope
    // cannot fill the new one.
    m_generation.invalidate();
    m_statsGeneration.invalidate();
    m_bucketGeneration.invalidate();
    m_statsKey.reset();
    m_statsLoadedAtMs.reset();
    m_webStats = false;
    m_tiles = {};
    m_tileErrors = {};
    m_resolvingBucket.reset();
    m_bucketError.reset();
    m_statsLoading = false;
    m_context.reset();
    m_metadata.reset();
    m_geofences = {};
    m_notifications = {};
    m_recipients = {};
    m_sites = {};
    m_deliveries = {};
    m_error.reset();
    m_needsSignIn = false;
    m_showGeofences = false;
    m_showSites = false;
    m_showDeliveries = false;
    // An action stopped by the scope change returns on its stale token without clearing this flag.
    // Left set, it would make run() refuse every action in the new scope. m_statsLoading and
    // m_resolvingBucket are cleared above for the same reason.
    m_busy = false;
    m_deliveryDate = localDay(m_clock);
    m_contextLoading = loading;
    notify();
}

void NativeMapTools::setScope(const QString& scope)
{
    if (m_disposed)
        return;
    // A scope whose context failed to load has neither a context nor a load under way, so setting
    // the same scope again retries it.
    if (m_scope == scope && (m_context || m_contextLoading))
        return;
    resetScope(scope, true);
    load(m_generation.current());
}

void NativeMapTools::clearScope()
{
    if (m_disposed)
        return;
    resetScope(std::nullopt, false);
}

void NativeMapTools::dispose()
{
    m_disposed = true;
    m_generation.close();
    m_statsGeneration.close();
    m_bucketGeneration.close();
}

std::optional<QString> NativeMapTools::requestClient() const
{
    // "all" and "all-clients" name no client: the requests go without one.
    if (!m_scope || *m_scope == QLatin1String("all") || *m_scope == QLatin1String("all-clients"))
        return std::nullopt;
    return m_scope;
}

QCoro::Task<Json> NativeMapTools::get(QString path, QList<std::pair<QString, QString>> query)
{
    return m_client.getJson(std::move(path), std::move(query), requestClient());
}

QCoro::Task<Json> NativeMapTools::loadContext(Generation::Token token)
{
    try {
        auto context = get(QString::fromLatin1(contextPath));
        co_return co_await context;
    } catch (const LiveMapException& failure) {
        // For a scope that has been left, the empty object only ends the task; load() checks the
        // same token and discards it.
        if (!token.isCurrent())
            co_return Json::object();
        // Only a 404 without a sign-in demand leads to the fallback below. Any other failure goes
        // to load(), which reports it.
        if (failure.needsSignIn() || failure.statusCode() != 404)
            throw;
    }
    // An older platform without the native context: web statistics from the map page's own
    // descriptors, and no capabilities at all.
    auto load = m_client.bootstrap(false);
    const LiveMapBootstrap bootstrap = co_await load;
    Json tiles = Json::array();
    for (const WebMapStatsTile& tile : bootstrap.statsTiles)
        tiles.push_back({{"key", tile.key.toStdString()}, {"title", tile.title.toStdString()}});
    Json buckets = Json::array();
    for (const WebMapStatsBucket& bucket : bootstrap.statsBuckets)
        buckets.push_back({{"tile", bucket.tile.toStdString()},
                           {"metric", bucket.metric.toStdString()},
                           {"label", bucket.label.toStdString()}});
    // Built in the shape of a native context, so tileDescriptors() reads both alike. The web_stats
    // mark makes loadStats() ask for web tiles from the start.
    co_return Json{{"web_stats", true}, {"fleet_tiles", std::move(tiles)}, {"fleet_buckets", std::move(buckets)}};
}

QCoro::Task<> NativeMapTools::load(Generation::Token token)
{
    QPointer<NativeMapTools> self(this);
    // A QCoro task starts running when it is called, so both requests are under way before the
    // first await. settle() keeps a failure of one from skipping the wait for the other.
    auto context = settle(loadContext(token));
    auto metadata = settle(get(QString::fromLatin1(metadataPath)));
    Outcome contextOutcome = co_await std::move(context);
    Outcome metadataOutcome = co_await std::move(metadata);
    if (!token.isCurrent() || !self)
        co_return;
    std::exception_ptr error = contextOutcome.error;
    if (!error)
        m_context = contextOutcome.take();
    if (metadataOutcome.error) {
        // The metadata stays unloaded after any other failure, so the geofence editor asks for it.
        try {
            std::rethrow_exception(metadataOutcome.error);
        } catch (const LiveMapException& failure) {
            // Of the metadata's failures only a demand to sign in is reported, and it does not
            // replace an error of the context.
            if (failure.needsSignIn() && !error)
                error = metadataOutcome.error;
        } catch (...) {
        }
    } else {
        m_metadata = metadataOutcome.take();
    }
    if (error)
        failure(error);
    m_contextLoading = false;
    notify();
}

// With `showMessage` false only a demand to sign in is recorded, for callers that keep a sentence
// of their own elsewhere. The sign-in flag then stays set until resetScope() clears it.
void NativeMapTools::failure(std::exception_ptr error, bool showMessage)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        if (failure.needsSignIn())
            m_needsSignIn = true;
        if (showMessage)
            m_error = failure.message();
    } catch (...) {
        if (showMessage)
            m_error = QStringLiteral("Map tools could not load. Try again.");
    }
}

// Runs an action in two steps: the action fetches and returns an Apply, and the Apply alone writes
// the result into the members. The scope is checked between the two, so data for a scope that was
// left is never applied. False means refused, outdated or failed; a refused call leaves m_error as
// it was.
QCoro::Task<bool> NativeMapTools::run(Action action)
{
    if (m_disposed || m_busy)
        co_return false;
    QPointer<NativeMapTools> self(this);
    // The current token, not a new one: m_busy already keeps actions apart, so only a change of
    // scope or disposal has to make this one stale.
    const Generation::Token token = m_generation.current();
    m_busy = true;
    m_error.reset();
    notify();
    std::exception_ptr error;
    try {
        // `action` is a parameter and therefore lives in this coroutine's frame. The lambda
        // coroutine it starts reads its captures from there, also after an await.
        auto acting = action();
        Apply apply = co_await acting;
        if (!token.isCurrent() || !self)
            co_return false;
        // Applied before m_busy is cleared and the change announced, so the view sees the new data
        // and the end of the action in one step.
        apply();
        m_busy = false;
        notify();
        co_return true;
    } catch (...) {
        error = std::current_exception();
    }
    if (!token.isCurrent() || !self)
        co_return false;
    failure(error);
    m_busy = false;
    notify();
    co_return false;
}

QCoro::Task<bool> NativeMapTools::loadGeofences(bool reveal)
{
    return run([this, reveal]() -> QCoro::Task<Apply> {
        auto fetch = get(QString::fromLatin1(geofencesPath));
        const Json reply = co_await fetch;
        QList<MapGeofence> zones;
        // An object that makes no valid geofence is left out on its own; a reply without a list
        // gives no geofences and is not an error.
        if (const Json* list = jsonMember(reply, "geofences"); list && list->is_array())
            for (const Json& object : *list)
                if (auto zone = MapGeofence::fromJson(object))
                    zones.append(std::move(*zone));
        co_return [this, zones = std::move(zones), reveal]() mutable {
            m_geofences = std::move(zones);
            if (reveal)
                m_showGeofences = true;
        };
    });
}

QCoro::Task<bool> NativeMapTools::loadNotifications()
{
    return run([this]() -> QCoro::Task<Apply> {
        const bool manage = capable(QStringLiteral("geofence_manage"));
        auto alerts = settle(get(QString::fromLatin1(notificationsPath)));
        // Recipients are requested only with the capability to manage geofences. Without it this
        // stays empty, and the Apply below leaves m_recipients untouched.
        std::optional<QCoro::Task<Outcome>> people;
        if (manage)
            people.emplace(settle(get(QString::fromLatin1(recipientsPath))));
        auto metadata = settle(get(QString::fromLatin1(metadataPath)));
        Outcome alertsOutcome = co_await std::move(alerts);
        std::optional<Outcome> peopleOutcome;
        if (people)
            peopleOutcome = co_await std::move(*people);
        Outcome metadataOutcome = co_await std::move(metadata);
        // All requests have settled before the first take(). If one failed, its error is thrown
        // here or below, before an Apply exists, so alerts, recipients and metadata are replaced
        // together or not at all.
        QList<Json> notifications = checkedAlerts(alertsOutcome.take());
        std::optional<QList<Json>> recipients;
        if (peopleOutcome)
            recipients = objectsUnder(peopleOutcome->take(), "recipients");
        Json loaded = metadataOutcome.take();
        co_return [this, notifications = std::move(notifications), recipients = std::move(recipients),
                   loaded = std::move(loaded)]() mutable {
            m_notifications = std::move(notifications);
            if (recipients)
                m_recipients = std::move(*recipients);
            m_metadata = std::move(loaded);
        };
    });
}

void NativeMapTools::learnCategoryNames(const QList<QPair<QString, QString>>& idsAndNames)
{
    if (idsAndNames.isEmpty())
        return;
    // Changes a copy and stores it at the end. Other entries stay, an id already known gets its
    // entry replaced, and absent or wrongly typed metadata starts as an empty object.
    Json metadata = m_metadata && m_metadata->is_object() ? *m_metadata : Json::object();
    Json& categories = metadata["categories"];
    // operator[] has inserted a null if there were no categories, and this turns it into an object
    // as well.
    if (!categories.is_object())
        categories = Json::object();
    for (const auto& [id, name] : idsAndNames)
        categories[id.toStdString()] = Json{{"name", name.toStdString()}};
    m_metadata = std::move(metadata);
    notify();
}

QCoro::Task<bool> NativeMapTools::loadSites(bool reveal)
{
    return run([this, reveal]() -> QCoro::Task<Apply> {
        // Thrown inside the action, so run() catches it and shows the sentence through failure();
        // no request goes out.
        if (!capable(QStringLiteral("customer_sites")))
            throw LiveMapException(QStringLiteral("Customer sites are not available for this account."));
        auto fetch = get(QString::fromLatin1(sitesPath));
        const Json reply = co_await fetch;
        QList<Json> located;
        // mapPoint() serves only as a test here: a site without a usable position is dropped, and
        // the others are kept as the platform's JSON.
        for (Json& site : objectsUnder(reply, "sites"))
            if (mapPoint(jsonMember(site, "lat"), jsonMember(site, "lng")))
                located.append(std::move(site));
        co_return [this, located = std::move(located), reveal]() mutable {
            m_sites = std::move(located);
            if (reveal)
                m_showSites = true;
        };
    });
}

QCoro::Task<bool> NativeMapTools::loadDeliveries(QDate day, bool reveal)
{
    return run([this, day, reveal]() -> QCoro::Task<Apply> {
        if (!capable(QStringLiteral("deliveries")))
            throw LiveMapException(QStringLiteral("Delivery routes are not available for this account."));
        QList<std::pair<QString, QString>> query;
        query.append({QString::fromLatin1("date"), day.toString(Qt::ISODate)});
        auto fetch = get(QString::fromLatin1(deliveriesPath), std::move(query));
        const Json reply = co_await fetch;
        QList<MapDeliveryGroup> groups;
        for (const Json& group : objectsUnder(reply, "groups"))
            groups.append(MapDeliveryGroup::fromJson(group));
        co_return [this, groups = std::move(groups), day, reveal]() mutable {
            m_deliveries = std::move(groups);
            // The day is stored together with its routes, so a failed load leaves the earlier day
            // beside the earlier routes.
            m_deliveryDate = day;
            if (reveal)
                m_showDeliveries = true;
        };
    });
}

QCoro::Task<NativeMapTools::Apply> NativeMapTools::mutate(QString path, Json body)
{
    if (!capable(QStringLiteral("geofence_manage")))
        throw LiveMapException(QStringLiteral("Editor access is required to change geofences."));
    auto post = m_client.postJson(std::move(path), std::move(body), requestClient());
    const Json reply = co_await post;
    const Json* ok = jsonMember(reply, "ok");
    // Only a JSON true under "ok" confirms the change. A reply of {"ok": 1} or one without the key
    // is treated as a failure, with the platform's own error text if it sent one.
    if (!ok || !ok->is_boolean() || !ok->get<bool>()) {
        const Json* error = jsonMember(reply, "error");
        throw LiveMapException(error && !error->is_null() ? asset_values::text(error) : notConfirmed);
    }
    // There is nothing to apply, because change() loads the affected list again after the edit.
    co_return [] {};
}

QCoro::Task<bool> NativeMapTools::change(QString path, Json body, bool geofence)
{
    auto changing = run(
        [this, path = std::move(path), body = std::move(body)]() -> QCoro::Task<Apply> { return mutate(path, body); });
    const bool done = co_await changing;
    if (!done)
        co_return false;
    // The first run has cleared m_busy, so the reload can start. Its outcome is not passed on: the
    // change was confirmed, so the result is true even if the reload fails and leaves its message
    // in m_error.
    auto reload = geofence ? loadGeofences() : loadNotifications();
    co_await reload;
    co_return true;
}

bool NativeMapTools::refuse()
{
    // An id that is no platform id could point the request at another endpoint: nothing is sent.
    if (!m_disposed && !m_busy) {
        m_error = QStringLiteral("This item cannot be changed.");
        notify();
    }
    return false;
}

QCoro::Task<bool> NativeMapTools::saveGeofence(Json body, std::optional<QString> id)
{
    if (id && !isMapToolId(*id))
        co_return refuse();
    // The id has been checked before it becomes part of the path. The last argument of change()
    // picks what is loaded again: true for the geofences, false for the alerts.
    auto changing =
        change(id ? QStringLiteral("/api/update-geofence/") + *id + u'/' : QStringLiteral("/api/create-geofence/"),
               std::move(body), true);
    co_return co_await changing;
}

QCoro::Task<bool> NativeMapTools::deleteGeofence(QString id)
{
    if (!isMapToolId(id))
        co_return refuse();
    auto changing = change(QStringLiteral("/api/delete-geofence/") + id + u'/', Json::object(), true);
    co_return co_await changing;
}

QCoro::Task<bool> NativeMapTools::saveNotification(Json body, std::optional<QString> id)
{
    if (id && !isMapToolId(*id))
        co_return refuse();
    auto changing = change(id ? QStringLiteral("/api/geofence-notification/") + *id + QStringLiteral("/update/")
                              : QStringLiteral("/api/geofence-notification/create/"),
                           std::move(body), false);
    co_return co_await changing;
}

QCoro::Task<bool> NativeMapTools::deleteNotification(QString id)
{
    if (!isMapToolId(id))
        co_return refuse();
    auto changing =
        change(QStringLiteral("/api/geofence-notification/") + id + QStringLiteral("/delete/"), Json::object(), false);
    co_return co_await changing;
}

// ---- fleet statistics ------------------------------------------------------------------

struct NativeMapTools::TileResult
{
    QString key;
    std::optional<MapFleetTile> tile;
    std::optional<QString> error;
};

// Gives the sorted ids without duplicates and their joined key, so b, a, b and a, b both yield
// "a,b". The reference points into a member and holds only until a call with another list rebuilds
// it.
NativeMapTools::StatsIds& NativeMapTools::statsIdsOf(const QStringList& assetIds)
{
    // Qt lists that share their data have the same content, so this needs no comparison of ids.
    // Keeping a copy in m_statsInput holds that data, and a caller who edits the list gets a
    // detached one that no longer matches.
    if (m_statsIds && assetIds.isSharedWith(m_statsInput))
        return *m_statsIds;
    // Sorted straight from the list: a refresh of the same assets in a new list only needs the
    // key to find it unchanged, so the set waits until a load goes ahead.
    StatsIds built;
    built.sorted = assetIds;
    std::sort(built.sorted.begin(), built.sorted.end());
    built.sorted.erase(std::unique(built.sorted.begin(), built.sorted.end()), built.sorted.end());
    built.key = built.sorted.join(u',');
    m_statsInput = assetIds;
    m_statsIds = std::move(built);
    return *m_statsIds;
}

QCoro::Task<> NativeMapTools::loadStats(QList<LiveMapAsset> assets, bool force)
{
    // Hands over to the other overload, which returns at once under the same condition, so the
    // caller still gets a task to await.
    if (m_disposed || !m_context)
        return loadStats(QStringList(), false);
    // The ids are read from the assets only when the list is another one. Passing on the same
    // m_statsAssetIds lets statsIdsOf() recognise its input as shared too.
    if (!assets.isSharedWith(m_statsAssets) || m_statsAssetIds.size() != assets.size()) {
        QStringList ids;
        ids.reserve(assets.size());
        // Read through a const view: a non-const pass would detach the list from the caller's.
        for (const LiveMapAsset& asset : std::as_const(assets))
            ids.append(asset.assetId());
        m_statsAssets = assets;
        m_statsAssetIds = std::move(ids);
    }
    return loadStats(m_statsAssetIds, force);
}

QCoro::Task<> NativeMapTools::loadStats(QStringList assetIds, bool force)
{
    if (m_disposed || !m_context)
        co_return;
    StatsIds& built = statsIdsOf(assetIds);
    // Copies, because `built` refers to a member that another call can replace while this one
    // awaits its tiles.
    const QStringList ids = built.sorted;
    const QString key = built.key;
    // The same built key is known without reading its characters.
    const bool sameKey = m_statsKey && (m_statsKey->isSharedWith(key) || *m_statsKey == key);
    // For unchanged ids a load under way or a recent enough result is left to stand; `force` goes
    // past both.
    if (!force && sameKey) {
        if (m_statsLoading)
            co_return;
        if (m_statsLoadedAtMs && m_clock.monotonicMs() - *m_statsLoadedAtMs < statsReuseMs)
            co_return;
    }
    m_statsKey = key;
    if (!built.visible)
        built.visible = QSet<QString>(ids.begin(), ids.end());
    const QSet<QString> visible = *built.visible;
    // Taking a new token makes an earlier load stale. Bucket lookups are ended as well, because
    // they belong to the tiles being replaced.
    const Generation::Token stats = m_statsGeneration.next();
    m_bucketGeneration.invalidate();
    const Generation::Token scope = m_generation.current();
    m_bucketError.reset();
    // The lookup ended above returns without clearing this, and a leftover value would block later
    // lookups.
    m_resolvingBucket.reset();
    if (const Json* web = jsonMember(*m_context, "web_stats"); web && web->is_boolean() && web->get<bool>())
        m_webStats = true;
    m_tiles = {};
    m_tileErrors = {};
    m_statsLoading = true;
    notify();

    QMap<QString, MapFleetTile> tiles;
    QMap<QString, QString> errors;
    // Without ids nothing is requested, and the empty result below still counts as loaded.
    if (!ids.isEmpty()) {
        // The tasks are all started before the first is awaited, so the tiles load side by side.
        // loadTile() turns a failed request into an error in its result, so one bad tile does not
        // cost the others.
        std::vector<QCoro::Task<TileResult>> loads;
        for (Json& descriptor : tileDescriptors())
            loads.push_back(loadTile(std::move(descriptor), ids, visible, force, scope, stats));
        for (QCoro::Task<TileResult>& load : loads) {
            TileResult result = co_await std::move(load);
            if (result.tile)
                tiles.insert(result.key, std::move(*result.tile));
            if (result.error)
                errors.insert(result.key, *result.error);
        }
        // A stale load leaves m_statsLoading alone, since by then the flag belongs to a newer load
        // or has been reset with the scope.
        if (!scope.isCurrent() || !stats.isCurrent())
            co_return;
    }
    // The tiles and their failures appear together, as new maps.
    m_tiles = std::move(tiles);
    m_tileErrors = std::move(errors);
    m_statsLoading = false;
    // The reuse time counts from the end of the load. It is also set when tiles failed, so these
    // are not requested again within that time unless the load is forced or the ids change.
    m_statsLoadedAtMs = m_clock.monotonicMs();
    notify();
}

QCoro::Task<NativeMapTools::TileResult> NativeMapTools::loadTile(Json descriptor, QStringList ids,
                                                                 QSet<QString> visible, bool force,
                                                                 Generation::Token scope, Generation::Token stats)
{
    TileResult result;
    result.key = textOf(jsonMember(descriptor, "key"));
    const auto current = [&scope, &stats] { return scope.isCurrent() && stats.isCurrent(); };
    // Read before the first await, so the native request and a web retry name the same client.
    const std::optional<QString> client = requestClient();
    std::exception_ptr error;
    try {
        bool web = m_webStats;
        Json reply;
        if (!web) {
            // The retry waits until after the handler, because C++ does not allow co_await inside
            // a catch block.
            bool missing = false;
            try {
                auto fetch = m_client.fetchStatsTile(result.key, ids, force, false, client);
                reply = co_await fetch;
            } catch (const LiveMapException& failure) {
                if (failure.needsSignIn() || failure.statusCode() != 404)
                    throw;
                missing = true;
            }
            if (missing) {
                // A platform without the native tiles: the web ones for the rest of this scope.
                if (!current())
                    co_return result;
                // Tiles already requested natively meet their own 404 and switch in the same way;
                // resetScope() clears the mark.
                m_webStats = true;
                web = true;
            }
        }
        if (web) {
            auto fetch = m_client.fetchStatsTile(result.key, ids, force, true, client);
            reply = co_await fetch;
        }
        if (!current())
            co_return result;
        // A reply for another tile or one that is not ready is thrown into the handler below and
        // ends as this tile's error.
        if (!isText(jsonMember(reply, "state"), QStringLiteral("ready"))
            || !isText(jsonMember(reply, "tile"), result.key))
            throw LiveMapFormatError(QStringLiteral("The statistics tile is not ready."));
        result.tile = MapFleetTile::fromJson(reply, visible);
        co_return result;
    } catch (...) {
        error = std::current_exception();
    }
    // An outdated failure is dropped here, before failure() could ask for a sign-in on behalf of a
    // scope that was left.
    if (!current())
        co_return result;
    QString title = textOf(jsonMember(descriptor, "title"));
    if (title.isEmpty())
        title = result.key;
    // The layer's title and the bucket's label are the platform's, set apart from the sentence.
    result.error = QStringLiteral("Could not load ") + isolatedText(title) + u'.';
    failure(error, false);
    co_return result;
}

QCoro::Task<std::optional<MapFleetBucket>> NativeMapTools::resolveBucket(MapFleetBucket bucket, QStringList assetIds)
{
    // One lookup at a time: a second call gets no bucket and leaves the first running.
    if (m_disposed || m_resolvingBucket)
        co_return std::nullopt;
    const QSet<QString> ids(assetIds.begin(), assetIds.end());
    if (ids.isEmpty())
        co_return std::nullopt;
    // A bucket that already holds its assets is narrowed to the given ids without a request or a
    // change signal.
    if (bucket.isResolved())
        co_return bucket.intersect(ids);
    const Generation::Token scope = m_generation.current();
    const Generation::Token stats = m_statsGeneration.current();
    const Generation::Token own = m_bucketGeneration.next();
    m_resolvingBucket = bucket.tile() + u':' + bucket.metric();
    m_bucketError.reset();
    notify();
    std::exception_ptr error;
    try {
        auto fetch = m_client.resolveStatsBucket(bucket.tile(), bucket.metric(), requestClient());
        Json reply = co_await fetch;
        // When resetScope() or loadStats() ended this lookup, it also reset m_resolvingBucket.
        // Clearing it here could wipe the mark of a newer lookup.
        if (!scope.isCurrent() || !own.isCurrent())
            co_return std::nullopt;
        if (!stats.isCurrent()) {
            m_resolvingBucket.reset();
            notify();
            co_return std::nullopt;
        }
        const Json* idList = jsonMember(reply, "ids");
        // The reply has to name the same tile and metric as the request and carry a list of ids;
        // otherwise it is handled like a failed request.
        if (!reply.is_object() || !isText(jsonMember(reply, "tile"), bucket.tile())
            || !isText(jsonMember(reply, "metric"), bucket.metric()) || !idList || !idList->is_array())
            throw LiveMapFormatError(QStringLiteral("The bucket reply does not match the bucket."));
        // The label comes from the bucket that was passed in and overwrites one in the reply, so
        // the resolved bucket is built with the label already known.
        reply["label"] = bucket.label().toStdString();
        MapFleetBucket resolved = MapFleetBucket::fromJson(reply, ids);
        m_resolvingBucket.reset();
        notify();
        co_return resolved;
    } catch (...) {
        error = std::current_exception();
    }
    if (!scope.isCurrent() || !own.isCurrent())
        co_return std::nullopt;
    m_bucketError = QStringLiteral("Could not open ") + isolatedText(bucket.label()) + QStringLiteral(". Try again.");
    // The sentence is in m_bucketError already, so failure() only notes a demand to sign in and
    // m_error stays as it was.
    failure(error, false);
    m_resolvingBucket.reset();
    notify();
    co_return std::nullopt;
}

} // namespace vantorel
