#pragma once

#include "core/serial_chain.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace vantorel {

class SecureStore;

/// Whether the phone layout shows its bottom bar: starts on, and every change is written to
/// the secure store, one write after another.
class MobileBottomNavigationPreference : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    static const QString storeKey;

    /// Without a store the choice lasts for the run only.
    explicit MobileBottomNavigationPreference(SecureStore* store, QObject* parent = nullptr);
    ~MobileBottomNavigationPreference() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    /// Reads the stored choice, unless a choice was made meanwhile; a failed read keeps "on".
    QCoro::Task<> restore();
    /// Completes when the writes queued so far have ended.
    QCoro::Task<> settled();

signals:
    void enabledChanged();

private:
    SecureStore* m_store;
    bool m_enabled = true;
    bool m_chosen = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialChain m_writes;
};

} // namespace vantorel
