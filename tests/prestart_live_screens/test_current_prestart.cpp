// The current pre-start over the app, without a window: the route observer's claims and its one
// notification per frame on a hand-driven frame source, the banner's lines from the platform's
// own records, and its buttons' enabled states and busy flag.
#include "prestart_live_screens_tests.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "navigation/current_prestart_route_observer.h"
#include "navigation/frame_source.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart_screens/current/current_prestart_actions.h"
#include "prestart_screens/current/current_prestart_app_shell.h"
#include "prestart_screens/current/current_prestart_banner.h"
#include "support/current_prestart_test_feed.h"
#include "support/qml/text_runs.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// Every route built here carries this same URL, so the tests tell routes apart by name and pointer
// alone.
const QUrl currentPrestartStandIn(QStringLiteral("qrc:/current-prestart-test/Page.qml"));

// Drives a route stack by short steps: "page:A", "dialog:D", "sheet:S" push; "pop"; "remove:A";
// "replace:A>B" puts page B where A is; "claim:t:A:7" claims asset 7 for route A under token t
// ("claim:t:-:7" with a route of another stack); "unclaim:t".
class CurrentPrestartStackScript
{
public:
    // Only addresses of the stack are handed over, and the stack is declared first, so it is
    // already built when the observer is made.
    CurrentPrestartStackScript()
        : observer(new CurrentPrestartRouteObserver(&stack, &stack))
    {
        // Set before the first step, so that each notification the steps cause waits for
        // deliverFrame().
        stack.setFrameSource(&frames);
    }

    // Steps run in order and are cut at each colon, so a route or token name must not contain one;
    // "claim:t:A:7" arrives as the four parts claim, t, A and 7.
    void run(const QStringList& steps)
    {
        for (const QString& step : steps)
            runStep(step.split(QLatin1Char(':')));
    }

    RouteStack stack;
    ManualFrameSource frames;
    // Not deleted by this class; it is built with the stack as both of its arguments.
    CurrentPrestartRouteObserver* observer;

private:
    // Looks up a route by its script name. Pop, remove and replace leave the map as it is, so an
    // old name still gives the old pointer; a script should name only routes that are on the
    // stack.
    Route* routeNamed(const QString& name)
    {
        if (name == QLatin1String("-"))
            return &m_foreign;
        Route* route = m_routes.value(name);
        // A name never pushed gives null here. Throwing makes a typing mistake fail the test
        // instead of passing null on to the stack or the observer.
        if (!route)
            throw std::logic_error("unknown route in the script");
        return route;
    }
    // Gives the owner object for a token name, made on first use and the same one afterwards. That
    // is why a second "claim:t" moves the claim of t, while "unclaim:u" with a new name presents
    // an owner that never claimed.
    QObject* token(const QString& name)
    {
        std::unique_ptr<QObject>& held = m_tokens[name];
        if (!held)
            held = std::make_unique<QObject>();
        return held.get();
    }
    // The map keeps the pointer that push() returns. Pushing a second route under a used name
    // makes the earlier one unreachable by name.
    void pushNew(Route::Kind kind, const QString& name)
    {
        m_routes.insert(name, stack.push(new Route(kind, name, currentPrestartStandIn)));
    }
    void runStep(const QStringList& parts)
    {
        // value() gives an empty string for a missing part, so a short step does not fail on the
        // index. A claim without a readable number becomes a claim for asset 0.
        const QString& verb = parts.value(0);
        if (verb == QLatin1String("page"))
            pushNew(Route::Kind::Page, parts.value(1));
        else if (verb == QLatin1String("dialog"))
            pushNew(Route::Kind::Dialog, parts.value(1));
        else if (verb == QLatin1String("sheet"))
            pushNew(Route::Kind::Sheet, parts.value(1));
        else if (verb == QLatin1String("pop"))
            stack.pop();
        else if (verb == QLatin1String("remove"))
            stack.remove(routeNamed(parts.value(1)));
        else if (verb == QLatin1String("replace")) {
            const QStringList names = parts.value(1).split(QLatin1Char('>'));
            Route* replacement = new Route(Route::Kind::Page, names.value(1), currentPrestartStandIn);
            // The old route is looked up before the new name is stored, so the lookup cannot find
            // the replacement by mistake, even in a step such as "replace:A>A".
            stack.replace(routeNamed(names.value(0)), replacement);
            m_routes.insert(names.value(1), replacement);
        } else if (verb == QLatin1String("claim"))
            observer->setStatusOwner(token(parts.value(1)), routeNamed(parts.value(2)), parts.value(3).toLongLong());
        else if (verb == QLatin1String("unclaim"))
            observer->removeStatusOwner(token(parts.value(1)));
        else
            throw std::logic_error("unknown step in the script");
    }

    QHash<QString, Route*> m_routes;
    // Keeps the owner objects alive for the whole script. Declared after the stack, they are
    // destroyed before it.
    std::map<QString, std::unique_ptr<QObject>> m_tokens;
    // Never pushed, so a claim for it names a route that the script's stack does not hold.
    Route m_foreign{Route::Kind::Page, QStringLiteral("foreign"), currentPrestartStandIn};
};

// A current session and its live state as the platform writes them; `state` null for none.
CurrentPrestartFacts currentPrestartFixture(const char* session, const char* state, bool connected = true,
                                            bool stale = false)
{
    // Fields not set below, such as canSignOut and awaitingSignOut, keep their defaults; a test
    // that needs them sets them on the returned copy.
    CurrentPrestartFacts facts;
    facts.current = OnlinePrestartCurrentSession::fromJson(decodeJson(QByteArray(session)));
    // With null the state keeps its default, which is how the row "no live state yet" is made.
    if (state)
        facts.state = OnlinePrestartState::fromJson(decodeJson(QByteArray(state)));
    facts.connected = connected;
    facts.stale = stale;
    return facts;
}

// The reference and the name differ on purpose: the title then shows "EX-04" and the status line
// begins with "Excavator north". A test of the opening permission needs can_open, which is true
// here.
constexpr const char* excavatorSession =
    R"({"asset_id": 7, "history_id": 31, "asset_reference": "EX-04", "asset_name": "Excavator north", "can_open": true})";

} // namespace

// Lets the facts travel as a test data column through addColumn and QFETCH. It has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(vantorel::CurrentPrestartFacts)

class TestCurrentPrestartRouteObserver : public QObject
{
    Q_OBJECT

private slots:
    // The rows share one rule: an asset is owned when a live claim for it names the topmost page.
    // Dialogs and sheets are passed over when that page is sought; a full page is not.
    void claims_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("owns7");
        QTest::addColumn<bool>("owns8");

        // Steps are separated by single spaces, so names in these scripts must not contain one.
        const auto steps = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        QTest::newRow("claim on the top page") << steps("page:home page:A claim:t:A:7") << true << false;
        QTest::newRow("a page pushed above hides it") << steps("page:home page:A claim:t:A:7 page:B") << false << false;
        QTest::newRow("popping that page gives it back")
            << steps("page:home page:A claim:t:A:7 page:B pop") << true << false;
        QTest::newRow("a dialog above does not hide it")
            << steps("page:home page:A claim:t:A:7 dialog:D") << true << false;
        QTest::newRow("a sheet over a dialog does not hide it")
            << steps("page:home page:A claim:t:A:7 dialog:D sheet:S") << true << false;
        QTest::newRow("a claim made under an open dialog counts")
            << steps("page:home page:A dialog:D claim:t:A:7") << true << false;
        // The claim names the dialog itself, and a dialog is no page, so even a claim on the
        // topmost route counts for nothing.
        QTest::newRow("dialogs only: no page to own")
            << steps("dialog:D claim:t:D:7") << false << false;
        // After b gives up its claim, B is still the top page. The claim of a names A, which is
        // covered, so asset 7 has no visible owner.
        QTest::newRow("two pages claim one asset: the top one counts")
            << steps("page:home page:A claim:a:A:7 page:B claim:b:B:7 unclaim:b") << false << false;
        // The same start as the row above, but here B goes away: A becomes the top page and the
        // claim of a, held all along, counts again.
        QTest::newRow("two pages claim one asset: popping the top hands it down")
            << steps("page:home page:A claim:a:A:7 page:B claim:b:B:7 pop") << true << false;
        // Claims are kept by owner and not by route or asset, so giving up a leaves the equal
        // claim of b in force.
        QTest::newRow("two owners on one page keep their own claims")
            << steps("page:home page:A claim:a:A:7 claim:b:A:7 unclaim:a") << true << false;
        QTest::newRow("owners of two assets on one page")
            << steps("page:home page:A claim:a:A:7 claim:b:A:8") << true << true;
        // One owner holds one claim: the second call replaces asset 7 with 8 instead of adding to
        // it. Two assets on one page need two owners, as in the row before.
        QTest::newRow("a claim moved to another asset")
            << steps("page:home page:A claim:t:A:7 claim:t:A:8") << false << true;
        QTest::newRow("a claim given up") << steps("page:home page:A claim:t:A:7 unclaim:t") << false << false;
        QTest::newRow("a route of another stack never owns")
            << steps("page:home claim:t:-:7") << false << false;
        // A claim belongs to the route and not to its place in the stack. B stands where A stood
        // but inherits nothing, so it has to claim for itself as in the next row.
        QTest::newRow("the replaced page's claim stays behind")
            << steps("page:home page:A claim:t:A:7 replace:A>B") << false << false;
        QTest::newRow("the replacement claims for itself")
            << steps("page:home page:A replace:A>B claim:t:B:7") << true << false;
        QTest::newRow("removing the top page hands the top down")
            << steps("page:home page:A claim:t:A:7 page:B remove:B") << true << false;
        QTest::newRow("removing the claiming page")
            << steps("page:home page:A claim:t:A:7 remove:A") << false << false;
    }
    void claims()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, owns7);
        QFETCH(bool, owns8);
        CurrentPrestartStackScript script;
        script.run(steps);
        // Asked before any frame is delivered: the answer must follow the steps at once, without
        // waiting for the notification.
        QCOMPARE(script.observer->ownsVisibleStatusFor(7), owns7);
        QCOMPARE(script.observer->ownsVisibleStatusFor(8), owns8);
        // Delivering the frame changes no answer: the notification only says to look again.
        script.frames.deliverFrame();
        QCOMPARE(script.observer->ownsVisibleStatusFor(7), owns7);
    }

    // Each row starts from the pages home and mid, with t claiming asset 7 for home, as the test
    // sets up below. The column notices is the number of signals expected in the next frame.
    void oneNotificationPerFrame_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("notices");

        const auto steps = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        // Five changes fall into one frame and give one signal, although the dialog is gone again
        // by then.
        QTest::newRow("pushes, a claim and a pop in one frame") << steps("page:A page:B claim:t:B:7 dialog:D pop") << 1;
        // The replaced page lies under mid, so a change below the top page is told as well.
        QTest::newRow("a replace") << steps("replace:home>X") << 1;
        QTest::newRow("a remove") << steps("remove:mid") << 1;
        // Owner, route and asset are those already held from the setup, so nothing changes and no
        // signal is due.
        QTest::newRow("the same claim again") << steps("claim:t:home:7") << 0;
        QTest::newRow("giving up a claim never made") << steps("unclaim:u") << 0;
        QTest::newRow("giving up a claim") << steps("unclaim:t") << 1;
    }
    void oneNotificationPerFrame()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, notices);
        CurrentPrestartStackScript script;
        script.run({QStringLiteral("page:home"), QStringLiteral("page:mid"), QStringLiteral("claim:t:home:7")});
        // Clears the notification left by the setup steps. Without it, the rows that expect 0
        // would count a signal that is not theirs.
        script.frames.deliverFrame();
        QSignalSpy changed(script.observer, &CurrentPrestartRouteObserver::changed);
        script.run(steps);
        // Never during the navigator's operation or the claim itself.
        QCOMPARE(changed.count(), 0);
        script.frames.deliverFrame();
        QCOMPARE(changed.count(), notices);
        // A further frame with no change between must stay silent: the pending mark is used up by
        // the first delivery.
        script.frames.deliverFrame();
        QCOMPARE(changed.count(), notices);
        // The next change is heard in its own frame.
        script.run({QStringLiteral("page:later")});
        // Holds for the silent rows too: with notices 0 the total becomes 1, which shows that the
        // observer was still listening.
        script.frames.deliverFrame();
        QCOMPARE(changed.count(), notices + 1);
    }

    // A replace of a route the observer never saw puts the new route on top; a pop of a route
    // it does not list leaves the list alone. Each still tells once.
    void unseenRoutes()
    {
        CurrentPrestartStackScript script;
        script.run({QStringLiteral("page:home"), QStringLiteral("page:A")});
        script.frames.deliverFrame();
        QSignalSpy changed(script.observer, &CurrentPrestartRouteObserver::changed);
        // Neither route goes through the stack; the observer's callbacks are called directly to
        // give it routes it does not list.
        Route unseen(Route::Kind::Page, QStringLiteral("unseen"), currentPrestartStandIn);
        Route fresh(Route::Kind::Page, QStringLiteral("fresh"), currentPrestartStandIn);
        // The new route comes first and the old one second. The list held home and A, the old
        // route is not found, and so fresh is added at the end, making three.
        script.observer->didReplace(&fresh, &unseen);
        QCOMPARE(script.observer->routes().size(), 3);
        QCOMPARE(script.observer->routes().constLast(), &fresh);
        script.frames.deliverFrame();
        QCOMPARE(changed.count(), 1);

        Route stray(Route::Kind::Page, QStringLiteral("stray"), currentPrestartStandIn);
        // The list stays at three, yet the signal count still rises to 2 in the next frame.
        script.observer->didPop(&stray, nullptr);
        QCOMPARE(script.observer->routes().size(), 3);
        script.frames.deliverFrame();
        QCOMPARE(changed.count(), 2);
        // The route is a local that is destroyed before the script, so it is taken out of the
        // observer's list while its pointer is still good.
        script.observer->didRemove(&fresh, nullptr);
    }

    void nothingAfterDispose()
    {
        CurrentPrestartStackScript script;
        script.run({QStringLiteral("page:home"), QStringLiteral("page:A"), QStringLiteral("claim:t:A:7")});
        // No frame has been delivered yet, so the signal for these steps is still pending when the
        // spy starts to listen.
        QSignalSpy changed(script.observer, &CurrentPrestartRouteObserver::changed);
        // A notification pending at dispose never comes.
        script.observer->dispose();
        QVERIFY(script.observer->isDisposed());
        script.frames.deliverFrame();
        QCOMPARE(changed.count(), 0);
        // Its claims are forgotten and later ones are not taken.
        QCOMPARE(script.observer->statusOwnerCount(), 0);
        QVERIFY(!script.observer->ownsVisibleStatusFor(7));
        // The stack goes on working without the observer. After the push and the pop, A is the top
        // page again, so only the refused claim explains the false answer below.
        script.run({QStringLiteral("claim:t:A:7"), QStringLiteral("page:B"), QStringLiteral("pop")});
        script.frames.deliverFrame();
        QCOMPARE(changed.count(), 0);
        QVERIFY(!script.observer->ownsVisibleStatusFor(7));
    }
};

class TestCurrentPrestartBanner : public QObject
{
    Q_OBJECT

private slots:
    // Expected texts are written without the isolation marks that the banner puts round names. The
    // rows cover three things: the status words, what outranks them, and how the asset is named.
    void lines_data()
    {
        QTest::addColumn<CurrentPrestartFacts>("facts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");

        const char* session = excavatorSession;
        // Connected and not stale, so that the outcome depends on the state text alone.
        const auto live = [session](const char* state) { return currentPrestartFixture(session, state); };
        const QString signedIn = QStringLiteral("Signed in: EX-04");
        const QString named = QStringLiteral("Excavator north · ");

        QTest::newRow("ready") << live(R"({"asset_id": 7, "status": "READY_TO_USE"})") << signedIn
                               << named + QStringLiteral("Ready to use");
        // An absent ignition value is not taken as off for this status. Only an explicit false, as
        // in the next row, asks for the ignition.
        QTest::newRow("ignition on, ignition absent")
            << live(R"({"asset_id": 7, "status": "IGNITION_ON"})") << signedIn << named + QStringLiteral("Waiting for mobilisation");
        QTest::newRow("ignition on, known off")
            << live(R"({"asset_id": 7, "status": "IGNITION_ON", "ignition_on": false})") << signedIn
            << named + QStringLiteral("Turn the ignition on");
        // Here the status word decides, and the contrary ignition_on value is not consulted.
        QTest::newRow("enabled, ignition off")
            << live(R"({"asset_id": 7, "status": "ENABLED_IGNITION_OFF", "ignition_on": true})") << signedIn
            << named + QStringLiteral("Turn the ignition on");
        QTest::newRow("ignition off, will immobilise")
            << live(R"({"asset_id": 7, "status": "IGNITION_OFF_WILL_IMMOBILISE"})") << signedIn
            << named + QStringLiteral("Ignition is off");
        // The sign-out changes both lines for this status: the title becomes "Finishing pre-start"
        // and the status waits for immobilisation instead of reporting the ignition.
        QTest::newRow("ignition off, will immobilise, signed out")
            << live(R"({"asset_id": 7, "status": "IGNITION_OFF_WILL_IMMOBILISE", "signed_out": true})")
            << QStringLiteral("Finishing pre-start: EX-04") << named + QStringLiteral("Waiting for immobilisation");
        QTest::newRow("ignition off, sign out to immobilise")
            << live(R"({"asset_id": 7, "status": "IGNITION_OFF_SIGN_OUT_IMMOBILISE"})") << signedIn
            << named + QStringLiteral("Sign out to immobilise");
        QTest::newRow("immobilising") << live(R"({"asset_id": 7, "status": "IMMOBILISATION_IN_PROGRESS"})")
                                      << signedIn << named + QStringLiteral("Waiting for immobilisation");
        QTest::newRow("immobilised, freshness absent")
            << live(R"({"asset_id": 7, "status": "IMMOBILISED_PRE_START_DONE", "signed_out": true})")
            << QStringLiteral("Finishing pre-start: EX-04") << named + QStringLiteral("Asset immobilised");
        // Only an explicit false weakens the wording to "Last confirmed"; absent freshness reads
        // the same as true.
        QTest::newRow("immobilised, telemetry not fresh")
            << live(R"({"asset_id": 7, "status": "IMMOBILISED_PRE_START_DONE", "telemetry_fresh": false})")
            << signedIn << named + QStringLiteral("Last confirmed immobilised");
        QTest::newRow("immobilised, telemetry fresh")
            << live(R"({"asset_id": 7, "status": "IMMOBILISED_PRE_START_DONE", "telemetry_fresh": true})")
            << signedIn << named + QStringLiteral("Asset immobilised");
        QTest::newRow("error") << live(R"({"asset_id": 7, "status": "ERROR"})") << signedIn
                               << named + QStringLiteral("Asset request failed");
        QTest::newRow("command failed") << live(R"({"asset_id": 7, "status": "COMMAND_FAILED"})") << signedIn
                                        << named + QStringLiteral("Asset request failed");
        QTest::newRow("not required") << live(R"({"asset_id": 7, "status": "NOT_REQUIRED"})") << signedIn
                                      << named + QStringLiteral("Pre-start recorded");
        QTest::newRow("an unknown status") << live(R"({"asset_id": 7, "status": "SOMETHING_NEW"})") << signedIn
                                           << named + QStringLiteral("Status not confirmed");
        // The word ends in a space. Matching is exact, with no trimming, so it falls to the
        // unknown case.
        QTest::newRow("a status word only near a known one")
            << live(R"({"asset_id": 7, "status": "READY_TO_USE "})") << signedIn
            << named + QStringLiteral("Status not confirmed");
        QTest::newRow("no live state yet") << currentPrestartFixture(session, nullptr) << signedIn
                                           << named + QStringLiteral("Status not confirmed");
        // Leaving is offered: the status word no longer decides.
        QTest::newRow("may abandon, signed out")
            << live(R"({"asset_id": 7, "status": "READY_TO_USE", "can_abandon": true, "signed_out": true})")
            << QStringLiteral("Finishing pre-start: EX-04") << named + QStringLiteral("Sign out to finish this pre-start");
        // Once leaving is offered, an absent ignition value counts as not on, unlike in the
        // IGNITION_ON row without can_abandon.
        QTest::newRow("may abandon, ignition unknown")
            << live(R"({"asset_id": 7, "status": "READY_TO_USE", "can_abandon": true})") << signedIn
            << named + QStringLiteral("Turn the ignition on");
        QTest::newRow("may abandon, ignition on")
            << live(R"({"asset_id": 7, "status": "ENABLED_IGNITION_OFF", "can_abandon": true, "ignition_on": true})")
            << signedIn << named + QStringLiteral("Waiting for mobilisation");
        // An explicit false hands the decision back to the status word. In the rows above the
        // field is absent and the live checks apply.
        QTest::newRow("may abandon, no live confirmation needed")
            << live(R"({"asset_id": 7, "status": "READY_TO_USE", "can_abandon": true, "requires_live_confirmation": false})")
            << signedIn << named + QStringLiteral("Ready to use");
        // A failure still outranks the offer to leave, so the ignition is not asked for.
        QTest::newRow("may abandon, an error")
            << live(R"({"asset_id": 7, "status": "COMMAND_FAILED", "can_abandon": true})") << signedIn
            << named + QStringLiteral("Asset request failed");
        // The connection and the sign-out come before anything the last state says.
        CurrentPrestartFacts stale = live(R"({"asset_id": 7, "status": "READY_TO_USE"})");
        // Only this flag differs from the "ready" row, so it alone replaces "Ready to use".
        stale.stale = true;
        QTest::newRow("stale") << stale << signedIn << named + QStringLiteral("Live status unavailable");
        CurrentPrestartFacts closed = live(R"({"asset_id": 7, "status": "READY_TO_USE"})");
        closed.connected = false;
        QTest::newRow("not connected") << closed << signedIn << named + QStringLiteral("Live status unavailable");
        // Copied from the stale facts, so both conditions hold and the row shows that waiting for
        // the sign-out comes first.
        CurrentPrestartFacts awaiting = stale;
        awaiting.awaitingSignOut = true;
        QTest::newRow("awaiting sign-out, stale")
            << awaiting << signedIn << named + QStringLiteral("Waiting for sign-out confirmation");
        // Now stale, awaiting and uncertain are all set. Together the rows fix the order:
        // uncertain, then awaiting, then the connection, then the state.
        CurrentPrestartFacts uncertain = awaiting;
        uncertain.signOutUncertain = true;
        QTest::newRow("sign-out uncertain")
            << uncertain << signedIn << named + QStringLiteral("Sign-out not confirmed — wait for status");
        // How the asset is named.
        QTest::newRow("name equal to the reference")
            << currentPrestartFixture(R"({"asset_id": 7, "history_id": 31, "asset_reference": "EX-04", "asset_name": "EX-04"})",
                                      R"({"asset_id": 7, "status": "READY_TO_USE"})")
            << signedIn << QStringLiteral("Ready to use");
        // Two spaces count as no reference. The name moves up into the title and is then left out
        // of the status line, so it is not shown twice.
        QTest::newRow("blank reference: the name stands in")
            << currentPrestartFixture(R"({"asset_id": 7, "history_id": 31, "asset_reference": "  ", "asset_name": "Excavator north"})",
                                      R"({"asset_id": 7, "status": "READY_TO_USE"})")
            << QStringLiteral("Signed in: Excavator north") << QStringLiteral("Ready to use");
        QTest::newRow("no name") << currentPrestartFixture(R"({"asset_id": 7, "history_id": 31, "asset_reference": "EX-04"})",
                                                           R"({"asset_id": 7, "status": "READY_TO_USE"})")
                                 << signedIn << QStringLiteral("Ready to use");
    }
    void lines()
    {
        QFETCH(CurrentPrestartFacts, facts);
        QFETCH(QString, title);
        QFETCH(QString, status);
        CurrentPrestartBannerState banner;
        banner.setFacts(facts);
        QVERIFY(banner.shown());
        // The comparison goes through readableText because the raw line carries isolation marks
        // round the names, which namesAreIsolated() checks exactly.
        QCOMPARE(readableText(banner.titleLine()), title);
        QCOMPARE(readableText(banner.statusLine()), status);
        QVERIFY(banner.accessibleText().contains(banner.statusLine()));
    }

    // The platform's names are set apart inside the banner's own sentences.
    void namesAreIsolated()
    {
        CurrentPrestartBannerState banner;
        banner.setFacts(currentPrestartFixture(
            R"({"asset_id": 7, "history_id": 31, "asset_reference": "\u05d0\u05d1 1", "asset_name": "\u05d2 north"})",
            R"({"asset_id": 7, "status": "READY_TO_USE"})"));
        // U+2068 opens an isolate and U+2069 closes it. Only the name stands between them; the
        // banner's own words stay outside.
        QCOMPARE(banner.titleLine(), QStringLiteral("Signed in: \u2068\u05d0\u05d1 1\u2069"));
        QCOMPARE(banner.statusLine(), QStringLiteral("\u2068\u05d2 north\u2069 · Ready to use"));
    }

    void noCurrentPrestart()
    {
        CurrentPrestartBannerState banner;
        banner.setActionsEnabled(true);
        // No session is set, while everything else favours showing the banner: connected, fresh,
        // actions enabled, sign-out allowed and a message present. The missing session alone must
        // hide it and disable both buttons.
        CurrentPrestartFacts facts;
        facts.connected = true;
        facts.stale = false;
        facts.canSignOut = true;
        facts.message = QStringLiteral("Sign-out was not confirmed. Wait for live status.");
        banner.setFacts(facts);
        QVERIFY(!banner.shown());
        QCOMPARE(banner.titleLine(), QString());
        QVERIFY(!banner.viewEnabled());
        QVERIFY(!banner.signOutEnabled());
    }

    // The first three columns are inputs and the last two the expected buttons. Each button needs
    // the common permission and its own: in "actions not allowed" both offers are true and both
    // buttons stay off.
    void buttons_data()
    {
        QTest::addColumn<bool>("actionsEnabled");
        QTest::addColumn<bool>("canOpen");
        QTest::addColumn<bool>("canSignOut");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("signOut");

        QTest::newRow("all allowed") << true << true << true << true << true;
        QTest::newRow("actions not allowed") << false << true << true << false << false;
        QTest::newRow("the platform does not offer opening") << true << false << true << false << true;
        QTest::newRow("sign-out not offered") << true << true << false << true << false;
    }
    void buttons()
    {
        QFETCH(bool, actionsEnabled);
        QFETCH(bool, canOpen);
        QFETCH(bool, canSignOut);
        QFETCH(bool, view);
        QFETCH(bool, signOut);
        // For canOpen false the session has no can_open field at all, so the row also shows that
        // an absent permission means no.
        CurrentPrestartFacts facts = currentPrestartFixture(
            canOpen ? excavatorSession : R"({"asset_id": 7, "history_id": 31, "asset_reference": "EX-04"})",
            R"({"asset_id": 7, "status": "READY_TO_USE"})");
        facts.canSignOut = canSignOut;
        CurrentPrestartBannerState banner;
        banner.setFacts(facts);
        banner.setActionsEnabled(actionsEnabled);
        int views = 0;
        int signOuts = 0;
        banner.setActions([&]() -> QCoro::Task<> { ++views; co_return; },
                          [&]() -> QCoro::Task<> { ++signOuts; co_return; });
        QCOMPARE(banner.viewEnabled(), view);
        QCOMPARE(banner.signOutEnabled(), signOut);
        // A press on a disabled button does nothing.
        banner.view();
        banner.signOut();
        // Waits through the event loop, since view() and signOut() hand back no task to wait for.
        // The expected count is 1 for an enabled button and 0 for a disabled one.
        QTRY_COMPARE(views, view ? 1 : 0);
        QTRY_COMPARE(signOuts, signOut ? 1 : 0);
        QVERIFY(!banner.busy());
    }

    // One action at a time: both buttons disable while it runs and a second tap is ignored; a
    // failure reaches the caller after busy is cleared.
    void busyIgnoresASecondTap()
    {
        CurrentPrestartFacts facts = currentPrestartFixture(excavatorSession, R"({"asset_id": 7, "status": "READY_TO_USE"})");
        facts.canSignOut = true;
        CurrentPrestartBannerState banner;
        banner.setFacts(facts);
        banner.setActionsEnabled(true);
        // Holds the view action in the middle of its run until the test sets it, which keeps the
        // banner busy for as long as the checks need.
        OneShot<void> release;
        int views = 0;
        int signOuts = 0;
        banner.setActions(
            [&]() -> QCoro::Task<> {
                // Counted before the wait, so the test can tell that the action has started while
                // it is still unfinished.
                ++views;
                co_await release;
                throw std::runtime_error("the entry could not open");
            },
            [&]() -> QCoro::Task<> { ++signOuts; co_return; });

        bool failedAfterBusy = false;
        // Named, so that the captures outlive the coroutine.
        const auto viewer = [&]() -> QCoro::Task<> {
            try {
                // The task stays in a named local for the whole wait, and the action's exception
                // is thrown again at co_await.
                auto run = banner.runView();
                co_await run;
            } catch (const std::runtime_error&) {
                // Read inside the handler, at the moment the failure arrives. Were busy cleared
                // only afterwards, this would stay false and the wait below would time out.
                failedAfterBusy = !banner.busy();
            }
        };
        // A QCoro task starts running when it is called, so the action has already reached its
        // wait when the next line checks the count.
        auto viewing = viewer();
        QCOMPARE(views, 1);
        QVERIFY(banner.busy());
        QVERIFY(!banner.viewEnabled());
        QVERIFY(!banner.signOutEnabled());
        banner.signOut();
        banner.view();
        // The awaited form is tried as well as the button calls. It must finish at once without
        // running the action, or the test would hang here, because release is not yet set.
        finish(banner.runSignOut());
        QCOMPARE(views, 1);
        QCOMPARE(signOuts, 0);

        release.set();
        QTRY_VERIFY(failedAfterBusy);
        // The failed action leaves the banner usable, and the sign-out refused before now runs.
        QVERIFY(banner.viewEnabled());
        finish(banner.runSignOut());
        QCOMPARE(signOuts, 1);
        QVERIFY(!banner.busy());
    }

    // The shell hides the banner while the top page shows the asset's status, and its actions
    // ask the route observer again when they run.
    void shellFollowsTheRoutes()
    {
        CurrentPrestartStackScript script;
        script.run({QStringLiteral("page:home")});
        CurrentPrestartTestFeed feed;
        CurrentPrestartActions actions;
        int views = 0;
        actions.setViewCurrentPrestart([&]() -> QCoro::Task<> { ++views; co_return; });
        CurrentPrestartAppShellState shell;
        shell.setFeed(&feed);
        shell.setRouteObserver(script.observer);
        shell.setActions(&actions);
        // The feed has given no current pre-start yet, so there is nothing to show.
        QVERIFY(!shell.bannerShown());

        feed.set(currentPrestartFixture(excavatorSession, R"({"asset_id": 7, "status": "READY_TO_USE"})"));
        QVERIFY(shell.bannerShown());
        QVERIFY(shell.banner()->actionsEnabled());
        finish(shell.viewIfAllowed());
        QCOMPARE(views, 1);

        // The route name holds slashes but no colon, so the step splitter leaves it whole.
        script.run({QStringLiteral("page:/prestart/current"), QStringLiteral("claim:t:/prestart/current:7")});
        // Until the frame has passed the shell has not heard; the action asks for itself.
        QVERIFY(shell.bannerShown());
        finish(shell.viewIfAllowed());
        // The count is still 1 although the banner is shown: the action saw the new claim for
        // itself, so a tap inside this gap opens nothing.
        QCOMPARE(views, 1);
        script.frames.deliverFrame();
        QVERIFY(!shell.bannerShown());
        QVERIFY(!shell.banner()->actionsEnabled());

        // A full page above the claiming one shows the banner again, its actions still off.
        script.run({QStringLiteral("page:details")});
        script.frames.deliverFrame();
        // Being shown and having actions enabled are separate answers. The covered claim no longer
        // hides the banner, yet the page that made it is still in the stack under details.
        QVERIFY(shell.bannerShown());
        QVERIFY(!shell.banner()->actionsEnabled());
        QVERIFY(!shell.banner()->viewEnabled());
    }
};

namespace vantorel {

// The test class is defined in this source, so callers get it as a plain QObject, which they own.
std::unique_ptr<QObject> makeCurrentPrestartRouteObserverTest()
{
    return std::make_unique<TestCurrentPrestartRouteObserver>();
}

std::unique_ptr<QObject> makeCurrentPrestartBannerTest()
{
    return std::make_unique<TestCurrentPrestartBanner>();
}

} // namespace vantorel

#include "test_current_prestart.moc"
