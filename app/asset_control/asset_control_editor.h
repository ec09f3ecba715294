#pragma once

#include "asset_control/asset_control_models.h"
#include "core/json.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// The most assets one bulk change, its options or its result may name.
inline constexpr qsizetype assetControlMaxBulkAssets = 100;

/// One value a field may take.
struct AssetControlChoice
{
    QString value;
    QString label;

    static AssetControlChoice fromJson(const Json& json);
    bool operator==(const AssetControlChoice&) const = default;
};

/// The choices offered per editable field.
using AssetControlFieldChoices = QMap<QString, QList<AssetControlChoice>>;

/// One asset's editor payload (or a new asset's, without an id): its revision, field values,
/// what may be edited and the choices offered.
struct AssetControlEditorData
{
    /// Empty for a new asset.
    QString assetId;
    QString revision;
    /// The reply's "fields": the values as the platform sent them, by editable field name.
    Json values = Json::object();
    QStringList editableFields;
    AssetControlFieldChoices choices;
    QList<AssetControlCategory> categories;
    QList<AssetControlSite> sites;
    AssetControlCapabilities capabilities;

    static AssetControlEditorData fromJson(const Json& json);
};

/// What a selection of assets offers together.
struct AssetControlBulkOptions
{
    QStringList assetIds;
    QList<AssetControlSite> sites;
    AssetControlCapabilities capabilities;
    QList<AssetControlCategory> categories;
    QStringList editableFields;
    AssetControlFieldChoices choices;

    static AssetControlBulkOptions fromJson(const Json& json);
};

/// What a bulk change applied, and the rows it left.
struct AssetControlBulkResult
{
    QString operation;
    QStringList appliedIds;
    QList<AssetControlAsset> items;

    static AssetControlBulkResult fromJson(const Json& json);
};

/// A field map of an editor, checked entry by entry: only the twelve editable names, texts
/// capped, "installed" and "use_server_time" booleans, category ids distinct (up to 100 in a
/// map that is sent, 1,000 in one read). With `allowLegacyNulls` (maps read from the platform)
/// the text settings may be null. Throws AssetControlFormatError.
Json assetControlEditorFields(const Json& fields, bool allowLegacyNulls = false);

/// "edit", "move", "activate", "deactivate" or "activation_ready"; else "Invalid bulk asset
/// operation.".
QString assetControlBulkOperation(const QString& operation);

/// The request bodies of the editing protocol, each checked before anything is sent.
namespace asset_control_requests {

/// {"expected_revision", "fields"} of a save.
Json saveEditor(const QString& revision, const Json& fields);
/// {"fields", "site_id"} of a new asset: only "reference", "name", "site_id" and
/// "category_ids" may be given ("Invalid editable asset field." otherwise).
Json createAsset(const Json& fields, const std::optional<QString>& siteId);
/// {"operation", "assets"} and, for "edit", "fields" or, for "move", "site_id": 1 to 100
/// distinct assets ("Duplicate asset identifiers."), nothing the operation does not take
/// ("Invalid bulk asset request.").
Json bulkMutate(const QList<AssetControlRevision>& revisions, const QString& operation, const Json& fields,
                const std::optional<QString>& siteId);
/// {"assets"} of a bulk options read.
Json bulkOptions(const QList<AssetControlRevision>& revisions);

} // namespace asset_control_requests

} // namespace vantorel
