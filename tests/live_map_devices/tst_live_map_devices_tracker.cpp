/*
 * Runs the tracker reading code against a simulated server and checks what it returns, what it
 * refuses and which requests it sends. One simulator serves the whole run; the first slot picks a
 * tracked and an untracked asset from it, and faults are cleared before each test. Tests of a
 * single read go through fetch(), which builds a reader for one asset and one expected user, while
 * the loader test drives the object that decides when to read. Checks of ids, onclick text, page
 * text and column layout call the code directly and await no answer.
 */
#include "live_map/devices/asset_tracker_api.h"
#include "live_map/devices/asset_tracker_details.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/sim_control.h"

#include <QCoreApplication>
#include <QTest>

namespace vantorel {

using testing::SimClient;
using testing::SimulatorFixture;

namespace {

// The asset carries an id and a name but no serial number or IMEI, so values found in the details
// cannot have come from this object.
LiveMapAsset assetWithId(const QString& id)
{
    return LiveMapAsset::fromJson(id, Json{{"name", "Asset " + id.toStdString()}});
}

// The single sentence that each forged reply in refusesWhatIsNotThisAssetsPage must end in,
// whichever check refused it.
QString unexpectedSentence()
{
    return tracker_text::unexpected.toString();
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the ending then runs once per row.
class TrackerDetailsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_sim;
    // Asset ids as decimal text, chosen in initTestCase. Where several assets of a kind exist, the
    // last one listed is kept.
    QString m_tracked;
    QString m_untracked;

    // The reader lives in this coroutine's frame, so it stays alive until the awaited fetch ends.
    // The client is held by reference and must outlive the task. User "2" is the account that the
    // default session's profile is expected to name; std::nullopt leaves out that comparison.
    QCoro::Task<AssetTrackerDetails> fetch(SimClient& client, const QString& assetId,
                                           std::optional<QString> userId = QStringLiteral("2"), bool sim = false,
                                           std::function<bool()> active = [] { return true; })
    {
        NativeAssetTrackerApi api(*client.api, assetWithId(assetId), std::move(userId), std::move(active), sim);
        co_return co_await api.fetch();
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        for (int id : m_sim->control().assetIdsOfClient(1)) {
            // The search includes the quotation marks, so the word counts only as a complete JSON
            // string and not as part of a longer one.
            const bool untracked = m_sim->control().assetJson(id).contains("\"no_tracker\"");
            (untracked ? m_untracked : m_tracked) = QString::number(id);
        }
        // A failure here makes QtTest skip the tests, which would otherwise ask for an asset with
        // an empty id.
        QVERIFY(!m_tracked.isEmpty() && !m_untracked.isEmpty());
    }

    // QtTest calls this before each data row too, not just before each test, so a fault set for
    // one row is cleared before the next.
    void init() { m_sim->control().clearFaults(); }
    void cleanupTestCase() { m_sim.reset(); }

    // The values stand as the asset's own record has them; the SIM block is read only when asked.
    void readsTheTrackerDetails_data()
    {
        QTest::addColumn<bool>("sim");
        QTest::addColumn<bool>("ownerChecked");
        QTest::newRow("plain, owner checked") << false << true;
        QTest::newRow("with SIM, owner checked") << true << true;
        QTest::newRow("no expected user") << false << false;
    }

    void readsTheTrackerDetails()
    {
        QFETCH(bool, sim);
        QFETCH(bool, ownerChecked);
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        // The simulator's counters run on across tests, so the count is taken before the read and
        // compared as a difference.
        const int profiles = m_sim->control().requestCount(QStringLiteral("/profile/"));
        const AssetTrackerDetails details = testing::run(
            fetch(client, m_tracked, ownerChecked ? std::optional<QString>(QStringLiteral("2")) : std::nullopt, sim));
        const Json record = Json::parse(m_sim->control().assetJson(m_tracked.toInt()).toStdString());
        QCOMPARE(details.serialNumber, QString::fromStdString(record.at("serial_number").get<std::string>()));
        QCOMPARE(details.imei, QString::fromStdString(record.at("imei").get<std::string>()));
        // The two comparisons above would also hold if both sides were empty; this rules that out.
        QVERIFY(!details.serialNumber.isEmpty() && !details.imei.isEmpty());
        QCOMPARE(details.trackerType, QStringLiteral("VT-4G"));
        QVERIFY(details.shareAvailable);
        // The optionals tell whether the SIM block was read at all: they are set exactly when the
        // row asked for it.
        QCOMPARE(details.simIccid.has_value(), sim);
        QCOMPARE(details.simPhoneNumber.has_value(), sim);
        if (sim) {
            QVERIFY(details.simIccid->startsWith(QStringLiteral("8961")));
            // "No number" is the page's placeholder.
            QCOMPARE(*details.simPhoneNumber, QString());
        }
        // Checking the owner costs exactly one profile request; with no expected user there is
        // none.
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/profile/")), profiles + (ownerChecked ? 1 : 0));
        // The count of IMEI values must be asked for this one asset in any status. A wider scope
        // would bring values of other assets into the answer.
        const auto list = m_sim->control().lastRequest(QStringLiteral("/asset-control-2/copy-list/"));
        QCOMPARE(list.query.queryItemValue(QStringLiteral("id")), m_tracked);
        QCOMPARE(list.query.queryItemValue(QStringLiteral("scope")), QStringLiteral("asset"));
        QCOMPARE(list.query.queryItemValue(QStringLiteral("status")), QStringLiteral("all"));
        QCOMPARE(list.query.queryItemValue(QStringLiteral("field")), QStringLiteral("imei"));
    }

    // A tag without a tracker has nothing to show and nothing to share.
    void anUntrackedAssetOffersNoShare()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        const AssetTrackerDetails details = testing::run(fetch(client, m_untracked));
        // The read succeeds with a default value: a missing tracker is an ordinary result, not a
        // failure.
        QCOMPARE(details, AssetTrackerDetails{});
    }

    // The profile names another user: nothing of the asset is asked.
    void anotherAccountReadsNothing()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        // An unchanged count of page requests shows that the account is compared before the
        // asset's page is fetched, not after.
        const int pages = m_sim->control().requestCount(QStringLiteral("/asset-control-2/asset-detail/"));
        const auto failure = testing::failureOf<LiveMapException>(fetch(client, m_tracked, QStringLiteral("3")));
        QCOMPARE(failure.message(), tracker_text::accountChanged.toString());
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/asset-control-2/asset-detail/")), pages);
    }

    void refusesWhatIsNotThisAssetsPage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        const auto page = [](const QString& body) { return testing::rawHtml(body); };
        const QString serial = QStringLiteral("<div class=\"ac2-asset__serial\"><span title=\"Tracker serial number\">"
                                              "VT1</span></div>");
        // The %1 in these bodies is replaced by the tracked asset's id when the test runs. Here
        // both blocks carry the right id, and the page is still refused because it must hold
        // exactly one.
        QTest::newRow("two assets") << "/asset-control-2/asset-detail/"
                                    << page(QStringLiteral("<div class=\"ac2-asset\" data-asset-id=\"%1\"></div>"
                                                           "<div class=\"ac2-asset\" data-asset-id=\"%1\"></div>"));
        // For asset 12 the page names 112. The right id is contained in it, so a comparison by
        // substring or ending would wrongly accept the page.
        QTest::newRow("another asset") << "/asset-control-2/asset-detail/"
                                       << page(QStringLiteral("<div class=\"ac2-asset\" data-asset-id=\"1%1\"></div>"));
        QTest::newRow("no asset") << "/asset-control-2/asset-detail/" << page(QStringLiteral("<p>Signed out</p>"));
        // The same serial number stands twice. Even equal duplicates are refused rather than the
        // first being taken.
        QTest::newRow("a value twice")
            << "/asset-control-2/asset-detail/"
            << page(QStringLiteral("<div class=\"ac2-asset\" data-asset-id=\"%1\">") + serial + serial
                    + QStringLiteral("</div>"));
        // 601 characters is one more than the 600 that pageTextCleansValues shows being kept
        // whole. The value is refused, not cut short.
        QTest::newRow("a value too long")
            << "/asset-control-2/asset-detail/"
            << page(QStringLiteral("<div class=\"ac2-asset\" data-asset-id=\"%1\"><div class=\"ac2-asset__serial\">"
                                   "<span title=\"Tracker type\">")
                    + QString(601, QLatin1Char('x')) + QStringLiteral("</span></div></div>"));
        // The question was about one asset, so a total of 2 cannot be its answer.
        QTest::newRow("two assets counted") << "/asset-control-2/copy-list/"
                                            << testing::rawJson(R"({"field":"imei","total":2,"missing":0,"values":["1","2"]})");
        QTest::newRow("another field") << "/asset-control-2/copy-list/"
                                       << testing::rawJson(R"({"field":"vin","total":1,"missing":0,"values":["1"]})");
        // With a total of 1 and 1 missing there should be no value left, yet one is listed.
        QTest::newRow("missing does not add up")
            << "/asset-control-2/copy-list/" << testing::rawJson(R"({"field":"imei","total":1,"missing":1,"values":["1"]})");
        // The numbers agree, but the total is a JSON string; text is not converted to a number.
        QTest::newRow("total as text") << "/asset-control-2/copy-list/"
                                       << testing::rawJson(R"({"field":"imei","total":"1","missing":0,"values":["1"]})");
        QTest::newRow("a number for a value")
            << "/asset-control-2/copy-list/" << testing::rawJson(R"({"field":"imei","total":1,"missing":0,"values":[35]})");
        // pageText turns N/A into empty text, so this reply claims nothing is missing while its
        // one value amounts to nothing.
        QTest::newRow("a placeholder for a value")
            << "/asset-control-2/copy-list/"
            << testing::rawJson(R"({"field":"imei","total":1,"missing":0,"values":[" N/A "]})");
    }

    void refusesWhatIsNotThisAssetsPage()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        // For id 12, "1%1" becomes "112" and a plain "%1" becomes "12". The JSON replies hold no
        // marker and go out as written.
        m_sim->control().answerRaw(path, reply.replace("%1", m_tracked.toUtf8()));
        const auto failure = testing::failureOf<LiveMapException>(fetch(client, m_tracked));
        QCOMPARE(failure.message(), unexpectedSentence());
        // This holds for the "Signed out" page as well: a page without the asset is unexpected
        // content and does not by itself send the user to sign in.
        QVERIFY(!failure.needsSignIn());
    }

    // A caller that stopped wanting the answer gets no value; a signed-out session asks for sign-in.
    void staleOrSignedOutGetsNoDetails()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        bool wanted = true;
        // The flag is captured by reference and turns false once the task has started, so asking
        // it just once at the start would not be enough.
        auto pending = testing::start(fetch(client, m_tracked, QStringLiteral("2"), false, [&] { return wanted; }));
        wanted = false;
        QCOMPARE(pending.failure<LiveMapException>().message(), tracker_text::changed.toString());

        // The session is removed after the first task has ended, so the two failures cannot be
        // mixed up.
        client.session.value.reset();
        const auto signedOut = testing::failureOf<LiveMapException>(fetch(client, m_tracked));
        QCOMPARE(signedOut.message(), tracker_text::signIn.toString());
        QVERIFY(signedOut.needsSignIn());
    }

    // Read once the inspector shows, kept across a position update, forgotten when hidden or in
    // the background and read afresh after; an answer to a question gone stale never lands.
    void loaderReadsWhileShown()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        // Declared before the support object, whose callback writes to it, so it is destroyed
        // after it.
        QStringList reported;
        AssetTrackerSupport support([&](const LiveMapException& e) { reported.append(e.message()); });
        const LiveMapAsset asset = LiveMapAsset::fromJson(
            m_tracked, Json::parse(m_sim->control().assetJson(m_tracked.toInt()).toStdString()));
        const QString pagePath = QStringLiteral("/asset-control-2/asset-detail/");
        const int pages = m_sim->control().requestCount(pagePath);
        support.setInputs(client.api.get(), asset, false, QStringLiteral("2"));
        // Inputs alone start nothing; the loader also has to be visible.
        QVERIFY(!support.loading());

        // Shown and at once hidden and shown again: only the second question reaches the page.
        support.setVisible(true);
        QVERIFY(support.loading());
        support.setVisible(false);
        QVERIFY(!support.loading());
        support.setVisible(true);
        QVERIFY(testing::waitUntil([&] { return support.hasDetails(); }));
        QVERIFY(support.shareAvailable());
        QVERIFY(!support.loading());
        // One page request for two showings: the question dropped by hiding never got as far as
        // the page.
        QCOMPARE(m_sim->control().requestCount(pagePath), pages + 1);
        QCOMPARE(support.cells().size(), 3);
        QCOMPARE(support.cells().at(1).toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Tracker IMEI number"));

        // A new asset value with another speed arrives. The checks follow without running the
        // event loop, so the details may not even vanish for a moment.
        support.setInputs(client.api.get(), asset.merge(Json{{"speed", 42}}), false, QStringLiteral("2"));
        QVERIFY(support.hasDetails());
        QVERIFY(!support.loading());

        support.setForeground(false);
        // Going to the background clears the details within the call, not at some later turn of
        // the event loop.
        QVERIFY(!support.hasDetails());
        QVERIFY(!support.shareAvailable());
        support.setForeground(true);
        QVERIFY(testing::waitUntil([&] { return support.hasDetails(); }));
        // The second page request belongs to the return to the foreground, which also shows that
        // the speed update made none.
        QCOMPARE(m_sim->control().requestCount(pagePath), pages + 2);

        // With the SIM switch the two SIM cells follow; "No number" reads as not available.
        support.setInputs(client.api.get(), asset, true, QStringLiteral("2"));
        // If the old details stayed when the SIM switch is turned on, this wait would end at once
        // and the count below would still be 3.
        QVERIFY(testing::waitUntil([&] { return support.hasDetails(); }));
        QCOMPARE(support.cells().size(), 5);
        QCOMPARE(support.cells().at(4).toMap().value(QStringLiteral("value")).toString(),
                 AssetTrackerSupport::notAvailable);
        QVERIFY(reported.isEmpty());

        // Another user's session is refused and reported; no client at all is a plain failure.
        support.setInputs(client.api.get(), asset, false, QStringLiteral("3"));
        QVERIFY(testing::waitUntil([&] { return !support.loading(); }));
        QCOMPARE(support.error(), tracker_text::accountChanged.toString());
        // Exactly one entry: the sentence is shown in error() and also handed to the callback
        // once.
        QCOMPARE(reported, QStringList{tracker_text::accountChanged.toString()});
        support.setInputs(nullptr, asset, false, QStringLiteral("2"));
        QVERIFY(testing::waitUntil([&] { return !support.loading(); }));
        QCOMPARE(support.error(), tracker_text::couldNotLoad.toString());
        // Still one entry. The missing client sets error() but is not passed to the callback.
        QCOMPARE(reported.size(), 1);
    }

    void refusesMalformedIds_data()
    {
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("accepted");
        // 2147483647 is the largest signed 32-bit number and is accepted; 2147483648, one more, is
        // refused for assets and users alike.
        QTest::newRow("largest") << "2147483647" << "2" << true;
        QTest::newRow("asset too large") << "2147483648" << "2" << false;
        QTest::newRow("asset leading zero") << "012" << "2" << false;
        QTest::newRow("user leading zero") << "12" << "02" << false;
        QTest::newRow("user too large") << "12" << "2147483648" << false;
        // In many regular expression dialects $ also matches before a final line feed, so a
        // pattern closed with $ could let this id through.
        QTest::newRow("user with a line feed") << "12" << "2\n" << false;
    }

    void refusesMalformedIds()
    {
        QFETCH(QString, assetId);
        QFETCH(QString, userId);
        QFETCH(bool, accepted);
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        // Constructing the reader is the whole test: malformed ids are refused there, before any
        // fetch. The activity callback may be empty because no fetch follows.
        const auto make = [&] { NativeAssetTrackerApi(*client.api, assetWithId(assetId), userId, {}, false); };
        if (accepted) {
            make();
        } else {
            QVERIFY_THROWS_EXCEPTION(LiveMapArgumentError, make());
        }
    }

    void opensShareOnlyForThisAsset_data()
    {
        QTest::addColumn<QString>("onclick");
        QTest::addColumn<bool>("opens");
        QTest::newRow("single quotes") << "ac2OpenShare('12', this)" << true;
        QTest::newRow("double quotes, spaces") << "  ac2OpenShare( \"12\" ,this)" << true;
        // The quoted id must equal 12 as a whole. Neither 123, which begins with it, nor 1, with
        // which it begins, may open the share.
        QTest::newRow("a longer id") << "ac2OpenShare('123', this)" << false;
        QTest::newRow("a shorter id") << "ac2OpenShare('1', this)" << false;
        QTest::newRow("quotes that differ") << "ac2OpenShare('12\", this)" << false;
        QTest::newRow("no comma") << "ac2OpenShare('12')" << false;
        // The call must come first in the handler, with nothing but spaces before it. Finding it
        // somewhere inside the text is not enough.
        QTest::newRow("after another call") << "track();ac2OpenShare('12', this)" << false;
        QTest::newRow("another handler") << "ac2OpenShareMenu('12', this)" << false;
    }

    void opensShareOnlyForThisAsset()
    {
        QFETCH(QString, onclick);
        QFETCH(bool, opens);
        QCOMPARE(NativeAssetTrackerApi::opensShare(onclick, QStringLiteral("12")), opens);
    }

    void pageTextCleansValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("runs of space") << " VT\t 12\n34 " << "VT 12 34";
        QTest::newRow("control characters") << "VT\u000112\u007f" << "VT 12";
        QTest::newRow("no-break space") << "VT\u00a012" << "VT 12";
        QTest::newRow("n/a") << "N/A" << "";
        QTest::newRow("none") << " None " << "";
        QTest::newRow("no iccid") << "No ICCID" << "";
        // Spaces are collapsed before the placeholder is compared, and letter case is ignored, so
        // this equals "No number" and gives empty text.
        QTest::newRow("no number") << "no  number" << "";
        QTest::newRow("600 characters") << QString(600, QLatin1Char('x')) << QString(600, QLatin1Char('x'));
    }

    void pageTextCleansValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(NativeAssetTrackerApi::pageText(text), expected);
    }

    // Two columns need 430 pixels and a text scale that keeps 13 points within 18.
    void cellsStandInTwoColumnsWhenWideEnough_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<bool>("twoColumns");
        QTest::newRow("430 at scale 1") << 430.0 << 1.0 << true;
        // The width is not rounded first: 429.5 would round up to 430 and pass.
        QTest::newRow("429.5 at scale 1") << 429.5 << 1.0 << false;
        // Both limits are inclusive. 13 × 18/13 is 18 and still fits, while 13 × 1.4 is 18.2 and
        // does not.
        QTest::newRow("13 points scaled to exactly 18") << 600.0 << 18.0 / 13.0 << true;
        QTest::newRow("13 points scaled past 18") << 600.0 << 1.4 << false;
    }

    void cellsStandInTwoColumnsWhenWideEnough()
    {
        QFETCH(double, width);
        QFETCH(double, textScale);
        QFETCH(bool, twoColumns);
        QCOMPARE(trackerDetailsTwoColumns(width, textScale), twoColumns);
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    // The application object has to exist before the tests run, since waiting for replies needs
    // its event loop.
    QCoreApplication app(argc, argv);
    vantorel::TrackerDetailsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices_tracker.moc"
