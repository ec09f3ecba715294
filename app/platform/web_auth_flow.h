#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

namespace vantorel {

/// One sign-in through a web page: where it starts, which scheme ends it, and how long it may
/// take.
struct WebAuthRequest
{
    QUrl address;
    /// A navigation to this scheme ends the flow; for the app's own scheme its "-…" variants
    /// do too (VantorelConfig::isAuthCallbackScheme).
    QString callbackScheme;
    /// A browser session that keeps nothing once the flow ends.
    bool ephemeral = true;
    std::chrono::milliseconds timeout{300000};
};

/// Shows a web page for signing in and completes with the address of the first navigation to
/// the callback scheme. Closing the page fails with a PlatformException of kind cancelled
/// whose text contains "cancelled"; running out of time fails with kind timedOut; a page that
/// cannot be loaded (no connection, an untrusted certificate) fails with kind failed and
/// loadFailedMessage().
class WebAuthFlow
{
public:
    virtual ~WebAuthFlow() = default;

    virtual QCoro::Task<QUrl> authenticate(WebAuthRequest request) = 0;

    /// Whether `address` ends a flow whose callback scheme is `callbackScheme`.
    static bool isCallback(const QUrl& address, const QString& callbackScheme);

    static QString cancelledMessage();
    static QString timedOutMessage();
    /// Names a network failure, so the boot screen tells the user the platform is unreachable.
    static QString loadFailedMessage(const QString& engineError);
};

} // namespace vantorel
