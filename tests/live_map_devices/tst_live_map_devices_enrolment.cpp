/*
 * Checks tag enrolment in two stages, first against canned replies held in memory and then against
 * the platform simulator. The first stage drives the enrolment form, its asset chooser and the MAC
 * and label helpers through coroutines that normally finish inside the call that starts them, so
 * state is checked straight after each call. The second stage starts from the discoveries panel:
 * it pages through tags, ticks some, builds a form from the ticked ones and saves it, polling
 * until the replies arrive. The simulator and its device ledger are shared by the tests of that
 * stage, so settings one test changes must be put back before the next. Both stages check that no
 * second enrolment is sent once the outcome of the first is unknown.
 */
#include "live_map/devices/beacon_enrollment.h"

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/device_ledger.h"
#include "sim/fleet.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::SimClient;
using testing::SimulatorFixture;

namespace {

/// Enrolment operations answered from tables: options by their query, enrol by a callable.
struct FakeOperations
{
    QHash<QString, Json> options; // "" for sites, "site:<id>" for a site, "q:<id>:<text>" for a search
    // Empty until a test sets it, and calling an empty std::function throws. A test whose save
    // reaches this point must therefore set either this or enrolFailure.
    std::function<Json(const Json&)> enrolReply;
    // Wins over enrolReply when both are set. It stays set after being thrown, so a repeated save
    // fails the same way.
    std::optional<LiveMapException> enrolFailure;
    // Borrowed, so the clock must outlive any answer that is waiting on it. Without a clock,
    // slowSite has no effect.
    FakeClock* clock = nullptr;
    QString slowSite; // its options answer after 1 s on the clock
    int enrolments = 0;
    QList<Json> bodies;

    // Turns a query into its table key, whatever the order of the items. A search with empty text
    // still counts as a search: site 1 with an empty q gives "q:1:", while site 1 without q gives
    // "site:1".
    static QString keyOf(const LiveMapQueryItems& query)
    {
        QString site;
        std::optional<QString> q;
        for (const auto& [name, value] : query) {
            if (name == u"site_id")
                site = value;
            if (name == u"q")
                q = value;
        }
        // Without a site the query asks for the site list, and a q that came alone is ignored.
        if (site.isEmpty())
            return QString();
        return q ? QStringLiteral("q:%1:%2").arg(site, *q) : QStringLiteral("site:") + site;
    }

    // A static coroutine that takes the query by value: the copy lives in the coroutine's frame,
    // so it is still valid when the coroutine resumes after the sleep. The object behind self is
    // not copied and must outlive the task.
    static QCoro::Task<Json> answer(FakeOperations* self, LiveMapQueryItems query)
    {
        const QString key = keyOf(query);
        // Just the plain options of the slow site are held back; a search in that site has a "q:"
        // key and is answered at once.
        if (self->clock && !self->slowSite.isEmpty() && key == QStringLiteral("site:") + self->slowSite) {
            auto waiting = self->clock->sleep(std::chrono::seconds(1));
            co_await waiting;
        }
        // A key with no entry plays a platform refusal. Tests use this on purpose by leaving an
        // entry out, and a test that forgets an entry gets this error in the form instead of a
        // crash.
        if (!self->options.contains(key))
            throw LiveMapException(QStringLiteral("Not found."), 404);
        co_return self->options.value(key);
    }

    // Counts and records the body before it can fail, so refused and lost enrolments are included
    // in enrolments and bodies. The exception is kept in the task and surfaces where the task is
    // awaited, not at the call.
    static QCoro::Task<Json> enrol(FakeOperations* self, Json body)
    {
        ++self->enrolments;
        self->bodies.append(body);
        if (self->enrolFailure)
            throw *self->enrolFailure;
        co_return self->enrolReply(body);
    }

    // Both callables hold a pointer to this object, so it must stay in place and outlive the form
    // or chooser that uses them. The tests ensure this by declaring the fake before the screen.
    BeaconEnrollmentApi api()
    {
        return {[this](LiveMapQueryItems query) { return answer(this, std::move(query)); },
                [this](Json body) { return enrol(this, std::move(body)); }};
    }
};

// Builds the reply to the site list query: the pair {3, 9} becomes a site with id 3, name "Site 3"
// and client_id 9.
Json sites(std::initializer_list<std::pair<int, int>> idAndClient)
{
    // Started as an array so that a list without sites would still be [] and not null.
    Json list = Json::array();
    for (const auto& [id, client] : idAndClient)
        list.push_back({{"id", id}, {"name", "Site " + std::to_string(id)}, {"client_id", client}});
    return {{"sites", list}};
}

// A complete enrolment reply, with one row for each tag sent and asset ids counted from 700: two
// tags give 700 and 701. A reply with fewer rows than tags is what the form treats as an unknown
// outcome.
Json rowsFor(const Json& body)
{
    Json rows = Json::array();
    for (size_t i = 0; i < body["tags"].size(); ++i)
        rows.push_back({{"asset_id", 700 + int(i)}, {"pending_identity", false}});
    return {{"assets", rows}};
}

Json discovered(const char* protocol, const char* identifier)
{
    return {{"protocol", protocol}, {"identifier", identifier}};
}

// An asset as a search returns it. Id 5 gets the reference "R5", so its label shows both R5 and
// Asset. With no unpaired tags given, the asset offers nothing to pair with.
Json assetRow(int id, int site, Json unpaired = Json::array())
{
    return {{"id", id}, {"reference", "R" + std::to_string(id)}, {"name", "Asset"}, {"site_id", site},
            {"unpaired_tags", unpaired}};
}

} // namespace

// Needs no waiting for events: the fake answers within the call, apart from the slow site, whose
// answer arrives when the test moves the clock.
class BeaconEnrollmentTest : public QObject
{
    Q_OBJECT

private slots:
    void macs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mac");
        QTest::newRow("plain") << "7CD9F40B4040" << "7CD9F40B4040";
        QTest::newRow("lower case with colons, blanks around") << "  7c:d9:f4:0b:40:40 " << "7CD9F40B4040";
        QTest::newRow("hyphens") << "7c-d9-f4-0b-40-40" << "7CD9F40B4040";
        // Holds twelve valid digits and is still refused, so dropping the separators and counting
        // what remains would not be enough: one text must keep to one kind of separator.
        QTest::newRow("mixed separators") << "7c:d9-f4:0b:40:40" << "";
        QTest::newRow("11 digits") << "7CD9F40B404" << "";
        QTest::newRow("13 digits") << "7CD9F40B40401" << "";
        QTest::newRow("not hexadecimal") << "7CD9F40B404G" << "";
        // Blanks around the text are dropped, but white space between the digits makes it invalid.
        QTest::newRow("a line feed inside") << "7CD9F40B\n4040" << "";
        QTest::newRow("empty") << "" << "";
    }

    // The helper returns an optional. value_or turns a refusal into an empty string, so one column
    // can describe both outcomes.
    void macs()
    {
        QFETCH(QString, text);
        QFETCH(QString, mac);
        QCOMPARE(normalizedBeaconMac(text).value_or(QString()), mac);
    }

    void assetLabels_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        // U+2068 and U+2069 isolate the direction of the text between them, so a right-to-left
        // reference cannot reorder the name beside it. A label made of a single part carries no
        // isolates, as the next rows show.
        QTest::newRow("both") << QByteArray(R"({"reference": "R1", "name": "Drill"})")
                              << "\u2068R1\u2069 · \u2068Drill\u2069";
        QTest::newRow("the same twice") << QByteArray(R"({"reference": "Drill", "name": "Drill"})") << "Drill";
        QTest::newRow("empty reference") << QByteArray(R"({"reference": "", "name": "Drill"})") << "Drill";
        // A reference of another JSON type is skipped and not converted, so 12 does not appear in
        // the label.
        QTest::newRow("a number is no text") << QByteArray(R"({"reference": 12, "name": "Drill"})") << "Drill";
        QTest::newRow("nothing") << QByteArray("{}") << "";
    }

    void assetLabels()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QCOMPARE(beaconAssetLabel(Json::parse(json.toStdString())), label);
    }

    // The list holds sites 1 and 2 of client 4 and site 3 of client 9. Client 9 leaves one site,
    // which is selected by itself; client 4 leaves two, so the user has to choose. A given site
    // counts only if it survives the client filter: site 3 with client 4 selects nothing.
    void siteChoice_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("offered");
        QTest::addColumn<QString>("selected");
        QTest::newRow("the given site") << "" << "2" << 3 << "2";
        QTest::newRow("one site left after the client filter") << "9" << "" << 1 << "3";
        QTest::newRow("two sites, none given") << "4" << "" << 2 << "";
        QTest::newRow("a given site of another client") << "4" << "3" << 2 << "";
    }

    void siteChoice()
    {
        QFETCH(QString, client);
        QFETCH(QString, given);
        QFETCH(int, offered);
        QFETCH(QString, selected);
        FakeOperations fake;
        fake.options.insert("", sites({{1, 4}, {2, 4}, {3, 9}}));
        // Selecting a site asks for its options at once, so each site needs an entry; otherwise
        // the form would get a 404 in place of can_create.
        for (const char* site : {"site:1", "site:2", "site:3"})
            fake.options.insert(site, {{"can_create", true}});
        // An empty column stands for a value that was not given, which the form takes as nullopt.
        BeaconEnrollmentState screen(fake.api(), given.isEmpty() ? std::nullopt : std::optional(given),
                                     client.isEmpty() ? std::nullopt : std::optional(client), std::nullopt, {});
        screen.loadSites();
        QVERIFY(screen.sitesLoaded());
        QCOMPARE(screen.siteList().size(), offered);
        QCOMPARE(screen.selectedSiteId(), selected);
        // There are no tag blocks, and nothing can be saved, until a site is selected.
        QCOMPARE(screen.tagBlocks().isEmpty(), selected.isEmpty());
        // Saving is possible here although no MAC was entered, because the MAC is checked in
        // save() and not in canSave().
        QCOMPARE(screen.canSave(), !selected.isEmpty());
        QCOMPARE(screen.saveLabel(), QStringLiteral("Save tag"));
    }

    // Assets and pairs belong to a site and are dropped when the site changes, while a typed name
    // belongs to the tag and stays. The first tag is given an asset with a pair, the second just a
    // name, so both kinds of choice are present before the change.
    void siteChangeClearsChoicesButKeepsNames()
    {
        FakeOperations fake;
        fake.options.insert("", sites({{1, 4}, {2, 4}}));
        fake.options.insert("site:1", {{"can_create", true}});
        // Text in place of a boolean, to show that the value is not converted to true.
        fake.options.insert("site:2", {{"can_create", "yes"}});
        BeaconEnrollmentState screen(fake.api(), QStringLiteral("1"), std::nullopt, QStringLiteral("77"),
                                     {discovered("mac", "AA"), discovered("ibeacon", "BB")});
        screen.loadSites();
        QVERIFY(screen.canCreate());
        screen.takeAsset(0, "1", assetRow(5, 1, {{{"beacon_id", 31}, {"protocol", "ibeacon"}, {"identifier", "X"}}}));
        screen.setPair(0, "31");
        screen.setName(1, "  Saw  ");
        const Json body = screen.body();
        // The dump is compact with its keys in alphabetical order, hence the order in the expected
        // text. The name is trimmed for sending, "  Saw  " becoming "Saw", and the pair id stays
        // the string given to setPair while the asset id is a number.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"receiver_id":"77","site_id":"1","tags":[{"asset_id":5,"identifier":"AA","pair_beacon_id":"31","protocol":"mac"},{"identifier":"BB","name":"Saw","protocol":"ibeacon"}]})"));
        screen.chooseSite("2");
        // "can_create" other than true counts as false: names hidden, every tag needs an asset.
        QVERIFY(!screen.canCreate());
        // Neither tag has an asset now, and this site does not allow new ones to be created.
        QVERIFY(!screen.canSave());
        const QVariantList blocks = screen.tagBlocks();
        QCOMPARE(blocks[0].toMap()["hasAsset"].toBool(), false);
        // The text is kept exactly as typed, blanks included, though its field is hidden for this
        // site.
        QCOMPARE(blocks[1].toMap()["name"].toString(), QStringLiteral("  Saw  "));
        QCOMPARE(blocks[1].toMap()["showName"].toBool(), false);
        // An answer for the site left behind is dropped.
        screen.takeAsset(0, "1", assetRow(5, 1));
        QVERIFY(!screen.tagBlocks()[0].toMap()["hasAsset"].toBool());
        // Once both tags have an asset of the selected site, saving works even without the right
        // to create assets.
        screen.takeAsset(0, "2", assetRow(6, 2));
        screen.takeAsset(1, "2", assetRow(7, 2));
        QVERIFY(screen.canSave());
        QCOMPARE(screen.saveLabel(), QStringLiteral("Save 2 tags"));
        QCOMPARE(screen.tagBlocks()[0].toMap()["chooseLabel"].toString(), QStringLiteral("Choose another asset"));
        // The pair chosen with the asset of site 1 must not come along with the new asset.
        QVERIFY(!screen.body()["tags"][0].contains("pair_beacon_id"));
    }

    // Site 1 is chosen first but answers last: its reply waits 1 s on the clock while the reply
    // for site 2 arrives at once. Moving the clock by 2 s delivers the late can_create of true,
    // which would overwrite the false of site 2 if the form did not check which site the answer is
    // for.
    void staleSiteOptionsDropped()
    {
        // Declared before the fake and the screen, so it is destroyed after both of them.
        FakeClock clock;
        FakeOperations fake;
        fake.clock = &clock;
        fake.slowSite = "1";
        fake.options.insert("", sites({{1, 4}, {2, 4}}));
        fake.options.insert("site:1", {{"can_create", true}});
        fake.options.insert("site:2", {{"can_create", false}});
        BeaconEnrollmentState screen(fake.api(), std::nullopt, std::nullopt, std::nullopt, {});
        screen.loadSites();
        screen.chooseSite("1");
        screen.chooseSite("2");
        clock.advance(std::chrono::seconds(2));
        QCOMPARE(screen.selectedSiteId(), QStringLiteral("2"));
        QVERIFY(!screen.canCreate());
    }

    // A pair joins a MAC identity with one of another kind, so a tag is offered just the
    // identities from the opposite side. Of mac M1, ibeacon I1 and eddystone E1, a MAC tag gets I1
    // and E1, and an ibeacon tag gets M1.
    void pairCandidates_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("a MAC tag is offered the other kinds")
            << "mac" << QStringList{"\u2068ibeacon\u2069 · \u2068I1\u2069", "\u2068eddystone\u2069 · \u2068E1\u2069"};
        QTest::newRow("another kind is offered the MAC ones")
            << "ibeacon" << QStringList{"\u2068mac\u2069 · \u2068M1\u2069"};
    }

    void pairCandidates()
    {
        QFETCH(QString, protocol);
        QFETCH(QStringList, offered);
        FakeOperations fake;
        fake.options.insert("", sites({{1, 4}}));
        fake.options.insert("site:1", {{"can_create", true}});
        // The bytes from toUtf8() live until the end of this declaration, which is long enough
        // because the JSON value makes its own copy of the text.
        BeaconEnrollmentState screen(fake.api(), std::nullopt, std::nullopt, QStringLiteral("7"),
                                     {discovered(protocol.toUtf8().constData(), "T"), discovered("mac", "U")});
        screen.loadSites();
        screen.takeAsset(0, "1",
                         assetRow(5, 1,
                                  {{{"beacon_id", 1}, {"protocol", "mac"}, {"identifier", "M1"}},
                                   {{"beacon_id", 2}, {"protocol", "ibeacon"}, {"identifier", "I1"}},
                                   {{"beacon_id", 3}, {"protocol", "eddystone"}, {"identifier", "E1"}}}));
        screen.takeAsset(1, "1", assetRow(6, 1, {{{"beacon_id", 4}, {"protocol", "mac"}, {"identifier", "M2"}}}));
        QStringList labels;
        // The first entry of the pairs is not one of the asset's identities, so it is skipped.
        // mid() returns a new list, which the loop keeps alive although the blocks it came from
        // are temporaries.
        for (const QVariant& pair : screen.tagBlocks()[0].toMap()["pairs"].toList().mid(1))
            labels.append(pair.toMap()["label"].toString());
        QCOMPARE(labels, offered);
        // Only MAC identities on the second asset: nothing to match a MAC tag with.
        QVERIFY(screen.tagBlocks()[1].toMap()["pairs"].toList().isEmpty());
    }

    // An 11-digit MAC is stopped in the form before any request. The refusal does not lock the
    // form: after the MAC is corrected, the same screen saves.
    void badMacSendsNothing()
    {
        FakeOperations fake;
        fake.options.insert("", sites({{1, 4}}));
        fake.options.insert("site:1", {{"can_create", true}});
        fake.enrolReply = rowsFor;
        BeaconEnrollmentState screen(fake.api(), std::nullopt, std::nullopt, std::nullopt, {});
        screen.loadSites();
        screen.setMac("7CD9F40B404");
        screen.save();
        QCOMPARE(screen.error(), QStringLiteral("Enter the 12 hexadecimal characters printed on the tag."));
        QCOMPARE(fake.enrolments, 0);
        screen.setMac(" 7c:d9:f4:0b:40:40 ");
        QSignalSpy completed(&screen, &BeaconEnrollmentState::completed);
        screen.save();
        QCOMPARE(completed.size(), 1);
        // The first recorded body already holds the corrected MAC, without separators and in upper
        // case. The default passed to value() makes a missing key show up as a failed comparison
        // and not as an exception.
        QCOMPARE(QString::fromStdString(fake.bodies[0]["tags"][0].value("mac", std::string())), QStringLiteral("7CD9F40B4040"));
    }

    // A failure without a sentence of its own shows the step's fixed sentence; the platform's
    // own sentence is shown as it is.
    void failureTexts_data()
    {
        QTest::addColumn<QByteArray>("sitesReply"); // empty: a platform failure
        QTest::addColumn<QString>("error");
        QTest::newRow("no sites list") << QByteArray(R"({"site": []})") << "Could not load tag registration. Try again.";
        QTest::newRow("a site that is no object") << QByteArray(R"({"sites": [3]})")
                                                  << "Could not load tag registration. Try again.";
        QTest::newRow("the platform's sentence") << QByteArray() << "Not found.";
    }

    void failureTexts()
    {
        QFETCH(QByteArray, sitesReply);
        QFETCH(QString, error);
        FakeOperations fake;
        // With no entry in the table the fake throws its 404, which is the case of the last row.
        if (!sitesReply.isEmpty())
            fake.options.insert("", Json::parse(sitesReply.toStdString()));
        BeaconEnrollmentState screen(fake.api(), std::nullopt, std::nullopt, std::nullopt, {});
        screen.loadSites();
        QCOMPARE(screen.error(), error);
        // The failure leaves the site list unloaded and offers another try.
        QVERIFY(screen.showRetry());
        QVERIFY(!screen.sitesLoaded());
    }

    // An enrolment whose outcome is unknown locks the form; a clear refusal does not.
    void unknownOutcomesLock_data()
    {
        // Selects the branch in unknownOutcomesLock() that prepares the reply or the failure. Kind
        // 0 has no branch of its own and gets the shortened reply.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("error");
        QTest::newRow("too few rows") << 0 << true << "Check the assets before trying again.";
        QTest::newRow("no rows list") << 1 << true << "Check the assets before trying again.";
        QTest::newRow("timed out") << 2 << true << "Check the assets before trying again.";
        QTest::newRow("connection lost") << 3 << true << "Check the assets before trying again.";
        QTest::newRow("refused with the platform's sentence") << 4 << false << "This tag is already registered.";
        QTest::newRow("refused without a sentence") << 5 << false << "Map request failed.";
    }

    void unknownOutcomesLock()
    {
        QFETCH(int, kind);
        QFETCH(bool, locked);
        QFETCH(QString, error);
        FakeOperations fake;
        fake.options.insert("", sites({{1, 4}}));
        fake.options.insert("site:1", {{"can_create", true}});
        // Two tags are sent, so rowsFor() gives two rows and erasing the first leaves one. Kind 1
        // answers with a list under a key the form does not read. In both cases the request itself
        // succeeded, so tags may have been registered.
        fake.enrolReply = [kind](const Json& body) {
            if (kind == 1)
                return Json{{"rows", Json::array()}};
            Json reply = rowsFor(body);
            reply["assets"].erase(reply["assets"].begin());
            return reply;
        };
        // Made from the text alone, with neither a status code nor a server message: nothing tells
        // whether the platform acted on the request.
        if (kind == 2)
            fake.enrolFailure = LiveMapException(live_map_text::requestTimedOut.toString());
        if (kind == 3)
            fake.enrolFailure = LiveMapException(live_map_text::couldNotConnect.toString(),
                                                 LiveMapExceptionDetails{.connectionFailure = true});
        // The server message wins over the exception's own text, so the user reads why the tag was
        // refused.
        if (kind == 4)
            fake.enrolFailure = LiveMapException(
                QStringLiteral("Map request failed."),
                LiveMapExceptionDetails{.statusCode = 409, .serverMessage = QStringLiteral("This tag is already registered.")});
        // Here the exception has a status but no server message, so its own text is shown and the
        // form stays open.
        if (kind == 5)
            fake.enrolFailure = LiveMapException(QStringLiteral("Map request failed."), 500);
        BeaconEnrollmentState screen(fake.api(), std::nullopt, std::nullopt, QStringLiteral("7"),
                                     {discovered("mac", "AA"), discovered("mac", "BB")});
        screen.loadSites();
        QSignalSpy completed(&screen, &BeaconEnrollmentState::completed);
        screen.save();
        QCOMPARE(completed.size(), 0);
        QCOMPARE(screen.isLocked(), locked);
        QCOMPARE(screen.error(), error);
        QCOMPARE(screen.canSave(), !locked);
        // Leaving is possible in both cases, so a locked form does not trap the user.
        QVERIFY(screen.canGoBack());
        QCOMPARE(screen.inputsEnabled(), !locked);
        // The second save proves the lock: a locked form sends nothing and the count stays at 1,
        // while an open one sends again and reaches 2.
        screen.save();
        QCOMPARE(fake.enrolments, locked ? 1 : 2);
    }

    // A tag's chooser searches the selected site from its opening; its row becomes that tag's
    // asset (the other tag keeps none) and the chooser closes. An answer from a chooser whose
    // site was left behind is dropped.
    void chooserAnswersForItsTag()
    {
        FakeOperations fake;
        fake.options.insert("", sites({{1, 4}, {2, 4}}));
        fake.options.insert("site:1", {{"can_create", true}});
        fake.options.insert("site:2", {{"can_create", true}});
        // The key with empty text is what a chooser asks for when it opens. Asset 6 belongs to
        // site 2 and is listed on purpose: the chooser must leave it out.
        fake.options.insert("q:1:", {{"assets", {assetRow(5, 1), assetRow(6, 2), assetRow(7, 1)}}});
        BeaconEnrollmentState screen(fake.api(), QStringLiteral("1"), std::nullopt, QStringLiteral("77"),
                                     {discovered("mac", "AA"), discovered("ibeacon", "BB")});
        QSignalSpy chooserChanges(&screen, &BeaconEnrollmentState::chooserChanged);
        // No site yet: nothing to search.
        screen.chooseAsset(0);
        QVERIFY(!screen.chooser());
        screen.loadSites();
        // Two tags have the indexes 0 and 1, so 2 is out of range: no chooser opens and no change
        // is signalled.
        screen.chooseAsset(2);
        QVERIFY(!screen.chooser());
        QCOMPARE(chooserChanges.size(), 0);

        screen.chooseAsset(1);
        // Held weakly, because the screen owns the chooser and deletes it after it closes; the
        // pointer then reads null.
        QPointer<BeaconAssetChooserState> chooser = screen.chooser();
        QVERIFY(chooser);
        QCOMPARE(chooser->rowList(),
                 (QVariantList{QStringLiteral("\u2068R5\u2069 · \u2068Asset\u2069"),
                               QStringLiteral("\u2068R7\u2069 · \u2068Asset\u2069")}));
        // The index counts the rows shown, not those in the reply. The rows are assets 5 and 7, so
        // 1 means asset 7.
        chooser->choose(1);
        QVERIFY(!screen.chooser());
        // One signal for the opening and one for the closing.
        QCOMPARE(chooserChanges.size(), 2);
        const QVariantList blocks = screen.tagBlocks();
        QVERIFY(!blocks[0].toMap()["hasAsset"].toBool());
        QVERIFY(blocks[1].toMap()["hasAsset"].toBool());
        QCOMPARE(blocks[1].toMap()["assetLabel"].toString(), QStringLiteral("\u2068R7\u2069 · \u2068Asset\u2069"));
        QVERIFY(screen.body()["tags"][1]["asset_id"] == Json(7));
        QVERIFY(!screen.body()["tags"][0].contains("asset_id"));
        // The closed chooser goes with the events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing merely schedules the deletion. No event loop runs in this test, so the deferred
        // deletes had to be sent by hand first.
        QVERIFY(!chooser);

        // Another opening replaces the open one.
        screen.chooseAsset(0);
        QPointer<BeaconAssetChooserState> first = screen.chooser();
        screen.chooseAsset(0);
        // The null check comes first because a missing chooser would also differ from the first
        // one.
        QVERIFY(screen.chooser() && screen.chooser() != first);
        // The pointer is kept across the site change to imitate a click that comes too late. Row 0
        // is asset 5 of site 1, which must not end up on a tag now that site 2 is selected.
        chooser = screen.chooser();
        screen.chooseSite("2");
        chooser->choose(0);
        QVERIFY(!screen.tagBlocks()[0].toMap()["hasAsset"].toBool());
        QVERIFY(!screen.body()["tags"][0].contains("asset_id"));
    }

    void chooserFollowsTheSite()
    {
        FakeOperations fake;
        fake.options.insert("q:1:dri", {{"assets", {assetRow(5, 1), assetRow(6, 2), assetRow(7, 1)}}});
        fake.options.insert("q:1:", {{"assets", Json::array()}});
        BeaconAssetChooserState chooser(fake.api(), QStringLiteral("1"));
        // The text is trimmed before it is sent; with its blanks it would match no key and end in
        // a 404.
        chooser.search(QStringLiteral("  dri "));
        QCOMPARE(chooser.rows().size(), 2);
        QSignalSpy chosen(&chooser, &BeaconAssetChooserState::chosen);
        chooser.choose(1);
        QCOMPARE(chosen.size(), 1);
        // The signal carries the site the chooser was opened for, the same value takeAsset() needs
        // to drop an answer for a site left behind.
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("1"));
        chooser.search(QString());
        QCOMPARE(chooser.emptyText(), QStringLiteral("No matching assets in this site."));
        // Nothing is stored for this text, so the search fails. That is shown as an error, unlike
        // the empty but successful result before it.
        chooser.search(QStringLiteral("x"));
        QCOMPARE(chooser.error(), QStringLiteral("Not found."));
    }
};

/// Enrolment and discoveries against the simulator over TLS.
class EnrollmentSimTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    SimulatorFixture& sim() { return *m_fixture; }

    struct Receiver
    {
        // Zero means that no receiver was found; the tests check for it before using the ids.
        int id = 0;
        int clientId = 0;
    };

    // Finds the first asset that can act as a reader and belongs to a client the account may see.
    // After a match the id is no longer 0, so later assets leave the result alone.
    Receiver receiverOf(const QString& username)
    {
        Receiver found;
        const sim::Account account = sim().account(username);
        sim().control().run([&](sim::PlatformSimulator& platform) {
            for (const sim::FleetAsset& asset : platform.fleet().assets())
                if (found.id == 0 && asset.readerCapable && account.seesClient(asset.clientId))
                    found = {asset.id, asset.clientId};
        });
        return found;
    }

    // The single way these tests reach the ledger. The reference belongs to the simulator, so
    // callers copy out what they need and do not keep it.
    void ledger(const std::function<void(sim::DeviceLedger&)>& change)
    {
        sim().control().run([&](sim::PlatformSimulator& platform) { change(sim::DeviceLedger::of(platform)); });
    }

    int enrolments()
    {
        int count = 0;
        ledger([&](sim::DeviceLedger& l) { count = l.enrolments; });
        return count;
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        sim().useAsAppPlatform();
    }

    // Qt Test calls this before each test function and each data row. Clearing the registered tags
    // lets them be heard as unregistered again. The number of discoveries per receiver is not
    // reset here, so a test that changes it has to restore it.
    void init()
    {
        ledger([](sim::DeviceLedger& l) {
            l.shortEnrolReplies = false;
            l.enrolments = 0;
            l.registered.clear();
        });
    }

    void discoveriesPageAndRegister()
    {
        const Receiver receiver = receiverOf(QStringLiteral("dispatch"));
        QVERIFY(receiver.id != 0);
        SimClient client(sim(), QStringLiteral("dispatch"));
        BeaconDiscoveriesState panel(client.api.get(), QString::number(receiver.id), QString::number(receiver.clientId),
                                     std::nullopt);
        panel.load();
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        QCOMPARE(panel.error(), QString());
        QCOMPARE(panel.keys().size(), 50);
        QCOMPARE(panel.nextOffset(), std::optional<qint64>(50));
        QVERIFY(panel.showLoadMore());
        QVERIFY(panel.canManage());
        // Each load() fetches the page at nextOffset and appends it, so the previous one has to
        // finish first. The 120 tags arrive as 50, 50 and 20, and after the last page there is no
        // next offset.
        panel.load();
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        panel.load();
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        QCOMPARE(panel.keys().size(), 120);
        QVERIFY(!panel.nextOffset());
        QVERIFY(!panel.showLoadMore());

        // At most 100 ticked; ticked ones can still be unticked.
        for (const QString& key : panel.keys())
            panel.toggle(key);
        // The loop tried to tick 120 keys, but the last 20 calls had no effect because the limit
        // was reached.
        QCOMPARE(panel.selection().size(), 100);
        QVERIFY(!panel.canTick(panel.keys().back()));
        QVERIFY(panel.canTick(panel.keys().front()));
        // Toggling keys 2 to 99 again unticks those 98 and leaves the first two.
        for (const QString& key : panel.keys().mid(2, 98))
            panel.toggle(key);
        QCOMPARE(panel.selection().size(), 2);
        QCOMPARE(panel.registerLabel(), QStringLiteral("Register selected (2)"));
        const QStringList ticked = panel.selection();
        QCOMPARE(ticked, panel.keys().mid(0, 2));

        std::unique_ptr<BeaconEnrollmentState> screen = panel.makeEnrollment();
        QCOMPARE(screen->title(), QStringLiteral("Register selected tags"));
        screen->loadSites();
        // The site list and the options of the selected site come in separate replies, so a loaded
        // list does not yet mean that saving is possible.
        QVERIFY(testing::waitUntil([&] { return screen->sitesLoaded() && screen->canSave(); }));
        QSignalSpy completed(screen.get(), &BeaconEnrollmentState::completed);
        screen->save();
        QVERIFY(testing::waitUntil([&] { return !completed.isEmpty(); }));
        QCOMPARE(completed[0][0].toList().size(), 2);
        QCOMPARE(enrolments(), 1);

        QSignalSpy changed(&panel, &BeaconDiscoveriesState::tagsChanged);
        // Tells the panel that its ticked tags are registered. It drops the selection, signals the
        // change once and reloads from the first page, which is why 50 keys are expected
        // afterwards and not 120.
        panel.registered();
        QCOMPARE(changed.size(), 1);
        QVERIFY(panel.selection().isEmpty());
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        QCOMPARE(panel.keys().size(), 50);
        // The registered tags are no longer heard as unregistered.
        for (const QString& key : ticked)
            QVERIFY(!panel.keys().contains(key));
    }

    // The platform registers the tags but answers too few rows: the form locks, a second save
    // sends nothing, and the platform counted one enrolment.
    void ambiguousEnrolmentLocks()
    {
        const Receiver receiver = receiverOf(QStringLiteral("dispatch"));
        // Stays set in the shared ledger until init() clears it before the next test.
        ledger([](sim::DeviceLedger& l) { l.shortEnrolReplies = true; });
        SimClient client(sim(), QStringLiteral("dispatch"));
        BeaconDiscoveriesState panel(client.api.get(), QString::number(receiver.id), QString::number(receiver.clientId),
                                     std::nullopt);
        panel.load();
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        panel.toggle(panel.keys()[0]);
        panel.toggle(panel.keys()[1]);
        std::unique_ptr<BeaconEnrollmentState> screen = panel.makeEnrollment();
        screen->loadSites();
        QVERIFY(testing::waitUntil([&] { return screen->sitesLoaded() && screen->canSave(); }));
        screen->save();
        // Waits for the end of saving and not for completed(), which would not come for an outcome
        // that is unknown.
        QVERIFY(testing::waitUntil([&] { return !screen->isSaving(); }));
        QVERIFY(screen->isLocked());
        QCOMPARE(screen->error(), QStringLiteral("Check the assets before trying again."));
        QVERIFY(!screen->canSave());
        QVERIFY(screen->canGoBack());
        screen->save();
        // Checked without waiting: a locked form does not even start to save.
        QVERIFY(!screen->isSaving());
        QCOMPARE(enrolments(), 1);
    }

    void discoveriesOfAnotherShape()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // No such receiver: the platform's refusal is a failure of the page, kept for a retry.
        BeaconDiscoveriesState panel(client.api.get(), QStringLiteral("2147483000"), std::nullopt, std::nullopt);
        panel.load();
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        QVERIFY(!panel.error().isEmpty());
        // The offset stays at the page that failed, so a retry asks for the first page again.
        QCOMPARE(panel.nextOffset(), std::optional<qint64>(0));
        // Neither another page nor an empty list is claimed after a failure, since it is not known
        // what the receiver hears.
        QVERIFY(!panel.showLoadMore());
        QVERIFY(!panel.showEmpty());
    }

    // What the panel's view shows after its first page: the empty line, the retry button's
    // text and whether the register button shows and works.
    void discoveriesPanelTexts_data()
    {
        QTest::addColumn<int>("heard");
        QTest::addColumn<bool>("knownReceiver");
        QTest::addColumn<int>("ticked");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<bool>("retryShown");
        QTest::addColumn<bool>("showRegister");
        QTest::addColumn<bool>("canRegister");
        QTest::newRow("tags heard, none ticked") << 3 << true << 0 << "" << false << true << false;
        QTest::newRow("one ticked") << 3 << true << 1 << "" << false << true << true;
        // With nothing to tick the register button is hidden, whereas with tags heard but none
        // ticked it is shown and disabled.
        QTest::newRow("nothing heard") << 0 << true << 0 << "No unregistered tags detected" << false << false << false;
        // The three tags heard play no part here, because the request names a receiver that does
        // not exist.
        QTest::newRow("page refused") << 3 << false << 0 << "" << true << false << false;
    }

    void discoveriesPanelTexts()
    {
        QFETCH(int, heard);
        QFETCH(bool, knownReceiver);
        QFETCH(int, ticked);
        QFETCH(QString, emptyText);
        QFETCH(bool, retryShown);
        QFETCH(bool, showRegister);
        QFETCH(bool, canRegister);
        const Receiver receiver = receiverOf(QStringLiteral("dispatch"));
        QVERIFY(receiver.id != 0);
        int before = 0;
        ledger([&](sim::DeviceLedger& l) {
            before = l.discoveriesPerReceiver;
            l.discoveriesPerReceiver = heard;
        });
        // A failed check returns from the function at once, so the old number is restored by a
        // guard and not by a last statement. Without it, the changed number would stay in the
        // shared ledger for the rows and tests that follow.
        const auto restore = qScopeGuard([&] { ledger([&](sim::DeviceLedger& l) { l.discoveriesPerReceiver = before; }); });
        SimClient client(sim(), QStringLiteral("dispatch"));
        BeaconDiscoveriesState panel(client.api.get(),
                                     knownReceiver ? QString::number(receiver.id) : QStringLiteral("2147483000"),
                                     QString::number(receiver.clientId), std::nullopt);
        panel.load();
        QVERIFY(testing::waitUntil([&] { return !panel.isLoading(); }));
        for (int i = 0; i < ticked; ++i)
            panel.toggle(panel.keys()[i]);
        QCOMPARE(panel.emptyText(), emptyText);
        QCOMPARE(panel.retryText(),
                 retryShown ? QStringLiteral("Retry loading tags · ") + panel.error() : QString());
        // The expected retry text is built from the panel's own error, so an empty error would
        // pass the comparison unnoticed. This check rules that out.
        QVERIFY(!retryShown || !panel.error().isEmpty());
        QCOMPARE(panel.showRegister(), showRegister);
        QCOMPARE(panel.canRegister(), canRegister);
    }
};

/// Run by the Bluetooth binary's main.
int runBeaconEnrollmentTests(int argc, char** argv)
{
    // Counts failed test classes, not failed tests: qExec() returns a number of failures, which
    // the comparison reduces to 0 or 1, so the result lies between 0 and 2.
    int failed = 0;
    {
        BeaconEnrollmentTest test;
        failed += QTest::qExec(&test, argc, argv) != 0;
    }
    {
        // Its own block ends the life of the test object, and with it the simulator, before the
        // function returns.
        EnrollmentSimTest test;
        failed += QTest::qExec(&test, argc, argv) != 0;
    }
    return failed;
}

} // namespace vantorel

#include "tst_live_map_devices_enrolment.moc"
