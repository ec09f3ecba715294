#include "asset_control/asset_control_models.h"

#include "asset_control/asset_control_access.h"
#include "core/validation.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace vantorel {

namespace {

constexpr qsizetype maxTextLength = 600;
constexpr qsizetype maxBulkAssets = 100;

[[noreturn]] void malformed()
{
    throw std::invalid_argument("Malformed asset control data.");
}

const Json& member(const Json& object, std::string_view name)
{
    const Json* value = jsonMember(object, name);
    if (!value)
        malformed();
    return *value;
}

QString text(const Json& value, qsizetype maxLength = maxTextLength)
{
    const std::optional<QString> string = jsonString(value);
    if (!string || string->size() > maxLength)
        malformed();
    return *string;
}

QStringList texts(const Json& value)
{
    if (!value.is_array())
        malformed();
    QStringList list;
    for (const Json& item : value)
        list.append(text(item));
    return list;
}

bool flag(const Json& object, std::string_view name)
{
    const std::optional<bool> value = jsonBool(member(object, name));
    if (!value)
        malformed();
    return *value;
}

const Json& object(const Json& value)
{
    if (!value.is_object())
        malformed();
    return value;
}

QList<AssetControlCategory> categories(const Json& value)
{
    if (!value.is_array())
        malformed();
    QList<AssetControlCategory> list;
    for (const Json& item : value) {
        object(item);
        AssetControlCategory category{text(member(item, "id")), text(member(item, "name")), std::nullopt};
        if (const Json* count = jsonMember(item, "count"); count && !count->is_null()) {
            category.count = jsonInt64(*count);
            if (!category.count || *category.count < 0)
                malformed();
        }
        list.append(std::move(category));
    }
    return list;
}

QList<AssetControlSite> sites(const Json& value)
{
    if (!value.is_array())
        malformed();
    QList<AssetControlSite> list;
    for (const Json& item : value) {
        object(item);
        list.append({text(member(item, "id")), text(member(item, "name")), text(member(item, "customer_name")),
                     text(member(item, "client_name"))});
    }
    return list;
}

AssetControlCapabilities capabilities(const Json& value)
{
    object(value);
    return {texts(member(value, "editable_fields")), flag(value, "move"), flag(value, "activate"),
            flag(value, "deactivate"), flag(value, "activation_ready")};
}

QString assetId(const Json& value)
{
    return assetControlId(text(value));
}

QStringList distinctAssetIds(const Json& value)
{
    const QStringList ids = texts(value);
    if (ids.size() > maxBulkAssets || QSet<QString>(ids.begin(), ids.end()).size() != ids.size())
        malformed();
    for (const QString& id : ids)
        assetControlId(id);
    return ids;
}

} // namespace

QString assetControlRevision(const QString& text)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9_:.-]{1,2048}"));
    if (!pattern.match(text).hasMatch())
        throw std::invalid_argument("Invalid asset revision.");
    return text;
}

AssetControlRevision::AssetControlRevision(QString id, QString revision)
    : assetId(assetControlId(id))
    , expectedRevision(assetControlRevision(revision))
{ }

Json AssetControlRevision::toJson() const
{
    return {{"id", assetId.toStdString()}, {"expected_revision", expectedRevision.toStdString()}};
}

QString AssetControlAction::assetId() const
{
    return path.mid(path.indexOf(QLatin1Char('=')) + 1);
}

AssetControlAction AssetControlAction::fromJson(const Json& json)
{
    const auto fail = []() -> AssetControlAction { throw std::invalid_argument("Invalid asset control action."); };
    if (!json.is_object())
        return fail();
    const Json* key = jsonMember(json, "key");
    const Json* label = jsonMember(json, "label");
    const Json* path = jsonMember(json, "path");
    const std::optional<QString> keyText = key ? jsonString(*key) : std::nullopt;
    const std::optional<QString> labelText = label ? jsonString(*label) : std::nullopt;
    const std::optional<QString> pathText = path ? jsonString(*path) : std::nullopt;
    if (!keyText || !labelText || !pathText || labelText->size() > 200 || validation::hasControlCharacter(*labelText))
        return fail();
    static const QHash<QString, QString> pages{{QStringLiteral("web"), QStringLiteral("/asset-control-2/")},
                                               {QStringLiteral("map"), QStringLiteral("/map/")},
                                               {QStringLiteral("settings"), QStringLiteral("/asset_settings/")},
                                               {QStringLiteral("prestart"), QStringLiteral("/pre-start/")}};
    const auto page = pages.constFind(*keyText);
    if (page == pages.constEnd())
        return fail();
    // Exactly the page and one asset id: nothing more may ride along in the path.
    const QString prefix = *page + QStringLiteral("?asset_id=");
    if (!pathText->startsWith(prefix))
        return fail();
    try {
        assetControlId(pathText->mid(prefix.size()));
    } catch (const std::invalid_argument&) {
        return fail();
    }
    return AssetControlAction{*keyText, *labelText, *pathText};
}

namespace asset_control_json {

AssetControlDetail detail(const Json& json)
{
    const Json& asset = object(member(json, "asset"));
    AssetControlDetail detail;
    detail.assetId = assetId(member(asset, "id"));
    detail.name = text(member(asset, "name"));
    detail.active = flag(asset, "active");
    if (const Json* readings = jsonMember(json, "readings"); readings && !readings->is_null())
        detail.readings = object(*readings);
    const Json& actions = member(json, "actions");
    if (!actions.is_array() || actions.size() > 32)
        malformed();
    QSet<QString> keys;
    for (const Json& item : actions) {
        const AssetControlAction action = AssetControlAction::fromJson(item);
        if (keys.contains(action.key) || action.assetId() != detail.assetId
            || (action.key == QLatin1String("map") && !detail.active))
            malformed();
        keys.insert(action.key);
        detail.actions.append(action);
    }
    return detail;
}

AssetControlEditorData editorData(const Json& json)
{
    object(json);
    AssetControlEditorData editor;
    editor.assetId = assetId(member(json, "asset_id"));
    editor.revision = text(member(json, "revision"), 2048);
    editor.values = object(member(json, "values"));
    editor.editableFields = texts(member(json, "editable_fields"));
    editor.choices = object(member(json, "choices"));
    editor.categories = categories(member(json, "categories"));
    editor.sites = sites(member(json, "sites"));
    editor.capabilities = capabilities(member(json, "capabilities"));
    return editor;
}

AssetControlBulkOptions bulkOptions(const Json& json)
{
    object(json);
    AssetControlBulkOptions options;
    options.assetIds = distinctAssetIds(member(json, "asset_ids"));
    options.sites = sites(member(json, "sites"));
    QSet<QString> siteIds;
    for (const AssetControlSite& site : std::as_const(options.sites))
        siteIds.insert(site.id);
    if (siteIds.size() != options.sites.size())
        malformed();
    options.capabilities = capabilities(member(json, "capabilities"));
    options.categories = categories(member(json, "categories"));
    options.editableFields = texts(member(json, "editable_fields"));
    options.choices = object(member(json, "choices"));
    return options;
}

AssetControlBulkResult bulkResult(const Json& json)
{
    object(json);
    AssetControlBulkResult result;
    result.operation = text(member(json, "operation"));
    result.appliedIds = distinctAssetIds(member(json, "applied_ids"));
    const Json& items = member(json, "items");
    if (!items.is_array())
        malformed();
    QSet<QString> seen;
    for (const Json& item : items) {
        object(item);
        AssetControlAsset asset;
        asset.id = assetId(member(item, "id"));
        const Json& site = member(item, "site_id");
        if (!site.is_null())
            asset.siteId = assetControlId(text(site));
        asset.categories = categories(member(item, "categories"));
        if (seen.contains(asset.id))
            malformed();
        seen.insert(asset.id);
        result.items.append(std::move(asset));
    }
    if (seen != QSet<QString>(result.appliedIds.begin(), result.appliedIds.end()))
        malformed();
    return result;
}

} // namespace asset_control_json

} // namespace vantorel
