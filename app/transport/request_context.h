#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace vantorel {

/// The signal object behind an AbortTrigger; fired() is emitted once.
class AbortSignal : public QObject
{
    Q_OBJECT

public:
    bool isFired() const { return m_fired; }
    void fire();

signals:
    void fired();

private:
    bool m_fired = false;
};

/// A one-shot cancel signal. Firing it cancels every request and every wait that was started
/// with it in its RequestContext and has not finished. Copies share the one signal.
class AbortTrigger
{
public:
    AbortTrigger();

    void fire() const { m_signal->fire(); }
    bool isFired() const { return m_signal->isFired(); }
    /// The object that emits AbortSignal::fired(), for connecting.
    AbortSignal* signal() const { return m_signal.get(); }

    bool operator==(const AbortTrigger& other) const { return m_signal == other.m_signal; }

private:
    std::shared_ptr<AbortSignal> m_signal;
};

/// What a caller of the platform client hands to every request: the values that travel
/// through nested asynchronous steps. Every operation of LiveMapApi takes one by value and
/// captures it at its start, and passes it on to each request it makes, so an operation
/// started under a context keeps that context for all of its requests.
///
/// - The abort trigger (withAbortTrigger) cancels the requests and waits made under it; an
///   inner context's trigger replaces an outer one for the calls made with the inner context.
/// - The map-client override (LiveMapApi::withMapClient) replaces, for one client instance,
///   the client scope set by setMapClientScope: a client id, or explicitly no client. It is
///   keyed by the client instance, so another LiveMapApi never sees it.
///
/// The default context has neither: no cancellation and each client's own scope.
class RequestContext
{
public:
    RequestContext() = default;

    /// This context with `trigger` in force.
    RequestContext withAbortTrigger(AbortTrigger trigger) const;
    const std::optional<AbortTrigger>& abortTrigger() const { return m_abortTrigger; }
    /// True when the trigger in force has fired.
    bool isCancelled() const { return m_abortTrigger && m_abortTrigger->isFired(); }

    /// The map-client override for one client instance: none when there is no override,
    /// else the override's client id, which may itself be none (explicitly no client).
    std::optional<std::optional<QString>> mapClientOverride(quint64 clientKey) const;

private:
    friend class LiveMapApi;

    RequestContext withMapClientOverride(quint64 clientKey, std::optional<QString> clientId) const;

    std::optional<AbortTrigger> m_abortTrigger;
    QList<std::pair<quint64, std::optional<QString>>> m_mapClients;
};

} // namespace vantorel
