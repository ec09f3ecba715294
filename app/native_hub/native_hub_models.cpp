/*
 * Builds the hub's models from JSON replies and refuses the whole reply at the first value out of
 * shape, so a caller gets a complete object or an exception. The fromJson methods nest: a page or
 * summary reads its list, and each entry reads its own fields and actions. Single values go
 * through the shared readers, while the checks that compare fields with each other, such as
 * scopes, duplicates and totals, are made here once the fields are read. Action paths must match a
 * fixed set of platform pages before an action is returned.
 */
#include "native_hub/native_hub_models.h"

#include "core/validation.h"
#include "native_hub/native_hub_json.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace vantorel {

using namespace native_hub_json;

namespace {

const Words& w = hubWords;

constexpr QStringView invalidAction = u"Invalid native action.";
constexpr QStringView invalidActionPath = u"Invalid native action path.";
constexpr QStringView actionScopeDiffers = u"Native action scope differs from its result.";
constexpr QStringView invalidNotificationAction = u"Invalid native notification action.";
constexpr QStringView invalidCount = u"Invalid native notification count.";

const QString kindMap = QStringLiteral("map");
const QString kindWeb = QStringLiteral("web");

// The path patterns admit any ten digits, but an id must also fit 31 bits: 3000000000 matches
// "[1-9][0-9]{0,9}" and is refused here, being above 2147483647.
void capturedIdMustPass(const QRegularExpressionMatch& match, int group)
{
    if (!isId(match.capturedView(group)))
        refuse(w.id);
}

// Picks the rule by the decoded path but returns the text as it was received, so stored paths keep
// their original spelling. The branches run from the strictest pages to the open ones, and a page
// that no branch knows is refused.
QString actionPath(const Json* raw)
{
    const QString value = text(w, raw, 500);
    const QUrl uri = decodedActionUri(value);
    const QString path = uri.path(QUrl::FullyDecoded);
    static const std::array exactPages{QStringLiteral("/messaging/inbox/"), QStringLiteral("/service-schedule/"),
                                       QStringLiteral("/inductions/"), QStringLiteral("/issues/")};
    if (std::find(exactPages.begin(), exactPages.end(), path) != exactPages.end()) {
        // These pages take no query and no encoding: "/issues/?id=4" has the path "/issues/" but
        // differs from it as a whole, and so does "/%69ssues/".
        if (value != path)
            refuse(u"Invalid native notification path.");
        return value;
    }
    // Matches the received text, not the decoded one, so "/service-reminders/?reminder_id=%31"
    // finds its branch by path and then fails the pattern.
    const auto matchOrRefuse = [&](const QRegularExpression& pattern, QStringView sentence, int idGroup) {
        const QRegularExpressionMatch match = pattern.match(value);
        if (!match.hasMatch())
            refuse(sentence);
        capturedIdMustPass(match, idGroup);
    };
    if (path == u"/service-reminders/") {
        static const QRegularExpression reminder =
            validation::wholeStringPattern(QStringLiteral("/service-reminders/\\?reminder_id=([1-9][0-9]{0,9})"));
        matchOrRefuse(reminder, u"Invalid native service reminder path.", 1);
        return value;
    }
    if (path == u"/notifications/") {
        static const QRegularExpression editor =
            validation::wholeStringPattern(QStringLiteral("/notifications/\\?edit=([1-9][0-9]{0,9})"));
        matchOrRefuse(editor, u"Invalid native notification editor path.", 1);
        return value;
    }
    const QUrlQuery query(uri);
    const bool hierarchyPage = path == u"/asset-control-2/" || path == u"/asset_control_2/";
    // Must come before the open pages, which list the same two paths but do not admit "scope".
    // With a scope, exactly "scope" then "id" is accepted, as in
    // "/asset-control-2/?scope=site&id=12"; without one, the path goes on to the open-page rule.
    if (hierarchyPage && query.hasQueryItem(QStringLiteral("scope"))) {
        static const QRegularExpression scoped = validation::wholeStringPattern(QStringLiteral(
            "/(?:asset-control-2|asset_control_2)/\\?scope=(client|customer|site)&id=([1-9][0-9]{0,9})"));
        // Group 2 is the id; group 1 holds the scope word.
        matchOrRefuse(scoped, u"Invalid native hierarchy path.", 2);
        return value;
    }
    static const std::array openPages{QStringLiteral("/map/"),           QStringLiteral("/pre_start/"),
                                      QStringLiteral("/pre-start/"),     QStringLiteral("/asset_control_2/"),
                                      QStringLiteral("/asset-control-2/"), QStringLiteral("/asset-details/"),
                                      QStringLiteral("/apps/"),          QStringLiteral("/profile/")};
    if (std::find(openPages.begin(), openPages.end(), path) != openPages.end()) {
        static const std::array names{QStringLiteral("asset_id"), QStringLiteral("client_id"), QStringLiteral("id"),
                                      QStringLiteral("view")};
        // The parameters may come in any order or be absent, and the test is on their names:
        // "/map/?asset_id=5&view=x" passes, "/map/?zoom=3" is refused.
        for (const auto& item : query.queryItems(QUrl::FullyDecoded))
            if (std::find(names.begin(), names.end(), item.first) == names.end())
                refuse(invalidActionPath);
        return value;
    }
    refuse(invalidActionPath);
}

/// "actions": up to four, each for the record's own asset and client.
QList<NativeHubAction> itemActions(const Json& object, const std::optional<QString>& assetId,
                                   const std::optional<QString>& clientId)
{
    const Json* raw = member(object, "actions");
    QList<NativeHubAction> actions;
    if (isNull(raw))
        return actions;
    for (const Json& entry : list(w, raw, 4)) {
        NativeHubAction action = NativeHubAction::fromJson(map(w, &entry));
        // Optionals are compared as such, so two missing client ids agree, while an action without
        // a client is refused on a record that has one.
        if (action.assetId != assetId || action.clientId != clientId)
            refuse(actionScopeDiffers);
        actions.append(std::move(action));
    }
    return actions;
}

int countMember(const Json& object, const char* name, QStringView sentence)
{
    return integer(member(object, name), sentence);
}

// What a section of one kind may hold: the number of previews it can list, the page that its own
// action opens and the page that each preview opens.
struct SectionKind
{
    QStringView kind;
    int maxPreviews;
    QStringView sectionPath;
    QStringView previewPath;
};

// The two paths differ for "service" alone: the section opens the schedule, its previews single
// reminders. A path added here must also pass actionPath() and notificationAction(), or its
// sections are refused.
constexpr std::array sectionKinds{
    SectionKind{u"messages", 5, u"/messaging/inbox/", u"/messaging/inbox/"},
    SectionKind{u"service", 8, u"/service-schedule/", u"/service-reminders/"},
    SectionKind{u"inductions", 8, u"/inductions/", u"/inductions/"},
    SectionKind{u"issues", 5, u"/issues/", u"/issues/"},
};

// Drops the query so that pages can be compared: "/service-reminders/?reminder_id=7" gives
// "/service-reminders/". An action without a path gives an empty text, which equals none of the
// known pages.
QString uriPath(const NativeHubAction& action)
{
    return action.path ? decodedActionUri(*action.path).path(QUrl::FullyDecoded) : QString();
}

/// A summary's action: a platform page of the hub's own sources, for no asset or client.
NativeHubAction notificationAction(const Json* raw)
{
    // NativeHubAction::fromJson has already checked the path in full, so what is left is to narrow
    // the pages to the hub's sources. A missing action is refused by map().
    NativeHubAction action = NativeHubAction::fromJson(map(w, raw));
    static const std::array paths{QStringLiteral("/messaging/inbox/"), QStringLiteral("/service-reminders/"),
                                  QStringLiteral("/service-schedule/"), QStringLiteral("/inductions/"),
                                  QStringLiteral("/issues/")};
    const QString path = uriPath(action);
    if (action.kind != kindWeb || action.assetId || action.clientId
        || std::find(paths.begin(), paths.end(), path) == paths.end())
        refuse(invalidNotificationAction);
    return action;
}

} // namespace

QString nativeInboxMutationName(NativeInboxMutation mutation)
{
    switch (mutation) {
    case NativeInboxMutation::read:
        return QStringLiteral("read");
    case NativeInboxMutation::unread:
        return QStringLiteral("unread");
    case NativeInboxMutation::acknowledge:
        return QStringLiteral("acknowledge");
    case NativeInboxMutation::unacknowledge:
        return QStringLiteral("unacknowledge");
    case NativeInboxMutation::snooze:
        return QStringLiteral("snooze");
    }
    // Reached only by a value outside the enumerators; the result is then empty.
    return {};
}

std::optional<NativeInboxMutation> nativeInboxMutationFromName(QStringView name)
{
    // Compares with nativeInboxMutationName() so that the spellings live in one place. A new
    // enumerator has to be added to this list as well, else its name reads as unknown.
    for (const NativeInboxMutation mutation :
         {NativeInboxMutation::read, NativeInboxMutation::unread, NativeInboxMutation::acknowledge,
          NativeInboxMutation::unacknowledge, NativeInboxMutation::snooze})
        if (name == nativeInboxMutationName(mutation))
            return mutation;
    return std::nullopt;
}

// Takes the values as given; the rules on kind, scope and path are applied in fromJson().
NativeHubAction::NativeHubAction(QString kind, std::optional<QString> assetId, std::optional<QString> clientId,
                                 std::optional<QString> path)
    : kind(std::move(kind))
    , assetId(std::move(assetId))
    , clientId(std::move(clientId))
    , path(std::move(path))
{ }

NativeHubAction NativeHubAction::fromJson(const Json& json)
{
    NativeHubAction action;
    action.kind = text(w, member(json, "kind"), 10);
    action.assetId = optionalId(w, member(json, "asset_id"));
    action.clientId = optionalId(w, member(json, "client_id"));
    const bool web = action.kind == kindWeb;
    const bool needsAsset = action.kind == u"history" || action.kind == u"prestart";
    // "history" and "prestart" need an asset, "map" an asset or a client, and "web" neither. A
    // path belongs to "web" alone: any other kind with a non-null one is refused, not read with
    // the path ignored.
    if ((!web && !needsAsset && action.kind != kindMap) || (needsAsset && !action.assetId)
        || (action.kind == kindMap && !action.assetId && !action.clientId) || (!web && !isNull(member(json, "path"))))
        refuse(invalidAction);
    // actionPath() refuses an absent or null path, so a "web" action read from JSON has one.
    if (web)
        action.path = actionPath(member(json, "path"));
    return action;
}

Json NativeHubAction::toJson() const
{
    // Missing values are written as null members, which fromJson() reads back as missing.
    Json json = Json::object();
    json["kind"] = jsonText(kind);
    json["asset_id"] = assetId ? jsonText(*assetId) : Json();
    json["client_id"] = clientId ? jsonText(*clientId) : Json();
    json["path"] = path ? jsonText(*path) : Json();
    return json;
}

NativeNotificationStatisticsAction NativeNotificationStatisticsAction::fromJson(const Json& json)
{
    // The limit of 10 is just the length of "statistics"; longer kinds fail in text() with its
    // sentence, other short ones with the sentence below.
    if (text(w, member(json, "kind"), 10) != u"statistics")
        refuse(u"Invalid notification statistics action.");
    NativeNotificationStatisticsAction action;
    action.eventId = native_hub_json::id(w, member(json, "event_id"));
    action.notificationId = native_hub_json::id(w, member(json, "notification_id"));
    action.assetId = native_hub_json::id(w, member(json, "asset_id"));
    action.clientId = optionalId(w, member(json, "client_id"));
    return action;
}

NativeInboxItem NativeInboxItem::fromJson(const Json& json)
{
    NativeInboxItem item;
    // Qualified because the class's own member `id` hides the reader of that name.
    item.id = native_hub_json::id(w, member(json, "id"));
    item.assetId = native_hub_json::id(w, member(json, "asset_id"));
    item.clientId = optionalId(w, member(json, "client_id"));
    if (const Json* stats = member(json, "stats_action"); !isNull(stats)) {
        NativeNotificationStatisticsAction action = NativeNotificationStatisticsAction::fromJson(map(w, stats));
        // The action repeats the item's ids, and they must agree: item 12 of asset 5 cannot carry
        // statistics for event 13 or asset 6.
        if (action.eventId != item.id || action.assetId != item.assetId || action.clientId != item.clientId)
            refuse(u"Notification statistics scope differs from its event.");
        item.statisticsAction = std::move(action);
    }
    item.title = text(w, member(json, "title"), 400);
    // The body may hold line breaks, unlike the title and the asset name.
    item.body = text(w, member(json, "body"), 8000, true);
    item.occurredAt = time(w, member(json, "occurred_at"));
    item.assetName = text(w, member(json, "asset_name"), 400);
    item.read = flag(w, member(json, "read"));
    item.acknowledged = flag(w, member(json, "acknowledged"));
    if (const Json* snoozed = member(json, "snoozed_until"); !isNull(snoozed))
        item.snoozedUntil = time(w, snoozed);
    item.actions = itemActions(json, item.assetId, item.clientId);
    if (const Json* edit = member(json, "edit_action"); !isNull(edit)) {
        NativeHubAction action = NativeHubAction::fromJson(map(w, edit));
        // The prefix is enough here because actionPath() has matched the whole editor path, id
        // included. Testing `path` for a value first keeps the dereference valid.
        if (action.kind != kindWeb || action.assetId != item.assetId || action.clientId != item.clientId
            || !action.path || !action.path->startsWith(u"/notifications/?edit="))
            refuse(u"Invalid notification edit action.");
        item.editAction = std::move(action);
    }
    return item;
}

NativeInboxPage NativeInboxPage::fromJson(const Json& json)
{
    NativeInboxPage page;
    page.unreadCount = countMember(json, "unread_count", u"Invalid unread count.");
    // Checked for shape and then dropped; the page does not keep it.
    native_hub_json::id(w, member(json, "website_user_id"));
    page.nextBefore = optionalId(w, member(json, "next_before"));
    for (const Json& entry : list(w, member(json, "items"), 100))
        page.items.append(NativeInboxItem::fromJson(map(w, &entry)));
    // Absent and empty differ: without the member the defaults below apply, while an empty list
    // leaves no action supported. A null is refused by list(), as it is no array.
    if (const Json* supported = member(json, "supported_actions")) {
        for (const Json& entry : list(w, supported, 20)) {
            const std::optional<NativeInboxMutation> mutation = nativeInboxMutationFromName(text(w, &entry, 32));
            // Names that are not known are passed over rather than refused, so a platform that
            // offers further actions still loads. A repeated name is kept once, at its first
            // place.
            if (mutation && !page.supportedActions.contains(*mutation))
                page.supportedActions.append(*mutation);
        }
    } else {
        // The set assumed when the platform names none; `unacknowledge` is left out, so it has to
        // be offered by name.
        page.supportedActions = {NativeInboxMutation::read, NativeInboxMutation::unread,
                                 NativeInboxMutation::acknowledge, NativeInboxMutation::snooze};
    }
    return page;
}

NativeNotificationPreview NativeNotificationPreview::fromJson(const Json& json)
{
    NativeNotificationPreview preview;
    preview.id = native_hub_json::id(w, member(json, "id"));
    preview.title = text(w, member(json, "title"), 400);
    preview.subtitle = text(w, member(json, "subtitle"), 1000, true);
    // Time and status may be absent or null and then stay unset, but a value that is present must
    // be well formed.
    if (const Json* occurred = member(json, "occurred_at"); !isNull(occurred))
        preview.occurredAt = time(w, occurred);
    if (const Json* status = member(json, "status"); !isNull(status))
        preview.status = text(w, status, 160);
    preview.action = notificationAction(member(json, "action"));
    return preview;
}

NativeNotificationSection NativeNotificationSection::fromJson(const Json& json)
{
    NativeNotificationSection section;
    section.kind = text(w, member(json, "kind"), 10);
    // Looked up before the items are read, since the kind sets how many previews the list may
    // hold.
    const auto kind = std::find_if(sectionKinds.begin(), sectionKinds.end(),
                                   [&](const SectionKind& known) { return known.kind == section.kind; });
    if (kind == sectionKinds.end())
        refuse(u"Invalid native notification source.");
    section.count = countMember(json, "count", invalidCount);
    section.action = notificationAction(member(json, "action"));
    QSet<QString> ids;
    for (const Json& entry : list(w, member(json, "items"), kind->maxPreviews)) {
        NativeNotificationPreview preview = NativeNotificationPreview::fromJson(map(w, &entry));
        // Taken before the preview is moved into the list, after which its id can no longer be
        // relied on.
        ids.insert(preview.id);
        section.items.append(std::move(preview));
    }
    const bool previewsFit = std::all_of(section.items.begin(), section.items.end(),
                                         [&](const NativeNotificationPreview& preview) {
                                             // Compared without the query, since a service
                                             // preview's path carries its reminder id.
                                             return uriPath(preview.action) == kind->previewPath;
                                         });
    // The count may exceed the previews shown but not fall below them: 12 messages with 5 previews
    // pass, 3 with 5 do not. Duplicate ids make the set smaller than the list and are refused too.
    // The section's own path is compared as received, which works because those pages admit no
    // query.
    if (section.count < section.items.size() || ids.size() != section.items.size()
        || section.action.path != kind->sectionPath.toString() || !previewsFit)
        refuse(u"Invalid native notification section.");
    section.title = text(w, member(json, "title"), 100);
    section.actionLabel = text(w, member(json, "action_label"), 100);
    return section;
}

int NativeNotificationSummary::sectionCount() const
{
    // Added in 64 bits before narrowing. For a summary from fromJson() the result fits int, being
    // the total less the unread alerts.
    qint64 sum = 0;
    for (const NativeNotificationSection& section : sections)
        sum += section.count;
    return int(sum);
}

NativeNotificationSummary NativeNotificationSummary::fromJson(const Json& json)
{
    // With both bounds at 1, integer() refuses every other version itself.
    if (integer(member(json, "version"), u"Invalid native notification version.", 1, 1) != 1)
        refuse(u"Invalid native notification version.");
    native_hub_json::id(w, member(json, "website_user_id"));
    NativeNotificationSummary summary;
    summary.totalCount = countMember(json, "total_count", invalidCount);
    summary.unreadAlertCount = countMember(json, "unread_alert_count", invalidCount);
    QSet<QString> kinds;
    // 64 bits: four counts of up to 2^31 - 1 each must not wrap into a match.
    qint64 sum = summary.unreadAlertCount;
    for (const Json& entry : list(w, member(json, "sections"), 4)) {
        NativeNotificationSection section = NativeNotificationSection::fromJson(map(w, &entry));
        kinds.insert(section.kind);
        // Adds the section's full count, not the number of previews it lists.
        sum += section.count;
        summary.sections.append(std::move(section));
    }
    // Each kind may come once, though not all four have to be there. The total must be exact: 3
    // unread alerts, 5 messages and 2 issues need a total of 10.
    if (kinds.size() != summary.sections.size() || sum != summary.totalCount)
        refuse(u"Inconsistent native notification summary.");
    return summary;
}

NativeNotificationClient NativeNotificationClient::fromJson(const Json& json)
{
    // The values are read in the order written, so a bad id is reported before a bad name.
    return NativeNotificationClient{native_hub_json::id(w, member(json, "id")), text(w, member(json, "name"), 400)};
}

NativeNotificationClientsPage NativeNotificationClientsPage::fromJson(const Json& json)
{
    constexpr QStringView invalidPage = u"Invalid notification client page.";
    NativeNotificationClientsPage page;
    QSet<QString> ids;
    for (const Json& entry : list(w, member(json, "clients"), 50)) {
        NativeNotificationClient client = NativeNotificationClient::fromJson(map(w, &entry));
        ids.insert(client.id);
        page.clients.append(std::move(client));
    }
    const Json* next = member(json, "next_offset");
    // The member has to be present even on the last page, where it is null; leaving it out is
    // refused rather than taken as the end.
    if (!next)
        refuse(invalidPage);
    // Starts at 1, because a next offset of 0 would lead back to the first page.
    if (!next->is_null())
        page.nextOffset = integer(next, invalidPage, 1, maxValue);
    // A client listed twice leaves fewer ids than clients, and the page is refused.
    if (ids.size() != page.clients.size())
        refuse(invalidPage);
    native_hub_json::id(w, member(json, "website_user_id"));
    return page;
}

} // namespace vantorel
