/*
 * Keeps one theme decision per host and tells QML when it changes. Changes in the platform's
 * theme, brightness and wallpaper, in the enclosing scope and in the host's own wallpaper switch
 * lead to decide(), which alone writes the decision the getters read. Separately, presses caught
 * by the child filter or the host's own handlers meet in reportPointerDown(), which reports them
 * as activity.
 */
#include "prestart/ui/vn_theme_host_item.h"

#include "prestart/ui/themed_activity.h"

namespace vantorel {

VNThemeHostItem::VNThemeHostItem(QQuickItem* parent)
    : QQuickItem(parent)
    , m_enclosing(new VNScopeFollower(this, false, this))
{
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    setFiltersChildMouseEvents(true);
    connect(m_enclosing, &VNScopeFollower::contextChanged, this, &VNThemeHostItem::decide);
    connect(m_enclosing, &VNScopeFollower::backdropChanged, this, &VNThemeHostItem::backdropChanged);
    connect(&platformTheme(), &PlatformThemeValue::changed, this, &VNThemeHostItem::decide);
    connect(&platformBrightness(), &PlatformBrightness::changed, this, &VNThemeHostItem::decide);
    // The address is announced apart from the decision, because a new wallpaper can leave the
    // decision equal and decide() then emits nothing.
    connect(&platformWallpaper(), &PlatformWallpaperValue::changed, this, [this] {
        decide();
        emit wallpaperUrlChanged();
    });
    decide();
}

void VNThemeHostItem::setWallpaper(bool wallpaper)
{
    if (m_wallpaper == wallpaper)
        return;
    m_wallpaper = wallpaper;
    emit wallpaperChanged();
    decide();
}

void VNThemeHostItem::setWallpaperLayer(QQuickItem* layer)
{
    if (m_wallpaperLayer == layer)
        return;
    m_wallpaperLayer = layer;
    emit backdropChanged();
}

void VNThemeHostItem::setFallbackBackdrop(QQuickItem* backdrop)
{
    if (m_fallbackBackdrop == backdrop)
        return;
    m_fallbackBackdrop = backdrop;
    emit backdropChanged();
}

// The nearest wallpaper wins: this host's layer, but only while the decision lays it, then the
// enclosing scope's backdrop, then the fallback. The result may be null.
QQuickItem* VNThemeHostItem::backdrop() const
{
    if (m_decision.laysWallpaper && m_wallpaperLayer)
        return m_wallpaperLayer;
    if (QQuickItem* enclosing = m_enclosing->backdrop())
        return enclosing;
    return m_fallbackBackdrop;
}

bool VNThemeHostItem::enclosingPainted() const
{
    const auto fields = m_enclosing->fields();
    return fields && fields->wallpaperPainted;
}

QUrl VNThemeHostItem::wallpaperUrl() const
{
    return platformWallpaper().imageUrl();
}

VNMaterialTheme VNThemeHostItem::material() const
{
    return VNMaterialTheme::of(m_decision.theme, m_decision.glassRenderable, VNBrandColours::current());
}

namespace {

bool isPress(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    // A further finger landing while another is held arrives as an update, not a begin, so its
    // points are searched for a fresh press.
    case QEvent::TouchUpdate: {
        const auto* touch = static_cast<const QTouchEvent*>(event);
        for (const QEventPoint& point : touch->points()) {
            if (point.state() == QEventPoint::Pressed)
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

void VNThemeHostItem::reportPointerDown(QPointerEvent& event)
{
    // One press passes every filtering host above the control it lands on; count it once.
    static ulong lastTimestamp = 0;
    static QPointF lastPosition;
    const QPointF position = event.pointCount() > 0 ? event.point(0).globalPosition() : QPointF();
    // The statics are shared by all hosts: a press stamped 5000 at (10, 20) that passes two nested
    // hosts is reported by the first and dropped by the second. A zero timestamp identifies
    // nothing, so such events are always reported.
    if (event.timestamp() == lastTimestamp && position == lastPosition && lastTimestamp != 0)
        return;
    lastTimestamp = event.timestamp();
    lastPosition = position;
    ThemedActivity::report();
}

bool VNThemeHostItem::childMouseEventFilter(QQuickItem* child, QEvent* event)
{
    if (event->isPointerEvent() && isPress(event))
        reportPointerDown(*static_cast<QPointerEvent*>(event));
    return QQuickItem::childMouseEventFilter(child, event);
}

void VNThemeHostItem::mousePressEvent(QMouseEvent* event)
{
    reportPointerDown(*event);
    event->ignore();
}

void VNThemeHostItem::touchEvent(QTouchEvent* event)
{
    if (isPress(event))
        reportPointerDown(*event);
    event->ignore();
}

void VNThemeHostItem::decide()
{
    const VNHostDecision next = decideThemeHost(platformTheme().value(), platformBrightness().isDark(),
                                                platformWallpaper().hasFile(), m_wallpaper, enclosingPainted());
    if (next == m_decision)
        return;
    // Compared before m_decision is overwritten. backdrop() depends on laysWallpaper, so a flip
    // there must also announce the backdrop, and both signals go out after the assignment so that
    // handlers read the new state.
    const bool layChanged = next.laysWallpaper != m_decision.laysWallpaper;
    m_decision = next;
    emit decisionChanged();
    if (layChanged)
        emit backdropChanged();
}

} // namespace vantorel
