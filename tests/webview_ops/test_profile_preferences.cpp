/*
 * Checks the request that the profile menu's theme and client entries hand to the preference
 * dialog, and what the shell does when the callbacks inside that request are called. A recording
 * presenter takes the dialog's place: its address goes into the fixture's services before start(),
 * the menu action is run, a frame passes, and the test examines the stored request. The callbacks
 * are then called by hand, as a dialog would, and their effect is read from the shell. The primary
 * session and another user's session get different callbacks, and that difference is what most
 * checks are about.
 */
#include "ops_fixture.h"
#include "ops_test_registry.h"

#include <QTest>

namespace vantorel {

using testing::at;
using testing::OpsFixture;

namespace {

// Keeps each request; the dialog closes at once.
class RecordingPresenter : public ProfilePreferencePresenter
{
public:
    // Has no waiting point, so the request is stored by the time the call returns. It is taken by
    // value and moved into the list, which keeps its callbacks usable after the dialog has closed.
    QCoro::Task<> show(ProfilePreferenceRequest request) override
    {
        requests.push_back(std::move(request));
        co_return;
    }
    // The tests hold a reference to front(). Another request could make the vector reallocate and
    // end that reference, so they check for a size of one first.
    std::vector<ProfilePreferenceRequest> requests;
};

// Built anew at each call with the same values, so the tests compare sessions by identifier and
// not by object.
WebSessionProfile lee()
{
    return WebSessionProfile::isolated(QStringLiteral("isolated-7e6d5c4b-3a29-4817-8f6e-5d4c3b2a1908"), 88,
                                       QStringLiteral("Lee"), QStringLiteral("lee@example.test"), 0xFFFB8C00);
}

} // namespace

class ProfilePreferencesTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty hiddenPath stands for the start page, that is the bare origin; other text is a path
    // on the same host.
    void theRequestForATabsSession_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("hiddenPath");
        QTest::newRow("theme: read from the profile page") << "theme"
                                                           << "/profile/";
        QTest::newRow("client: read from the start page") << "client"
                                                          << "";
    }
    void theRequestForATabsSession()
    {
        QFETCH(QString, kind);
        QFETCH(QString, hiddenPath);
        OpsFixture f;
        RecordingPresenter presenter;
        f.services.profilePreferences = &presenter;
        f.start();
        const QString other = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        // The tab opened last is selected, so the menu action starts from it. That makes it the
        // first source, ahead of the tab opened before it.
        const QString from = f.openLoaded(QStringLiteral("/b/"), QStringLiteral("B"));
        // Takes tab 0 out of the sources: it belongs to the same session, but a page whose bridge
        // is not ready cannot be asked. The expected list therefore has two ids, not three.
        f.pageOf(QStringLiteral("0"))->bridgeReady = false;
        f.shell->profileMenuAction(0, kind);
        QVERIFY(presenter.requests.empty()); // after the frame
        f.frame();
        QCOMPARE(presenter.requests.size(), std::size_t(1));
        const ProfilePreferenceRequest& request = presenter.requests.front();
        QCOMPARE(request.kind, kind);
        QVERIFY(request.profile.isPrimary());
        // The starting tab first, then the other ready pages of the session.
        QCOMPARE(request.sources, (QStringList{from, other}));
        QCOMPARE(request.hiddenPage.initialUrl,
                 std::optional<QUrl>(hiddenPath.isEmpty() ? QUrl(testing::opsOrigin) : at(hiddenPath)));
        QVERIFY(request.hiddenPage.secondaryDocument && !request.hiddenPage.active);
        // The check is worked out when it is called. It holds while the starting tab is selected
        // and fails as soon as another one is, even though the request itself has not changed.
        QVERIFY(request.sourceCheck());
        f.shell->selectTab(other);
        QVERIFY(!request.sourceCheck());
        // For the primary session both client callbacks are set whichever kind was asked for,
        // theme included.
        QVERIFY(request.onClientSelected && request.onClientsLoaded);
    }

    void whatThePrimarySessionsRequestTeachesTheWorkspace()
    {
        OpsFixture f;
        RecordingPresenter presenter;
        f.services.profilePreferences = &presenter;
        f.start();
        f.shell->profileMenuAction(0, QStringLiteral("client"));
        f.frame();
        QCOMPARE(presenter.requests.size(), std::size_t(1));
        const ProfilePreferenceRequest& request = presenter.requests.front();
        // Choosing a client also proves that clients exist, so one call sets the label and turns
        // hasClients to true.
        request.onClientSelected(QStringLiteral("West depot"));
        QCOMPARE(f.shell->primaryProfile().clientLabel, QStringLiteral("West depot"));
        QCOMPARE(f.shell->primaryProfile().hasClients, std::optional<bool>(true));
        // The answer that there are no clients has to clear the label as well, or "West depot"
        // would stay behind with hasClients false.
        request.onClientsLoaded(false, std::nullopt);
        QCOMPARE(f.shell->primaryProfile().hasClients, std::optional<bool>(false));
        QVERIFY(f.shell->primaryProfile().clientLabel.isEmpty());
        // The app's theme is the primary pages' own business.
        request.onThemeChanged(QStringLiteral("glass"));
        QVERIFY(!f.shell->sessionTheme(WebSessionProfile::primary().identifier()));
        // After a client change, no catalogue can be relied on.
        f.shell->setNavigationCatalog(WebSessionProfile::primary().identifier(), Json::parse(R"({"apps": []})"));
        // The catalogue was stored just above so that its removal can be seen.
        request.onClientChanged();
        QVERIFY(!f.shell->navigationCatalog(WebSessionProfile::primary().identifier()));
    }

    void anotherUsersThemeStaysWithThatSession()
    {
        OpsFixture f;
        RecordingPresenter presenter;
        f.services.profilePreferences = &presenter;
        f.start();
        WebviewShellState::MakeTabOptions options;
        options.targetUrl = at(QStringLiteral("/x/"));
        options.profile = lee();
        options.offerNative = false;
        const auto t = f.shell->makeTab(options);
        // Adding the tab also selects it, and the menu action takes its session from the selected
        // tab.
        f.shell->setState([&] { f.shell->addTab(t); });
        f.shell->profileMenuAction(0, QStringLiteral("theme"));
        f.frame();
        QCOMPARE(presenter.requests.size(), std::size_t(1));
        const ProfilePreferenceRequest& request = presenter.requests.front();
        QCOMPARE(request.profile.identifier(), lee().identifier());
        // These callbacks write to the primary profile, so a request for another user's session
        // goes out without them.
        QVERIFY(!request.onClientSelected && !request.onClientsLoaded);
        QVERIFY(!request.hiddenPage.callbacks.onTokenSpent);
        request.onThemeChanged(QStringLiteral("light"));
        // The theme is kept under the identifier of that session, whereas the primary session
        // stores none at all.
        QCOMPARE(f.shell->sessionTheme(lee().identifier()), std::optional<QString>(QStringLiteral("light")));
    }

    void noRequestWhenTheTabLeftOrTheSessionEnded()
    {
        OpsFixture f;
        RecordingPresenter presenter;
        f.services.profilePreferences = &presenter;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.shell->profileMenuAction(0, QStringLiteral("theme"));
        // The request is put off until the next frame. Tab 1 was selected when the menu action ran
        // and tab 0 is by the time the frame comes, so the request is dropped.
        f.shell->selectTab(QStringLiteral("0"));
        f.frame();
        QVERIFY(presenter.requests.empty());
    }
};

static testing::RegisterOpsTest<ProfilePreferencesTest> registerProfilePreferences;

} // namespace vantorel

#include "test_profile_preferences.moc"
