#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

class HandsetIdentity;
class OfflineCoordinator;
class OutboundQueue;

/// How this device may use its handset credential.
enum class HandsetUse {
    none,
    drainOnly,
    full
};

/// The handset credential rules of a device that may be a kiosk screen.
namespace kiosk_handset {

/// With kiosk mode off: no token gives none, a personal token that is not retiring gives
/// full, a kiosk or retiring token gives drain-only. With kiosk mode on, the kiosk token in
/// force is the only full credential: it is stored as the kiosk token unless the stored one is
/// already that, and another credential is left to drain what it queued (an empty kiosk token
/// counts as none).
QCoro::Task<HandsetUse> reconcileHandsetCredential(HandsetIdentity& identity, bool kioskMode,
                                                   std::optional<QString> kioskToken);

/// Whether two handset tokens name one credential row: the decimal number before the first
/// dot of `a` exists and is that of `b` (leading zeros aside).
bool sameCredentialRow(const QString& a, const QString& b);

/// Drains what a retiring credential queued, to exhaustion. When the platform asks for
/// enrolment, every unsent item is abandoned with `sentence`; then the credential is retired
/// as retireDrainedCredential says.
QCoro::Task<bool> drainRetiringCredential(OfflineCoordinator& coordinator, QString sentence, bool force,
                                          HandsetIdentity& identity, OutboundQueue& queue);

/// Retires a drained credential: with unsent work left it stays and the answer is false;
/// otherwise the token and its marks are deleted and the answer is true.
QCoro::Task<bool> retireDrainedCredential(bool hasUnsentWork, HandsetIdentity& identity);

} // namespace kiosk_handset
} // namespace vantorel
