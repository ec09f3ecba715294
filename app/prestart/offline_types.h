#pragma once

#include "prestart/api/api_client.h"
#include "prestart/api/reachability.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vantorel {

/// How a sync of the offline data ended.
enum class SyncStatus {
    synced,
    needsEnrolment,
    offline,
    failed,
    deviceRevoked
};

struct SyncResult
{
    SyncStatus status = SyncStatus::synced;
    QString message;
};

/// What one drain of the outbound queue sent.
struct DrainReport
{
    int sent = 0;
    int rejected = 0;
    int left = 0;
    bool needsEnrolment = false;
};

/// What one run of the offline coordinator did.
struct OfflineReport
{
    Reachable reachability = Reachable::no;
    std::optional<SyncResult> sync;
    std::optional<DrainReport> drain;
    /// The device was revoked: its credential drained and was retired.
    bool retired = false;
};

} // namespace vantorel
