/*
 * Drives an AssetAddressState through configure() and lookup() against a simulated map service,
 * checking both what the line shows and how many requests arrive. init() builds a new simulator
 * for each test and takes a token from its bootstrap reply; cleanup() tears the simulator down. A
 * test that needs a special reply sets it up for one exact path before it configures the line,
 * because configure() with a position and a usable token can start the lookup at once. Answers
 * come asynchronously, so results are awaited with waitUntil, while settlePostedWork gives a stray
 * request the chance to show before a count is compared.
 */
#include "asset_activity_tests.h"

#include "live_map/activity/asset_address.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_bootstrap.h"
#include "live_map/task_runner.h"
#include "sim/sim_control.h"
#include "support/settle_posted_work.h"

#include <QPointF>
#include <QTest>

#include <memory>
#include <optional>

namespace vantorel {

using namespace testing;

namespace {

// Latitude is in x and longitude in y, the order in which the line's text shows them.
const QPointF depot(-27.46789, 153.02345);
const QString placesPrefix = QStringLiteral("/geocoding/v5/mapbox.places/");

// Builds the path whose requests the simulator counts, with longitude first: depot gives
// /geocoding/v5/mapbox.places/153.02345,-27.46789.json. The count is asked for by this exact text,
// so it must match the client's path digit for digit.
QString placesPath(QPointF at)
{
    // Writes the fewest digits that read back as the same double. The default of six significant
    // digits would turn 153.02345 into 153.023, and the path would match no request.
    const auto shortest = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    return placesPrefix + shortest(at.y()) + u',' + shortest(at.x()) + QStringLiteral(".json");
}

} // namespace

/// The selected asset's address line against the simulator's map service.
class AssetAddressTest : public QObject
{
    Q_OBJECT

    std::optional<DispatchOnSimulator> m_sim;
    QString m_token;

    sim::SimControl& control() { return m_sim->fixture.control(); }

    // The lines are locals of the test functions, so they are gone before cleanup() resets m_sim,
    // whose clock and origin they were given.
    std::unique_ptr<AssetAddressState> line()
    {
        return std::make_unique<AssetAddressState>(m_sim->client.clock, QUrl(m_sim->fixture.origin()));
    }

private slots:
    void init()
    {
        m_sim.emplace();
        m_token = run(m_sim->client.api->bootstrap({})).mapboxToken;
        // A failed check in init() makes Qt Test skip the test function, so a wrong token shows
        // here and not as a failed lookup later.
        QVERIFY(m_token.startsWith(QStringLiteral("pk.")));
    }

    void cleanup() { m_sim.reset(); }

    void findsTheStreetAddress()
    {
        const auto address = line();
        address->configure(QStringLiteral("7"), depot, m_token);
        // The lookup counts as running as soon as configure() returns; until the address arrives
        // the text is the position to five decimals.
        QVERIFY(address->loading());
        QCOMPARE(address->text(), QStringLiteral("-27.46789, 153.02345"));
        QVERIFY(waitUntil([&] { return !address->loading(); }));
        QVERIFY2(address->address(), "no address");
        QVERIFY(address->text().endsWith(QStringLiteral("Brisbane QLD 4000, Australia")));
        QCOMPARE(address->buttonTooltip(), QStringLiteral("Refresh address"));
        QCOMPARE(control().requestCount(placesPath(depot)), 1);
        // The same configuration again asks nothing.
        address->configure(QStringLiteral("7"), depot, m_token);
        settlePostedWork();
        QCOMPARE(control().requestCount(placesPath(depot)), 1);
    }

    // A coordinate's line is known by the coordinate to six decimals: a move within the sixth
    // keeps the line but drops its address until asked again; a move beyond it is a new line
    // that looks its address up at once.
    void coordinateLines_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<bool>("sameLine");
        QTest::newRow("within the sixth decimal") << 12.3456784 << true;
        QTest::newRow("beyond it") << 12.3457 << false;
    }

    void coordinateLines()
    {
        QFETCH(double, latitude);
        QFETCH(bool, sameLine);
        const QPointF first(12.3456781, 45.6);
        // 12.3456781 is cut to 12.345678 at six decimals, and so is 12.3456784, while 12.3457
        // becomes 12.345700. The key joins the two numbers with a comma, the asset id with a
        // hyphen.
        QCOMPARE(coordinate_address::key(first.x(), first.y()), QStringLiteral("coord-12.345678,45.600000"));
        QCOMPARE(coordinate_address::assetId(first.x(), first.y()), QStringLiteral("coord-12.345678-45.600000"));
        QCOMPARE(coordinate_address::key(latitude, 45.6) == coordinate_address::key(first.x(), first.y()), sameLine);

        const auto address = line();
        coordinate_address::configure(*address, first.x(), first.y(), m_token);
        QVERIFY(waitUntil([&] { return !address->loading(); }));
        QVERIFY2(address->address(), "no address");
        const QPointF moved(latitude, 45.6);
        if (sameLine) {
            // The host keeps the line of the same key and hands it the new coordinate.
            coordinate_address::configure(*address, moved.x(), moved.y(), m_token);
            // Even a move too small to change the key drops the address, since it was found for
            // another coordinate. The shown text does not reveal the move: 12.3456784 is 12.34568
            // at five decimals.
            QVERIFY(!address->address());
            QVERIFY(!address->loading());
            QCOMPARE(address->text(), QStringLiteral("12.34568, 45.60000"));
            QCOMPARE(address->buttonTooltip(), QStringLiteral("Update address"));
            settlePostedWork();
            // The path carries all digits of the latitude, so the first lookup, made for
            // 12.3456781, is not counted here.
            QCOMPARE(control().requestCount(placesPath(moved)), 0);
            return;
        }
        // A different key means a separate line object, and a new object looks up without being
        // asked.
        const auto another = line();
        coordinate_address::configure(*another, moved.x(), moved.y(), m_token);
        QVERIFY(another->loading());
        QVERIFY(waitUntil([&] { return !another->loading(); }));
        QVERIFY(another->address());
        QCOMPARE(control().requestCount(placesPath(moved)), 1);
    }

    void noPositionAsksNothing()
    {
        const auto address = line();
        address->configure(QStringLiteral("7"), std::nullopt, m_token);
        address->configure(QStringLiteral("7"), std::nullopt, m_token);
        // Even an explicit lookup() starts nothing without a position, and configuring the same
        // empty position twice changes nothing.
        address->lookup();
        QCOMPARE(address->text(), QStringLiteral("GPS position unavailable"));
        QVERIFY(!address->hasPosition());
        QVERIFY(!address->loading());
    }

    void unusableAnswers_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("a secret token asks nothing") << "sk.abc" << QByteArray();
        // The right prefix is not enough: a control character further on also keeps the token from
        // being used.
        QTest::newRow("a public token with a line feed asks nothing") << "pk.abc\n" << QByteArray();
        QTest::newRow("no features") << "" << QByteArray(R"({"features":[]})");
        QTest::newRow("a blank place name") << "" << QByteArray(R"({"features":[{"place_name":"   "}]})");
        QTest::newRow("a place name that is no text") << "" << QByteArray(R"({"features":[{"place_name":12}]})");
    }

    void unusableAnswers()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, raw);
        // Rows with a body replace the simulator's answer for the depot; rows without one test the
        // token alone and expect no request. Content-Length is taken from the body, so the reply
        // is complete HTTP and only its content is unusable.
        if (!raw.isEmpty())
            control().answerRaw(placesPath(depot), "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                                       + QByteArray::number(raw.size()) + "\r\nConnection: close\r\n\r\n" + raw);
        const auto address = line();
        address->configure(QStringLiteral("7"), depot, token.isEmpty() ? m_token : token);
        QVERIFY(waitUntil([&] { return !address->loading(); }));
        // A refused token and an unusable answer end alike: failed, with the coordinates still
        // shown and a retry offered.
        QVERIFY(address->failed());
        QCOMPARE(address->text(), QStringLiteral("-27.46789, 153.02345"));
        QCOMPARE(address->buttonTooltip(), QStringLiteral("Retry address lookup"));
        QCOMPARE(control().requestCount(placesPath(depot)), raw.isEmpty() ? 0 : 1);
    }

    // A body that never ends is given up once 1 MiB has come in, not at the 15 s limit
    // (virtual time stands still here).
    void endlessBodyIsCut()
    {
        control().answerEndless(placesPath(depot));
        // Taken before the lookup starts, so that the last check sees a rise of exactly one.
        const int cut = control().bodiesCutShort();
        const auto address = line();
        address->configure(QStringLiteral("7"), depot, m_token);
        QVERIFY(waitUntil([&] { return !address->loading(); }, 10000));
        QVERIFY(address->failed());
        // The line's failure and the simulator's count of cut bodies are seen on different sides
        // of the connection, so the count gets a wait of its own.
        QVERIFY(waitUntil([&] { return control().bodiesCutShort() == cut + 1; }, 5000));
    }

    // A line removed during its lookup aborts it; nothing of it comes back.
    void removedDuringLookup()
    {
        control().stallReply(placesPath(depot));
        auto address = line();
        address->configure(QStringLiteral("7"), depot, m_token);
        // The line may be removed only once its request has arrived; earlier, the test would not
        // cover a lookup that is waiting for its reply.
        QVERIFY(waitUntil([&] { return control().requestCount(placesPath(depot)) == 1; }));
        address.reset();
        settlePostedWork();
        QCOMPARE(control().requestCount(placesPath(depot)), 1);
    }

    // A move of the same asset during a lookup aborts it and waits for the button; another
    // asset looks up at once.
    void changesWhileLooking()
    {
        // Only the depot's path is stalled. Requests for the moved position are answered normally,
        // which the rest of the test needs.
        control().stallReply(placesPath(depot));
        const auto address = line();
        address->configure(QStringLiteral("7"), depot, m_token);
        QVERIFY(address->loading());
        QVERIFY(waitUntil([&] { return control().requestCount(placesPath(depot)) == 1; }));
        const QPointF moved(-27.5, 153.1);
        address->configure(QStringLiteral("7"), moved, m_token);
        QVERIFY(!address->loading());
        QCOMPARE(address->text(), QStringLiteral("-27.50000, 153.10000"));
        QCOMPARE(address->buttonTooltip(), QStringLiteral("Update address"));
        settlePostedWork();
        QCOMPARE(control().requestCount(placesPath(moved)), 0);
        address->lookup();
        QVERIFY(waitUntil([&] { return address->address().has_value(); }));
        address->configure(QStringLiteral("8"), moved, m_token);
        QVERIFY(address->loading());
        QVERIFY(!address->address());
        // Two requests for one position: the first came from lookup() for asset 7, the second from
        // configuring asset 8. The address found for one asset is not reused for another at the
        // same place.
        QVERIFY(waitUntil([&] { return control().requestCount(placesPath(moved)) == 2 && !address->loading(); }));
        QVERIFY(address->address());
    }
};

// The caller owns the test object and sees it only as a QObject.
std::unique_ptr<QObject> makeAssetAddressTest()
{
    return std::make_unique<AssetAddressTest>();
}

} // namespace vantorel

#include "test_asset_address.moc"
