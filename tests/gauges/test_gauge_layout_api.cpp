/*
 * Runs the gauge layout fetch, save and reset calls against a simulated server and checks both the
 * layout that comes back and, in places, the request that went out. One SimulatorFixture is shared
 * by the whole class, so a test that saves a layout also has to reset it. A draft is not sent as
 * it stands: savedForm turns it into the form for its scope, and for that it needs the document
 * fetched just before. Calls that should succeed are driven with run, and those that should fail
 * go to failureOf, which hands back the exception to check.
 */
#include "gauges_tests.h"

#include "../live_map/sim_harness.h"
#include "../live_map/task_runner.h"

#include "config.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/gauges/gauge_layout_api.h"

#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

const QString readPath = QStringLiteral("/gauges/layout/");
const QString savePath = QStringLiteral("/gauges/layout/save/");
const QString resetPath = QStringLiteral("/gauges/layout/reset/");

// The order of the braces becomes the order of the pins, and an omitted second argument means that
// nothing is hidden.
GaugeLayout pinned(std::initializer_list<GaugePin> pins, QStringList hidden = {})
{
    return GaugeLayout{QList<GaugePin>(pins), std::move(hidden)};
}

} // namespace

// Defined in a .cpp with Q_OBJECT, so the .moc include at the end has to stay. Qt Test finds the
// private slots by name and pairs each function with the one of the same name plus _data.
class GaugeLayoutApiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Dereferences without a check, so it may be used only between initTestCase and
    // cleanupTestCase.
    SimulatorFixture& sim() { return *m_fixture; }

    // Gives the id as text because the layout calls take it that way. The index must lie within
    // the client's list of assets.
    QString assetOf(int clientId, int index = 0)
    {
        return QString::number(sim().control().assetIdsOfClient(clientId).at(index));
    }

    GaugeLayoutDocument read(SimClient& client, const QString& assetId)
    {
        return run(gauge_layout_api::fetch(*client.api, {}, assetId));
    }

    // Reads again on every call, because the form that is sent depends on the document as it is
    // now, not as it was before an earlier save.
    void save(SimClient& client, GaugeLayoutScope scope, const QString& assetId, const GaugeLayout& draft)
    {
        const GaugeLayoutDocument before = read(client, assetId);
        run(gauge_layout_api::save(*client.api, {}, scope, assetId, gauge_layout_api::savedForm(draft, before, scope)));
    }

    // Clears the scopes this account may write, judged by a freshly fetched document. A reset
    // without the right is answered with 403, so the shared and client scopes are added only when
    // the document grants them: dispatch resets three scopes, admin four.
    void resetAll(SimClient& client, const QString& assetId)
    {
        const GaugeLayoutDocument document = read(client, assetId);
        QList<GaugeLayoutScope> scopes{GaugeLayoutScope::userAsset, GaugeLayoutScope::user};
        if (document.canWriteShared)
            scopes.append(GaugeLayoutScope::sharedAsset);
        if (document.canWriteClient)
            scopes.append(GaugeLayoutScope::client);
        for (const GaugeLayoutScope scope : scopes)
            run(gauge_layout_api::reset(*client.api, {}, scope, assetId));
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    void cleanupTestCase()
    {
        // The overrides are set through a static function and are not tied to the fixture's
        // lifetime, so they are cleared here, before the simulator is destroyed.
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // Qt Test calls this after each data row, not just after each function, so faults set up for
    // one row do not reach the next.
    void cleanup() { sim().control().clearFaults(); }

    // Each account may write its own scopes; the shared and client scopes need their rights,
    // and a refused write changes nothing.
    void saveAndResetInEveryScope_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("allowed");
        // Account, right to the shared scope, right to the client scope. With four scopes each
        // this makes twelve rows, three of them refused: dispatch on client, and planner on
        // shared_asset and client.
        const QList<std::tuple<const char*, bool, bool>> accounts{
            {"admin", true, true}, {"dispatch", true, false}, {"planner", false, false}};
        for (const auto& [account, shared, client] : accounts) {
            const auto row = [&](const char* scope, bool allowed) {
                // The temporary behind qPrintable lasts only for this statement, which is enough
                // because newRow copies the tag.
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(account), QLatin1String(scope))))
                    << QString::fromLatin1(account) << QString::fromLatin1(scope) << allowed;
            };
            row("user_asset", true);
            row("user", true);
            row("shared_asset", shared);
            row("client", client);
        }
    }
    void saveAndResetInEveryScope()
    {
        QFETCH(QString, account);
        QFETCH(QString, scope);
        QFETCH(bool, allowed);
        SimClient client(sim(), account);
        // planner works on an asset of client 2, the other accounts on one of client 1, and the
        // client name checked below follows the same split.
        const bool ofClient2 = account == QLatin1String("planner");
        const QString assetId = assetOf(ofClient2 ? 2 : 1);
        // Dereferencing is fine for the four scope names in the data rows; a new row must use a
        // name the parser knows.
        const GaugeLayoutScope where = *parseGaugeLayoutScope(scope);
        const GaugeLayout draft = pinned({{QStringLiteral("Engine RPM"), GaugeSize::large}}, {QStringLiteral("VIN")});

        // Serves three purposes: it shows the rights, it is what savedForm measures the draft
        // against, and it is the state expected after a refusal or a reset. The last one holds
        // only if the row starts with nothing saved in its scope.
        const GaugeLayoutDocument before = read(client, assetId);
        // The right announced in the document must agree with how the server answers the write
        // further down.
        if (where == GaugeLayoutScope::sharedAsset)
            QCOMPARE(before.canWriteShared, allowed);
        if (where == GaugeLayoutScope::client)
            QCOMPARE(before.canWriteClient, allowed);
        QCOMPARE(before.clientName,
                 std::optional<QString>(ofClient2 ? QStringLiteral("Redgum Earthmoving")
                                                  : QStringLiteral("Harbourline Civil")));
        // Kept in a variable because the row decides who consumes it: failureOf when the write is
        // refused, run when it is allowed. Either way it is moved from once.
        auto saving =
            gauge_layout_api::save(*client.api, {}, where, assetId, gauge_layout_api::savedForm(draft, before, where));
        if (!allowed) {
            QCOMPARE(failureOf<LiveMapException>(std::move(saving)).statusCode(), std::optional<int>(403));
            // Read between the two refused writes, so a save that answered 403 but still stored
            // the draft would show up here.
            QCOMPARE(read(client, assetId).resolved, before.resolved);
            QCOMPARE(failureOf<LiveMapException>(gauge_layout_api::reset(*client.api, {}, where, assetId)).statusCode(),
                     std::optional<int>(403));
            return;
        }
        run(std::move(saving));
        // The draft can be the resolved layout only while no scope that outranks this one holds a
        // layout, so the reset below matters to the following rows too.
        QCOMPARE(read(client, assetId).resolved, draft);
        run(gauge_layout_api::reset(*client.api, {}, where, assetId));
        QCOMPARE(read(client, assetId).resolved, before.resolved);
    }

    // The per-asset layout is a delta: it keeps applying over the baseline it was measured
    // against when that baseline changes later.
    void ownLayoutFollowsTheDefaultItWasMeasuredAgainst()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // The second asset of client 1; the other tests use the first one.
        const QString assetId = assetOf(1, 1);
        // Starts from empty scopes, since a leftover layout would change the baseline the delta is
        // measured against.
        resetAll(client, assetId);
        save(client, GaugeLayoutScope::user, assetId,
             pinned(
                 {{QStringLiteral("Fuel Level"), GaugeSize::small}, {QStringLiteral("Engine RPM"), GaugeSize::small}}));
        // The same order with one size changed goes out as that size alone.
        const GaugeLayout own =
            pinned({{QStringLiteral("Fuel Level"), GaugeSize::large}, {QStringLiteral("Engine RPM"), GaugeSize::small}},
                   {QStringLiteral("VIN")});
        save(client, GaugeLayoutScope::userAsset, assetId, own);
        const Json sent = Json::parse(sim().control().lastRequest(savePath).body.toStdString())["layout"];
        // Measured against the user's default, Fuel Level went from small to large and VIN became
        // hidden. Engine RPM stays small and the order is unchanged, so neither is sent. The
        // comparison is of text, so key order and spacing count as well.
        QCOMPARE(QString::fromStdString(sent.dump()),
                 QStringLiteral(R"({"hide_add":["VIN"],"size":{"Fuel Level":"lg"},"v":1})"));
        QCOMPARE(read(client, assetId).resolved, own);

        // Everyone's layout does not outrank the user's own.
        SimClient admin(sim(), QStringLiteral("admin"));
        save(admin, GaugeLayoutScope::sharedAsset, assetId,
             pinned({{QStringLiteral("Engine Temperature"), GaugeSize::medium}}));
        QCOMPARE(read(client, assetId).resolved, own);

        // Without the user's default the delta lies over the shared layout.
        run(gauge_layout_api::reset(*client.api, {}, GaugeLayoutScope::user, assetId));
        const GaugeLayoutDocument document = read(client, assetId);
        QCOMPARE(document.assetBaseline(), pinned({{QStringLiteral("Engine Temperature"), GaugeSize::medium}}));
        // The delta holds a size for Fuel Level and a hidden VIN. The shared layout does not pin
        // Fuel Level, so that size adds no pin, while VIN is still hidden.
        QCOMPARE(document.resolved,
                 pinned({{QStringLiteral("Engine Temperature"), GaugeSize::medium}}, {QStringLiteral("VIN")}));
        resetAll(admin, assetId);
        resetAll(client, assetId);
    }

    void writesAreRefusedWithoutOk_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("sentence");
        // The type matters as well as the value: false, the text "true" and a missing field must
        // each end in an error, with a sentence that names the failed action.
        QTest::newRow("save answered ok false")
            << true << QByteArray(R"({"ok":false})") << "Could not save gauge settings.";
        QTest::newRow("save answered ok as text")
            << true << QByteArray(R"({"ok":"true"})") << "Could not save gauge settings.";
        QTest::newRow("reset answered without ok") << false << QByteArray(R"({})") << "Could not reset gauge settings.";
    }
    void writesAreRefusedWithoutOk()
    {
        QFETCH(bool, saving);
        QFETCH(QByteArray, reply);
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString assetId = assetOf(1);
        // Load the bootstrap first so that only the write meets the raw answer.
        run(client.api->bootstrap({}));
        sim().control().answerRaw(saving ? savePath : resetPath, rawJson(reply));
        // The empty layout is sent directly, without savedForm, because the answer is fixed
        // beforehand and the content of the body plays no part.
        const LiveMapException failure = saving
            ? failureOf<LiveMapException>(
                gauge_layout_api::save(*client.api, {}, GaugeLayoutScope::user, assetId, GaugeLayout{}.toJson()))
            : failureOf<LiveMapException>(gauge_layout_api::reset(*client.api, {}, GaugeLayoutScope::user, assetId));
        QTEST(failure.message(), "sentence");
    }

    // The asset id goes into the query and the body; a line end after it is refused before
    // anything is sent.
    void assetIdsWithALineEndAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        // In QRegularExpression a closing $ also matches before a final line feed, so a digit
        // check written that way would accept this id.
        QTest::newRow("trailing line feed") << QStringLiteral("12\n");
        QTest::newRow("trailing carriage return") << QStringLiteral("12\r");
        QTest::newRow("not digits") << QStringLiteral("12a");
    }
    void assetIdsWithALineEndAreRefused()
    {
        QFETCH(QString, id);
        SimClient client(sim(), QStringLiteral("dispatch"));
        // The simulator is shared and its counters keep running, so the counts are noted first and
        // compared afterwards instead of being expected to be zero.
        const int reads = sim().control().requestCount(readPath);
        const int resets = sim().control().requestCount(resetPath);
        // The error names the offending argument, which tells this refusal apart from one for
        // another argument.
        QCOMPARE(failureOf<LiveMapArgumentError>(gauge_layout_api::fetch(*client.api, {}, id)).name(),
                 QStringLiteral("assetId"));
        QCOMPARE(failureOf<LiveMapArgumentError>(gauge_layout_api::reset(*client.api, {}, GaugeLayoutScope::user, id))
                     .name(),
                 QStringLiteral("assetId"));
        QCOMPARE(sim().control().requestCount(readPath), reads);
        QCOMPARE(sim().control().requestCount(resetPath), resets);
    }
};

// The caller owns the object and sees it as a plain QObject, which is all that QTest::qExec needs.
std::unique_ptr<QObject> makeGaugeLayoutApiTest()
{
    return std::make_unique<GaugeLayoutApiTest>();
}

} // namespace vantorel

#include "test_gauge_layout_api.moc"
