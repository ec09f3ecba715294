/*
 * Wraps an optional kiosk identity in coroutines. handsetUse answers none until initialize has
 * finished, while isKiosk reads the token without waiting for that. With no store there is no
 * identity, and both answer as if no kiosk token existed.
 */
#include "kiosk/kiosk_mode_session.h"

#include "kiosk/kiosk_identity.h"
#include "prestart/prestart_session.h"

#include <QPointer>

namespace vantorel {

KioskModeSession::KioskModeSession(SecureStore* store, QObject* parent)
    : QObject(parent)
{
    if (store)
        m_identity = std::make_unique<KioskIdentity>(*store);
}

KioskModeSession::~KioskModeSession() = default;

QCoro::Task<> KioskModeSession::initialize()
{
    // The session may be destroyed while the read is suspended; the guarded pointer keeps the
    // resumed coroutine from writing to a dead object.
    QPointer<KioskModeSession> self(this);
    if (m_identity) {
        auto init = m_identity->init();
        co_await init;
    }
    if (self)
        m_initialised = true;
}

QCoro::Task<HandsetUse> KioskModeSession::handsetUse(PrestartSession& prestart)
{
    if (!m_initialised || !m_identity)
        co_return HandsetUse::none;
    QPointer<KioskModeSession> self(this);
    auto tokenRead = m_identity->token();
    // `prestart` is used after this wait, so the caller must keep it alive until the task ends.
    std::optional<QString> kioskToken = co_await tokenRead;
    if (!self)
        co_return HandsetUse::none;
    // An empty token counts as none, as in isKiosk, so kiosk mode stays off below.
    if (kioskToken && kioskToken->isEmpty())
        kioskToken.reset();
    // A kiosk screen syncs under its own token; without one a kiosk token left in the handset
    // only drains what it queued.
    const bool kioskMode = kioskToken.has_value();
    auto reconcile = kiosk_handset::reconcileHandsetCredential(prestart.handsetIdentity(), kioskMode, kioskToken);
    co_return co_await reconcile;
}

QCoro::Task<bool> KioskModeSession::isKiosk()
{
    if (!m_identity)
        co_return false;
    auto tokenRead = m_identity->token();
    const std::optional<QString> token = co_await tokenRead;
    co_return token && !token->isEmpty();
}

QCoro::Task<> KioskModeSession::clearIdentity()
{
    if (m_identity) {
        auto clear = m_identity->clear(false);
        co_await clear;
    }
}

} // namespace vantorel
