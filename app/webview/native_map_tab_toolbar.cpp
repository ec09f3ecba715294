/*
 * Keeps one map toolbar lying over a slot in another part of the window. A dock publishes its
 * label and active state to the controller, which gathers the changes of a frame and announces
 * them once after it. The target measures its own slot after drawn frames and reports the
 * rectangle, or none unless it is fully visible. The dock then moves its toolbar item into the
 * controller's overlay at that rectangle, or hides it there.
 */
#include "webview/native_map_tab_toolbar.h"

#include "navigation/visible_scene_rect.h"

#include <QQuickWindow>

#include <utility>

namespace vantorel {

// --- controller -----------------------------------------------------------------------------

NativeMapTabToolbarController::NativeMapTabToolbarController(FrameSource* frames, QObject* parent)
    : QObject(parent)
    , m_frames(frames)
{
    m_callbacks.setFrameSource(frames);
}

// The state that new calls are compared with: the waiting publication if there is one, else the
// applied one. Comparing with the applied state alone would drop a call that returns to it while a
// different one is still waiting.
NativeMapTabToolbarController::Publication NativeMapTabToolbarController::reference() const
{
    return m_pending.value_or(Publication{m_owner, m_active, m_label});
}

void NativeMapTabToolbarController::publish(const QObject* owner, const std::optional<QString>& label, bool active)
{
    if (m_disposed)
        return;
    const Publication before = reference();
    if (before.owner == owner && before.active == active && before.label == label)
        return;
    m_pending = Publication{owner, active, label};
    schedule();
}

void NativeMapTabToolbarController::clear(const QObject* owner)
{
    // A dock that another one replaced cannot take the newer publication away.
    if (m_disposed || reference().owner != owner)
        return;
    // An empty publication waits like any other, so a dock that publishes before the frame ends
    // simply replaces it.
    m_pending = Publication{};
    schedule();
}

void NativeMapTabToolbarController::reposition()
{
    if (m_disposed)
        return;
    m_repositionRequested = true;
    schedule();
}

// A callback already queued may still run afterwards; afterFrame() then returns before it emits
// anything.
void NativeMapTabToolbarController::dispose()
{
    m_disposed = true;
    m_pending.reset();
}

void NativeMapTabToolbarController::schedule()
{
    // Further requests before the callback runs share it, so several changes lead to one changed()
    // at most.
    if (m_frameScheduled || m_disposed)
        return;
    m_frameScheduled = true;
    m_callbacks.add(this, [this] { afterFrame(); });
    if (m_frames)
        m_frames->requestFrame();
}

void NativeMapTabToolbarController::afterFrame()
{
    // Cleared before changed() is emitted, so that a listener which publishes or repositions in
    // response can schedule another frame.
    m_frameScheduled = false;
    if (m_disposed)
        return;
    const std::optional<Publication> pending = std::exchange(m_pending, std::nullopt);
    const bool reposition = std::exchange(m_repositionRequested, false);
    bool notify = reposition;
    if (pending) {
        // A new owner alone is not announced: when one dock clears and another publishes the same
        // label and active state within a frame, listeners hear nothing.
        notify = notify || pending->active != m_active || pending->label != m_label;
        m_owner = pending->owner;
        m_active = pending->active;
        m_label = pending->label;
    }
    if (notify)
        emit changed();
}

void NativeMapTabToolbarController::reportTargetRect(const std::optional<QRectF>& rect)
{
    if (m_disposed || rect == m_targetRect)
        return;
    // The rectangle is readable at once, but changed() follows only after the next frame.
    m_targetRect = rect;
    reposition();
}

void NativeMapTabToolbarController::setOverlay(QQuickItem* overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    emit overlayChanged();
}

void NativeMapTabToolbarController::setStripInk(const QColor& ink)
{
    if (ink == m_stripInk)
        return;
    m_stripInk = ink;
    emit stripChanged();
}

void NativeMapTabToolbarController::afterNextFrame(QObject* context, std::function<void()> callback)
{
    m_callbacks.add(context, std::move(callback));
}

// Accepts a rectangle whose visible part falls short by at most the tolerance on each side, and
// returns the full one so that small rounding differences do not shift the toolbar.
std::optional<QRectF> NativeMapTabToolbarController::fullyShown(const QRectF& full, const QRectF& visible)
{
    const double t = visibilityTolerance;
    if (visible.left() <= full.left() + t && visible.top() <= full.top() + t && visible.right() >= full.right() - t
        && visible.bottom() >= full.bottom() - t)
        return full;
    return std::nullopt;
}

std::optional<QRectF> NativeMapTabToolbarController::targetRectIn(const QQuickItem* target, const QQuickItem* overlay)
{
    if (!overlay || overlay->width() <= 0 || overlay->height() <= 0)
        return std::nullopt;
    const std::optional<VisibleSceneRect> shown = visibleSceneRect(target);
    if (!shown)
        return std::nullopt;
    const QRectF overlayScene = overlay->mapRectToScene(QRectF(0, 0, overlay->width(), overlay->height()));
    // The slot must also lie inside the overlay, because the toolbar is drawn there; a slot
    // reaching past the overlay's edge counts as not shown.
    const std::optional<QRectF> full = fullyShown(shown->full, shown->visible.intersected(overlayScene));
    if (!full)
        return std::nullopt;
    // Returned in the overlay's coordinates, which are the ones the toolbar's position uses once
    // it is the overlay's child.
    return overlay->mapRectFromScene(*full);
}

// --- target ---------------------------------------------------------------------------------

NativeMapTabToolbarTarget::NativeMapTabToolbarTarget(QQuickItem* parent)
    : QQuickItem(parent)
{
    setImplicitSize(NativeMapTabToolbarController::toolbarWidth, NativeMapTabToolbarController::toolbarHeight);
}

NativeMapTabToolbarTarget::~NativeMapTabToolbarTarget()
{
    // Withdraws the rectangle, so the toolbar does not stay over a slot that no longer exists.
    report(std::nullopt);
}

void NativeMapTabToolbarTarget::setController(QObject* controller)
{
    auto* next = qobject_cast<NativeMapTabToolbarController*>(controller);
    if (next == m_controller)
        return;
    // The old controller hears that this slot is gone.
    report(std::nullopt);
    m_controller = next;
    // Forgets what the old controller was told, so the next check reports to the new one even if
    // the slot has not moved.
    m_lastReported.reset();
    emit controllerChanged();
}

void NativeMapTabToolbarTarget::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // Drops the link to the previous window first, or its frames would go on triggering checks.
    disconnect(m_frameConnection);
    if (value.window)
        // Measured after each frame that is drawn anyway; the check never asks for one.
        m_frameConnection = connect(value.window, &QQuickWindow::frameSwapped, this, &NativeMapTabToolbarTarget::check,
                                    Qt::QueuedConnection);
    else
        report(std::nullopt);
}

void NativeMapTabToolbarTarget::check()
{
    report(m_controller ? NativeMapTabToolbarController::targetRectIn(this, m_controller->overlay()) : std::nullopt);
}

void NativeMapTabToolbarTarget::report(const std::optional<QRectF>& rect)
{
    // Reporting an unchanged rectangle stops here. This lets the cycle settle: a moved slot
    // requests a frame, the check after that frame finds the same rectangle, and no further frame
    // is requested.
    if (!m_controller || m_lastReported == rect)
        return;
    m_lastReported = rect;
    m_controller->reportTargetRect(rect);
}

// --- dock -----------------------------------------------------------------------------------

NativeMapTabToolbarDock::NativeMapTabToolbarDock(QQuickItem* parent)
    : QQuickItem(parent)
{ }

NativeMapTabToolbarDock::~NativeMapTabToolbarDock()
{
    if (m_controller)
        m_controller->clear(this);
    // A toolbar moved to the overlay would otherwise remain there after its dock is gone.
    if (m_toolbar && m_toolbar->parentItem() && m_toolbar->parentItem() != this)
        m_toolbar->setParentItem(nullptr);
}

void NativeMapTabToolbarDock::setController(QObject* controller)
{
    auto* next = qobject_cast<NativeMapTabToolbarController*>(controller);
    if (next == m_controller)
        return;
    disconnect(m_controllerConnection);
    // Must run before the pointer changes, since the withdrawal belongs to the old controller.
    if (m_controller)
        m_controller->clear(this);
    m_controller = next;
    if (m_controller) {
        m_controllerConnection =
            connect(m_controller, &NativeMapTabToolbarController::changed, this, &NativeMapTabToolbarDock::place);
        // The unique flag keeps a controller that is set a second time from calling place() twice
        // for one signal.
        connect(m_controller, &NativeMapTabToolbarController::overlayChanged, this, &NativeMapTabToolbarDock::place,
                Qt::UniqueConnection);
        connect(m_controller, &NativeMapTabToolbarController::stripChanged, this, &NativeMapTabToolbarDock::place,
                Qt::UniqueConnection);
    }
    emit configurationChanged();
    publish();
}

void NativeMapTabToolbarDock::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit configurationChanged();
    publish();
}

void NativeMapTabToolbarDock::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    emit configurationChanged();
    publish();
}

void NativeMapTabToolbarDock::setToolbar(QQuickItem* toolbar)
{
    if (toolbar == m_toolbar)
        return;
    m_toolbar = toolbar;
    emit configurationChanged();
    // The toolbar item is not part of the publication, so placing it is enough.
    place();
}

void NativeMapTabToolbarDock::publish()
{
    // A hidden map withdraws only its own publication: when two maps swap places within a
    // frame, the one hidden last must not take the strip from the one now shown.
    if (m_controller) {
        if (m_active)
            m_controller->publish(this, m_label, true);
        else
            m_controller->clear(this);
    }
    // Places the dock's own toolbar now, with the last reported rectangle, instead of waiting for
    // changed(); a map made inactive thus hides its toolbar immediately.
    place();
}

void NativeMapTabToolbarDock::place()
{
    const std::optional<QRectF> rect = m_controller && m_active ? m_controller->targetRect() : std::nullopt;
    QQuickItem* overlay = m_controller ? m_controller->overlay() : nullptr;
    if (m_toolbar) {
        // Stays built in the overlay while out of sight, so showing it again rebuilds nothing.
        if (overlay && m_toolbar->parentItem() != overlay)
            m_toolbar->setParentItem(overlay);
        m_toolbar->setClip(true);
        // Drawn in the strip's ink, whichever theme the strip follows: light ink on a dark strip.
        if (m_controller && m_controller->stripInk().isValid()) {
            const QColor ink = m_controller->stripInk();
            m_toolbar->setProperty("dark", ink.lightnessF() > 0.5);
            m_toolbar->setProperty("ink", ink);
        }
        m_toolbar->setPosition(rect ? rect->topLeft() : QPointF());
        // The size comes from the fixed toolbar constants; the rectangle supplies just the
        // position.
        m_toolbar->setSize(
            rect ? QSizeF(NativeMapTabToolbarController::toolbarWidth, NativeMapTabToolbarController::toolbarHeight)
                 : QSizeF());
        const bool shown = rect.has_value() && overlay;
        m_toolbar->setVisible(shown);
        m_toolbar->setEnabled(shown);
    }
    const bool placed = rect.has_value() && overlay;
    if (placed != m_placed) {
        m_placed = placed;
        emit toolbarShownChanged();
    }
    recordShown(placed);
}

// Emits hidden() by comparing the state at one frame with that at the next record. A toolbar
// hidden and shown again before the callback runs emits nothing, as the callback sees true both
// times.
void NativeMapTabToolbarDock::recordShown(bool shown)
{
    // Shown at the last record, or at the one still waiting for its frame.
    const bool wasShown = m_lastShown || (m_recordScheduled && m_pendingShown);
    m_pendingShown = shown;
    if (!m_controller) {
        // Without a controller there is no frame to wait for: a toolbar that leaves the strip
        // with it is hidden now.
        m_recordScheduled = false;
        m_lastShown = shown;
        if (wasShown && !shown)
            emit hidden();
        return;
    }
    // The waiting callback reads the newest value when it runs, so a second one is not needed.
    if (m_recordScheduled)
        return;
    m_recordScheduled = true;
    m_controller->afterNextFrame(this, [this] {
        m_recordScheduled = false;
        const bool shownAtRecord = std::exchange(m_lastShown, m_pendingShown);
        if (shownAtRecord && !m_pendingShown)
            emit hidden();
    });
}

} // namespace vantorel
