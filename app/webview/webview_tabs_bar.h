#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vantorel {

class WorkspacePaneBar;

/// The sizes and rules of a pane's tab strip, as pure functions its state and tests share.
namespace webview_tabs_bar {

inline constexpr double integratedHeight = 52;
inline constexpr double headerHeight = 44;
inline constexpr double newTabRoom = 48;
inline constexpr double savedTabsRoom = 44;
inline constexpr double reopenRoom = 40;
inline constexpr double minTabWidth = 130;
inline constexpr double maxTabWidth = 220;
inline constexpr double minToolbarTabWidth = 360;
inline constexpr double maxToolbarTabWidth = 440;
/// The strip's inner margins (left 8, right 4) and the room it keeps free.
inline constexpr double stripLeftMargin = 8;
inline constexpr double tabGap = 4;
inline constexpr double stripReserve = 12;

/// Which of the three workspace controls fit at the right end of a bar `width` wide (an
/// unbounded bar is infinitely wide); each is tested against what the ones before it left.
struct Controls
{
    bool newTab = false;
    bool savedTabs = false;
    bool reopen = false;
    friend bool operator==(const Controls&, const Controls&) = default;
};
Controls fitControls(double width, bool showWorkspaceControls, bool savedTabsOffered);
double controlsWidth(const Controls& controls);

/// The width of every tab of a strip at most `stripWidth` wide; `hostsToolbar` marks the tabs
/// that carry the docked map toolbar (they count as two).
QList<double> tabWidths(double stripWidth, const QList<bool>& hostsToolbar);
/// The filler after the last tab that makes the row span the strip.
double fillerWidth(double stripWidth, const QList<double>& widths);
/// Where the strip should scroll so the selected tab is fully shown; none when it stays.
std::optional<double> revealTarget(const QList<double>& widths, int selected, double stripWidth, double offset,
                                   double maxExtent);

/// A tab's title as shown: "New tab" for a blank one.
QString displayTitle(const QString& title);
QString tooltip(const QString& title, const QString& secondLine, const QString& sessionLabel,
                const QString& sessionEmail);

/// The rectangle of `item` in scene coordinates, or none when it cannot be seen: not in a
/// window, hidden, fully transparent, or (when `clipped`) clipped away by an ancestor.
std::optional<QRectF> sceneRect(const QQuickItem* item, bool clipped);
/// The insertion index under `point`: the first tab whose centre lies right of it, else after
/// the last; none when the point is outside the visible strip.
std::optional<int> insertionIndex(const std::optional<QRectF>& visibleStrip,
                                  const QList<std::optional<QRectF>>& tabRects, QPointF point);
/// The marker's x from the strip's left edge for `index`, kept inside the strip.
double insertionMarkerX(int index, const std::optional<QRectF>& strip, const QList<std::optional<QRectF>>& tabRects,
                        double stripWidth);

/// Space kept between a menu and the window's edges.
inline constexpr double menuScreenPadding = 8;
/// Where a menu of `menuSize` opened at `point` goes in an overlay of `overlaySize`: at the
/// point, moved back inside the overlay where it would cross an edge.
QPointF menuOrigin(QPointF point, QSizeF menuSize, QSizeF overlaySize);

/// One entry of the tab context menu or the saved-tabs menu; a divider has no text.
struct MenuEntry
{
    QString text;
    QString value;
    QString icon;
    bool enabled = true;
    bool divider() const { return text.isEmpty(); }
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct TabMenuOffers
{
    bool canRefresh = false;
    bool isWebTab = false;
    bool canSplit = false;
    bool canMoveToNewWindow = false;
    bool canMoveToOtherPane = false;
    bool canMergePanes = false;
    bool saveTab = false;
    bool saveSet = false;
    bool openSaved = false;
};
QList<MenuEntry> tabMenu(const TabMenuOffers& offers);
/// `selectedIsWeb`: the selected tab is a web tab; `anyWeb`: at least one tab is.
QList<MenuEntry> savedTabsMenu(bool saveTab, bool saveSet, bool openSaved, bool selectedIsWeb, bool anyWeb);

} // namespace webview_tabs_bar

/// The mutable state of one pane's tab strip: the tabs' widths and where their boxes are, the
/// reveal of the selected tab, the drop preview with its marker, the drag bookkeeping and the
/// menus. What it shows and where choices go comes from its WorkspacePaneBar.
class WebviewTabsBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* bar READ barObject WRITE setBar NOTIFY inputsChanged)
    /// The width the whole bar has, for fitting the controls.
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY inputsChanged)
    /// The strip's box; its rectangle decides drops.
    Q_PROPERTY(QQuickItem* strip READ strip WRITE setStrip NOTIFY inputsChanged)
    /// The strip's horizontal scroller (a Flickable).
    Q_PROPERTY(QQuickItem* scroller READ scroller WRITE setScroller NOTIFY inputsChanged)
    /// The tab that carries the docked map toolbar, empty when none.
    Q_PROPERTY(QString toolbarTabId READ toolbarTabId WRITE setToolbarTabId NOTIFY inputsChanged)

    Q_PROPERTY(bool showNewTab READ showNewTab NOTIFY layoutChanged)
    Q_PROPERTY(bool showSavedTabs READ showSavedTabs NOTIFY layoutChanged)
    Q_PROPERTY(bool showReopen READ showReopen NOTIFY layoutChanged)
    Q_PROPERTY(double stripWidth READ stripWidth NOTIFY layoutChanged)
    Q_PROPERTY(QVariantMap widths READ widthsForView NOTIFY layoutChanged)
    Q_PROPERTY(double fillerWidth READ fillerWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewChanged)
    Q_PROPERTY(int previewIndex READ previewIndexForView NOTIFY previewChanged)
    Q_PROPERTY(double markerX READ markerX NOTIFY previewChanged)
    Q_PROPERTY(QStringList activeDrags READ activeDragList NOTIFY dragsChanged)

public:
    using DropTab = std::function<bool(const QString& tabId, int index)>;

    explicit WebviewTabsBarState(QObject* parent = nullptr);

    QObject* barObject() const;
    void setBar(QObject* bar);
    double barWidth() const { return m_barWidth; }
    void setBarWidth(double width);
    QQuickItem* strip() const { return m_strip; }
    void setStrip(QQuickItem* strip);
    QQuickItem* scroller() const { return m_scroller; }
    void setScroller(QQuickItem* scroller);
    QString toolbarTabId() const { return m_toolbarTabId; }
    void setToolbarTabId(const QString& id);
    /// Replaces where drops go (by default the workspace's drop on this pane); tests.
    void setOnDropTab(DropTab drop) { m_onDropTab = std::move(drop); }

    bool showNewTab() const { return m_controls.newTab; }
    bool showSavedTabs() const { return m_controls.savedTabs; }
    bool showReopen() const { return m_controls.reopen; }
    double stripWidth() const { return m_stripWidth; }
    QVariantMap widthsForView() const;
    double widthOf(const QString& tabId) const { return m_widths.value(tabId, webview_tabs_bar::minTabWidth); }
    double fillerWidth() const { return m_fillerWidth; }
    bool previewShown() const { return m_previewIndex.has_value(); }
    std::optional<int> previewIndex() const { return m_previewIndex; }
    int previewIndexForView() const { return m_previewIndex.value_or(-1); }
    double markerX() const;
    QStringList activeDragList() const { return QStringList(m_activeDrags.begin(), m_activeDrags.end()); }
    QStringList tabIds() const;

    /// A tab's box, recorded by its delegate; a null item forgets it.
    Q_INVOKABLE void setTabItem(const QString& tabId, QQuickItem* item);
    std::optional<int> insertionIndexAt(const QString& tabId, QPointF scenePosition) const;
    Q_INVOKABLE bool previewAt(const QString& tabId, QPointF scenePosition);
    Q_INVOKABLE void clearPreview();
    Q_INVOKABLE bool dropAt(const QString& tabId, QPointF scenePosition);
    /// Scrolls just far enough to show the selected tab, after the frame, when the layout changed.
    Q_INVOKABLE void revealSelected();
    /// A wheel turn over the strip: scrolls it by `delta` (positive towards the first tab).
    Q_INVOKABLE void scrollBy(double delta);
    /// What the strip itself scrolled: the docked map toolbar is measured again.
    Q_INVOKABLE void stripScrolled();

    // Drag bookkeeping, by tab id (scene positions).
    Q_INVOKABLE void pointerDown(const QString& tabId, QPointF scenePosition);
    Q_INVOKABLE void pointerUp(const QString& tabId, QPointF scenePosition);
    Q_INVOKABLE void pointerCancelled(const QString& tabId);
    /// The system cancelled the pointer of this running drag; it must not drop.
    Q_INVOKABLE bool isCancelled(const QString& tabId) const { return m_cancelledDrags.contains(tabId); }
    /// A drag may start only with exactly the primary button pressed.
    Q_INVOKABLE static bool dragAllowed(int buttons) { return buttons == Qt::LeftButton; }
    Q_INVOKABLE void dragStarted(const QString& tabId);
    Q_INVOKABLE void dragMoved(const QString& tabId, QPointF scenePosition);
    Q_INVOKABLE void dragEnded(const QString& tabId, QPointF endPosition, bool accepted);

    /// The entries of a tab's context menu as maps of "text", "value", "icon", "enabled".
    Q_INVOKABLE QVariantList tabMenuEntries(const QString& tabId) const;
    Q_INVOKABLE QVariantList savedTabsMenuEntries() const;
    Q_INVOKABLE static QPointF menuOrigin(QPointF point, QSizeF menuSize, QSizeF overlaySize)
    {
        return webview_tabs_bar::menuOrigin(point, menuSize, overlaySize);
    }
    /// A menu choice for `tabId` ("refresh", "save", "set", "open", "close" or a pane action).
    Q_INVOKABLE void chooseMenuEntry(const QString& tabId, const QString& value);
    /// The tooltip over a tab's titles; `subtitle` replaces the session label as second line.
    /// A tab kind's icon as the theme's icon font names it: that font has one variant of each
    /// icon, so an outlined name falls back to it; empty when the font has neither.
    Q_INVOKABLE static QString fontIconName(const QString& name);
    Q_INVOKABLE QString tooltipOf(const QString& tabId, const QString& subtitle = {}) const;

signals:
    void inputsChanged();
    void layoutChanged();
    void previewChanged();
    void dragsChanged();
    void dragStartedFor(const QString& tabId);
    void dragUpdated(const QString& tabId, QPointF scenePosition);
    void dragEndedFor(const QString& tabId, QPointF scenePosition, bool accepted);
    void dragCancelledFor(const QString& tabId);

private:
    void relayout();
    void scheduleRelayout();
    void tabsChanged();
    DropTab dropHandler() const;
    bool shown() const;
    QList<std::optional<QRectF>> tabRects() const;

    QPointer<WorkspacePaneBar> m_bar;
    QList<QMetaObject::Connection> m_barConnections;
    double m_barWidth = 0;
    QPointer<QQuickItem> m_strip;
    QPointer<QQuickItem> m_scroller;
    QString m_toolbarTabId;
    DropTab m_onDropTab;

    webview_tabs_bar::Controls m_controls;
    double m_stripWidth = 0;
    QHash<QString, double> m_widths;
    double m_fillerWidth = 0;
    bool m_relayoutPending = false;
    QHash<QString, QPointer<QQuickItem>> m_tabItems;
    std::optional<size_t> m_revealSignature;
    std::optional<int> m_previewIndex;
    QHash<QString, QPointF> m_pointerPositions;
    QSet<QString> m_activeDrags;
    QSet<QString> m_cancelledDrags;
};

} // namespace vantorel
