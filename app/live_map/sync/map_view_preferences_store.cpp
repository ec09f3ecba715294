/*
 * Keeps an account's remembered view, saved views and favourites in one document and mirrors the
 * views and favourites to a sync engine when one is bound. Writes go through mutate(), which
 * re-reads the document, applies a change function, tells the engine what differs and then hands
 * over the new payload. loadSynced() runs the other way: it offers the stored entries to the
 * engine, reads the engine's entries back and rewrites the document from them. Without an engine
 * the same methods work on the document alone. An engine can vanish or change account during an
 * await, so checkSync() is repeated between the steps.
 */
#include "live_map/sync/map_view_preferences_store.h"

#include "core/debug_log.h"
#include "core/uuid.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_sync.h"

#include <QSet>

#include <memory>

namespace vantorel {

namespace {

const QString unreadable = QStringLiteral("Your saved map views could not be read. The existing data has been kept.");
const QString invalidCollection = QStringLiteral("Invalid saved map view collection.");
const QString invalidFavourites = QStringLiteral("Invalid saved map favourites.");
const QString invalidView = QStringLiteral("Invalid saved map view.");
const QString accountKey = QStringLiteral("account");
const QString clientPrefix = QStringLiteral("client:");

// Limits in UTF-16 code units: the first applies to a saved view's id and name, the second to the
// asset and client ids of favourites.
constexpr qsizetype maximumViewText = 100;
constexpr qsizetype maximumIdText = 128;

// One chain for the whole process, created on first use. Each store hands it to its document
// store, so separate store objects for the same account share it.
SerialChain& chain()
{
    static SerialChain shared;
    return shared;
}

[[noreturn]] void refusePreferencesStore(const QString& message)
{
    throw LiveMapFormatError(message);
}

// Turns a document error into the sentence shown for it. WriteFailed leaves the switch for the
// last throw, which also catches a kind without a case, so the function cannot return.
[[noreturn]] void rethrowStorage(const AccountDocumentError& error)
{
    switch (error.kind()) {
    case AccountDocumentError::Kind::Unreadable:
        throw MapViewStorageException(unreadable);
    case AccountDocumentError::Kind::ReadFailed:
        throw MapViewStorageException(QStringLiteral("Your map preferences could not be read."));
    case AccountDocumentError::Kind::TooLarge:
        throw MapViewStorageException(QStringLiteral("Your saved map views are too large."));
    case AccountDocumentError::Kind::WriteFailed:
        break;
    }
    throw MapViewStorageException(QStringLiteral("Your map preferences could not be saved."));
}

// The payload of the file as a document; a payload this reader refuses makes the file unreadable.
MapViewDocument documentOf(const std::optional<OrderedJson>& payload)
{
    // No payload means nothing has been saved yet, which is an empty document and not an error.
    if (!payload)
        return {};
    try {
        return MapViewDocument::fromJson(*payload);
    } catch (const LiveMapFormatError&) {
        throw MapViewStorageException(unreadable);
    }
}

// Stricter than the text rule the document applies to the same ids. An id can therefore be stored
// and read back, yet be skipped when entries for the engine or references are built.
bool isFavouriteId(const QString& id)
{
    return validation::isEntityId(id, native_preference_rules::maxEntityId);
}

// The client id of a favourites key, none for "account".
std::optional<QString> clientOfKey(const QString& key)
{
    if (key == accountKey)
        return std::nullopt;
    // Relies on the key having passed isFavouritesKey(), since the prefix is cut off by length
    // alone: "client:42" gives "42".
    return key.mid(clientPrefix.size());
}

bool isFavouritesKey(const QString& key)
{
    if (key == accountKey)
        return true;
    // The bare prefix "client:" is refused, because the text left after it is empty and the text
    // rule does not allow that here.
    return key.startsWith(clientPrefix) && mapViewTextValid(QStringView(key).mid(clientPrefix.size()), maximumIdText);
}

const QString viewKind = QStringLiteral("view");
const QString favouriteKind = QStringLiteral("favourite");

// An entry that carries only its kind, its key and the deleted mark; no value is set.
NativePreferenceEntry removal(const QString& kind, const QString& key)
{
    NativePreferenceEntry entry{kind, key};
    entry.deleted = true;
    return entry;
}

OrderedJson favouriteValue(const QString& assetId, const std::optional<QString>& clientId)
{
    OrderedJson value = OrderedJson::object();
    value["asset_id"] = assetId.toStdString();
    // An account-wide favourite states its client as an explicit null. loadSynced() reads null and
    // an absent member alike.
    value["client_id"] = clientId ? OrderedJson(clientId->toStdString()) : OrderedJson(nullptr);
    return value;
}

void logSkipped(int skipped, QStringView where)
{
    if (skipped > 0)
        vnLog(logtag::sync,
              QStringLiteral("map favourites: %1 %2 are not entity ids and were left out").arg(skipped).arg(where));
}

} // namespace

MapViewStorageException::MapViewStorageException(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

// ---- saved view ----

MapSavedView::MapSavedView(QString id, const QString& name, MapViewPreferences preferences)
    : m_id(std::move(id))
    , m_name(name.trimmed())
    , m_preferences(std::move(preferences))
{
    // The name is checked after trimming, so one made only of spaces is refused as empty, and "
    // Depot  " is kept as "Depot". The id is checked exactly as given.
    if (!mapViewTextValid(m_id, maximumViewText) || !mapViewTextValid(m_name, maximumViewText))
        refusePreferencesStore(invalidView);
}

MapSavedView MapSavedView::fromJson(const OrderedJson& json)
{
    const OrderedJson* id = jsonMember(json, "id");
    const OrderedJson* name = jsonMember(json, "name");
    const OrderedJson* preferences = jsonMember(json, "preferences");
    // The type checks come first because the two jsonString() results below are dereferenced
    // without a further test.
    if (!id || !id->is_string() || !name || !name->is_string() || !preferences || !preferences->is_object())
        refusePreferencesStore(invalidView);
    return MapSavedView(*jsonString(*id), *jsonString(*name), MapViewPreferences::fromJson(*preferences));
}

OrderedJson MapSavedView::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = m_id.toStdString();
    json["name"] = m_name.toStdString();
    json["preferences"] = m_preferences.toJson();
    return json;
}

// ---- document ----

MapViewDocument::MapViewDocument(std::optional<MapViewPreferences> remembered, QList<MapSavedView> views,
                                 QList<MapFavouriteSet> favourites)
    : m_remembered(std::move(remembered))
    , m_views(std::move(views))
{
    // These checks hold for every document, whether read from JSON or produced by a change
    // function, so a change that breaks a limit throws before its payload exists.
    if (m_views.size() > maximumViews)
        refusePreferencesStore(invalidCollection);
    QSet<QString> ids;
    for (const MapSavedView& view : std::as_const(m_views)) {
        if (ids.contains(view.id()))
            refusePreferencesStore(invalidCollection);
        ids.insert(view.id());
    }

    // The total is taken over the sets as passed in, so repeated assets and sets that are later
    // dropped still count towards the limits.
    qsizetype assets = 0;
    for (const MapFavouriteSet& set : std::as_const(favourites))
        assets += set.assetIds.size();
    if (favourites.size() > maximumFavouriteKeys || assets > maximumFavouriteAssets)
        refusePreferencesStore(QStringLiteral("Too many saved map favourites."));
    QSet<QString> keys;
    for (const MapFavouriteSet& set : std::as_const(favourites)) {
        if (!isFavouritesKey(set.key) || keys.contains(set.key))
            refusePreferencesStore(invalidFavourites);
        keys.insert(set.key);
        MapFavouriteSet kept{set.key, {}};
        for (const QString& asset : set.assetIds) {
            if (!mapViewTextValid(asset, maximumIdText))
                refusePreferencesStore(invalidFavourites);
            // A repeat inside a set is dropped quietly here, keeping the first position: a, b, a
            // becomes a, b. fromJson() is stricter and refuses a repeat in stored data.
            if (!kept.assetIds.contains(asset))
                kept.assetIds.append(asset);
        }
        // A key without assets is not kept, so removing the last favourite of a client also
        // removes its key from the saved form.
        if (!kept.assetIds.isEmpty())
            m_favourites.append(std::move(kept));
    }
}

MapViewDocument MapViewDocument::fromJson(const OrderedJson& json)
{
    const OrderedJson* remembered = jsonMember(json, "remembered");
    const OrderedJson* views = jsonMember(json, "views");
    const OrderedJson* favourites = jsonMember(json, "favourites");
    // "views" must be present as an array. "remembered" may be absent or null, while "favourites"
    // may be absent but not null.
    if (!json.is_object() || (remembered && !remembered->is_null() && !remembered->is_object()) || !views
        || !views->is_array() || (favourites && !favourites->is_object()))
        refusePreferencesStore(invalidCollection);
    for (const OrderedJson& view : *views) {
        if (!view.is_object())
            refusePreferencesStore(invalidCollection);
    }

    QList<MapFavouriteSet> sets;
    if (favourites) {
        for (const auto& [key, value] : favourites->items()) {
            // The size is tested before the ids are read, so an oversized array is refused without
            // converting its elements.
            if (!value.is_array() || value.size() > size_t(maximumFavouriteAssets))
                refusePreferencesStore(invalidFavourites);
            MapFavouriteSet set{jsonQString(key), {}};
            QSet<QString> seen;
            for (const OrderedJson& asset : value) {
                const std::optional<QString> id = jsonString(asset);
                if (!id || seen.contains(*id))
                    refusePreferencesStore(invalidFavourites);
                seen.insert(*id);
                set.assetIds.append(*id);
            }
            sets.append(std::move(set));
        }
    }

    QList<MapSavedView> saved;
    for (const OrderedJson& view : *views)
        saved.append(MapSavedView::fromJson(view));
    std::optional<MapViewPreferences> rememberedView;
    if (remembered && remembered->is_object())
        rememberedView = MapViewPreferences::fromJson(*remembered);
    // Limits, unique view ids and key syntax are left to the constructor, which sees the complete
    // lists.
    return MapViewDocument(std::move(rememberedView), std::move(saved), std::move(sets));
}

// Writes all three members even when they are empty, with null for no remembered view, so the
// result has the shape fromJson() accepts.
OrderedJson MapViewDocument::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["remembered"] = m_remembered ? m_remembered->toJson() : OrderedJson(nullptr);
    OrderedJson views = OrderedJson::array();
    for (const MapSavedView& view : m_views)
        views.push_back(view.toJson());
    json["views"] = std::move(views);
    OrderedJson favourites = OrderedJson::object();
    for (const MapFavouriteSet& set : m_favourites) {
        OrderedJson assets = OrderedJson::array();
        for (const QString& asset : set.assetIds)
            assets.push_back(asset.toStdString());
        favourites[set.key.toStdString()] = std::move(assets);
    }
    json["favourites"] = std::move(favourites);
    return json;
}

// An unknown key gives an empty list, the same answer as a key with no favourites.
QStringList MapViewDocument::favouritesUnder(const QString& key) const
{
    for (const MapFavouriteSet& set : m_favourites) {
        if (set.key == key)
            return set.assetIds;
    }
    return {};
}

// ---- store ----

MapViewPreferencesStore::MapViewPreferencesStore(SupportDirectory supportDirectory, SyncFor syncFor)
    : m_documents(AccountDocumentKind::mapViews(), chain(),
                  [ask = std::move(supportDirectory), answer = std::make_shared<std::optional<QString>>()] {
                      // The directory is asked for when a path is first needed, not at
                      // construction. The answer sits behind a shared pointer so that copies of
                      // this function share one result. With no function given the path is empty.
                      if (!*answer && ask)
                          *answer = ask();
                      return answer->value_or(QString());
                  })
    , m_syncFor(std::move(syncFor))
{ }

// Looks the engine up anew for each operation. An unbound result means the operation stays local,
// either because no lookup was given or because it found no engine for this scope.
MapViewPreferencesStore::Engine MapViewPreferencesStore::engineFor(const MapViewScope& scope) const
{
    if (!m_syncFor)
        return {};
    NativePreferencesSync* sync = m_syncFor(scope);
    if (!sync)
        return {};
    // The bound flag is stored beside the guarded pointer because that pointer turns null when the
    // engine is destroyed. The flag is what tells a lost engine from one that was never there.
    return {true, QPointer<NativePreferencesSync>(sync)};
}

// Throws when a bound engine has been destroyed, disposed or moved to another account, so that one
// account's views are not mixed with another's. It has to be repeated after an await, since each
// of these can happen while the coroutine is suspended.
void MapViewPreferencesStore::checkSync(const MapViewScope& scope, const Engine& engine)
{
    if (!engine.bound)
        return;
    if (!engine.sync || engine.sync->isDisposed() || engine.sync->accountNamespace() != scope.accountNamespace())
        throw MapViewStorageException(QStringLiteral("Your map sync account could not be verified."));
}

QString MapViewPreferencesStore::filePath(const MapViewScope& scope) const
{
    return m_documents.filePath(scope.documentAccount());
}

QString MapViewPreferencesStore::favouritesKey(const std::optional<QString>& clientId)
{
    if (!clientId)
        return accountKey;
    if (!isFavouriteId(*clientId))
        refusePreferencesStore(QStringLiteral("Invalid favourites client."));
    return clientPrefix + *clientId;
}

// The id a view has in the engine. A lowercase UUID is used as it is; another id, say "depot", is
// hashed together with the account namespace into a version 5 UUID. That hash is repeatable, so
// the same view gets the same id on each call, and the namespace keeps equal ids of two accounts
// apart.
QString MapViewPreferencesStore::wireViewId(const MapViewScope& scope, const QString& id)
{
    if (native_preference_rules::isLowerUuid(id))
        return id;
    return uuidV5Url(scope.accountNamespace() + QStringLiteral("|legacy-view|") + id);
}

OrderedJson MapViewPreferencesStore::wireView(const MapViewScope& scope, const MapSavedView& view)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = wireViewId(scope, view.id()).toStdString();
    json["name"] = view.name().toStdString();
    // Only portable members are sent. A change to a device-only member therefore leaves the
    // encoded form equal, and mutate() finds nothing to send for it.
    json["preferences"] = view.preferences().portableJson();
    return json;
}

// Reads the document without consulting an engine. The scope is taken by value, here and in the
// other coroutines, because a reference could dangle once the caller continues.
QCoro::Task<MapViewDocument> MapViewPreferencesStore::read(MapViewScope scope)
{
    std::optional<OrderedJson> payload;
    try {
        auto reading = m_documents.read(scope.documentAccount());
        payload = co_await reading;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
    co_return documentOf(payload);
}

// Runs one read, change and write cycle and returns the document that was written. The diff covers
// views only, so a caller changing favourites must pass the matching entries in forced. With
// sendViews false nothing is sent, not even forced entries.
QCoro::Task<MapViewDocument> MapViewPreferencesStore::mutate(MapViewScope scope, Change change, Engine engine,
                                                             QList<NativePreferenceEntry> forced, bool sendViews)
{
    checkSync(scope, engine);
    const DocumentAccount account = scope.documentAccount();
    // Shared with the step so that its results can be read here after the update has finished.
    const auto after = std::make_shared<std::optional<MapViewDocument>>();
    const auto engineChanged = std::make_shared<bool>(false);
    // The captures live in this closure and not in the coroutine's frame, and they are still read
    // after the await inside, so the closure has to outlive the task it returns.
    AccountDocumentStore::AsyncChange step =
        [this, scope, account, change = std::move(change), engine, forced = std::move(forced), sendViews, after,
         engineChanged](std::optional<OrderedJson> current) -> QCoro::Task<std::optional<OrderedJson>> {
        // An unreadable document throws here, before the change function runs and before a payload
        // is returned, so it is not replaced.
        const MapViewDocument before = documentOf(current);
        *after = change(before);
        OrderedJson payload = (*after)->toJson();
        // Too large is refused before the engine hears of the change.
        m_documents.checkFits(account, payload);
        if (engine.bound && sendViews) {
            checkSync(scope, engine);
            // Views are compared by wire id and encoded bytes. With A and B before, and a renamed
            // A plus a new C after, this sends A and C and then a removal of B. A new id has no
            // earlier bytes and so always counts as changed.
            QHash<QString, QByteArray> previous;
            for (const MapSavedView& view : before.views())
                previous.insert(wireViewId(scope, view.id()), encodeJson(wireView(scope, view)));
            QList<NativePreferenceEntry> changes;
            QSet<QString> kept;
            for (const MapSavedView& view : (*after)->views()) {
                const QString id = wireViewId(scope, view.id());
                kept.insert(id);
                OrderedJson wire = wireView(scope, view);
                if (previous.value(id) != encodeJson(wire))
                    changes.append({viewKind, id, QStringLiteral("0"), false, std::move(wire)});
            }
            for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
                if (!kept.contains(it.key()))
                    changes.append(removal(viewKind, it.key()));
            }
            // A forced entry replaces a computed one of the same kind and key, so the batch holds
            // one entry for it. Deleting a stored view, for example, yields a removal from the
            // diff and another from remove(), and only the latter is sent.
            for (const NativePreferenceEntry& entry : forced) {
                changes.removeIf([&](const NativePreferenceEntry& recorded) {
                    return recorded.kind == entry.kind && recorded.key == entry.key;
                });
                changes.append(entry);
            }
            if (!changes.isEmpty()) {
                // The engine takes the changes before the payload is returned for writing, so if
                // this throws, the document stays as it was. There is no await between the check
                // above and this call, so the pointer is still valid.
                auto applying = engine.sync->applyChanges(changes);
                co_await applying;
                *engineChanged = true;
            }
        }
        co_return payload;
    };
    try {
        // The step may have waited on the engine, so the account is verified a last time just
        // before the new file takes the old one's place.
        auto updating = m_documents.updateAsync(account, std::move(step), [scope, engine](DocumentWriteStage stage) {
            if (stage == DocumentWriteStage::BeforeRename)
                checkSync(scope, engine);
        });
        co_await updating;
    } catch (const AccountDocumentError& error) {
        // Only document errors are translated. The storage and format exceptions thrown by the
        // step or the checks pass through with their own sentences.
        rethrowStorage(error);
    }
    // The pointer is tested again because the engine may have been destroyed while the write was
    // awaited.
    if (*engineChanged && engine.sync) {
        // Not awaited: the engine reports its own state.
        engine.sync->refresh();
    }
    // Filled by the step, which has run whenever the update ends without an exception.
    co_return std::move(**after);
}

// Brings the document in line with the engine and returns the result. Without an engine the stored
// document is returned untouched. With refresh false the engine's refresh is skipped and its
// present entries are used.
QCoro::Task<MapViewDocument> MapViewPreferencesStore::loadSynced(MapViewScope scope, bool refresh)
{
    auto reading = read(scope);
    const MapViewDocument stored = co_await reading;
    const Engine engine = engineFor(scope);
    if (!engine.bound)
        co_return stored;
    checkSync(scope, engine);

    // All stored views and usable favourites are offered on each load, with views already under
    // their wire ids, so what was saved while no engine was bound reaches it too.
    QList<NativePreferenceEntry> legacy;
    for (const MapSavedView& view : stored.views())
        legacy.append({viewKind, wireViewId(scope, view.id()), QStringLiteral("0"), false, wireView(scope, view)});
    int skipped = 0;
    for (const MapFavouriteSet& set : stored.favourites()) {
        const std::optional<QString> client = clientOfKey(set.key);
        for (const QString& asset : set.assetIds) {
            // The engine refuses a whole batch for one bad key; such an id never named an asset.
            if (!isFavouriteId(asset) || (client && !isFavouriteId(*client))) {
                ++skipped;
                continue;
            }
            // The entry key joins the set's key and the asset: asset 7 is "account:7" for the
            // account and "client:42:7" for client 42. setFavourite() must build the same form, or
            // its removals would miss these entries.
            legacy.append(
                {favouriteKind, set.key + u':' + asset, QStringLiteral("0"), false, favouriteValue(asset, client)});
        }
    }
    logSkipped(skipped, u"stored favourites");
    if (!legacy.isEmpty()) {
        auto importing = engine.sync->importLegacyBatch(legacy);
        co_await importing;
    }
    if (refresh) {
        checkSync(scope, engine);
        auto syncing = engine.sync->refresh();
        co_await syncing;
    }
    checkSync(scope, engine);

    auto readingViews = engine.sync->entries(viewKind);
    const QList<NativePreferenceEntry> views = co_await readingViews;
    checkSync(scope, engine);
    auto readingFavourites = engine.sync->entries(favouriteKind);
    const QList<NativePreferenceEntry> favourites = co_await readingFavourites;

    QList<MapFavouriteSet> grouped;
    skipped = 0;
    for (const NativePreferenceEntry& entry : favourites) {
        // An entry without a value has nothing to rebuild from.
        if (!entry.value)
            continue;
        const OrderedJson* clientValue = jsonMember(*entry.value, "client_id");
        const std::optional<QString> asset = jsonString(entry.value->value("asset_id", OrderedJson()));
        std::optional<QString> client;
        if (clientValue && !clientValue->is_null())
            client = jsonString(*clientValue);
        // A client_id that is present but is not a usable string must be skipped explicitly.
        // Otherwise client would stay empty and the favourite would be filed under the whole
        // account.
        if (!asset || !isFavouriteId(*asset)
            || (clientValue && !clientValue->is_null() && (!client || !isFavouriteId(*client)))) {
            ++skipped;
            continue;
        }
        const QString key = client ? clientPrefix + *client : accountKey;
        // Searching the list keeps the sets in the order in which their keys first appear among
        // the entries.
        auto found =
            std::find_if(grouped.begin(), grouped.end(), [&](const MapFavouriteSet& set) { return set.key == key; });
        if (found == grouped.end())
            grouped.append({key, {*asset}});
        else if (!found->assetIds.contains(*asset))
            found->assetIds.append(*asset);
    }
    logSkipped(skipped, u"synced favourites");

    const OrderedJson defaults = MapViewPreferences().toJson();
    const QList<std::string_view>& portable = MapViewPreferences::portableMembers();
    auto rebuilding = mutate(
        scope,
        [scope, engine, views, grouped, defaults, portable](const MapViewDocument& before) {
            checkSync(scope, engine);
            // Taken from the document as it is at the time of writing, not from the copy read at
            // the start, since device-only settings may have been saved during the awaits.
            QHash<QString, OrderedJson> local;
            for (const MapSavedView& view : before.views())
                local.insert(wireViewId(scope, view.id()), view.preferences().toJson());
            QList<MapSavedView> synced;
            for (const NativePreferenceEntry& entry : views) {
                if (!entry.value)
                    continue;
                const OrderedJson& value = *entry.value;
                // Each view is built in three layers: the defaults, then this device's
                // non-portable members, then whatever the synced entry contains. A non-portable
                // member set to true here thus survives a default of false, while a portable one
                // falls back to its default if the entry lacks it.
                OrderedJson json = defaults;
                if (const auto found = local.constFind(entry.key); found != local.cend()) {
                    for (const auto& [name, member] : found->items()) {
                        if (!portable.contains(std::string_view(name)))
                            json[name] = member;
                    }
                }
                const OrderedJson preferences = value.value("preferences", OrderedJson::object());
                for (const auto& [name, member] : preferences.items())
                    json[name] = member;
                // A missing id or name becomes empty text, which MapSavedView refuses, so the
                // exception ends the rewrite. A view stored under an older kind of id is saved
                // under its wire id from now on.
                synced.append(MapSavedView(jsonString(value.value("id", OrderedJson())).value_or(QString()),
                                           jsonString(value.value("name", OrderedJson())).value_or(QString()),
                                           MapViewPreferences::fromJson(json)));
            }
            // Views and favourites are replaced as a whole, so those the engine does not list
            // leave the document. The remembered view is not synced and is carried over.
            return MapViewDocument(before.remembered(), std::move(synced), grouped);
        },
        engine, {}, false);
    co_return co_await rebuilding;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::load(MapViewScope scope)
{
    auto loading = loadSynced(std::move(scope), true);
    co_return co_await loading;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::loadCached(MapViewScope scope)
{
    auto loading = loadSynced(std::move(scope), false);
    co_return co_await loading;
}

// The views stay equal, so the diff is empty and a bound engine receives no changes. Its account
// is verified all the same.
QCoro::Task<> MapViewPreferencesStore::saveRemembered(MapViewScope scope, MapViewPreferences preferences)
{
    auto saving = mutate(
        scope,
        [preferences = std::move(preferences)](const MapViewDocument& before) {
            return MapViewDocument(preferences, before.views(), before.favourites());
        },
        engineFor(scope));
    co_await saving;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::create(MapViewScope scope, QString name,
                                                             MapViewPreferences preferences)
{
    // Built before mutate() starts, so an invalid name is refused without touching the document.
    const MapSavedView view(uuidV4(), name, std::move(preferences));
    auto creating = mutate(
        scope,
        [view](const MapViewDocument& before) {
            // Tested against the freshly read document, and before the constructor's own limit, so
            // the user gets this sentence instead of the one about an invalid collection.
            if (before.views().size() >= MapViewDocument::maximumViews)
                throw MapViewStorageException(QStringLiteral("You can save up to 100 map views."));
            QList<MapSavedView> views = before.views();
            views.append(view);
            return MapViewDocument(before.remembered(), std::move(views), before.favourites());
        },
        engineFor(scope));
    co_return co_await creating;
}

QCoro::Task<MapViewDocument> MapViewPreferencesStore::rename(MapViewScope scope, QString id, QString name)
{
    auto renaming = mutate(
        scope,
        [id, name](const MapViewDocument& before) {
            QList<MapSavedView> views = before.views();
            for (MapSavedView& view : views) {
                if (view.id() == id) {
                    // The id and preferences are kept, so the engine gets a changed entry under
                    // the same key. If the trimmed name equals the old one, nothing is sent.
                    view = MapSavedView(id, name, view.preferences());
                    return MapViewDocument(before.remembered(), std::move(views), before.favourites());
                }
            }
            throw MapViewStorageException(QStringLiteral("This saved map view no longer exists."));
        },
        engineFor(scope));
    co_return co_await renaming;
}

// An id that is not in the document is no error. Its removal is forced so that a bound engine
// still hears of it when the diff has nothing to compare.
QCoro::Task<MapViewDocument> MapViewPreferencesStore::remove(MapViewScope scope, QString id)
{
    auto removing = mutate(scope,
                           [id](const MapViewDocument& before) {
                               QList<MapSavedView> views;
                               for (const MapSavedView& view : before.views()) {
                                   if (view.id() != id)
                                       views.append(view);
                               }
                               return MapViewDocument(before.remembered(), std::move(views), before.favourites());
                           },
                           engineFor(scope), {removal(viewKind, wireViewId(scope, id))});
    co_return co_await removing;
}

// Both ids are checked against the strict rule before the document is opened. The entry for the
// engine is passed as a forced one.
QCoro::Task<> MapViewPreferencesStore::setFavourite(MapViewScope scope, QString assetId,
                                                    std::optional<QString> clientId, bool favourite)
{
    const QString key = favouritesKey(clientId);
    if (!isFavouriteId(assetId))
        refusePreferencesStore(QStringLiteral("Invalid favourites asset."));
    auto changing = mutate(scope,
                           [key, assetId, favourite](const MapViewDocument& before) {
                               QList<MapFavouriteSet> sets = before.favourites();
                               auto found = std::find_if(sets.begin(), sets.end(),
                                                         [&](const MapFavouriteSet& set) { return set.key == key; });
                               // Clearing a favourite under a key that does not exist changes
                               // nothing in the document, but the removal is still passed on.
                               if (found == sets.end()) {
                                   if (favourite)
                                       sets.append({key, {assetId}});
                               } else if (favourite) {
                                   if (!found->assetIds.contains(assetId))
                                       found->assetIds.append(assetId);
                               } else {
                                   found->assetIds.removeAll(assetId);
                               }
                               // The document drops a key whose set is now empty.
                               return MapViewDocument(before.remembered(), before.views(), std::move(sets));
                           },
                           engineFor(scope),
                           {favourite ? NativePreferenceEntry{favouriteKind, key + u':' + assetId, QStringLiteral("0"),
                                                              false, favouriteValue(assetId, clientId)}
                                      : removal(favouriteKind, key + u':' + assetId)});
    co_await changing;
}

QCoro::Task<QStringList> MapViewPreferencesStore::loadFavourites(MapViewScope scope, std::optional<QString> clientId)
{
    // Computed first so that an invalid client is refused before a load begins.
    const QString key = favouritesKey(clientId);
    auto loading = load(scope);
    const MapViewDocument document = co_await loading;
    co_return document.favouritesUnder(key);
}

// Flattens the sets into single references, keeping their order and dropping repeats by reference
// key. Ids are checked again because a document loaded without an engine has not been through the
// filter in loadSynced().
QList<MapFavouriteRef> MapViewPreferencesStore::references(const MapViewDocument& document)
{
    QList<MapFavouriteRef> refs;
    QSet<QString> seen;
    int skipped = 0;
    for (const MapFavouriteSet& set : document.favourites()) {
        const std::optional<QString> client = clientOfKey(set.key);
        for (const QString& asset : set.assetIds) {
            if (!isFavouriteId(asset) || (client && !isFavouriteId(*client))) {
                ++skipped;
                continue;
            }
            MapFavouriteRef ref(asset, client);
            if (!seen.contains(ref.key())) {
                seen.insert(ref.key());
                refs.append(std::move(ref));
            }
        }
    }
    if (skipped > 0)
        vnLog(logtag::sync,
              QStringLiteral("map favourites: %1 stored references are not entity ids and were left out").arg(skipped));
    return refs;
}

QCoro::Task<QList<MapFavouriteRef>> MapViewPreferencesStore::loadAllFavourites(MapViewScope scope)
{
    auto loading = load(scope);
    const MapViewDocument document = co_await loading;
    co_return references(document);
}

// Same result form as loadAllFavourites(), but built from the entries the engine already holds,
// without asking it to refresh first.
QCoro::Task<QList<MapFavouriteRef>> MapViewPreferencesStore::loadCachedAllFavourites(MapViewScope scope)
{
    auto loading = loadCached(scope);
    const MapViewDocument document = co_await loading;
    co_return references(document);
}

} // namespace vantorel
