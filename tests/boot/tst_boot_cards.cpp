/*
 * Checks the boot screen's decisions as plain functions, with no screen, store or event loop
 * involved. Error texts go in and friendly sentences come out; a set of BootFlags goes in and a
 * view and its card come out; two booleans give the route at start. The tables also fix which
 * outcome wins when several apply at once, so a change of order in those functions shows up here.
 * The card tests build on the sentence tests, since a sign-in card shows the friendly sentence and
 * keeps the raw error for its detail.
 */
#include "boot/boot_card.h"
#include "boot/boot_route.h"

#include <QTest>

using namespace vantorel;

namespace {
// Passed to the functions as the app's name. The expected texts below spell the same name out, so
// both have to change together.
const QString app = QStringLiteral("Vantorel");
}

// Qt Test calls a slot once for each row that the slot of the same name with "_data" adds. QFETCH
// finds a column by its name and type, so both must match the addColumn call.
class TestBootCards : public QObject
{
    Q_OBJECT

private slots:
    void friendlyError_data()
    {
        QTest::addColumn<QString>("text"); // "<none>" for no text
        QTest::addColumn<QString>("sentence");
        QTest::newRow("no text") << "<none>"
                                 << "Something went wrong.";
        // Missing and empty text give the short sentence without "Please try again.", unlike an
        // unknown text such as "boom" in the last row.
        QTest::newRow("empty text") << ""
                                    << "Something went wrong.";
        QTest::newRow("cancelled") << "The sign-in window was cancelled."
                                   << "Sign-in was cancelled.";
        // The match ignores case and takes both spellings, with one L or two.
        QTest::newRow("canceled, American spelling") << "User CANCELED"
                                                     << "Sign-in was cancelled.";
        // The words are looked for anywhere in the text, so a longer exception text around "error
        // 3" does not matter.
        QTest::newRow("error 3") << "PlatformException(error 3)"
                                 << "Couldn't open the sign-in screen. Please try again.";
        QTest::newRow("presentation context") << "presentationContextInvalid"
                                              << "Couldn't open the sign-in screen. Please try again.";
        QTest::newRow("missing token") << "Auth callback missing token"
                                       << "Sign-in didn't complete. Please try again.";
        // This row and the next two contain one network word each, socket, network or connection,
        // so each word has to lead to the sentence by itself.
        QTest::newRow("socket") << "SocketException: refused"
                                << "Couldn't reach Vantorel. Check your internet connection and try again.";
        QTest::newRow("network") << "Network is unreachable"
                                 << "Couldn't reach Vantorel. Check your internet connection and try again.";
        QTest::newRow("connection") << "Connection reset"
                                    << "Couldn't reach Vantorel. Check your internet connection and try again.";
        // The text holds both "network" and "cancelled". The cancellation has to be tested first,
        // or a user who closed the window would be told to check the connection.
        QTest::newRow("cancellation wins over the network") << "network request cancelled"
                                                            << "Sign-in was cancelled.";
        QTest::newRow("anything else") << "boom"
                                       << "Something went wrong. Please try again.";
    }

    void friendlyError()
    {
        QFETCH(QString, text);
        QFETCH(QString, sentence);
        const std::optional<QString> given = text == QLatin1String("<none>") ? std::nullopt : std::optional(text);
        QCOMPARE(boot_card::friendlyError(given, app), sentence);
    }

    void viewOrder_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("unlockFailed");
        QTest::addColumn<bool>("recoveryFailed");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("welcome");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("view");
        // Each of the first five rows sets one flag and every weaker one below it, so together
        // they fix the whole order: deleted, locked, failed restore, error, welcome, signed in. In
        // the second row, for example, all but deleted are set and the locked view wins.
        QTest::newRow("deletion over everything")
            << true << true << true << true << true << true << int(BootView::accountDeleted);
        QTest::newRow("locked over a failed restore")
            << false << true << true << true << true << true << int(BootView::locked);
        QTest::newRow("failed restore over an error")
            << false << false << true << true << true << true << int(BootView::couldNotRestore);
        QTest::newRow("an error over the welcome")
            << false << false << false << true << true << true << int(BootView::signInFailed);
        QTest::newRow("welcome over signed in")
            << false << false << false << false << true << true << int(BootView::welcome);
        // With no flag set at all the screen is still starting; this is the view of default flags.
        QTest::newRow("starting") << false << false << false << false << false << false << int(BootView::starting);
        QTest::newRow("signed in") << false << false << false << false << false << true << int(BootView::signedIn);
    }

    void viewOrder()
    {
        QFETCH(bool, deleted);
        QFETCH(bool, unlockFailed);
        QFETCH(bool, recoveryFailed);
        QFETCH(bool, error);
        QFETCH(bool, welcome);
        QFETCH(bool, signedIn);
        QFETCH(int, view);
        BootFlags flags;
        flags.accountDeleted = deleted;
        flags.unlockFailed = unlockFailed;
        flags.recoveryFailed = recoveryFailed;
        if (error)
            flags.bootError = QStringLiteral("boom");
        flags.welcome = welcome;
        flags.signedIn = signedIn;
        QCOMPARE(int(boot_card::viewFor(flags)), view);
        // Starting and signed in are the two views without a card. Every other view must have one,
        // so a new view has to be placed on one side of this rule.
        QCOMPARE(boot_card::cardFor(flags, app).has_value(),
                 view != int(BootView::starting) && view != int(BootView::signedIn));
    }

    void signInCard_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("cancellation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        // The message ends in a full stop that the error text lacks, which shows that it comes
        // from the friendly sentence. A cancellation keeps its detail empty even though the flow
        // had started.
        QTest::newRow("a returning user cancels") << "Sign-in was cancelled" << true << true << "Sign-in was cancelled."
                                                  << "";
        // Once the flow has started, a real failure shows the friendly sentence as the message and
        // the raw text as the detail.
        QTest::newRow("a network failure during the flow")
            << "Network unreachable" << true << false
            << "Couldn't reach Vantorel. Check your internet connection and try again."
            << "Network unreachable";
        // The message is empty, but the card itself stays, with its title and button, so the user
        // can try again.
        QTest::newRow("cancelling before the flow started shows no message") << "cancelled" << false << true << ""
                                                                             << "";
        QTest::newRow("a sign-in screen that could not open before the flow") << "error 3" << false << false << ""
                                                                              << "";
        // Before the flow, an unexpected failure still gets its sentence, but the raw text is held
        // back from the detail.
        QTest::newRow("another failure before the flow")
            << "disk full" << false << false << "Something went wrong. Please try again."
            << "";
        QTest::newRow("a missing token") << "Auth callback missing token" << true << false
                                         << "Sign-in didn't complete. Please try again."
                                         << "Auth callback missing token";
    }

    void signInCard()
    {
        QFETCH(QString, error);
        QFETCH(bool, started);
        QFETCH(bool, cancellation);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        BootFlags flags;
        flags.bootError = error;
        flags.signInStarted = started;
        // The card takes this flag as given beside the text, so a row has to keep the two in
        // agreement.
        flags.errorWasCancellation = cancellation;
        const std::optional<BootCard> card = boot_card::cardFor(flags, app);
        // QVERIFY leaves the slot when there is no card, so the accesses below do not touch an
        // empty optional.
        QVERIFY(card);
        QCOMPARE(card->title, QStringLiteral("Sign in to Vantorel"));
        QCOMPARE(card->message, message);
        QCOMPARE(card->detail, detail);
        QCOMPARE(card->buttonLabel, QStringLiteral("Sign In"));
        QCOMPARE(card->action, BootCardAction::signInAfterError);
    }

    void fixedCards_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("action");
        QTest::newRow("deleted") << "deleted"
                                 << "Account deleted"
                                 << "Your Vantorel account has been permanently deleted and can no longer be used to "
                                    "sign in."
                                 << "Sign In" << int(BootCardAction::signInAfterDeletion);
        QTest::newRow("locked") << "locked"
                                << "Vantorel is locked"
                                << "Unlock this device to continue with your saved sign-in."
                                << "Unlock again" << int(BootCardAction::unlockAgain);
        QTest::newRow("recovery") << "recovery"
                                  << "Couldn't restore your sign-in"
                                  << "Your saved sign-in could not be accessed. Please try again."
                                  << "Try again" << int(BootCardAction::restoreAgain);
        QTest::newRow("welcome") << "welcome"
                                 << "Welcome to Vantorel"
                                 << "Sign in to use Vantorel on this device."
                                 << "Sign In" << int(BootCardAction::signInFromWelcome);
    }

    void fixedCards()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, button);
        QFETCH(int, action);
        BootFlags flags;
        // At most one flag is set for a row. A word that matches none would leave the flags of the
        // starting view, which has no card, and value() below would throw.
        flags.accountDeleted = which == QLatin1String("deleted");
        flags.unlockFailed = which == QLatin1String("locked");
        flags.recoveryFailed = which == QLatin1String("recovery");
        flags.welcome = which == QLatin1String("welcome");
        const BootCard card = boot_card::cardFor(flags, app).value();
        QCOMPARE(card.title, title);
        QCOMPARE(card.message, message);
        QCOMPARE(card.detail, QString());
        QCOMPARE(card.buttonLabel, button);
        QCOMPARE(int(card.action), action);
    }

    void forgottenSignIn_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("forgotten");
        QTest::addColumn<bool>("warned");
        // The notice about a forgotten sign-in belongs to the welcome card alone, and only when
        // the flag is set.
        QTest::newRow("welcome, memory store") << "welcome" << true << true;
        QTest::newRow("welcome, keyring") << "welcome" << false << false;
        QTest::newRow("locked, memory store") << "locked" << true << false;
        QTest::newRow("sign-in failed, memory store") << "failed" << true << false;
    }

    void forgottenSignIn()
    {
        QFETCH(QString, which);
        QFETCH(bool, forgotten);
        QFETCH(bool, warned);
        BootFlags flags;
        // Welcome is set in every row, so in the "locked" and "failed" rows a stronger card covers
        // it. That shows the notice depends on the card that is shown and not on the welcome flag.
        flags.welcome = true;
        flags.unlockFailed = which == QLatin1String("locked");
        if (which == QLatin1String("failed"))
            flags.bootError = QStringLiteral("The sign-in failed.");
        flags.signInForgotten = forgotten;
        const BootCard card = boot_card::cardFor(flags, app).value();
        const QString sentence = QStringLiteral("Your sign-in won't be remembered on this computer.");
        // Counting, instead of only searching, also catches a notice that was added twice.
        QCOMPARE(card.message.count(sentence), warned ? 1 : 0);
        QCOMPARE(card.detail.contains(sentence), false);
    }

    void routes_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("skipWelcome");
        QTest::addColumn<QString>("route");
        // An earlier login decides alone: with before set, skipWelcome makes no difference.
        // Without it, skipWelcome chooses between the welcome and going straight to the sign-in.
        QTest::newRow("returning user") << true << false << "BootRoute.resumeSession";
        QTest::newRow("returning user, welcome skipped") << true << true << "BootRoute.resumeSession";
        QTest::newRow("first start") << false << false << "BootRoute.welcome";
        QTest::newRow("after the welcome's button") << false << true << "BootRoute.signIn";
    }

    void routes()
    {
        QFETCH(bool, before);
        QFETCH(bool, skipWelcome);
        QFETCH(QString, route);
        // The comparison goes through text(), so the written names of the routes are fixed here
        // along with the choice.
        QCOMPARE(boot_route::text(boot_route::choose(before, skipWelcome)), route);
    }

    void cancellation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("cancelled") << "The sign-in was cancelled." << true;
        QTest::newRow("canceled in capitals") << "CANCELED BY USER" << true;
        // A time-out is a failure and not the user's choice, so it must not be treated as a
        // cancellation.
        QTest::newRow("a time-out") << "The sign-in timed out." << false;
        QTest::newRow("empty") << "" << false;
    }

    void cancellation()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(boot_route::isSignInCancellation(text), expected);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestBootCards)
#include "tst_boot_cards.moc"
