#pragma once

#include <QDateTime>
#include <QMetaType>

#include <optional>

namespace vantorel {

/// The native home's offline summary: what the pre-start cache and the outbound queue hold,
/// and when the device last synchronised.
struct OfflineStatus
{
    /// Assets in the pre-start cache.
    int cachedAssets = 0;
    /// Completed pre-starts saved on the device that are not uploaded yet.
    int pending = 0;
    /// Submissions waiting to upload or in flight.
    int waiting = 0;
    /// Submissions the platform did not accept and nobody acknowledged yet.
    int rejected = 0;
    /// Online submissions that wait for the platform's confirmation.
    int awaitingConfirmation = 0;
    /// The last sync; none before the first one.
    std::optional<QDateTime> lastSyncAt;

    bool operator==(const OfflineStatus&) const = default;
};

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::OfflineStatus)
