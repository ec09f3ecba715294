#pragma once

#include "asset_control/asset_control_scope.h"
#include "core/json.h"
#include "live_map/client/live_map_asset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

namespace vantorel {

class WireValue;

/// Every reader here takes a reply (or the part of one named) that the client has already
/// accepted and returns the whole model, or throws AssetControlFormatError with the sentence of
/// the first rule the value breaks: ids are decimal texts within 31 bits (a JSON number is never
/// an id), texts are capped and hold no control characters, lists and maps are capped.

/// The text when it is an asset revision (1 to 2,048 of "A-Za-z0-9_:.-"); otherwise
/// "Invalid asset revision.".
QString assetControlRevision(const QString& text);
/// The same form for a list cursor; otherwise "Invalid asset control cursor.".
QString assetControlCursor(const QString& text);
/// One of the list's sort keys ("reference", "-reference", ... "status", "-status"); otherwise
/// "Invalid asset sort.".
QString assetControlSort(const QString& text);
/// "all", "uncategorised" or a category id (the identifier's sentence otherwise).
QString assetControlCategoryFilter(const QString& text);
/// The value when it is a JSON object; otherwise "Invalid asset control response object.".
const Json& assetControlObject(const Json& value);
/// The twelve fields an editor may change, in their order.
const QStringList& assetControlEditableFieldNames();

struct AssetControlCategory;

/// The value rules every reader of asset control applies; each returns the accepted value or
/// throws AssetControlFormatError.
namespace asset_control_values {

/// The member, or a null value when the object has none (so the member's own rule decides).
const Json& at(const Json& object, std::string_view name);
/// An identifier sent as text.
QString identifier(const Json& value);
/// Null or absent gives none, else an identifier.
std::optional<QString> optionalId(const Json& value);
/// A revision, or a cursor, sent as text (the rule's own sentence for anything else).
QString revision(const Json& value);
QString cursor(const Json& value);
/// A text of at most `maxLength` characters without control characters.
QString text(const Json& value, qsizetype maxLength);
/// text(), with null or absent read as the empty text.
QString nullableText(const Json& value, qsizetype maxLength);
/// "client", "customer", "site", and "all" when allowed.
QString scopeType(const Json& value, bool allowAll = true);
/// A list of at most `maxCount` items.
const Json& list(const Json& value, qsizetype maxCount);
/// An absent or null member is false, a boolean itself.
bool flag(const Json& object, std::string_view name);
/// An integer from 0 to 2147483647.
qint64 count(const Json& value);
/// At most twelve of the editable field names, no repeats.
QStringList editableFields(const Json& value);
/// {"all", "active", "activation_ready", "deactivated"}, "all" the sum of the others.
AssetControlStatusCounts lifecycleCounts(const Json& value);
/// At most 10,000 categories with distinct ids, each with a count when `requireCount`.
QList<AssetControlCategory> categories(const Json& value, bool requireCount = false);

} // namespace asset_control_values

/// An asset and the revision a change expects it at: {"id", "expected_revision"}.
struct AssetControlRevision
{
    QString assetId;
    QString expectedRevision;

    /// Checks both values (AssetControlFormatError otherwise).
    AssetControlRevision(QString assetId, QString expectedRevision);
    Json toJson() const;
    bool operator==(const AssetControlRevision&) const = default;
};

/// A category an asset may take, with its asset count where the reply gives one.
struct AssetControlCategory
{
    QString id;
    QString name;
    std::optional<qint64> count;

    static AssetControlCategory fromJson(const Json& json);
    bool operator==(const AssetControlCategory&) const = default;
};

/// A site an asset may be allocated to.
struct AssetControlSite
{
    QString id;
    QString name;
    QString customerName;
    QString clientName;

    static AssetControlSite fromJson(const Json& json);
    /// Client name, customer name and name ("Site #" and the id without one), empty parts left
    /// out, joined by " / ".
    QString label() const;
    bool operator==(const AssetControlSite&) const = default;
};

/// What the account may do with an asset or a selection.
struct AssetControlCapabilities
{
    QStringList editableFields;
    bool move = false;
    bool activate = false;
    bool deactivate = false;
    bool activationReady = false;

    static AssetControlCapabilities fromJson(const Json& json);
    bool operator==(const AssetControlCapabilities&) const = default;
};

/// What the platform offers this account, from the bootstrap's "capabilities".
struct AssetControlFeatures
{
    bool management = false;
    bool sorting = false;
    bool categories = false;
    bool summary = false;
    bool createUntracked = false;
    bool history = false;
    bool bluetoothEnrollment = false;
    bool hierarchyVisibility = false;
    /// 0 to 100 assets per bulk change.
    qint64 bulkLimit = 0;

    static AssetControlFeatures fromJson(const Json& json);
    bool operator==(const AssetControlFeatures&) const = default;
};

/// The hierarchy and what the platform offers.
struct AssetControlBootstrap
{
    QList<AssetControlScope> scopes;
    AssetControlFeatures features;
    std::optional<AssetControlStatusCounts> assetCounts;

    static AssetControlBootstrap fromJson(const Json& json);
    /// fromJson() of the reply's text, decoded strictly by the fast decoder. `envelope`, when
    /// given, hears the reply's members other than "scopes" (null for a root that is no object)
    /// before any rule reads them, and may refuse the reply by throwing.
    static AssetControlBootstrap fromJsonText(QByteArrayView text,
                                              const std::function<void(const Json&)>& envelope = {});
};

/// Fleet counts under one scope and filter.
struct AssetControlSummary
{
    AssetControlScope scope;
    QString query;
    AssetControlStatus status = AssetControlStatus::all;
    QString category;
    qint64 total = 0;
    qint64 active = 0;
    qint64 activationReady = 0;
    qint64 deactivated = 0;
    qint64 installed = 0;
    qint64 notInstalled = 0;
    qint64 tracked = 0;
    qint64 notTracked = 0;

    static AssetControlSummary fromJson(const Json& json);
};

/// Assets per category under one scope and filter.
struct AssetControlCategories
{
    AssetControlScope scope;
    QString query;
    AssetControlStatus status = AssetControlStatus::all;
    qint64 allCount = 0;
    qint64 uncategorisedCount = 0;
    QList<AssetControlCategory> items;

    static AssetControlCategories fromJson(const Json& json);
};

/// A meter or gauge value as stored on the platform.
struct AssetControlReading
{
    std::optional<double> value;
    QString unit;
    std::optional<QDateTime> observedAt;

    /// {"value", "unit", "observed_at"}; `unit` must be the one expected for its key.
    static AssetControlReading fromJson(const Json& json, const QString& expectedUnit);
};

/// One asset: a row of the list, a bulk change's effect and the item of a detail.
struct AssetControlAsset
{
    QString id;
    QString reference;
    QString name;
    std::optional<QString> clientId;
    QString clientName;
    std::optional<QString> customerId;
    QString customerName;
    std::optional<QString> siteId;
    QString siteName;
    AssetControlStatus status = AssetControlStatus::active;
    QString serverStatusLabel;
    QString serialNumber;
    QString imei;
    QString trackerLabel;
    QString revision;
    AssetControlCapabilities capabilities;
    std::optional<QList<AssetControlCategory>> categories;
    std::optional<double> engineHours;
    std::optional<double> odometerKm;
    /// The live record made of the row's "snapshot".
    std::optional<LiveMapAsset> record;

    static AssetControlAsset fromJson(const Json& json);
    /// How the asset is named to a person: its reference, else its name.
    const QString& label() const { return reference.isEmpty() ? name : reference; }
    /// The server's label, else "All assets", "Active", "Activation ready" or "Deactivated".
    QString statusLabel() const;
    /// "Make", "Model", "Manufactured", "Serial / VIN" (in that order) from the record's
    /// "manufacturer_details", where each is a non-blank text; the values trimmed.
    QList<std::pair<QString, QString>> specifications() const;
};

/// The snapshot of an asset row when it keeps within the walk's bounds: at most 5,000 values in
/// all and depth 12, texts up to 16,000 characters without NUL, lists up to 1,000 items,
/// objects up to 256 members with short plain keys. Walked without recursion.
void assetControlCheckSnapshot(const Json& snapshot);
void assetControlCheckSnapshot(const WireValue& snapshot);

/// A page of the asset list.
struct AssetControlPage
{
    QList<AssetControlAsset> items;
    std::optional<QString> nextCursor;
    AssetControlStatusCounts counts;
    AssetControlScope scope;
    QString query;
    AssetControlStatus status = AssetControlStatus::all;
    QString sort = QStringLiteral("reference");
    QString category = QStringLiteral("all");
    std::optional<qint64> totalMatching;

    static AssetControlPage fromJson(const Json& json);
    /// The page from the reply's text, decoded as strictly as decodeJson() would (its
    /// JsonDecodeError otherwise) and read by fromJson()'s rules; the rows are decoded and read
    /// side by side, and each live record keeps its snapshot as text. `envelope`, when given,
    /// hears the reply's other members ("version", "website_user_id", the echoes; null for a
    /// root that is no object) before any rule reads them, and may refuse the reply by throwing.
    static AssetControlPage fromJsonText(const QByteArray& text,
                                         const std::function<void(const Json&)>& envelope = {});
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
    /// Reads {"key", "label", "path"}.
    static AssetControlAction fromJson(const Json& json);
};

/// One asset as asset control describes it: the asset, its readings and its pages.
struct AssetControlDetail
{
    /// The item's id.
    QString assetId;
    AssetControlAsset item;
    /// "engine_hours", "odometer_km", "fuel_percent", "supply_voltage".
    QMap<QString, AssetControlReading> readings;
    QList<AssetControlAction> actions;

    static AssetControlDetail fromJson(const Json& json);
};

/// Where the latest pre-start of an asset stands: asked for once per asset while the asset
/// page stays open, and shared by every view that shows it.
struct AssetControlLatestPrestart
{
    enum class Phase {
        waiting,
        record,
        none,
        failed
    };
    Phase phase = Phase::waiting;
    Json record;
};

} // namespace vantorel

// The editor and bulk models build on these; whoever reads a reply of asset control gets both.
#include "asset_control/asset_control_editor.h"
