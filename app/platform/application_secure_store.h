#pragma once

#include "platform/secure_store.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace vantorel {

class Clock;

/// The app's one secure store: the system keyring when it answers a probe, made once on the
/// first operation with a short time-out; otherwise memory for the life of the process (with
/// one log line that the sign-in will not be remembered). Never a plain file.
class ApplicationSecureStore : public QObject, public SecureStore
{
    Q_OBJECT

public:
    enum class Backend {
        undecided,
        keyring,
        memory
    };

    using Probe = std::function<QCoro::Task<bool>()>;
    using KeyringFactory = std::function<std::unique_ptr<SecureStore>()>;

    static constexpr std::chrono::milliseconds probeTimeout{3000};

    /// `probe` asks whether the keyring answers; `keyring` makes the store used when it does.
    ApplicationSecureStore(Probe probe, KeyringFactory keyring, Clock& clock,
                           std::chrono::milliseconds timeout = probeTimeout, QObject* parent = nullptr);
    ~ApplicationSecureStore() override;

    /// The process-wide store over qtkeychain, with the brand's name as its service.
    static ApplicationSecureStore& instance();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    Backend backend() const { return m_backend; }

signals:
    void backendDecided(vantorel::ApplicationSecureStore::Backend backend);

private:
    QCoro::Task<SecureStore*> store();
    QCoro::Task<> decide();

    Probe m_probe;
    KeyringFactory m_keyringFactory;
    Clock& m_clock;
    std::chrono::milliseconds m_timeout;
    Backend m_backend = Backend::undecided;
    bool m_probing = false;
    std::unique_ptr<SecureStore> m_chosen;
};

} // namespace vantorel
