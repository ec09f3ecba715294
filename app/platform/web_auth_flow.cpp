/*
 * Decides which navigations end a sign-in and words the messages for its failures.
 */
#include "platform/web_auth_flow.h"

#include "config.h"

namespace vantorel {

bool WebAuthFlow::isCallback(const QUrl& address, const QString& callbackScheme)
{
    const QString scheme = address.scheme();
    // Without this, a relative address would match an empty callbackScheme.
    if (scheme.isEmpty())
        return false;
    if (scheme == callbackScheme)
        return true;
    // Variants count just when the flow waits for the app's own scheme; another callback scheme
    // must match exactly.
    return callbackScheme == VantorelConfig::authCallbackScheme() && VantorelConfig::isAuthCallbackScheme(scheme);
}

QString WebAuthFlow::cancelledMessage()
{
    return QStringLiteral("Sign-in was cancelled.");
}

QString WebAuthFlow::timedOutMessage()
{
    return QStringLiteral("Sign-in took too long. Please try again.");
}

QString WebAuthFlow::loadFailedMessage(const QString& engineError)
{
    return QStringLiteral("Network error: the sign-in page did not load (%1)").arg(engineError);
}

} // namespace vantorel
