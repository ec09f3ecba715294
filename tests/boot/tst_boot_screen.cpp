/*
 * Drives one BootScreenState through start-up, sign-in, sign-out, links, account checks, native
 * areas and saved tabs, and checks what it shows, logs, stores and asks of the workspace. Each
 * screen test builds a BootFixture, sets the stored sign-in and the account, and then calls make,
 * which gives the screen. Nothing boots until a frame has run, so f.frame() comes before the first
 * check of a settled view. Calls that return a task are usually kept, given a frame to progress
 * and then finished. The fake workspace records its calls as text, and the tests compare those
 * strings.
 */
#include "boot/boot_fixture.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/native_asset_control_api.h"
#include "boot/boot_exception.h"
#include "core/isolated_text.h"
#include "desktop/native_areas.h"
#include "desktop/workspace_format_exception.h"
#include "launcher/launcher_screen_state.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/sync/native_preferences_sync_indicator.h"
#include "maintenance/maintenance_access.h"
#include "native_hub/native_hub_api.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/api/handset_identity.h"
#include "saved_tabs/saved_tabs_dialogs.h"
#include "saved_tabs/saved_tabs_screen_state.h"
#include "saved_tabs/saved_tabs_store.h"

#include "support/unanswered_saved_tabs_dialogs.h"
#include "support/wait_until.h"

#include <QDir>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace vantorel;
using namespace vantorel::testing;

namespace {
// The address a successful platform sign-in returns in these tests. The screen is expected to take
// the token parameter out of it, so the checks on the pending token, on its absence from the log
// and on its logged length all depend on this value.
const QUrl callback(QStringLiteral("vantorel-auth://callback?token=oneTimeToken123"));
}

namespace {

/// An account's sync engine that never reaches the platform.
class OfflineMapSync : public MapSyncEngine
{
public:
    // Wraps a real NativePreferencesSync and replaces only its way to the platform, so the
    // account's namespace and the files in the folder behave as in the app. The folder string is
    // captured by value because the engine may ask for it long after the constructor has returned.
    explicit OfflineMapSync(const SavedTabsAccount& account, const QString& folder)
        : m_engine(
            account.origin, standardNativePreferenceKinds(),
            [](QString, std::optional<Json>) -> QCoro::Task<Json> {
                // A request fails instead of giving an empty answer, so a test that came to depend
                // on platform data would notice instead of passing on made-up content.
                throw std::runtime_error("no platform in this test");
                // Never reached, but needed: a co_return in the body is what makes the lambda a
                // coroutine. The exception above is therefore kept in the returned task and
                // reaches whoever awaits it, not the code that merely makes the call.
                co_return Json();
            },
            account.websiteUserId, [folder] { return folder; })
    { }
    // Does nothing, so a refresh asked for by the boot screen starts no request that could only
    // fail.
    void refresh() override { }
    void dispose() override { m_engine.dispose(); }
    bool isDisposed() const override { return m_engine.isDisposed(); }
    QString accountNamespace() const override { return m_engine.accountNamespace(); }
    // The interface method is const but hands out a mutable engine, hence the cast. The wrapper
    // keeps ownership, so the pointer is good only while this object lives.
    NativePreferencesSync* engine() const override { return const_cast<NativePreferencesSync*>(&m_engine); }

private:
    NativePreferencesSync m_engine;
};

// Makes one tab entry on the platform's origin. The path is used twice, as the entry's second
// field and as the end of its address: bootPage("2", "/jobs/") gives id 2 and the address
// bootOrigin + "/jobs/". The three optional fields stay empty.
SavedTabEntry bootPage(const char* id, const char* path)
{
    return SavedTabEntry{QLatin1String(id), QLatin1String(path), QUrl(bootOrigin + QLatin1String(path)),
                         std::nullopt,      std::nullopt,        std::nullopt};
}

/// The save-tabs dialog as a user fills it in: a name typed over the proposal, then Save.
QCoro::Task<std::optional<SavedTabSet>> nameAndSave(std::optional<QString> selected, bool single,
                                                    QList<SavedTabEntry> entries, QString name)
{
    // The parameters are taken by value and moved on from the coroutine's own copies, so nothing
    // here refers to the caller's arguments. No existing set names are offered to the dialog; the
    // last argument is empty.
    SaveTabsDialogState dialog(std::move(selected), single, std::move(entries), {});
    dialog.setSetName(name);
    // The name has to be set before this call and the result read after it, since the result is
    // what saving with the current name leaves behind.
    dialog.save();
    co_return dialog.result();
}

/// A superuser's boot with the asset-control area opened, which makes the web workspace.
bool openAsSuperuser(BootFixture& f)
{
    // The order matters. The sign-in and the superuser flag are set before the screen is made, so
    // that its first account check already sees them, and the access check must have succeeded
    // before a gated area is asked for.
    f.storeSignedIn();
    f.prepared.account.isSuperuser = true;
    BootScreenState& boot = f.make();
    f.frame();
    if (!finish(boot.refreshNativeWorkspaceAccess()))
        return false;
    // The task is held while a frame runs, and only then finished, so the workspace gets the frame
    // it needs to appear. The result is true only if the area opened and the fake workspace really
    // exists, which lets callers use f.workspace without a check of their own.
    auto area = boot.openNativeArea(QStringLiteral("assetControl"));
    f.frame();
    return finish(std::move(area)) && f.workspace;
}

} // namespace

// Holds one test per private slot, with its rows in the slot of the same name ending in _data.
// Every screen test makes its own BootFixture, so no sign-in, account or workspace passes from one
// test to another; only the configuration override in initTestCase is shared.
class TestBootScreen : public QObject
{
    Q_OBJECT

private slots:
    // Points the configuration at the test host for all tests, with an empty certificate list.
    // bootOrigin and the addresses taken from VantorelConfig have to agree, and they do so only
    // while this override is in force.
    void initTestCase() { VantorelConfig::overrideForTesting(bootHost, QList<QSslCertificate>{}); }
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }

    void firstStartShowsTheWelcomeAfterTheFirstFrame()
    {
        BootFixture f;
        BootScreenState& boot = f.make();
        // Before the first frame the screen has decided nothing yet, so it must still be starting.
        // A screen that read the stored sign-in while being constructed could fail here.
        QCOMPARE(boot.view(), BootView::starting);
        f.frame();
        QCOMPARE(boot.view(), BootView::welcome);
        QCOMPARE(boot.cardTitle(), QStringLiteral("Welcome to ") + VantorelConfig::appName());
        QVERIFY(!boot.bootInFlight());
        // A first start waits for the user: the welcome is shown and the sign-in flow has not been
        // asked for anything. Only activateCard starts it.
        QVERIFY(f.flow.requests().isEmpty());
    }

    void welcomeSaysWhenTheSignInIsNotKept_data()
    {
        // Three cases in one number: 1 for a store that lasts, 0 for one that does not, and -1 for
        // a screen that was given no way to ask. The last one must not warn, because not knowing
        // is not the same as knowing that the sign-in will be lost.
        QTest::addColumn<int>("lasts");
        QTest::addColumn<bool>("warned");
        QTest::newRow("memory store") << 0 << true;
        QTest::newRow("keyring") << 1 << false;
        QTest::newRow("not told") << -1 << false;
    }

    void welcomeSaysWhenTheSignInIsNotKept()
    {
        QFETCH(int, lasts);
        QFETCH(bool, warned);
        BootFixture f;
        // The function given to make changes the services the screen works with. For -1 it leaves
        // secureStoreLasts as the fixture had it, which is the "not told" row.
        BootScreenState& boot = f.make([lasts](BootScreenServices& s) {
            if (lasts >= 0)
                s.secureStoreLasts = [lasts] { return lasts == 1; };
        });
        f.frame();
        QCOMPARE(boot.view(), BootView::welcome);
        const QString sentence = QStringLiteral("Your sign-in won't be remembered on this computer.");
        // Counting the sentence instead of looking for it also catches a message that carries the
        // warning twice.
        QCOMPARE(boot.cardMessage().count(sentence), warned ? 1 : 0);
        QVERIFY(boot.cardMessage().startsWith(QStringLiteral("Sign in to use ")));
    }

    void aMapSearchHitOpensItsTabThroughTheWorkspace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<QString>("opened"); // empty when nothing may open
        QTest::newRow("history") << "history" << "12" << "history 12";
        // The id begins like a valid number, so a check that read only the leading digits would
        // accept it as 12. The whole text has to be an asset id.
        QTest::newRow("an asset id that is not one") << "history" << "12/../7" << "";
        QTest::newRow("history without an asset") << "history" << "" << "";
    }

    // The map hands a hit's action to the boot screen, which checks it again before a tab opens.
    void aMapSearchHitOpensItsTabThroughTheWorkspace()
    {
        QFETCH(QString, kind);
        QFETCH(QString, assetId);
        QFETCH(QString, opened);
        BootFixture f;
        LogCapture log;
        BootScreenState& boot = f.make();
        f.frame();
        f.flow.respondWith(callback);
        boot.activateCard();
        f.frame();
        // QVERIFY leaves the test function when it fails, so the pointer and the callback used
        // below are known to be there.
        QVERIFY(f.workspace);
        QVERIFY(f.workspace->config.map.onNativeAction);

        NativeHubAction action;
        action.kind = kind;
        // An empty column leaves assetId unset instead of setting it to an empty string, so the
        // last row tests an action that has no asset at all.
        if (!assetId.isEmpty())
            action.assetId = assetId;
        f.workspace->config.map.onNativeAction(action, QStringLiteral("Truck 12"));
        f.frame();
        QStringList tabs;
        // Both tab kinds are collected, so an action that opened a map tab instead of a history
        // tab shows up as a wrong entry and not as a missing one.
        for (const QString& call : f.workspace->calls)
            if (call.startsWith(u"history ") || call.startsWith(u"map "))
                tabs.append(call);
        if (opened.isEmpty()) {
            QVERIFY2(tabs.isEmpty(), qPrintable(tabs.join(u'|')));
            // A refusal must leave a trace in the log as well as open nothing; otherwise a hit
            // that does nothing could not be told from one that never arrived.
            QVERIFY(log.contains(QStringLiteral("[VN-BOOT] a map search action could not open")));
        } else {
            QCOMPARE(tabs, QStringList{opened});
        }
    }

    void welcomeButtonSignsInAndPutsTheWorkspaceInFront()
    {
        BootFixture f;
        LogCapture log;
        BootScreenState& boot = f.make();
        f.frame();
        f.flow.respondWith(callback);
        boot.activateCard();
        f.frame();

        QCOMPARE(boot.view(), BootView::signedIn);
        QCOMPARE(boot.pendingSignInToken(), std::optional<QString>(QStringLiteral("oneTimeToken123")));
        // With a token still to be exchanged the workspace stays in front of the home, because it
        // is the workspace that spends the token. The home returns only when onTokenSpent is
        // called below.
        QVERIFY(!boot.homeShowing());
        QVERIFY(boot.workspaceBuilt());
        QVERIFY(f.workspace);
        // The token is handed to the workspace through its configuration, so it has to be known
        // before the workspace is made.
        QCOMPARE(f.workspace->config.initialToken, std::optional<QString>(QStringLiteral("oneTimeToken123")));
        QCOMPARE(f.store.values().value(AuthGate::hasLoggedInKey), QStringLiteral("1"));
        // The log gives the length of the token, 15 characters here, and never its text, which the
        // next line checks over everything that was logged.
        QVERIFY(log.contains(QStringLiteral("[VN-BOOT] startLogin returned, token len=15")));
        QVERIFY(!log.mentions(QStringLiteral("oneTimeToken123")));
        QVERIFY(log.contains(QStringLiteral("[VN-SYNC] cold-start-after-login skipped (not enrolled)")));
        QVERIFY(boot.currentPrestartEnabled());
        // The web session is not ready while the token is unspent. A user whose saved session is
        // restored has it at once, as aReturningUserResumesOnTheHome shows.
        QVERIFY(!boot.webSessionReady());

        // The exchange spent the token: the native home comes back.
        f.workspace->config.onTokenSpent();
        QVERIFY(boot.homeShowing());
        QVERIFY(boot.launcher()->active());
    }

    void aReturningUserResumesOnTheHome()
    {
        BootFixture f;
        LogCapture log;
        // The saved session runs out 3600000 ms after the fixture clock's present time, so it is
        // still valid when the screen reads it. The clock belongs to the fixture, so the result
        // does not depend on how long the test takes.
        f.storeSignedIn(bootSession, f.clock.nowMs() + 3600000);
        BootScreenState& boot = f.make();
        f.frame();

        QCOMPARE(boot.view(), BootView::signedIn);
        QVERIFY(boot.homeShowing());
        QVERIFY(!boot.pendingSignInToken());
        QCOMPARE(f.liveSession(), std::optional<QString>(bootSession));
        // The restored session alone signs the user in: the sign-in flow was never asked, and no
        // token is pending.
        QVERIFY(f.flow.requests().isEmpty());
        QVERIFY(boot.webSessionReady());
        QVERIFY(log.contains(QStringLiteral("[VN-BOOT] hasLoggedInBefore = true")));
        QVERIFY(log.contains(QStringLiteral("[VN-SYNC] cold-start skipped (not enrolled)")));
    }

    void anExpiredBackupGoesStraightToTheSignIn()
    {
        BootFixture f;
        // One millisecond in the past is the nearest expired value, so this row sits right at the
        // edge of the expiry check.
        f.storeSignedIn(bootSession, f.clock.nowMs() - 1);
        // Holds the sign-in open until the test finishes it, which makes the state in between
        // visible. Without it the flow would be over before the checks on isWaiting and on the
        // view.
        f.flow.waitForTest();
        BootScreenState& boot = f.make();
        f.frame();
        // No card was activated, so the screen started the sign-in itself. A user who has signed
        // in before is spared the welcome, and the view stays at starting while the flow is open.
        QVERIFY(f.flow.isWaiting());
        QCOMPARE(boot.view(), BootView::starting);
        f.flow.finish(callback);
        f.frame();
        QCOMPARE(boot.view(), BootView::signedIn);
    }

    void aRefusedUnlockShowsTheLockedCardAndItsButtonAsksAgain()
    {
        BootFixture f;
        f.storeSignedIn();
        // The unlock is asked for only where the device supports it, so support is switched on
        // along with the answer. The count of requests then shows that the start asked exactly
        // once.
        f.localAuth.setSupported(true);
        f.localAuth.setAnswer(FakeLocalAuthentication::Answer::refuse);
        BootScreenState& boot = f.make();
        f.frame();
        QCOMPARE(boot.view(), BootView::locked);
        QCOMPARE(f.localAuth.requests().size(), 1);
        QCOMPARE(boot.cardButton(), QStringLiteral("Unlock again"));

        f.localAuth.setAnswer(FakeLocalAuthentication::Answer::pass);
        boot.activateCard();
        f.frame();
        // The second request proves that the button asked again instead of reusing the first
        // refusal. The saved sign-in was kept through it, since passing now leads straight to
        // signedIn.
        QCOMPARE(f.localAuth.requests().size(), 2);
        QCOMPARE(boot.view(), BootView::signedIn);
    }

    void anUnreadableSavedSignInShowsTheRestoreCard()
    {
        BootFixture f;
        f.storeSignedIn();
        // The entries are present but cannot be read. The screen must tell this apart from a store
        // with nothing in it, which would lead to the welcome or the sign-in, and offer to try
        // again.
        f.store.setFailReads(true);
        BootScreenState& boot = f.make();
        f.frame();
        QCOMPARE(boot.view(), BootView::couldNotRestore);
        QCOMPARE(boot.cardTitle(), QStringLiteral("Couldn't restore your sign-in"));
        f.store.setFailReads(false);
        // Once reads work again, the card's button restores the same saved sign-in, so the failed
        // read must not have erased it.
        boot.activateCard();
        f.frame();
        QCOMPARE(boot.view(), BootView::signedIn);
    }

    void signInFailures_data()
    {
        QTest::addColumn<bool>("returning");
        QTest::addColumn<QString>("failure");
        // The failure kind and the view travel through the table as int and are cast back in the
        // test, so neither enum needs to be registered as a meta type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("detail");
        using K = PlatformException::Kind;
        // The message is empty here because the welcome is expected, and the test compares message
        // and detail only for the signInFailed view.
        QTest::newRow("a first-time user cancels: the welcome comes back")
            << false << "The sign-in was cancelled." << int(K::cancelled) << int(BootView::welcome) << "" << false;
        QTest::newRow("a returning user cancels") << true << "The sign-in was cancelled." << int(K::cancelled)
                                                  << int(BootView::signInFailed) << "Sign-in was cancelled." << false;
        QTest::newRow("the network fails during the flow")
            << false << "Network unreachable" << int(K::failed) << int(BootView::signInFailed)
            << "Couldn't reach Vantorel. Check your internet connection and try again." << true;
    }

    void signInFailures()
    {
        QFETCH(bool, returning);
        QFETCH(QString, failure);
        QFETCH(int, kind);
        QFETCH(int, view);
        QFETCH(QString, message);
        QFETCH(bool, detail);
        BootFixture f;
        // Only the mark of an earlier sign-in is stored, without a session. The screen therefore
        // goes straight into the sign-in flow on the first frame, while a first-time user has to
        // press the welcome's button.
        if (returning)
            finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1"))); // nothing to restore
        f.flow.failWith(failure, PlatformException::Kind(kind));
        BootScreenState& boot = f.make();
        f.frame();
        if (!returning) {
            boot.activateCard(); // the welcome's Sign In
            f.frame();
        }
        QCOMPARE(int(boot.view()), view);
        if (view == int(BootView::signInFailed)) {
            QCOMPARE(boot.cardMessage(), message);
            // The platform's own text is shown as detail only for a real failure. For a cancelled
            // sign-in the detail must be empty, although the flow supplied a text there as well.
            QCOMPARE(boot.cardDetail(), detail ? failure : QString());
        }
        // Whatever the outcome, the boot must be marked as over; if the mark stayed, later boots
        // would be dropped as aSecondBootRequestWhileOneRunsIsDropped shows.
        QVERIFY(!boot.bootInFlight());
    }

    void aSecondBootRequestWhileOneRunsIsDropped()
    {
        BootFixture f;
        LogCapture log;
        f.flow.waitForTest();
        BootScreenState& boot = f.make();
        f.frame();
        boot.activateCard();
        f.frame();
        QVERIFY(f.flow.isWaiting());
        // The log is read directly after this call with no frame between, so the second request
        // has to be turned away at once, not queued behind the first.
        auto second = boot.boot(true);
        QVERIFY(log.contains(QStringLiteral("[VN-BOOT] re-entered while auth in flight - skipping")));
        f.flow.finish(callback);
        f.frame();
        // One request to the flow in total: finishing the first sign-in must not set off the one
        // that was dropped.
        QCOMPARE(f.flow.requests().size(), 1);
        QCOMPARE(boot.view(), BootView::signedIn);
    }

    void signOutClearsEverythingAndShowsTheWelcome()
    {
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(f.liveSession());
        f.logoutAnswer = true;
        finish(boot.confirmLogout());
        f.frame();
        // The list holds every prompt shown, so this checks both that there was exactly one and
        // which value it was given.
        QCOMPARE(f.logoutPrompts, QList<int>{0});
        QCOMPARE(boot.view(), BootView::welcome);
        // The mark is written as "0" and not removed, while the session entry is removed
        // altogether. The two checks therefore differ: one compares a value, the other looks for
        // the key.
        QCOMPARE(f.store.values().value(AuthGate::hasLoggedInKey), QStringLiteral("0"));
        QVERIFY(!f.store.values().contains(AuthGate::sessionCookieKey));
        QVERIFY(!f.liveSession());
    }

    void eachPropertyTellsTheViewOnItsOwn()
    {
        // Checks that a change announces just the properties it touches. It watches every
        // notifying property of the screen, moves to the web workspace and back, then signs out,
        // and compares the names announced at each step.
        BootFixture f;
        f.storeSignedIn(bootSession, f.clock.nowMs() + 3600000);
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(boot.homeShowing());
        // The spies are held by shared_ptr because a QObject such as QSignalSpy cannot be copied
        // into the hash.
        QHash<QString, std::shared_ptr<QSignalSpy>> spies;
        const QMetaObject* meta = boot.metaObject();
        // Starting at propertyOffset leaves out what the base classes declare and covers a
        // property added to the screen later without a change here. Properties that share a notify
        // signal would all be reported together.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal())
                spies.insert(QString::fromLatin1(property.name()),
                             std::make_shared<QSignalSpy>(&boot, property.notifySignal()));
        }
        // Returns the names announced since the last call and then clears the spies, so each step
        // is judged on its own. The names are sorted because QHash has no fixed order and the
        // result is compared with a list.
        const auto told = [&spies] {
            QStringList names;
            for (auto it = spies.cbegin(); it != spies.cend(); ++it)
                if (!it.value()->isEmpty())
                    names.append(it.key());
            names.sort();
            for (const auto& spy : std::as_const(spies))
                spy->clear();
            return names;
        };

        boot.openWebWorkspace(QUrl(VantorelConfig::platformOrigin() + QStringLiteral("/fleet/")));
        f.frame();
        QVERIFY(!boot.homeShowing());
        // The card, the view and the workspace key stay as they were and are not re-read.
        QCOMPARE(told(), QStringList{QStringLiteral("homeShowing")});
        f.workspace->config.onHome();
        f.frame();
        QCOMPARE(told(), QStringList{QStringLiteral("homeShowing")});

        f.logoutAnswer = true;
        finish(boot.confirmLogout());
        f.frame();
        QCOMPARE(boot.view(), BootView::welcome);
        const QStringList afterSignOut = told();
        // Sign-out may announce more than these, so the test asks for each name instead of an
        // exact list. The names given are those that must not be missed, or the view would go on
        // showing signed-in content.
        for (const char* name : {"view", "showsCard", "showsSignedIn", "cardTitle", "signedIn", "workspaceKey"})
            QVERIFY2(afterSignOut.contains(QLatin1String(name)), name);
        // The fixture answers the question through the confirmLogout service, so the screen's
        // built-in prompt never opens and must not be announced.
        QVERIFY(!afterSignOut.contains(QStringLiteral("logoutPromptOpen")));
    }

    void aDeclinedSignOutChangesNothing()
    {
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        f.logoutAnswer = false;
        finish(boot.confirmLogout());
        QCOMPARE(boot.view(), BootView::signedIn);
        // The live session must survive a refusal untouched, which rules out clearing it before
        // the answer is known.
        QCOMPARE(f.liveSession(), std::optional<QString>(bootSession));
    }

    void theViewAnswersTheBuiltInLogoutPrompt()
    {
        BootFixture f;
        f.storeSignedIn();
        // With no confirmLogout service the screen falls back to its own prompt, which the view
        // shows through logoutPromptOpen and answers through answerLogoutPrompt.
        BootScreenState& boot = f.make([](BootScreenServices& s) { s.confirmLogout = nullptr; });
        f.frame();
        // The task waits for the answer, so it is kept here and finished only after
        // answerLogoutPrompt. Finishing it first would wait for an answer that the lines below
        // have yet to give.
        auto logout = boot.confirmLogout();
        settle();
        QVERIFY(boot.logoutPromptOpen());
        QCOMPARE(boot.logoutConfirmLabel(), QStringLiteral("Log out"));
        boot.answerLogoutPrompt(true);
        finish(std::move(logout));
        f.frame();
        QCOMPARE(boot.view(), BootView::welcome);
    }

    void anExpiredSessionBringsBackTheSignIn()
    {
        BootFixture f;
        f.storeSignedIn();
        f.flow.waitForTest();
        BootScreenState& boot = f.make();
        f.frame();
        QCOMPARE(boot.view(), BootView::signedIn);
        auto expired = boot.onAuthExpired();
        f.frame();
        QVERIFY(f.flow.isWaiting()); // straight to the platform sign-in, no welcome
        // Expiry clears the same stored mark and live session as a sign-out. The difference is
        // what follows: the sign-in opens by itself here, while a sign-out ends on the welcome.
        QCOMPARE(f.store.values().value(AuthGate::hasLoggedInKey), QStringLiteral("0"));
        QVERIFY(!f.liveSession());
        f.flow.finish(callback);
        f.frame();
        QCOMPARE(boot.view(), BootView::signedIn);
    }

    void aDeletedAccountShowsTheDeletionCardUntilTheUserSignsIn()
    {
        BootFixture f;
        f.storeSignedIn();
        f.flow.waitForTest();
        BootScreenState& boot = f.make();
        f.frame();
        finish(boot.onAccountDeleted());
        f.frame();
        QCOMPARE(boot.view(), BootView::accountDeleted);
        // After a deletion no sign-in may start by itself. The flow would be waiting here if it
        // had, because waitForTest holds it open; it does so only after the card is activated.
        QVERIFY(!f.flow.isWaiting());
        boot.activateCard();
        f.frame();
        QVERIFY(f.flow.isWaiting());
    }

    void deepLinks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("signedIn");
        // "kept" means that the address is held in pendingWebAddress, and "logged" that its
        // arrival was written to the log. A foreign host gets neither, so it leaves no trace at
        // all.
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("logged");
        QTest::newRow("another host is ignored without a log line")
            << "https://elsewhere.example/map/" << true << false << false;
        QTest::newRow("a platform link before the sign-in waits for the workspace")
            << bootOrigin + "/map/?asset_id=3" << false << true << true;
        QTest::newRow("a platform link while signed in opens in the workspace")
            << bootOrigin + "/reports/" << true << true << true;
    }

    void deepLinks()
    {
        QFETCH(QString, address);
        QFETCH(bool, signedIn);
        QFETCH(bool, kept);
        QFETCH(bool, logged);
        BootFixture f;
        LogCapture log;
        if (signedIn)
            f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        if (signedIn) {
            // Brings the workspace up first, so that the link has an open workspace to go to. In
            // the row without a sign-in there is none, and the address can only be held.
            boot.openWebWorkspace(QUrl(bootOrigin + QStringLiteral("/apps/")));
            f.frame();
            QVERIFY(f.workspace);
        }
        f.links.deliver(QUrl(address));
        settle();
        // The held address is optional, and an empty optional never equals a URL, so for the
        // ignored host the comparison gives false without a separate check.
        QCOMPARE(boot.pendingWebAddress() == QUrl(address), kept);
        QCOMPARE(log.mentions(QStringLiteral("[VN-LINK] received")), logged);
        if (signedIn && kept) {
            QVERIFY(f.workspace->calls.contains(QStringLiteral("deep link ") + address));
            QVERIFY(boot.webWorkspaceShown());
        }
    }

    void aLinkWithATokenIsLoggedRedacted_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("secrets");
        // Two token shapes of 48 characters each: 3 characters repeated 16 times, and 12 repeated
        // 4 times. The second has no capitals or digits and reads like an ordinary path word, so
        // redaction cannot rest on the look of a path segment.
        const QString mixed = QStringLiteral("Kq7").repeated(16);
        const QString lower = QStringLiteral("kiosk-token-").repeated(4);
        QTest::newRow("a kiosk token with a query token")
            << bootOrigin + "/kiosk/" + mixed + "/?token=abc" << QStringList{mixed, "abc"};
        QTest::newRow("a kiosk token of lower-case letters")
            << bootOrigin + "/kiosk/" + lower + "/" << QStringList{lower};
        QTest::newRow("an exchange token")
            << bootOrigin + "/app-exchange/?token=exchangeSecret99" << QStringList{"exchangeSecret99"};
        // The fragment is listed along with the token: neither may reach the log, even though the
        // start of the address does.
        QTest::newRow("a switch-login token")
            << bootOrigin + "/super_user_switch_login/?website_user_id=7&token=switchSecret42#frag"
            << QStringList{"switchSecret42", "frag"};
    }

    void aLinkWithATokenIsLoggedRedacted()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, secrets);
        BootFixture f;
        LogCapture log;
        BootScreenState& boot = f.make();
        Q_UNUSED(boot)
        f.links.deliver(QUrl(address));
        // No frame runs in this test, so the link arrives before the boot has begun. The log line
        // must be redacted even that early.
        settle();
        // The origin must still be logged. Without this check, logging nothing at all would pass
        // as redaction.
        QVERIFY(log.mentions(QStringLiteral("[VN-LINK] received ") + bootOrigin));
        for (const QString& secret : secrets)
            QVERIFY2(!log.mentions(secret), qPrintable(log.lines().join(u'\n')));
    }

    void theLaunchLinkIsHandledOnce()
    {
        BootFixture f;
        // The launch link is set before the screen is made, as it would be when a link starts the
        // app. The address is then held without a frame, ready for a workspace that does not exist
        // yet.
        f.links.setInitialLink(QUrl(bootOrigin + QStringLiteral("/guides/")));
        BootScreenState& boot = f.make();
        settle();
        QCOMPARE(boot.pendingWebAddress(), std::optional<QUrl>(QUrl(bootOrigin + QStringLiteral("/guides/"))));
    }

    void connectivity_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("syncs");
        QTest::newRow("only none starts nothing") << QStringList{"none"} << false;
        QTest::newRow("wifi starts a sync") << QStringList{"wifi"} << true;
    }

    void connectivity()
    {
        QFETCH(QStringList, kinds);
        QFETCH(bool, syncs);
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        // The capture starts after the first frame, so lines from the start itself are not
        // counted.
        LogCapture log;
        f.connectivity.setKinds(QStringList{"ethernet", "other"}); // a first change, so the next one is new
        settle();
        // Drops whatever the first change logged, so that only the change under test can satisfy
        // the check below.
        log.clear();
        f.connectivity.setKinds(kinds);
        settle();
        QCOMPARE(log.mentions(QStringLiteral("[VN-SYNC] connectivity")), syncs);
        Q_UNUSED(boot)
    }

    void lifecycle()
    {
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        LogCapture log;
        // Losing the focus is not leaving the foreground.
        f.setLifecycle(Qt::ApplicationInactive);
        QVERIFY(boot.foreground());
        f.setLifecycle(Qt::ApplicationActive);
        QVERIFY(!log.mentions(QStringLiteral("[VN-SYNC] resume")));
        // Hiding the window is.
        f.setLifecycle(Qt::ApplicationActive, false);
        QVERIFY(!boot.foreground());
        f.setLifecycle(Qt::ApplicationActive, true);
        QVERIFY(boot.foreground());
        // The capture has run since before the focus change, and the check above found no resume
        // line then, so this line comes from showing the window again.
        QVERIFY(log.mentions(QStringLiteral("[VN-SYNC] resume")));
    }

    // Coming back to the foreground re-reads the tracker link's state; losing the focus or
    // going to the background does not.
    void theTrackerLinkIsReadAgainOnComingBack_data()
    {
        QTest::addColumn<QList<int>>("steps"); // 0 focus lost, 1 active, 2 hidden, 3 shown
        QTest::addColumn<int>("reads");
        QTest::newRow("the focus lost and back") << QList<int>{0, 1} << 0;
        QTest::newRow("hidden") << QList<int>{2} << 0;
        QTest::newRow("hidden and shown") << QList<int>{2, 3} << 1;
        QTest::newRow("hidden and shown twice") << QList<int>{2, 3, 2, 3} << 2;
        // The window was never hidden, so showing it is no return and must not cause a read. The
        // rule is about the change from background to foreground, not about the shown state.
        QTest::newRow("shown while in front") << QList<int>{3} << 0;
    }

    void theTrackerLinkIsReadAgainOnComingBack()
    {
        QFETCH(QList<int>, steps);
        QFETCH(int, reads);
        BootFixture f;
        f.storeSignedIn();
        f.make();
        f.frame();
        f.openTrackerLink();
        // The bridge's state is changed after the link was opened, so the tracker does not know of
        // it yet. Its snapshot turns to connected only if the screen has the state read again.
        f.trackerBridge->state = primeMoverConnected(QStringLiteral("s1"));
        for (const int step : std::as_const(steps)) {
            // Steps 1 and 3 make the same call, active and shown. What they mean depends on the
            // step before: after 0 nothing was in the background, after 2 the app comes back.
            if (step == 0)
                f.setLifecycle(Qt::ApplicationInactive);
            else
                f.setLifecycle(Qt::ApplicationActive, step != 2);
        }
        // QStringList(reads, text) holds that many copies, so for two reads both sides are
        // "getState,getState", and for none both are empty. Any other call to the bridge would
        // also break the match.
        QCOMPARE(f.trackerBridge->calls.join(u','), QStringList(reads, QStringLiteral("getState")).join(u','));
        QCOMPARE(f.tracker.snapshot().state,
                 reads ? RuptelaConnectionState::connected : RuptelaConnectionState::disconnected);
        QCOMPARE(f.tracker.sessionId(), std::optional<QString>("s1"));
    }

    // The link ends with everything the account held: on sign-out, expiry, a deleted account,
    // a forgotten device and another verified account; checking the same account keeps it.
    void theTrackerLinkEndsWithTheAccount_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("ended");
        QTest::newRow("signed out") << "sign out" << true;
        QTest::newRow("session expired") << "expiry" << true;
        QTest::newRow("account deleted") << "deletion" << true;
        QTest::newRow("device forgotten") << "forget" << true;
        QTest::newRow("another account verified") << "other account" << true;
        QTest::newRow("the same account verified") << "same account" << false;
    }

    void theTrackerLinkEndsWithTheAccount()
    {
        QFETCH(QString, end);
        QFETCH(bool, ended);
        BootFixture f;
        f.storeSignedIn();
        f.flow.waitForTest();
        BootScreenState& boot = f.make();
        f.frame();
        const SavedTabsAccount first = f.prepared.account;
        // The account is verified before the link opens, so the link belongs to it, and the rows
        // that verify an account again have one to compare with.
        boot.setVerifiedWorkspaceAccount(first);
        f.openTrackerLink();
        // Made after the link was opened, so it counts only the changes that the ending causes.
        QSignalSpy changes(&f.tracker, &RuptelaSession::changed);
        if (end == QLatin1String("sign out")) {
            f.logoutAnswer = true;
            auto out = boot.confirmLogout();
            Q_UNUSED(out)
        } else if (end == QLatin1String("expiry")) {
            // The sign-in that follows an expiry is held open by waitForTest, so this task is not
            // finished here. The frame after the branches gives it time to end the link.
            auto expired = boot.onAuthExpired();
            Q_UNUSED(expired)
        } else if (end == QLatin1String("deletion")) {
            auto deleted = boot.onAccountDeleted();
            Q_UNUSED(deleted)
        } else if (end == QLatin1String("forget")) {
            finish(boot.forgetWhatThisDeviceWas());
        } else {
            // A copy of the first account. Only the row for another account raises the website
            // user id by one; the other row verifies an equal account, which must leave the link
            // alone.
            SavedTabsAccount next = first;
            if (end == QLatin1String("other account"))
                next.websiteUserId = first.websiteUserId + 1;
            boot.setVerifiedWorkspaceAccount(next);
        }
        f.frame();
        QCOMPARE(f.tracker.target().has_value(), !ended);
        QCOMPARE(f.tracker.sessionId(), ended ? std::nullopt : std::optional<QString>("s1"));
        QCOMPARE(f.trackerBridge->calls, ended ? QStringList{"disconnect s1"} : QStringList());
        // Exactly one change is announced when the link ends, although both its target and its
        // session go away, and none when it stays.
        QCOMPARE(changes.size(), ended ? 1 : 0);
    }

    // The banner's open action is reached by name from the root; with no tracker page it
    // counts as a user navigation and leaves the screen and the link as they were.
    void openingTheTrackerLinkOnlyCountsANavigation()
    {
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        f.openTrackerLink();
        const quint64 before = boot.navigationCounter();
        const auto view = boot.view();
        const bool home = boot.homeShowing();
        QSignalSpy changes(&f.tracker, &RuptelaSession::changed);
        // Found by name at run time, as the banner finds it, so a renamed or no longer invokable
        // method makes this false without a compile error.
        QVERIFY(QMetaObject::invokeMethod(&boot, "openRuptela"));
        f.frame();
        QCOMPARE(boot.navigationCounter(), before + 1);
        QCOMPARE(boot.view(), view);
        QCOMPARE(boot.homeShowing(), home);
        QCOMPARE(f.tracker.target().has_value(), true);
        QCOMPARE(f.tracker.sessionId(), std::optional<QString>("s1"));
        // No call to the bridge and no change of the tracker: opening the page must neither read
        // nor end the link.
        QVERIFY(f.trackerBridge->calls.isEmpty());
        QCOMPARE(changes.size(), 0);
    }

    void theHomeOpensPagesThroughTheFromHomeOpener()
    {
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(boot.homeShowing());
        // The key is the one the launcher gives its card. The test goes through the card and not
        // directly through openWebWorkspace, so the launcher's connection to the screen is covered
        // too.
        boot.launcher()->activateOption(QStringLiteral("launcher-option-apps"));
        f.frame();
        QVERIFY(!boot.homeShowing());
        // The start-up tabs built the workspace behind the home, so the page opens as a tab
        // through the from-home opener.
        QVERIFY(f.workspace);
        QVERIFY(f.workspace->calls.contains(QStringLiteral("from home: open ") + VantorelConfig::appsUrl()));
        // Going home keeps the workspace; opening again from home adds a tab through the opener.
        f.workspace->config.onHome();
        QVERIFY(boot.homeShowing());
        FakeWorkspace* first = f.workspace;
        boot.openWebWorkspace(QUrl(VantorelConfig::profileUrl()));
        // The same pointer and a count of one together show that the workspace was reused. A
        // pointer alone could match if a new object came to lie at the old address.
        QCOMPARE(f.workspace, first);
        QCOMPARE(f.workspacesMade, 1);
        QVERIFY(first->calls.contains(QStringLiteral("from home: open ") + VantorelConfig::profileUrl()));
        // Resuming shows the workspace as it was.
        first->config.onHome();
        boot.resumeWebWorkspace();
        QVERIFY(!boot.homeShowing());
        QCOMPARE(f.workspacesMade, 1);
    }

    void aSecondPrimaryAccountFailsTheFeatureAndResets()
    {
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make();
        f.frame();
        // The start-up tabs verified the signed-in account and accepted it as primary.
        const QString first = f.prepared.account.accountNamespace();
        // Accepting the account that is already primary must pass without an exception, so the
        // call may be repeated.
        boot.acceptPrimaryWorkspace(first);
        const quint64 generation = boot.sessionGeneration();
        try {
            boot.acceptPrimaryWorkspace(QStringLiteral("https://a.example|2"));
            QFAIL("another primary account must fail");
        } catch (const SavedTabsAccountException& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Your primary account changed. Open the requested feature again."));
        }
        // Refusing the second account also resets the screen: the session generation moves on and
        // the home is in front again. That reset is what allows the last line to accept the very
        // same account without an exception.
        QVERIFY(boot.sessionGeneration() > generation);
        QVERIFY(boot.homeShowing());
        boot.acceptPrimaryWorkspace(QStringLiteral("https://a.example|2")); // now the accepted one
    }

    void workspaceAccess_data()
    {
        QTest::addColumn<QString>("failure");
        // 0 stands for a failure without a status. It is turned into an empty optional below, so
        // the screen never sees the number 0.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a time-out keeps the account")
            << "Checking your saved tabs account timed out. Please try again." << 0 << true;
        QTest::newRow("a lost connection keeps the account")
            << "Connect to the platform to open your saved tabs." << 0 << true;
        QTest::newRow("a server fault keeps the account")
            << "Could not check your saved tabs account. Please try again." << 0 << true;
        QTest::newRow("401 forgets it") << "Sign in to your own account to use saved tabs." << 401 << false;
        QTest::newRow("403 forgets it") << "Sign in to your own account to use saved tabs." << 403 << false;
        // Has no status, just like the three rows that keep the account, and yet it must forget
        // it. The rows differ only in message and status, so here the message decides, and its
        // wording is part of what the screen relies on.
        QTest::newRow("another session forgets it") << "Your account changed. Open saved tabs again." << 0 << false;
    }

    void workspaceAccess()
    {
        QFETCH(QString, failure);
        QFETCH(int, status);
        QFETCH(bool, kept);
        BootFixture f;
        f.storeSignedIn();
        f.prepared.account.isSuperuser = true;
        BootScreenState& boot = f.make();
        f.frame();
        // Both areas are open at first, so the checks after the failure show a change and not a
        // state that was there from the start.
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        QVERIFY(boot.nativeAreaAvailable(QStringLiteral("assetControl")));
        QVERIFY(boot.nativeAreaAvailable(QStringLiteral("maintenance")));

        f.resolver->failure = std::make_exception_ptr(
            SavedTabsAccountException(failure, status ? std::optional<int>(status) : std::nullopt));
        // The check reports false in every row, even where the account is kept: it says whether
        // this check succeeded, not whether access is still open.
        QVERIFY(!finish(boot.refreshNativeWorkspaceAccess()));
        QCOMPARE(boot.verifiedWorkspaceAccount().has_value(), kept);
        QCOMPARE(boot.nativeAreaAvailable(QStringLiteral("assetControl")), kept);
        QCOMPARE(boot.nativeAreaAvailable(QStringLiteral("maintenance")), kept);
    }

    void accessGatesFollowTheVerifiedAccount_data()
    {
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<QString>("email"); // "<none>" for none
        QTest::addColumn<bool>("assetControl");
        QTest::addColumn<bool>("maintenance");
        QTest::newRow("a superuser without an e-mail") << true << "<none>" << true << true;
        QTest::newRow("anyone else without an e-mail") << false << "<none>" << false << false;
        QTest::newRow("the admitted address in another case")
            << false << "Native-Access-Test@Vantorel.Example" << true << true;
        // The two gates differ: maintenance ignores spaces around the address, asset control
        // compares it as it stands. This row is the only one where the results differ, so it
        // guards that difference.
        QTest::newRow("the admitted address with spaces")
            << false << " native-access-test@vantorel.example " << false << true;
        // The last letter is the Cyrillic U+0435, which looks like a Latin e. A comparison by
        // appearance or by loose folding would admit it; both gates must refuse.
        QTest::newRow("a non-ASCII look-alike")
            << false << "native-access-test@vantorel.exampl\u0435" << false << false;
        QTest::newRow("anyone else") << false << "casey@fleet.example" << false << false;
    }

    void accessGatesFollowTheVerifiedAccount()
    {
        QFETCH(bool, superuser);
        QFETCH(QString, email);
        QFETCH(bool, assetControl);
        QFETCH(bool, maintenance);
        BootFixture f;
        f.storeSignedIn();
        f.prepared.account.isSuperuser = superuser;
        f.prepared.account.email = email == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(email);
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        QCOMPARE(boot.nativeAreaAvailable(QStringLiteral("assetControl")), assetControl);
        QCOMPARE(boot.nativeAreaAvailable(QStringLiteral("maintenance")), maintenance);
        // The launcher's cards are checked against the same columns as the gates, so a card can
        // neither offer a closed area nor hide an open one.
        QStringList keys;
        for (const QVariant& card : boot.launcher()->options())
            keys << card.toMap().value(QStringLiteral("key")).toString();
        QCOMPARE(keys.contains(QStringLiteral("launcher-option-asset-control")), assetControl);
        QCOMPARE(keys.contains(QStringLiteral("launcher-option-maintenance")), maintenance);
    }

    void aNativeAreaIsDescribedOnce()
    {
        const auto reader = [](const std::optional<Json>& json) { return json.value_or(Json::object()); };
        const auto everyone = [](const std::optional<SavedTabsAccount>&) { return true; };
        NativeAreas areas;
        areas.add(NativeArea{QStringLiteral("reports"), reader, everyone});
        // A second area with the same key is refused, as is one with no reader or no access rule
        // below. All three are reported as std::logic_error, since they are mistakes in setting up
        // the app and not in what a user does.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, areas.add(NativeArea{QStringLiteral("reports"), reader, everyone}));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, areas.add(NativeArea{QStringLiteral("charts"), {}, everyone}));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, areas.add(NativeArea{QStringLiteral("charts"), reader, {}}));
        // The refused areas have left nothing behind, and the first one is still found. The lookup
        // below needs the whole key: "report" does not find "reports".
        QCOMPARE(areas.all().size(), 1);
        QVERIFY(areas.find(QStringLiteral("reports")));
        QVERIFY(!areas.find(QStringLiteral("report")));
    }

    void onlyRegisteredAreasOpen_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("the app's areas") << true;
        QTest::newRow("no areas given") << false;
    }
    void onlyRegisteredAreasOpen()
    {
        QFETCH(bool, registered);
        BootFixture f;
        f.storeSignedIn();
        f.prepared.account.isSuperuser = true;
        // Without registered areas even a superuser gets none, so the rights of an account open
        // only what the app has described.
        BootScreenState& boot = f.make([registered](BootScreenServices& s) {
            if (!registered)
                s.nativeAreas = nullptr;
        });
        f.frame();
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        QCOMPARE(boot.nativeAreaAvailable(QStringLiteral("assetControl")), registered);
        QVERIFY(!boot.nativeAreaAvailable(QStringLiteral("reports")));
        // An unknown key gives false, while an unreadable request for a known area throws. Callers
        // have to be ready for both.
        QVERIFY(!finish(boot.openNativeArea(QStringLiteral("reports"))));
        QStringList keys;
        for (const QVariant& card : boot.launcher()->options())
            keys << card.toMap().value(QStringLiteral("key")).toString();
        QCOMPARE(keys.contains(QStringLiteral("launcher-option-asset-control")), registered);
        if (!registered)
            return;
        // A request the area cannot read is refused before anything opens.
        QVERIFY_THROWS_EXCEPTION(
            WorkspaceFormatException,
            finish(boot.openNativeArea(QStringLiteral("assetControl"), Json{{"scope_type", "nowhere"}})));
        // The workspace may already exist behind the home, so the test accepts either none or one
        // that was never asked for asset control.
        QVERIFY(!f.workspace || f.workspace->calls.filter(QStringLiteral("asset control")).isEmpty());
        // A client scope with an id reaches the workspace as "asset control client". Without a
        // request the area opens as "asset control all", as
        // openingAGatedWorkspaceRunsTheAccountCheckFirst shows.
        auto open =
            boot.openNativeArea(QStringLiteral("assetControl"), Json{{"scope_type", "client"}, {"scope_id", "3"}});
        f.frame();
        QVERIFY(finish(std::move(open)));
        QVERIFY(f.workspace->calls.contains(QStringLiteral("from home: asset control client")));
    }

    void anAreaClientOpensInTheSignedInSession_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<bool>("sessionKnown");
        QTest::addColumn<QString>("message"); // empty when the client opens
        QTest::addColumn<int>("status");      // of the failure; 0 for none
        QTest::newRow("asset control for a superuser") << "assetControl" << true << true << "" << 0;
        QTest::newRow("maintenance for a superuser") << "maintenance" << true << true << "" << 0;
        QTest::newRow("asset control for anyone else")
            << "assetControl" << false << true
            << "Native Asset Control is currently available to approved test accounts only." << 403;
        QTest::newRow("maintenance for anyone else")
            << "maintenance" << false << true << "Native Maintenance is currently available to test accounts only."
            << 403;
        // The account has the right, but its session is gone. The client must then ask for a new
        // sign-in in its own words and without a status, not pass on the resolver's message and
        // its 401.
        QTest::newRow("asset control when the platform has let the session go")
            << "assetControl" << true << false << "Sign in again to open Asset Control." << 0;
    }
    void anAreaClientOpensInTheSignedInSession()
    {
        QFETCH(QString, kind);
        QFETCH(bool, superuser);
        QFETCH(bool, sessionKnown);
        QFETCH(QString, message);
        QFETCH(int, status);
        BootFixture f;
        f.storeSignedIn();
        f.prepared.account.isSuperuser = superuser;
        BootScreenState& boot = f.make();
        f.frame();
        QVERIFY(finish(boot.refreshNativeWorkspaceAccess()));
        // The failure is set only after the access check has succeeded, so the screen still holds
        // a verified superuser. What is tested is the new check made when the client opens, not
        // the remembered right.
        if (!sessionKnown)
            f.resolver->failure =
                std::make_exception_ptr(SavedTabsAccountException(QStringLiteral("Your session has ended."), 401));

        QString failure;
        std::optional<int> failureStatus;
        QString userId;
        // The area's client, its user id read through its concrete type.
        const auto open = [&](auto task, auto* clientType) {
            f.frame();
            try {
                const auto repository = finish(std::move(task));
                const auto* client = dynamic_cast<decltype(clientType)>(repository.get());
                // A repository of another type gives a text that matches no row, so the final
                // comparison reports it instead of crashing on a null pointer.
                userId = client ? client->websiteUserId() : QStringLiteral("another client");
            } catch (const AssetControlException& error) {
                failure = error.message();
                failureStatus = error.statusCode();
            } catch (const MaintenanceException& error) {
                failure = error.message();
                failureStatus = error.statusCode();
            }
        };
        if (kind == QLatin1String("assetControl"))
            open(openAssetControlRepository(boot.areaClientSession()), static_cast<NativeAssetControlApi*>(nullptr));
        else
            open(openMaintenanceRepository(boot.areaClientSession()), static_cast<NativeMaintenanceApi*>(nullptr));
        QCOMPARE(failure, message);
        QCOMPARE(failureStatus.value_or(0), status);
        // 42 is the website user id expected of the fixture's account. After a failure the id must
        // have stayed empty, which shows that no client was handed out.
        QCOMPARE(userId, message.isEmpty() ? QStringLiteral("42") : QString());
    }

    void openingAGatedWorkspaceRunsTheAccountCheckFirst()
    {
        BootFixture f;
        f.storeSignedIn();
        f.prepared.account.isSuperuser = true;
        BootScreenState& boot = f.make();
        f.frame();
        const int checksBefore = f.resolver->calls;
        auto open = boot.openNativeArea(QStringLiteral("assetControl"));
        f.frame();
        QVERIFY(finish(std::move(open)));
        QVERIFY(f.workspace);
        QVERIFY(f.workspace->calls.contains(QStringLiteral("from home: asset control all")));
        // Opening the area costs exactly one further account check, even though the access had
        // just been confirmed by the boot.
        QCOMPARE(f.resolver->calls, checksBefore + 1);

        // The right is withdrawn only in what the resolver will answer next. The screen still
        // remembers a superuser, so it can refuse maintenance only if it asks again before
        // opening.
        f.resolver->account.isSuperuser = false;
        auto refused = boot.openNativeArea(QStringLiteral("maintenance"));
        f.frame();
        QVERIFY(!finish(std::move(refused)));
        QVERIFY(!f.workspace->calls.contains(QStringLiteral("maintenance orders")));
    }

    // The live map's asset menu hands in an address; only one asset's settings page on the
    // platform opens, and only while the map that asked is still current.
    void theMapOpensAssetSettingsOnlyForASettingsPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("mapCurrent");
        QTest::addColumn<QString>("opened"); // empty when nothing opens
        QTest::addColumn<QString>("message");
        // The call expected of the workspace is the same for both spellings of the address, so a
        // bare path has to be completed with the platform's origin before it opens.
        const QString page = QStringLiteral("open plain ") + bootOrigin + QStringLiteral("/asset_settings/?asset_id=7");
        QTest::newRow("an action path") << "/asset_settings/?asset_id=7" << true << page << "";
        QTest::newRow("the platform's own address")
            << bootOrigin + QStringLiteral("/asset_settings/?asset_id=7") << true << page << "";
        QTest::newRow("another page of the platform")
            << "/asset-control-2/?asset_id=7" << true << ""
            << "Could not open asset settings. Invalid asset action path.";
        QTest::newRow("a settings path on another host")
            << "https://elsewhere.example/asset_settings/?asset_id=7" << true << ""
            << "Could not open asset settings. Invalid asset settings address.";
        // An address that starts with two slashes takes over the scheme but names its own host.
        // Completed against the platform it still leads elsewhere, so looking for a leading slash
        // is not enough to accept it.
        QTest::newRow("a host without a scheme")
            << "//elsewhere.example/asset_settings/?asset_id=7" << true << ""
            << "Could not open asset settings. Invalid asset settings address.";
        QTest::newRow("a fragment") << "/asset_settings/?asset_id=7#top" << true << ""
                                    << "Could not open asset settings. Invalid asset settings address.";
        QTest::newRow("a second parameter") << "/asset_settings/?asset_id=7&next=/logout" << true << ""
                                            << "Could not open asset settings. Invalid asset action path.";
        // Nothing opens and nothing is said: the user has already left the map that asked, so an
        // error message would concern a page that is no longer there.
        QTest::newRow("a map no longer current") << "/asset_settings/?asset_id=7" << false << "" << "";
        QTest::newRow("no session to open it in")
            << "<no session>" << true << "" << "Could not open asset settings. Sign in again to open asset settings.";
    }
    void theMapOpensAssetSettingsOnlyForASettingsPage()
    {
        QFETCH(QString, address);
        QFETCH(bool, mapCurrent);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        BootFixture f;
        QVERIFY(openAsSuperuser(f));
        QVERIFY(f.workspace->config.map.onOpenAssetSettings);
        // The calls made while the superuser's workspace was being opened are set aside, and only
        // what comes after them is compared.
        const QStringList before = f.workspace->calls;
        const int checksBefore = f.resolver->calls;
        // The marker is replaced by an address that would otherwise open, so the refusal in that
        // row can come only from the cookies, whose listing now fails.
        if (address == QLatin1String("<no session>")) {
            address = QStringLiteral("/asset_settings/?asset_id=7");
            f.cookies.setFailLists(true);
        }

        auto open = f.workspace->config.map.onOpenAssetSettings(QUrl(address), [mapCurrent] { return mapCurrent; });
        f.frame();
        finish(std::move(open));
        const QStringList added = f.workspace->calls.mid(before.size()).filter(QStringLiteral("open"));
        QCOMPARE(added, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(f.messages.text(), message);
        // The account is checked again only on the way to a page that may open.
        QCOMPARE(f.resolver->calls, checksBefore + (opened.isEmpty() ? 0 : 1));
    }

    // Every history tab the workspace opens keeps its bookmarks in the app's one store, in the
    // support folder, under the account the boot screen verifies.
    void theMapHostCarriesTheAppsBookmarkStore()
    {
        BootFixture f;
        QVERIFY(openAsSuperuser(f));
        HistoryBookmarksStore* store = f.workspace->config.map.bookmarkStore;
        QVERIFY(store);
        QVERIFY(f.workspace->config.map.resolveAccount);
        // Turns the workspace's account resolver into the form the bookmarks use, and calls it at
        // once. The account must not be blank, because the bookmarks are filed under it.
        auto checked = historyBookmarkAccount(f.workspace->config.map.resolveAccount)();
        f.frame();
        const std::optional<QString> account = finish(std::move(checked));
        QVERIFY(account && !account->trimmed().isEmpty());
        const HistoryBookmark mark(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("12"),
                                   QStringLiteral("Truck 12"), 1'700'000'000'000'000, QStringLiteral("Gate"), QString());
        finish(store->put(*account, mark, std::nullopt));
        // The bookmark has to reach the disk in the fixture's support folder. Loading it back from
        // the store alone would also succeed if it were kept only in memory.
        QVERIFY(!QDir(f.support.path()).isEmpty());
        const QList<HistoryBookmark> loaded = finish(store->load(*account, QStringLiteral("12"), std::nullopt));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().title(), QStringLiteral("Gate"));
    }

    // The page is pushed once however often it is asked for; a set opened from it reopens in
    // the workspace with its selected tab, and the page closes.
    void theSavedTabsPageOpensOnceAndClosesAfterASetOpened()
    {
        BootFixture f;
        f.storeSignedIn();
        f.prepared.account.email = QStringLiteral("casey@fleet-platform.example");
        // The engine and the component are declared before the route stack and so are destroyed
        // after it; the home route uses the component for as long as it is on the stack.
        QQmlEngine engine;
        QQmlComponent home(&engine);
        home.setData("import QtQuick\nItem {}", QUrl(QStringLiteral("file:home.qml")));
        RouteStack routes;
        // The home is the bottom route, so a depth of 1 means that no page is open and 2 that the
        // saved tabs page is on top.
        routes.push(new Route(Route::Kind::Page, QStringLiteral("home"), &home));
        BootScreenState& boot = f.make([&routes, &f](BootScreenServices& s) {
            s.routes = &routes;
            s.makeSavedTabsDialogs = [] { return std::make_unique<testing::UnansweredSavedTabsDialogs>(); };
            // Gives the page a sync engine that works on local files alone, so its indicator has a
            // live engine to follow without a platform.
            s.makeMapSync = [&f](const SavedTabsAccount& account, LiveMapApi&) -> std::unique_ptr<MapSyncEngine> {
                return std::make_unique<OfflineMapSync>(account, f.support.path());
            };
        });
        f.frame();
        SavedTabsDocument stored;
        stored.sets.append(SavedTabSet{QStringLiteral("a"),
                                       QStringLiteral("Yard"),
                                       {bootPage("1", "/fleet/"), bootPage("2", "/jobs/")},
                                       QStringLiteral("2")});
        // The set is written before the page opens, so the page's own loading finds it. The
        // comparison of the whole document below depends on that.
        finish(boot.savedTabsStore().save(f.prepared.account, stored));

        auto first = boot.openSavedTabsPage();
        // Asked for twice with no frame between, before the first page can be on the stack. The
        // depth of 2 shows that the second request joined the first or was dropped.
        auto second = boot.openSavedTabsPage();
        f.frame();
        QCOMPARE(routes.depth(), 2);
        Route* page = routes.top();
        QCOMPARE(page->name(), QStringLiteral("saved-tabs"));
        auto* state = page->properties().value(QStringLiteral("state")).value<SavedTabsScreenState*>();
        QVERIFY(state);
        QVERIFY(waitUntil([&] { return !state->loading(); }, 5000));
        QCOMPARE(state->document(), stored);
        // The page's own indicator follows the account's engine, labelled with its e-mail.
        auto* indicator = qobject_cast<NativePreferencesSyncIndicator*>(state->syncIndicator());
        QVERIFY(indicator && indicator->live());
        QVERIFY(indicator->panelLines().contains(QStringLiteral("casey@fleet-platform.example")));

        state->openSet(QStringLiteral("a"));
        f.frame();
        QVERIFY(f.workspace);
        // The two paths became tabs 1 and 2, and the set's own selection, 2, is passed on instead
        // of the first tab.
        QVERIFY(f.workspace->calls.contains(QStringLiteral("restore tabs 1,2 selected 2")));
        QVERIFY(waitUntil([&] { return routes.depth() == 1; }, 5000));
        // Both tasks are finished only after the page has closed, since each may last as long as
        // the page is open.
        finish(std::move(first));
        finish(std::move(second));
        // Closed, it may be opened again.
        auto again = boot.openSavedTabsPage();
        f.frame();
        QCOMPARE(routes.depth(), 2);
        routes.top()->pop();
        f.frame();
        finish(std::move(again));
        QCOMPARE(routes.depth(), 1);
    }

    // A set saved from the workspace through the save-tabs dialog and marked for start-up on the
    // saved tabs page opens by itself at the next start, unless the kept workspace came back.
    void aSavedStartupSetOpensAfterARestart_data()
    {
        QTest::addColumn<int>("keptTabs");
        QTest::newRow("no workspace was kept: the start-up set opens") << 0;
        QTest::newRow("the kept workspace comes back instead") << 2;
    }

    void aSavedStartupSetOpensAfterARestart()
    {
        QFETCH(int, keptTabs);
        // Lives outside both starts. It is all that the second screen shares with the first, so
        // what comes back after the restart must have come from these files.
        QTemporaryDir support;
        QVERIFY(support.isValid());
        QQmlEngine engine;
        QQmlComponent home(&engine);
        home.setData("import QtQuick\nItem {}", QUrl(QStringLiteral("file:home.qml")));
        // A second store on the same folder, apart from the one in the screen. It reads what was
        // really written and not what the screen still holds in memory.
        SavedTabsStore files([&support] { return support.path(); });
        QString setId;
        {
            // The braces end the first run: its screen, workspace and routes are gone before the
            // second fixture is made, as after a real restart.
            BootFixture f;
            f.storeSignedIn();
            RouteStack routes;
            routes.push(new Route(Route::Kind::Page, QStringLiteral("home"), &home));
            QStringList asked;
            BootScreenState& boot = f.make([&](BootScreenServices& s) {
                s.routes = &routes;
                s.supportDirectory = [&support] { return support.path(); };
                s.makeSavedTabsDialogs = [] { return std::make_unique<testing::UnansweredSavedTabsDialogs>(); };
                s.showSaveTabsDialog = [&asked](std::optional<QString> selected, bool single,
                                                QList<SavedTabEntry> entries) {
                    // Writes down what the dialog was offered. "2 set 2" below reads as tab 2
                    // selected, a whole set and not a single tab, and two entries.
                    asked << QStringLiteral("%1 %2 %3")
                                 .arg(selected.value_or(QString()),
                                      single ? QStringLiteral("single") : QStringLiteral("set"))
                                 .arg(entries.size());
                    // The spaces around the name are typed on purpose: the stored name is expected
                    // to be "Morning" without them.
                    return nameAndSave(std::move(selected), single, std::move(entries), QStringLiteral(" Morning "));
                };
            });
            f.frame();
            QVERIFY(f.workspace);
            QVERIFY(f.workspace->config.onSaveTabSet);
            f.workspace->config.onSaveTabSet(
                SavedTabsSnapshot{{bootPage("1", "/fleet/"), bootPage("2", "/jobs/")}, QStringLiteral("2"), 0});
            // The callback returns no result to wait for, so the test reads the file again and
            // again until the set appears.
            QVERIFY(waitUntil([&] { return finish(files.load(f.prepared.account)).sets.size() == 1; }, 5000));
            QCOMPARE(asked, QStringList{QStringLiteral("2 set 2")});
            const SavedTabSet saved = finish(files.load(f.prepared.account)).sets.first();
            QCOMPARE(saved.name, QStringLiteral("Morning"));
            QCOMPARE(saved.selectedTabId, std::optional<QString>(QStringLiteral("2")));
            QVERIFY(waitUntil(
                [&] { return f.messages.text() == QStringLiteral("Saved ") + isolatedText(u"Morning") + u'.'; }, 5000));
            setId = saved.id;

            // Marked for start-up on the saved tabs page, which saves at once.
            auto page = boot.openSavedTabsPage();
            f.frame();
            QCOMPARE(routes.depth(), 2);
            auto* state = routes.top()->properties().value(QStringLiteral("state")).value<SavedTabsScreenState*>();
            QVERIFY(state);
            QVERIFY(waitUntil([&] { return !state->loading(); }, 5000));
            // Ids are given out on saving, so the set is marked by the id read back from the file.
            // The mark must be on disk before the page closes, because the next start reads it
            // from there.
            state->toggleStartup(setId);
            QVERIFY(waitUntil([&] { return !state->busy(); }, 5000));
            QCOMPARE(finish(files.load(f.prepared.account)).startupSetId, std::optional<QString>(setId));
            routes.top()->pop();
            f.frame();
            finish(std::move(page));
        }

        // The next start, signed in: the workspace is asked first, then the start-up set.
        BootFixture f;
        f.storeSignedIn();
        BootScreenState& boot = f.make([&](BootScreenServices& s) {
            s.supportDirectory = [&support] { return support.path(); };
            const auto make = s.makeWebWorkspace;
            // Wraps the fixture's factory, so the fake workspace exists when its answer is
            // prepared, and the answer is in place before the screen receives the workspace and
            // asks it to restore.
            s.makeWebWorkspace = [make, &f, keptTabs](WebWorkspaceConfig config) {
                std::unique_ptr<WebWorkspaceHandle> made = make(std::move(config));
                if (keptTabs > 0)
                    f.workspace->workspaceRestore = SavedTabsRestoreResult{keptTabs, 0, {}};
                return made;
            };
        });
        const QString restoredWorkspace = QStringLiteral("restore workspace ") + f.prepared.account.accountNamespace();
        const QString restoredSet = QStringLiteral("restore tabs 1,2 selected 2");
        // Checked before any frame, so the later wait for startupTabsSettled sees a real change.
        QVERIFY(!boot.startupTabsSettled());
        // Shown either way; the set's tabs are asked for a frame after the workspace shows.
        QVERIFY(waitUntil(
            [&] {
                // Runs one frame per try, so the wait ends as soon as the set has been asked for.
                // With a kept workspace there is no such call to wait for, and it ends when the
                // workspace shows.
                f.frame(1);
                return f.workspace && boot.webWorkspaceShown()
                    && (keptTabs > 0 || f.workspace->calls.contains(restoredSet));
            },
            5000));
        // One more round of frames gives a wrongly opened start-up set the chance to appear before
        // the calls are compared.
        f.frame();
        const QStringList expected =
            keptTabs > 0 ? QStringList{restoredWorkspace} : QStringList{restoredWorkspace, restoredSet};
        // The exact list checks the order as well as the contents. With 0 kept tabs both calls are
        // expected, the workspace first; with 2 kept tabs only the first one is.
        QCOMPARE(f.workspace->calls.filter(QStringLiteral("restore ")), expected);
        QVERIFY(waitUntil([&] { return boot.startupTabsSettled(); }, 5000));
    }

    // The set's name is the person's own text inside the app's sentence: it is set apart, so its
    // direction controls turn only the name, and a name that looks like a placeholder stays as typed.
    void theSavedMessageSetsTheNameApart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QString>("after");
        const QString skippedTwo = QStringLiteral(". 2 generated or unavailable tabs were skipped.");
        // U+202E turns the direction of all that follows and is not closed within the name.
        // Without the isolation it would also turn the rest of the app's sentence.
        QTest::newRow("an override") << QString::fromUtf16(u"Morning\u202E shift") << 0 << ".";
        QTest::newRow("an override, tabs skipped") << QString::fromUtf16(u"Morning\u202E shift") << 2 << skippedTwo;
        QTest::newRow("an isolate and a mark, tabs skipped")
            << QString::fromUtf16(u"\u2066Yard\u200F") << 2 << skippedTwo;
        // If the name were put in first and the count afterwards by a second replacement, the %1
        // in the name would take the count. The typed text has to come through as it is.
        QTest::newRow("a placeholder, tabs skipped") << QStringLiteral("Bay %1") << 2 << skippedTwo;
        QTest::newRow("two placeholders") << QStringLiteral("%2 and %1") << 0 << ".";
    }

    void theSavedMessageSetsTheNameApart()
    {
        QFETCH(QString, name);
        QFETCH(int, skipped);
        QFETCH(QString, after);
        QTemporaryDir support;
        QVERIFY(support.isValid());
        SavedTabsStore files([&support] { return support.path(); });
        BootFixture f;
        f.storeSignedIn();
        f.make([&](BootScreenServices& s) {
            s.supportDirectory = [&support] { return support.path(); };
            s.makeSavedTabsDialogs = [] { return std::make_unique<testing::UnansweredSavedTabsDialogs>(); };
            // The name is captured by value, since the dialog is called later, when the workspace
            // asks for the save.
            s.showSaveTabsDialog = [name](std::optional<QString> selected, bool single, QList<SavedTabEntry> entries) {
                return nameAndSave(std::move(selected), single, std::move(entries), name);
            };
        });
        f.frame();
        QVERIFY(f.workspace);
        // The last field is the number of tabs that could not be saved. 0 gives a plain full stop
        // after the name, and 2 adds the sentence about skipped tabs.
        f.workspace->config.onSaveTabSet(
            SavedTabsSnapshot{{bootPage("1", "/fleet/"), bootPage("2", "/jobs/")}, QStringLiteral("1"), skipped});
        QVERIFY(waitUntil([&] { return finish(files.load(f.prepared.account)).sets.size() == 1; }, 5000));
        // The direction marks and the percent signs are stored exactly as typed. Setting the name
        // apart concerns only the message and must not change the saved set.
        QCOMPARE(finish(files.load(f.prepared.account)).sets.first().name, name);
        const QString expected = QStringLiteral("Saved ") + isolatedText(name) + after;
        // The file can be complete before the message is shown, so the message is waited for on
        // its own.
        QVERIFY(waitUntil([&] { return !f.messages.text().isEmpty(); }, 5000));
        QCOMPARE(f.messages.text(), expected);
    }
};

// Runs the tests with a QCoreApplication and no window system. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBootScreen)
#include "tst_boot_screen.moc"
