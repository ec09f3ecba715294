/*
 * Turns a workspace's nodes, counts, filters and view mode into the row lists and texts a
 * hierarchy panel binds to. Each refresh first updates the lookup tables, then the keys a search
 * holds open, then the lists of the presentation in force, so later steps can rely on earlier
 * ones. Taps go the other way: they are written to the workspace rather than into the lists, which
 * follow at the next refresh. Whether the category section is open and which node was expanded
 * last are kept here.
 */
#include "asset_control/ui/asset_control_hierarchy_state.h"

#include "asset_control/asset_control_workspace.h"

namespace vantorel {

namespace {

constexpr int hierarchySearchLimit = 80;

int treeLevelOf(const QString& type)
{
    if (type == QLatin1String("customer"))
        return 1;
    if (type == QLatin1String("site"))
        return 2;
    return 0;
}

QString categoryCountText(const std::optional<qint64>& count)
{
    return count ? QString::number(*count) : QString();
}

} // namespace

// The list models are made once and live as long as this object, since QML reads them through
// constant properties; later changes go into them with setRows().
AssetControlHierarchyState::AssetControlHierarchyState(QObject* parent)
    : AssetControlWorkspaceView({&AssetControlWorkspace::dataChanged, &AssetControlWorkspace::filtersChanged,
                                 &AssetControlWorkspace::viewChanged, &AssetControlWorkspace::statusChanged},
                                parent)
    , m_tree(std::make_unique<AssetControlTreeRows>())
    , m_treeCategories(std::make_unique<AssetControlCategoryRows>())
    , m_categoryRows(std::make_unique<AssetControlCategoryRows>())
    , m_columns(std::make_unique<AssetControlHierarchyColumns>())
    , m_drillCrumbs(std::make_unique<AssetControlCrumbs>())
    , m_drillRows(std::make_unique<AssetControlListRows>())
{ }

AssetControlHierarchyState::~AssetControlHierarchyState() = default;

QString AssetControlHierarchyState::mode() const
{
    return workspace() ? workspace()->effectiveMode() : QStringLiteral("tree");
}

// Writes to the workspace alone: searchText() returns m_search, which refresh() copies back from
// the workspace's filter.
void AssetControlHierarchyState::setSearchText(const QString& text)
{
    if (!workspace())
        return;
    // The field holds 80 characters; a longer paste is cut as the field would cut it.
    workspace()->setHierarchyFilter(text.left(hierarchySearchLimit));
}

QString AssetControlHierarchyState::searchHint() const
{
    const QString shown = mode();
    if (shown == QLatin1String("list"))
        return QStringLiteral("Search this list…");
    if (shown == QLatin1String("categories"))
        return QStringLiteral("Search categories…");
    return QStringLiteral("Search hierarchy…");
}

bool AssetControlHierarchyState::allSelected() const
{
    return workspace() && workspace()->scope() == AssetControlScope::all();
}

bool AssetControlHierarchyState::categoriesOffered() const
{
    return workspace() && workspace()->bootstrap() && workspace()->bootstrap()->features.categories;
}

bool AssetControlHierarchyState::categoryFiltered() const
{
    return workspace() && workspace()->category() != QLatin1String("all");
}

// Until the section is first toggled, m_categoriesOpen is empty and the section follows the
// filter: open with a category chosen, shut with "all". After that the stored choice wins,
// whatever the filter.
bool AssetControlHierarchyState::categoriesOpen() const
{
    return m_categoriesOpen.value_or(categoryFiltered());
}

AssetControlListRows* AssetControlHierarchyState::columnRows(int index) const
{
    return index >= 0 && index < int(m_columnRows.size()) ? m_columnRows.at(index).get() : nullptr;
}

void AssetControlHierarchyState::chooseScope(const QString& key)
{
    if (!workspace())
        return;
    // The key is looked up among the nodes of the last refresh. One that is not found is dropped,
    // unless it is the key of the whole fleet.
    const AssetControlScope* node = m_tables.node(key);
    if (!node && key != AssetControlScope::all().key())
        return;
    auto change = workspace()->changeScope(node ? *node : AssetControlScope::all());
    Q_UNUSED(change)
}

void AssetControlHierarchyState::chooseCategory(const QString& id)
{
    if (!workspace())
        return;
    auto change = workspace()->changeCategory(id);
    Q_UNUSED(change)
}

void AssetControlHierarchyState::toggleExpanded(const QString& key)
{
    if (!workspace() || m_held.contains(key))
        return;
    if (workspace()->expandedKeys().contains(key)) {
        workspace()->setExpanded(key, false);
        return;
    }
    // Set before the workspace is told, so a refresh set off by setExpanded() already marks the
    // new children. The new generation gives them tokens claimGrow() has not seen, so reopening a
    // node lets its rows grow in again.
    m_growParentKey = key;
    ++m_growGeneration;
    workspace()->setExpanded(key, true);
}

void AssetControlHierarchyState::toggleCategories()
{
    // Negates what is shown, not what is stored: with a filter set and nothing stored the section
    // is open, so the first toggle stores false. The choice is not workspace data, so refresh() is
    // called here.
    m_categoriesOpen = !categoriesOpen();
    refresh();
}

void AssetControlHierarchyState::collapse()
{
    if (workspace())
        workspace()->changeView([](AssetControlWorkspace::ViewFields& fields) { fields.hierarchyVisible = false; });
}

bool AssetControlHierarchyState::claimGrow(const QString& token)
{
    if (token.isEmpty() || m_grown.contains(token))
        return false;
    m_grown.insert(token);
    return true;
}

AssetControlListRow AssetControlHierarchyState::listRow(const AssetControlScope& node, bool onPath,
                                                        bool withTotals) const
{
    AssetControlListRow row;
    row.nodeKey = node.key();
    row.type = node.type();
    row.label = node == AssetControlScope::all() ? QStringLiteral("All assets") : node.label();
    row.totals = withTotals ? m_tables.totals(node.key()) : QString();
    row.onPath = onPath;
    // The whole-fleet row does not offer to open, though root nodes are filed under a key of their
    // own in the tables.
    row.opens = node != AssetControlScope::all() && m_tables.hasChildren(node.key());
    row.selected = workspace() && workspace()->scope() == node;
    return row;
}

void AssetControlHierarchyState::refresh()
{
    if (!workspace()) {
        m_search.clear();
        m_held.clear();
        m_heldBuild = -1;
        m_tree->setRows({});
        m_columns->setRows({});
        m_drillCrumbs->setRows({});
        m_drillRows->setRows({});
        m_treeCategories->setRows({});
        m_categoryRows->setRows({});
        emit changed();
        return;
    }
    AssetControlWorkspace& ws = *workspace();
    const bool favourites = ws.favouritesOnly();
    // Must come first: the search, the paths and the totals below read these tables.
    m_tables.update(ws.scopeNodes(), favourites ? ws.favouriteCounts() : ws.hierarchyCounts(), favourites, ws.status());
    // The held keys depend on both the nodes and the search text, so either change recomputes
    // them; a change of counts, status or selection alone reuses them.
    const bool nodesRebuilt = m_tables.childrenBuilds() != m_heldBuild;
    if (nodesRebuilt || ws.hierarchyFilter() != m_search) {
        m_search = ws.hierarchyFilter();
        m_held = m_tables.searchOpenKeys(m_search);
        m_heldBuild = m_tables.childrenBuilds();
    }
    // Matching uses the trimmed, lower-case form, while m_search keeps the text as typed for the
    // field: " North " is matched as "north".
    const QString lowered = m_search.trimmed().toLower();
    m_allSubtitle = m_tables.allScopeSubtitle();

    // Only the presentation in force is kept current; choosing another refreshes it.
    const QString shown = mode();
    if (shown == QLatin1String("columns"))
        refreshColumns(lowered);
    else if (shown == QLatin1String("list"))
        refreshDrill(lowered);
    else if (shown == QLatin1String("tree"))
        refreshTree(lowered);
    refreshCategories(lowered);
    emit changed();
}

void AssetControlHierarchyState::refreshTree(const QString& lowered)
{
    AssetControlWorkspace& ws = *workspace();
    const QList<AssetControlHierarchyRow>& rows = ws.hierarchyRows();
    const QSet<QString>& held = m_held;
    const QSet<QString>& expanded = ws.expandedKeys();
    // Stays -1 when nothing has been expanded yet or the node is no longer among the rows; then no
    // row gets a grow index or token.
    qsizetype growFrom = -1;
    if (m_growParentKey)
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows.at(i).scope.key() == *m_growParentKey) {
                growFrom = i;
                break;
            }
    QList<AssetControlTreeRow> shown;
    shown.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AssetControlScope& node = rows.at(i).scope;
        AssetControlTreeRow row;
        row.nodeKey = node.key();
        row.type = node.type();
        row.label = node.label();
        row.subtitle = m_tables.totals(node.key());
        row.level = treeLevelOf(node.type());
        row.expandable = rows.at(i).hasChildren;
        row.held = held.contains(row.nodeKey);
        // The two sources are kept apart, so clearing the search shuts the rows it alone held open
        // and keeps those the user expanded.
        row.open = row.held || expanded.contains(row.nodeKey);
        row.selected = node == ws.scope();
        if (growFrom >= 0 && node.parentKey() == *m_growParentKey) {
            // An offset from the parent's row: with the parent at row 4, the child at row 5 gets 5
            // - 4 - 1 = 0 and one at row 8 gets 3, counting rows of any open subtree in between.
            row.growIndex = int(i - growFrom - 1);
            row.growToken = QStringLiteral("grow-%1-").arg(m_growGeneration) + row.nodeKey;
        }
        shown.append(std::move(row));
    }
    m_tree->setRows(shown);
    const QString typed = m_search.trimmed();
    m_treeEmpty = shown.isEmpty() && !lowered.isEmpty()
        ? QStringLiteral("No clients, customers or sites match “%1”.").arg(typed)
        : QString();
}

void AssetControlHierarchyState::refreshCategories(const QString& lowered)
{
    AssetControlWorkspace& ws = *workspace();
    const std::optional<AssetControlCategories>& categories = ws.categories();
    const auto rowOf = [&ws](const QString& id, const QString& label, const std::optional<qint64>& count) {
        AssetControlCategoryRow row;
        row.nodeKey = id;
        row.label = label;
        row.count = categoryCountText(count);
        row.selected = ws.category() == id;
        return row;
    };
    // These two rows are there before the categories have loaded, with blank counts, and a search
    // does not remove them.
    QList<AssetControlCategoryRow> fixed{
        rowOf(QStringLiteral("all"), QStringLiteral("All categories"),
              categories ? std::optional<qint64>(categories->allCount) : std::nullopt),
        rowOf(QStringLiteral("uncategorised"), QStringLiteral("Uncategorised"),
              categories ? std::optional<qint64>(categories->uncategorisedCount) : std::nullopt)};
    QList<AssetControlCategoryRow> every = fixed;
    QList<AssetControlCategoryRow> searched = fixed;
    if (categories)
        for (const AssetControlCategory& category : categories->items) {
            const AssetControlCategoryRow row = rowOf(category.id, category.name, category.count);
            every.append(row);
            if (category.name.toLower().contains(lowered))
                searched.append(row);
        }
    // The tree's list ignores the search, and is empty while the section is closed or the feature
    // is off.
    m_treeCategories->setRows(categoriesOffered() && categoriesOpen() ? every : QList<AssetControlCategoryRow>());
    m_categoryRows->setRows(searched);
    m_categoriesNote = categories      ? QString()
        : ws.metadataError().isEmpty() ? QStringLiteral("Loading categories…")
                                       : ws.metadataError();
}

void AssetControlHierarchyState::refreshColumns(const QString& lowered)
{
    const AssetControlScope& scope = workspace()->scope();
    const QList<AssetControlHierarchyTables::Column> columns = m_tables.columns(scope);
    const QList<const AssetControlScope*> path = m_tables.scopePath(scope);
    // Models are added but not removed, so the model for a given depth stays the same object and
    // the pointers handed out in the column rows stay valid when the path gets shorter.
    while (m_columnRows.size() < size_t(columns.size()))
        m_columnRows.push_back(std::make_unique<AssetControlListRows>());
    QList<AssetControlHierarchyColumn> shown;
    for (qsizetype depth = 0; depth < columns.size(); ++depth) {
        QList<AssetControlListRow> rows;
        if (depth == 0)
            rows.append(listRow(AssetControlScope::all(), false, false));
        // The path entry at this depth is the node chosen in this column. With a customer selected
        // below a client, the client is marked in column 0 and the customer in column 1; column 2
        // lies past the path and marks nothing.
        for (const AssetControlScope* node : columns.at(depth).nodes)
            if (m_tables.matches(node, lowered))
                rows.append(listRow(*node, depth < path.size() && path.at(depth)->key() == node->key(), false));
        m_columnRows.at(depth)->setRows(rows);
        shown.append({QStringLiteral("column-%1").arg(depth), columns.at(depth).header, m_columnRows.at(depth).get()});
    }
    m_columns->setRows(shown);
}

void AssetControlHierarchyState::refreshDrill(const QString& lowered)
{
    // For a node without children this is the level of its siblings, so tapping a leaf keeps the
    // list and moves the selection within it.
    const AssetControlHierarchyTables::DrillLevel level = m_tables.drill(workspace()->scope());
    QList<AssetControlCrumb> crumbs{{AssetControlScope::all().key(), QStringLiteral("All")}};
    for (const AssetControlScope* node : level.path)
        crumbs.append({node->key(), node->label()});
    m_drillCrumbs->setRows(crumbs);
    QList<AssetControlListRow> rows;
    for (const AssetControlScope* node : level.rows)
        if (m_tables.matches(node, lowered))
            rows.append(listRow(*node, false, true));
    m_drillRows->setRows(rows);
    // Tells a search without a match from a level with nothing below it; the second text names
    // that level.
    if (!rows.isEmpty())
        m_drillEmpty.clear();
    else if (!lowered.isEmpty())
        m_drillEmpty = QStringLiteral("Nothing here matches “%1”.").arg(m_search.trimmed());
    else
        m_drillEmpty = QStringLiteral("Nothing below %1.").arg(level.level.label());
}

} // namespace vantorel
