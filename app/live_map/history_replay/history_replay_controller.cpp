/*
 * Moves one current time through a time-sorted list of records, by hand or on a periodic timer.
 * Each timeout runs tick, which measures the time since the last one, then advance, which maps the
 * current time to an offset on a playback path where skipped gaps have no length, adds the scaled
 * step and maps the sum back to a time. The path and event lists are built on first use and kept
 * until a new range or gap setting drops those that depend on it. After dispose, calls no longer
 * change the replay.
 */
#include "live_map/history_replay/history_replay_controller.h"

#include "core/clock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vantorel {

namespace {

bool timeBefore(HistoryTimeUs time, const AssetHistoryRecord& record)
{
    return time < record.time;
}

/// The last record at or before `time` in a time-sorted list; -1 when none is.
template <typename Records>
qsizetype atOrBefore(const Records& records, HistoryTimeUs time)
{
    // For records at 10, 20, 20 and 30, time 20 gives index 2, the later of the equal ones, and
    // time 5 gives -1.
    return qsizetype(std::upper_bound(records.begin(), records.end(), time, timeBefore) - records.begin()) - 1;
}

[[noreturn]] void invalidArgument(const char* name, double value)
{
    throw std::invalid_argument(std::string("Invalid argument (") + name + "): " + std::to_string(value));
}

} // namespace

// Takes the first interval that ends after `time`. With records at 0, 60, 660 and 720 s and the
// middle gap skipped, the offsets are 0, 60, 60 and 120 s: 690 s maps to 90 s, and any time inside
// the gap maps to 60 s.
HistoryTimeUs HistoryReplayController::PlaybackPath::elapsedAt(HistoryTimeUs time) const
{
    const auto found = std::upper_bound(ends.begin(), ends.end(), time);
    if (found == ends.end())
        return totalMicros();
    const std::size_t i = std::size_t(found - ends.begin());
    HistoryTimeUs offset = offsets[i];
    if (!skipped[i] && time > starts[i])
        offset += time - starts[i];
    return offset;
}

HistoryTimeUs HistoryReplayController::PlaybackPath::timeAt(HistoryTimeUs offset) const
{
    // The first interval whose end offset lies beyond `offset`; skipped ones have none.
    const auto found = std::upper_bound(offsets.begin() + 1, offsets.end(), offset);
    if (found == offsets.end())
        return ends.empty() ? 0 : ends.back();
    // `offsets` has one entry more than `starts`, the leading 0, hence the -1. In the example
    // above, offset 60 s picks the interval that starts at 660 s, so playback leaps over the gap.
    const std::size_t i = std::size_t(found - offsets.begin()) - 1;
    return starts[i] + (offset - offsets[i]);
}

HistoryReplayController::HistoryReplayController(AssetHistory history, Clock* clock, QObject* parent)
    : QObject(parent)
    , m_history(std::move(history))
    , m_clock(clock)
{
    if (!m_history.records().isEmpty())
        m_currentTime = m_history.records().constFirst().time;
    // The clock is read again whenever the tick clock is reset or a tick runs, so it must outlive
    // this object's use.
    m_timer = m_clock->createTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &Timer::timeout, this, &HistoryReplayController::tick);
}

HistoryReplayController::~HistoryReplayController() = default;

std::optional<HistoryTimeUs> HistoryReplayController::historyStartTime() const
{
    const auto& records = m_history.records();
    return records.isEmpty() ? std::nullopt : std::optional(records.constFirst().time);
}

std::optional<HistoryTimeUs> HistoryReplayController::historyEndTime() const
{
    const auto& records = m_history.records();
    return records.isEmpty() ? std::nullopt : std::optional(records.constLast().time);
}

// The bounds in force: the range when one is set, else the whole history. Both are empty only when
// there are no records.
std::optional<HistoryTimeUs> HistoryReplayController::startTime() const
{
    return m_rangeStart ? m_rangeStart : historyStartTime();
}

std::optional<HistoryTimeUs> HistoryReplayController::endTime() const
{
    return m_rangeEnd ? m_rangeEnd : historyEndTime();
}

// Judged by plain duration, not by playback length: a range lying wholly inside a skipped gap can
// still be played, and its first step goes straight to the end.
bool HistoryReplayController::canPlay() const
{
    return m_history.records().size() >= 2 && totalDuration() > 0;
}

HistoryTimeUs HistoryReplayController::totalDuration() const
{
    const auto start = startTime();
    const auto end = endTime();
    return start && end ? *end - *start : 0;
}

HistoryTimeUs HistoryReplayController::elapsed() const
{
    const auto start = startTime();
    return m_currentTime && start ? *m_currentTime - *start : 0;
}

// A share of plain time, with skipped gaps counted in full, so it leaps ahead when playback
// crosses one. seekProgress uses the same scale.
double HistoryReplayController::progress() const
{
    const HistoryTimeUs total = totalDuration();
    if (total <= 0)
        return 0.0;
    return std::clamp(double(elapsed()) / double(total), 0.0, 1.0);
}

HistoryTimeUs HistoryReplayController::totalMicros() const
{
    return path().totalMicros();
}

const HistoryReplayController::PlaybackPath& HistoryReplayController::path() const
{
    if (m_path)
        return *m_path;
    PlaybackPath built;
    const auto& records = m_history.records();
    const auto start = startTime();
    const auto end = endTime();
    if (start && end) {
        for (qsizetype i = 1; i < records.size(); ++i) {
            const HistoryTimeUs previous = records.at(i - 1).time;
            const HistoryTimeUs current = records.at(i).time;
            if (current <= *start || previous >= *end)
                continue;
            // The whole distance between the two records decides, not the part inside the range:
            // 100 s cut out of a 600 s gap is still skipped.
            const bool skipped = m_skipGaps && current - previous > gapThresholdUs;
            built.starts.push_back(std::max(previous, *start));
            built.ends.push_back(std::min(current, *end));
            built.skipped.push_back(skipped);
            built.offsets.push_back(built.offsets.back() + (skipped ? 0 : built.ends.back() - built.starts.back()));
        }
    }
    m_path = std::move(built);
    return *m_path;
}

void HistoryReplayController::play()
{
    if (m_disposed || m_playing || !canPlay())
        return;
    // Playing from the end starts over at the beginning of the bounds.
    if (!m_currentTime || *m_currentTime >= *endTime())
        m_currentTime = startTime();
    m_playing = true;
    resetTickClock();
    m_timer->start(tickInterval);
    emit changed();
}

void HistoryReplayController::pause()
{
    if (m_disposed || !m_playing)
        return;
    stop();
    emit changed();
}

// Leaves playback as it is: a running replay goes on from the start, a paused one stays paused.
void HistoryReplayController::restart()
{
    if (m_disposed || m_history.records().isEmpty())
        return;
    m_currentTime = startTime();
    resetTickClock();
    emit changed();
}

void HistoryReplayController::seek(HistoryTimeUs time)
{
    if (m_disposed || (!m_rangeStart && m_history.records().isEmpty()))
        return;
    const HistoryTimeUs result = std::clamp(time, *startTime(), *endTime());
    m_currentTime = result;
    // Reaching the end stops playback even when looping is on; the wrap to the start happens in
    // advance.
    if (result >= *endTime())
        stop();
    // Time that passed before the seek must not be added to the new position by the next tick.
    resetTickClock();
    emit changed();
}

void HistoryReplayController::seekProgress(double fraction)
{
    if (!std::isfinite(fraction))
        invalidArgument("progress", fraction);
    if (!m_rangeStart && m_history.records().isEmpty())
        return;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    seek(*startTime() + HistoryTimeUs(std::llround(double(totalDuration()) * clamped)));
}

void HistoryReplayController::advance(HistoryTimeUs deltaUs)
{
    if (m_disposed || !m_playing || deltaUs <= 0)
        return;
    // This refers to the cached path, which a listener of `changed` may drop, so it must not be
    // used after the emit.
    const PlaybackPath& playback = path();
    const HistoryTimeUs total = playback.totalMicros();
    const HistoryTimeUs position = playback.elapsedAt(m_currentTime.value_or(0));
    // Held below any sum with a position that could overflow: past the end is past the end.
    const double wanted = std::min(double(deltaUs) * m_speed, 4.0e18);
    // Speed scales the step here: 100 ms at speed 10 moves the replay by 1 s of playback.
    const HistoryTimeUs step = HistoryTimeUs(std::llround(wanted));
    if (total <= 0) {
        m_currentTime = endTime();
        stop();
    } else if (position + step < total) {
        m_currentTime = playback.timeAt(position + step);
    } else if (m_loop) {
        // The overshoot is carried into the next round: with a total of 120 s, position 119 s and
        // step 3 s continue at 2 s.
        m_currentTime = playback.timeAt((position + step) % total);
    } else {
        m_currentTime = endTime();
        stop();
    }
    emit changed();
}

void HistoryReplayController::tick()
{
    if (!m_playing)
        return;
    const qint64 elapsedUs = stopwatchUs();
    const qint64 delta = elapsedUs - m_lastTickElapsedUs;
    // Stored before advance, because a listener may seek and so reset the tick clock; a later
    // store would overwrite that zero with a stale value.
    m_lastTickElapsedUs = elapsedUs;
    advance(delta);
}

qint64 HistoryReplayController::stopwatchUs() const
{
    return (m_clock->monotonicMs() - m_stopwatchStartMs) * 1000;
}

// Emits nothing; callers notify once their other changes are made.
void HistoryReplayController::stop()
{
    m_timer->stop();
    m_playing = false;
}

void HistoryReplayController::resetTickClock()
{
    m_stopwatchStartMs = m_clock->monotonicMs();
    m_lastTickElapsedUs = 0;
}

void HistoryReplayController::dropRangeCaches()
{
    m_rangeEvents.reset();
    m_path.reset();
}

void HistoryReplayController::setSpeed(double value)
{
    // Checked before the disposed test, so a bad value throws even after dispose.
    if (!std::isfinite(value) || value <= 0)
        invalidArgument("speed", value);
    if (m_disposed || value == m_speed)
        return;
    m_speed = value;
    // Drops the time since the last tick, which would otherwise be played at the new speed.
    resetTickClock();
    emit changed();
}

void HistoryReplayController::setLoop(bool value)
{
    if (m_disposed || value == m_loop)
        return;
    m_loop = value;
    emit changed();
}

void HistoryReplayController::setSkipGaps(bool value)
{
    if (m_disposed || value == m_skipGaps)
        return;
    m_skipGaps = value;
    m_path.reset();
    emit changed();
}

bool HistoryReplayController::setRange(HistoryTimeUs start, HistoryTimeUs end, std::optional<QString> label)
{
    if (m_disposed || m_history.records().isEmpty())
        return false;
    // Cuts the range to the history: 50 to 150 on a history from 100 to 200 becomes 100 to 150.
    // One that merely touches an end, such as 200 to 300, is left with no length and refused.
    const HistoryTimeUs s = std::max(start, *historyStartTime());
    const HistoryTimeUs e = std::min(end, *historyEndTime());
    if (e <= s)
        return false;
    stop();
    m_rangeStart = s;
    m_rangeEnd = e;
    m_rangeLabel = std::move(label);
    // Must follow the new bounds, since both caches are computed from them. The list of all events
    // does not depend on the range and stays.
    dropRangeCaches();
    m_currentTime = s;
    resetTickClock();
    emit changed();
    return true;
}

// Keeps the current time, and playback if it is running; the next step finds its position on a
// path rebuilt for the whole history.
void HistoryReplayController::clearRange()
{
    if (m_disposed || !m_rangeStart)
        return;
    m_rangeStart.reset();
    m_rangeEnd.reset();
    m_rangeLabel.reset();
    dropRangeCaches();
    resetTickClock();
    emit changed();
}

// Searches the whole history, so with a range that starts between two records the result can lie
// before the range.
qsizetype HistoryReplayController::recordIndex() const
{
    if (!m_currentTime || m_history.records().isEmpty())
        return -1;
    return atOrBefore(m_history.records(), *m_currentTime);
}

const AssetHistoryRecord* HistoryReplayController::record() const
{
    const qsizetype index = recordIndex();
    return index < 0 ? nullptr : &m_history.records().at(index);
}

const AssetHistoryRecord* HistoryReplayController::nextRecord() const
{
    const auto& records = m_history.records();
    if (!m_currentTime || records.isEmpty())
        return nullptr;
    // Before the first record the index is -1, which makes the first record the next one.
    const qsizetype next = recordIndex() + 1;
    return next < records.size() ? &records.at(next) : nullptr;
}

const AssetHistoryRecord* HistoryReplayController::positionRecord() const
{
    if (!m_currentTime)
        return nullptr;
    const auto& positioned = m_history.positionedRecords();
    const qsizetype index = atOrBefore(positioned, *m_currentTime);
    return index < 0 ? nullptr : &positioned.at(index);
}

void HistoryReplayController::stepForward()
{
    if (m_disposed)
        return;
    const AssetHistoryRecord* next = nextRecord();
    if (!next || !m_currentTime || next->time <= *m_currentTime || *m_currentTime >= *endTime())
        return;
    const HistoryTimeUs target = next->time;
    pause();
    // seek clamps to the bounds, so a next record beyond the range end leads to that end.
    seek(target);
}

void HistoryReplayController::stepBackward()
{
    if (m_disposed)
        return;
    qsizetype index = recordIndex();
    if (index < 0)
        return;
    const auto& records = m_history.records();
    // Passes over records at the current time itself, duplicates included: with records at 10, 20
    // and 20, a step from 20 goes to 10, while one from 25 goes to 20.
    while (index >= 0 && records.at(index).time >= *m_currentTime)
        --index;
    pause();
    seek(index >= 0 ? records.at(index).time : *startTime());
}

const QList<HistoryTimeUs>& HistoryReplayController::allEvents() const
{
    if (m_allEvents)
        return *m_allEvents;
    QList<HistoryTimeUs> events;
    // Each stop must hold at least one record, as its first one gives the event time.
    for (const AssetHistoryStop& stop : m_history.stops())
        events.append(stop.records().constFirst().time);
    const auto& records = m_history.records();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const AssetHistoryRecord& record = records.at(i);
        const bool reason = record.eventReason == u"1" || record.eventReason == u"3";
        // An ignition change is dated by the later record of the pair. The first record has none
        // before it, so it can count by its reason alone.
        if (reason || (i > 0 && records.at(i - 1).ignition != record.ignition))
            events.append(record.time);
    }
    std::sort(events.begin(), events.end());
    // unique removes neighbouring equals only, so the sort has to come first.
    events.erase(std::unique(events.begin(), events.end()), events.end());
    m_allEvents = std::move(events);
    return *m_allEvents;
}

// The returned reference holds until the range is set or cleared.
const QList<HistoryTimeUs>& HistoryReplayController::eventTimes() const
{
    if (m_rangeEvents)
        return *m_rangeEvents;
    QList<HistoryTimeUs> inside;
    const auto start = startTime();
    const auto end = endTime();
    if (start && end) {
        const auto& all = allEvents();
        const auto first = std::lower_bound(all.begin(), all.end(), *start);
        const auto last = std::upper_bound(first, all.end(), *end);
        inside = QList<HistoryTimeUs>(first, last);
    }
    m_rangeEvents = std::move(inside);
    return *m_rangeEvents;
}

std::optional<HistoryTimeUs> HistoryReplayController::nextEvent() const
{
    if (!m_currentTime)
        return std::nullopt;
    const auto& events = eventTimes();
    // Strictly later, and previousEvent strictly earlier, so repeated jumps move on: with events
    // at 10, 20 and 30, time 20 leads to 30 or 10.
    const auto found = std::upper_bound(events.begin(), events.end(), *m_currentTime);
    return found == events.end() ? std::nullopt : std::optional(*found);
}

std::optional<HistoryTimeUs> HistoryReplayController::previousEvent() const
{
    if (!m_currentTime)
        return std::nullopt;
    const auto& events = eventTimes();
    const auto found = std::lower_bound(events.begin(), events.end(), *m_currentTime);
    return found == events.begin() ? std::nullopt : std::optional(*(found - 1));
}

void HistoryReplayController::jumpTo(std::optional<HistoryTimeUs> target)
{
    if (m_disposed || !target)
        return;
    // Pausing first leaves the replay standing at the target. If it was playing, listeners are
    // notified twice, by pause and by seek.
    pause();
    seek(*target);
}

void HistoryReplayController::jumpToNextEvent()
{
    jumpTo(nextEvent());
}

void HistoryReplayController::jumpToPreviousEvent()
{
    jumpTo(previousEvent());
}

void HistoryReplayController::dispose()
{
    if (m_disposed)
        return;
    // Uses stop rather than pause, so no last `changed` goes out.
    stop();
    m_disposed = true;
    disconnect(this, &HistoryReplayController::changed, nullptr, nullptr);
}

} // namespace vantorel
