/*
 * Decides how far a device may use its stored handset credential, and retires a credential that
 * has nothing left to send. reconcileHandsetCredential weighs the stored token and its marks
 * against the kiosk token in force, and writes only when the kiosk token takes over. For a
 * credential left to drain, drainRetiringCredential sends the queue and then lets
 * retireDrainedCredential decide whether the token can go.
 */
#include "kiosk/kiosk_handset.h"

#include "prestart/api/handset_identity.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"

#include <algorithm>

namespace vantorel::kiosk_handset {

namespace {

/// The credential row a handset token names: the decimal number before its first dot.
std::optional<qint64> handsetCredentialRow(const QString& token)
{
    const qsizetype dot = token.indexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0), so "12" and ".12" name no row.
    if (dot <= 0)
        return std::nullopt;
    const QStringView digits = QStringView(token).left(dot);
    // Checked by hand because toLongLong would also take a sign, as in "+12.x". It still reports a
    // number too large for 64 bits, which gives none.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 row = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(row) : std::nullopt;
}

} // namespace

bool sameCredentialRow(const QString& a, const QString& b)
{
    const std::optional<qint64> row = handsetCredentialRow(a);
    // The first test matters because two empty optionals compare equal. "12.a" and "012.b" match,
    // but two tokens without a row do not.
    return row && row == handsetCredentialRow(b);
}

QCoro::Task<HandsetUse> reconcileHandsetCredential(HandsetIdentity& identity, bool kioskMode,
                                                   std::optional<QString> kioskToken)
{
    if (kioskToken && kioskToken->isEmpty())
        kioskToken.reset();
    const std::optional<QString> token = co_await identity.token();
    if (!kioskMode) {
        if (!token)
            co_return HandsetUse::none;
        const bool kiosk = co_await identity.isKioskToken();
        if (kiosk)
            co_return HandsetUse::drainOnly;
        const bool retiring = co_await identity.isRetiring();
        co_return retiring ? HandsetUse::drainOnly : HandsetUse::full;
    }
    // Kiosk mode without a kiosk token: whatever is stored may only drain, and nothing is
    // overwritten.
    if (!kioskToken)
        co_return token ? HandsetUse::drainOnly : HandsetUse::none;
    if (token) {
        const bool kiosk = co_await identity.isKioskToken();
        if (*token == *kioskToken && kiosk)
            co_return HandsetUse::full;
        // Another credential keeps its token until what it queued is sent; a kiosk token of the
        // same credential row is the screen's own, issued again.
        if (*token != *kioskToken && (!kiosk || !sameCredentialRow(*token, *kioskToken)))
            co_return HandsetUse::drainOnly;
    }
    // Reached with no stored token, with the same token not yet marked as a kiosk one, or with a
    // reissue: a stored kiosk token "12.a" gives way to "12.b", but not to "13.b".
    co_await identity.storeKioskToken(*kioskToken);
    co_return HandsetUse::full;
}

QCoro::Task<bool> drainRetiringCredential(OfflineCoordinator& coordinator, QString sentence, bool force,
                                          HandsetIdentity& identity, OutboundQueue& queue)
{
    const OfflineReport report = co_await coordinator.run(force, true);
    // Abandoning comes before the queue is asked for unsent work below. Otherwise items that can
    // no longer be sent under this credential would keep it from being retired.
    if (report.drain && report.drain->needsEnrolment)
        queue.abandonUnsent(sentence);
    auto retire = retireDrainedCredential(queue.hasUnsentWork(), identity);
    co_return co_await retire;
}

QCoro::Task<bool> retireDrainedCredential(bool hasUnsentWork, HandsetIdentity& identity)
{
    if (hasUnsentWork)
        co_return false;
    auto clear = identity.clearToken();
    co_await clear;
    co_return true;
}

} // namespace vantorel::kiosk_handset
