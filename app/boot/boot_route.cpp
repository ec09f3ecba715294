/*
 * Chooses the boot step's first route and turns a captured failure into plain text. The text from
 * errorText is in the form isSignInCancellation tests, so the two can be chained.
 */
#include "boot/boot_route.h"

#include "auth/auth_exception.h"
#include "platform/platform_exception.h"

#include <QMetaEnum>

#include <stdexcept>

namespace vantorel::boot_route {

QString text(BootRoute route)
{
    const QMetaEnum meta = QMetaEnum::fromType<BootRoute>();
    return QStringLiteral("BootRoute.") + QString::fromLatin1(meta.valueToKey(int(route)));
}

BootRoute choose(bool signedInBefore, bool skipWelcome)
{
    if (signedInBefore)
        return BootRoute::resumeSession;
    return skipWelcome ? BootRoute::signIn : BootRoute::welcome;
}

bool isSignInCancellation(const QString& errorText)
{
    const QString lower = errorText.toLower();
    return lower.contains(QLatin1String("cancelled")) || lower.contains(QLatin1String("canceled"));
}

QString errorText(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined, so it leaves first with an empty string. The
    // specific handlers precede std::exception so that their message() is used rather than what().
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const AuthException& error) {
        return error.message();
    } catch (const PlatformException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

} // namespace vantorel::boot_route
