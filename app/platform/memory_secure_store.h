#pragma once

#include "platform/operation_hold.h"
#include "platform/secure_store.h"

#include <QMap>
#include <QObject>

namespace vantorel {

/// A secure store that keeps its values in memory for the life of the process: the stand-in
/// when no keyring answers, and the store of tests, which can make it fail or hold its answers
/// back to reach the callers' failure and ordering paths.
class MemorySecureStore : public QObject, public SecureStore
{
    Q_OBJECT

public:
    explicit MemorySecureStore(QObject* parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    /// Reads fail with a PlatformException while set.
    void setFailReads(bool fail) { m_failReads = fail; }
    /// Writes and deletes fail with a PlatformException while set.
    void setFailWrites(bool fail) { m_failWrites = fail; }

    /// Holds every operation back while held.
    OperationHold& operations() { return m_hold; }

    /// What the store holds now.
    QMap<QString, QString> values() const { return m_values; }

private:
    QMap<QString, QString> m_values;
    bool m_failReads = false;
    bool m_failWrites = false;
    OperationHold m_hold;
};

} // namespace vantorel
