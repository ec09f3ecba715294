#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// Every reader here takes a decoded JSON object and returns the whole model or throws
/// LiveMapFormatError carrying the sentence of the first rule the value breaks: ids are
/// decimal texts within 31 bits (a JSON number is never an id), texts are capped and hold no
/// control characters, lists are capped, times carry an offset.

/// The inbox actions, in their wire order; the wire value is the name.
enum class NativeInboxMutation {
    read,
    unread,
    acknowledge,
    unacknowledge,
    snooze,
};

QString nativeInboxMutationName(NativeInboxMutation mutation);
/// The mutation of a wire name, or none.
std::optional<NativeInboxMutation> nativeInboxMutationFromName(QStringView name);

/// Where a notification, a summary section or a search result leads: "map" (an asset or a
/// client's fleet), "history" or "prestart" (an asset), or "web" (a platform path).
struct NativeHubAction
{
    QString kind;
    std::optional<QString> assetId;
    std::optional<QString> clientId;
    /// Only for "web": the path as the platform sent it.
    std::optional<QString> path;

    NativeHubAction() = default;
    NativeHubAction(QString kind, std::optional<QString> assetId, std::optional<QString> clientId,
                    std::optional<QString> path = std::nullopt);

    /// Reads {"kind", "asset_id", "client_id", "path"}; a "web" path must be one of the
    /// platform's own pages that the app may open.
    static NativeHubAction fromJson(const Json& json);
    /// The members fromJson() reads (absent ones as null).
    Json toJson() const;
    bool operator==(const NativeHubAction&) const = default;
};

/// The link from an alert to its statistics.
struct NativeNotificationStatisticsAction
{
    QString eventId;
    QString notificationId;
    QString assetId;
    std::optional<QString> clientId;

    static NativeNotificationStatisticsAction fromJson(const Json& json);
    bool operator==(const NativeNotificationStatisticsAction&) const = default;
};

/// One notification of the inbox.
struct NativeInboxItem
{
    QString id;
    QString title;
    QString body;
    QString assetId;
    QString assetName;
    std::optional<QString> clientId;
    QDateTime occurredAt;
    bool read = false;
    bool acknowledged = false;
    std::optional<QDateTime> snoozedUntil;
    QList<NativeHubAction> actions;
    std::optional<NativeHubAction> editAction;
    std::optional<NativeNotificationStatisticsAction> statisticsAction;

    static NativeInboxItem fromJson(const Json& json);
};

/// One page of the inbox.
struct NativeInboxPage
{
    int unreadCount = 0;
    /// The "before" of the next page; none on the last page.
    std::optional<QString> nextBefore;
    QList<NativeInboxItem> items;
    /// In the order the platform named them, without repeats.
    QList<NativeInboxMutation> supportedActions;

    bool supports(NativeInboxMutation mutation) const { return supportedActions.contains(mutation); }
    static NativeInboxPage fromJson(const Json& json);
};

/// One entry of a summary section.
struct NativeNotificationPreview
{
    QString id;
    QString title;
    QString subtitle;
    std::optional<QDateTime> occurredAt;
    std::optional<QString> status;
    NativeHubAction action;

    static NativeNotificationPreview fromJson(const Json& json);
};

/// One non-alert source of the summary: "messages", "service", "inductions" or "issues".
struct NativeNotificationSection
{
    QString kind;
    QString title;
    QString actionLabel;
    int count = 0;
    NativeHubAction action;
    QList<NativeNotificationPreview> items;

    static NativeNotificationSection fromJson(const Json& json);
};

/// The counts behind the inbox count and the hub's other sources.
struct NativeNotificationSummary
{
    int totalCount = 0;
    int unreadAlertCount = 0;
    QList<NativeNotificationSection> sections;

    /// The sum of the sections' counts (the total less the unread alerts).
    int sectionCount() const;
    static NativeNotificationSummary fromJson(const Json& json);
};

/// A client that the inbox can be filtered by.
struct NativeNotificationClient
{
    QString id;
    QString name;

    static NativeNotificationClient fromJson(const Json& json);
    bool operator==(const NativeNotificationClient&) const = default;
};

/// One page of the client catalogue.
struct NativeNotificationClientsPage
{
    QList<NativeNotificationClient> clients;
    /// The offset of the next page; none on the last page.
    std::optional<int> nextOffset;

    static NativeNotificationClientsPage fromJson(const Json& json);
};

} // namespace vantorel
