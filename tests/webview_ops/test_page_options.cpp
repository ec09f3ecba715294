/*
 * Checks how the shell keeps the primary session apart from isolated ones. A page gets its
 * callbacks from the shell, and an isolated page gets fewer of them. When an isolated page reports
 * an expired sign-in or a deleted account, the shell marks that session as ended and keeps the
 * news from the primary account's callback. An expired primary session is passed to that callback
 * instead, and the shell clears what pages had told it. The tests trigger this through the page's
 * own callbacks or through endSession().
 */
#include "ops_fixture.h"
#include "ops_test_registry.h"

#include <QTest>

namespace vantorel {

using testing::at;
using testing::OpsFixture;

namespace {

// Sessions are tracked by identifier, so this must give the same one on every call for tabs opened
// separately to count as one user.
WebSessionProfile robin()
{
    return WebSessionProfile::isolated(QStringLiteral("isolated-9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a"), 55,
                                       QStringLiteral("Robin"), QStringLiteral("robin@example.test"), 0xFFD81B60);
}

// Puts the tab into the workspace but reports no page load; a test that needs a loaded page calls
// reportLoaded() itself. The page can be reached through pageOf() straight after this call.
QString openAs(OpsFixture& f, const WebSessionProfile& profile, const QString& path)
{
    WebviewShellState::MakeTabOptions options;
    options.targetUrl = at(path);
    options.profile = profile;
    options.offerNative = false;
    const auto t = f.shell->makeTab(options);
    f.shell->setState([&] { f.shell->addTab(t); });
    return t->id;
}

// Sets a wide range of callbacks so that one missing from a page must have been left out by the
// shell. Most are empty, as only their presence is tested. The expiry callback keeps a reference
// to the caller's counter, which therefore has to be declared before the fixture.
WebviewShellConfig withCallbacks(int& expiries)
{
    WebviewShellConfig config;
    config.account.onTokenSpent = [] {};
    config.account.onSignedIn = [] {};
    config.screens.onOpenOfflinePrestarts = [] {};
    config.screens.onOpenNativePrestart = [](const QUrl&) -> QCoro::Task<bool> { co_return true; };
    config.account.onKioskEnrolled = [] {};
    config.account.onKioskStartGone = [](const QUrl&) {};
    config.account.onAccountDeleted = [] {};
    config.account.onAuthExpired = [&expiries] { ++expiries; };
    config.websiteUserId = 3;
    config.screens.onHome = [] {};
    return config;
}

} // namespace

class PageOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Sign-in, token, prestart and kiosk callbacks go to the primary user's page only, and so does
    // the website user id of 3. Going home is offered to both.
    void anotherUsersPageGetsTheReducedCallbacks()
    {
        int expiries = 0;
        OpsFixture f;
        f.start(withCallbacks(expiries));
        const QString own = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        const QString other = openAs(f, robin(), QStringLiteral("/users/"));
        const WebPageCallbacks& mine = f.pageOf(own)->options().callbacks;
        const WebPageCallbacks& theirs = f.pageOf(other)->options().callbacks;
        QVERIFY(mine.onTokenSpent && mine.onSignedIn && mine.onOpenOfflinePrestarts && mine.onOpenNativePrestart
                && mine.onKioskEnrolled && mine.onKioskStartGone);
        QVERIFY(!theirs.onTokenSpent && !theirs.onSignedIn && !theirs.onOpenOfflinePrestarts
                && !theirs.onOpenNativePrestart && !theirs.onKioskEnrolled && !theirs.onKioskStartGone);
        QVERIFY(mine.onHome && theirs.onHome);
        QCOMPARE(f.pageOf(own)->options().websiteUserId, std::optional<qint64>(3));
        QVERIFY(!f.pageOf(other)->options().websiteUserId);
    }

    void anEndedIsolatedSessionLeavesThePrimaryOneAlone_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("sign-in expired")
            << false << "This user session has ended. Open the user again from your own Users page.";
        QTest::newRow("account deleted") << true << "This user account has been deleted.";
    }
    // Both endings follow the same path and differ only in the sentence stored under Robin's
    // identifier. The primary expiry counter must stay at 0, or one isolated user's lost sign-in
    // would end the primary session too.
    void anEndedIsolatedSessionLeavesThePrimaryOneAlone()
    {
        QFETCH(bool, deleted);
        QFETCH(QString, sentence);
        int expiries = 0;
        OpsFixture f;
        QList<QList<WorkspaceTabSnapshot>> saves;
        WebviewShellConfig config = withCallbacks(expiries);
        config.reports.onSaveTab = [&](const QList<WorkspaceTabSnapshot>& tabs) { saves.append(tabs); };
        f.start(config);
        const QString own = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        const QString other = openAs(f, robin(), QStringLiteral("/users/"));
        f.pageOf(other)->reportLoaded(at(QStringLiteral("/users/")), QStringLiteral("Users"));
        auto& callbacks = f.pageOf(other)->callbacks();
        if (deleted)
            callbacks.onAccountDeleted();
        else
            callbacks.onAuthExpired();
        QCOMPARE(expiries, 0);
        QVERIFY(f.shell->hasSessionEnded(robin()));
        QCOMPARE(f.shell->endedSessions.value(robin().identifier()), sentence);
        QVERIFY(!f.shell->hasSessionEnded(WebSessionProfile::primary()));
        // Ending the session does not close its tab. The tab stays open but can no longer be saved
        // or refreshed.
        QVERIFY(f.shell->tab(other)->open);
        QVERIFY(!f.shell->canSaveCurrentTab());
        QVERIFY(!f.shell->canRefreshTab(*f.shell->tab(other)));
        f.shell->saveTab(other);
        // One report arrives and its list is empty, so the tab of the ended session is not stored.
        QVERIFY(saves.size() == 1 && saves.first().isEmpty());
        // Going back leaves the ended tab and selects the primary one.
        f.shell->handleBack();
        QCOMPARE(f.selected(), own);
    }

    // The mark lives as long as the session has an open tab. With two tabs, closing the first
    // keeps it and closing the second removes it, so the same user can be opened again without a
    // stale ending.
    void closingTheLastTabOfAnEndedSessionForgetsIt()
    {
        int expiries = 0;
        OpsFixture f;
        f.start(withCallbacks(expiries));
        const QString first = openAs(f, robin(), QStringLiteral("/users/"));
        const QString second = openAs(f, robin(), QStringLiteral("/jobs/"));
        f.shell->endSession(robin(), QStringLiteral("This user account has been deleted."));
        f.shell->closeTabNow(first);
        QVERIFY(f.shell->hasSessionEnded(robin()));
        f.shell->closeTabNow(second);
        QVERIFY(!f.shell->hasSessionEnded(robin()));
        // Closed tabs of an ended session are not kept for reopening.
        for (const WorkspaceTabSnapshot& closed : f.shell->recentlyClosed())
            QVERIFY(closed.id != first && closed.id != second);
    }

    // endSession() ignores the primary profile: nothing is entered in endedSessions, whatever
    // sentence is passed.
    void thePrimarySessionNeverEndsInsideTheWorkspace()
    {
        int expiries = 0;
        OpsFixture f;
        f.start(withCallbacks(expiries));
        f.shell->endSession(WebSessionProfile::primary(), QStringLiteral("no"));
        QVERIFY(f.shell->endedSessions.isEmpty());
    }

    void aPrimaryExpiryForgetsWhatThePagesTold()
    {
        int expiries = 0;
        OpsFixture f;
        f.start(withCallbacks(expiries));
        const QString own = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        DesktopWebChromeState chrome;
        chrome.ready = true;
        chrome.userName = QStringLiteral("Alex Driver");
        chrome.hasClients = true;
        chrome.clientLabel = QStringLiteral("North depot");
        chrome.usersPermissions = true;
        chrome.systemSettings = true;
        chrome.url = at(QStringLiteral("/a/")).toString();
        f.pageOf(own)->reportChrome(chrome);
        // Shows that the report reached the cache; without this the empty fields checked after the
        // expiry would prove nothing.
        QCOMPARE(f.shell->primaryProfile().userName, QStringLiteral("Alex Driver"));
        QCOMPARE(f.shell->primaryProfile().clientLabel, QStringLiteral("North depot"));
        // For the primary page the expiry does reach the configured callback, once. The cached
        // names and permissions are cleared so that the next sign-in does not show the previous
        // user's, and the session is not marked as ended.
        f.pageOf(own)->callbacks().onAuthExpired();
        QCOMPARE(expiries, 1);
        const auto& cache = f.shell->primaryProfile();
        QVERIFY(cache.userName.isEmpty() && cache.clientLabel.isEmpty());
        QVERIFY(!cache.hasClients && !cache.usersPermissions && !cache.systemSettings && !cache.feedback);
        QVERIFY(!f.shell->hasSessionEnded(WebSessionProfile::primary()));
    }
};

static testing::RegisterOpsTest<PageOptionsTest> registerPageOptions;

} // namespace vantorel

#include "test_page_options.moc"
