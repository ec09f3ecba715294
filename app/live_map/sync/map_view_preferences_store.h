#pragma once

#include "core/account_document.h"
#include "core/json.h"
#include "live_map/client/map_favourites.h"
#include "live_map/sync/map_view_preferences.h"
#include "live_map/sync/native_preference_entry.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vantorel {

/// A failure of the map view store; message() is the sentence for the user.
class MapViewStorageException : public std::runtime_error
{
public:
    explicit MapViewStorageException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// A named map view of the account. The name is trimmed; the id and the name are each 1 to 100
/// characters without control characters, or LiveMapFormatError "Invalid saved map view.".
class MapSavedView
{
public:
    MapSavedView(QString id, const QString& name, MapViewPreferences preferences);

    static MapSavedView fromJson(const OrderedJson& json);
    /// {"id", "name", "preferences"}.
    OrderedJson toJson() const;

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const MapViewPreferences& preferences() const { return m_preferences; }

    bool operator==(const MapSavedView& other) const = default;

private:
    QString m_id;
    QString m_name;
    MapViewPreferences m_preferences;
};

/// The asset ids kept under one favourites key: "account" for the account's own scope, or
/// "client:" and a client id.
struct MapFavouriteSet
{
    QString key;
    /// No repeats, in the order they were added.
    QStringList assetIds;

    bool operator==(const MapFavouriteSet& other) const = default;
};

/// An account's map view document: the remembered view, at most 100 saved views with distinct
/// ids, and the favourites by key (at most 1000 keys and 10,000 asset ids, no empty set).
/// Construction refuses with LiveMapFormatError.
class MapViewDocument
{
public:
    static constexpr int maximumViews = 100;
    static constexpr int maximumFavouriteKeys = 1000;
    static constexpr int maximumFavouriteAssets = 10000;

    MapViewDocument() = default;
    MapViewDocument(std::optional<MapViewPreferences> remembered, QList<MapSavedView> views,
                    QList<MapFavouriteSet> favourites);

    /// The "document" member of the file.
    static MapViewDocument fromJson(const OrderedJson& json);
    /// {"remembered", "views", "favourites"}.
    OrderedJson toJson() const;

    const std::optional<MapViewPreferences>& remembered() const { return m_remembered; }
    const QList<MapSavedView>& views() const { return m_views; }
    const QList<MapFavouriteSet>& favourites() const { return m_favourites; }
    /// The asset ids under `key`; empty when there are none.
    QStringList favouritesUnder(const QString& key) const;

    bool operator==(const MapViewDocument& other) const = default;

private:
    std::optional<MapViewPreferences> m_remembered;
    QList<MapSavedView> m_views;
    QList<MapFavouriteSet> m_favourites;
};

class NativePreferencesSync;

/// Keeps each account's map view document in the "map_views" file under the
/// application-support directory, and is the only code that reads or writes it. It holds no
/// document in memory: every operation reads the file in its turn on the file's chain, which
/// all stores of the process share, so screens sharing a store (or two stores) see each
/// other's writes and no change is lost.
///
/// With an account sync engine, the saved views and favourites follow the account: the local
/// ones are handed to the engine once, every load rebuilds them from the engine's entries
/// (each view keeping this device's layout members), and every change of them goes to the
/// engine before the file is written. The remembered view never leaves the device.
///
/// Failures are MapViewStorageException sentences, and the LiveMapFormatError sentences of a
/// refused change (a bad name, id or favourite).
class MapViewPreferencesStore
{
public:
    using SupportDirectory = std::function<QString()>;
    /// The account's sync engine, or null when it has none.
    using SyncFor = std::function<NativePreferencesSync*(const MapViewScope& scope)>;

    /// `supportDirectory` is asked once, on first use. Without `syncFor` no account has an engine.
    explicit MapViewPreferencesStore(SupportDirectory supportDirectory, SyncFor syncFor = {});

    /// The document after one sync run; the empty document when there is no file and no engine.
    QCoro::Task<MapViewDocument> load(MapViewScope scope);
    /// The document without a sync run: it makes no request.
    QCoro::Task<MapViewDocument> loadCached(MapViewScope scope);
    /// Replaces the remembered view; the saved views and favourites stay.
    QCoro::Task<> saveRemembered(MapViewScope scope, MapViewPreferences preferences);
    /// Appends a saved view with a new id; a bad name refuses before the file is read.
    QCoro::Task<MapViewDocument> create(MapViewScope scope, QString name, MapViewPreferences preferences);
    QCoro::Task<MapViewDocument> rename(MapViewScope scope, QString id, QString name);
    /// Removes the view with that id; an id that is gone already is not an error.
    QCoro::Task<MapViewDocument> remove(MapViewScope scope, QString id);
    /// Adds or removes an asset under the favourites key of `clientId` (none: the account's own
    /// scope). Both ids must be entity ids.
    QCoro::Task<> setFavourite(MapViewScope scope, QString assetId, std::optional<QString> clientId, bool favourite);
    /// The asset ids under the favourites key of `clientId`.
    QCoro::Task<QStringList> loadFavourites(MapViewScope scope, std::optional<QString> clientId);
    /// Every favourite as a reference, without repeats. A stored id that is not an entity id
    /// cannot name a favourite on the platform: it is left out and logged.
    QCoro::Task<QList<MapFavouriteRef>> loadAllFavourites(MapViewScope scope);
    QCoro::Task<QList<MapFavouriteRef>> loadCachedAllFavourites(MapViewScope scope);

    /// The account's file.
    QString filePath(const MapViewScope& scope) const;
    /// The account's sync engine, or null when it has none.
    NativePreferencesSync* syncEngine(const MapViewScope& scope) const { return m_syncFor ? m_syncFor(scope) : nullptr; }

    /// "account" without a client id, else "client:" and the id, which must be an entity id
    /// (LiveMapFormatError "Invalid favourites client.").
    static QString favouritesKey(const std::optional<QString>& clientId);
    /// The id a saved view has towards the account sync: its own id when that is a lower-case
    /// UUID, else the version-5 UUID of the scope's namespace, "|legacy-view|" and the id.
    static QString wireViewId(const MapViewScope& scope, const QString& id);
    /// {"id": wire id, "name", "preferences": the portable members}: a synced view's value.
    static OrderedJson wireView(const MapViewScope& scope, const MapSavedView& view);

private:
    using Change = std::function<MapViewDocument(const MapViewDocument& before)>;

    // The engine an operation started with; a bound engine that is gone fails every check.
    struct Engine
    {
        bool bound = false;
        QPointer<NativePreferencesSync> sync;
    };

    Engine engineFor(const MapViewScope& scope) const;
    static void checkSync(const MapViewScope& scope, const Engine& engine);
    QCoro::Task<MapViewDocument> read(MapViewScope scope);
    QCoro::Task<MapViewDocument> loadSynced(MapViewScope scope, bool refresh);
    /// One read-change-write step. With `sendViews`, the views that differ between before and
    /// after go to the engine, with `forced` laid over them, before the file is written.
    QCoro::Task<MapViewDocument> mutate(MapViewScope scope, Change change, Engine engine,
                                        QList<NativePreferenceEntry> forced = {}, bool sendViews = true);
    static QList<MapFavouriteRef> references(const MapViewDocument& document);

    AccountDocumentStore m_documents;
    SyncFor m_syncFor;
};

} // namespace vantorel
