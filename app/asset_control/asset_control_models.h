#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// The text when it is an asset revision (1 to 2,048 of "A-Za-z0-9_:.-"); otherwise
/// std::invalid_argument "Invalid asset revision.".
QString assetControlRevision(const QString& text);

/// An asset and the revision a change expects it at: {"id", "expected_revision"}.
struct AssetControlRevision
{
    QString assetId;
    QString expectedRevision;

    /// Checks both values (std::invalid_argument otherwise).
    AssetControlRevision(QString assetId, QString expectedRevision);
    Json toJson() const;
    bool operator==(const AssetControlRevision&) const = default;
};

/// A category an asset may take.
struct AssetControlCategory
{
    QString id;
    QString name;
    std::optional<qint64> count;
};

/// A site an asset may be allocated to.
struct AssetControlSite
{
    QString id;
    QString name;
    QString customerName;
    QString clientName;
};

/// What the account may do with an asset or a selection.
struct AssetControlCapabilities
{
    QStringList editableFields;
    bool move = false;
    bool activate = false;
    bool deactivate = false;
    bool activationReady = false;
};

/// One asset's editor payload: its revision, field values ("site_id", "category_ids"), what may
/// be edited and the choices offered.
struct AssetControlEditorData
{
    QString assetId;
    QString revision;
    /// The field values as the platform sent them (an object).
    Json values = Json::object();
    QStringList editableFields;
    Json choices = Json::object();
    QList<AssetControlCategory> categories;
    QList<AssetControlSite> sites;
    AssetControlCapabilities capabilities;
};

/// What a selection of assets offers together.
struct AssetControlBulkOptions
{
    QStringList assetIds;
    QList<AssetControlSite> sites;
    AssetControlCapabilities capabilities;
    QList<AssetControlCategory> categories;
    QStringList editableFields;
    Json choices = Json::object();
};

/// An asset as a bulk change left it.
struct AssetControlAsset
{
    QString id;
    std::optional<QString> siteId;
    QList<AssetControlCategory> categories;
};

/// What a bulk change applied.
struct AssetControlBulkResult
{
    QString operation;
    QStringList appliedIds;
    QList<AssetControlAsset> items;
};

/// A page of the platform an asset links to: "web", "map", "settings" or "prestart", each with
/// exactly its page and "?asset_id=" and the asset's id.
struct AssetControlAction
{
    QString key;
    QString label;
    QString path;

    /// The asset id the path names.
    QString assetId() const;
    /// Reads {"key", "label", "path"}; std::invalid_argument for a key outside the four, a label
    /// over 200 characters or any other path.
    static AssetControlAction fromJson(const Json& json);
};

/// One asset as asset control describes it: the asset, its readings and its pages.
struct AssetControlDetail
{
    QString assetId;
    QString name;
    bool active = false;
    Json readings = Json::object();
    QList<AssetControlAction> actions;
};

/// Readers of the asset-control replies: each throws std::invalid_argument when the value does
/// not have the platform's form (the client turns that into its sentence).
namespace asset_control_json {

AssetControlEditorData editorData(const Json& json);
AssetControlBulkOptions bulkOptions(const Json& json);
AssetControlBulkResult bulkResult(const Json& json);
/// {"asset": {"id", "name", "active"}, "readings", "actions"}: at most 32 actions, keys unique,
/// each naming this asset, "map" only for an active asset.
AssetControlDetail detail(const Json& json);

} // namespace asset_control_json

} // namespace vantorel
