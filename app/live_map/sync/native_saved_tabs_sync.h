#pragma once

#include "live_map/sync/native_preference_rules.h"
#include "saved_tabs/saved_tabs_sync.h"

#include <QPointer>

namespace vantorel {

class NativePreferencesSync;

/// The saved tab sets' synced kind ("tabset", keyed by the set's UUID; its tabs' addresses on the
/// account's platform), as the boot wiring registers it with the account sync.
NativePreferenceKind savedTabSetSyncKind();

/// The "tabset" entries of an account's preference sync engine, for the saved tabs store. The
/// engine is not owned; once it is gone the link counts as closed.
class NativeSavedTabsSync : public SavedTabsSync
{
public:
    explicit NativeSavedTabsSync(NativePreferencesSync& engine);

    bool isClosed() const override;
    QString accountNamespace() const override;
    QCoro::Task<> importLegacyBatch(QList<Entry> sets) override;
    QCoro::Task<> applyChanges(QList<Entry> changes) override;
    QCoro::Task<> refresh() override;
    QCoro::Task<QList<Entry>> entries() override;

private:
    NativePreferencesSync& engine() const;

    QPointer<NativePreferencesSync> m_engine;
    QString m_namespace;
};

} // namespace vantorel
