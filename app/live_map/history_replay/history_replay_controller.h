#pragma once

#include "live_map/history_data/asset_history.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace vantorel {

class Clock;
class Timer;

/// The replay of one loaded history in time: the current replay time, playback on a periodic
/// tick at a chosen speed with long gaps skipped, loop, a labelled range, record steps and
/// jumps between history events. Every change notifies through `changed` before it returns.
class HistoryReplayController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(bool skipGaps READ skipGaps NOTIFY changed)
    Q_PROPERTY(bool loop READ loop NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool ranged READ ranged NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds tickInterval{100};
    /// A record gap longer than this takes no playback time while gaps are skipped.
    static constexpr HistoryTimeUs gapThresholdUs = 300'000'000;

    /// `clock` times the tick and measures the wall-clock time between ticks; not owned.
    HistoryReplayController(AssetHistory history, Clock* clock, QObject* parent = nullptr);
    ~HistoryReplayController() override;

    const AssetHistory& history() const { return m_history; }

    void play();
    void pause();
    void restart();
    void seek(HistoryTimeUs time);
    /// Throws std::invalid_argument for a NaN or infinite fraction.
    void seekProgress(double fraction);
    /// The tick's step of wall-clock time.
    void advance(HistoryTimeUs deltaUs);
    /// Throws std::invalid_argument unless the value is finite and above zero.
    void setSpeed(double value);
    void setLoop(bool value);
    void setSkipGaps(bool value);
    /// False, and nothing changes, when the range does not overlap the history.
    bool setRange(HistoryTimeUs start, HistoryTimeUs end, std::optional<QString> label = std::nullopt);
    void clearRange();
    void stepForward();
    void stepBackward();
    void jumpToNextEvent();
    void jumpToPreviousEvent();
    /// Stops for good and lets go of every listener.
    void dispose();

    bool disposed() const { return m_disposed; }
    std::optional<HistoryTimeUs> currentTime() const { return m_currentTime; }
    double speed() const { return m_speed; }
    bool isPlaying() const { return m_playing; }
    bool skipGaps() const { return m_skipGaps; }
    bool loop() const { return m_loop; }
    std::optional<HistoryTimeUs> rangeStart() const { return m_rangeStart; }
    std::optional<HistoryTimeUs> rangeEnd() const { return m_rangeEnd; }
    const std::optional<QString>& rangeLabel() const { return m_rangeLabel; }
    bool ranged() const { return m_rangeStart.has_value(); }

    std::optional<HistoryTimeUs> historyStartTime() const;
    std::optional<HistoryTimeUs> historyEndTime() const;
    std::optional<HistoryTimeUs> startTime() const;
    std::optional<HistoryTimeUs> endTime() const;

    bool canPlay() const;
    HistoryTimeUs totalDuration() const;
    HistoryTimeUs elapsed() const;
    double progress() const;
    /// The playback length of the current bounds: gaps that are skipped count as nothing.
    HistoryTimeUs totalMicros() const;

    /// The last record at or before the current time; -1 for none.
    qsizetype recordIndex() const;
    const AssetHistoryRecord* record() const;
    const AssetHistoryRecord* nextRecord() const;
    const AssetHistoryRecord* positionRecord() const;

    /// Event times within the bounds, both ends included, ascending and each once.
    const QList<HistoryTimeUs>& eventTimes() const;
    std::optional<HistoryTimeUs> nextEvent() const;
    std::optional<HistoryTimeUs> previousEvent() const;

signals:
    void changed();

private:
    struct PlaybackPath
    {
        std::vector<HistoryTimeUs> starts;
        std::vector<HistoryTimeUs> ends;
        std::vector<bool> skipped;
        std::vector<HistoryTimeUs> offsets{0};

        HistoryTimeUs totalMicros() const { return offsets.back(); }
        HistoryTimeUs elapsedAt(HistoryTimeUs time) const;
        HistoryTimeUs timeAt(HistoryTimeUs offset) const;
    };

    const PlaybackPath& path() const;
    const QList<HistoryTimeUs>& allEvents() const;
    void tick();
    void stop();
    void resetTickClock();
    void dropRangeCaches();
    void jumpTo(std::optional<HistoryTimeUs> target);
    qint64 stopwatchUs() const;

    AssetHistory m_history;
    Clock* m_clock;
    Timer* m_timer = nullptr;

    std::optional<HistoryTimeUs> m_currentTime;
    double m_speed = 1.0;
    bool m_playing = false;
    bool m_skipGaps = true;
    bool m_loop = false;
    std::optional<HistoryTimeUs> m_rangeStart;
    std::optional<HistoryTimeUs> m_rangeEnd;
    std::optional<QString> m_rangeLabel;
    bool m_disposed = false;

    qint64 m_stopwatchStartMs = 0;
    qint64 m_lastTickElapsedUs = 0;

    mutable std::optional<PlaybackPath> m_path;
    mutable std::optional<QList<HistoryTimeUs>> m_allEvents;
    mutable std::optional<QList<HistoryTimeUs>> m_rangeEvents;
};

} // namespace vantorel
