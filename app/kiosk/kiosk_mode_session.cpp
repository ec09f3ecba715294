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
    QPointer<KioskModeSession> self(this);
    if (m_identity) {
        auto init = m_identity->initialize();
        co_await init;
    }
    if (self)
        m_initialised = true;
}

QCoro::Task<HandsetUse> KioskModeSession::handsetUse(PrestartSession& prestart)
{
    if (!m_initialised || !m_identity)
        co_return HandsetUse::none;
    auto reconcile = kiosk_handset::reconcileHandsetCredential(prestart.handsetIdentity(), false, std::nullopt);
    co_return co_await reconcile;
}

QCoro::Task<> KioskModeSession::clearIdentity()
{
    if (m_identity) {
        auto clear = m_identity->clear(false);
        co_await clear;
    }
}

} // namespace vantorel
