/*
 * Drives a gauge layout editor against a simulated platform and checks its draft, scopes, pin
 * limit, listed rows, error texts and the requests it sends. A typical test logs a SimClient in,
 * seeds or clears stored layouts, opens an editor on the freshly fetched document, edits the draft
 * and then saves or resets. One simulator serves the whole run, so stored layouts and account
 * rights outlive a single test, and tests that depend on them reset them first or put them back.
 * Saves and resets finish asynchronously, which is why results are read only after waiting for the
 * editor to settle or for its closeRequested signal.
 */
#include "gauges_tests.h"

#include "../live_map/sim_harness.h"
#include "../live_map/task_runner.h"

#include "config.h"
#include "live_map/gauges/gauge_editor_state.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

// The read path is a prefix of the save path. The tests count on a fault set for the read path
// leaving the longer paths alone, so that a reset can succeed while the reload after it fails.
const QString readPathEditorState = QStringLiteral("/gauges/layout/");
const QString savePathEditorState = QStringLiteral("/gauges/layout/save/");

// Builds a usable reading with a numeric value. Unit and reason keep their defaults, so tests that
// need either of them fill in a GaugeValue by hand.
GaugeValue reading(const QString& key, const QString& label, double value = 1)
{
    GaugeValue v;
    v.key = key;
    v.label = label;
    v.value = Json(value);
    return v;
}

// Keeps the pin order but drops the sizes, so a comparison through this helper checks which keys
// are pinned and in what sequence, not how large they are.
QStringList pinKeys(const GaugeLayout& layout)
{
    QStringList keys;
    for (const GaugePin& pin : layout.order)
        keys.append(pin.key);
    return keys;
}

} // namespace

// Holds the one simulator that the test functions share. Qt Test calls the private slots by name:
// a slot ending in _data supplies the rows for the slot it is named after, and that slot then runs
// once per row.
class GaugeEditorStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Valid only between initTestCase and cleanupTestCase, since it dereferences the fixture
    // without a check.
    SimulatorFixture& sim() { return *m_fixture; }

    // The index must lie within the client's asset list. Tests pass different indexes to work on
    // different assets, which keeps layouts stored per asset apart.
    QString assetOf(int clientId, int index = 0)
    {
        return QString::number(sim().control().assetIdsOfClient(clientId).at(index));
    }

    // The document is fetched here, once, so a layout that the editor should start from must be
    // saved before this call. The editor gets a raw pointer to the client's api, so the client has
    // to outlive it; the tests declare the client first for that reason.
    std::unique_ptr<GaugeEditorState> open(SimClient& client, const QString& assetId, QList<GaugeValue> values = {},
                                           bool dialog = false)
    {
        GaugeEditorInputs inputs;
        inputs.api = client.api.get();
        inputs.assetId = assetId;
        inputs.title = QStringLiteral("HLC-001");
        inputs.document = run(gauge_layout_api::fetch(*client.api, {}, assetId));
        inputs.values = std::move(values);
        inputs.dialog = dialog;
        return std::make_unique<GaugeEditorState>(std::move(inputs));
    }

    // Clears the two personal scopes, because the simulator still holds what an earlier test or
    // data row saved there. The shared and client scopes are not touched, so a test that writes
    // one of them has to clear it itself.
    void resetScopes(SimClient& client, const QString& assetId)
    {
        for (const GaugeLayoutScope scope : {GaugeLayoutScope::userAsset, GaugeLayoutScope::user})
            run(gauge_layout_api::reset(*client.api, {}, scope, assetId));
    }

    // Finds the account by name through the read-only list, then fetches it again by id to get one
    // that can be changed. A name that matches no account changes nothing. The change stays in the
    // simulator until it is set back.
    void setSharedRight(const QString& username, bool on)
    {
        sim().control().run([&](sim::PlatformSimulator& s) {
            for (const sim::Account& account : s.accounts().accounts())
                if (account.username == username)
                    s.accounts().byId(account.websiteUserId)->canWriteSharedGauges = on;
        });
    }

    // Waits for the end of the running request, not for its success, so callers look at error()
    // afterwards. It returns false when the wait gives up, which QVERIFY turns into a failure.
    static bool settled(GaugeEditorState& editor)
    {
        return waitUntil([&] { return !editor.busy(); });
    }

private slots:
    // Qt Test calls this once, before the first test function, so the simulator is up before any
    // test asks for sim().
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // The configuration overrides are cleared first and the simulator is destroyed after that, so
    // the configuration does not outlast the platform it was set up for.
    void cleanupTestCase()
    {
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // Runs after each test function and each data row, also when a check failed and the function
    // returned early. A fault that was armed but never hit therefore does not reach the next test.
    void cleanup() { sim().control().clearFaults(); }

    // A reset the platform took whose reload failed says so, and no save can go out against
    // the baseline that is gone until the layout was read again.
    void resetWhoseReloadFailedKeepsSaveOff()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString assetId = assetOf(1, 2);
        resetScopes(client, assetId);
        // Gives the user scope one stored pin, so the reset below has something to remove and the
        // old document can be told from the reloaded one.
        run(gauge_layout_api::save(*client.api, {}, GaugeLayoutScope::user, assetId,
                                   GaugeLayout{{{QStringLiteral("Fuel Level"), GaugeSize::large}}, {}}.toJson()));
        auto editor = open(client, assetId);
        editor->togglePin(QStringLiteral("Engine RPM"));
        run(client.api->bootstrap({}));

        // Only the read fails. The reset request itself is accepted, so the stored layout is gone
        // while the editor still holds the document it had before.
        sim().control().failEndpoint(readPathEditorState, 500);
        editor->reset(QStringLiteral("user"));
        QVERIFY(settled(*editor));
        QCOMPARE(editor->error(), QStringLiteral("Gauge settings were reset, but could not be reloaded."));
        QVERIFY(editor->needsReload());
        QVERIFY(!editor->canSave());
        // The document and the draft are the old ones.
        QCOMPARE(pinKeys(editor->draft()), (QStringList{QStringLiteral("Fuel Level"), QStringLiteral("Engine RPM")}));

        // The count already includes the save that seeded the layout, so the checks below compare
        // against this number and not against zero.
        const int saves = sim().control().requestCount(savePathEditorState);
        editor->save();
        // The editor is idle straight after the call, so the save was turned down without starting
        // a request. Posted work is then run to the end, so that a request queued for later would
        // still show up in the count.
        QVERIFY(!editor->busy());
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(savePathEditorState), saves);

        // No fault is cleared before this call, so the test relies on the earlier failure having
        // been used up by the first reload.
        editor->reload();
        QVERIFY(settled(*editor));
        QVERIFY(editor->error().isEmpty());
        QVERIFY(editor->canSave());
        // The stored pin went with the reset, so the fresh document is empty. The draft follows
        // it, which means the unsaved Engine RPM pin is dropped as well.
        QCOMPARE(editor->document().resolved, GaugeLayout{});
        QCOMPARE(editor->draft(), GaugeLayout{});
        // The spy has to be connected before save() is called. wait() only returns true for a
        // signal that arrives while it is waiting, so this also needs closeRequested to come from
        // the event loop and not from inside save().
        QSignalSpy closing(editor.get(), &GaugeEditorState::closeRequested);
        editor->save();
        QVERIFY(closing.wait());
        QCOMPARE(sim().control().requestCount(savePathEditorState), saves + 1);
    }

    // Here the reset request itself fails, unlike a reset whose reload fails. The document the
    // editor holds still counts as the baseline, so the draft survives and saving stays possible.
    void resetThatFailedKeepsTheDraft()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString assetId = assetOf(1, 2);
        auto editor = open(client, assetId);
        editor->togglePin(QStringLiteral("Engine RPM"));
        const GaugeLayout draft = editor->draft();
        run(client.api->bootstrap({}));
        sim().control().failEndpoint(QStringLiteral("/gauges/layout/reset/"), 500);
        editor->reset(QStringLiteral("user_asset"));
        QVERIFY(settled(*editor));
        QVERIFY(!editor->error().isEmpty());
        // Separates the two failures by their text: the message about a failed reload would tell
        // the user that the layout was reset when it was not.
        QVERIFY(editor->error() != QStringLiteral("Gauge settings were reset, but could not be reloaded."));
        QVERIFY(editor->canSave());
        QCOMPARE(editor->draft(), draft);
    }

    // The stored user default pins Fuel Level at medium, and the editor opens on it unchanged.
    // Saved for this asset alone, the draft is written as its difference from the inherited
    // layout, which is nothing but the version. The other two scopes get the full layout.
    void saveSendsTheScopesForm_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("sent");
        QTest::newRow("own layout unchanged is a bare delta") << "user_asset"
                                                              << R"({"v":1})";
        QTest::newRow("default is the whole layout") << "user"
                                                     << R"({"hidden":[],"order":[{"k":"Fuel Level","s":"md"}],"v":1})";
        QTest::newRow("shared is the whole layout") << "shared_asset"
                                                    << R"({"hidden":[],"order":[{"k":"Fuel Level","s":"md"}],"v":1})";
    }
    void saveSendsTheScopesForm()
    {
        QFETCH(QString, scope);
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString assetId = assetOf(1, 3);
        resetScopes(client, assetId);
        run(gauge_layout_api::save(*client.api, {}, GaugeLayoutScope::user, assetId,
                                   GaugeLayout{{{QStringLiteral("Fuel Level"), GaugeSize::medium}}, {}}.toJson()));
        auto editor = open(client, assetId);
        editor->setScope(scope);
        QCOMPARE(editor->scope(), scope);
        QSignalSpy closing(editor.get(), &GaugeEditorState::closeRequested);
        editor->save();
        QVERIFY(closing.wait());
        // Parsing the body into Json sorts the member names, so the expected text lists hidden,
        // order and v alphabetically and not in the order in which the layout writes them.
        const Json body = Json::parse(sim().control().lastRequest(savePathEditorState).body.toStdString());
        QCOMPARE(QString::fromStdString(body["scope"].get<std::string>()), scope);
        QTEST(QString::fromStdString(body["layout"].dump()), "sent");
        // The row for the shared scope has stored a layout that other users of the asset would
        // inherit, so that scope is cleared along with the personal ones.
        resetScopes(client, assetId);
        run(gauge_layout_api::reset(*client.api, {}, GaugeLayoutScope::sharedAsset, assetId));
    }

    // A reply that arrives but says ok is false counts as a failed save: the error is set, the
    // draft is kept and the editor does not ask to be closed.
    void saveRefusedKeepsTheEditorOpen()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto editor = open(client, assetOf(1));
        editor->togglePin(QStringLiteral("Engine RPM"));
        run(client.api->bootstrap({}));
        sim().control().answerRaw(savePathEditorState, rawJson(R"({"ok":false})"));
        QSignalSpy closing(editor.get(), &GaugeEditorState::closeRequested);
        editor->save();
        QVERIFY(settled(*editor));
        QCOMPARE(editor->error(), QStringLiteral("Could not save gauge settings."));
        QCOMPARE(pinKeys(editor->draft()), QStringList{QStringLiteral("Engine RPM")});
        // closeRequested could still be waiting in the event queue when the editor turns idle, so
        // the queue is run before the signals are counted.
        settlePostedWork();
        QCOMPARE(closing.count(), 0);
    }

    // Once the right to the shared layout is withdrawn, a refused shared reset keeps the
    // chosen scope; the next reset's reload no longer grants it, so the scope falls back to
    // the user's own and the shared choice goes.
    void withdrawnRightFallsBackToOwnScope()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto editor = open(client, assetOf(1));
        editor->setScope(QStringLiteral("shared_asset"));
        QCOMPARE(editor->scope(), QStringLiteral("shared_asset"));
        // The right is taken away after the editor was opened, so its document still grants the
        // shared scope and only the platform knows better.
        setSharedRight(QStringLiteral("dispatch"), false);
        run(client.api->bootstrap({}));
        editor->reset(QStringLiteral("shared_asset"));
        QVERIFY(settled(*editor));
        QCOMPARE(editor->scope(), QStringLiteral("shared_asset"));
        // This reset is within the user's own rights, so it goes through and is followed by a
        // reload. That new document is what tells the editor that the shared scope is gone.
        editor->reset(QStringLiteral("user_asset"));
        QVERIFY(settled(*editor));
        // Put back before the remaining checks, because a failing check returns from the function
        // and would leave the shared simulator account without the right.
        setSharedRight(QStringLiteral("dispatch"), true);
        QCOMPARE(editor->scope(), QStringLiteral("user_asset"));
        for (const QVariant& choice : editor->scopeChoices())
            QVERIFY(choice.toMap().value(QStringLiteral("scope")) != QStringLiteral("shared_asset"));
    }

    // The loop fills the limit exactly, with "key 0" to "key 79", and no error appears. The next
    // pin is refused and leaves 80 in place; taking "key 0" out makes room, and the same key is
    // then accepted.
    void pinLimit()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto editor = open(client, assetOf(1));
        for (int i = 0; i < GaugeEditorState::maxPins; ++i)
            editor->togglePin(QStringLiteral("key %1").arg(i));
        QVERIFY(editor->error().isEmpty());
        editor->togglePin(QStringLiteral("one more"));
        QCOMPARE(editor->draft().order.size(), GaugeEditorState::maxPins);
        QCOMPARE(editor->error(), QStringLiteral("You can pin up to 80 gauges."));
        editor->togglePin(QStringLiteral("key 0"));
        editor->togglePin(QStringLiteral("one more"));
        QVERIFY(editor->draft().isPinned(QStringLiteral("one more")));
        // The message stays after the later pin succeeded, so a successful toggle does not clear
        // an earlier error.
        QCOMPARE(editor->error(), QStringLiteral("You can pin up to 80 gauges."));
    }

    // VIN is hidden by default: it is not shown although the draft does not list it as hidden.
    // Pinning is what makes such a key visible, so setShown(true) adds a pin, and setShown(false)
    // removes the pin and records the key as hidden.
    void hiddenByDefaultKeysShowOnlyPinned()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto editor = open(client, assetOf(1), {reading(QStringLiteral("Engine RPM"), QStringLiteral("Engine RPM"))});
        editor->togglePin(QStringLiteral("Engine RPM"));
        const QString vin = QStringLiteral("VIN");
        QVERIFY(!editor->isShown(vin));
        editor->setShown(vin, true);
        QCOMPARE(pinKeys(editor->draft()), (QStringList{QStringLiteral("Engine RPM"), vin}));
        editor->setShown(vin, false);
        QCOMPARE(pinKeys(editor->draft()), QStringList{QStringLiteral("Engine RPM")});
        QCOMPARE(editor->draft().hidden, QStringList{vin});
        // Showing VIN again moves it from the hidden set back to the pins. Unpinning it then
        // leaves it in neither set, and it falls back to its default, which is not shown.
        editor->setShown(vin, true);
        editor->togglePin(vin);
        QVERIFY(!editor->draft().isPinned(vin));
        QVERIFY(!editor->draft().hidden.contains(vin));
        QVERIFY(!editor->isShown(vin));
        // Listed from the hidden set even without a reading.
        editor->setShown(QStringLiteral("Fault Codes"), false);
        // The filter ignores surrounding blanks and letter case, so this text matches "Fault
        // Codes" and leaves that single row.
        editor->setFilter(QStringLiteral("  FAULT "));
        QCOMPARE(editor->rows().size(), 1);
        QCOMPARE(editor->rows().first().toMap().value(QStringLiteral("status")), QStringLiteral("Hidden"));
    }

    // A row's status line and its chip: the status goes by hidden, pinned, hidden by default,
    // then whether the reading is usable; the chip shows a usable value whatever the status.
    void rowStatusAndChip_data()
    {
        // An invalid QVariant stands for a reading without a value, and an empty action leaves the
        // draft untouched. The number 1500.4 appears as "1500 rpm", so the chip drops the decimals
        // here.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("chip");
        QTest::newRow("usable, with its unit") << QStringLiteral("Engine RPM") << QVariant(1500.4) << QStringLiteral("rpm")
                                               << QString() << QStringLiteral("Automatic") << QStringLiteral("1500 rpm");
        QTest::newRow("usable, no unit, no trailing blank")
            << QStringLiteral("Gear") << QVariant(3.0) << QString() << QString() << QStringLiteral("Automatic")
            << QStringLiteral("3");
        QTest::newRow("a reading that cannot be shown") << QStringLiteral("Oil Pressure") << QVariant() << QStringLiteral("kPa")
                                                       << QString() << QStringLiteral("No reading")
                                                       << QStringLiteral("no reading");
        QTest::newRow("hidden by default, its value still in the chip")
            << QStringLiteral("VIN") << QVariant(QStringLiteral("6T1BF3EK")) << QString() << QString()
            << QStringLiteral("Hidden by default") << QStringLiteral("6T1BF3EK");
        QTest::newRow("hidden by default, no reading") << QStringLiteral("Fault Codes") << QVariant() << QString()
                                                      << QString() << QStringLiteral("Hidden by default")
                                                      << QStringLiteral("hidden by default");
        QTest::newRow("pinned without a reading") << QStringLiteral("Oil Pressure") << QVariant() << QStringLiteral("kPa")
                                                 << QStringLiteral("pin") << QStringLiteral("Pinned")
                                                 << QStringLiteral("no reading");
        QTest::newRow("hidden, with a usable reading") << QStringLiteral("Engine RPM") << QVariant(800.0)
                                                      << QStringLiteral("rpm") << QStringLiteral("hide")
                                                      << QStringLiteral("Hidden") << QStringLiteral("800 rpm");
    }

    void rowStatusAndChip()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, unit);
        QFETCH(QString, action);
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString assetId = assetOf(1, 3);
        resetScopes(client, assetId);
        GaugeValue v;
        v.key = key;
        v.label = key;
        v.unit = unit;
        // The type of the test value decides the reading: no value gives a reason instead, a
        // string becomes JSON text and the rest becomes a number.
        if (!value.isValid())
            v.reason = QStringLiteral("No data");
        else if (value.typeId() == QMetaType::QString)
            v.value = Json(value.toString().toStdString());
        else
            v.value = Json(value.toDouble());
        auto editor = open(client, assetId, {v});
        if (action == u"pin")
            editor->togglePin(key);
        else if (action == u"hide")
            editor->setShown(key, false);
        // The row stays empty if the key is not listed. Comparing the key first makes that case
        // fail clearly, before the status and chip are looked at.
        QVariantMap row;
        for (const QVariant& r : editor->rows())
            if (r.toMap().value(QStringLiteral("key")).toString() == key)
                row = r.toMap();
        QCOMPARE(row.value(QStringLiteral("key")).toString(), key);
        QTEST(row.value(QStringLiteral("status")).toString(), "status");
        QTEST(row.value(QStringLiteral("chip")).toString(), "chip");
    }

    // Keys whose labels tie are listed by key, so they keep their places whatever order the
    // readings come in.
    void tiedLabelsKeepTheirPlaces()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QList<GaugeValue> forward{reading(QStringLiteral("B"), QStringLiteral("Same")),
                                        reading(QStringLiteral("A"), QStringLiteral("same")),
                                        reading(QStringLiteral("C"), QStringLiteral("Other"))};
        QList<GaugeValue> backward(forward.rbegin(), forward.rend());
        // "Other" sorts before "Same", so C comes first. "Same" and "same" count as equal because
        // case is ignored, and the keys then put A before B.
        const QStringList expected{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")};
        QCOMPARE(open(client, assetOf(1), forward)->listedKeys(), expected);
        QCOMPARE(open(client, assetOf(1), backward)->listedKeys(), expected);
    }

    // Hide all hides every listed key and drops every pin; Show all shows them again and pins
    // the hidden-by-default ones in list order while pins are left.
    void hideAllThenShowAll()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        auto editor = open(client, assetOf(1),
                           {reading(QStringLiteral("Engine RPM"), QStringLiteral("Engine RPM")),
                            reading(QStringLiteral("VIN"), QStringLiteral("VIN")),
                            reading(QStringLiteral("Fuel Level"), QStringLiteral("Fuel Level")),
                            reading(QStringLiteral("Fault Codes"), QStringLiteral("Fault Codes"))});
        editor->togglePin(QStringLiteral("Engine RPM"));
        editor->setAllShown(false);
        QVERIFY(editor->draft().order.isEmpty());
        // Sorted in a copy, since the test is about which keys are hidden and not about the order
        // in which they were added.
        QStringList hidden = editor->draft().hidden;
        hidden.sort();
        QCOMPARE(hidden, (QStringList{QStringLiteral("Engine RPM"), QStringLiteral("Fault Codes"),
                                      QStringLiteral("Fuel Level"), QStringLiteral("VIN")}));

        editor->setAllShown(true);
        QVERIFY(editor->draft().hidden.isEmpty());
        // Engine RPM and Fuel Level are visible as soon as they leave the hidden set, so they get
        // no pin, and the earlier Engine RPM pin does not return. The two keys hidden by default
        // need one each.
        QCOMPARE(pinKeys(editor->draft()), (QStringList{QStringLiteral("Fault Codes"), QStringLiteral("VIN")}));

        // With one pin left, the first hidden-by-default key in list order takes it.
        editor->setAllShown(false);
        // Hiding everything removed the pins, so these 79, "Pinned 00" to "Pinned 78", leave
        // exactly one place. Fault Codes takes it as the 80th pin, and VIN, next in the list,
        // stays out of sight with the limit error set.
        for (int i = 0; i < GaugeEditorState::maxPins - 1; ++i)
            editor->togglePin(QStringLiteral("Pinned %1").arg(i, 2, 10, QLatin1Char('0')));
        editor->setAllShown(true);
        QCOMPARE(editor->draft().order.size(), GaugeEditorState::maxPins);
        QCOMPARE(editor->draft().order.last().key, QStringLiteral("Fault Codes"));
        QVERIFY(!editor->draft().isPinned(QStringLiteral("VIN")));
        QVERIFY(!editor->isShown(QStringLiteral("VIN")));
        QCOMPARE(editor->error(), QStringLiteral("You can pin up to 80 gauges."));
    }

    // A client the platform names nothing is "this client" in both forms.
    void clientWithoutAName_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("label");
        QTest::newRow("page") << false << QStringLiteral("Everyone — this client");
        QTest::newRow("dialog") << true << QStringLiteral("Save for everyone — this client");
    }
    void clientWithoutAName()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, label);
        SimClient client(sim(), QStringLiteral("dispatch"));
        // Filled in by hand instead of through open(), because the document has to carry a null
        // client name together with the right to write the client's layout.
        GaugeEditorInputs inputs;
        inputs.api = client.api.get();
        inputs.assetId = assetOf(1);
        inputs.document = GaugeLayoutDocument::fromJson(Json{{"can_write_client", true}, {"client_name", nullptr}});
        inputs.dialog = dialog;
        const GaugeEditorState editor(std::move(inputs));
        // The choice for the whole client comes last in the list, so last() picks the label that
        // would contain the client's name.
        QCOMPARE(editor.scopeChoices().last().toMap().value(QStringLiteral("label")).toString(), label);
    }

    void dialogWordsAndSummary()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        const QString assetId = assetOf(1, 4);
        resetScopes(client, assetId);
        // Opened as a dialog and without readings, on an asset whose personal layouts were just
        // cleared, so the first summary describes a purely inherited layout.
        auto editor = open(client, assetId, {}, true);
        QCOMPARE(editor->summary(),
                 QStringLiteral("Following the inherited layout · changes for this asset inherit "
                                "your default wherever possible."));
        QStringList labels;
        for (const QVariant& choice : editor->scopeChoices())
            labels.append(choice.toMap().value(QStringLiteral("label")).toString());
        QCOMPARE(labels,
                 (QStringList{QStringLiteral("Save for me — this asset"), QStringLiteral("Save for me — all assets"),
                              QStringLiteral("Save for everyone — this asset"),
                              QStringLiteral("Save for everyone — Harbourline Civil")}));
        // One pin and two hidden keys make the 3 in the summary, which counts both kinds together.
        editor->togglePin(QStringLiteral("Engine RPM"));
        editor->setShown(QStringLiteral("Fuel Level"), false);
        editor->setShown(QStringLiteral("Gear"), false);
        QCOMPARE(editor->summary(), QStringLiteral("3 pinned or hidden · changes for this asset inherit your default "
                                                   "wherever possible."));
        // The dialog offers the main defined gauges the asset never reported.
        QVERIFY(editor->listedKeys().contains(gaugeDefinitions().first().first));
    }
};

// Returns the test as a plain QObject, so the code that runs it needs only this function and not
// the class, which is defined in this source file alone.
std::unique_ptr<QObject> makeGaugeEditorStateTest()
{
    return std::make_unique<GaugeEditorStateTest>();
}

} // namespace vantorel

#include "test_gauge_editor_state.moc"
