/*
 * Turns a decoded search reply into models, throwing at the first rule it breaks.
 * NativeSearchPage::fromJson() passes each entry to NativeSearchResult::fromJson(), which settles
 * the type and ids, holds the actions against them and reads the descriptive texts last. The order
 * matters: the action checks use the ids already stored, and it decides which sentence refuses a
 * reply that breaks several rules.
 */
#include "native_hub/native_hub_search.h"

#include "native_hub/native_hub_json.h"

#include <QUrl>
#include <QUrlQuery>

namespace vantorel {

using namespace native_hub_json;

namespace {

const Words& w = hubWords;

constexpr QStringView invalidResult = u"Invalid native search result.";
constexpr QStringView actionDiffers = u"Native search action differs from its result.";

std::optional<QString> optionalText(const Json& json, const char* name, qsizetype max)
{
    // A null member gives none, but one with a value must pass text(), so a bad value refuses the
    // result instead of being dropped.
    const Json* value = member(json, name);
    if (isNull(value))
        return std::nullopt;
    return text(w, value, max);
}

/// A scoped hierarchy page must name this very result; a customer or site carries nothing else.
void checkActionTargets(const NativeSearchResult& result)
{
    // For customer 12, scope=customer with id=12 passes, while id=13, scope=site or an action
    // without a path is refused. An asset or client may carry unscoped actions, but a scope on
    // either page above must still match.
    const bool onlyScopedPages = result.type == u"customer" || result.type == u"site";
    for (const NativeHubAction& action : result.actions) {
        bool scopedPage = false;
        if (action.path) {
            const QUrl uri = decodedActionUri(*action.path);
            const QUrlQuery query(uri);
            const QString path = uri.path(QUrl::FullyDecoded);
            if ((path == u"/asset-control-2/" || path == u"/asset_control_2/")
                && query.hasQueryItem(QStringLiteral("scope"))) {
                scopedPage = true;
                if (query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded) != result.type
                    || query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded) != result.id)
                    refuse(actionDiffers);
            }
        }
        if (onlyScopedPages && !scopedPage)
            refuse(actionDiffers);
    }
}

} // namespace

NativeSearchResult NativeSearchResult::fromJson(const Json& json)
{
    NativeSearchResult result;
    result.type = text(w, member(json, "type"), 10);
    // Inside this struct the plain name id means the member, so the reader has to be named through
    // its namespace.
    result.id = native_hub_json::id(w, member(json, "id"));
    result.clientId = optionalId(w, member(json, "client_id"));
    result.customerId = optionalId(w, member(json, "customer_id"));
    result.siteId = optionalId(w, member(json, "site_id"));
    // An asset passes without its other ids being compared; the other types must repeat their own
    // id. Site 9 needs site_id 9 plus a customer_id and a client_id, and an unknown type ends in
    // false.
    const bool consistent = [&] {
        if (result.type == u"asset")
            return true;
        if (result.type == u"client")
            return result.clientId == result.id;
        if (result.type == u"customer")
            return result.customerId == result.id && result.clientId.has_value();
        if (result.type == u"site")
            return result.siteId == result.id && result.customerId && result.clientId;
        return false;
    }();
    if (!consistent)
        refuse(invalidResult);

    const Json* actions = member(json, "actions");
    if (!isNull(actions)) {
        // None for every type but asset, so there an action that names an asset is refused. The
        // client comparison below passes when both sides are absent or both are equal.
        const std::optional<QString> assetId = result.type == u"asset" ? std::optional(result.id) : std::nullopt;
        for (const Json& entry : list(w, actions, 4)) {
            NativeHubAction action = NativeHubAction::fromJson(map(w, &entry));
            if (action.assetId != assetId || action.clientId != result.clientId)
                refuse(u"Native action scope differs from its result.");
            result.actions.append(std::move(action));
        }
    }
    checkActionTargets(result);

    if (const Json* count = member(json, "asset_count"); !isNull(count))
        result.assetCount = integer(count, u"Invalid native search asset count.");

    result.title = text(w, member(json, "title"), 400);
    // Subtitle and client name fall back to empty text, while the optional texts below stay none.
    result.subtitle = optionalText(json, "subtitle", 500).value_or(QString());
    result.clientName = optionalText(json, "client_name", 700).value_or(QString());
    result.registration = optionalText(json, "registration", 160);
    result.trackerId = optionalText(json, "tracker_id", 128);
    result.reference = optionalText(json, "reference", 200);
    result.serialNumber = optionalText(json, "serial_number", 128);
    result.imei = optionalText(json, "imei", 128);
    result.iccid = optionalText(json, "iccid", 128);
    result.customerName = optionalText(json, "customer_name", 700);
    result.siteName = optionalText(json, "site_name", 700);

    if (const Json* categories = member(json, "categories"); !isNull(categories))
        for (const Json& entry : list(w, categories, 50))
            result.categories.append(text(w, &entry, 200));
    return result;
}

NativeSearchPage NativeSearchPage::fromJson(const Json& json)
{
    NativeSearchPage page;
    page.websiteUserId = native_hub_json::id(w, member(json, "website_user_id"));
    // One refused entry throws out of the loop, so a partial page is never returned.
    for (const Json& entry : list(w, member(json, "results"), 50))
        page.results.append(NativeSearchResult::fromJson(map(w, &entry)));
    return page;
}

} // namespace vantorel
