#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>

namespace vantorel {

/// A reply value outside asset control's rules; the message is the sentence of the first rule
/// broken. The client turns it into its own sentence for the user, so only callers that read
/// models outside a call see it. Derives from std::invalid_argument, as assetControlId() throws.
class AssetControlFormatError : public std::invalid_argument
{
public:
    explicit AssetControlFormatError(const char* message)
        : std::invalid_argument(message)
    { }
    QString message() const { return QString::fromUtf8(what()); }
};

/// An asset's lifecycle status; `all` is the filter that admits every status and no single asset
/// has it. Declaration order is the wire order.
enum class AssetControlStatus {
    all,
    active,
    activationReady,
    deactivated,
};

/// Every status in declaration order.
inline constexpr std::array<AssetControlStatus, 4> assetControlStatuses{
    AssetControlStatus::all, AssetControlStatus::active, AssetControlStatus::activationReady,
    AssetControlStatus::deactivated};

/// "all", "active", "activation_ready", "deactivated".
QString assetControlStatusWire(AssetControlStatus status);
/// The status whose wire name is exactly the text; anything else (another type too) fails with
/// "Invalid asset lifecycle.".
AssetControlStatus assetControlStatusFromJson(const Json& value);
AssetControlStatus assetControlStatusFromWire(QStringView wire);

/// Counts per lifecycle status (read-only once made). An entry may be missing.
using AssetControlStatusCounts = QMap<AssetControlStatus, qint64>;

/// The platform's account status codes of a client, in the order they are listed and joined.
inline constexpr std::array<const char*, 5> assetControlClientStatusCodes{"0", "1", "2", "3", "4"};
/// "Active", "Inactive", "Suspended", "Trial", "Closed"; none for another code.
std::optional<QString> assetControlClientStatusLabel(QStringView code);

/// One node of the asset-control hierarchy: the whole fleet ("all"), a client, a customer or a
/// site. Equal (and hashed) by type and id alone.
class AssetControlScope
{
public:
    struct Fields
    {
        QString type;
        std::optional<QString> id;
        QString name;
        std::optional<QString> parentType;
        std::optional<QString> parentId;
        std::optional<qint64> assetCount;
        bool active = true;
        std::optional<QString> accountStatus;
        std::optional<bool> accountStatusKnown;
        std::optional<AssetControlStatusCounts> assetCounts;
    };

    /// The whole fleet: type "all", no id, name "All assets", active.
    AssetControlScope();
    /// Checks the type, the identity and that a parent has both its type (not "all") and its id
    /// (AssetControlFormatError); which type may be whose parent only fromJson() checks.
    explicit AssetControlScope(Fields fields);

    static const AssetControlScope& all();
    static AssetControlScope fromJson(const Json& json);

    const QString& type() const { return m_fields.type; }
    const std::optional<QString>& id() const { return m_fields.id; }
    const QString& name() const { return m_fields.name; }
    const std::optional<QString>& parentType() const { return m_fields.parentType; }
    const std::optional<QString>& parentId() const { return m_fields.parentId; }
    std::optional<qint64> assetCount() const { return m_fields.assetCount; }
    bool active() const { return m_fields.active; }
    const std::optional<QString>& accountStatus() const { return m_fields.accountStatus; }
    std::optional<bool> accountStatusKnown() const { return m_fields.accountStatusKnown; }
    const std::optional<AssetControlStatusCounts>& assetCounts() const { return m_fields.assetCounts; }

    /// The type alone without an id, else type ":" id ("all", "client:12").
    const QString& key() const { return m_key; }
    /// The parent's key, or empty without a parent.
    const QString& parentKey() const { return m_parentKey; }
    /// The name when not empty, else "All assets" for "all", else the type.
    QString label() const;
    /// The status is one of the five codes and not reported unknown.
    bool isKnownClientStatus() const;

    bool operator==(const AssetControlScope& other) const
    {
        return m_fields.type == other.m_fields.type && m_fields.id == other.m_fields.id;
    }

private:
    Fields m_fields;
    QString m_key;
    QString m_parentKey;
};

size_t qHash(const AssetControlScope& scope, size_t seed = 0);

/// Which hierarchy nodes are shown: clients by account status, and whether deactivated customers
/// and sites are.
class AssetControlHierarchyVisibility
{
public:
    /// Every client status and both kinds of deactivated node shown.
    AssetControlHierarchyVisibility() = default;
    /// Every code must be one of the five ("Invalid client status filter." otherwise).
    AssetControlHierarchyVisibility(const QStringList& clientStatuses, bool showDeactivatedCustomers,
                                    bool showDeactivatedSites);

    static constexpr int everyStatusMask = 31;

    static const AssetControlHierarchyVisibility& defaultVisibility();
    /// {"client_statuses", "show_deactivated_customers", "show_deactivated_sites"} and nothing
    /// else; with `canonical` the codes must also come in table order.
    static AssetControlHierarchyVisibility fromJson(const Json& json, bool canonical = false);

    int clientStatusMask() const { return m_mask; }
    bool showDeactivatedCustomers() const { return m_showDeactivatedCustomers; }
    bool showDeactivatedSites() const { return m_showDeactivatedSites; }
    /// The shown codes in table order.
    QStringList clientStatuses() const;
    bool isDefault() const { return *this == defaultVisibility(); }

    AssetControlHierarchyVisibility copyWith(std::optional<QStringList> clientStatuses,
                                             std::optional<bool> showDeactivatedCustomers = std::nullopt,
                                             std::optional<bool> showDeactivatedSites = std::nullopt) const;
    Json toJson() const;
    /// The request query of every hierarchy read: "client_statuses" (codes joined with ","),
    /// "show_deactivated_customers" and "show_deactivated_sites" ("1" or "0").
    QMap<QString, QString> query() const;

    bool allows(const AssetControlScope& scope) const;
    /// The scopes, in their order, that are allowed with their whole chain of ancestors. A loop
    /// in the chain hides every node on it. Each node is decided once per call; `decided`, when
    /// given, receives how many nodes were decided afresh.
    QList<AssetControlScope> visibleScopes(const QList<AssetControlScope>& scopes, qsizetype* decided = nullptr) const;

    bool operator==(const AssetControlHierarchyVisibility&) const = default;

private:
    int m_mask = everyStatusMask;
    bool m_showDeactivatedCustomers = true;
    bool m_showDeactivatedSites = true;
};

size_t qHash(const AssetControlHierarchyVisibility& visibility, size_t seed = 0);

/// Asset counts per hierarchy node (by scope key) and status.
class AssetControlHierarchyCounts
{
public:
    AssetControlHierarchyCounts() = default;
    explicit AssetControlHierarchyCounts(QHash<QString, AssetControlStatusCounts> counts)
        : m_counts(std::move(counts))
    { }

    /// None when the scope's key or its status has no entry.
    std::optional<qint64> countFor(const AssetControlScope& scope, AssetControlStatus status) const;
    const QHash<QString, AssetControlStatusCounts>& counts() const { return m_counts; }

private:
    QHash<QString, AssetControlStatusCounts> m_counts;
};

/// Why a quiet refresh is wanted; of two pending ones the lower value is kept.
enum class AssetControlLiveRefreshReason {
    structureChanged,
    resumed,
    periodic,
};

/// Which history of an asset a page reads.
enum class AssetControlHistoryKind {
    changes,
    deviceLog,
};

/// The optional columns of the fleet table, in their order.
enum class AssetControlFleetColumn {
    allocation,
    state,
    meters,
    device,
    subscription,
    serial,
    categories,
};

inline constexpr std::array<AssetControlFleetColumn, 7> assetControlFleetColumns{
    AssetControlFleetColumn::allocation, AssetControlFleetColumn::state,  AssetControlFleetColumn::meters,
    AssetControlFleetColumn::device,     AssetControlFleetColumn::subscription, AssetControlFleetColumn::serial,
    AssetControlFleetColumn::categories};

/// The columns a workspace starts with: allocation, state, subscription.
QList<AssetControlFleetColumn> assetControlInitialFleetColumns();
/// The member name ("allocation", ...), under which saved settings keep a column.
QString assetControlFleetColumnName(AssetControlFleetColumn column);
/// The column of exactly that member name, or none.
std::optional<AssetControlFleetColumn> assetControlFleetColumnFromName(QStringView name);
QString assetControlFleetColumnLabel(AssetControlFleetColumn column);
/// Width in logical pixels.
int assetControlFleetColumnWidth(AssetControlFleetColumn column);

/// Whether an open editor or bulk dialog is shown, kept hidden while its tab is, or must close.
enum class AssetControlEditorVisibility {
    active,
    hidden,
    closed,
};

} // namespace vantorel
