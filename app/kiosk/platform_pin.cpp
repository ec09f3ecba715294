/*
 * Connects the PIN keypad to checks made by the platform. One path lists operators for a keypad,
 * one sends a PIN and keeps the returned pass in the session, and one opens a PIN page whose check
 * wraps the caller's request in a ServerPinCheck. The latter two suspend while they wait, then
 * check that the session or the page's context still stands. Each path has an overload that fills
 * in the app-wide objects.
 */
#include "kiosk/platform_pin.h"

#include "core/clock.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/online_operator_store.h"
#include "kiosk/pin_sign_in.h"
#include "kiosk/pin_sign_in_screen.h"
#include "kiosk/server_pin_check.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_models.h"

#include <QPointer>
#include <QQuickItem>

namespace vantorel {

namespace {

OnlinePrestartException platformPinClosedFailure()
{
    return OnlinePrestartException(QString::fromLatin1(platformPinClosed));
}

QCoro::Task<QList<PinEntry>> platformPinListOf(PinEntry entry)
{
    co_return QList<PinEntry>{entry};
}

} // namespace

QCoro::Task<QList<PinEntry>> platformPinEntries(qint64 assetId, OnlineOperatorStore& online, PinIdentifier& vault)
{
    auto listed = online.forAsset(assetId);
    QList<PinEntry> entries = co_await listed;
    // The two lists are never merged: a single online operator is enough to leave the device's own
    // list unread.
    if (!entries.isEmpty())
        co_return entries;
    auto synced = vault.operatorsFor(assetId);
    co_return co_await synced;
}

QCoro::Task<QList<PinEntry>> platformPinEntries(qint64 assetId)
{
    return platformPinEntries(assetId, OnlineOperatorStore::current(), PinSignIn::current());
}

QCoro::Task<KioskOperator> identifyPlatformPin(OnlinePrestartApi& api, CachedAsset asset, QString pin,
                                               std::function<bool()> stillWanted, KioskSession& session)
{
    // Must be read before the request is sent; taken after the await, it would match whatever
    // session is there by then.
    const quint64 generation = session.generation();
    auto asked = api.authenticateKioskPin(asset.id, std::move(pin));
    const KioskPinAuthentication answer = co_await asked;
    // The pass is only kept for the sign-in that asked for it: not after a sign-in or sign-out
    // in between, nor on a screen now bound to another asset.
    if ((stillWanted && !stillWanted()) || session.generation() != generation)
        throw platformPinClosedFailure();
    // A screen bound to no asset passes. With a PIN asked for asset 7, a screen now bound to 9
    // fails and one bound to 7 goes on.
    if (const std::optional<qint64> bound = session.boundAssetId(); bound && *bound != asset.id)
        throw platformPinClosedFailure();
    KioskOperator person{answer.websiteUserId, answer.fullName};
    // Comes after both checks, so a late answer throws before it can leave a pass in the session.
    session.keepPinPass(person, answer.pinSession);
    co_return person;
}

QCoro::Task<KioskOperator> identifyPlatformPin(OnlinePrestartApi& api, CachedAsset asset, QString pin,
                                               std::function<bool()> stillWanted)
{
    return identifyPlatformPin(api, std::move(asset), std::move(pin), std::move(stillWanted),
                               KioskSession::current());
}

QCoro::Task<bool> askForPlatformPin(QQuickItem* context, PlatformPinSend send, CachedAsset asset,
                                    KioskOperator person, QString title, OnlineOperatorStore& online,
                                    PlatformPinPage page)
{
    // The item can be destroyed while the lookup is suspended; the QPointer then reads null, where
    // the raw pointer would dangle.
    const QPointer<QQuickItem> screen(context);
    auto listed = online.forAsset(asset.id);
    const QList<PinEntry> entries = co_await listed;
    std::optional<PinEntry> entry;
    for (const PinEntry& candidate : entries) {
        if (candidate.websiteUserId == person.websiteUserId) {
            entry = candidate;
            break;
        }
    }
    if (!entry) {
        // The platform knows the operator even when this screen's list does not.
        PinEntry unlisted;
        // Builds a stand-alone entry for this asset only, so the page and the check below need no
        // separate case for an unlisted operator.
        unlisted.websiteUserId = person.websiteUserId;
        unlisted.fullName = person.displayName;
        unlisted.pinHash = QString::fromLatin1(OnlineOperatorStore::platformHash);
        unlisted.pinLength = 6;
        unlisted.assetIds = {asset.id};
        entry = std::move(unlisted);
    }
    if (!screen)
        co_return false;
    // The check copies the entry because the original is moved into the page below. It lists that
    // one person for whatever asset is asked, and its verify callback drops the entry and sends
    // the PIN alone. The empty Identify leaves verifying this person as the only check that can
    // succeed.
    auto check = std::make_shared<ServerPinCheck>(
        [only = *entry](qint64) { return platformPinListOf(only); },
        [send = std::move(send)](PinEntry, QString pin) { return send(std::move(pin)); }, ServerPinCheck::Identify{},
        Clock::system());
    auto shown = page(screen.data(), std::move(asset), std::move(check), std::move(entry), std::move(title));
    co_return co_await shown;
}

QCoro::Task<bool> askForPlatformPin(QQuickItem* context, PlatformPinSend send, CachedAsset asset,
                                    KioskOperator person, QString title)
{
    return askForPlatformPin(context, std::move(send), std::move(asset), std::move(person), std::move(title),
                             OnlineOperatorStore::current(), askForPinAgain);
}

} // namespace vantorel
