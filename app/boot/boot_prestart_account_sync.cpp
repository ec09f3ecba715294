#include "boot/boot_prestart_account_sync.h"

#include "live_map/sync/native_preferences_sync.h"

namespace vantorel {

BootPrestartAccountSync::BootPrestartAccountSync(std::function<NativePreferencesSync*()> resolve, QObject* parent)
    : PrestartAccountSyncSource(parent)
    , m_resolve(std::move(resolve))
{
    follow(m_resolve ? m_resolve() : nullptr);
}

BootPrestartAccountSync::~BootPrestartAccountSync()
{
    follow(nullptr);
}

std::optional<PrestartAccountSyncSource::Engine> BootPrestartAccountSync::engine() const
{
    if (!m_engine || m_engine->isDisposed())
        return std::nullopt;
    return Engine{m_engine->origin(), m_engine->websiteUserId()};
}

void BootPrestartAccountSync::update()
{
    NativePreferencesSync* now = m_resolve ? m_resolve() : nullptr;
    if (now && now->isDisposed())
        now = nullptr;
    // An engine that went away leaves a null pointer behind; that is a change too.
    if (now == m_engine.data() && (now != nullptr) == m_hadEngine)
        return;
    follow(now);
    emit engineChanged();
}

void BootPrestartAccountSync::follow(NativePreferencesSync* engine)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_engine = engine;
    m_hadEngine = engine != nullptr;
    m_wasSynced = false;
    if (!engine)
        return;
    m_wasSynced = engine->status().state == NativePreferencesSyncState::synced;
    m_connections.append(
        connect(engine, &NativePreferencesSync::statusChanged, this, &BootPrestartAccountSync::onStatusChanged));
    // A disposed or destroyed engine is no engine; the home lets go of it at once.
    m_connections.append(connect(engine, &NativePreferencesSync::disposed, this, &BootPrestartAccountSync::update,
                                 Qt::QueuedConnection));
    m_connections.append(connect(engine, &QObject::destroyed, this, &BootPrestartAccountSync::update,
                                 Qt::QueuedConnection));
}

void BootPrestartAccountSync::onStatusChanged()
{
    if (!m_engine)
        return;
    const bool now = m_engine->status().state == NativePreferencesSyncState::synced;
    // Only the turn to synced counts: a status that stays synced brings nothing new.
    const bool turned = now && !m_wasSynced;
    m_wasSynced = now;
    if (turned)
        emit synced();
}

} // namespace vantorel
