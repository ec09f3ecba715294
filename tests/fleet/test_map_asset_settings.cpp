/*
 * Runs the settings load of the fleet map and the reading of a single action against a simulated
 * platform. The watched() factory wraps the harness's own one and records each client that a load
 * makes, so that a test can ask allClosed() whether every client was closed and destroyed, after a
 * failure as much as after a success. Replies that break a rule are built by detailReply() and put
 * in place before the load starts. The simulator lives for the whole class, while the client
 * records are reset before each data row and the faults are cleared after it.
 */
#include "asset_control_harness.h"
#include "fleet_tests.h"
#include "live_map/task_runner.h"

#include "asset_control/native_asset_control_api.h"
#include "config.h"
#include "live_map/fleet/map_asset_settings.h"
#include "sim/platform_simulator.h"

#include <QPointer>
#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

// The slash at the end belongs to the path: asset 42 gives /native-asset-control/assets/42/.
// Request counts, delays and canned replies all use this one spelling, so they refer to the same
// endpoint.
QString detailPath(const QString& assetId)
{
    return QStringLiteral("/native-asset-control/assets/") + assetId + QLatin1Char('/');
}

// The key doubles as the label, and the asset id appears only in the query. A test can therefore
// put one asset's action into another asset's detail. For example, "settings", "/asset_settings/"
// and 42 give the path "/asset_settings/?asset_id=42".
Json actionOf(const char* key, const char* page, const QString& assetId)
{
    return {{"key", key}, {"label", key}, {"path", std::string(page) + "?asset_id=" + assetId.toStdString()}};
}

} // namespace

// Qt Test treats every private slot as a test, except the four set-up and clean-up slots and those
// ending in _data, which supply the rows for the slot of the same name. The class is defined in a
// source file, so its .moc file has to be included at the end.
class AssetSettingsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Valid only between initTestCase() and cleanupTestCase(), because it dereferences the fixture
    // without a check.
    SimulatorFixture& sim() { return *m_fixture; }

    // The clients a load made, and how many of them were closed.
    QList<QPointer<LiveMapApi>> m_clients;
    // Kept beside the pointers because a null QPointer proves only that a client was destroyed,
    // not that it signalled closing first.
    int m_closed = 0;

    // The factory returned here refers to this object and to the harness, so both must outlive the
    // load. The lambda is a coroutine and reaches its captures through the closure, so the closure
    // must also stay alive until the task has finished.
    AssetControlRepositoryFactory watched(AssetControlHarness& harness)
    {
        return [this, inner = harness.factory(), &harness]() -> QCoro::Task<std::unique_ptr<AssetControlRepository>> {
            auto made = inner();
            std::unique_ptr<AssetControlRepository> repository = co_await made;
            // Read after the await, when the inner factory has finished; read any earlier, it
            // could still name the client of a previous load.
            m_clients.append(harness.lastClient);
            // The test object is the context of the connection, so the connection ends when either
            // the client or the test object is destroyed.
            connect(harness.lastClient, &LiveMapApi::closing, this, [this] { ++m_closed; });
            co_return repository;
        };
    }

    /// Every client made was closed and let go.
    bool allClosed() const
    {
        // A QPointer becomes null when its object is destroyed, so one that still points somewhere
        // means a client has outlived its load.
        for (const QPointer<LiveMapApi>& client : m_clients)
            if (client)
                return false;
        // With no clients this is 0 >= 0 and true, which is why the tests that expect a client
        // check the size of m_clients as well.
        return m_closed >= m_clients.size();
    }

    // Builds a complete detail reply for the harness's account. The asset id given here need not
    // be the one requested, and `active` changes nothing but the status code, so a test can break
    // one rule and leave the rest of the reply intact.
    QByteArray detailReply(const AssetControlHarness& harness, const QString& assetId, Json actions, bool active = true)
    {
        const std::string id = assetId.toStdString();
        // The id appears in the item and again in its snapshot. Both come from the same argument,
        // so a reply for another asset still agrees with itself.
        const Json item{{"id", id},
                        {"reference", "TIP-1"},
                        {"name", "Tipper 1"},
                        {"subscription_status", {{"code", active ? "active" : "deactivated"}, {"label", ""}}},
                        {"snapshot", {{"id", id}}}};
        // Each reading has a unit but no value.
        const Json readings{{"engine_hours", {{"unit", "h"}}},
                            {"odometer_km", {{"unit", "km"}}},
                            {"fuel_percent", {{"unit", "%"}}},
                            {"supply_voltage", {{"unit", "V"}}}};
        Json body{{"version", 1},
                  {"website_user_id", harness.websiteUserId.toStdString()},
                  {"item", item},
                  {"readings", readings},
                  {"actions", std::move(actions)}};
        return rawJson(QByteArray::fromStdString(body.dump()));
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    void cleanupTestCase()
    {
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // Also runs before every data row, so a client count of 1 refers to the load of the current
    // row alone.
    void init()
    {
        m_clients.clear();
        m_closed = 0;
    }

    // The simulator outlives each test, so a canned reply, delay or failure left in place could
    // reach the next row.
    void cleanup() { sim().control().clearFaults(); }

    // Each refused row breaks a single rule and otherwise resembles the accepted settings row, so
    // a failing row points to the rule concerned.
    void readsAnActionOnlyForItsOwnPage_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        QTest::newRow("settings") << QByteArray(
            R"({"key":"settings","label":"Settings","path":"/asset_settings/?asset_id=42"})")
                                  << true;
        // The key has no hyphen but its page does, so the page cannot be worked out from the key's
        // spelling.
        QTest::newRow("pre-start") << QByteArray(R"({"key":"prestart","label":"P","path":"/pre-start/?asset_id=42"})")
                                   << true;
        QTest::newRow("another key's page")
            << QByteArray(R"({"key":"settings","label":"S","path":"/map/?asset_id=42"})") << false;
        QTest::newRow("a key outside the four")
            << QByteArray(R"({"key":"delete","label":"D","path":"/asset_settings/?asset_id=42"})") << false;
        QTest::newRow("a second query item")
            << QByteArray(R"({"key":"settings","label":"S","path":"/asset_settings/?asset_id=42&next=/x"})") << false;
        QTest::newRow("a leading zero") << QByteArray(
            R"({"key":"settings","label":"S","path":"/asset_settings/?asset_id=042"})")
                                        << false;
        // 2147483647 is the largest signed 32-bit number, and this id is one above it.
        QTest::newRow("an id beyond 32 bits")
            << QByteArray(R"({"key":"settings","label":"S","path":"/asset_settings/?asset_id=2147483648"})") << false;
        // A path that starts with two slashes is resolved as a host followed by a path, so it
        // would leave the platform even though the page and query look right.
        QTest::newRow("another host") << QByteArray(
            "{\"key\":\"settings\",\"label\":\"S\",\"path\":\"//evil.example/asset_settings/?asset_id=42\"}")
                                      << false;
        const Json longLabel{
            {"key", "settings"}, {"label", std::string(201, 'a')}, {"path", "/asset_settings/?asset_id=42"}};
        QTest::newRow("a label of 201 characters") << encodeJson(longLabel) << false;
    }
    void readsAnActionOnlyForItsOwnPage()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, read);
        try {
            const AssetControlAction action = AssetControlAction::fromJson(decodeJson(json));
            // Reached only when fromJson() did not throw, so a row marked false fails here. The
            // catch does the opposite and fails a row marked true.
            QVERIFY(read);
            QCOMPARE(action.assetId(), QStringLiteral("42"));
        } catch (const std::invalid_argument&) {
            QVERIFY(!read);
        }
    }

    void refusesAnInvalidAssetAtOnce_data()
    {
        QTest::addColumn<QString>("assetId");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-4";
        QTest::newRow("letters") << "12a";
        // A pattern that ends in $ also matches just before a final line feed, so "12\n" would
        // pass a check written that way.
        QTest::newRow("a line feed after it") << "12\n";
    }
    void refusesAnInvalidAssetAtOnce()
    {
        QFETCH(QString, assetId);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        // The callback says that the view is still current, so the id is the only thing left to
        // refuse.
        const auto error = failureOf<AssetControlException>(
            MapAssetSettings::loadAction(assetId, watched(admin), [] { return true; }));
        QCOMPARE(error.message(), QStringLiteral("Choose a valid asset to open its settings."));
        // The id is checked before the factory is called, so a bad id costs no client and no
        // request.
        QCOMPARE(admin.clientsMade, 0);
    }

    void givesTheSettingsActionWhereTheUserMayOpenIt_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("offered");
        QTest::newRow("a superuser") << "admin" << true;
        // A missing right is not an error here: the load finishes normally and returns no action.
        QTest::newRow("a planner") << "planner" << false;
    }
    void givesTheSettingsActionWhereTheUserMayOpenIt()
    {
        QFETCH(QString, username);
        QFETCH(bool, offered);
        AssetControlHarness harness(sim(), username);
        // value(0) gives an empty text for an empty list, so the next line fails cleanly where an
        // index would go out of range.
        const QString assetId = harness.assetsOf(2, 1).value(0);
        QVERIFY(!assetId.isEmpty());
        const std::optional<AssetControlAction> action =
            run(MapAssetSettings::loadAction(assetId, watched(harness), [] { return true; }));
        QCOMPARE(action.has_value(), offered);
        if (offered) {
            QCOMPARE(action->key, QStringLiteral("settings"));
            QCOMPARE(action->path, QStringLiteral("/asset_settings/?asset_id=") + assetId);
        }
        QCOMPARE(sim().control().requestCount(detailPath(assetId)) > 0, true);
        QCOMPARE(m_clients.size(), 1);
        QVERIFY(allClosed());
    }

    void refusesADetailThatBreaksItsRules_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("sentence");
        // Rows 0 to 3 break different rules but end in the same sentence. An empty sentence marks
        // the row in which the load succeeds without an action.
        const QString invalid = QStringLiteral("The server returned invalid asset data. Refresh and try again.");
        QTest::newRow("two settings actions") << 0 << invalid;
        QTest::newRow("an action of another asset") << 1 << invalid;
        QTest::newRow("a map action of an inactive asset") << 2 << invalid;
        QTest::newRow("another asset's detail") << 3 << invalid;
        QTest::newRow("no settings action") << 4 << QString();
        QTest::newRow("forbidden") << 5 << QStringLiteral("You do not have permission to view these assets.");
    }
    void refusesADetailThatBreaksItsRules()
    {
        QFETCH(int, variant);
        QFETCH(QString, sentence);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString assetId = admin.assetsOf(1, 1).value(0);
        // The next number need not belong to an existing asset, since it is used only inside
        // canned replies.
        const QString other = QString::number(assetId.toInt() + 1);
        const Json settings = actionOf("settings", "/asset_settings/", assetId);
        const Json web = actionOf("web", "/asset-control-2/", assetId);
        switch (variant) {
        case 0:
            sim().control().answerRaw(detailPath(assetId), detailReply(admin, assetId, {settings, settings}));
            break;
        case 1:
            sim().control().answerRaw(detailPath(assetId),
                                      detailReply(admin, assetId, {actionOf("settings", "/asset_settings/", other)}));
            break;
        case 2:
            // A valid settings action is included, so the row can fail only because of the map
            // action on an inactive asset.
            sim().control().answerRaw(
                detailPath(assetId), detailReply(admin, assetId, {actionOf("map", "/map/", assetId), settings}, false));
            break;
        case 3:
            // The detail and its action agree with each other; only the difference from the
            // requested asset makes the reply wrong.
            sim().control().answerRaw(detailPath(assetId),
                                      detailReply(admin, other, {actionOf("settings", "/asset_settings/", other)}));
            break;
        case 4:
            sim().control().answerRaw(detailPath(assetId), detailReply(admin, assetId, {web}));
            break;
        default:
            sim().control().failEndpoint(detailPath(assetId), 403);
        }
        auto load = MapAssetSettings::loadAction(assetId, watched(admin), [] { return true; });
        if (sentence.isEmpty()) {
            // The load returns an optional, and an empty one is the expected result here.
            QVERIFY(!run(std::move(load)));
        } else {
            QCOMPARE(failureOf<AssetControlException>(std::move(load)).message(), sentence);
        }
        // Checked for every variant, because a load that throws has to release its client just
        // like one that returns.
        QCOMPARE(m_clients.size(), 1);
        QVERIFY(allClosed());
    }

    void stopsWhenTheFleetViewChangesDuringTheLoad()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString assetId = admin.assetsOf(1, 1).value(0);
        bool current = true;
        sim().control().delayEndpoint(detailPath(assetId), 800);
        // The callback captures `current` by reference, so the load sees the change made below the
        // next time it asks.
        auto pending = start(MapAssetSettings::loadAction(assetId, watched(admin), [&] { return current; }));
        const int before = sim().control().requestCount(detailPath(assetId));
        QVERIFY(waitUntil([&] { return sim().control().requestCount(detailPath(assetId)) > before; }));
        // Flipped while the reply is still held back by the delay, so the view changes between the
        // request and its answer.
        current = false;
        QCOMPARE(pending.failure<AssetControlException>().message(),
                 QStringLiteral("The fleet view changed. Open asset settings again."));
        QVERIFY(allClosed());
        // A view that changed before the client was made makes none.
        const int made = admin.clientsMade;
        QCOMPARE(failureOf<AssetControlException>(
                     MapAssetSettings::loadAction(assetId, watched(admin), [] { return false; }))
                     .message(),
                 QStringLiteral("The fleet view changed. Open asset settings again."));
        // Compared with the earlier count because the first load in this test has already made a
        // client.
        QCOMPARE(admin.clientsMade, made);
    }
};

// Returns a plain QObject, so a caller can run the tests without seeing the class, which is
// defined only in this source file.
std::unique_ptr<QObject> makeAssetSettingsTest()
{
    return std::make_unique<AssetSettingsTest>();
}

} // namespace vantorel

#include "test_map_asset_settings.moc"
