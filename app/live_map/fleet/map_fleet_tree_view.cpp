/*
 * Turns the fleet tree into a flat list model and remembers which branches are open. Each input
 * replaces the tree, restores stored branch flags when the storage or its key changed, and then
 * flattens the visible part of the tree into rows. Those rows hold plain pointers into the tree,
 * which the input keeps alive, so they have to be rebuilt with every new input before anything
 * reads them. Presses come back as node keys: they are looked up in the current tree and either
 * change an expansion flag, which rebuilds and saves, or go out as a signal for the owner to act
 * on.
 */
#include "live_map/fleet/map_fleet_tree_view.h"

#include "core/isolated_text.h"
#include "live_map/fleet/map_fleet_flashing_rows.h"

#include <QSet>
#include <QVariantMap>

#include <utility>

namespace vantorel {

namespace {

// An absent or non-map value converts to an empty map and so yields no flags, which lets restore()
// look up an entry without checking that it exists.
QHash<QString, bool> flagsOf(const QVariant& value)
{
    QHash<QString, bool> flags;
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().typeId() == QMetaType::Bool)
            flags.insert(it.key(), it.value().toBool());
    }
    return flags;
}

QVariantMap mapOf(const QHash<QString, bool>& flags)
{
    QVariantMap map;
    for (auto it = flags.begin(); it != flags.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// A stored value counts only as a map of maps of booleans.
bool isStoredExpansion(const QVariant& value)
{
    // The type is checked before toMap() because a failed conversion gives an empty map, which
    // would pass as valid.
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantMap)
            return false;
        const QVariantMap inner = it.value().toMap();
        for (const QVariant& flag : inner) {
            // One wrong flag rejects the whole value: with "expanded" holding {"client:7": true}
            // and "search" holding {"client:7": 1}, nothing is restored from either.
            if (flag.typeId() != QMetaType::Bool)
                return false;
        }
    }
    return true;
}

QString typeName(MapFleetTreeNodeType type)
{
    switch (type) {
    case MapFleetTreeNodeType::client:
        return QStringLiteral("client");
    case MapFleetTreeNodeType::customer:
        return QStringLiteral("customer");
    case MapFleetTreeNodeType::site:
        return QStringLiteral("site");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so the compiler
    // can warn when a new type is not handled.
    return {};
}

} // namespace

// The id check is what allows pressExpand() and tapNode() to dereference node.id() without testing
// it again.
bool mapFleetTreeNodeNeedsLoading(const MapFleetTreeNode& node)
{
    return !node.isLoaded() && node.id().has_value();
}

MapFleetTreeView::MapFleetTreeView(QObject* parent)
    : QAbstractListModel(parent)
{ }

void MapFleetTreeView::setInput(MapFleetTreeViewInput input)
{
    // Compared before the new input overwrites the old one. Branches opened or closed during a
    // search are dropped when it ends, so the next search starts from its own default.
    const bool searchEnded = m_input.searching && !input.searching;
    m_input = std::move(input);
    if (searchEnded)
        m_search.clear();
    // The restored key is optional and starts unset, so the first input always restores, even with
    // an empty storage key. Later inputs with the same key and storage skip the read and keep the
    // flags in memory.
    if (m_restoredKey != m_input.storageKey || m_restoredFrom != m_input.storage)
        restore();
    flatten();
}

void MapFleetTreeView::restore()
{
    // Noted before the early returns, so a missing storage or a rejected value is not tried again
    // on each input.
    m_restoredKey = m_input.storageKey;
    m_restoredFrom = m_input.storage;
    if (!m_input.storage)
        return;
    const QVariant stored = m_input.storage->read(m_input.storageKey);
    if (!isStoredExpansion(stored))
        return;
    const QVariantMap map = stored.toMap();
    const QHash<QString, bool> expanded = flagsOf(map.value(QStringLiteral("expanded")));
    const QHash<QString, bool> search = flagsOf(map.value(QStringLiteral("search")));
    for (auto it = expanded.begin(); it != expanded.end(); ++it)
        m_expanded.insert(it.key(), it.value());
    for (auto it = search.begin(); it != search.end(); ++it)
        m_search.insert(it.key(), it.value());
}

void MapFleetTreeView::save() const
{
    if (!m_input.storage)
        return;
    // Both maps are written together under one key, in the shape isStoredExpansion() accepts;
    // changing that shape here means changing it there too.
    m_input.storage->write(
        m_input.storageKey,
        QVariantMap{{QStringLiteral("expanded"), mapOf(m_expanded)}, {QStringLiteral("search"), mapOf(m_search)}});
}

// A flag the user set wins over the default. Without one, a search opens every loaded branch so
// that matches show, while browsing opens clients and leaves customers and sites closed.
bool MapFleetTreeView::isExpanded(const MapFleetTreeNode& node) const
{
    if (!node.isLoaded())
        return false;
    const QHash<QString, bool>& expansions = m_input.searching ? m_search : m_expanded;
    const auto entry = expansions.constFind(node.key());
    if (entry != expansions.cend())
        return *entry;
    return m_input.searching || node.type() == MapFleetTreeNodeType::client;
}

void MapFleetTreeView::setBlinkOn(bool on)
{
    // Branch rows hand over a null asset, as they have no status dot. The flashing rows are kept
    // between phases and stay valid only until flatten() resets them.
    const std::vector<int>* flashing = mapFleetBlinkPhase(
        m_input.blinkOn, on, m_flashingRows, m_rows.size(), [this](qsizetype row) { return m_rows.at(row).asset; },
        m_input.statusColour);
    if (!flashing)
        return;
    const QList<int> roles{StatusColourRole};
    forEachMapFleetRowRun(*flashing, [&](int first, int last) { emit dataChanged(index(first), index(last), roles); });
}

void MapFleetTreeView::flatten()
{
    // These are row numbers, so they mean nothing once the rows are rebuilt.
    m_flashingRows.reset();
    QList<Row> rows;
    // Sets the earlier rows aside and leaves m_rows empty for append() to fill.
    std::swap(rows, m_rows);
    if (m_input.tree) {
        for (const auto& root : m_input.tree->roots())
            append(*root, 0);
    }
    QStringList keys;
    keys.reserve(m_rows.size());
    // The prefix keeps an asset id from ever equalling a branch key. Pointers can't be compared
    // instead, since a rebuilt tree has new nodes for the same branches.
    for (const Row& row : std::as_const(m_rows))
        keys.append(row.asset ? u'a' + row.asset->assetId() : u'n' + row.node->key());
    // The same rows are read again rather than reset, so the list keeps its scroll position.
    if (keys == m_rowKeys && !m_rows.isEmpty()) {
        // All roles are announced, because labels, counts or the expanded state may differ
        // although the keys match. An empty list takes the other path, as it has no first or last
        // row to name.
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    } else {
        // The earlier rows may point into a tree that is gone: none is read while resetting.
        std::swap(rows, m_rows);
        m_rows.clear();
        beginResetModel();
        m_rows = std::move(rows);
        m_rowKeys = std::move(keys);
        endResetModel();
    }
    emit changed();
}

// Walks depth first, so a branch is followed directly by its visible descendants. An open client,
// customer and site get depths 0, 1 and 2, and the site's assets depth 3. A closed branch adds
// just its own row.
void MapFleetTreeView::append(const MapFleetTreeNode& node, int depth)
{
    m_rows.append({&node, nullptr, depth});
    if (!isExpanded(node))
        return;
    for (const auto& child : node.children())
        append(*child, depth + 1);
    for (const LiveMapAsset& asset : node.assets())
        m_rows.append({nullptr, &asset, depth + 1});
}

int MapFleetTreeView::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MapFleetTreeView::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    if (row.asset) {
        switch (role) {
        case KindRole:
            return QStringLiteral("asset");
        case KeyRole:
        case AssetIdRole:
            return row.asset->assetId();
        case IndentRole:
            // An asset under a site has depth 3 and gets 6 * 3 = 18, the cap.
            return std::min(6 * row.depth, 18);
        case TileRole:
            return m_input.assetTile ? m_input.assetTile(*row.asset) : QVariantMap();
        case StatusColourRole:
            return m_input.statusColour ? m_input.statusColour(*row.asset, m_input.blinkOn) : QColor(Qt::transparent);
        default:
            return {};
        }
    }
    const MapFleetTreeNode& node = *row.node;
    const bool needsLoad = mapFleetTreeNodeNeedsLoading(node);
    const QStringList& ids = node.assetIds();
    // Counted as a set, so an asset id listed twice counts once: the ids a, b, a give 2.
    const qsizetype count = QSet<QString>(ids.begin(), ids.end()).size();
    switch (role) {
    case KindRole:
        return QStringLiteral("node");
    case KeyRole:
        return node.key();
    case TitleRole:
        return node.label();
    case NodeTypeRole:
        return typeName(node.type());
    case IndentRole:
        // Clients, customers and sites get 0, 12 and 24.
        return std::min(12 * row.depth, 24);
    case ExpandedRole:
        return isExpanded(node);
    case NeedsLoadRole:
        return needsLoad;
    case CountTextRole:
        return needsLoad ? QStringLiteral("Load") : QString::number(count);
    case ActiveRole:
        // With no active key the optional is empty and equals no node key, so no row is active.
        return m_input.activeNodeKey == node.key();
    case AccessibleNameRole:
        if (needsLoad)
            return node.label() + QStringLiteral(", load client");
        return QStringLiteral("%1, %2 %3")
            .arg(node.label(), QString::number(count), count == 1 ? QStringLiteral("asset") : QStringLiteral("assets"));
    case StatusColourRole:
        return QColor(Qt::transparent);
    case ExpandTipRole:
        if (needsLoad)
            return QStringLiteral("Load ") + isolatedText(node.label());
        return (isExpanded(node) ? QStringLiteral("Collapse ") : QStringLiteral("Expand "))
            + isolatedText(node.label());
    default:
        return {};
    }
}

QHash<int, QByteArray> MapFleetTreeView::roleNames() const
{
    return {
        {KindRole, "kind"},           {KeyRole, "key"},
        {TitleRole, "title"},         {NodeTypeRole, "nodeType"},
        {IndentRole, "indent"},       {ExpandedRole, "expanded"},
        {NeedsLoadRole, "needsLoad"}, {CountTextRole, "countText"},
        {ActiveRole, "active"},       {AccessibleNameRole, "accessibleName"},
        {ExpandTipRole, "expandTip"}, {AssetIdRole, "assetId"},
        {TileRole, "tile"},           {StatusColourRole, "statusColour"},
    };
}

// The key is looked up in the current tree, so a press on a branch that has since gone does
// nothing.
void MapFleetTreeView::pressExpand(const QString& key)
{
    const MapFleetTreeNode* node = m_input.tree ? m_input.tree->nodeForKey(key) : nullptr;
    if (!node)
        return;
    if (mapFleetTreeNodeNeedsLoading(*node)) {
        emit loadClientRequested(*node->id());
        return;
    }
    QHash<QString, bool>& expansions = m_input.searching ? m_search : m_expanded;
    // Stores the opposite of what is shown, not of what is stored: the first press on a loaded
    // client while browsing finds no flag, sees the default of open and stores false.
    expansions.insert(key, !isExpanded(*node));
    flatten();
    save();
}

void MapFleetTreeView::tapNode(const QString& key)
{
    const MapFleetTreeNode* node = m_input.tree ? m_input.tree->nodeForKey(key) : nullptr;
    if (!node)
        return;
    if (mapFleetTreeNodeNeedsLoading(*node))
        emit loadClientRequested(*node->id());
    else
        emit scopeRequested(node->key(), node->label());
}

} // namespace vantorel
