#pragma once

#include "asset_control/asset_control_scope.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vantorel {

/// "Active", "Activation ready", "Deactivated"; "All statuses" for the filter that takes all.
QString assetControlStatusWord(AssetControlStatus status);

/// "1 asset", "12 active assets", "3 activation ready favourites": the digits without grouping,
/// the status word in lower case unless the status is all, the singular exactly for one.
QString assetControlCountLabel(qint64 count, AssetControlStatus status, bool favourites);

/// The width of one column of the columns presentation in `available` logical pixels: two fit
/// beside each other, each between 120 and 240.
double assetControlHierarchyColumnWidth(double available);

/// The list's freshness line: "Updating…" while busy, "Not updated yet" before the first page,
/// "Updated just now" within a minute (and when the clock went back), else "Updated … ago".
QString assetControlFreshnessText(const std::optional<QDateTime>& loadedAt, const QDateTime& now, bool busy);

/// The scope heading's crumbs above `scope`: the all scope, then its ancestors among `nodes`
/// from the root down, the scope itself left out (the heading's title names it). Each node is
/// looked up by a walk of the list, as there are at most three above any scope.
QList<AssetControlScope> assetControlBreadcrumbs(const QList<AssetControlScope>& nodes, const AssetControlScope& scope);

/// What the hierarchy panel derives from the nodes in force: who is below whom, the path down to
/// a scope, and each node's summary line. Each table is worked out again only when its inputs
/// are other than those it was made from (the node list and the counts are compared by the data
/// they share, so handing the same lists again costs nothing).
class AssetControlHierarchyTables
{
public:
    /// Brings the tables up to date; true when any was worked out again.
    bool update(const QList<AssetControlScope>& nodes, const std::optional<AssetControlHierarchyCounts>& counts,
                bool favouritesOnly, AssetControlStatus status);

    /// The nodes in force, as last handed in.
    const QList<AssetControlScope>& nodes() const { return m_nodes; }
    /// The node in force of `key`, or none.
    const AssetControlScope* node(const QString& key) const { return m_index.value(key); }
    /// The children of a node key, sorted by label in lower case; the roots are under "all".
    QList<const AssetControlScope*> children(const QString& key) const { return m_children.value(key); }
    bool hasChildren(const QString& key) const { return !m_children.value(key).isEmpty(); }
    /// The node of `scope` and its ancestors in force, from the root down; empty when the scope
    /// is not a node in force.
    QList<const AssetControlScope*> scopePath(const AssetControlScope& scope) const;
    /// "2 cust · 6 sites · 40 active assets"; empty for a key that is not a node in force.
    QString totals(const QString& key) const { return m_totals.value(key); }
    /// The count of a node under the status, from the counts in force, else (not for favourites)
    /// the node's own counts.
    std::optional<qint64> countOf(const AssetControlScope& node) const;
    /// The count line of the all scope, empty while its count is not known.
    QString allScopeSubtitle() const;

    /// The keys of the ancestors of every node whose label holds `search` (trimmed, any case);
    /// empty for an empty search.
    QSet<QString> searchOpenKeys(const QString& search) const;
    /// Whether the label of a node in force holds the search text, trimmed and in lower case.
    bool matches(const AssetControlScope* node, const QString& loweredSearch) const;

    struct Column
    {
        /// "CLIENTS", "CUSTOMERS" or "SITES".
        QString header;
        QList<const AssetControlScope*> nodes;
    };
    /// The columns presentation: the roots, then the children of each node of the scope's path
    /// until one has none; the nodes not yet searched.
    QList<Column> columns(const AssetControlScope& scope) const;

    struct DrillLevel
    {
        /// The crumbs below "All": the path to the level.
        QList<const AssetControlScope*> path;
        /// The node whose children are listed; the all scope when the path is empty.
        AssetControlScope level;
        QList<const AssetControlScope*> rows;
    };
    /// The drill-down list at `scope`: its children, or its siblings when it has none.
    DrillLevel drill(const AssetControlScope& scope) const;

    /// How often each table was worked out.
    int childrenBuilds() const { return m_childrenBuilds; }
    int totalsBuilds() const { return m_totalsBuilds; }

private:
    void buildChildren();
    void buildTotals();
    const QString& lowerLabel(const AssetControlScope* node) const
    {
        return m_lowerLabels.at(node - m_nodes.constData());
    }

    QList<AssetControlScope> m_nodes;
    std::optional<AssetControlHierarchyCounts> m_counts;
    bool m_favouritesOnly = false;
    AssetControlStatus m_status = AssetControlStatus::active;
    bool m_childrenBuilt = false;
    bool m_totalsBuilt = false;

    QHash<QString, const AssetControlScope*> m_index;
    /// The labels in lower case, in the order of the nodes.
    QList<QString> m_lowerLabels;
    QHash<QString, QList<const AssetControlScope*>> m_children;
    QHash<QString, QString> m_totals;
    int m_childrenBuilds = 0;
    int m_totalsBuilds = 0;
};

} // namespace vantorel
