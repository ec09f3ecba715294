#pragma once

#include "prestart_screens/home/offline_home.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

namespace vantorel {

class NativePreferencesSync;

/// The signed-in account's map preferences sync as the pre-start home follows it: the engine
/// the boot screen keeps for the verified account, looked up again whenever the boot screen
/// redraws, and its turn to synced.
class BootPrestartAccountSync : public PrestartAccountSyncSource
{
    Q_OBJECT

public:
    /// `resolve` answers the signed-in account's engine, or null.
    explicit BootPrestartAccountSync(std::function<NativePreferencesSync*()> resolve, QObject* parent = nullptr);
    ~BootPrestartAccountSync() override;

    std::optional<Engine> engine() const override;

    /// Looks the engine up again; tells the home when another one, or none, took its place.
    void update();

private:
    void follow(NativePreferencesSync* engine);
    void onStatusChanged();

    std::function<NativePreferencesSync*()> m_resolve;
    QPointer<NativePreferencesSync> m_engine;
    bool m_hadEngine = false;
    bool m_wasSynced = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace vantorel
