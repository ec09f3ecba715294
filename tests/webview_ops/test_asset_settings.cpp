/*
 * Checks the asset settings screen from its address rule up to its QML view. assetSettingsUrl()
 * turns an address into a full page URL or throws with a sentence, and WebSettingsScreenState
 * applies that rule before it makes a page. The screen then has three ways to end: its own
 * close(), an expired sign-in or a deleted account, of which the first one wins. OpsFixture
 * supplies the platform origin and the page factory, so it has to exist before an address is
 * resolved or a screen is built.
 */
#include "ops_fixture.h"
#include "ops_test_registry.h"

#include "support/qml/qml_harness.h"
#include "webview/web_settings_screen.h"

#include <QTest>

// Qt's registration functions for the QML modules. They are declared at global scope because a
// declaration inside the namespace would name different functions and fail to link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

using testing::OpsFixture;

class AssetSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the QML types are registered by the time
    // the view test loads its file.
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    // Each rejected row breaks one part of the address, and the expected sentence tells which
    // check catches it: the origin and form of the address, the path with its query, or the id
    // itself.
    void addressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // the page address, or the sentence
        const QString page = testing::opsOrigin + QStringLiteral("/asset_settings/?asset_id=42");
        const QString badAddress = QStringLiteral("Invalid asset settings address.");
        const QString badPath = QStringLiteral("Invalid asset action path.");
        const QString badId = QStringLiteral("Invalid asset control identifier.");
        QTest::newRow("relative path form") << "/asset_settings/?asset_id=42" << page;
        QTest::newRow("the same path on the platform") << page << page;
        // Ten digits is the longest accepted id; the row with eleven digits below is refused.
        QTest::newRow("ten digits") << "/asset_settings/?asset_id=1234567890"
                                    << testing::opsOrigin + "/asset_settings/?asset_id=1234567890";
        // A fragment is refused as a bad address, not as a bad path, both in the relative form and
        // on the platform's own origin.
        QTest::newRow("a fragment") << "/asset_settings/?asset_id=42#top" << badAddress;
        QTest::newRow("a fragment on the platform") << page + "#top" << badAddress;
        QTest::newRow("another host") << "https://evil.example.test/asset_settings/?asset_id=42" << badAddress;
        QTest::newRow("plain http to the platform host")
            << "http://fleet.example.test/asset_settings/?asset_id=42" << badAddress;
        QTest::newRow("user info on the platform")
            << "https://me@fleet.example.test/asset_settings/?asset_id=42" << badAddress;
        QTest::newRow("an authority without a scheme")
            << "//fleet.example.test/asset_settings/?asset_id=42" << badAddress;
        QTest::newRow("a second query parameter") << "/asset_settings/?asset_id=42&tab=1" << badPath;
        // Both ids are well formed, but the query may hold a single asset_id only, so this fails
        // as a path before an id is looked at.
        QTest::newRow("the id given twice") << "/asset_settings/?asset_id=42&asset_id=43" << badPath;
        QTest::newRow("no query") << "/asset_settings/" << badPath;
        QTest::newRow("another path") << "/asset-settings/?asset_id=42" << badPath;
        // The dot-dot segment is refused outright and not resolved first.
        QTest::newRow("a dot-dot segment") << "/asset_settings/../?asset_id=42" << badPath;
        QTest::newRow("a backslash") << "/asset_settings/\\?asset_id=42" << badPath;
        // Address and path are fine in the rows from here on, so the id check is the one that
        // answers: "042" has only digits but starts with zero.
        QTest::newRow("a leading zero") << "/asset_settings/?asset_id=042" << badId;
        QTest::newRow("eleven digits") << "/asset_settings/?asset_id=12345678901" << badId;
        QTest::newRow("no id") << "/asset_settings/?asset_id=" << badId;
        QTest::newRow("letters") << "/asset_settings/?asset_id=4a" << badId;
        // The character with code 1 follows a valid id. It is reported with a sentence of its own,
        // not as a bad identifier.
        QTest::newRow("a control character") << "/asset_settings/?asset_id=42\x01"
                                             << "Invalid asset control response text.";
    }
    void addressRule()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        OpsFixture f; // sets the platform origin
        QString got;
        // Success and failure end up in one string, the URL or the exception's text, so a single
        // comparison also catches a valid address that throws and a bad one that is accepted.
        try {
            got = assetSettingsUrl(address).toString();
        } catch (const AssetSettingsAddressException& error) {
            got = QString::fromUtf8(error.what());
        }
        QCOMPARE(got, expected);
    }

    void theScreenClosesOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("expiries");
        QTest::addColumn<int>("deletions");
        QTest::newRow("close button: no callback") << "close" << 0 << 0;
        QTest::newRow("sign-in expiry first") << "expired" << 1 << 0;
        QTest::newRow("account deletion first") << "deleted" << 0 << 1;
    }
    // Whichever ending comes first decides which callback runs. For "expired" the counters reach
    // one route close, one expiry and no deletion, and the three later calls leave them there; for
    // "close" only the route counter moves.
    void theScreenClosesOnce()
    {
        QFETCH(QString, first);
        QFETCH(int, expiries);
        QFETCH(int, deletions);
        OpsFixture f;
        int routeCloses = 0;
        int expired = 0;
        int deleted = 0;
        // The callbacks are given in the order route close, sign-in expired, account deleted. The
        // screen is declared after the fixture and the counters, so it is destroyed before the
        // things it refers to.
        WebSettingsScreenState screen(QStringLiteral("/asset_settings/?asset_id=7"), f.pages,
                                      {[&] { ++routeCloses; }, [&] { ++expired; }, [&] { ++deleted; }});
        // The constructor has already made the page, which is why its options and callbacks can be
        // read straight away.
        QCOMPARE(f.pages.made.size(), std::size_t(1));
        auto* page = f.pages.made.front();
        QCOMPARE(page->options().initialUrl,
                 std::optional<QUrl>(QUrl(testing::opsOrigin + "/asset_settings/?asset_id=7")));
        QVERIFY(page->options().profile.isPrimary());
        auto& callbacks = page->callbacks();
        // This page gets no handlers for a spent token or for offline prestarts.
        QVERIFY(!callbacks.onTokenSpent && !callbacks.onOpenOfflinePrestarts);
        const auto run = [&](const QString& what) {
            if (what == QLatin1String("close"))
                screen.close();
            else if (what == QLatin1String("expired"))
                callbacks.onAuthExpired();
            else
                callbacks.onAccountDeleted();
        };
        run(first);
        // Whatever comes after the first close does nothing.
        run(QStringLiteral("expired"));
        run(QStringLiteral("deleted"));
        run(QStringLiteral("close"));
        QVERIFY(screen.isClosed());
        QCOMPARE(routeCloses, 1);
        QCOMPARE(expired, expiries);
        QCOMPARE(deleted, deletions);
    }

    // The constructor throws on the leading zero before it asks the factory for a page, so nothing
    // is left to clean up. The callbacks can stay empty because no screen exists to call them.
    void aBadAddressNeverBuildsTheScreen()
    {
        OpsFixture f;
        QVERIFY_THROWS_EXCEPTION(AssetSettingsAddressException,
                                 WebSettingsScreenState(QStringLiteral("/asset_settings/?asset_id=042"), f.pages, {}));
        QVERIFY(f.pages.made.empty());
    }

    void theViewShowsTitleAndClosesWithoutWarnings()
    {
        OpsFixture f;
        int routeCloses = 0;
        // The expiry and deletion callbacks are left empty, since this test ends the screen
        // through close() only. The screen is declared before the harness and so outlives the view
        // that holds a pointer to it.
        WebSettingsScreenState screen(QStringLiteral("/asset_settings/?asset_id=7"), f.pages,
                                      {[&] { ++routeCloses; }, {}, {}});
        testing::QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebSettingsScreen.qml")),
                             {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(&screen)}}));
        QCOMPARE(harness.find(QStringLiteral("web-settings-title"))->property("text").toString(),
                 QStringLiteral("Asset settings"));
        QObject* close = harness.find(QStringLiteral("web-settings-close"));
        QVERIFY(close);
        QCOMPARE(close->property("tooltip").toString(), QStringLiteral("Close asset settings"));
        QVERIFY(harness.waitForFrame());
        // The call goes by name through the meta-object, so close() has to stay invokable on the
        // state object; a plain C++ method would not be found.
        QMetaObject::invokeMethod(&screen, "close");
        QCOMPARE(routeCloses, 1);
    }
};

static testing::RegisterOpsTest<AssetSettingsTest> registerAssetSettings;

} // namespace vantorel

#include "test_asset_settings.moc"
