#pragma once

#include "asset_control/asset_control_scope.h"
#include "core/account_document.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vantorel {

/// The platform account whose asset-control view settings a document keeps.
class AssetControlPreferencesScope
{
public:
    /// The address must be an allowed platform origin with a host and no user information
    /// (AssetControlFormatError "Invalid Asset Control preferences platform."), checked first;
    /// the id an asset-control id ("Invalid Asset Control preferences account."). Only the
    /// address's origin is kept.
    AssetControlPreferencesScope(const QUrl& platformAddress, const QString& websiteUserId);

    const QString& platformOrigin() const { return m_platformOrigin; }
    const QString& websiteUserId() const { return m_websiteUserId; }
    /// The origin, "|" and the website user id.
    QString accountNamespace() const;
    DocumentAccount documentAccount() const;

    bool operator==(const AssetControlPreferencesScope&) const = default;

private:
    QString m_platformOrigin;
    QString m_websiteUserId;
};

/// How the user last left the asset-control workspace of one account: filters, hierarchy
/// visibility, layout switches, fleet-table columns and pane sizes. Immutable and always
/// valid: a value outside the rules is refused with AssetControlFormatError "Invalid saved
/// Asset Control view.".
class AssetControlViewPreferences
{
public:
    static constexpr int maxTableColumns = 7;
    static constexpr double minHierarchyWidth = 220;
    static constexpr double maxHierarchyWidth = 520;
    static constexpr double minListSplit = 0.2;
    static constexpr double maxListSplit = 0.8;
    static constexpr double minPageListWidth = 260;
    static constexpr double maxPageListWidth = 640;

    struct Fields
    {
        /// A sort key, with one leading "-" for descending.
        QString sort = QStringLiteral("reference");
        /// "all", "uncategorised" or a category id.
        QString category = QStringLiteral("all");
        AssetControlStatus status = AssetControlStatus::active;
        /// "all", "client", "customer" or "site".
        QString scopeType = QStringLiteral("all");
        AssetControlHierarchyVisibility visibility;
        /// None exactly for the scope type "all".
        std::optional<QString> scopeId;
        bool tableView = false;
        bool showInspector = false;
        bool hierarchyVisible = true;
        bool compactCards = false;
        bool compactTable = false;
        bool favouritesOnly = false;
        /// No repeats, at most maxTableColumns.
        QList<AssetControlFleetColumn> tableColumns;
        std::optional<double> hierarchyWidth;
        /// "tree", "columns", "list" or "categories".
        QString hierarchyMode = QStringLiteral("tree");
        std::optional<double> listSplit;
        std::optional<double> pageListWidth;

        bool operator==(const Fields&) const = default;
    };

    explicit AssetControlViewPreferences(Fields fields);

    const Fields& fields() const { return m_fields; }

    /// The settings object of the document; optional members only when they say something.
    OrderedJson toJson() const;
    /// Reads a settings object strictly: every required key, no unknown key, the types of each,
    /// a status of "all" saved before the lifecycle filter read as "active". Throws
    /// AssetControlFormatError (the visibility reader's sentence for a broken visibility).
    static AssetControlViewPreferences fromJson(const OrderedJson& json);

    bool operator==(const AssetControlViewPreferences&) const = default;

private:
    Fields m_fields;
};

/// A failure of the view settings file, with its sentence for the user.
class AssetControlPreferencesException : public std::runtime_error
{
public:
    explicit AssetControlPreferencesException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// One view settings document per account in "asset_control_views" under the
/// application-support directory (at most 32768 bytes). A save reads the document first and
/// never replaces one it cannot read or that belongs to another account. Operations on one
/// file run one after another, whichever store of the process started them.
class AssetControlPreferencesStore
{
public:
    using DirectorySource = std::function<QString()>;

    /// `directory` is asked once, on first use.
    explicit AssetControlPreferencesStore(DirectorySource directory);

    QString filePath(const AssetControlPreferencesScope& scope) const;
    /// The account's settings, or none when it has no document.
    QCoro::Task<std::optional<AssetControlViewPreferences>> load(AssetControlPreferencesScope scope) const;
    QCoro::Task<> save(AssetControlPreferencesScope scope, AssetControlViewPreferences preferences) const;

    static constexpr const char* unreadableSentence =
        "Saved Asset Control view settings could not be read. The existing data has been kept.";
    static constexpr const char* readFailedSentence = "Saved Asset Control view settings could not be read.";
    static constexpr const char* saveFailedSentence = "Asset Control view settings could not be saved.";

private:
    AccountDocumentStore m_documents;
};

} // namespace vantorel
