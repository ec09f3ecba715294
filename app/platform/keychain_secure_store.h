#pragma once

#include "platform/secure_store.h"

#include <QString>

namespace vantorel {

/// The secure store on the system keyring (Secret Service or KWallet through qtkeychain).
/// Values never fall back to a file: without a keyring every operation fails.
class KeychainSecureStore : public SecureStore
{
public:
    /// `service` names the app's entries in the keyring.
    explicit KeychainSecureStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    /// Whether a keyring answers for `service`: one read of a key that is normally absent,
    /// where "not found" counts as an answer. It may take long; callers bound the wait.
    static QCoro::Task<bool> probe(QString service);

private:
    QString m_service;
};

} // namespace vantorel
