/*
 * Works out the rectangle of the map controls bar and forwards the user's actions to the shared
 * panels controller. New inputs, a new measurement or a change in the controller all lead to
 * refresh, which registers the bar's geometry with the controller and takes the resolved rectangle
 * back. Position and lock live in the controller; the measured size lives here.
 */
#include "live_map/screen/map_floating_controls_bar.h"

#include "live_map/screen/map_floating_panel_frame.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace frame = map_floating_panel_frame;

namespace {
constexpr MapFloatingPanelKind kind = MapFloatingPanelKind::Controls;
} // namespace

MapFloatingControlsBar::MapFloatingControlsBar(MapFloatingPanelsController* controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{
    if (controller)
        connect(controller, &MapFloatingPanelsController::changed, this, &MapFloatingControlsBar::refresh);
}

void MapFloatingControlsBar::setInputs(const Inputs& inputs)
{
    // Equal inputs are skipped only once the bar has been registered, so a first call with default
    // inputs still reaches the controller.
    if (m_registered && inputs == m_inputs)
        return;
    m_inputs = inputs;
    refresh();
}

void MapFloatingControlsBar::refresh()
{
    // An empty size leaves the rectangle null, which is what makes shown() false.
    const QSizeF size = frame::controlsBarSize(m_inputs.bounds, m_inputs.defaultRect, m_measured, m_inputs.buttonExtent);
    QRectF rect;
    if (m_controller && !size.isEmpty()) {
        // The remembered layout decides only where the bar sits: its size is always its own.
        const QRectF& first = m_inputs.defaultRect;
        // The right edge moves in to freeRight, but never so far that the bar starts left of its
        // default place. With a default of 100 to 700 and a width of 300, a freeRight of 500 gives
        // 200 to 500, and a freeRight of 350 gives 100 to 400.
        const double right = std::isfinite(m_inputs.freeRight)
                                 ? std::min(first.right(), std::max(m_inputs.freeRight, first.left() + size.width()))
                                 : first.right();
        const QRectF start(right - size.width(), first.top(), size.width(), first.height());
        // The same size is passed as minimum and maximum, so a saved size cannot stretch the bar.
        // rectFor does not emit changed, so calling it from a handler of that signal does not
        // loop.
        rect = m_controller->rectFor(kind, m_inputs.bounds, start, size, size.height(), size);
        m_registered = true;
    }
    m_rect = rect;
    emit changed();
}

bool MapFloatingControlsBar::locked() const
{
    return m_controller && m_controller->isLocked(kind);
}

QString MapFloatingControlsBar::dragTooltip() const
{
    return locked() ? QStringLiteral("Unlock map controls to move them") : QStringLiteral("Move map controls");
}

QString MapFloatingControlsBar::lockTooltip() const
{
    return (locked() ? QStringLiteral("Unlock") : QStringLiteral("Lock")) + QStringLiteral(" map controls");
}

void MapFloatingControlsBar::measure(double width, double height)
{
    const QSizeF size(width, height);
    if (!frame::remeasures(m_measured, size))
        return;
    // The width is rounded up, 300.2 to 301, so the bar is not narrower than its content.
    m_measured = QSizeF(std::ceil(width), height);
    refresh();
}

QVariantList MapFloatingControlsBar::menuEntries() const
{
    const auto entry = [](const QString& text, const QString& value) {
        return QVariantMap{{QStringLiteral("text"), text},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("divider"), text.isEmpty()}};
    };
    return {entry(QStringLiteral("Dock left"), QStringLiteral("left")),
            entry(QStringLiteral("Dock right"), QStringLiteral("right")), entry(QString(), QString()),
            entry(QStringLiteral("Reset position"), QStringLiteral("reset"))};
}

// Values not listed here, such as a divider's empty one, do nothing. Reset drops the whole saved
// layout, the lock included.
void MapFloatingControlsBar::choose(const QString& value)
{
    if (!m_controller)
        return;
    if (value == QLatin1String("left"))
        m_controller->dock(kind);
    else if (value == QLatin1String("right"))
        m_controller->dock(kind, true);
    else if (value == QLatin1String("reset"))
        m_controller->reset(kind);
}

void MapFloatingControlsBar::drag(double dx, double dy)
{
    // The controller refuses to move a locked panel as well, so the check here repeats its rule.
    if (m_controller && !locked())
        m_controller->move(kind, QPointF(dx, dy));
}

void MapFloatingControlsBar::finishDrag()
{
    if (m_controller && !locked())
        m_controller->finishMove(kind);
}

void MapFloatingControlsBar::toggleLocked()
{
    if (m_controller)
        m_controller->setLocked(kind, !locked());
}

} // namespace vantorel
