#include "desktop/windows_update_lifecycle.h"

namespace vantorel {

namespace {
const QString finishWork = QStringLiteral("Finish your current work before installing the update.");
const QString savingFailed = QStringLiteral("Could not finish saving. Please try the update again.");
} // namespace

WindowsUpdateLifecycle& WindowsUpdateLifecycle::instance()
{
    static WindowsUpdateLifecycle lifecycle;
    return lifecycle;
}

void WindowsUpdateLifecycle::registerCheckpoint(const QObject* owner, QString message, CanPrepare canPrepare,
                                                Prepare prepare)
{
    Checkpoint entry{owner, std::move(message), std::move(canPrepare), std::move(prepare)};
    ++m_registrations;
    for (Checkpoint& existing : m_checkpoints)
        if (existing.owner == owner) {
            existing = std::move(entry);
            return;
        }
    m_checkpoints.append(std::move(entry));
}

void WindowsUpdateLifecycle::unregisterCheckpoint(const QObject* owner)
{
    const qsizetype removed = m_checkpoints.removeIf([owner](const Checkpoint& c) { return c.owner == owner; });
    if (removed > 0)
        ++m_registrations;
}

bool WindowsUpdateLifecycle::isRegistered(const QObject* owner) const
{
    for (const Checkpoint& c : m_checkpoints)
        if (c.owner == owner)
            return true;
    return false;
}

bool WindowsUpdateLifecycle::readiness(quint64 registrations, const QList<Checkpoint>& checkpoints,
                                       QString& refusal) const
{
    if (registrations != m_registrations) {
        refusal = finishWork;
        return false;
    }
    for (const Checkpoint& c : checkpoints)
        if (!c.canPrepare || !c.canPrepare()) {
            refusal = c.message.isEmpty() ? finishWork : c.message;
            return false;
        }
    return true;
}

QCoro::Task<bool> WindowsUpdateLifecycle::prepare()
{
    m_message.reset();
    const quint64 registrations = m_registrations;
    const QList<Checkpoint> checkpoints = m_checkpoints;
    QString refusal;
    try {
        bool ready = readiness(registrations, checkpoints, refusal);
        for (qsizetype i = 0; ready && i < checkpoints.size(); ++i) {
            if (!checkpoints[i].prepare || !co_await checkpoints[i].prepare()) {
                refusal = checkpoints[i].message.isEmpty() ? finishWork : checkpoints[i].message;
                ready = false;
                break;
            }
            ready = readiness(registrations, checkpoints, refusal);
        }
        if (!ready)
            m_message = refusal;
        co_return ready;
    } catch (...) {
        m_message = savingFailed;
        co_return false;
    }
}

} // namespace vantorel
