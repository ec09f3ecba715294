/*
 * Presents one replay controller and one timeline to the toolbar view as ready-made texts, flags
 * and track fractions. Getters read the controller on demand, and commands from the view are
 * passed on to it. When the controller reports a change, three separate signals tell the view what
 * to read again: the time at each report, the controls only when a stored snapshot differs, and
 * the bands only when the track's span moved. Follow and legend flags live here, outside that
 * snapshot, and announce their own changes.
 */
#include "live_map/history_replay/history_replay_toolbar_state.h"

#include "live_map/history_replay/history_replay_controller.h"

#include <QDateTime>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

QDateTime inZone(HistoryTimeUs time, const QTimeZone& zone)
{
    // Rounds down for times before the epoch as well: -1 us becomes -1 ms, where plain division
    // would give 0.
    const qint64 ms = time / 1000 - (time % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(ms, zone);
}

} // namespace

HistoryReplayToolbarState::HistoryReplayToolbarState(HistoryReplayController* controller,
                                                     HistoryReplayTimeline timeline, QTimeZone zone, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_timeline(std::move(timeline))
    , m_zone(std::move(zone))
{
    // The baselines are taken before connecting, so the first report from the controller is
    // compared with the state at construction. They use the getters, which need the controller,
    // timeline and zone members already set.
    m_bandsStart = trackStart();
    m_bandsEnd = trackEnd();
    m_told = told();
    connect(controller, &HistoryReplayController::changed, this, &HistoryReplayToolbarState::controllerChanged);
}

// Each stored baseline is updated before its signal goes out, so a slot that leads back here
// compares against the new state and does not set off the same signal again.
void HistoryReplayToolbarState::controllerChanged()
{
    const std::optional<HistoryTimeUs> start = trackStart();
    const std::optional<HistoryTimeUs> end = trackEnd();
    emit timeChanged();
    if (Told now = told(); now != m_told) {
        m_told = std::move(now);
        emit changed();
    }
    if (start == m_bandsStart && end == m_bandsEnd)
        return;
    m_bandsStart = start;
    m_bandsEnd = end;
    emit bandsChanged();
}

HistoryReplayToolbarState::Told HistoryReplayToolbarState::told() const
{
    // The order must match the fields of Told, since neighbouring values of the same type would
    // swap without a compile error. A property that follows the controller and notifies through
    // changed has to be included here, or its bindings would miss updates. Time-dependent values
    // stay out, as they would make the snapshot differ on every tick.
    return {shown(), playing(), playLabel(), speedIndex(), endClock(), endTooltip(),
            rangeShown(), rangeLine(), skipGaps(), loop()};
}

// Positions in this list are the indexes that speedIndex returns and chooseSpeed accepts, and
// speedLabels follows the same order.
QList<double> HistoryReplayToolbarState::speeds()
{
    return {1, 10, 30, 60, 300};
}

bool HistoryReplayToolbarState::singleRow(double width, double textScale)
{
    // The limit grows with the text: at a scale of 1.5 one row needs a width of 1140.
    return width >= singleRowWidth * textScale;
}

bool HistoryReplayToolbarState::shown() const
{
    // The controller is held by a QPointer, which turns null when the object is destroyed. The
    // getters then fall back to false, empty or zero values, and the commands do nothing.
    return m_controller && m_controller->canPlay();
}

bool HistoryReplayToolbarState::playing() const
{
    return m_controller && m_controller->isPlaying();
}

QString HistoryReplayToolbarState::playLabel() const
{
    return playing() ? QStringLiteral("Pause") : QStringLiteral("Play");
}

QStringList HistoryReplayToolbarState::speedLabels() const
{
    QStringList labels;
    for (double speed : speeds())
        labels.append(QString::number(qint64(speed)) + QChar(0x00D7));
    return labels;
}

int HistoryReplayToolbarState::speedIndex() const
{
    // The match is exact, so a controller running at 45 gives -1 and no entry is selected.
    return m_controller ? int(speeds().indexOf(m_controller->speed())) : -1;
}

double HistoryReplayToolbarState::progress() const
{
    return m_controller ? std::clamp(m_controller->progress(), 0.0, 1.0) : 0.0;
}

QString HistoryReplayToolbarState::clock(std::optional<HistoryTimeUs> time) const
{
    // Clocks keep this fixed format even when the host has set its own formatter, which serves
    // only the longer date texts.
    return time ? inZone(*time, m_zone).toString(QStringLiteral("HH:mm:ss")) : QString();
}

std::optional<HistoryTimeUs> HistoryReplayToolbarState::trackStart() const
{
    if (!m_controller)
        return std::nullopt;
    // A selected range takes precedence over the history's own limits. Start and end fall back
    // independently, so a range with only a start runs to the end of the history.
    return m_controller->rangeStart() ? m_controller->rangeStart() : m_controller->historyStartTime();
}

std::optional<HistoryTimeUs> HistoryReplayToolbarState::trackEnd() const
{
    if (!m_controller)
        return std::nullopt;
    return m_controller->rangeEnd() ? m_controller->rangeEnd() : m_controller->historyEndTime();
}

QString HistoryReplayToolbarState::startClock() const
{
    return m_controller ? clock(m_controller->currentTime()) : QString();
}

QString HistoryReplayToolbarState::endClock() const
{
    return clock(trackEnd());
}

QString HistoryReplayToolbarState::startTooltip() const
{
    const auto time = m_controller ? m_controller->currentTime() : std::nullopt;
    return time ? formatDateTime(*time) : QString();
}

QString HistoryReplayToolbarState::endTooltip() const
{
    const auto time = trackEnd();
    return time ? formatDateTime(*time) : QString();
}

QString HistoryReplayToolbarState::spokenValue() const
{
    const auto time = m_controller ? m_controller->currentTime() : std::nullopt;
    if (!time)
        return {};
    // Joins the formatted time and the activity at that moment, ending for example in ", Moving".
    // The activity comes from the timeline, so this text also changes when the timeline is
    // replaced.
    return formatDateTime(*time) + QStringLiteral(", ") + historyReplayActivityLabel(m_timeline.activityAt(*time));
}

bool HistoryReplayToolbarState::rangeShown() const
{
    return m_controller && m_controller->rangeStart().has_value();
}

QString HistoryReplayToolbarState::rangeLine() const
{
    if (!rangeShown())
        return {};
    // rangeShown has already established that the range has a start, which is why it can be
    // dereferenced below. The end may be absent, and the text then stops after the dash.
    const QString label = m_controller->rangeLabel().value_or(QStringLiteral("Selected interval"));
    const auto end = m_controller->rangeEnd() ? m_controller->rangeEnd() : m_controller->historyEndTime();
    return label + QStringLiteral(" \u00B7 ") + formatDateTime(*m_controller->rangeStart()) + QStringLiteral(" \u2013 ")
        + (end ? formatDateTime(*end) : QString());
}

bool HistoryReplayToolbarState::skipGaps() const
{
    return m_controller && m_controller->skipGaps();
}

bool HistoryReplayToolbarState::loop() const
{
    return m_controller && m_controller->loop();
}

// Rescales the timeline's bands to the span the slider covers. With a range of 100 to 300, a band
// 50–150 gives -0.25 to 0.25 and is clamped to 0–0.25, while a band 0–100 collapses to zero width
// and is dropped.
QList<HistoryReplayTrackBand> HistoryReplayToolbarState::trackBands() const
{
    QList<HistoryReplayTrackBand> out;
    // The timeline's own limits step in when the controller is gone or has no times.
    const auto start = trackStart() ? trackStart() : m_timeline.start();
    const auto end = trackEnd() ? trackEnd() : m_timeline.end();
    if (!start || !end || *end - *start <= 0)
        return out;
    const double length = double(*end - *start);
    for (const HistoryReplayBand& band : m_timeline.bands()) {
        const double left = std::clamp(double(band.start - *start) / length, 0.0, 1.0);
        const double right = std::clamp(double(band.end - *start) / length, 0.0, 1.0);
        if (right > left)
            out.append({left, right, historyReplayActivityColour(band.type)});
    }
    return out;
}

QVariantList HistoryReplayToolbarState::bands() const
{
    QVariantList out;
    for (const HistoryReplayTrackBand& band : trackBands())
        out.append(QVariantMap{{QStringLiteral("left"), band.left},
                               {QStringLiteral("right"), band.right},
                               {QStringLiteral("colour"), band.colour}});
    return out;
}

QVariantList HistoryReplayToolbarState::legend() const
{
    QVariantList out;
    for (HistoryReplayActivityType type : historyReplayActivityTypes())
        out.append(QVariantMap{{QStringLiteral("label"), historyReplayActivityLabel(type)},
                               {QStringLiteral("colour"), historyReplayActivityColour(type)}});
    return out;
}

void HistoryReplayToolbarState::setTimeline(HistoryReplayTimeline timeline)
{
    // The new timeline must be in place before the signals, because slots may read the getters at
    // once. timeChanged is needed for the spoken activity and bandsChanged for the track, even
    // though the controller's time and span are the same.
    m_timeline = std::move(timeline);
    m_told = told();
    emit changed();
    emit timeChanged();
    emit bandsChanged();
}

void HistoryReplayToolbarState::setFollowMap(bool follow)
{
    // An unchanged value sends no signal, so a host that repeats the current state causes no new
    // reads.
    if (follow == m_followMap)
        return;
    m_followMap = follow;
    emit changed();
}

void HistoryReplayToolbarState::restart()
{
    if (m_controller)
        m_controller->restart();
}

void HistoryReplayToolbarState::stepBackward()
{
    if (m_controller)
        m_controller->stepBackward();
}

void HistoryReplayToolbarState::togglePlay()
{
    if (!m_controller)
        return;
    if (m_controller->isPlaying())
        m_controller->pause();
    else
        m_controller->play();
}

void HistoryReplayToolbarState::stepForward()
{
    if (m_controller)
        m_controller->stepForward();
}

void HistoryReplayToolbarState::chooseSpeed(int index)
{
    // An index outside the list, including the -1 of speedIndex, is ignored.
    const QList<double> offered = speeds();
    if (m_controller && index >= 0 && index < offered.size())
        m_controller->setSpeed(offered.at(index));
}

void HistoryReplayToolbarState::beginDrag()
{
    if (m_controller)
        m_controller->pause();
}

void HistoryReplayToolbarState::dragTo(double fraction)
{
    // A slider only reports finite values; anything else is not a position.
    if (m_controller && std::isfinite(fraction))
        m_controller->seekProgress(fraction);
}

void HistoryReplayToolbarState::toggleSkipGaps()
{
    if (m_controller)
        m_controller->setSkipGaps(!m_controller->skipGaps());
}

void HistoryReplayToolbarState::toggleLoop()
{
    if (m_controller)
        m_controller->setLoop(!m_controller->loop());
}

void HistoryReplayToolbarState::toggleFollow()
{
    // Only asks for the opposite state. The flag, and with it the tick in the menu, changes when
    // the host answers through setFollowMap, so a refused request leaves the display as it was.
    emit followRequested(!m_followMap);
}

void HistoryReplayToolbarState::toggleLegend()
{
    m_legendVisible = !m_legendVisible;
    emit changed();
}

QString HistoryReplayToolbarState::formatDateTime(HistoryTimeUs time) const
{
    if (m_format)
        return m_format(time);
    return inZone(time, m_zone).toString(QStringLiteral("d MMM yyyy, HH:mm:ss"));
}

void HistoryReplayToolbarState::setFormatDateTime(std::function<QString(HistoryTimeUs)> format)
{
    // An empty function brings back the toolbar's own format. The end tooltip and range line
    // notify through changed, the start tooltip and spoken value through timeChanged, so both
    // signals are sent; the bands contain no text.
    m_format = std::move(format);
    m_told = told();
    emit changed();
    emit timeChanged();
}

} // namespace vantorel
