#pragma once

#include "core/one_shot.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel {

/// The host does not offer keeping the display awake.
class MapKeepAwakeUnavailable : public std::runtime_error
{
public:
    MapKeepAwakeUnavailable()
        : std::runtime_error("keep-awake not implemented")
    { }
};

/// The host refused, with its own sentence for the user or none.
class MapKeepAwakePlatformError : public std::runtime_error
{
public:
    explicit MapKeepAwakePlatformError(std::optional<QString> message)
        : std::runtime_error("keep-awake platform error")
        , m_message(std::move(message))
    { }
    const std::optional<QString>& message() const { return m_message; }

private:
    std::optional<QString> m_message;
};

/// What keeps the display awake on this machine; throws the two errors above.
class MapKeepAwakeHost
{
public:
    virtual ~MapKeepAwakeHost() = default;
    virtual QCoro::Task<> setAwake(bool awake) = 0;
};

/// A host that has no such call.
class UnavailableKeepAwakeHost final : public MapKeepAwakeHost
{
public:
    QCoro::Task<> setAwake(bool awake) override;
};

namespace engine {
class BinaryMessenger;
}

/// The host program's "setKeepAwake" on its map channel, "vantorel/map_files": a host that does
/// not serve it counts as unavailable, a host error carries the host's sentence.
class ChannelKeepAwakeHost final : public MapKeepAwakeHost
{
public:
    /// None: the process-wide messenger.
    explicit ChannelKeepAwakeHost(engine::BinaryMessenger* messenger = nullptr)
        : m_messenger(messenger)
    { }
    QCoro::Task<> setAwake(bool awake) override;

private:
    engine::BinaryMessenger* m_messenger;
};

/// The one arbiter of the display claims of every map: the host is kept awake while at least
/// one claim stands. At most one host call is in flight; changes that come meanwhile share the
/// run, which ends in the latest wanted state.
class MapKeepAwake
{
public:
    /// `host` is not owned and must outlive the arbiter.
    explicit MapKeepAwake(MapKeepAwakeHost& host);
    ~MapKeepAwake();
    MapKeepAwake(const MapKeepAwake&) = delete;
    MapKeepAwake& operator=(const MapKeepAwake&) = delete;

    /// The app's instance, over the host program's map channel.
    static MapKeepAwake& shared();
    void setHost(MapKeepAwakeHost& host) { m_host = &host; }

    /// Sets or clears the claim of `owner`; a failed host call puts the claim back as it was
    /// last confirmed, and the failure reaches the caller.
    QCoro::Task<> setClaim(const void* owner, bool on);
    /// Drops the claim of `owner` at once, whatever the host answers.
    QCoro::Task<> release(const void* owner);
    /// Brings the host in line again after a failed run (the app's state changed, or it is
    /// quitting), so a display left awake by a failed release does not stay so.
    QCoro::Task<> resynchronise();

    bool claimed(const void* owner) const { return m_desired.contains(owner); }
    /// The state the host last confirmed is on.
    bool awake() const { return m_applied == Applied::on; }
    /// The host's state is unknown since a run failed.
    bool undetermined() const { return m_applied == Applied::undetermined; }

private:
    enum class Applied {
        off,
        on,
        undetermined
    };

    QCoro::Task<> change(const void* owner, bool enabled, bool rollBack);
    QCoro::Task<> synchronise();
    QCoro::Task<> runSynchronisation();
    bool inLine() const;

    MapKeepAwakeHost* m_host;
    QSet<const void*> m_desired;
    QSet<const void*> m_confirmed;
    QHash<const void*, std::shared_ptr<const int>> m_latest;
    Applied m_applied = Applied::off;
    std::optional<OneShot<>> m_run;
    QObject m_context; // owns the timer of a run's first turn
    // Coroutines still suspended when the arbiter goes (a test's, at its end) stop at once.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The sentence shown for a failed keep-awake change.
QString keepAwakeFailureMessage(std::exception_ptr failure);

} // namespace vantorel
