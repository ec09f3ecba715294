#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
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

/// The one arbiter of the display claims of every map: the host is told only when the combined
/// state (any claim at all) changes.
class MapKeepAwake
{
public:
    /// `host` is not owned and must outlive the arbiter.
    explicit MapKeepAwake(MapKeepAwakeHost& host);

    /// The app's instance, over a host without the call until the app sets one.
    static MapKeepAwake& shared();
    void setHost(MapKeepAwakeHost& host) { m_host = &host; }

    /// Sets or clears the claim of `owner`; a failed host call leaves the claim as it was.
    QCoro::Task<> setClaim(const void* owner, bool on);
    QCoro::Task<> release(const void* owner);

    bool claimed(const void* owner) const { return m_claims.contains(owner); }
    bool awake() const { return m_awake; }

private:
    MapKeepAwakeHost* m_host;
    QHash<const void*, bool> m_claims;
    bool m_awake = false;
};

/// The sentence shown for a failed keep-awake change.
QString keepAwakeFailureMessage(std::exception_ptr failure);

} // namespace vantorel
