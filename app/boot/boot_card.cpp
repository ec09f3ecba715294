/*
 * Maps the boot flags to a card in two steps: viewFor reduces them to a single view, and cardFor
 * builds that view's text and button. For a failed sign-in, cardFor also passes the raw error
 * through friendlyError and then inspects the resulting sentence to decide whether to show it.
 * Nothing is stored between calls, so equal inputs give equal cards.
 */
#include "boot/boot_card.h"

namespace vantorel::boot_card {

BootView viewFor(const BootFlags& flags)
{
    // The first match wins, so the order matters: with both accountDeleted and bootError set, the
    // deletion card shows. A bootError that holds an empty string still counts as an error.
    if (flags.accountDeleted)
        return BootView::accountDeleted;
    if (flags.unlockFailed)
        return BootView::locked;
    if (flags.recoveryFailed)
        return BootView::couldNotRestore;
    if (flags.bootError)
        return BootView::signInFailed;
    if (flags.welcome)
        return BootView::welcome;
    if (!flags.signedIn)
        return BootView::starting;
    return BootView::signedIn;
}

QString friendlyError(const std::optional<QString>& text, const QString& appName)
{
    // No text and empty text are treated alike. Cancellation is tested before the network words,
    // so "Connection cancelled" reads as a cancellation rather than as a lost connection.
    const QString lower = text.value_or(QString()).toLower();
    if (lower.isEmpty())
        return QStringLiteral("Something went wrong.");
    if (lower.contains(QLatin1String("canceled")) || lower.contains(QLatin1String("cancelled")))
        return QStringLiteral("Sign-in was cancelled.");
    if (lower.contains(QLatin1String("error 3")) || lower.contains(QLatin1String("presentationcontextinvalid")))
        return QStringLiteral("Couldn't open the sign-in screen. Please try again.");
    if (lower.contains(QLatin1String("missing token")))
        return QStringLiteral("Sign-in didn't complete. Please try again.");
    if (lower.contains(QLatin1String("socket")) || lower.contains(QLatin1String("network"))
        || lower.contains(QLatin1String("connection")))
        return QStringLiteral("Couldn't reach %1. Check your internet connection and try again.").arg(appName);
    return QStringLiteral("Something went wrong. Please try again.");
}

std::optional<BootCard> cardFor(const BootFlags& flags, const QString& appName)
{
    switch (viewFor(flags)) {
    case BootView::accountDeleted:
        return BootCard{QStringLiteral("Account deleted"),
                        QStringLiteral("Your %1 account has been permanently deleted and can no longer be used to "
                                       "sign in.")
                            .arg(appName),
                        QString(), QStringLiteral("Sign In"), BootCardAction::signInAfterDeletion};
    case BootView::locked:
        return BootCard{QStringLiteral("%1 is locked").arg(appName),
                        QStringLiteral("Unlock this device to continue with your saved sign-in."), QString(),
                        QStringLiteral("Unlock again"), BootCardAction::unlockAgain};
    case BootView::couldNotRestore:
        return BootCard{QStringLiteral("Couldn't restore your sign-in"),
                        QStringLiteral("Your saved sign-in could not be accessed. Please try again."), QString(),
                        QStringLiteral("Try again"), BootCardAction::restoreAgain};
    case BootView::signInFailed: {
        const QString sentence = friendlyError(flags.bootError, appName);
        const QString lower = sentence.toLower();
        // The test runs on the friendly sentence, not the raw text, so changing the wording in
        // friendlyError can change which cards stay quiet. "User canceled" without a started
        // sign-in becomes "Sign-in was cancelled." and the message is left empty.
        const bool quiet = !flags.signInStarted
            && (lower.contains(QLatin1String("couldn't open")) || lower.contains(QLatin1String("cancel")));
        // Raw text appears only after a started sign-in that was not cancelled: "socket closed"
        // then shows the friendly network sentence with "socket closed" as the detail.
        const QString detail =
            flags.signInStarted && !flags.errorWasCancellation ? flags.bootError.value_or(QString()) : QString();
        return BootCard{QStringLiteral("Sign in to %1").arg(appName), quiet ? QString() : sentence, detail,
                        QStringLiteral("Sign In"), BootCardAction::signInAfterError};
    }
    case BootView::welcome: {
        QString message = QStringLiteral("Sign in to use %1 on this device.").arg(appName);
        if (flags.signInForgotten)
            message += QStringLiteral(" Your sign-in won't be remembered on this computer.");
        return BootCard{QStringLiteral("Welcome to %1").arg(appName), message, QString(), QStringLiteral("Sign In"),
                        BootCardAction::signInFromWelcome};
    }
    case BootView::starting:
    case BootView::signedIn:
        break;
    }
    return std::nullopt;
}

} // namespace vantorel::boot_card
