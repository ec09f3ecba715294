#pragma once

#include "live_map/client/live_map_asset.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace vantorel {

/// The reference of a favourite asset: the asset id and, for a favourite kept in one client,
/// that client's id. Two references are the same when their keys are.
class MapFavouriteRef
{
public:
    /// Throws LiveMapFormatError "Invalid favourite asset reference." unless the asset id, and
    /// the client id when there is one, match "^[1-9]\d*$".
    explicit MapFavouriteRef(QString assetId, std::optional<QString> clientId = std::nullopt);

    const QString& assetId() const { return m_assetId; }
    const std::optional<QString>& clientId() const { return m_clientId; }
    /// The client id, or "account" without one, then ":" and the asset id.
    QString key() const;

    bool operator==(const MapFavouriteRef& other) const { return key() == other.key(); }

private:
    QString m_assetId;
    std::optional<QString> m_clientId;
};

inline size_t qHash(const MapFavouriteRef& ref, size_t seed = 0)
{
    return qHash(ref.key(), seed);
}

/// One favourite as the platform returned it: the reference asked for, the asset, and the
/// client id and name the platform reported for it.
struct MapFavouriteAsset
{
    MapFavouriteRef ref;
    LiveMapAsset asset;
    std::optional<QString> clientId;
    QString clientName;
};

/// The result of one favourites read: the favourites in reply order, the references the
/// platform no longer gives, and how soon to read again.
class MapFavouritesSnapshot
{
public:
    explicit MapFavouritesSnapshot(QList<MapFavouriteAsset> entries = {}, QList<MapFavouriteRef> unavailable = {},
                                   std::chrono::seconds refreshInterval = defaultRefreshInterval);

    static constexpr std::chrono::seconds defaultRefreshInterval{15};

    const QList<MapFavouriteAsset>& entries() const { return m_entries; }
    /// The unavailable references, in the order they were reported.
    const QList<MapFavouriteRef>& unavailable() const { return m_unavailable; }
    bool isUnavailable(const MapFavouriteRef& ref) const { return m_unavailableKeys.contains(ref.key()); }
    std::chrono::seconds refreshInterval() const { return m_refreshInterval; }

private:
    QList<MapFavouriteAsset> m_entries;
    QList<MapFavouriteRef> m_unavailable;
    QSet<QString> m_unavailableKeys;
    std::chrono::seconds m_refreshInterval;
};

} // namespace vantorel
