/*
 * Derives lookups from a flat list of nodes linked by parent keys: an index, sorted children,
 * paths, search hits and a subtitle for each node. update() must run first, as the queries read
 * what it builds; it rebuilds the children when the nodes change and the totals when anything that
 * feeds them does. The lookups hold pointers into the stored node list, so path, column and drill
 * results last until the nodes next change. Walks along parent links keep a set of visited keys
 * and so end even when the links form a loop.
 */
#include "asset_control/ui/asset_control_hierarchy_tables.h"

#include "asset_control/ui/asset_control_asset_marks.h"

#include <algorithm>

namespace vantorel {

namespace {

const QString rootsKey = QStringLiteral("all");

QString countedPlural(qint64 count, const char* one, const char* many)
{
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

} // namespace

QString assetControlStatusWord(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::all:
        return QStringLiteral("All statuses");
    case AssetControlStatus::active:
        return QStringLiteral("Active");
    case AssetControlStatus::activationReady:
        return QStringLiteral("Activation ready");
    case AssetControlStatus::deactivated:
        return QStringLiteral("Deactivated");
    }
    return {};
}

// For example, 1 with active gives "1 active asset", and 3 with all statuses and favourites gives
// "3 favourites".
QString assetControlCountLabel(qint64 count, AssetControlStatus status, bool favourites)
{
    QString label = QString::number(count) + u' ';
    if (status != AssetControlStatus::all)
        label += assetControlStatusWord(status).toLower() + u' ';
    if (favourites)
        label += QLatin1String(count == 1 ? "favourite" : "favourites");
    else
        label += QLatin1String(count == 1 ? "asset" : "assets");
    return label;
}

// Half of what is left after 28 pixels, kept between 120 and 240: 428 gives 200, 200 gives 86 and
// so 120, 600 gives 286 and so 240.
double assetControlHierarchyColumnWidth(double available)
{
    return std::clamp((available - 28) / 2, 120.0, 240.0);
}

QString assetControlFreshnessText(const std::optional<QDateTime>& loadedAt, const QDateTime& now, bool busy)
{
    if (busy)
        return QStringLiteral("Updating…");
    if (!loadedAt || !loadedAt->isValid())
        return QStringLiteral("Not updated yet");
    // A load time later than now gives a negative difference and also reads as just now.
    if (loadedAt->secsTo(now) < 60)
        return QStringLiteral("Updated just now");
    return QStringLiteral("Updated ") + acmarks::age(*loadedAt, now);
}

// The scope itself is left out: for a site below a customer and a client the result is the whole
// fleet, client, customer. The walk stops at a parent that is not listed.
QList<AssetControlScope> assetControlBreadcrumbs(const QList<AssetControlScope>& nodes, const AssetControlScope& scope)
{
    const auto find = [&nodes](const QString& key) -> const AssetControlScope* {
        for (const AssetControlScope& node : nodes)
            if (node.key() == key)
                return &node;
        return nullptr;
    };
    QList<AssetControlScope> crumbs;
    const AssetControlScope* start = find(scope.key());
    const AssetControlScope& from = start ? *start : scope;
    QSet<QString> visited{from.key()};
    QString parentKey = from.parentId() ? from.parentKey() : QString();
    while (!parentKey.isEmpty()) {
        const AssetControlScope* parent = find(parentKey);
        if (!parent || visited.contains(parent->key()))
            break;
        visited.insert(parent->key());
        crumbs.prepend(*parent);
        parentKey = parent->parentId() ? parent->parentKey() : QString();
    }
    crumbs.prepend(AssetControlScope::all());
    return crumbs;
}

bool AssetControlHierarchyTables::update(const QList<AssetControlScope>& nodes,
                                         const std::optional<AssetControlHierarchyCounts>& counts, bool favouritesOnly,
                                         AssetControlStatus status)
{
    // Compares list storage, not contents, so the check costs the same for any number of nodes.
    // The copy held in m_nodes keeps its storage alive, so a match cannot come from a new list at
    // a reused address; an equal list in other storage just causes a rebuild.
    const bool nodesChanged = !m_childrenBuilt || !m_nodes.isSharedWith(nodes);
    const bool countsChanged =
        counts.has_value() != m_counts.has_value() || (counts && !counts->counts().isSharedWith(m_counts->counts()));
    if (nodesChanged) {
        m_nodes = nodes;
        buildChildren();
    }
    if (countsChanged)
        m_counts = counts;
    if (!nodesChanged && !countsChanged && m_totalsBuilt && favouritesOnly == m_favouritesOnly && status == m_status)
        return false;
    m_favouritesOnly = favouritesOnly;
    m_status = status;
    // Runs after buildChildren(), because the totals are counted by walking m_children.
    buildTotals();
    return true;
}

void AssetControlHierarchyTables::buildChildren()
{
    ++m_childrenBuilds;
    m_childrenBuilt = true;
    m_index.clear();
    m_children.clear();
    m_lowerLabels.clear();
    m_index.reserve(m_nodes.size());
    m_lowerLabels.reserve(m_nodes.size());
    for (const AssetControlScope& node : std::as_const(m_nodes)) {
        // These pointers hold while m_nodes is neither reassigned nor detached, hence
        // std::as_const on the loops: a non-const walk over shared storage would copy it.
        m_index.insert(node.key(), &node);
        m_lowerLabels.append(node.label().toLower());
    }
    // A second pass, as a child may come before its parent in the list. A node whose parent is not
    // listed is filed under "all" and so appears as a root instead of vanishing.
    for (const AssetControlScope& node : std::as_const(m_nodes)) {
        const bool filed = !node.parentKey().isEmpty() && m_index.contains(node.parentKey());
        m_children[filed ? node.parentKey() : rootsKey].append(&node);
    }
    // Stable, so nodes whose labels differ only in case keep the order of the list.
    for (QList<const AssetControlScope*>& list : m_children)
        std::stable_sort(list.begin(), list.end(), [this](const AssetControlScope* a, const AssetControlScope* b) {
            return lowerLabel(a) < lowerLabel(b);
        });
}

std::optional<qint64> AssetControlHierarchyTables::countOf(const AssetControlScope& node) const
{
    if (m_counts)
        if (const std::optional<qint64> count = m_counts->countFor(node, m_status))
            return count;
    // Below this the figures come from the node itself. They are not used under the favourites
    // filter, so a count missing there stays unknown and its text is left out.
    if (m_favouritesOnly)
        return std::nullopt;
    if (const std::optional<AssetControlStatusCounts>& own = node.assetCounts(); own && own->contains(m_status))
        return own->value(m_status);
    if (m_status == AssetControlStatus::all)
        return node.assetCount();
    return std::nullopt;
}

QString AssetControlHierarchyTables::allScopeSubtitle() const
{
    if (!m_counts)
        return {};
    const std::optional<qint64> count = m_counts->countFor(AssetControlScope::all(), m_status);
    return count ? assetControlCountLabel(*count, m_status, m_favouritesOnly) : QString();
}

void AssetControlHierarchyTables::buildTotals()
{
    ++m_totalsBuilds;
    m_totalsBuilt = true;
    m_totals.clear();
    m_totals.reserve(m_nodes.size());
    QSet<QString> seen;
    QList<const AssetControlScope*> pending;
    for (const AssetControlScope& node : std::as_const(m_nodes)) {
        qint64 customers = 0;
        qint64 sites = 0;
        const bool client = node.type() == QLatin1String("client");
        if (client || node.type() == QLatin1String("customer")) {
            // Each key once, so a parent link that loops cannot count a node twice or hang.
            seen.clear();
            seen.insert(node.key());
            pending = m_children.value(node.key());
            while (!pending.isEmpty()) {
                const AssetControlScope* below = pending.takeLast();
                if (seen.contains(below->key()))
                    continue;
                seen.insert(below->key());
                if (below->type() == QLatin1String("customer"))
                    ++customers;
                else if (below->type() == QLatin1String("site"))
                    ++sites;
                pending.append(m_children.value(below->key()));
            }
        }
        // A client with 2 customers, 3 sites and 14 assets reads "2 cust · 3 sites · 14 assets". A
        // site shows the asset part alone, and an unknown count drops that part rather than
        // showing 0.
        QStringList parts;
        if (client)
            parts.append(QString::number(customers) + QStringLiteral(" cust"));
        if (client || node.type() == QLatin1String("customer"))
            parts.append(countedPlural(sites, "site", "sites"));
        if (const std::optional<qint64> count = countOf(node))
            parts.append(assetControlCountLabel(*count, m_status, m_favouritesOnly));
        m_totals.insert(node.key(), parts.join(QStringLiteral(" · ")));
    }
}

// Runs from the root down to the scope itself, and is empty when the scope's key is not listed.
QList<const AssetControlScope*> AssetControlHierarchyTables::scopePath(const AssetControlScope& scope) const
{
    QList<const AssetControlScope*> path;
    const AssetControlScope* at = m_index.value(scope.key());
    if (!at)
        return path;
    QSet<QString> seen;
    while (at && !seen.contains(at->key())) {
        seen.insert(at->key());
        path.prepend(at);
        if (!at->parentId())
            break;
        at = m_index.value(at->parentKey());
    }
    return path;
}

bool AssetControlHierarchyTables::matches(const AssetControlScope* node, const QString& loweredSearch) const
{
    return loweredSearch.isEmpty() || lowerLabel(node).contains(loweredSearch);
}

// Holds the ancestors of each match, not the match itself: finding a site opens its customer and
// client. A match with no other match below it stays as the user had it.
QSet<QString> AssetControlHierarchyTables::searchOpenKeys(const QString& search) const
{
    QSet<QString> open;
    const QString lowered = search.trimmed().toLower();
    if (lowered.isEmpty())
        return open;
    for (const AssetControlScope& node : m_nodes) {
        if (!lowerLabel(&node).contains(lowered))
            continue;
        QSet<QString> seen{node.key()};
        const AssetControlScope* at = &node;
        while (at->parentId()) {
            const QString& up = at->parentKey();
            const AssetControlScope* parent = m_index.value(up);
            if (!parent || seen.contains(up))
                break;
            seen.insert(up);
            open.insert(up);
            at = parent;
        }
    }
    return open;
}

QList<AssetControlHierarchyTables::Column> AssetControlHierarchyTables::columns(const AssetControlScope& scope) const
{
    const auto headerOf = [](const QList<const AssetControlScope*>& nodes) {
        const QString type = nodes.isEmpty() ? QStringLiteral("client") : nodes.first()->type();
        if (type == QLatin1String("client"))
            return QStringLiteral("CLIENTS");
        if (type == QLatin1String("customer"))
            return QStringLiteral("CUSTOMERS");
        return QStringLiteral("SITES");
    };
    QList<Column> result;
    const QList<const AssetControlScope*> roots = children(rootsKey);
    result.append({headerOf(roots), roots});
    // Each step with children adds a column, and the first without ends them: a customer with
    // sites, below a client, gives the roots, the client's customers and the customer's sites.
    for (const AssetControlScope* step : scopePath(scope)) {
        const QList<const AssetControlScope*> below = children(step->key());
        if (below.isEmpty())
            break;
        result.append({headerOf(below), below});
    }
    return result;
}

AssetControlHierarchyTables::DrillLevel AssetControlHierarchyTables::drill(const AssetControlScope& scope) const
{
    DrillLevel at;
    at.path = scopePath(scope);
    // A leaf shows the level it stands in: for client, customer, site the site is dropped, the
    // level is the customer and the rows are its sites. A childless root leaves the path empty,
    // which gives the whole fleet and the root nodes.
    if (!hasChildren(scope.key()) && !at.path.isEmpty())
        at.path.removeLast();
    at.level = at.path.isEmpty() ? AssetControlScope::all() : *at.path.last();
    at.rows = children(at.path.isEmpty() ? rootsKey : at.level.key());
    return at;
}

} // namespace vantorel
