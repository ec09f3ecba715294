/*
 * Turns the JSON of the asset editing protocol into checked values and builds its request bodies.
 * Replies are read by the fromJson functions, which throw at the first entry that breaks a rule
 * instead of dropping it, so a caller gets a complete object or none. Field maps pass through
 * assetControlEditorFields in both directions, with looser limits for those read from a reply.
 * Malformed content throws AssetControlFormatError, while request arguments that do not fit
 * together throw std::invalid_argument.
 */
#include "asset_control/asset_control_editor.h"

#include "asset_control/asset_control_access.h"

#include <QSet>

namespace vantorel {

namespace {

namespace values = asset_control_values;

[[noreturn]] void editorFails(const char* sentence)
{
    throw AssetControlFormatError(sentence);
}

/// A text setting of the editor: capped, no control characters; null only where allowed.
void checkSettingText(const Json& value, qsizetype maxLength, bool nullAllowed)
{
    if (value.is_null() && nullAllowed)
        return;
    values::text(value, maxLength);
}

/// At most `maxCount` identifiers without repeats.
QStringList uniqueIds(const Json& value, qsizetype maxCount)
{
    const Json& list = values::list(value, maxCount);
    QStringList ids;
    ids.reserve(qsizetype(list.size()));
    // The set only finds repeats; the list keeps the order in which the ids came.
    QSet<QString> seen;
    for (const Json& item : list) {
        QString id = values::identifier(item);
        if (seen.contains(id))
            editorFails("Duplicate asset identifiers.");
        seen.insert(id);
        ids.append(std::move(id));
    }
    return ids;
}

// Reads the choices per field. A name outside the editable ones fails, and so does a value offered
// twice for one field; labels may repeat, since only values are compared. A field the reply leaves
// out gets no entry, so QMap::value() later yields an empty list for it.
AssetControlFieldChoices fieldChoices(const Json& value)
{
    if (!value.is_object())
        editorFails("Invalid asset field choices.");
    const QStringList& names = assetControlEditableFieldNames();
    AssetControlFieldChoices choices;
    for (const auto& [key, list] : value.items()) {
        const QString field = jsonQString(key);
        if (!names.contains(field))
            editorFails("Invalid asset field choices.");
        QList<AssetControlChoice> offered;
        // Starts afresh for each field, so two fields may offer the same value.
        QSet<QString> seen;
        for (const Json& item : values::list(list, 200)) {
            AssetControlChoice choice = AssetControlChoice::fromJson(item);
            if (seen.contains(choice.value))
                editorFails("Duplicate asset field choices.");
            seen.insert(choice.value);
            offered.append(std::move(choice));
        }
        choices.insert(field, std::move(offered));
    }
    return choices;
}

QList<AssetControlSite> siteList(const Json& value)
{
    const Json& list = values::list(value, 10000);
    QList<AssetControlSite> sites;
    sites.reserve(qsizetype(list.size()));
    QSet<QString> ids;
    for (const Json& item : list) {
        AssetControlSite site = AssetControlSite::fromJson(item);
        if (ids.contains(site.id))
            editorFails("Duplicate asset sites.");
        ids.insert(site.id);
        sites.append(std::move(site));
    }
    return sites;
}

// Writes the revisions in the order given. The set counts distinct asset ids, so one asset named
// twice is refused even when its two revisions differ: three revisions of two assets leave 2 ids
// against 3 entries.
Json revisionList(const QList<AssetControlRevision>& revisions)
{
    QSet<QString> ids;
    Json list = Json::array();
    for (const AssetControlRevision& revision : revisions) {
        ids.insert(revision.assetId);
        list.push_back(revision.toJson());
    }
    if (revisions.isEmpty() || revisions.size() > assetControlMaxBulkAssets || ids.size() != revisions.size())
        throw std::invalid_argument("Choose between 1 and 100 distinct assets.");
    return list;
}

} // namespace

// Checks each entry by its name and returns the map with its values as they came. A missing name
// is no error here, so the partial map of a save passes; callers that need certain fields test for
// them.
Json assetControlEditorFields(const Json& fields, bool allowLegacyNulls)
{
    const Json& object = assetControlObject(fields);
    const QStringList& names = assetControlEditableFieldNames();
    for (const auto& [key, value] : object.items()) {
        const QString field = jsonQString(key);
        if (!names.contains(field))
            editorFails("Invalid editable asset field.");
        if (field == u"reference") {
            checkSettingText(value, 200, false);
        } else if (field == u"name") {
            checkSettingText(value, 100, false);
        } else if (field == u"site_id") {
            values::optionalId(value);
        } else if (field == u"category_ids") {
            // Called for its checks alone; the ids it returns are dropped.
            uniqueIds(value, allowLegacyNulls ? 1000 : 100);
        } else if (field == u"installed" || field == u"use_server_time") {
            if (!value.is_boolean())
                editorFails("Invalid asset setting.");
        } else {
            // An editable name without a branch above ends here, so a name added to the editable
            // list counts as text of at most 100 characters until it gets a branch of its own.
            checkSettingText(value, 100, allowLegacyNulls);
        }
    }
    return object;
}

QString assetControlBulkOperation(const QString& operation)
{
    if (operation != u"edit" && operation != u"move" && operation != u"activate" && operation != u"deactivate"
        && operation != u"activation_ready")
        editorFails("Invalid bulk asset operation.");
    return operation;
}

AssetControlChoice AssetControlChoice::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    return {values::text(values::at(object, "value"), 100), values::text(values::at(object, "label"), 600)};
}

AssetControlEditorData AssetControlEditorData::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlEditorData editor;
    // true admits what a stored asset may hold but a request may not: null text settings and up to
    // 1,000 categories.
    editor.values = assetControlEditorFields(values::at(object, "fields"), true);
    editor.editableFields = values::editableFields(values::at(object, "editable_fields"));
    // Each field declared editable needs an entry in the values. A null entry is enough, since
    // contains() looks at the key only.
    for (const QString& name : std::as_const(editor.editableFields))
        if (!editor.values.contains(name.toStdString()))
            editorFails("Missing editable asset fields.");
    editor.choices = fieldChoices(values::at(object, "choices"));
    editor.sites = siteList(values::at(object, "sites"));
    // Without an asset id the payload describes a new asset, which need not have a revision; with
    // one, the revision is required.
    if (const std::optional<QString> id = values::optionalId(values::at(object, "asset_id"))) {
        editor.assetId = *id;
        editor.revision = values::revision(values::at(object, "revision"));
    } else {
        editor.revision = values::nullableText(values::at(object, "revision"), 2048);
    }
    editor.categories = values::categories(values::at(object, "categories"));
    editor.capabilities = AssetControlCapabilities::fromJson(values::at(object, "capabilities"));
    return editor;
}

AssetControlBulkOptions AssetControlBulkOptions::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlBulkOptions options;
    options.assetIds = uniqueIds(values::at(object, "asset_ids"), assetControlMaxBulkAssets);
    options.sites = siteList(values::at(object, "sites"));
    options.capabilities = AssetControlCapabilities::fromJson(values::at(object, "capabilities"));
    options.categories = values::categories(values::at(object, "categories"));
    options.editableFields = values::editableFields(values::at(object, "editable_fields"));
    options.choices = fieldChoices(values::at(object, "choices"));
    return options;
}

AssetControlBulkResult AssetControlBulkResult::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlBulkResult result;
    result.appliedIds = uniqueIds(values::at(object, "applied_ids"), assetControlMaxBulkAssets);
    const Json& items = values::list(values::at(object, "items"), assetControlMaxBulkAssets);
    QSet<QString> seen;
    for (const Json& item : items) {
        AssetControlAsset asset = AssetControlAsset::fromJson(item);
        seen.insert(asset.id);
        result.items.append(std::move(asset));
    }
    // The items must be exactly the applied assets, in whatever order. For applied ids 1 and 2,
    // items 2, 1 pass; items 1, 1 fail because the set holds one id for two rows, and items 1, 3
    // fail on the comparison of the sets.
    if (seen.size() != result.items.size() || result.items.size() != result.appliedIds.size()
        || seen != QSet<QString>(result.appliedIds.cbegin(), result.appliedIds.cend()))
        editorFails("Invalid bulk asset result.");
    result.operation = assetControlBulkOperation(values::text(values::at(object, "operation"), 32));
    return result;
}

namespace asset_control_requests {

Json saveEditor(const QString& revision, const Json& fields)
{
    // The fields are checked here without legacy nulls, so a text setting that was loaded as null
    // cannot be sent back as null.
    return {{"expected_revision", assetControlRevision(revision).toStdString()},
            {"fields", assetControlEditorFields(fields)}};
}

// Builds the body on a copy of the fields, in which siteId replaces a "site_id" already there; no
// site is sent as null. The general field check runs first, so an unknown name gives
// AssetControlFormatError, while an editable name that creation does not take, such as
// "installed", gives std::invalid_argument.
Json createAsset(const Json& fields, const std::optional<QString>& siteId)
{
    Json sent = assetControlObject(fields);
    sent["site_id"] = siteId ? Json(assetControlId(*siteId).toStdString()) : Json(nullptr);
    assetControlEditorFields(sent);
    for (const auto& [key, value] : sent.items())
        if (key != "reference" && key != "name" && key != "site_id" && key != "category_ids")
            throw std::invalid_argument("Unsupported new asset fields.");
    return {{"fields", std::move(sent)}};
}

Json bulkMutate(const QList<AssetControlRevision>& revisions, const QString& operation, const Json& fields,
                const std::optional<QString>& siteId)
{
    assetControlBulkOperation(operation);
    Json body{{"operation", operation.toStdString()}, {"assets", revisionList(revisions)}};
    // Binding the returned map to a const reference keeps it alive to the end of the function.
    const Json& checked = assetControlEditorFields(fields);
    if (operation == u"move") {
        // A move takes a site and nothing else, so a non-empty field map is refused, not ignored.
        if (!siteId || !checked.empty())
            throw std::invalid_argument("A move cannot edit other fields.");
        body["site_id"] = assetControlId(*siteId).toStdString();
    } else {
        // Outside a move a site is refused, and fields must be present exactly when the operation
        // is "edit". An edit without fields compares true with true and fails; "activate" with
        // fields compares false with false and fails too.
        if (siteId || (operation == u"edit") == checked.empty())
            throw std::invalid_argument("Invalid fields for this bulk action.");
        if (operation == u"edit")
            body["fields"] = checked;
    }
    return body;
}

Json bulkOptions(const QList<AssetControlRevision>& revisions)
{
    return {{"assets", revisionList(revisions)}};
}

} // namespace asset_control_requests

} // namespace vantorel
