/*
 * Holds the state behind the usage graph: which series are plotted, which window is visible, where
 * the cursor is and what a zoom drag has selected. A new history replaces the series and goes
 * through startOver(), which builds a fresh window controller and overview strip. Zooms, pans,
 * undo and typed intervals change the window through that controller, and its changed signal comes
 * back here to clear the hover and the zoom drag and to notify the view. Readings and statistics
 * are not stored but worked out from the series, the window and the cursor when asked for. Without
 * a controller, the window actions do nothing.
 */
#include "live_map/history_graph/history_usage_graph_state.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace history_usage_graph {

// Gives "12" for 12.0 and "12.3" for 12.34. The 1e15 bound keeps the cast to qint64 in range;
// larger and non-finite values take the last branch.
QString numberText(std::optional<double> value)
{
    if (!value)
        return QStringLiteral("—");
    if (*value == std::trunc(*value) && std::abs(*value) < 1e15)
        return QString::number(qint64(*value));
    return QString::number(*value, 'f', 1);
}

} // namespace history_usage_graph

QString HistoryGraphReading::formattedValue() const
{
    // No sample time means that no sample was found at the cursor; a sample time without a value
    // means that the sample there carries none.
    if (!sampleTime)
        return QStringLiteral("No sample selected");
    if (!value)
        return QStringLiteral("No reading");
    // Trimming removes the space left at the end when the unit is empty.
    return (history_usage_graph::numberText(value) + u' ' + unit).trimmed();
}

HistoryUsageGraphState::HistoryUsageGraphState(QObject* parent)
    : QObject(parent)
{
    // Reading and statistics texts depend on the series, the selection, the window and the cursor,
    // so a change of any of these is passed on as readingsChanged.
    for (const auto changed : {&HistoryUsageGraphState::seriesChanged, &HistoryUsageGraphState::selectionChanged,
                               &HistoryUsageGraphState::windowChanged, &HistoryUsageGraphState::cursorChanged})
        connect(this, changed, this, &HistoryUsageGraphState::readingsChanged);
}

void HistoryUsageGraphState::setHistory(const AssetHistory& history)
{
    // Checked here as well as in the overload, so that the series are not worked out again for a
    // history already shown.
    if (m_hasHistory && history.sameAs(m_history))
        return;
    setHistory(history, historySeries(history));
}

void HistoryUsageGraphState::setHistory(const AssetHistory& history, HistoryChartSeriesList series)
{
    if (m_hasHistory && history.sameAs(m_history))
        return;
    m_history = history;
    m_hasHistory = true;
    m_series = std::move(series);
    // The cache is keyed by raw series pointers. Once the old series are released, a new one could
    // get the same address and be given the old samples.
    m_overviews.clear();
    startOver();
}

// The series stay the same, so their cached overview samples remain valid. The replay time is kept
// too, and the cursor falls back to it.
void HistoryUsageGraphState::forgetViewState()
{
    if (!m_hasHistory)
        return;
    m_selected = {defaultSeries};
    m_zoomMode = false;
    m_showNavigator = false;
    startOver();
    emit modeChanged();
}

// Brings the whole state in line with the current series before the first signal goes out, so a
// slot never sees the old controller beside the new selection. With A and B picked and a history
// that has B and C, only B stays; if none of the picked names exists, the first series is taken.
void HistoryUsageGraphState::startOver()
{
    const QStringList names = seriesNames();
    QStringList kept;
    for (const QString& name : std::as_const(m_selected))
        if (names.contains(name))
            kept.append(name);
    if (kept.isEmpty() && !names.isEmpty())
        kept.append(names.first());
    m_selected = kept;
    m_hoverTime.reset();
    m_selectedTime.reset();
    m_zoom.reset();
    // A drag over the old overview ends with its strip, without moving the new window.
    makeController();
    emit seriesChanged();
    emit selectionChanged();
    emit windowChanged();
    emit cursorChanged();
}

// The strip holds a zone of its own and must be told. windowChanged also refreshes the readings,
// whose date-times are written in this zone.
void HistoryUsageGraphState::setZone(QTimeZone zone)
{
    m_zone = std::move(zone);
    if (m_overview)
        m_overview->setZone(m_zone);
    emit windowChanged();
}

void HistoryUsageGraphState::makeController()
{
    // The strip goes first: QML may still hold it until the next frame, never its controller.
    if (m_overview)
        m_overview->deleteLater();
    // deleteLater() leaves the strip alive for now, so the QPointer would not become null by
    // itself yet.
    m_overview = nullptr;
    m_controller.reset();
    // Set before the early return, so that window() and fullWindow() match the new history even
    // when no controller is made.
    m_full = historyGraphFullWindow(m_series, m_history);
    if (m_series.isEmpty() || !m_full)
        return;
    m_controller = std::make_unique<HistoryGraphWindowController>(*m_full);
    m_overview = new HistoryGraphOverviewState(m_controller.get(), m_zone, this);
    // Hover and zoom selection were taken at pixel positions over the previous window, so any
    // change of window, previews included, drops them. The picked time is a plain time and stays.
    connect(m_controller.get(), &HistoryGraphWindowController::changed, this, [this] {
        m_hoverTime.reset();
        m_zoom.reset();
        emit windowChanged();
        emit cursorChanged();
    });
}

void HistoryUsageGraphState::setReplayTime(std::optional<HistoryTimeUs> time)
{
    if (time == m_replayTime)
        return;
    m_replayTime = time;
    m_selectedTime.reset();
    emit cursorChanged();
}

QStringList HistoryUsageGraphState::seriesNames() const
{
    QStringList out;
    for (const auto& series : m_series)
        out.append(series->name());
    return out;
}

QString HistoryUsageGraphState::plotLabel(const QString& name) const
{
    QString unit;
    for (const auto& series : m_series)
        if (series->name() == name) {
            unit = series->unit();
            break;
        }
    return name + QStringLiteral(" graph, ") + unit
        + (m_zoomMode ? QStringLiteral(". Drag to select a time interval and zoom.")
                      : QStringLiteral(". Tap or drag to select a location."));
}

// Keeps the given order, and skips unknown names, repeats and names beyond maxPlots: A, A, X, B
// with X unknown gives A, B. A list that leaves nothing is ignored, so a plot is not lost this
// way.
void HistoryUsageGraphState::setSelectedSeries(const QStringList& names)
{
    QStringList kept;
    const QStringList known = seriesNames();
    for (const QString& name : names)
        if (known.contains(name) && !kept.contains(name) && kept.size() < maxPlots)
            kept.append(name);
    if (kept.isEmpty() || kept == m_selected)
        return;
    m_selected = kept;
    emit selectionChanged();
}

std::shared_ptr<const HistoryChartSeries> HistoryUsageGraphState::plotSeries(int index) const
{
    if (index < 0 || index >= m_selected.size())
        return nullptr;
    for (const auto& series : m_series)
        if (series->name() == m_selected[index])
            return series;
    // Only the main plot falls back to the first series when its name matches none; a comparison
    // plot gives null.
    return index == 0 && !m_series.isEmpty() ? m_series.first() : nullptr;
}

HistoryGraphWindow HistoryUsageGraphState::window() const
{
    return m_controller ? m_controller->window() : m_full.value_or(HistoryGraphWindow{});
}

QString HistoryUsageGraphState::statisticsText(int plot) const
{
    const auto series = plotSeries(plot);
    if (!series)
        return {};
    const HistoryGraphWindow w = window();
    const HistoryChartStatistics statistics = series->statistics(w.start, w.end);
    using history_usage_graph::numberText;
    return QStringLiteral("Min ") + numberText(statistics.minimum) + QStringLiteral(" · Sample avg ")
        + numberText(statistics.average) + QStringLiteral(" · Max ") + numberText(statistics.maximum) + u' '
        + series->unit() + QStringLiteral(" · ") + QString::number(statistics.count) + QStringLiteral(" readings");
}

bool HistoryUsageGraphState::plotHasReadings(int plot) const
{
    const auto series = plotSeries(plot);
    const HistoryGraphWindow w = window();
    return series && series->statistics(w.start, w.end).count > 0;
}

QStringList HistoryUsageGraphState::statistics() const
{
    QStringList out;
    for (int i = 0; i < m_selected.size(); ++i)
        out.append(statisticsText(i));
    return out;
}

// A cursor outside the window still returns the names and the cursor time but no sample, which
// formattedValue() words as "No sample selected".
HistoryGraphReading HistoryUsageGraphState::reading(int plot) const
{
    const auto series = plotSeries(plot);
    if (!series)
        return {};
    HistoryGraphReading out{series->name(), series->unit(), std::nullopt, cursorTime(), std::nullopt};
    const HistoryGraphWindow w = window();
    if (!out.cursorTime || *out.cursorTime < w.start || *out.cursorTime > w.end)
        return out;
    if (const auto sample = series->nearestSample(*out.cursorTime, w.start, w.end)) {
        out.sampleTime = sample->time;
        if (sample->hasValue())
            out.value = sample->value;
    }
    return out;
}

QString HistoryUsageGraphState::readingText(int plot) const
{
    const HistoryGraphReading found = reading(plot);
    if (!found.sampleTime)
        return found.formattedValue();
    return history_graph::dateTimeText(*found.sampleTime, m_zone) + QStringLiteral(" · ") + found.formattedValue();
}

QStringList HistoryUsageGraphState::readings() const
{
    QStringList out;
    for (int i = 0; i < m_selected.size(); ++i)
        out.append(readingText(i));
    return out;
}

bool HistoryUsageGraphState::canCompare() const
{
    return m_selected.size() < maxPlots && m_selected.size() < m_series.size();
}

// Adds one plot per call. canCompare() has made sure that there is room for it.
void HistoryUsageGraphState::addComparison()
{
    if (!canCompare())
        return;
    for (const auto& series : std::as_const(m_series))
        if (!m_selected.contains(series->name())) {
            m_selected.append(series->name());
            emit selectionChanged();
            return;
        }
}

// The last plot cannot be removed. Removing plot 0 moves the next one into its place, and
// overviewSamples() then follows that series.
void HistoryUsageGraphState::removePlot(int index)
{
    if (m_selected.size() < 2 || index < 0 || index >= m_selected.size())
        return;
    m_selected.removeAt(index);
    emit selectionChanged();
}

QStringList HistoryUsageGraphState::pickerItems(int index) const
{
    QStringList out;
    for (const auto& series : std::as_const(m_series))
        if ((index >= 0 && index < m_selected.size() && series->name() == m_selected[index])
            || !m_selected.contains(series->name()))
            out.append(series->name());
    return out;
}

// Going through pickerItems() refuses a series that another plot already shows, which keeps the
// selection free of duplicates.
void HistoryUsageGraphState::choosePlotSeries(int index, const QString& name)
{
    if (index < 0 || index >= m_selected.size() || !pickerItems(index).contains(name) || m_selected[index] == name)
        return;
    m_selected[index] = name;
    emit selectionChanged();
}

QString HistoryUsageGraphState::intervalText() const
{
    const HistoryGraphWindow w = window();
    return history_graph::dateTimeText(w.start, m_zone) + QStringLiteral(" – ")
        + history_graph::dateTimeText(w.end, m_zone);
}

// An x outside the plot counts as its nearest edge, and a width of zero gives the window's start.
// Over a window of 0 to 10 s and a width of 200, x = 50 gives a share of 0.25, so 2.5 s.
HistoryTimeUs HistoryUsageGraphState::timeAt(double x, double width) const
{
    const HistoryGraphWindow w = window();
    const double share = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return w.start + std::llround(double(w.span()) * share);
}

std::optional<HistoryTimeUs> HistoryUsageGraphState::cursorTime() const
{
    if (m_hoverTime)
        return m_hoverTime;
    if (m_selectedTime)
        return m_selectedTime;
    return m_replayTime;
}

void HistoryUsageGraphState::hover(double x, double width)
{
    m_hoverTime = timeAt(x, width);
    emit cursorChanged();
}

// With the hover gone, cursorTime() returns to the picked time or, without one, the replay time.
void HistoryUsageGraphState::leave()
{
    m_hoverTime.reset();
    emit cursorChanged();
}

// The binary search needs records in ascending time order. With records at 10 and 20, time 15
// gives the one at 10 because of the "<=", and 16 gives the one at 20. Times before the first or
// after the last record give that end record.
const AssetHistoryRecord* HistoryUsageGraphState::nearestRecord(HistoryTimeUs time) const
{
    const QList<AssetHistoryRecord>& records = m_history.records();
    if (records.isEmpty())
        return nullptr;
    const auto after = std::lower_bound(records.begin(), records.end(), time,
                                        [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
    if (after == records.begin())
        return &*after;
    if (after == records.end())
        return &records.last();
    const auto before = after - 1;
    return time - before->time <= after->time - time ? &*before : &*after;
}

// The cursor stays at the exact time under the pointer, not at the record's time. It is set and
// announced before the record is handed on, because the callback may lead to setReplayTime(),
// which clears the picked time when the replay time changes.
void HistoryUsageGraphState::pick(double x, double width)
{
    const HistoryTimeUs time = timeAt(x, width);
    m_selectedTime = time;
    emit cursorChanged();
    if (const AssetHistoryRecord* record = nearestRecord(time); record && onSelectRecord)
        onSelectRecord(*record);
}

// A drag begun in one mode does not carry over into the other.
void HistoryUsageGraphState::setZoomMode(bool zoom)
{
    if (zoom == m_zoomMode)
        return;
    m_zoomMode = zoom;
    m_hoverTime.reset();
    m_zoom.reset();
    emit modeChanged();
    emit cursorChanged();
}

void HistoryUsageGraphState::startZoom(int plot, double x, double width)
{
    m_hoverTime.reset();
    // The inner max keeps the upper bound from falling below zero, since std::clamp needs ordered
    // bounds.
    const double clamped = std::clamp(x, 0.0, std::max(width, 0.0));
    const HistoryTimeUs time = timeAt(x, width);
    // Anchor and moving end start out equal; updateZoom() then moves only time and x, so the drag
    // may go to either side of the anchor.
    m_zoom = ZoomSelection{plot, time, clamped, clamped, time};
    emit cursorChanged();
}

void HistoryUsageGraphState::updateZoom(int plot, double x, double width)
{
    // Only the plot the drag began on moves its selection.
    if (!m_zoom || m_zoom->plot != plot)
        return;
    m_zoom->time = timeAt(x, width);
    m_zoom->x = std::clamp(x, 0.0, std::max(width, 0.0));
    emit cursorChanged();
}

void HistoryUsageGraphState::finishZoom()
{
    if (!m_zoom)
        return;
    // Copied and cleared first, because setWindow() can emit changed, whose slot resets m_zoom.
    const ZoomSelection selection = *m_zoom;
    m_zoom.reset();
    // A press that moved less than 8 px counts as a click and leaves the window alone. In a very
    // short window two distant pixels can still round to the same microsecond, hence the check on
    // the times.
    if (std::abs(selection.x - selection.anchorX) >= zoomMinimumPixels && selection.anchorTime != selection.time
        && m_controller) {
        const HistoryTimeUs a = std::min(selection.anchorTime, selection.time);
        const HistoryTimeUs b = std::max(selection.anchorTime, selection.time);
        const qint64 d = b - a;
        const qint64 minimum = std::min<qint64>(m_full ? m_full->span() : 0, 1000000);
        const qint64 span = std::max(d, minimum);
        // Widens a short selection evenly about its middle: 10.0 to 10.4 s becomes 9.7 to 10.7 s.
        // The controller alone would keep the start and extend only the end. It still slides the
        // result inside the full window.
        const HistoryTimeUs start = a - (span - d) / 2;
        m_controller->setWindow({start, start + span});
    }
    // A selection that gives the current window again is cleared here, not left drawn.
    emit cursorChanged();
}

void HistoryUsageGraphState::cancelZoom()
{
    if (!m_zoom)
        return;
    m_zoom.reset();
    emit cursorChanged();
}

// Drawn from the times rather than the stored x values, so it fits a plot of any width. Over a
// window of 0 to 10 s and a width of 200, a drag from 8 s back to 2 s gives 40 and 160.
QVariantList HistoryUsageGraphState::zoomBox(double width) const
{
    if (!m_zoom)
        return {};
    const HistoryGraphWindow w = window();
    const auto xOf = [&](HistoryTimeUs t) {
        return w.span() == 0 ? 0.0 : width * std::clamp(double(t - w.start) / double(w.span()), 0.0, 1.0);
    };
    const double a = xOf(m_zoom->anchorTime);
    const double b = xOf(m_zoom->time);
    return {std::min(a, b), std::max(a, b)};
}

void HistoryUsageGraphState::setShowNavigator(bool shown)
{
    if (shown == m_showNavigator)
        return;
    m_showNavigator = shown;
    emit modeChanged();
}

QList<HistoryChartPoint> HistoryUsageGraphState::overviewSamples()
{
    const auto series = plotSeries(0);
    if (!series || !m_full)
        return {};
    // m_series keeps the keyed series alive until setHistory() replaces it and clears the cache.
    // Each series that becomes the main plot gets its own entry, so switching back costs nothing.
    const auto found = m_overviews.constFind(series.get());
    if (found != m_overviews.constEnd())
        return *found;
    const QList<HistoryChartPoint> samples = series->drawingPoints(512, m_full->start, m_full->span());
    m_overviews.insert(series.get(), samples);
    return samples;
}

// Start, drag and end go to the strip in this order.
void HistoryUsageGraphState::startOverviewDrag(double x)
{
    if (m_overview)
        m_overview->beginBoxDrag(x);
}

void HistoryUsageGraphState::dragOverview(double x, double width)
{
    if (m_overview)
        m_overview->dragBox(x, width);
}

void HistoryUsageGraphState::endOverviewDrag()
{
    if (m_overview)
        m_overview->endBoxDrag();
}

// The cursor is read before setWindow(), whose changed signal clears the hover. If the result
// equals the committed window, no undo step is added.
void HistoryUsageGraphState::zoomIn()
{
    if (m_controller)
        m_controller->setWindow(history_graph::zoomed(*m_controller, 0.5, cursorTime()));
}

void HistoryUsageGraphState::zoomOut()
{
    if (m_controller)
        m_controller->setWindow(history_graph::zoomed(*m_controller, 2, cursorTime()));
}

void HistoryUsageGraphState::pan(int direction)
{
    if (m_controller)
        m_controller->setWindow(history_graph::panned(*m_controller, direction));
}

void HistoryUsageGraphState::undo()
{
    if (m_controller)
        m_controller->back();
}

void HistoryUsageGraphState::redo()
{
    if (m_controller)
        m_controller->forward();
}

void HistoryUsageGraphState::showFullRange()
{
    if (m_controller)
        m_controller->reset();
}

QObject* HistoryUsageGraphState::openInterval()
{
    if (!m_controller || !m_full)
        return nullptr;
    // Remembers which controller the form belongs to; the QPointer becomes null when a new history
    // destroys that controller.
    m_intervalFor = m_controller.get();
    return new HistoryGraphIntervalDialogState(m_controller->window(), *m_full,
                                               m_controller->minimumSpanMicroseconds(), m_zone, this);
}

// False means that the form did not accept its input, and it stays open. If the history changed
// while the form was open, the result is dropped, but the form still closes and true is returned.
bool HistoryUsageGraphState::applyInterval(QObject* dialog)
{
    auto* form = qobject_cast<HistoryGraphIntervalDialogState*>(dialog);
    if (!form || !form->apply())
        return false;
    // m_controller is tested first because, with no controller left, both pointers would be null
    // and compare equal.
    if (m_controller && m_intervalFor == m_controller.get() && form->result())
        m_controller->setWindow(*form->result());
    form->deleteLater();
    return true;
}

// The limits grow with the text: at a scale of 1.5 the panel must be at least 960 by 420.
bool HistoryUsageGraphState::roomy(double width, double height, double textScale)
{
    return width >= 640 * textScale && height >= 280 * textScale;
}

// With 800 available and two plots, each gets (800 - 176 - 64) / 2 = 280. With 600 and three plots
// the share is about 99 and is raised to 140, so the plots together need more than the available
// height.
double HistoryUsageGraphState::plotHeight(bool expanded, bool roomy, double available, double windowHeight, int plots)
{
    // What the first plot's header and the toolbar take, then each further plot's header.
    constexpr double topBlock = 176;
    constexpr double furtherHeader = 64;
    if (expanded)
        return std::clamp(0.48 * windowHeight, 220.0, 560.0);
    if (!roomy)
        return 180;
    // At least one plot is assumed, which keeps the division below away from zero.
    const int n = std::max(plots, 1);
    return std::clamp((available - topBlock - (n - 1) * furtherHeader) / n, 140.0, 320.0);
}

} // namespace vantorel
