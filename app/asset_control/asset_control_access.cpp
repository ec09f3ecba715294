/*
 * Decides who may use native asset control and opens its API client for a session. Opening reads
 * the session cookie, runs the account check, then confirms that the session token and the cookie
 * are still the ones it started with, before it tests area access and builds the client from that
 * same cookie. The session may change at each await, so the comparisons come after them. Session
 * trouble is thrown with the sessionLost flag, a denied area with status 403 and no flag.
 */
#include "asset_control/asset_control_access.h"

#include "asset_control/native_asset_control_api.h"
#include "config.h"
#include "core/validation.h"
#include "live_map/client/area_client_session.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

namespace vantorel {

bool nativeAssetControlRolloutAllowed(const std::optional<SavedTabsAccount>& account)
{
    return nativeAreaAdmits(account, [](const QString& email) {
        // This test must come before toLower(), which folds some other characters into ASCII: the
        // Kelvin sign U+212A becomes "k" and could then match an admitted address.
        for (const QChar c : email)
            if (c.unicode() > 0x7F)
                return false;
        return VantorelConfig::assetControlAdmittedAddresses().contains(email.toLower());
    });
}

QString assetControlId(const QString& text)
{
    if (!validation::isEntityId(text, 2147483647))
        throw std::invalid_argument("Invalid asset control identifier.");
    return text;
}

QCoro::Task<std::unique_ptr<NativeAssetControlApi>>
openNativeAssetControlApi(std::shared_ptr<AreaClientSession> session)
{
    using Flags = AssetControlException::Flags;
    const QString signInAgain = QStringLiteral("Sign in again to open Asset Control.");
    const QString sessionChanged = QStringLiteral("Your session changed or expired. Reopen Asset Control.");
    const quint64 token = session->sessionToken();
    auto firstRead = session->readCookie();
    const std::optional<QString> cookie = co_await firstRead;
    if (!cookie || cookie->isEmpty())
        throw AssetControlException(signInAgain, Flags{false, true, false, false});

    std::exception_ptr failure;
    try {
        auto verify = session->verifyAccount();
        co_await verify;
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the error is kept and sorted out
        // after the block.
        failure = std::current_exception();
    }
    if (failure) {
        auto again = session->readCookie();
        const std::optional<QString> now = co_await again;
        const bool current = session->isCurrent(token);
        // With the same token and cookie the failure belongs to the check itself; otherwise the
        // change of session is reported in its place.
        if (current && now == cookie) {
            bool signIn = false;
            try {
                std::rethrow_exception(failure);
            } catch (const SavedTabsAccountException& error) {
                signIn = error.statusCode() == 401;
            } catch (const LiveMapException& error) {
                signIn = error.needsSignIn();
            } catch (...) {
            }
            if (signIn)
                throw AssetControlException(signInAgain, Flags{false, true, false, false});
            std::rethrow_exception(failure);
        }
        const bool vanished = !now || now->isEmpty();
        // accountChanged stays false in one case only: the token is still current and the cookie
        // is gone. A different cookie, or a token no longer current, sets it.
        throw AssetControlException(sessionChanged, Flags{false, true, !(current && vanished), false});
    }
    if (!session->isCurrent(token))
        throw AssetControlException(QStringLiteral("Your account changed. Reopen Asset Control."),
                                    Flags{false, true, true, false});
    auto thirdRead = session->readCookie();
    const std::optional<QString> after = co_await thirdRead;
    // The token alone is not enough: the cookie may have changed during the check while the token
    // stayed current.
    if (after != cookie) {
        const bool vanished = !after || after->isEmpty();
        throw AssetControlException(sessionChanged, Flags{false, true, !vanished, false});
    }
    if (!session->areaAvailable(QStringLiteral("assetControl")))
        throw AssetControlException(
            QStringLiteral("Native Asset Control is currently available to approved test accounts only."), Flags{},
            403);
    co_return std::make_unique<NativeAssetControlApi>(session->createClient(cookie), session->websiteUserId());
}

QCoro::Task<std::unique_ptr<AssetControlRepository>>
openAssetControlRepository(std::shared_ptr<AreaClientSession> session)
{
    auto open = openNativeAssetControlApi(std::move(session));
    co_return co_await open;
}

} // namespace vantorel
