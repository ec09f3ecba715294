#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

namespace BootViewEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(BootView)

/// What the boot screen shows, decided from its flags in this order.
enum class BootView {
    accountDeleted,
    locked,
    couldNotRestore,
    signInFailed,
    welcome,
    starting,
    signedIn
};
Q_ENUM_NS(BootView)

/// What a card's button does.
enum class BootCardAction {
    signInAfterDeletion,
    unlockAgain,
    restoreAgain,
    signInAfterError,
    signInFromWelcome
};
Q_ENUM_NS(BootCardAction)
} // namespace BootViewEnum

using BootViewEnum::BootCardAction;
using BootViewEnum::BootView;

/// The flags of the boot screen that decide what it shows.
struct BootFlags
{
    bool accountDeleted = false;
    bool unlockFailed = false;
    bool recoveryFailed = false;
    std::optional<QString> bootError;
    bool welcome = false;
    bool signedIn = false;
    bool signInStarted = false;
    bool errorWasCancellation = false;
    /// The secure store is memory only, so a sign-in ends with the process.
    bool signInForgotten = false;
};

/// One branded card of the sign-in path.
struct BootCard
{
    QString title;
    /// Empty: the card shows no message.
    QString message;
    /// The raw failure, shown small under the message; empty for none.
    QString detail;
    QString buttonLabel;
    BootCardAction action = BootCardAction::signInFromWelcome;

    bool operator==(const BootCard&) const = default;
};

/// The screens and sentences of the boot screen's sign-in path.
namespace boot_card {

BootView viewFor(const BootFlags& flags);

/// The card for the flags, or none for the splash and the signed-in screens.
std::optional<BootCard> cardFor(const BootFlags& flags, const QString& appName);

/// The sentence a user reads for a boot failure's text.
QString friendlyError(const std::optional<QString>& text, const QString& appName);

} // namespace boot_card
} // namespace vantorel
