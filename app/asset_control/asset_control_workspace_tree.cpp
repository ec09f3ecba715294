// The workspace's hierarchy: the panel's rows, the shown nodes' visibility, clearing the
// filters, and the labels and addresses the header shows.

#include "asset_control/asset_control_workspace.h"

#include "asset_control/native_asset_control_api.h"
#include "core/clock.h"

#include <QUrlQuery>

#include <algorithm>

namespace vantorel {

namespace {

using NodeIndex = QHash<QString, const AssetControlScope*>;

/// Calls `visit` with each ancestor key of `node` that is a shown node, nearest first; a parent
/// link met twice ends the walk, so a loop in the links cannot hang it.
template <typename Visit>
void walkShownAncestors(const NodeIndex& nodes, const AssetControlScope& node, Visit visit)
{
    // The starting node counts as met, so with A under B and B under A a walk from A visits B once
    // and stops.
    QSet<QString> seen{node.key()};
    const AssetControlScope* at = &node;
    while (at->parentId() && !at->parentKey().isEmpty()) {
        const QString parentKey = at->parentKey();
        const AssetControlScope* parent = nodes.value(parentKey);
        if (!parent || seen.contains(parentKey))
            return;
        seen.insert(parentKey);
        visit(parentKey);
        at = parent;
    }
}

QString lowerLabel(const AssetControlScope& node)
{
    return node.label().toLower();
}

} // namespace

// Builds the rows on demand and keeps them until the key changes or they are marked dirty. The
// result refers to the stored list, which a later build refills in place.
const QList<AssetControlHierarchyRow>& AssetControlWorkspace::hierarchyRows() const
{
    const QList<AssetControlScope>& nodes = scopeNodes();
    // The key covers the node list and the chosen scope only. Expansion and the filter text are
    // not in it, so whatever changes those must call rowsDirty().
    const RowsKey key{m_bootstrap ? m_scopeNodesSerial : 0, m_scope.key()};
    if (m_rowsKey == key)
        return m_rows;
    m_rowsKey = key;
    ++m_rowBuilds;
    m_rows.clear();

    NodeIndex index;
    index.reserve(nodes.size());
    for (const AssetControlScope& node : nodes)
        index.insert(node.key(), &node);

    // Opens the way to a newly chosen scope once, so a parent folded afterwards stays folded. If
    // the scope is not among the nodes yet, it is not marked as revealed and a later build tries
    // again.
    if (m_lastRevealed != m_scope.key() && index.contains(m_scope.key())) {
        m_lastRevealed = m_scope.key();
        walkShownAncestors(index, *index.value(m_scope.key()), [this](const QString& up) { m_expanded.insert(up); });
    }

    QList<const AssetControlScope*> roots;
    QHash<QString, QList<const AssetControlScope*>> children;
    for (const AssetControlScope& node : nodes) {
        // A node whose parent is not shown becomes a root, so hiding a parent does not hide what
        // lies below it.
        if (!node.parentKey().isEmpty() && index.contains(node.parentKey()))
            children[node.parentKey()].append(&node);
        else
            roots.append(&node);
    }

    const QString filter = m_hierarchyFilter.trimmed().toLower();
    QSet<QString> matches;
    QSet<QString> leads;
    // Matches carry the text themselves; leads are their ancestors, needed to reach them. With
    // Region above Site North and Site South, the filter "north" gives Site North as the match and
    // Region as the lead.
    if (!filter.isEmpty()) {
        for (const AssetControlScope& node : nodes) {
            if (lowerLabel(node).contains(filter)) {
                matches.insert(node.key());
                walkShownAncestors(index, node, [&leads](const QString& up) { leads.insert(up); });
            }
        }
    }

    const auto byLabel = [](const AssetControlScope* a, const AssetControlScope* b) {
        return lowerLabel(*a) < lowerLabel(*b);
    };
    // An explicit stack, children pushed in reverse, so the rows come out depth first in order.
    struct Visit
    {
        const AssetControlScope* node;
        int depth;
        // While set, the row must be a match or a lead. It is cleared below a match that leads to
        // no other, so everything under that node can be browsed.
        bool filtered;
    };
    std::stable_sort(roots.begin(), roots.end(), byLabel);
    QList<Visit> stack;
    for (auto root = roots.crbegin(); root != roots.crend(); ++root)
        stack.append({*root, 0, !filter.isEmpty()});
    QSet<QString> emitted;
    while (!stack.isEmpty()) {
        const Visit at = stack.takeLast();
        const QString& nodeKey = at.node->key();
        if (at.filtered && !matches.contains(nodeKey) && !leads.contains(nodeKey))
            continue;
        // Guards against a key that occurs twice in the node list, which would otherwise give two
        // rows and repeat the children.
        if (emitted.contains(nodeKey))
            continue;
        emitted.insert(nodeKey);
        QList<const AssetControlScope*> below = children.value(nodeKey);
        const bool expanded = m_expanded.contains(nodeKey);
        // The last value is the stored expansion, even where the filter opens the node regardless
        // of it.
        m_rows.append({*at.node, at.depth, !below.isEmpty(), expanded});
        // A lead is opened even if folded, and its children stay filtered: Region shows Site North
        // but not Site South. Any other node shows its children only when expanded.
        bool childrenFiltered = false;
        if (at.filtered && leads.contains(nodeKey))
            childrenFiltered = true;
        else if (!expanded)
            continue;
        std::stable_sort(below.begin(), below.end(), byLabel);
        for (auto child = below.crbegin(); child != below.crend(); ++child)
            stack.append({*child, at.depth + 1, childrenFiltered});
    }
    return m_rows;
}

void AssetControlWorkspace::setExpanded(const QString& key, bool expanded)
{
    // Nothing is rebuilt or signalled when the state is already the wanted one.
    if (m_expanded.contains(key) == expanded)
        return;
    if (expanded)
        m_expanded.insert(key);
    else
        m_expanded.remove(key);
    rowsDirty();
    emit dataChanged();
}

void AssetControlWorkspace::setHierarchyFilter(const QString& text)
{
    if (m_hierarchyFilter == text)
        return;
    m_hierarchyFilter = text;
    rowsDirty();
    emit dataChanged();
}

bool AssetControlWorkspace::searchMatches(const QString& text) const
{
    // Trimmed and lowered just as in hierarchyRows(), so both agree on what matches; a blank
    // filter matches everything.
    const QString filter = m_hierarchyFilter.trimmed().toLower();
    return filter.isEmpty() || text.toLower().contains(filter);
}

QCoro::Task<> AssetControlWorkspace::changeHierarchyVisibility(Visibility visibility)
{
    if (!isActive() || !m_bootstrap || !m_bootstrap->features.hierarchyVisibility || visibility == m_visibility)
        co_return;
    m_searchTimer->stop();
    m_revealDestination = false;
    m_visibility = visibility;
    m_savedVisibility = visibility;
    // Judged by the bootstrap at hand, before initialize() reads the new one, so the load does not
    // start with a scope the new setting hides.
    if (m_scope != AssetControlScope::all() && !visibility.visibleScopes(m_bootstrap->scopes).contains(m_scope))
        showWholeFleet();
    dropSelection();
    emit filtersChanged();
    saveViewPreferences();
    reportDestination();
    co_await initialize();
}

QCoro::Task<> AssetControlWorkspace::clearFilters()
{
    m_searchTimer->stop();
    m_searchText.clear();
    // Must be read before the visibility is reset below. The bootstrap depends on the visibility,
    // so a changed one needs the full load; otherwise reading the list again is enough.
    const bool restart = !m_visibility.isDefault();
    m_revealDestination = false;
    m_visibility = Visibility();
    m_savedVisibility = Visibility();
    m_scope = AssetControlScope::all();
    m_category = QStringLiteral("all");
    // The cleared state shows active assets, not all of them; showEveryAsset() is the one that
    // lifts the status filter.
    m_status = AssetControlStatus::active;
    m_favouritesOnly = false;
    m_detailOpen = false;
    emit filtersChanged();
    emit selectionChanged();
    saveViewPreferences();
    if (restart)
        co_await initialize();
    else
        co_await loadList();
}

// Leaves the visibility and the favourites filter as they are and loads nothing, so the caller has
// to read the list.
void AssetControlWorkspace::showEveryAsset()
{
    m_searchTimer->stop();
    m_searchText.clear();
    m_scope = AssetControlScope::all();
    m_category = QStringLiteral("all");
    m_status = AssetControlStatus::all;
    emit filtersChanged();
    saveViewPreferences();
}

AssetControlWorkspace::ViewFields AssetControlWorkspace::viewSettings() const
{
    if (m_viewPreferences)
        return m_viewPreferences->fields();
    ViewFields initial;
    initial.tableColumns = assetControlInitialFleetColumns();
    initial.showInspector = true;
    return initial;
}

void AssetControlWorkspace::changeView(const std::function<void(ViewFields&)>& change)
{
    // The change works on a copy, which starts from the initial columns and a shown inspector when
    // no preferences are stored yet.
    ViewFields fields = viewSettings();
    change(fields);
    // The filters are the workspace's own; only the view members are taken.
    m_showInspector = fields.showInspector;
    m_viewPreferences = AssetControlViewPreferences(std::move(fields));
    emit viewChanged();
    saveViewPreferences();
}

QString AssetControlWorkspace::effectiveMode() const
{
    const QString mode = viewSettings().hierarchyMode;
    // The stored mode is left alone, so the categories come back once the bootstrap offers them.
    if (mode == QLatin1String("categories") && (!m_bootstrap || !m_bootstrap->features.categories))
        return QStringLiteral("tree");
    return mode;
}

QString AssetControlWorkspace::scopeLabel() const
{
    if (m_scope == AssetControlScope::all())
        return m_favouritesOnly ? QStringLiteral("Favourites") : QStringLiteral("All assets");
    // The loaded node's label is preferred; the scope's own is used before the bootstrap arrives
    // or when the node is not in it.
    if (m_bootstrap)
        for (const AssetControlScope& node : m_bootstrap->scopes)
            if (node == m_scope)
                return node.label();
    return m_scope.label();
}

QString AssetControlWorkspace::webPath() const
{
    const QString path = QStringLiteral("/asset-control-2/");
    if (m_scope == AssetControlScope::all())
        return path;
    // A scope of type "site" with id "7" gives "/asset-control-2/?scope=site&id=7"; a scope
    // without an id gives an empty one.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("scope"), m_scope.type());
    query.addQueryItem(QStringLiteral("id"), m_scope.id().value_or(QString()));
    return path + u'?' + query.toString(QUrl::FullyEncoded);
}

bool AssetControlWorkspace::management() const
{
    return m_bootstrap && m_bootstrap->features.management && m_repository;
}

} // namespace vantorel
