/*
 * Lays out one pane's tab strip and handles its menus, scrolling and tab drags. Free functions
 * compute widths, scroll targets, drop places and menu entries from the values they are given; the
 * state object feeds them from the pane bar and the view's items. A change of bar, tabs, width or
 * toolbar tab queues a relayout, which stores the new sizes, signals the view and then scrolls the
 * selected tab into sight. Drags use the same tab order: a scene position becomes an insertion
 * index, shown as a preview and finally handed to the drop handler.
 */
#include "webview/webview_tabs_bar.h"

#include "core/isolated_text.h"
#include "prestart/ui/vn_icons.h"
#include "webview/native_map_tab_toolbar.h"
#include "webview/workspace_pane_bar.h"

#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel {

namespace webview_tabs_bar {

// Room is given out in a fixed order: new tab, saved tabs, reopen. A control that does not fit is
// skipped without stopping the later ones, so reopen is still tried against the room left when
// saved tabs did not fit. A NaN width counts as zero.
Controls fitControls(double width, bool showWorkspaceControls, bool savedTabsOffered)
{
    Controls controls;
    double left = std::isnan(width) ? 0 : width;
    if (left >= newTabRoom) {
        controls.newTab = true;
        left -= newTabRoom;
    }
    if (showWorkspaceControls && savedTabsOffered && left >= savedTabsRoom) {
        controls.savedTabs = true;
        left -= savedTabsRoom;
    }
    controls.reopen = showWorkspaceControls && left >= reopenRoom;
    return controls;
}

// Must add up the same rooms that fitControls subtracts, since relayout gives the strip what is
// left of the bar.
double controlsWidth(const Controls& controls)
{
    return (controls.newTab ? newTabRoom : 0) + (controls.savedTabs ? savedTabsRoom : 0)
        + (controls.reopen ? reopenRoom : 0);
}

QList<double> tabWidths(double stripWidth, const QList<bool>& hostsToolbar)
{
    const double available = std::isfinite(stripWidth) ? stripWidth - stripReserve : maxTabWidth;
    // A tab that hosts the toolbar counts as two slots: three tabs with one host make four, so 800
    // available gives a base of 200 and the host 400, before the limits are applied. The minimum
    // of one slot avoids dividing by zero for an empty row.
    const qsizetype slotCount = std::max<qsizetype>(1, hostsToolbar.size() + hostsToolbar.count(true));
    const double base = std::clamp(available / double(slotCount), minTabWidth, maxTabWidth);
    QList<double> widths;
    widths.reserve(hostsToolbar.size());
    for (const bool hosts : hostsToolbar)
        widths.append(hosts ? std::clamp(2 * base, minToolbarTabWidth, maxToolbarTabWidth) : base);
    return widths;
}

// The space left after the reserve and each tab with its gap; zero when the row overflows or the
// strip has no finite width.
double fillerWidth(double stripWidth, const QList<double>& widths)
{
    double row = stripReserve;
    for (const double width : widths)
        row += width + tabGap;
    return std::isfinite(stripWidth) ? std::max(0.0, stripWidth - row) : 0.0;
}

// Gives the scroll offset that shows the selected tab with the least movement, or nothing when no
// scroll is needed.
std::optional<double> revealTarget(const QList<double>& widths, int selected, double stripWidth, double offset,
                                   double maxExtent)
{
    if (selected < 0 || selected >= widths.size())
        return std::nullopt;
    double start = stripLeftMargin;
    for (int i = 0; i < selected; ++i)
        start += widths[i] + tabGap;
    const double width = widths[selected];
    const double end = start + width;
    double target = start;
    // A tab that fits may sit anywhere between flush right and flush left. With start 300, end 400
    // and a strip of 250, offsets from 150 to 300 show it whole: 0 becomes 150, 200 stays, 350
    // becomes 300. A tab wider than the strip is aligned to its start instead.
    if (width <= stripWidth)
        target = std::clamp(offset, std::clamp(end - stripWidth, 0.0, start), start);
    target = std::clamp(target, 0.0, std::max(0.0, maxExtent));
    if (std::abs(target - offset) <= 0.5)
        return std::nullopt;
    return target;
}

QString displayTitle(const QString& title)
{
    return title.trimmed().isEmpty() ? QStringLiteral("New tab") : title;
}

QString tooltip(const QString& title, const QString& secondLine, const QString& sessionLabel,
                const QString& sessionEmail)
{
    // The tooltip's lines are one paragraph as drawn: each page or session text is set apart,
    // so a direction control in a title cannot turn the lines after it.
    QStringList lines{title.trimmed().isEmpty() ? displayTitle(title) : isolatedText(title), isolatedText(secondLine)};
    // The plain strings are compared, before isolation, so a label already used as the second line
    // is not repeated.
    if (sessionLabel != secondLine)
        lines.append(isolatedText(sessionLabel));
    if (!sessionEmail.isEmpty() && sessionEmail != sessionLabel)
        lines.append(isolatedText(sessionEmail));
    return lines.join(QLatin1Char('\n'));
}

// Gives the item's place in the scene, or nothing when it has no window, when it or an ancestor is
// hidden or fully transparent, or, if clipped, when no area is left inside the clipping ancestors.
// Only the corner is mapped and the size is the item's own, so the result fits items that are not
// scaled or rotated.
std::optional<QRectF> sceneRect(const QQuickItem* item, bool clipped)
{
    if (!item || !item->window())
        return std::nullopt;
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    if (!std::isfinite(topLeft.x()) || !std::isfinite(topLeft.y()))
        return std::nullopt;
    const QRectF full(topLeft, QSizeF(item->width(), item->height()));
    QRectF rect = full;
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() == 0)
            return std::nullopt;
        if (clipped && at != item && at->clip()) {
            const QRectF clip(at->mapToScene(QPointF(0, 0)), QSizeF(at->width(), at->height()));
            rect = rect.intersected(clip);
            if (rect.isEmpty())
                return std::nullopt;
        }
    }
    return clipped ? rect : full;
}

// Finds the tab before which a drop at the point would land; an index equal to the number of tabs
// means after the last one.
std::optional<int> insertionIndex(const std::optional<QRectF>& visibleStrip,
                                  const QList<std::optional<QRectF>>& tabRects, QPointF point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return std::nullopt;
    // A point on the right or bottom edge still counts as inside.
    if (!visibleStrip || point.x() < visibleStrip->left() || point.x() > visibleStrip->right()
        || point.y() < visibleStrip->top() || point.y() > visibleStrip->bottom())
        return std::nullopt;
    // The first tab whose centre lies right of the point decides. With centres at 50, 150 and 250,
    // x = 120 gives 1 and x = 260 gives 3; a point exactly on a centre goes after that tab. A tab
    // without a rectangle is skipped but keeps its index, so the result still matches the row.
    for (int i = 0; i < tabRects.size(); ++i)
        if (tabRects[i] && point.x() < tabRects[i]->center().x())
            return i;
    return int(tabRects.size());
}

double insertionMarkerX(int index, const std::optional<QRectF>& strip, const QList<std::optional<QRectF>>& tabRects,
                        double stripWidth)
{
    if (!strip)
        return 4;
    const bool before = index < tabRects.size();
    std::optional<QRectF> reference;
    if (before && index >= 0)
        reference = tabRects[index];
    else if (!tabRects.isEmpty())
        reference = tabRects.last();
    // The marker stands 2 before the tab at the index or 2 after the last tab, then is made
    // relative to the strip. With the strip at 100 and the tab at 240, it lands at 240 - 2 - 100 =
    // 138.
    const double a = !reference ? strip->left() + 6 : (before ? reference->left() - 2 : reference->right() + 2);
    return std::clamp(a - strip->left(), 0.0, std::max(0.0, stripWidth - 4));
}

QPointF menuOrigin(QPointF point, QSizeF menuSize, QSizeF overlaySize)
{
    const auto place = [](double at, double extent, double room) {
        // The last start at which the menu still fits with its padding. A menu too large for that
        // is pinned to the near edge, which also keeps the bounds given to std::clamp in order.
        const double last = room - extent - menuScreenPadding;
        if (last < menuScreenPadding)
            return menuScreenPadding;
        return std::clamp(at, menuScreenPadding, last);
    };
    return {place(point.x(), menuSize.width(), overlaySize.width()),
            place(point.y(), menuSize.height(), overlaySize.height())};
}

QList<MenuEntry> tabMenu(const TabMenuOffers& offers)
{
    QList<MenuEntry> entries;
    const MenuEntry divider;
    if (offers.canRefresh)
        entries << MenuEntry{QStringLiteral("Refresh page"), QStringLiteral("refresh")} << divider;
    // chooseMenuEntry has no branch of its own for the split, move and merge values; it passes
    // them to the shell's tabAction.
    if (offers.canSplit)
        entries << MenuEntry{QStringLiteral("Split right"), QStringLiteral("splitRight")}
                << MenuEntry{QStringLiteral("Split below"), QStringLiteral("splitBelow")}
                << MenuEntry{QStringLiteral("Split left"), QStringLiteral("splitLeft")}
                << MenuEntry{QStringLiteral("Split above"), QStringLiteral("splitAbove")};
    if (offers.canMoveToNewWindow)
        entries << MenuEntry{QStringLiteral("Move to new window"), QStringLiteral("moveToNewWindow")};
    if (offers.canMoveToOtherPane)
        entries << MenuEntry{QStringLiteral("Move to other pane"), QStringLiteral("moveToOtherPane")};
    if (offers.canMergePanes)
        entries << MenuEntry{QStringLiteral("Merge panes"), QStringLiteral("mergePanes")};
    entries << divider;
    if (offers.saveTab && offers.isWebTab)
        entries << MenuEntry{QStringLiteral("Save tab\u2026"), QStringLiteral("save")};
    if (offers.saveSet)
        entries << MenuEntry{QStringLiteral("Save current tabs as a set\u2026"), QStringLiteral("set")};
    if (offers.openSaved)
        entries << MenuEntry{QStringLiteral("Open saved tabs\u2026"), QStringLiteral("open")};
    entries << divider << MenuEntry{QStringLiteral("Close tab"), QStringLiteral("close")};
    return entries;
}

// Unlike the tab menu, a save entry that cannot apply is listed but disabled: saving one tab needs
// the selected tab to be a web tab, and saving the set needs at least one web tab in the row.
QList<MenuEntry> savedTabsMenu(bool saveTab, bool saveSet, bool openSaved, bool selectedIsWeb, bool anyWeb)
{
    QList<MenuEntry> entries;
    if (saveTab)
        entries << MenuEntry{QStringLiteral("Save current tab\u2026"), QStringLiteral("save"),
                             QStringLiteral("bookmark_add"), selectedIsWeb};
    if (saveSet)
        entries << MenuEntry{QStringLiteral("Save all tabs as a set\u2026"), QStringLiteral("set"),
                             QStringLiteral("library_add"), anyWeb};
    if (openSaved) {
        if (saveTab || saveSet)
            entries << MenuEntry{};
        entries << MenuEntry{QStringLiteral("Open saved tabs\u2026"), QStringLiteral("open"),
                             QStringLiteral("bookmarks")};
    }
    return entries;
}

} // namespace webview_tabs_bar

namespace {

std::optional<WorkspaceTabRow> rowOf(const WorkspacePaneBar& bar, const QString& tabId)
{
    for (const WorkspaceTabRow& row : bar.tabs()->rows())
        if (row.id == tabId)
            return row;
    return std::nullopt;
}

QVariantList menuForView(const QList<webview_tabs_bar::MenuEntry>& entries)
{
    QVariantList list;
    for (const webview_tabs_bar::MenuEntry& entry : entries)
        list.append(QVariantMap{{QStringLiteral("text"), entry.text},
                                {QStringLiteral("value"), entry.value},
                                {QStringLiteral("icon"), entry.icon},
                                {QStringLiteral("enabled"), entry.enabled},
                                {QStringLiteral("divider"), entry.divider()}});
    return list;
}

} // namespace

WebviewTabsBarState::WebviewTabsBarState(QObject* parent)
    : QObject(parent)
{ }

QObject* WebviewTabsBarState::barObject() const
{
    return m_bar;
}

void WebviewTabsBarState::setBar(QObject* bar)
{
    auto* paneBar = qobject_cast<WorkspacePaneBar*>(bar);
    if (paneBar == m_bar)
        return;
    // The old bar's signals must be cut first, or its changes would keep triggering relayouts for
    // a bar no longer shown here.
    for (const QMetaObject::Connection& connection : m_barConnections)
        disconnect(connection);
    m_barConnections.clear();
    m_bar = paneBar;
    if (m_bar) {
        QAbstractItemModel* model = m_bar->tabModel();
        const auto changed = [this] { tabsChanged(); };
        m_barConnections << connect(m_bar, &WorkspacePaneBar::barChanged, this, changed)
                         << connect(model, &QAbstractItemModel::rowsInserted, this, changed)
                         << connect(model, &QAbstractItemModel::rowsRemoved, this, changed)
                         << connect(model, &QAbstractItemModel::rowsMoved, this, changed)
                         << connect(model, &QAbstractItemModel::dataChanged, this, changed)
                         << connect(model, &QAbstractItemModel::modelReset, this, changed);
    }
    emit inputsChanged();
    tabsChanged();
}

void WebviewTabsBarState::setBarWidth(double width)
{
    if (width == m_barWidth)
        return;
    m_barWidth = width;
    emit inputsChanged();
    scheduleRelayout();
}

void WebviewTabsBarState::setStrip(QQuickItem* strip)
{
    if (strip == m_strip)
        return;
    // No relayout is needed: the strip item serves for visibility and scene positions, while the
    // tab widths come from the bar width.
    m_strip = strip;
    emit inputsChanged();
}

void WebviewTabsBarState::setScroller(QQuickItem* scroller)
{
    if (scroller == m_scroller)
        return;
    m_scroller = scroller;
    emit inputsChanged();
    // A reveal asked for before the scroller existed was left undone, so it is tried again now.
    revealSelected();
}

void WebviewTabsBarState::setToolbarTabId(const QString& id)
{
    if (id == m_toolbarTabId)
        return;
    m_toolbarTabId = id;
    emit inputsChanged();
    scheduleRelayout();
}

QVariantMap WebviewTabsBarState::widthsForView() const
{
    QVariantMap map;
    for (auto it = m_widths.begin(); it != m_widths.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QStringList WebviewTabsBarState::tabIds() const
{
    QStringList ids;
    if (m_bar)
        for (const WorkspaceTabRow& row : m_bar->tabs()->rows())
            ids.append(row.id);
    return ids;
}

void WebviewTabsBarState::tabsChanged()
{
    const QStringList ids = tabIds();
    for (auto it = m_tabItems.begin(); it != m_tabItems.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_tabItems.erase(it);
    // An index equal to the count (after the last tab) still has a place.
    if (m_previewIndex && *m_previewIndex > ids.size()) {
        // With a preview at 3, a row of 3 tabs keeps it and a row of 2 withdraws it.
        m_previewIndex.reset();
        emit previewChanged();
    }
    scheduleRelayout();
}

void WebviewTabsBarState::scheduleRelayout()
{
    // Sizes are bound to the view's own geometry: computing them inside that binding's
    // update would change bound sizes while the view is still propagating the first change.
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change raised by the relayout itself queues another
            // pass instead of being lost.
            m_relayoutPending = false;
            relayout();
        },
        Qt::QueuedConnection);
}

void WebviewTabsBarState::relayout()
{
    using namespace webview_tabs_bar;
    const bool saved = m_bar && (m_bar->canSaveTab() || m_bar->canSaveSet() || m_bar->canOpenSaved());
    // Order matters: the controls take their room first, and the tab widths and the filler then
    // depend on the strip that remains.
    const Controls controls = fitControls(m_barWidth, m_bar && m_bar->showWorkspaceControls(), saved);
    const double stripWidth = std::max(0.0, m_barWidth - controlsWidth(controls));
    QList<bool> hosts;
    const QStringList ids = tabIds();
    for (const QString& id : ids)
        hosts.append(!m_toolbarTabId.isEmpty() && id == m_toolbarTabId);
    const QList<double> widths = tabWidths(stripWidth, hosts);
    QHash<QString, double> byId;
    for (int i = 0; i < ids.size(); ++i)
        byId.insert(ids[i], widths[i]);
    const double filler = webview_tabs_bar::fillerWidth(stripWidth, widths);
    // The view is signalled only when a value differs, so a relayout set off by that signal comes
    // to rest.
    if (controls != m_controls || stripWidth != m_stripWidth || byId != m_widths || filler != m_fillerWidth) {
        m_controls = controls;
        m_stripWidth = stripWidth;
        m_widths = std::move(byId);
        m_fillerWidth = filler;
        emit layoutChanged();
    }
    // Called even when the layout is unchanged, because the selection may have moved.
    revealSelected();
}

void WebviewTabsBarState::revealSelected()
{
    if (!m_bar)
        return;
    const QStringList ids = tabIds();
    const QString selected = m_bar->selectedId();
    // The signature covers strip width, selection, tab order and tab widths. While it stays the
    // same nothing is scrolled, so the user's own scrolling is left alone until one of these
    // changes.
    size_t signature = qHash(m_stripWidth);
    signature = qHashMulti(signature, selected);
    QList<double> widths;
    for (const QString& id : ids) {
        widths.append(widthOf(id));
        signature = qHashMulti(signature, id, widths.last());
    }
    if (m_revealSignature == signature)
        return;
    const int index = int(ids.indexOf(selected));
    if (index < 0 || !m_scroller) {
        // Without a scroller nothing was revealed; try again once it is there.
        if (index >= 0)
            return;
        m_revealSignature = signature;
        return;
    }
    m_revealSignature = signature;
    // Deferred to the event loop, so the scroller's extent is read after the handlers now running
    // have finished. The scroller or strip may go away meanwhile, so both are checked again.
    QTimer::singleShot(0, this, [this, widths, index] {
        if (!m_scroller || !shown())
            return;
        const double offset = m_scroller->property("contentX").toDouble();
        const double extent =
            m_scroller->property("contentWidth").toDouble() - m_scroller->property("width").toDouble();
        if (const auto target = webview_tabs_bar::revealTarget(widths, index, m_stripWidth, offset, extent))
            m_scroller->setProperty("contentX", *target);
    });
}

void WebviewTabsBarState::scrollBy(double delta)
{
    // A positive delta lowers the offset and so moves towards the first tab. A non-finite delta is
    // refused because std::clamp would let a NaN through.
    if (!m_scroller || !std::isfinite(delta))
        return;
    const double extent = m_scroller->property("contentWidth").toDouble() - m_scroller->width();
    const double offset = m_scroller->property("contentX").toDouble();
    m_scroller->setProperty("contentX", std::clamp(offset - delta, 0.0, std::max(0.0, extent)));
}

void WebviewTabsBarState::stripScrolled()
{
    // The map toolbar has to be repositioned when the tabs scroll. It is reached through the
    // shell's mapToolbar property; a missing object or one of another type is passed over.
    if (m_bar && m_bar->shell())
        if (QObject* toolbar = m_bar->shell()->property("mapToolbar").value<QObject*>())
            if (auto* controller = qobject_cast<NativeMapTabToolbarController*>(toolbar))
                controller->reposition();
}

bool WebviewTabsBarState::shown() const
{
    return m_strip && m_strip->window() && m_strip->isVisible();
}

void WebviewTabsBarState::setTabItem(const QString& tabId, QQuickItem* item)
{
    if (item)
        m_tabItems.insert(tabId, item);
    else
        m_tabItems.remove(tabId);
}

// Holds one entry per tab in row order, empty where no visible item is known, so positions match
// insertion indexes. The rectangles are unclipped: a tab scrolled partly out of the strip keeps
// its true centre.
QList<std::optional<QRectF>> WebviewTabsBarState::tabRects() const
{
    QList<std::optional<QRectF>> rects;
    for (const QString& id : tabIds())
        rects.append(webview_tabs_bar::sceneRect(m_tabItems.value(id), false));
    return rects;
}

WebviewTabsBarState::DropTab WebviewTabsBarState::dropHandler() const
{
    // A handler set on this object takes precedence over the shell's. An empty result means that
    // drops are refused, which insertionIndexAt relies on.
    if (m_onDropTab)
        return m_onDropTab;
    if (!m_bar || !m_bar->acceptsDrops())
        return {};
    // The handler holds a guarded pointer and not this object, so it answers false if the bar is
    // gone when it runs.
    QPointer<WorkspacePaneBar> bar = m_bar;
    return [bar](const QString& tabId, int index) {
        auto* shell = bar ? qobject_cast<WebviewShellState*>(bar->shell()) : nullptr;
        return shell && shell->dropOnTabBar(bar->windowId(), bar->paneId(), tabId, index);
    };
}

std::optional<int> WebviewTabsBarState::insertionIndexAt(const QString& tabId, QPointF scenePosition) const
{
    if (!dropHandler() || tabId.isEmpty())
        return std::nullopt;
    // The strip is clipped to what can be seen, unlike the tabs, so a point over a hidden part of
    // it gives no place.
    return webview_tabs_bar::insertionIndex(webview_tabs_bar::sceneRect(m_strip, true), tabRects(), scenePosition);
}

bool WebviewTabsBarState::previewAt(const QString& tabId, QPointF scenePosition)
{
    const std::optional<int> index = insertionIndexAt(tabId, scenePosition);
    // Pointer moves that keep the same index are not signalled. The return value still tells
    // whether a drop here would have a place.
    if (index != m_previewIndex && shown()) {
        m_previewIndex = index;
        emit previewChanged();
    }
    return index.has_value();
}

void WebviewTabsBarState::clearPreview()
{
    if (m_previewIndex && shown()) {
        m_previewIndex.reset();
        emit previewChanged();
    }
}

bool WebviewTabsBarState::dropAt(const QString& tabId, QPointF scenePosition)
{
    // The index is worked out before the drop can change the tabs. The preview is cleared in
    // either case, also when the drop is refused.
    const std::optional<int> index = insertionIndexAt(tabId, scenePosition);
    if (m_previewIndex) {
        m_previewIndex.reset();
        emit previewChanged();
    }
    if (!index)
        return false;
    // Cannot be empty here: insertionIndexAt gives an index only when a handler exists. Returning
    // true means the handler was called, not that it accepted the tab.
    const DropTab drop = dropHandler();
    drop(tabId, *index);
    return true;
}

double WebviewTabsBarState::markerX() const
{
    return webview_tabs_bar::insertionMarkerX(m_previewIndex.value_or(0), webview_tabs_bar::sceneRect(m_strip, false),
                                              tabRects(), m_strip ? m_strip->width() : 0);
}

void WebviewTabsBarState::pointerDown(const QString& tabId, QPointF scenePosition)
{
    // A new press starts afresh: a cancellation left from an earlier drag of this tab must not
    // mark the next one as cancelled.
    m_pointerPositions.insert(tabId, scenePosition);
    m_cancelledDrags.remove(tabId);
}

void WebviewTabsBarState::pointerUp(const QString& tabId, QPointF scenePosition)
{
    // During a drag the release may come before dragEnded, which still needs the position; without
    // a drag nothing will collect it, so it is removed.
    if (m_activeDrags.contains(tabId))
        m_pointerPositions.insert(tabId, scenePosition);
    else
        m_pointerPositions.remove(tabId);
}

void WebviewTabsBarState::pointerCancelled(const QString& tabId)
{
    if (m_activeDrags.contains(tabId))
        m_cancelledDrags.insert(tabId);
}

void WebviewTabsBarState::dragStarted(const QString& tabId)
{
    m_activeDrags.insert(tabId);
    emit dragsChanged();
    emit dragStartedFor(tabId);
}

void WebviewTabsBarState::dragMoved(const QString& tabId, QPointF scenePosition)
{
    m_pointerPositions.insert(tabId, scenePosition);
    emit dragUpdated(tabId, scenePosition);
}

void WebviewTabsBarState::dragEnded(const QString& tabId, QPointF endPosition, bool accepted)
{
    m_activeDrags.remove(tabId);
    emit dragsChanged();
    // The recorded pointer position is preferred over the one passed in. It is taken out even for
    // a cancelled drag, so none is left for the next.
    const bool recorded = m_pointerPositions.contains(tabId);
    const QPointF position = recorded ? m_pointerPositions.take(tabId) : endPosition;
    if (m_cancelledDrags.remove(tabId))
        emit dragCancelledFor(tabId);
    else
        emit dragEndedFor(tabId, position, accepted);
}

QVariantList WebviewTabsBarState::tabMenuEntries(const QString& tabId) const
{
    if (!m_bar)
        return {};
    const std::optional<WorkspaceTabRow> row = rowOf(*m_bar, tabId);
    if (!row)
        return {};
    webview_tabs_bar::TabMenuOffers offers;
    offers.canRefresh = row->canRefresh;
    offers.isWebTab = row->isWebTab;
    offers.canSplit = m_bar->canSplit();
    offers.canMoveToNewWindow = m_bar->canMoveToNewWindow();
    offers.canMoveToOtherPane = m_bar->canMoveToOtherPane();
    offers.canMergePanes = m_bar->canMergePanes();
    offers.saveTab = m_bar->canSaveTab();
    offers.saveSet = m_bar->canSaveSet();
    offers.openSaved = m_bar->canOpenSaved();
    return menuForView(webview_tabs_bar::tabMenu(offers));
}

QVariantList WebviewTabsBarState::savedTabsMenuEntries() const
{
    if (!m_bar)
        return {};
    bool selectedIsWeb = false;
    bool anyWeb = false;
    for (const WorkspaceTabRow& row : m_bar->tabs()->rows()) {
        anyWeb = anyWeb || row.isWebTab;
        if (row.id == m_bar->selectedId())
            selectedIsWeb = row.isWebTab;
    }
    return menuForView(webview_tabs_bar::savedTabsMenu(m_bar->canSaveTab(), m_bar->canSaveSet(), m_bar->canOpenSaved(),
                                                       selectedIsWeb, anyWeb));
}

void WebviewTabsBarState::chooseMenuEntry(const QString& tabId, const QString& value)
{
    // The menu may be answered after its tab bar has gone, so a choice needs a web workspace shell
    // and a strip still on screen.
    auto* shell = m_bar ? qobject_cast<WebviewShellState*>(m_bar->shell()) : nullptr;
    if (!shell || !shown())
        return;
    // Offers are read again: a choice whose callback went away meanwhile is ignored.
    if (value == QLatin1String("refresh"))
        shell->refreshTab(tabId);
    else if (value == QLatin1String("save") && m_bar->canSaveTab())
        shell->saveTab(tabId);
    else if (value == QLatin1String("set") && m_bar->canSaveSet())
        shell->saveCurrentSet();
    else if (value == QLatin1String("open") && m_bar->canOpenSaved())
        shell->openSavedTabs();
    else if (value == QLatin1String("close"))
        shell->requestCloseTab(tabId);
    else if (!value.isEmpty())
        shell->tabAction(tabId, value);
}

QString WebviewTabsBarState::fontIconName(const QString& name)
{
    if (name.isEmpty() || VNIcons::codepoint(name))
        return name;
    // A name the font lacks is retried without its suffix: map_outlined becomes map if only that
    // exists. If neither is known the result is empty.
    static const QString outlined = QStringLiteral("_outlined");
    if (name.endsWith(outlined)) {
        const QString plain = name.chopped(outlined.size());
        if (VNIcons::codepoint(plain))
            return plain;
    }
    return {};
}

QString WebviewTabsBarState::tooltipOf(const QString& tabId, const QString& subtitle) const
{
    if (!m_bar)
        return {};
    const std::optional<WorkspaceTabRow> row = rowOf(*m_bar, tabId);
    if (!row)
        return {};
    // A subtitle takes the second line and leaves a differing session label for the third; without
    // one the label itself is the second line, and tooltip does not repeat it.
    const QString second = subtitle.isEmpty() ? row->sessionLabel : subtitle;
    return webview_tabs_bar::tooltip(row->title, second, row->sessionLabel, row->sessionEmail);
}

} // namespace vantorel
