#pragma once

#include <QDateTime>
#include <atomic>

namespace vantorel::sim {

inline constexpr qint64 secondMs = 1000;
inline constexpr qint64 minuteMs = 60 * secondMs;
inline constexpr qint64 hourMs = 60 * minuteMs;
inline constexpr qint64 dayMs = 24 * hourMs;

/// Source of "now" for the simulator, so tests can move time instead of waiting.
class SimClock
{
public:
    virtual ~SimClock() = default;
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }
};

/// The wall clock.
class SystemSimClock final : public SimClock
{
public:
    qint64 nowMs() const override;
};

/// A clock that starts at the wall clock and moves only when told; safe to move from any thread.
class ManualSimClock final : public SimClock
{
public:
    ManualSimClock();
    qint64 nowMs() const override { return m_nowMs.load(); }
    void advance(qint64 ms) { m_nowMs += ms; }
    void set(qint64 ms) { m_nowMs = ms; }

private:
    std::atomic<qint64> m_nowMs;
};

} // namespace vantorel::sim
