#pragma once

#include "core/json.h"
#include "prestart/queue/upload_outcome.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vantorel {


/// The result of one handset API call: its outcome, the JSON body and the error text.
struct ApiResult
{
    UploadOutcome outcome = UploadOutcome::retry;
    std::optional<int> statusCode;
    std::optional<Json> body;
    std::optional<QString> error;

    bool accepted() const { return outcome == UploadOutcome::accepted; }
    /// The error text, else the body's "detail", else "HTTP " and the status or "no response".
    QString describe() const;
};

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

/// The answer of the reachability probe.
enum class Reachable {
    yes,
    no,
    captivePortal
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
