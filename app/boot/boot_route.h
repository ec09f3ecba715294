#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>

namespace vantorel {

namespace BootRouteEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(BootRoute)

/// The first screen the boot step chooses: a welcome card, the platform's sign-in, or the
/// unlock and restore of a saved sign-in.
enum class BootRoute {
    welcome,
    signIn,
    resumeSession
};
Q_ENUM_NS(BootRoute)
} // namespace BootRouteEnum

using BootRouteEnum::BootRoute;

namespace boot_route {

/// "BootRoute.<name>".
QString text(BootRoute route);

/// The route of a boot step: resume for a returning user, else the sign-in when the welcome is
/// skipped, else the welcome card.
BootRoute choose(bool signedInBefore, bool skipWelcome);

/// Whether a sign-in failure was the user cancelling: its text, in lower case, contains
/// "cancelled" or "canceled".
bool isSignInCancellation(const QString& errorText);

/// The text of a failure as the boot screen shows and tests it: the area exception's sentence
/// where it has one, else what() of a standard exception, else "Unknown error".
QString errorText(const std::exception_ptr& failure);

} // namespace boot_route
} // namespace vantorel
