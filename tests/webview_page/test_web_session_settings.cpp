/*
 * Checks what a page's web settings become for the profile that owns it and the place where it is
 * shown. The user agent rules are tested on their own as a function from text to text. The
 * remaining tests build settings for the primary or an isolated profile and compare the getters
 * with the map made by toMap, in which some keys are left out on purpose.
 */
#include "webview_page_tests.h"

#include "vantorel_version.h"
#include "webview/page/web_session_settings.h"

#include <QTest>

using namespace vantorel;

namespace {

// Stands for a session other than the primary one. Its id, the first argument, is what the map
// must carry under vantorelSessionId.
WebSessionProfile isolated()
{
    return WebSessionProfile::isolated(QStringLiteral("isolated-7f1c"), 42, QStringLiteral("Sam"), std::nullopt,
                                       0xFF8E24AA);
}

} // namespace

class TestWebSessionSettings : public QObject
{
    Q_OBJECT

private slots:
    void userAgents_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("primary");
        QTest::addColumn<QString>("agent");

        const QString engine = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Chrome/102.0 Safari/537.36");
        QTest::newRow("primary adds the app token")
            << engine << true << engine + QStringLiteral(" VantorelApp/" VANTOREL_VERSION);
        // The old token is cut out of the middle and the current one goes to the end, so the
        // version in use appears exactly once.
        QTest::newRow("an earlier app token is replaced")
            << QStringLiteral("Mozilla/5.0 VantorelApp/0.9.1 Chrome/102.0") << true
            << QStringLiteral("Mozilla/5.0 Chrome/102.0 VantorelApp/" VANTOREL_VERSION);
        QTest::newRow("several app tokens leave one")
            << QStringLiteral("VantorelApp/1 Mozilla/5.0 VantorelApp/2") << true
            << QStringLiteral("Mozilla/5.0 VantorelApp/" VANTOREL_VERSION);
        // Runs of blanks, the tab and the trailing space all shrink to single spaces between the
        // parts.
        QTest::newRow("double and trailing spaces")
            << QStringLiteral("Mozilla/5.0  (X11)\tChrome/102 ") << true
            << QStringLiteral("Mozilla/5.0 (X11) Chrome/102 VantorelApp/" VANTOREL_VERSION);
        QTest::newRow("primary without an engine agent keeps the engine's") << QString() << true << QString();
        // Removing the token leaves nothing, so the result is empty just as for an empty engine
        // agent; the token is not sent on its own.
        QTest::newRow("primary with only an app token")
            << QStringLiteral("VantorelApp/" VANTOREL_VERSION) << true << QString();
        // For a session that is not primary the token is removed and none is added.
        QTest::newRow("another session gets no app token")
            << QStringLiteral("Mozilla/5.0 VantorelApp/" VANTOREL_VERSION " Chrome/102") << false
            << QStringLiteral("Mozilla/5.0 Chrome/102");
        // Unlike the primary profile, another session does not stay empty here but gets a token of
        // its own.
        QTest::newRow("another session without an engine agent")
            << QString() << false << QStringLiteral("VantorelWebSession/" VANTOREL_VERSION);
    }

    void userAgents()
    {
        QFETCH(QString, engine);
        QFETCH(bool, primary);
        QFETCH(QString, agent);
        QCOMPARE(resolvePageUserAgent(engine, primary, QStringLiteral(VANTOREL_VERSION)), agent);
    }

    void pageSettingsFollowTheOwner_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<bool>("secondary");
        QTest::addColumn<bool>("sharedCookies");

        QTest::newRow("workspace tab") << true << true << false << false;
        QTest::newRow("single primary document") << true << false << true << false;
        // The only row with shared cookies: the profile is primary and the page is neither
        // embedded nor secondary. Each other row breaks one of these conditions.
        QTest::newRow("primary page outside the workspace") << true << false << false << true;
        QTest::newRow("another session outside the workspace") << false << false << false << false;
    }

    void pageSettingsFollowTheOwner()
    {
        QFETCH(bool, primary);
        QFETCH(bool, embedded);
        QFETCH(bool, secondary);
        QFETCH(bool, sharedCookies);
        const WebSessionSettings settings = WebSessionSettings::forPage(
            primary ? WebSessionProfile::primary() : isolated(), embedded, secondary, false, QStringLiteral("UA"));
        QCOMPARE(settings.sharedCookiesEnabled(), sharedCookies);
        // Opening windows depends on embedded alone, whatever the profile, and the navigation
        // gestures are its exact opposite.
        QCOMPARE(settings.javaScriptCanOpenWindowsAutomatically(), embedded);
        QCOMPARE(settings.supportMultipleWindows(), embedded);
        QCOMPARE(settings.allowsBackForwardNavigationGestures, !embedded);
        QVERIFY(!settings.mediaPlaybackRequiresUserGesture);
        const Json map = settings.toMap();
        QCOMPARE(map.at("sharedCookiesEnabled").get<bool>(), sharedCookies);
        // The key is left out for the primary profile rather than written as null, so a reader can
        // tell the sessions apart by its presence.
        QCOMPARE(map.contains("vantorelSessionId"), !primary);
    }

    void anotherSessionNeverSharesCookies()
    {
        // Calls the constructor directly with all three flags on. The isolated profile has to
        // outweigh them, both in the getter and in the map.
        const WebSessionSettings settings(isolated(), QString(), true, true, true, QString());
        QVERIFY(!settings.sharedCookiesEnabled());
        const Json map = settings.toMap();
        QCOMPARE(map.at("sharedCookiesEnabled"), Json(false));
        QCOMPARE(map.at("vantorelSessionId"), Json("isolated-7f1c"));
    }

    void noCacheIsCarried()
    {
        const WebSessionSettings fresh =
            WebSessionSettings::forPage(WebSessionProfile::primary(), true, true, true, QString());
        QCOMPARE(fresh.cacheMode, WebSessionSettings::CacheMode::NoCache);
        QCOMPARE(fresh.toMap().at("cacheMode"), Json("LOAD_NO_CACHE"));
        const WebSessionSettings cached =
            WebSessionSettings::forPage(WebSessionProfile::primary(), true, false, false, QString());
        // Without the no-cache mode the key is missing from the map, so the test asks contains; at
        // would throw on a missing key.
        QVERIFY(!cached.toMap().contains("cacheMode"));
    }
};

REGISTER_WEBVIEW_PAGE_TEST(TestWebSessionSettings)
#include "test_web_session_settings.moc"
