/*
 * Presents the visible window as a box with two handles on a track covering the full history, and
 * turns keys, steps and drags into window changes. The controller owns both windows; this state
 * keeps only the time zone and the starting point of a box drag, and passes on the controller's
 * change signal. Keys and steps set a window at once, while drags begin a gesture, preview windows
 * and then commit or cancel it. Without a controller the queries return zero or empty values and
 * the actions do nothing.
 */
#include "live_map/history_graph/history_graph_overview.h"

#include "live_map/history_graph/history_graph_interval.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

HistoryGraphOverviewState::HistoryGraphOverviewState(HistoryGraphWindowController* controller, QTimeZone zone,
                                                     QObject* parent)
    : QObject(parent), m_controller(controller), m_zone(std::move(zone))
{
    if (m_controller)
        connect(m_controller, &HistoryGraphWindowController::changed, this, &HistoryGraphOverviewState::changed);
}

// Adjustment needs a history longer than the minimum span; otherwise no edge has room to move.
// True also implies a controller, so callers use it as their null check.
bool HistoryGraphOverviewState::enabled() const
{
    return m_controller && m_controller->minimumSpanMicroseconds() < m_controller->fullWindow().span();
}

qint64 HistoryGraphOverviewState::step() const
{
    if (!m_controller)
        return 0;
    // A hundredth of the history, but at least the minimum span: over 1000 s with a 1 s minimum,
    // one step is 10 s.
    return std::max(m_controller->minimumSpanMicroseconds(), m_controller->fullWindow().span() / 100);
}

double HistoryGraphOverviewState::fractionOf(HistoryTimeUs time) const
{
    if (!m_controller || m_controller->fullWindow().span() == 0)
        return 0;
    const HistoryGraphWindow& full = m_controller->fullWindow();
    // A time outside the history lands on the nearest end of the track.
    return std::clamp(double(time - full.start) / double(full.span()), 0.0, 1.0);
}

double HistoryGraphOverviewState::startFraction() const
{
    return m_controller ? fractionOf(m_controller->window().start) : 0;
}

double HistoryGraphOverviewState::endFraction() const
{
    return m_controller ? fractionOf(m_controller->window().end) : 0;
}

// The inverse of fractionOf() for times inside the history, but without its clamp: a fraction
// beyond 0..1 gives a time outside the full window.
HistoryTimeUs HistoryGraphOverviewState::timeAt(double fraction) const
{
    if (!m_controller)
        return 0;
    const HistoryGraphWindow& full = m_controller->fullWindow();
    // std::llround rounds halves away from zero.
    return full.start + std::llround(fraction * double(full.span()));
}

HistoryGraphWindow HistoryGraphOverviewState::shiftedWindow(int direction, bool toEdge) const
{
    if (!m_controller)
        return {};
    const HistoryGraphWindow visible = m_controller->window();
    const HistoryGraphWindow& full = m_controller->fullWindow();
    HistoryTimeUs start = visible.start + direction * step();
    // The span stays the same: going right puts the window's end on the history's end, going left
    // its start on the history's start.
    if (toEdge)
        start = direction >= 0 ? full.end - visible.span() : full.start;
    return m_controller->constrained({start, start + visible.span()});
}

void HistoryGraphOverviewState::shiftWindow(int direction, bool toEdge)
{
    if (enabled())
        m_controller->setWindow(shiftedWindow(direction, toEdge));
}

HistoryGraphWindow HistoryGraphOverviewState::adjustedEdge(bool isStart, int direction, bool toEdge) const
{
    if (!m_controller)
        return {};
    const HistoryGraphWindow visible = m_controller->window();
    const HistoryGraphWindow& full = m_controller->fullWindow();
    const qint64 minimum = m_controller->minimumSpanMicroseconds();
    if (isStart) {
        // The other edge stays put and the minimum span limits this one: with a window of 45 to 60
        // s, a minimum of 10 s and a step of 10 s, start would go to 55 s but stops at 50 s.
        const HistoryTimeUs latest = visible.end - minimum;
        const HistoryTimeUs candidate = toEdge ? (direction < 0 ? full.start : latest) : visible.start + direction * step();
        // If the window ends less than the minimum span after the history's start, latest lies
        // before full.start; the inner min keeps the clamp's bounds in order.
        return {std::clamp(candidate, std::min(full.start, latest), latest), visible.end};
    }
    const HistoryTimeUs earliest = visible.start + minimum;
    const HistoryTimeUs candidate = toEdge ? (direction < 0 ? earliest : full.end) : visible.end + direction * step();
    return {visible.start, std::clamp(candidate, earliest, std::max(earliest, full.end))};
}

void HistoryGraphOverviewState::adjustEdge(bool isStart, int direction, bool toEdge)
{
    if (enabled())
        m_controller->setWindow(adjustedEdge(isStart, direction, toEdge));
}

bool HistoryGraphOverviewState::pressKey(int target, int key)
{
    const bool box = target == Box;
    int direction = 0;
    bool toEdge = false;
    switch (key) {
    case Qt::Key_Left: direction = -1; break;
    case Qt::Key_Right: direction = 1; break;
    // Up and Down move a handle but not the box, whose direction stays 0, so the key is reported
    // as unhandled.
    case Qt::Key_Down: direction = box ? 0 : -1; break;
    case Qt::Key_Up: direction = box ? 0 : 1; break;
    case Qt::Key_Home: direction = -1; toEdge = true; break;
    case Qt::Key_End: direction = 1; toEdge = true; break;
    default: break;
    }
    if (direction == 0 || !enabled())
        return false;
    if (box)
        shiftWindow(direction, toEdge);
    else
        adjustEdge(target == StartHandle, direction, toEdge);
    // A handled key returns true even when the edge is already at its limit and nothing moves.
    return true;
}

QString HistoryGraphOverviewState::interval(const HistoryGraphWindow& window) const
{
    return history_graph::dateTimeText(window.start, m_zone) + QStringLiteral(" to ")
        + history_graph::dateTimeText(window.end, m_zone);
}

QString HistoryGraphOverviewState::intervalText() const
{
    return m_controller ? interval(m_controller->window()) : QString();
}

QString HistoryGraphOverviewState::startText() const
{
    return m_controller ? history_graph::dateTimeText(m_controller->window().start, m_zone) : QString();
}

QString HistoryGraphOverviewState::endText() const
{
    return m_controller ? history_graph::dateTimeText(m_controller->window().end, m_zone) : QString();
}

// Tries one step without applying it and gives none when the result equals the current position,
// so steppedText() and stepTarget() agree on whether a step is possible. Only the sign of
// direction counts.
std::optional<HistoryGraphWindow> HistoryGraphOverviewState::stepped(int target, int direction) const
{
    if (!enabled() || direction == 0)
        return std::nullopt;
    const HistoryGraphWindow visible = m_controller->window();
    const int sign = direction > 0 ? 1 : -1;
    if (target == Box) {
        const HistoryGraphWindow moved = shiftedWindow(sign);
        return moved.start != visible.start ? std::optional(moved) : std::nullopt;
    }
    const bool isStart = target == StartHandle;
    const HistoryGraphWindow moved = adjustedEdge(isStart, sign);
    const bool changes = isStart ? moved.start != visible.start : moved.end != visible.end;
    return changes ? std::optional(moved) : std::nullopt;
}

QString HistoryGraphOverviewState::steppedText(int target, int direction) const
{
    const auto moved = stepped(target, direction);
    if (!moved)
        return {};
    if (target == Box)
        return interval(*moved);
    return history_graph::dateTimeText(target == StartHandle ? moved->start : moved->end, m_zone);
}

void HistoryGraphOverviewState::stepTarget(int target, int direction)
{
    if (const auto moved = stepped(target, direction))
        m_controller->setWindow(*moved);
}

double HistoryGraphOverviewState::thumbX(bool start, double width) const
{
    // The inset is left free at both ends; the floor of 1 keeps the track positive when the width
    // is smaller than the two insets.
    const double track = std::max(width - 2 * inset, 1.0);
    return inset + (start ? startFraction() : endFraction()) * track;
}

QVariantList HistoryGraphOverviewState::box(double width) const
{
    const double from = thumbX(true, width);
    const double gap = thumbX(false, width) - from;
    // Left edge and width of the box between the handles, one inset clear of each thumb's centre.
    // Thumbs closer than two insets leave a width of 0 at their midpoint.
    return {from + std::min(gap / 2, inset), std::max(gap - 2 * inset, 0.0)};
}

double HistoryGraphOverviewState::handleX(bool start, double width) const
{
    // The left edge of a handle two insets wide, centred on its thumb and kept inside the width.
    return std::clamp(thumbX(start, width) - inset, 0.0, std::max(width - 2 * inset, 0.0));
}

int HistoryGraphOverviewState::pressTarget(double x, double width) const
{
    if (!enabled())
        return -1;
    const double a = std::abs(x - thumbX(true, width));
    const double b = std::abs(x - thumbX(false, width));
    if (std::min(a, b) > inset)
        return -1;
    // A press equally far from both thumbs takes the start handle.
    return a > b ? EndHandle : StartHandle;
}

void HistoryGraphOverviewState::beginThumbDrag()
{
    if (enabled())
        m_controller->beginGesture();
}

void HistoryGraphOverviewState::moveThumbs(double startFraction, double endFraction)
{
    if (!enabled())
        return;
    // The start is compared exactly below, so an unmoved thumb's fraction has to come back as the
    // same microsecond; timeAt() rounds instead of truncating for this. With a window of 20 to 60
    // s and a minimum of 10 s, dragging the end to 25 s leaves the start and puts the end at 30 s.
    HistoryTimeUs start = timeAt(startFraction);
    HistoryTimeUs end = timeAt(endFraction);
    const qint64 minimum = m_controller->minimumSpanMicroseconds();
    if (end - start < minimum) {
        // The thumb that did not move gives way.
        if (start == m_controller->window().start)
            end = start + minimum;
        else
            start = end - minimum;
    }
    m_controller->previewWindow({start, end});
}

void HistoryGraphOverviewState::endThumbDrag()
{
    if (enabled())
        m_controller->commitGesture();
}

void HistoryGraphOverviewState::beginBoxDrag(double globalX)
{
    if (!enabled())
        return;
    // Each move is measured from this saved window and pointer position, so previews don't feed
    // into later ones and rounding doesn't build up.
    m_dragWindow = m_controller->window();
    m_dragOriginX = globalX;
    m_controller->beginGesture();
}

void HistoryGraphOverviewState::dragBox(double globalX, double trackWidth)
{
    if (!m_controller || !m_dragWindow || !m_dragOriginX || trackWidth <= 0)
        return;
    // Pointer travel is scaled to the full history: 50 pixels on a 500-pixel track over 1000 s
    // shift both ends by 100 s, and the span is unchanged.
    const qint64 shift =
        std::llround((globalX - *m_dragOriginX) / trackWidth * double(m_controller->fullWindow().span()));
    m_controller->previewWindow({m_dragWindow->start + shift, m_dragWindow->end + shift});
}

void HistoryGraphOverviewState::endBoxDrag()
{
    // Without a started box drag there is nothing to commit, so a second call does nothing.
    if (!m_controller || !m_dragWindow)
        return;
    m_dragWindow.reset();
    m_dragOriginX.reset();
    m_controller->commitGesture();
}

// Serves thumb and box drags alike: the saved box start is dropped, so later dragBox() calls are
// ignored until a new drag begins.
void HistoryGraphOverviewState::cancel()
{
    m_dragWindow.reset();
    m_dragOriginX.reset();
    if (m_controller)
        m_controller->cancelGesture();
}

void HistoryGraphOverviewState::setZone(QTimeZone zone)
{
    m_zone = std::move(zone);
    // The texts depend on the zone, but the controller doesn't know of it and sends no signal for
    // this change.
    emit changed();
}

} // namespace vantorel
