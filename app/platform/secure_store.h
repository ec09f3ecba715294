#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

/// The device's store for secrets: text values by key, read, written and deleted
/// asynchronously. A failure is a PlatformException; its text never holds the value.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    /// The value stored under `key`, or none when the key is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    /// Stores `value` under `key`, replacing what was there.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    /// Deletes `key`; deleting an absent key is not a failure.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace vantorel
