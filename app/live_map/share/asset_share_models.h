#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace vantorel {

/// The share link sentences, in one place.
namespace share_text {
inline constexpr QStringView unverified = u"The share account or asset could not be verified.";
inline constexpr QStringView noLongerOpen = u"Share links are no longer open.";
inline constexpr QStringView signIn = u"Sign in again to manage share links.";
inline constexpr QStringView accountChanged = u"Your account changed. Reopen share links.";
inline constexpr QStringView forbidden = u"You do not have permission to share this asset.";
inline constexpr QStringView unavailable = u"Share links are unavailable. Refresh and try again.";
inline constexpr QStringView changeNotConfirmed =
    u"The share link change could not be confirmed. Refresh existing links before trying again.";
inline constexpr QStringView listFailed = u"Share links could not load. Check your connection and try again.";
inline constexpr QStringView invalidData = u"The platform returned invalid share link data. Refresh and try again.";
// Reader refusals (format errors, never shown as they are).
inline constexpr QStringView unconfirmed = u"Unconfirmed share link response.";
inline constexpr QStringView invalidList = u"Invalid share links list.";
inline constexpr QStringView invalidDetails = u"Invalid share link details.";
inline constexpr QStringView duplicate = u"Duplicate share link.";
inline constexpr QStringView invalidDate = u"Invalid share link date.";
inline constexpr QStringView invalidToken = u"Invalid share link token.";
inline constexpr QStringView invalidUrl = u"Invalid share link URL.";
// Draft refusals.
inline constexpr QStringView endBeforeStart = u"The end of the window must be after the start.";
inline constexpr QStringView endInFuture = u"Choose a historical window ending now or earlier.";
inline constexpr QStringView badLifetime = u"Choose a link lifetime from 1 to 365 days.";
inline constexpr QStringView badLabel = u"Use a label of up to 120 characters on one line.";
} // namespace share_text

/// The link's token when `value` is text of the share token form (the unpadded URL-safe
/// Base64 of 32 bytes), else LiveMapFormatError.
QString assetShareToken(const Json& value);
/// The public URL when `value` is exactly `origin` with the path "/share/<token>/", else
/// LiveMapFormatError.
QUrl assetShareUrl(const Json& value, const QUrl& origin, const QString& token);
/// A reply instant in UTC; LiveMapFormatError for any other text or a day that does not exist.
QDateTime assetShareInstant(const Json& value);

/// One existing public link of an asset's history window.
struct AssetShareLink
{
    QString token;
    QString label;
    QUrl url;
    QDateTime windowStart;
    QDateTime windowEnd;
    QDateTime expiresAt;
    bool revoked = false;
    bool valid = false;
    qint64 viewCount = 0;

    static AssetShareLink fromJson(const Json& map, const QUrl& origin);
    bool operator==(const AssetShareLink&) const = default;
};

/// The platform's answer to a creation.
struct AssetShareCreated
{
    QString token;
    QUrl url;

    static AssetShareCreated fromJson(const Json& map, const QUrl& origin);
    bool operator==(const AssetShareCreated&) const = default;
};

/// A link to create: its window in UTC, its lifetime and its label.
struct AssetShareDraft
{
    AssetShareDraft(const QDateTime& start, const QDateTime& end, int expiryDays, QString label);

    QDateTime windowStart;
    QDateTime windowEnd;
    int expiryDays = 7;
    QString label;

    /// LiveMapArgumentError with the first sentence the draft fails, checked against `now`.
    void validate(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    /// The creation body, its keys in the platform's order.
    OrderedJson toJson(const QString& assetId) const;
};

} // namespace vantorel
