/*
 * Chooses a secret store on first use and forwards each operation to it. Read, write and remove
 * all go through store(), which runs decide() once or waits for the run in progress; decide()
 * races the keyring probe against a time-out and fills m_chosen. The choice then stays for the
 * object's lifetime, so a keyring that appears later is not picked up.
 */
#include "platform/application_secure_store.h"

#include "branding/brand.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/one_shot.h"
#include "platform/keychain_secure_store.h"
#include "platform/memory_secure_store.h"

#include <QCoreApplication>

#include <QCoro/QCoroSignal>

namespace vantorel {

ApplicationSecureStore::ApplicationSecureStore(Probe probe, KeyringFactory keyring, Clock& clock,
                                               std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_keyringFactory(std::move(keyring))
    , m_clock(clock)
    , m_timeout(timeout)
{ }

ApplicationSecureStore::~ApplicationSecureStore() = default;

ApplicationSecureStore& ApplicationSecureStore::instance()
{
    static ApplicationSecureStore* store = [] {
        // Read at the first call and copied into both lambdas, so the probe and the store use the
        // same service name.
        const QString service = Brand::current().displayName();
        auto* made = new ApplicationSecureStore([service]() { return KeychainSecureStore::probe(service); },
                                                [service]() { return std::make_unique<KeychainSecureStore>(service); },
                                                Clock::system(), probeTimeout, QCoreApplication::instance());
        return made;
    }();
    return *store;
}

QCoro::Task<> ApplicationSecureStore::decide()
{
    // Set before the first suspension, so an operation arriving during the probe waits instead of
    // starting a second one.
    m_probing = true;
    OneShot<bool> answer(this);
    answer.expireAfter(m_clock, m_timeout, false);
    // The probe runs on its own so a keyring that never answers only costs the time-out.
    [](Probe probe, OneShot<bool> target) -> QCoro::Task<> {
        // Probe and target are parameters, not captures: a coroutine copies its parameters into
        // its frame, while captures would die with the temporary lambda.
        bool answered = false;
        try {
            answered = co_await probe();
        } catch (...) {
            // A probe that throws counts as a keyring that does not answer.
            answered = false;
        }
        target.set(answered);
    }(m_probe, answer);

    const bool keyring = co_await answer;
    if (keyring) {
        m_chosen = m_keyringFactory();
        m_backend = Backend::keyring;
    } else {
        m_chosen = std::make_unique<MemorySecureStore>();
        m_backend = Backend::memory;
        vnLog(u"[VN-BOOT]", u"no keyring answered; secrets stay in memory and the sign-in will not be remembered");
    }
    m_probing = false;
    // Emitted last, because waiting operations resume on it and take m_chosen at once.
    emit backendDecided(m_backend);
}

QCoro::Task<SecureStore*> ApplicationSecureStore::store()
{
    if (m_backend == Backend::undecided) {
        if (m_probing)
            co_await qCoro(this, &ApplicationSecureStore::backendDecided);
        else
            co_await decide();
    }
    // The pointer is borrowed; m_chosen keeps ownership.
    co_return m_chosen.get();
}

QCoro::Task<std::optional<QString>> ApplicationSecureStore::read(QString key)
{
    SecureStore* backend = co_await store();
    co_return co_await backend->read(std::move(key));
}

QCoro::Task<> ApplicationSecureStore::write(QString key, QString value)
{
    SecureStore* backend = co_await store();
    co_await backend->write(std::move(key), std::move(value));
}

QCoro::Task<> ApplicationSecureStore::remove(QString key)
{
    SecureStore* backend = co_await store();
    co_await backend->remove(std::move(key));
}

} // namespace vantorel
