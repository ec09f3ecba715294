#pragma once

#include "core/generation.h"
#include "live_map/client/map_favourites.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace vantorel {

class Clock;
class LiveMapApi;
class Timer;

/// Keeps the assets of a set of favourite references current while the favourites-only fleet
/// is shown: fetches them, fetches again after the interval the platform asks for, and ages
/// their statuses once a minute without fetching. Every visible change emits changed(); a
/// fetch that returns after a pause, a change of the references or dispose() is dropped.
class MapFavouritesController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool signInRequired READ signInRequired NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    /// One read of the platform's favourites for these references.
    using Fetch = std::function<QCoro::Task<MapFavouritesSnapshot>(QList<MapFavouriteRef>)>;

    static constexpr std::chrono::seconds staleCheckInterval{60};

    /// `clock` gives now and the timers; it must outlive the controller.
    MapFavouritesController(Fetch fetch, Clock& clock, QObject* parent = nullptr);
    /// Fetches through the map's platform client.
    MapFavouritesController(LiveMapApi& api, Clock& clock, QObject* parent = nullptr);
    ~MapFavouritesController() override;

    /// Activates the scope and fetches; nothing when active already or disposed.
    QCoro::Task<> start();
    /// Deactivates the scope; what is shown stays.
    void pause();
    /// Replaces the references; an equal set (in any order) changes nothing.
    void setRefs(const QList<MapFavouriteRef>& refs);
    /// Fetches now; never fails (failures land in error() and signInRequired()).
    QCoro::Task<> refresh();
    /// Stops everything; every later call does nothing.
    void dispose();

    /// The fetched assets, one per asset id, in the order they first came.
    const QList<LiveMapAsset>& assets() const;
    const QList<MapFavouriteAsset>& entries() const { return m_entries; }
    std::optional<MapFavouriteAsset> entryForAsset(const QString& assetId) const;
    std::optional<LiveMapAsset> assetById(const QString& assetId) const;
    QList<MapFavouriteRef> unavailable() const { return m_unavailable; }
    const QList<MapFavouriteRef>& refs() const { return m_refs; }

    bool isActive() const { return m_active; }
    bool isDisposed() const { return m_disposed; }
    bool loading() const { return m_loading; }
    bool signInRequired() const { return m_signInRequired; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    /// When the last fetch succeeded, or none.
    const std::optional<QDateTime>& updatedAt() const { return m_updatedAt; }
    /// How long after a fetch the next one starts.
    std::chrono::seconds refreshInterval() const { return m_refreshInterval; }

signals:
    void changed();

private:
    void ageEntries();
    void replaceEntries(QList<MapFavouriteAsset> entries);
    void stopTimers();
    void checkSnapshot(const MapFavouritesSnapshot& snapshot) const;

    Fetch m_fetch;
    Clock& m_clock;
    QList<MapFavouriteRef> m_refs;
    QSet<QString> m_refKeys;
    QList<MapFavouriteAsset> m_entries;
    mutable std::optional<QList<LiveMapAsset>> m_assets;
    QList<MapFavouriteRef> m_unavailable;
    bool m_active = false;
    bool m_disposed = false;
    Generation m_generation;
    Timer* m_refreshTimer = nullptr;
    Timer* m_staleTimer = nullptr;
    std::chrono::seconds m_refreshInterval = MapFavouritesSnapshot::defaultRefreshInterval;
    bool m_loading = false;
    bool m_signInRequired = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_updatedAt;
};

} // namespace vantorel
