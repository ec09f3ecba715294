#include "native_hub/native_hub_search.h"

#include "core/validation.h"
#include "live_map/client/live_map_exception.h"

#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace vantorel {

namespace {

[[noreturn]] void refuse(const char* message)
{
    throw LiveMapFormatError(QString::fromLatin1(message));
}

/// A member that may be absent or null; when present it must be a text within `maxLength`
/// that holds no control character.
std::optional<QString> optionalText(const Json& json, const char* name, qsizetype maxLength)
{
    const Json* value = jsonMember(json, name);
    if (!value || value->is_null())
        return std::nullopt;
    const std::optional<QString> text = jsonString(*value);
    if (!text || text->size() > maxLength || validation::hasControlCharacter(*text))
        refuse("Invalid native search result.");
    return text;
}

/// An id given as text or as an integer, when present; anything else refuses the result.
std::optional<QString> optionalId(const Json& json, const char* name, const char* message)
{
    const Json* value = jsonMember(json, name);
    if (!value || value->is_null())
        return std::nullopt;
    QString text;
    if (const std::optional<QString> read = jsonString(*value))
        text = *read;
    else if (const std::optional<qint64> number = jsonInt64(*value))
        text = QString::number(*number);
    if (!validation::isEntityId(text))
        refuse(message);
    return text;
}

bool isAssetControlPage(const QString& path)
{
    return path == QLatin1String("/asset-control-2/") || path == QLatin1String("/asset_control_2/");
}

void checkAction(const NativeSearchResult& result, const NativeHubAction& action)
{
    const bool isAsset = result.type == QLatin1String("asset");
    if (action.clientId != result.clientId || (isAsset ? action.assetId != result.id : action.assetId.has_value()))
        refuse("Native action scope differs from its result.");
    bool scopedPage = false;
    if (action.path) {
        const QUrl url(*action.path);
        const QUrlQuery query(url);
        if (isAssetControlPage(url.path()) && query.hasQueryItem(QStringLiteral("scope"))) {
            scopedPage = true;
            if (query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded) != result.type
                || query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded) != result.id)
                refuse("Native search action differs from its result.");
        }
    }
    const bool needsScopedPage = result.type == QLatin1String("customer") || result.type == QLatin1String("site");
    if (needsScopedPage && !scopedPage)
        refuse("Native search action differs from its result.");
}

} // namespace

NativeSearchResult NativeSearchResult::fromJson(const Json& json)
{
    if (!json.is_object())
        refuse("Invalid native search result.");
    NativeSearchResult result;
    result.type = optionalText(json, "type", 10).value_or(QString());
    static const QStringList types{QStringLiteral("asset"), QStringLiteral("client"), QStringLiteral("customer"),
                                   QStringLiteral("site")};
    if (!types.contains(result.type))
        refuse("Invalid native search result.");
    const Json* id = jsonMember(json, "id");
    const std::optional<QString> idText = id ? jsonString(*id) : std::nullopt;
    if (!idText || !validation::isEntityId(*idText))
        refuse("Invalid native search result.");
    result.id = *idText;
    result.clientId = optionalId(json, "client_id", "Invalid native search result.");
    result.customerId = optionalId(json, "customer_id", "Invalid native search result.");
    result.siteId = optionalId(json, "site_id", "Invalid native search result.");
    const bool consistent = [&] {
        if (result.type == QLatin1String("client"))
            return result.clientId == result.id;
        if (result.type == QLatin1String("customer"))
            return result.customerId == result.id && result.clientId.has_value();
        if (result.type == QLatin1String("site"))
            return result.siteId == result.id && result.customerId && result.clientId;
        return true;
    }();
    if (!consistent)
        refuse("Invalid native search result.");

    const std::optional<QString> title = optionalText(json, "title", 400);
    if (!title)
        refuse("Invalid native search result.");
    result.title = *title;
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

    if (const Json* count = jsonMember(json, "asset_count"); count && !count->is_null()) {
        const std::optional<qint64> value = jsonInt64(*count);
        if (!value || *value < 0)
            refuse("Invalid native search asset count.");
        result.assetCount = value;
    }
    if (const Json* categories = jsonMember(json, "categories"); categories && !categories->is_null()) {
        if (!categories->is_array() || categories->size() > 50)
            refuse("Invalid native search result.");
        for (const Json& item : *categories) {
            const std::optional<QString> name = jsonString(item);
            if (!name || name->size() > 200 || validation::hasControlCharacter(*name))
                refuse("Invalid native search result.");
            result.categories.append(*name);
        }
    }
    if (const Json* actions = jsonMember(json, "actions"); actions && !actions->is_null()) {
        if (!actions->is_array() || actions->size() > 4)
            refuse("Invalid native search result.");
        for (const Json& item : *actions) {
            NativeHubAction action;
            try {
                action = NativeHubAction::fromJson(item);
            } catch (const std::invalid_argument& error) {
                throw LiveMapFormatError(QString::fromUtf8(error.what()));
            }
            checkAction(result, action);
            result.actions.append(std::move(action));
        }
    }
    return result;
}

NativeSearchPage NativeSearchPage::fromJson(const Json& json)
{
    if (!json.is_object())
        refuse("Invalid native search page.");
    NativeSearchPage page;
    page.websiteUserId = optionalId(json, "website_user_id", "Invalid native search page.").value_or(QString());
    if (page.websiteUserId.isEmpty())
        refuse("Invalid native search page.");
    const Json* results = jsonMember(json, "results");
    if (!results || !results->is_array() || results->size() > 50)
        refuse("Invalid native search page.");
    for (const Json& item : *results)
        page.results.append(NativeSearchResult::fromJson(item));
    return page;
}

} // namespace vantorel
