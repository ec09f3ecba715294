/*
 * Connects the views with the gauge code: it hands over layout and colour results, spreads the
 * making of tiles over frames, ties a panel's redraw to a window's frames and paints the dial.
 * GaugeTileMaker queues loaders in add() and turns them on in makeSome() within a time budget,
 * asking for another frame while some remain. GaugeFrameRedraw gives its panel a callback that
 * schedules a polish, and the polish calls back into the panel to draw. GaugeDialItem repaints on
 * one signal that its setters share.
 */
#include "live_map/gauges/gauge_views.h"

#include "live_map/gauges/gauge_can_history.h"
#include "live_map/gauges/gauge_status.h"
#include "live_map/gauges/gauge_tiles.h"
#include "live_map/gauges/live_gauges_panel_state.h"
#include "navigation/route.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <utility>

namespace vantorel {

QVariantMap GaugeViews::tileGrid(double width, int maxColumns, bool compact, bool tinted, double textScale) const
{
    // A width of 0 or less means that the width is unbounded, which the grid then treats as 700.
    const auto g = gauge_tiles::grid(width > 0 ? std::optional<double>(width) : std::nullopt, maxColumns, compact,
                                     tinted, textScale);
    return {{QStringLiteral("columns"), g.columns},
            {QStringLiteral("tileWidth"), g.tileWidth},
            {QStringLiteral("tileHeight"), g.tileHeight}};
}

QColor GaugeViews::tint(const QString& key, const QColor& brand, bool lightTheme) const
{
    return gauge_tiles::tint(key, brand, lightTheme);
}

QColor GaugeViews::warningColour(bool lightTheme, bool glass) const
{
    return gauge_tiles::warningColour(lightTheme, glass);
}

QColor GaugeViews::alpha(const QColor& colour, double opacity) const
{
    QColor c = colour;
    // Scales the opacity the colour already has: half of a half-transparent colour is 0.25.
    c.setAlphaF(float(colour.alphaF() * opacity));
    return c;
}

int GaugeViews::statusLevel(double feedLabel, double tracker, double can, double width, double buttonSide) const
{
    return gauge_status::level({feedLabel, tracker, can}, width, buttonSide);
}

void GaugeViews::finishWith(Route* route, QObject* target, const QString& method) const
{
    if (!route || !target)
        return;
    // The lambda keeps its own copy of the name, as it runs long after this call returns. With
    // `target` as the context object, the connection ends when the target is destroyed. A further
    // call adds another connection, it does not replace the first.
    const QByteArray name = method.toUtf8();
    connect(route, &Route::finished, target, [target, name] { QMetaObject::invokeMethod(target, name.constData()); });
}

QVariantMap GaugeViews::statusWeights(int level, double trackerText, double canText) const
{
    const auto w = gauge_status::segmentWeights(level, trackerText, canText);
    return {{QStringLiteral("tracker"), w.tracker}, {QStringLiteral("can"), w.can}};
}

void GaugeTileMaker::setWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    // The old window has to be let go first, or its frames would go on calling makeSome() next to
    // the new window's.
    QObject::disconnect(m_frames);
    m_window = window;
    if (m_window) {
        // After the frame's polish, before its sync: a layout arranges its items as it is
        // completed, so what is made here is drawn laid out in this frame.
        m_frames = connect(m_window, &QQuickWindow::afterAnimating, this, &GaugeTileMaker::makeSome,
                           Qt::DirectConnection);
        // Loaders still queued from the previous window need a frame of this one, and an idle
        // window draws none unasked.
        if (!m_pending.isEmpty())
            m_window->update();
    } else {
        // No frame will come without a window, so the rest are turned on at once.
        while (!m_pending.isEmpty())
            turnOn(m_pending.takeFirst());
        emit pendingChanged();
    }
    emit windowChanged();
}

void GaugeTileMaker::setBudgetMs(double budgetMs)
{
    if (budgetMs == m_budgetMs)
        return;
    m_budgetMs = budgetMs;
    emit budgetMsChanged();
}

void GaugeTileMaker::add(QObject* loader)
{
    if (!loader)
        return;
    if (!m_window) {
        turnOn(loader);
        return;
    }
    m_pending.append(loader);
    m_justAdded = true;
    emit pendingChanged();
    // makeSome() runs only as part of a frame, so one has to be asked for.
    m_window->update();
}

void GaugeTileMaker::makeSome()
{
    if (m_pending.isEmpty())
        return;
    // The frame after the message that brought new tiles carries that message's own work
    // (its rows and their items): the first of them are made a frame later.
    if (std::exchange(m_justAdded, false)) {
        // Keeps the queue moving, since nothing else may cause the next frame. Another add()
        // before it postpones the work by one more frame.
        m_window->update();
        return;
    }
    // The factor turns milliseconds into nanoseconds. The budget is asked between loaders, so one
    // that has been started is finished even if it runs over.
    SliceBudget slice(qint64(m_budgetMs * 1e6), SliceBudget::steadyClock());
    while (!m_pending.isEmpty() && slice.fits()) {
        const QPointer<QObject> next = m_pending.takeFirst();
        // A tile removed before its turn costs nothing.
        if (!next)
            continue;
        turnOn(next);
        slice.stepDone();
    }
    emit pendingChanged();
    // Turning on a loader or emitting the signal can run other code that changes the window, so it
    // is tested again.
    if (!m_pending.isEmpty() && m_window)
        m_window->update();
}

void GaugeTileMaker::turnOn(QObject* loader)
{
    // Set by name, so this needs no loader type. The null test matters for setWindow(), which
    // passes queue entries on unchecked.
    if (loader)
        loader->setProperty("active", true);
}

GaugeFrameRedraw::GaugeFrameRedraw(QQuickItem* parent)
    : QQuickItem(parent)
{
}

GaugeFrameRedraw::~GaugeFrameRedraw()
{
    // The panel's callback captures this item and must not outlive it.
    if (m_panel)
        m_panel->dropFrameDriver(this);
}

QObject* GaugeFrameRedraw::panel() const
{
    return m_panel;
}

void GaugeFrameRedraw::setPanel(QObject* panel)
{
    // An object of another type casts to null and so clears the panel.
    auto* state = qobject_cast<LiveGaugesPanelState*>(panel);
    if (state == m_panel)
        return;
    // The old panel gives up its callback before the new one gets it, or both would drive this
    // item.
    if (m_panel)
        m_panel->dropFrameDriver(this);
    m_panel = state;
    drive();
    emit panelChanged();
}

void GaugeFrameRedraw::drive()
{
    if (!m_panel)
        return;
    // The callback tells the panel whether a frame will follow. Several polish() calls before a
    // frame lead to one updatePolish().
    m_panel->setFrameDriver(this, [this] {
        // Without a window no frame comes.
        if (!window())
            return false;
        polish();
        return true;
    });
}

void GaugeFrameRedraw::updatePolish()
{
    // Polishing comes before the scene is synchronised, so what the panel changes here is drawn in
    // the same frame.
    if (m_panel)
        m_panel->drawFrame();
}

void GaugeFrameRedraw::itemChange(ItemChange change, const ItemChangeData& data)
{
    // A redraw asked of the window it left is asked again of the new one, or of the event loop.
    if (change == ItemSceneChange)
        drive();
    // The base class still has to see the change; it emits windowChanged() from here.
    QQuickItem::itemChange(change, data);
}

GaugeDialItem::GaugeDialItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &GaugeDialItem::changed, this, [this] { update(); });
}

void GaugeDialItem::setFraction(double fraction)
{
    // An unchanged value returns early and so causes no repaint; the colour setters do the same.
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    emit changed();
}

void GaugeDialItem::setValueColour(const QColor& colour)
{
    if (colour == m_value)
        return;
    m_value = colour;
    emit changed();
}

void GaugeDialItem::setTrackColour(const QColor& colour)
{
    if (colour == m_track)
        return;
    m_track = colour;
    emit changed();
}

void GaugeDialItem::setNeedleColour(const QColor& colour)
{
    if (colour == m_needle)
        return;
    m_needle = colour;
    emit changed();
}

void GaugeDialItem::paint(QPainter* painter)
{
    const gauge_tiles::DialGeometry d = gauge_tiles::dialGeometry(width(), height(), m_fraction);
    if (d.radius <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF circle(d.centreX - d.radius, d.centreY - d.radius, 2 * d.radius, 2 * d.radius);
    // QPainter's angles run counter-clockwise from 3 o'clock in sixteenths of a degree.
    QPen arc(m_track, 8, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(arc);
    // Starts at the left end; the negative span runs clockwise over the top to the right end.
    painter->drawArc(circle, 180 * 16, -180 * 16);
    // At zero there is nothing to show, and a round cap could still leave a dot.
    if (d.sweep > 0) {
        arc.setColor(m_value);
        painter->setPen(arc);
        // A sweep of 45 degrees becomes -720 sixteenths.
        painter->drawArc(circle, 180 * 16, int(std::lround(-d.sweep * 16)));
    }
    // y grows downwards, so plain cosine and sine already turn clockwise, opposite to drawArc().
    // At 225 degrees and length 34, a centre of (50, 58) puts the tip near (26, 34).
    const double angle = d.needleAngle * std::numbers::pi / 180;
    const QPointF centre(d.centreX, d.centreY);
    const QPointF tip(d.centreX + std::cos(angle) * d.needleLength, d.centreY + std::sin(angle) * d.needleLength);
    painter->setPen(QPen(m_needle, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(centre, tip);
    // The hub is filled without an outline and drawn last, so it covers the needle's root.
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_needle);
    painter->drawEllipse(centre, 4, 4);
}

} // namespace vantorel
