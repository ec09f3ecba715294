/*
 * Divides the height beside the divider between map and graph, keeping one share, m_fraction, from
 * which heights and text are derived on demand. Owner shares arrive through setFraction(), while
 * keys and drags go through resize(), which limits and reports them. A drag starts with
 * startDrag() and ends with endDrag() or cancelDrag().
 */
#include "live_map/history_graph/history_graph_dock.h"

#include <algorithm>
#include <cmath>

namespace vantorel {

HistoryGraphDockState::HistoryGraphDockState(QObject* parent)
    : QObject(parent)
{ }

double HistoryGraphDockState::normalise(double fraction)
{
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : defaultFraction;
}

void HistoryGraphDockState::setFraction(double fraction)
{
    // NaN never equals itself: a NaN handed again still counts as different.
    if (fraction == m_given)
        return;
    m_given = fraction;
    m_fraction = normalise(fraction);
    emit layoutChanged();
}

void HistoryGraphDockState::setHeight(double height)
{
    if (height == m_height)
        return;
    m_height = height;
    emit layoutChanged();
}

void HistoryGraphDockState::setMinimums(double map, double graph)
{
    m_minMap = map;
    m_minGraph = graph;
    emit layoutChanged();
}

double HistoryGraphDockState::totalHeight() const
{
    return m_height < 0 || !std::isfinite(m_height) ? m_minMap + m_minGraph + 16 : m_height;
}

double HistoryGraphDockState::dividerHeight() const
{
    return std::min(totalHeight(), 16.0);
}

double HistoryGraphDockState::available() const
{
    return std::max(totalHeight() - dividerHeight(), 0.0);
}

double HistoryGraphDockState::lower() const
{
    const double a = available();
    const double sum = m_minMap + m_minGraph;
    // When both minimums don't fit they shrink in proportion: 100 available for map 150 and graph
    // 50 gives scale 0.5, so the graph gets 25, a share of 0.25.
    const double scale = sum > 0 ? std::min(a / sum, 1.0) : 1.0;
    return a > 0 ? m_minGraph * scale / a : 0;
}

double HistoryGraphDockState::upper() const
{
    const double a = available();
    const double u = a > m_minMap + m_minGraph ? 1 - m_minMap / a : lower();
    return std::max(u, lower());
}

double HistoryGraphDockState::shown() const
{
    return std::clamp(m_fraction, lower(), upper());
}

QString HistoryGraphDockState::valueText() const
{
    return QString::number(std::llround(shown() * 100)) + u'%';
}

void HistoryGraphDockState::resize(double value)
{
    const double v = std::clamp(normalise(value), lower(), upper());
    if (std::abs(v - m_fraction) < 1e-6)
        return;
    m_fraction = v;
    emit layoutChanged();
    emit fractionApplied(v);
}

void HistoryGraphDockState::startDrag(double y)
{
    if (!resizable())
        return;
    m_drag = Drag{y, graphHeight(), shown()};
}

void HistoryGraphDockState::updateDrag(double y)
{
    if (!m_drag || available() == 0)
        return;
    // Measured from the drag's start, so rounding doesn't add up: graph 200 of 400, pointer from
    // 300 up to 250, gives 250 / 400 = 0.625.
    resize((m_drag->graphHeight - y + m_drag->y) / available());
}

void HistoryGraphDockState::endDrag()
{
    m_drag.reset();
}

void HistoryGraphDockState::cancelDrag()
{
    if (!m_drag)
        return;
    const double start = m_drag->fraction;
    m_drag.reset();
    resize(start);
}

} // namespace vantorel
