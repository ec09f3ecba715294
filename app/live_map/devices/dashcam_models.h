/*
 * Declares the value types for dashcam media, capture requests and the library that holds them,
 * with the fixed texts shown for them and the functions that check and write their wire forms.
 * DashcamLibrary::fromJson builds the whole tree from one reply; the other fromJson functions are
 * its steps and apply the same strict rules to their part. The defaults in the structs are
 * starting values for fromJson, not proof that a reply was read.
 */
#pragma once

#include "core/json.h"
#include "live_map/client/live_map_exception.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace vantorel {

/// A platform time to the microsecond, in UTC.
using DashcamTime = std::chrono::sys_time<std::chrono::microseconds>;

// The names match the wire words that dashcamWireValue writes.
enum class DashcamMediaType {
    photo,
    video
};
// `both` stands for the two cameras together, so it suits a capture request; the panel never uses
// it as a filter.
enum class DashcamSource {
    front,
    rear,
    both
};
// Only `received` media can carry a path to open.
enum class DashcamStatus {
    pending,
    receiving,
    received,
    failed
};

QString dashcamWireValue(DashcamMediaType type);
QString dashcamWireValue(DashcamStatus status);
/// "1" front, "2" rear, "3" both.
QString dashcamSourceCode(DashcamSource source);
/// "Front", "Rear", "Both".
QString dashcamSourceLabel(DashcamSource source);

namespace dashcam_text {
// The default message of a refusal while a reply is read.
inline constexpr QStringView invalidReply = u"Invalid camera media response.";
inline constexpr QStringView filtersMismatch = u"Camera filters did not match.";
inline constexpr QStringView invalidRequestReply = u"Invalid camera request response.";
inline constexpr QStringView requestMismatch = u"The camera request response did not match.";
inline constexpr QStringView existingMismatch = u"The existing camera request did not match.";
inline constexpr QStringView invalidSession = u"Invalid camera preview session.";
inline constexpr QStringView frontOrRear = u"Choose Front or Rear when filtering camera media.";
inline constexpr QStringView clipDraft = u"Choose a UTC start time and a duration from 1 to 30 seconds.";
inline constexpr QStringView snapshotDraft = u"Snapshots are captured when the camera responds.";
inline constexpr QStringView notVisible = u"This camera preview is no longer visible.";
inline constexpr QStringView signIn = u"Sign in again to view Cameras.";
inline constexpr QStringView accountChanged = u"Your account changed. Reopen Cameras.";
inline constexpr QStringView noOwningClient = u"This asset has no verified owning client. Reopen Cameras.";
inline constexpr QStringView assetChanged = u"Your asset changed. Reopen Cameras.";
// An alias of the map's own text, so the two cannot differ.
inline constexpr QStringView contextChanged = live_map_text::cameraContextChanged;
inline constexpr QStringView assignmentChanged = u"The camera assignment changed. Reopen Cameras.";
inline constexpr QStringView refreshBeforeOpening = u"Refresh Cameras before opening this file.";
inline constexpr QStringView previewChanged = u"This camera preview changed. Reopen it.";
inline constexpr QStringView fileChanged = u"This camera file changed. Refresh Cameras before opening it.";
inline constexpr QStringView refreshBeforeCapture = u"Refresh Cameras before requesting a capture.";
inline constexpr QStringView chooseStart = u"Choose an available UTC start time and duration.";
inline constexpr QStringView captureContextChanged = u"Your account or camera assignment changed. Reopen Cameras.";
inline constexpr QStringView captureConflict =
    u"The camera assignment or request changed. Refresh Cameras before trying again.";
inline constexpr QStringView requestWaiting = u"A camera request is already waiting. Please try again shortly.";
} // namespace dashcam_text

// After fromJson, canRequest implies supported, and supported implies previewAllowed. With the
// defaults nothing is allowed.
struct DashcamCapabilities
{
    bool supported = false;
    bool previewAllowed = false;
    bool canRequest = false;
    // May be empty. The panel compares it with known codes and otherwise shows it as it stands.
    QString reason;
    QString accountTimeZone;

    static DashcamCapabilities fromJson(const Json& json);
};

// One photo or clip. Empty optionals mean that the reply left the member out; latitude and
// longitude are both set or both empty.
struct DashcamMedia
{
    QString id;
    DashcamMediaType type = DashcamMediaType::photo;
    DashcamSource source = DashcamSource::front;
    DashcamStatus status = DashcamStatus::pending;
    DashcamTime requestedAt;
    std::optional<DashcamTime> capturedAt;
    std::optional<DashcamTime> triggerAt;
    std::optional<QString> triggerLabel;
    // May be 0, unlike the length of a requested clip.
    std::optional<qint64> durationSeconds;
    std::optional<double> latitude;
    std::optional<double> longitude;
    // Set only for received media, and only when it equals the path built from the ids of this
    // media and its library.
    std::optional<QString> mediaPath;

    /// `assetId` and `clientId` are the library's, for the media path rule.
    static DashcamMedia fromJson(const Json& json, const QString& assetId, const std::optional<QString>& clientId);
};

// For a video, requestedStart and requestedDurationSeconds are both set; for a photo both are
// empty.
struct DashcamCaptureRequest
{
    QString id;
    QString requestToken;
    DashcamMediaType type = DashcamMediaType::photo;
    DashcamSource source = DashcamSource::front;
    DashcamStatus status = DashcamStatus::pending;
    DashcamTime requestedAt;
    std::optional<DashcamTime> requestedStart;
    std::optional<qint64> requestedDurationSeconds;
    // Holds up to two distinct ids, and may be empty while no file has arrived.
    QStringList mediaIds;

    static DashcamCaptureRequest fromJson(const Json& json);
};

// One page of media together with what the user may do with it. When capabilities.canRequest is
// set, the revision, the token and the earliest start are set too.
struct DashcamLibrary
{
    DashcamCapabilities capabilities;
    QList<DashcamMedia> items;
    // Empty on the last page.
    std::optional<QString> nextCursor;
    std::optional<QString> assignmentRevision;
    std::optional<QString> csrfToken;
    std::optional<DashcamTime> earliestRequestAt;
    bool legacyMedia = false;
    // Not empty after fromJson, with no source twice; it holds all three when the reply names
    // none.
    QList<DashcamSource> sources;
    // After fromJson the three lengths satisfy minimum <= default <= maximum, all within 1 to 30
    // seconds.
    int minimumDuration = 1;
    int maximumDuration = 30;
    int defaultDuration = 5;
    QList<DashcamCaptureRequest> requests;

    /// Refuses the whole reply (LiveMapFormatError) when any part breaks a rule.
    static DashcamLibrary fromJson(const Json& json);
};

/// A platform timestamp with its own offset, in UTC; LiveMapFormatError otherwise.
DashcamTime dashcamTimestamp(const Json& value);
/// The same for typed text; none when it is not one.
std::optional<DashcamTime> dashcamTimestamp(const QString& text);
/// The UTC time as sent to the platform: milliseconds always, microseconds when not zero, "Z".
QString dashcamTimeText(DashcamTime time);
// Returns false instead of throwing, so the caller decides what a wrong path means. The path must
// equal the expected text exactly and be at most 512 characters long.
bool dashcamMediaPathAllowed(const Json& path, const QString& assetId, const std::optional<QString>& clientId,
                             const QString& mediaId);
/// Digits without a leading zero up to 2147483647, or 9223372036854775807 when `large`.
QString dashcamIdentifier(const Json& value, bool large = false);
// These three throw LiveMapFormatError for text outside their fixed alphabet or length, and return
// it unchanged otherwise.
QString dashcamRevision(const Json& value);
QString dashcamCsrf(const Json& value);
QString dashcamRequestToken(const Json& value);

} // namespace vantorel
