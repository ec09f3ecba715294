/*
 * Keeps a window's panes and splits as an immutable binary tree and answers queries by walking it.
 * An edit looks up the pane or split concerned, builds a new tree that shares the untouched nodes,
 * stores it with setRoot(), corrects the focused pane id and then emits changed(). Calls that
 * would alter nothing return early without a signal. The same tree is turned into rectangles by
 * layout() and into JSON by snapshot(), and fromSnapshot() rebuilds a controller from that JSON
 * with fresh pane and split ids.
 */
#include "desktop/workspace_layout_controller.h"

#include "desktop/workspace_format_exception.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vantorel {

// One tree node, either a pane or a split, with isPane telling which group of fields counts. Nodes
// are reached through pointers to const once built, so old and new trees can share them; to change
// one, copy it and replace it.
struct WorkspaceLayoutController::Node
{
    bool isPane = true;
    QString id;
    // pane
    QStringList tabs;
    // Empty only while the pane has no tabs; otherwise it names one of them. Each edit that
    // changes the tabs has to keep this true.
    std::optional<QString> selected;
    // split
    WorkspaceAxis axis = WorkspaceAxis::Horizontal;
    double ratio = 0.5;
    // Both children are set in a finished split. An edit that empties one side puts the other in
    // the split's place instead of keeping a null child.
    NodePtr first;
    NodePtr second;

    WorkspacePane asPane() const { return WorkspacePane{id, tabs, selected}; }
};

namespace {

// Limits applied when a saved layout is decoded. The root has depth 0, so a pane can lie under at
// most eight splits, which bounds a layout to 2^8 = 256 panes.
constexpr int maxDepth = 8;
constexpr int maxPaneTabs = 100;
constexpr int maxPaneIdLength = 128;

// Turns an optional position into a valid insertion index: none appends, and out-of-range values
// go to the nearest end. With length 2, -3 gives 0 and 9 gives 2.
int insertionIndex(std::optional<int> index, int length)
{
    if (!index)
        return length;
    return std::clamp(*index, 0, length);
}

} // namespace

WorkspaceLayoutController::NodePtr WorkspaceLayoutController::makePane(QString id, QStringList tabs,
                                                                       std::optional<QString> selected)
{
    auto node = std::make_shared<Node>();
    node->isPane = true;
    node->id = std::move(id);
    node->tabs = std::move(tabs);
    node->selected = std::move(selected);
    return node;
}

// Refuses empty and repeated ids because the lookups take the first pane that contains a tab, so
// an id must occur once in the whole tree. The first tab starts selected, and without tabs the
// root is an empty pane.
WorkspaceLayoutController::WorkspaceLayoutController(const QStringList& tabIds, QObject* parent)
    : QObject(parent)
{
    QSet<QString> seen;
    for (const QString& id : tabIds) {
        if (id.isEmpty() || seen.contains(id))
            throw std::invalid_argument("tabIds: Expected unique tab IDs.");
        seen.insert(id);
    }
    const QString paneId = newPaneId();
    m_root = makePane(paneId, tabIds, tabIds.isEmpty() ? std::nullopt : std::optional<QString>(tabIds.first()));
    m_focusedPaneId = paneId;
}

WorkspaceLayoutController::~WorkspaceLayoutController() = default;

// The counter only goes up, so a pane id is not reused within a controller even after its pane is
// gone. The differing prefixes keep pane and split ids apart, which replaceNode() needs as it
// matches either kind by id.
QString WorkspaceLayoutController::newPaneId()
{
    return QStringLiteral("pane-%1").arg(m_nextPane++);
}

QString WorkspaceLayoutController::newSplitId()
{
    return QStringLiteral("split-%1").arg(m_nextSplit++);
}

// Visits the first child before the second, so panes come out left to right and top to bottom.
// tabIds(), the fallback focus and the merged tab order all follow from this order.
void WorkspaceLayoutController::collectPanes(const NodePtr& node, QList<WorkspacePane>& out)
{
    if (!node)
        return;
    if (node->isPane) {
        out.append(node->asPane());
        return;
    }
    collectPanes(node->first, out);
    collectPanes(node->second, out);
}

QList<WorkspacePane> WorkspaceLayoutController::panes() const
{
    QList<WorkspacePane> out;
    collectPanes(m_root, out);
    return out;
}

int WorkspaceLayoutController::paneCount() const
{
    return int(panes().size());
}

QStringList WorkspaceLayoutController::tabIds() const
{
    QStringList out;
    for (const WorkspacePane& pane : panes())
        out.append(pane.tabs);
    return out;
}

// Returns a copy, not a view into the tree, so callers can go on using it after setRoot() has
// replaced the nodes it came from.
std::optional<WorkspacePane> WorkspaceLayoutController::paneById(const QString& paneId) const
{
    for (const WorkspacePane& pane : panes())
        if (pane.id == paneId)
            return pane;
    return std::nullopt;
}

std::optional<WorkspacePane> WorkspaceLayoutController::paneForTab(const QString& tabId) const
{
    for (const WorkspacePane& pane : panes())
        if (pane.tabs.contains(tabId))
            return pane;
    return std::nullopt;
}

WorkspacePane WorkspaceLayoutController::focusedPane() const
{
    if (auto pane = paneById(m_focusedPaneId))
        return *pane;
    // The root is never null, so there is at least one pane to fall back on.
    return panes().first();
}

bool WorkspaceLayoutController::hasPane(const QString& paneId) const
{
    return paneById(paneId).has_value();
}

// Only swaps the tree. The caller must pass a non-null root, make sure that the focused id names a
// pane in it, and emit changed() last so that listeners see both in step.
void WorkspaceLayoutController::setRoot(NodePtr root)
{
    m_root = std::move(root);
}

// Returns a tree in which the node with this id is the replacement, copying just the splits on the
// way to it. The search stops at the match, so a replacement may itself contain a node with the
// same id, as splitTab() relies on.
WorkspaceLayoutController::NodePtr WorkspaceLayoutController::replaceNode(const NodePtr& node, const QString& id,
                                                                          const NodePtr& replacement)
{
    if (node->id == id)
        return replacement;
    if (node->isPane)
        return node;
    NodePtr first = replaceNode(node->first, id, replacement);
    NodePtr second = replaceNode(node->second, id, replacement);
    // Unchanged child pointers mean the id was not below this split, so the existing node is
    // shared rather than copied.
    if (first == node->first && second == node->second)
        return node;
    auto split = std::make_shared<Node>(*node);
    split->first = std::move(first);
    split->second = std::move(second);
    return split;
}

// Removes a tab and collapses what that empties: a pane without tabs becomes null, and a split
// with one null child becomes its other child. A null result at the top means that the last tab is
// gone, which the caller must handle.
WorkspaceLayoutController::NodePtr WorkspaceLayoutController::withoutTab(const NodePtr& node, const QString& tabId)
{
    if (node->isPane) {
        const qsizetype at = node->tabs.indexOf(tabId);
        if (at < 0)
            return node;
        QStringList tabs = node->tabs;
        tabs.removeAt(at);
        if (tabs.isEmpty())
            return nullptr;
        // When the selected tab goes, its right neighbour takes over, or the new last tab if there
        // is none. From a, b, c, removing b at index 1 selects c, and removing c at index 2
        // selects b.
        std::optional<QString> selected = node->selected;
        if (selected == tabId)
            selected = tabs.at(std::min<qsizetype>(at, tabs.size() - 1));
        return makePane(node->id, std::move(tabs), std::move(selected));
    }
    NodePtr first = withoutTab(node->first, tabId);
    NodePtr second = withoutTab(node->second, tabId);
    if (!first)
        return second;
    if (!second)
        return first;
    if (first == node->first && second == node->second)
        return node;
    auto split = std::make_shared<Node>(*node);
    split->first = std::move(first);
    split->second = std::move(second);
    return split;
}

// The pointer is borrowed from the tree and stays valid only while that tree is held, so copy what
// you need before calling setRoot().
const WorkspaceLayoutController::Node* WorkspaceLayoutController::splitById(const NodePtr& node, const QString& id)
{
    if (!node || node->isPane)
        return nullptr;
    if (node->id == id)
        return node.get();
    if (const Node* found = splitById(node->first, id))
        return found;
    return splitById(node->second, id);
}

bool WorkspaceLayoutController::addTab(const QString& tabId, std::optional<int> index, std::optional<QString> paneId,
                                       bool select)
{
    if (tabId.isEmpty())
        throw std::invalid_argument("tabId: Expected a tab ID.");
    // A tab that is already open is neither moved nor selected here; selectTab() and moveTab() do
    // that.
    if (paneForTab(tabId))
        return false;
    const QString target = paneId.value_or(m_focusedPaneId);
    const auto pane = paneById(target);
    if (!pane)
        return false;
    QStringList tabs = pane->tabs;
    tabs.insert(insertionIndex(index, int(tabs.size())), tabId);
    // A pane without a selection takes the new tab even when select is false, since a pane with
    // tabs must show one. The focus still moves only when select is true.
    std::optional<QString> selected = pane->selected;
    if (select || !selected)
        selected = tabId;
    setRoot(replaceNode(m_root, target, makePane(target, tabs, selected)));
    if (select)
        m_focusedPaneId = target;
    emit changed();
    return true;
}

bool WorkspaceLayoutController::selectTab(const QString& tabId)
{
    const auto pane = paneForTab(tabId);
    if (!pane)
        return false;
    // Selecting the shown tab of an unfocused pane is still a change, because it moves the focus.
    if (pane->selected == tabId && m_focusedPaneId == pane->id)
        return false;
    setRoot(replaceNode(m_root, pane->id, makePane(pane->id, pane->tabs, tabId)));
    m_focusedPaneId = pane->id;
    emit changed();
    return true;
}

bool WorkspaceLayoutController::removeTab(const QString& tabId)
{
    const auto pane = paneForTab(tabId);
    if (!pane)
        return false;
    NodePtr root = withoutTab(m_root, tabId);
    // The last tab of the window is gone. An empty pane under the same id keeps the root non-null
    // and the focused id valid.
    if (!root)
        root = makePane(pane->id, {}, std::nullopt);
    setRoot(std::move(root));
    // Must follow setRoot(), as hasPane() looks in the current tree. The focus moves only if its
    // pane collapsed with the removed tab.
    if (!hasPane(m_focusedPaneId))
        m_focusedPaneId = panes().first().id;
    emit changed();
    return true;
}

// Moves a tab within its pane or to another one, then selects it and focuses the target. The index
// counts positions in the target without the moved tab: in a, b, c, moving a to index 1 gives b,
// a, c.
bool WorkspaceLayoutController::moveTab(const QString& tabId, const QString& paneId, std::optional<int> index)
{
    const auto from = paneForTab(tabId);
    const auto to = paneById(paneId);
    if (!from || !to)
        return false;
    if (from->id == to->id) {
        QStringList tabs = from->tabs;
        tabs.removeAll(tabId);
        tabs.insert(insertionIndex(index, int(tabs.size())), tabId);
        // Dropping a tab where it already is changes nothing only if it is also selected and its
        // pane focused; otherwise the call still has an effect.
        if (tabs == from->tabs && from->selected == tabId && m_focusedPaneId == from->id)
            return false;
        setRoot(replaceNode(m_root, from->id, makePane(from->id, tabs, tabId)));
    } else {
        // This may collapse the source pane and its split, so the target is replaced in the
        // reduced tree and not in m_root, which still holds the tab.
        NodePtr root = withoutTab(m_root, tabId);
        // The target pane survives: it holds at least its own tabs or is the other child.
        QStringList tabs = to->tabs;
        tabs.insert(insertionIndex(index, int(tabs.size())), tabId);
        setRoot(replaceNode(root, to->id, makePane(to->id, tabs, tabId)));
    }
    m_focusedPaneId = to->id;
    emit changed();
    return true;
}

// Takes the tab out of its pane, then puts a split where the target pane was, holding the target
// and a new pane with the tab. With a and b in pane-0, splitting b to the right of it gives a
// horizontal split of pane-0 with a and pane-1 with b. Returns the new pane's id, or nothing if
// the split can't be made.
std::optional<QString> WorkspaceLayoutController::splitTab(const QString& tabId, WorkspaceSplitEdge edge,
                                                           const QString& targetPaneId)
{
    const auto own = paneForTab(tabId);
    if (!own || !hasPane(targetPaneId))
        return std::nullopt;
    // Splitting a pane by its only tab would leave nothing for the other half.
    if (own->id == targetPaneId && own->tabs.size() == 1)
        return std::nullopt;
    NodePtr root = withoutTab(m_root, tabId);
    // The target cannot vanish: it is another pane, or the own pane with other tabs left.
    const auto target = [&]() -> NodePtr {
        // Looks in the reduced tree, so that when the target is the tab's own pane, the node found
        // no longer holds the tab. The std::function lets the lambda call itself.
        std::function<NodePtr(const NodePtr&)> find = [&](const NodePtr& n) -> NodePtr {
            if (!n)
                return nullptr;
            if (n->id == targetPaneId)
                return n;
            if (n->isPane)
                return nullptr;
            if (NodePtr f = find(n->first))
                return f;
            return find(n->second);
        };
        return find(root);
    }();
    // Ids are taken only after the checks have passed, so a refused split uses up no numbers.
    const QString newPane = newPaneId();
    NodePtr pane = makePane(newPane, {tabId}, tabId);
    auto split = std::make_shared<Node>();
    split->isPane = false;
    split->id = newSplitId();
    split->axis = (edge == WorkspaceSplitEdge::Left || edge == WorkspaceSplitEdge::Right) ? WorkspaceAxis::Horizontal
                                                                                          : WorkspaceAxis::Vertical;
    split->ratio = 0.5;
    // Left and Top put the new pane first, since the first child is laid out at the left or top.
    const bool newFirst = edge == WorkspaceSplitEdge::Left || edge == WorkspaceSplitEdge::Top;
    split->first = newFirst ? pane : target;
    split->second = newFirst ? target : pane;
    setRoot(replaceNode(root, targetPaneId, split));
    m_focusedPaneId = newPane;
    emit changed();
    return newPane;
}

bool WorkspaceLayoutController::focusPane(const QString& paneId)
{
    if (!hasPane(paneId) || paneId == m_focusedPaneId)
        return false;
    m_focusedPaneId = paneId;
    emit changed();
    return true;
}

// Puts the tabs of all panes into one, in tree order, under the focused pane's id and selection.
// Panes a and b, c with c selected in the focused second pane become a, b, c showing c. The splits
// and their ratios are lost.
bool WorkspaceLayoutController::mergeAll()
{
    const QList<WorkspacePane> all = panes();
    if (all.size() <= 1)
        return false;
    const WorkspacePane focused = focusedPane();
    setRoot(makePane(focused.id, tabIds(), focused.selected));
    m_focusedPaneId = focused.id;
    emit changed();
    return true;
}

bool WorkspaceLayoutController::resizeSplit(const QString& splitId, double ratio)
{
    // NaN has to be caught first, as it passes through std::clamp unchanged and would end up in
    // the tree.
    if (!std::isfinite(ratio))
        return false;
    const Node* split = splitById(m_root, splitId);
    if (!split)
        return false;
    const double clamped = std::clamp(ratio, minimumRatio, maximumRatio);
    // Compared after clamping, so dragging on past a limit emits nothing more once the ratio has
    // reached it.
    if (clamped == split->ratio)
        return false;
    auto resized = std::make_shared<Node>(*split);
    resized->ratio = clamped;
    setRoot(replaceNode(m_root, splitId, resized));
    emit changed();
    return true;
}

std::optional<WorkspaceSplitEdge> workspaceTabActionEdge(WorkspaceTabAction action)
{
    switch (action) {
    case WorkspaceTabAction::SplitLeft:
        return WorkspaceSplitEdge::Left;
    case WorkspaceTabAction::SplitRight:
        return WorkspaceSplitEdge::Right;
    case WorkspaceTabAction::SplitAbove:
        return WorkspaceSplitEdge::Top;
    case WorkspaceTabAction::SplitBelow:
        return WorkspaceSplitEdge::Bottom;
    case WorkspaceTabAction::MoveToNewWindow:
    case WorkspaceTabAction::MoveToOtherPane:
    case WorkspaceTabAction::MergePanes:
        break;
    }
    return std::nullopt;
}

bool WorkspaceLayoutController::runTabAction(const QString& tabId, WorkspaceTabAction action,
                                             const std::optional<QString>& otherPaneId)
{
    if (const std::optional<WorkspaceSplitEdge> edge = workspaceTabActionEdge(action)) {
        const auto own = paneForTab(tabId);
        // An unknown tab gives false, and so does a pane whose only tab this is, through
        // splitTab().
        return own && splitTab(tabId, *edge, own->id).has_value();
    }
    switch (action) {
    case WorkspaceTabAction::MoveToOtherPane: {
        const auto own = paneForTab(tabId);
        if (!own || !otherPaneId || *otherPaneId == own->id)
            return false;
        return moveTab(tabId, *otherPaneId);
    }
    case WorkspaceTabAction::MergePanes:
        return mergeAll();
    default:
        return false;
    }
}

// Smallest size at which each pane below this node has its minimum. Along the axis the children
// and the divider add up, and across it the larger child counts: two panes side by side with a
// divider of 10 need 530 by 180.
QSizeF WorkspaceLayoutController::minimumSize(const NodePtr& node, double divider)
{
    if (node->isPane)
        return QSizeF(minimumPaneWidth, minimumPaneHeight);
    const QSizeF a = minimumSize(node->first, divider);
    const QSizeF b = minimumSize(node->second, divider);
    if (node->axis == WorkspaceAxis::Horizontal)
        return QSizeF(a.width() + b.width() + divider, std::max(a.height(), b.height()));
    return QSizeF(std::max(a.width(), b.width()), a.height() + b.height() + divider);
}

// Splits the rectangle between the two children and recurses. Pane rectangles are appended in the
// same order as panes() lists them, and a split's divider comes before those of its children.
void WorkspaceLayoutController::layoutNode(const NodePtr& node, const QRectF& rect, double divider,
                                           WorkspaceGeometry& out)
{
    if (node->isPane) {
        out.paneRects.append({node->id, rect});
        return;
    }
    const bool horizontal = node->axis == WorkspaceAxis::Horizontal;
    const double extent = horizontal ? rect.width() : rect.height();
    // A rectangle thinner than the divider gives it all the space, which keeps the room for the
    // children from going negative.
    const double dividerSize = std::min(extent, divider);
    const double room = extent - dividerSize;
    const QSizeF minFirst = minimumSize(node->first, divider);
    const QSizeF minSecond = minimumSize(node->second, divider);
    const double a = horizontal ? minFirst.width() : minFirst.height();
    const double b = horizontal ? minSecond.width() : minSecond.height();
    double firstExtent;
    // With enough room the ratio applies but neither child goes below its minimum: of 990, a ratio
    // of 0.15 asks for 148.5 and gets 260. With too little, the children share it in proportion to
    // their minimums, so 400 for two plain panes gives 200 each.
    if (room >= a + b)
        firstExtent = std::clamp(node->ratio * room, a, room - b);
    else if (a + b > 0)
        firstExtent = room * a / (a + b);
    else
        firstExtent = room * node->ratio;
    QRectF firstRect, dividerRect, secondRect;
    if (horizontal) {
        firstRect = QRectF(rect.left(), rect.top(), firstExtent, rect.height());
        dividerRect = QRectF(rect.left() + firstExtent, rect.top(), dividerSize, rect.height());
        secondRect = QRectF(rect.left() + firstExtent + dividerSize, rect.top(), room - firstExtent, rect.height());
    } else {
        firstRect = QRectF(rect.left(), rect.top(), rect.width(), firstExtent);
        dividerRect = QRectF(rect.left(), rect.top() + firstExtent, rect.width(), dividerSize);
        secondRect = QRectF(rect.left(), rect.top() + firstExtent + dividerSize, rect.width(), room - firstExtent);
    }
    // Reports the ratio actually laid out, which differs from the stored one when a minimum took
    // effect: 260 of 990 is about 0.263, not 0.15. Without room the stored ratio is reported.
    out.dividers.append(
        WorkspaceDivider{node->id, node->axis, dividerRect, rect, room > 0 ? firstExtent / room : node->ratio});
    layoutNode(node->first, firstRect, divider, out);
    layoutNode(node->second, secondRect, divider, out);
}

WorkspaceGeometry WorkspaceLayoutController::layout(QSizeF size, double dividerThickness) const
{
    const auto bad = [](double v) { return !std::isfinite(v) || v < 0; };
    // A default-constructed QSizeF is -1 by -1, so it is refused here too.
    if (bad(size.width()) || bad(size.height()) || bad(dividerThickness))
        throw std::invalid_argument("Expected finite non-negative layout dimensions.");
    WorkspaceGeometry out;
    layoutNode(m_root, QRectF(0, 0, size.width(), size.height()), dividerThickness, out);
    return out;
}

// Returns nothing for a subtree without included tabs, and a split with one such child is written
// as the other child alone, as withoutTab() collapses it. Split ids are left out because decoding
// makes new ones.
std::optional<Json> WorkspaceLayoutController::snapshotNode(const NodePtr& node,
                                                            const std::optional<QSet<QString>>& include)
{
    if (node->isPane) {
        QStringList tabs;
        for (const QString& tab : node->tabs)
            if (!include || include->contains(tab))
                tabs.append(tab);
        if (tabs.isEmpty())
            return std::nullopt;
        // If the selected tab was filtered out, the first one kept stands in, so a written pane
        // names a tab from its own list.
        const QString selected = (node->selected && tabs.contains(*node->selected)) ? *node->selected : tabs.first();
        Json pane = Json::object();
        pane["type"] = "pane";
        pane["id"] = jsonText(node->id);
        Json list = Json::array();
        for (const QString& tab : tabs)
            list.push_back(jsonText(tab));
        pane["tabs"] = std::move(list);
        pane["selected"] = jsonText(selected);
        return pane;
    }
    std::optional<Json> first = snapshotNode(node->first, include);
    std::optional<Json> second = snapshotNode(node->second, include);
    if (!first)
        return second;
    if (!second)
        return first;
    Json split = Json::object();
    split["type"] = "split";
    split["axis"] = node->axis == WorkspaceAxis::Horizontal ? "horizontal" : "vertical";
    split["ratio"] = node->ratio;
    split["first"] = std::move(*first);
    split["second"] = std::move(*second);
    return split;
}

Json WorkspaceLayoutController::snapshot(const std::optional<QSet<QString>>& includeTabs) const
{
    Json out = Json::object();
    out["focused"] = jsonText(m_focusedPaneId);
    if (std::optional<Json> root = snapshotNode(m_root, includeTabs)) {
        out["root"] = std::move(*root);
    } else {
        // Nothing was kept, so an empty pane is written to give the snapshot a root that decodes.
        // decodeNode() turns it into null, and fromSnapshot() then keeps its initial empty pane.
        Json pane = Json::object();
        pane["type"] = "pane";
        pane["id"] = jsonText(m_focusedPaneId);
        pane["tabs"] = Json::array();
        out["root"] = std::move(pane);
    }
    return out;
}

// Checks and rebuilds one saved node and its children, throwing on a malformed one. Null means a
// valid subtree in which no tab is mapped. The id sets are shared by the whole recursion, so
// repeats are found across panes as well as within one.
WorkspaceLayoutController::NodePtr
WorkspaceLayoutController::decodeNode(const Json& node, int depth, const QString& focusedSaved,
                                      const QHash<QString, QString>& tabIdMap, QSet<QString>& paneIds,
                                      QSet<QString>& seenTabs, int& paneCount, std::optional<QString>& focusTarget)
{
    if (!node.is_object() || depth > maxDepth)
        throw WorkspaceFormatException("Invalid workspace layout.");
    const Json* type = jsonMember(node, "type");
    if (type && type->is_string() && type->get<std::string>() == "pane") {
        const std::optional<QString> id = jsonString(node.value("id", Json()));
        const Json* tabs = jsonMember(node, "tabs");
        // No cap on the pane count here: the depth bounds it, and a layout with more panes than
        // a window shows is merged into one pane rather than losing the saved workspace.
        ++paneCount;
        if (!id || id->size() > maxPaneIdLength || paneIds.contains(*id) || !tabs || !tabs->is_array()
            || tabs->size() > size_t(maxPaneTabs))
            throw WorkspaceFormatException("Invalid workspace pane.");
        paneIds.insert(*id);
        QStringList mapped;
        QList<QString> savedIds;
        for (const Json& entry : *tabs) {
            const std::optional<QString> tab = jsonString(entry);
            // Saved ids are checked before mapping, so a repeated tab is an error even if it would
            // be dropped.
            if (!tab || seenTabs.contains(*tab))
                throw WorkspaceFormatException("Duplicate workspace tab.");
            seenTabs.insert(*tab);
            if (tabIdMap.contains(*tab))
                mapped.append(tabIdMap.value(*tab));
        }
        if (mapped.isEmpty())
            return nullptr;
        // Saved pane ids serve only to find repeats and the focused pane. A pane that was dropped
        // above never becomes the focus target.
        const QString newId = newPaneId();
        if (*id == focusedSaved)
            focusTarget = newId;
        std::optional<QString> selected;
        // A missing or unmapped selection is no error; the first kept tab is selected instead.
        if (const Json* sel = jsonMember(node, "selected")) {
            const std::optional<QString> saved = jsonString(*sel);
            if (saved && tabIdMap.contains(*saved) && mapped.contains(tabIdMap.value(*saved)))
                selected = tabIdMap.value(*saved);
        }
        if (!selected)
            selected = mapped.first();
        return makePane(newId, mapped, selected);
    }
    const Json* axisValue = jsonMember(node, "axis");
    const Json* ratioValue = jsonMember(node, "ratio");
    const bool isSplit = type && type->is_string() && type->get<std::string>() == "split";
    const std::optional<QString> axisText = axisValue ? jsonString(*axisValue) : std::nullopt;
    if (!isSplit || !axisText || (*axisText != QLatin1String("horizontal") && *axisText != QLatin1String("vertical"))
        || !ratioValue || !ratioValue->is_number())
        throw WorkspaceFormatException("Invalid workspace split.");
    const double ratio = ratioValue->get<double>();
    // An out-of-range saved ratio is refused, unlike in resizeSplit(), which clamps it.
    if (!std::isfinite(ratio) || ratio < minimumRatio || ratio > maximumRatio)
        throw WorkspaceFormatException("Invalid workspace split ratio.");
    const Json* firstValue = jsonMember(node, "first");
    const Json* secondValue = jsonMember(node, "second");
    // A missing child is passed on as a null value, which the object check at the top of the call
    // rejects.
    NodePtr first = decodeNode(firstValue ? *firstValue : Json(), depth + 1, focusedSaved, tabIdMap, paneIds, seenTabs,
                               paneCount, focusTarget);
    NodePtr second = decodeNode(secondValue ? *secondValue : Json(), depth + 1, focusedSaved, tabIdMap, paneIds,
                                seenTabs, paneCount, focusTarget);
    if (!first)
        return second;
    if (!second)
        return first;
    auto split = std::make_shared<Node>();
    split->isPane = false;
    split->id = newSplitId();
    split->axis = *axisText == QLatin1String("horizontal") ? WorkspaceAxis::Horizontal : WorkspaceAxis::Vertical;
    split->ratio = ratio;
    split->first = std::move(first);
    split->second = std::move(second);
    return split;
}

// Starts from an empty controller, replaces its root if any saved tab was mapped, then sets the
// focus and merges if there are too many panes. The limit applies to the panes left after unmapped
// tabs are dropped, not to those saved.
std::unique_ptr<WorkspaceLayoutController>
WorkspaceLayoutController::fromSnapshot(const Json& snapshot, const QHash<QString, QString>& tabIdMap, int maxPanes)
{
    auto controller = std::make_unique<WorkspaceLayoutController>();
    const Json* root = snapshot.is_object() ? jsonMember(snapshot, "root") : nullptr;
    QString focusedSaved;
    if (snapshot.is_object())
        if (const Json* focused = jsonMember(snapshot, "focused"))
            focusedSaved = jsonString(*focused).value_or(QString());
    QSet<QString> paneIds;
    QSet<QString> seenTabs;
    int paneCount = 0;
    std::optional<QString> focusTarget;
    NodePtr decoded = controller->decodeNode(root ? *root : Json(), 0, focusedSaved, tabIdMap, paneIds, seenTabs,
                                             paneCount, focusTarget);
    if (decoded)
        controller->setRoot(std::move(decoded));
    // Has to come after setRoot(), to look in the new tree, and before the merge, which keeps the
    // focused pane's id and selection. Without a usable saved focus the first pane gets it.
    controller->m_focusedPaneId =
        (focusTarget && controller->hasPane(*focusTarget)) ? *focusTarget : controller->panes().first().id;
    if (controller->paneCount() > maxPanes) {
        const QSignalBlocker quiet(controller.get());
        controller->mergeAll();
    }
    return controller;
}

} // namespace vantorel
