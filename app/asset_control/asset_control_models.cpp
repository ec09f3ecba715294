#include "asset_control/asset_control_models.h"

#include "asset_control/asset_control_access.h"
#include "core/validation.h"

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

namespace asset_control_json {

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
