/*
 * Wraps one account's preference sync engine in the interface the boot screen uses. Each factory
 * call makes a handle that owns its engine, while the platform client stays with the caller and is
 * only watched. A run started through the handle exchanges data through that client. Its outcome
 * shows in the engine's status, which the handle reads on demand and announces to one listener at
 * a time.
 */
#include "boot/native_map_sync_engine.h"

#include "live_map/sync/native_preferences_sync.h"
#include "live_map/sync/native_saved_tabs_sync.h"

#include <QPointer>

#include <stdexcept>

namespace vantorel {

namespace {

/// The boot screen's handle on an account's preference sync engine.
class NativeMapSyncEngine : public MapSyncEngine
{
public:
    NativeMapSyncEngine(const SavedTabsAccount& account, LiveMapApi& transport,
                        std::function<QString()> supportDirectory)
        : m_engine(std::make_unique<NativePreferencesSync>(
            account.origin, standardNativePreferenceKinds(),
            [client = QPointer<LiveMapApi>(&transport)](QString cursor,
                                                        std::optional<Json> operations) -> QCoro::Task<Json> {
                // The watched pointer turns null when the client is destroyed, so a later exchange
                // fails with an exception instead of using a dead object.
                if (!client)
                    throw std::runtime_error("the platform client is closed");
                auto exchange = client->nativePreferences({}, std::move(cursor), std::move(operations));
                co_return co_await exchange;
            },
            account.websiteUserId, std::move(supportDirectory)))
    { }

    void refresh() override
    {
        // Starts a run without waiting for it; callers who need the outcome use refreshAction().
        QCoro::connect(m_engine->refresh(), m_engine.get(), [] {});
    }
    void dispose() override { m_engine->dispose(); }
    bool isDisposed() const override { return m_engine->isDisposed(); }
    QString accountNamespace() const override { return m_engine->accountNamespace(); }
    QString stateName() const override { return nativePreferencesStateName(m_engine->status().state); }
    int pendingCount() const override { return m_engine->status().pending; }
    std::function<QCoro::Task<>()> refreshAction() const override
    {
        return [engine = QPointer<NativePreferencesSync>(m_engine.get())]() -> QCoro::Task<> {
            if (!engine)
                co_return;
            auto run = engine->refresh();
            co_await run;
            // The engine may have gone during the wait, so it is checked again. An unavailable
            // state becomes an exception; any other state counts as success.
            if (engine && engine->status().state == NativePreferencesSyncState::unavailable)
                throw std::runtime_error("the sync run failed");
        };
    }
    void setChangeListener(std::function<void()> listener) override
    {
        // Drops the previous listener first, so one status change never calls two. On the first
        // call there is nothing to disconnect.
        QObject::disconnect(m_listening);
        m_listening = QObject::connect(m_engine.get(), &NativePreferencesSync::statusChanged, m_engine.get(),
                                       std::move(listener));
    }
    NativePreferencesSync* engine() const override { return m_engine.get(); }
    std::shared_ptr<SavedTabsSync> savedTabsSync() const override
    {
        // Each call makes a new adapter over the same engine, which this handle still owns.
        return std::make_shared<NativeSavedTabsSync>(*m_engine);
    }

private:
    std::unique_ptr<NativePreferencesSync> m_engine;
    QMetaObject::Connection m_listening;
};

} // namespace

std::function<std::unique_ptr<MapSyncEngine>(const SavedTabsAccount&, LiveMapApi&)>
nativeMapSyncFactory(std::function<QString()> supportDirectory)
{
    return [supportDirectory = std::move(supportDirectory)](const SavedTabsAccount& account,
                                                            LiveMapApi& transport) -> std::unique_ptr<MapSyncEngine> {
        // The directory function is copied, not moved, so the factory can serve further accounts.
        return std::make_unique<NativeMapSyncEngine>(account, transport, supportDirectory);
    };
}

} // namespace vantorel
