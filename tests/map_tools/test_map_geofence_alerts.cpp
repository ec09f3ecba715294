/*
 * Checks the alert tools in three layers: the text helpers on data rows, the multiple-choice
 * picker on its own, and the alert editor and list against the simulated platform. An editor opens
 * a picker, the picker's applied choice flows back into the editor's fields, and save() sends the
 * result on. The SimTools in these tests is built with a scope, so its context has loaded before
 * an editor or list uses it. The "dispatch" account edits alerts, while "planner" may only look at
 * them.
 */
#include "map_tools_tests.h"
#include "sim_tools.h"

#include "live_map/json_compare.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"

#include "core/isolated_text.h"
#include "live_map/client/live_map_controller_client.h"
#include "live_map/tools/map_geofence_alerts.h"
#include "live_map/tools/native_map_tools.h"
#include "sim/platform_simulator.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::SimTools;
using testing::SimulatorFixture;

namespace {

// Looks a selection field up by its kind. An unknown kind gives an empty map, whose values read as
// empty text or false.
QVariantMap fieldOf(const MapAlertEditor& editor, const QString& kind)
{
    for (const QVariant& field : editor.selectionFields())
        if (field.toMap().value("kind") == kind)
            return field.toMap();
    return {};
}

} // namespace

// The base class brings initTestCase() and cleanup(). Qt Test finds them through the meta-object,
// so they run for this class although they are private there.
class MapGeofenceAlertsTest : public testing::SimToolsTestCase
{
    Q_OBJECT

private slots:
    void recipientEmails_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("mixed separators, one repeated")
            << "a@x.test; b@x.test\n, a@x.test" << QStringList{"a@x.test", "b@x.test"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only separators") << " , ;\r\n" << QStringList{};
    }

    void recipientEmails()
    {
        QFETCH(QString, text);
        // QTEST fetches the expected list from the "addresses" column itself, so only the text is
        // fetched above.
        QTEST(mapAlertRecipientEmails(text), "addresses");
    }

    void deleteMessages_data()
    {
        QTest::addColumn<Json>("zoneCount");
        QTest::addColumn<QString>("owned");
        // The alert below links two circles, and these are taken off the zone count: 5 leaves 3
        // owned ones.
        QTest::newRow("5 with 2 linked") << Json(5) << "3 owned geofence circles will also be deleted.";
        // 1 less 2 linked stops at 0 and never shows a negative count.
        QTest::newRow("1 with 2 linked") << Json(1) << "0 owned geofence circles will also be deleted.";
        // A count sent as text is still read as a number, so "4" leaves 2.
        QTest::newRow("as text") << Json("4") << "2 owned geofence circles will also be deleted.";
        // Without a usable number the message names no count at all.
        QTest::newRow("no number") << Json("many") << "Its owned geofence circles will also be deleted.";
    }

    void deleteMessages()
    {
        QFETCH(Json, zoneCount);
        QFETCH(QString, owned);
        const Json alert{{"name", "Night"}, {"zone_count", zoneCount}, {"linked_geofence_ids", Json::array({"1", "2"})}};
        QCOMPARE(mapAlertDeleteMessage(alert),
                 QStringLiteral("Delete “") + isolatedText(u"Night") + QStringLiteral("”? ") + owned
                     + QStringLiteral(" Linked standalone circles will be kept."));
    }

    // The alert's name is the platform's: its direction controls stay inside the quotes.
    void aDeleteMessageSetsTheNameApart_data()
    {
        QTest::addColumn<QString>("name");
        // U+202E turns the text after it right to left, so without isolation it would also reorder
        // the message that follows the name.
        QTest::newRow("an override") << QString::fromUtf16(u"Night\u202E 2");
        QTest::newRow("an isolate and a mark") << QString::fromUtf16(u"\u2066Night\u200F");
    }

    void aDeleteMessageSetsTheNameApart()
    {
        QFETCH(QString, name);
        // There are no linked ids here, so nothing is taken off and the count stays 1.
        const Json alert{{"name", name.toStdString()}, {"zone_count", 1}};
        QCOMPARE(
            mapAlertDeleteMessage(alert),
            QStringLiteral("Delete “") + isolatedText(name)
                + QStringLiteral("”? 1 owned geofence circles will also be deleted. Linked standalone circles will "
                                 "be kept."));
    }

    void thePickerKeepsVanishedIdsAndAppliesOrCancels()
    {
        // Ids 9 and 1 start ticked, but the choices hold only 1 and 2. Id 9 still gets a row of
        // its own, the last of three, so that a vanished target can be seen and unticked.
        MapMultiPick pick(QStringLiteral("Select sites"), {QStringLiteral("9"), QStringLiteral("1")},
                          {{QStringLiteral("1"), QStringLiteral("North yard")}, {QStringLiteral("2"), QStringLiteral("South")}});
        QCOMPARE(pick.rows().size(), 3);
        QCOMPARE(pick.rows().last().toMap().value("label").toString(), QStringLiteral("Previously selected #9"));
        // The search ignores case and outer spaces, so this finds "North yard" alone.
        pick.setQuery(QStringLiteral("  NORTH "));
        QCOMPARE(pick.rows().size(), 1);
        pick.setQuery(QString());
        // Ticking 2 and unticking 9 turns the selection of 9 and 1 into 1 and 2.
        pick.toggle(QStringLiteral("2"));
        pick.toggle(QStringLiteral("9"));
        // A spy records only what is emitted after its creation, so it has to exist before
        // apply().
        QSignalSpy applied(&pick, &MapMultiPick::applied);
        pick.apply();
        QCOMPARE(applied.first().first().toStringList(), (QStringList{"1", "2"}));

        MapMultiPick unticked(QStringLiteral("Select sites"), {QStringLiteral("1")}, {});
        unticked.toggle(QStringLiteral("1"));
        QSignalSpy none(&unticked, &MapMultiPick::applied);
        // Applying with nothing ticked still emits the signal, with an empty list, so a selection
        // can be cleared.
        unticked.apply();
        QVERIFY(none.first().first().toStringList().isEmpty());
    }

    void aNewAlertSendsEveryTargetList()
    {
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        // Passing no alert makes the editor start a new one.
        MapAlertEditor editor(t.tools, {}, std::nullopt);
        QCOMPARE(editor.title(), QStringLiteral("New geofence alert"));
        QVERIFY(!editor.check());
        QCOMPARE(editor.nameError(), QStringLiteral("Enter an alert name."));
        editor.setName(QStringLiteral("  Night  "));
        editor.setEmails(QStringLiteral("not an address"));
        QVERIFY(!editor.check());
        QCOMPARE(editor.emailsError(), QStringLiteral("Enter valid email addresses."));
        // Recipients are optional: an empty text passes where a malformed address did not.
        editor.setEmails(QString());
        QVERIFY(editor.check());
        // The name is sent without its outer spaces, and a list with nothing chosen is sent as an
        // empty array instead of being left out.
        QCOMPARE_JSON(editor.body(), (Json{{"name", "Night"},
                                           {"emails", Json::array()},
                                           {"linked_geofence_ids", Json::array()},
                                           {"client_ids", Json::array()},
                                           {"customer_ids", Json::array()},
                                           {"site_ids", Json::array()},
                                           {"asset_ids", Json::array()}}));
    }

    void anAlertIsEditedThroughThePicker()
    {
        SimTools t(sim(), QStringLiteral("dispatch"), QStringLiteral("all"));
        QVERIFY(testing::run(t.tools.loadNotifications()));
        QVERIFY(testing::run(t.tools.loadGeofences()));
        const Json alert = t.tools.notifications().first();
        // Only this copy gets the unknown site; the alert held by the tools stays as loaded.
        Json vanished = alert;
        vanished["targets"]["sites"] = Json::array({"424242"});
        // A target the choices do not hold stays, by its id.
        const MapAlertEditor shown(t.tools, {}, vanished);
        QCOMPARE(fieldOf(shown, "sites").value("summary").toString(), QStringLiteral("Previously selected #424242"));

        MapAlertEditor editor(t.tools, {}, alert);
        QCOMPARE(editor.title(), QStringLiteral("Edit geofence alert"));
        QVERIFY(editor.recipientsShown());

        editor.pick(QStringLiteral("clients"));
        MapMultiPick* picker = editor.pickerState();
        QVERIFY(picker);
        QVERIFY(!picker->rows().isEmpty());
        const QString client = picker->rows().first().toMap().value("id").toString();
        // Remembered so that the check after cancel() holds whichever way the first row started.
        const bool wasTicked = picker->rows().first().toMap().value("checked").toBool();
        picker->toggle(client);
        picker->cancel();
        // The editor lets go of its picker in posted work, so pickerState() is checked only after
        // that has run. `picker` is not used again from here on.
        testing::settlePostedWork();
        QVERIFY(!editor.pickerState());
        QCOMPARE(editor.selected(QStringLiteral("clients")).contains(client), wasTicked);

        editor.chooseRecipients();
        QVERIFY(editor.pickerState());
        const QVariantMap person = editor.pickerState()->rows().first().toMap();
        // Toggling a person who is already ticked would remove them, so only an unticked one is
        // toggled.
        if (!person.value("checked").toBool())
            editor.pickerState()->toggle(person.value("id").toString());
        editor.pickerState()->apply();
        // A person's row id is their email address, and applying puts it into the editor's email
        // text.
        QVERIFY(mapAlertRecipientEmails(editor.emails()).contains(person.value("id").toString()));
        testing::settlePostedWork();

        QSignalSpy closed(&editor, &MapAlertEditor::closed);
        editor.save();
        // The save runs on after save() returns; the closed signal marks its end.
        QVERIFY(testing::waitUntil([&] { return closed.size() == 1; }));
        // Comparing the dumped ids works for numbers and texts alike.
        const QString id = QString::fromStdString(alert["id"].dump());
        for (const Json& saved : t.tools.notifications())
            if (QString::fromStdString(saved["id"].dump()) == id)
                QVERIFY(QString::fromStdString(saved.dump()).contains(person.value("id").toString()));
    }

    void viewersOnlyLook()
    {
        SimTools t(sim(), QStringLiteral("planner"), QStringLiteral("all"));
        MapAlertsDialog list(t.tools);
        // The list loads by itself. Waiting for rows as well as for the end of the load keeps the
        // check from passing before anything has arrived.
        QVERIFY(testing::waitUntil([&] { return !list.busy() && !list.rows().isEmpty(); }));
        QCOMPARE(list.rows().first().toMap().value("editLabel").toString(), QStringLiteral("Details"));
        QSignalSpy edits(&list, &MapAlertsDialog::editRequested);
        list.createNew();
        // createNew() does nothing for a viewer: no request to edit is emitted.
        QCOMPARE(edits.size(), 0);
        MapAlertEditor editor(t.tools, {}, t.tools.notifications().first());
        QCOMPARE(editor.title(), QStringLiteral("Geofence alert details"));
        QVERIFY(!fieldOf(editor, "clients").value("enabled").toBool());
        // The field is disabled for a viewer, and calling pick() directly opens no picker either.
        editor.pick(QStringLiteral("clients"));
        QVERIFY(!editor.pickerState());
        QVERIFY(!editor.recipientsShown());
    }
};

std::unique_ptr<QObject> makeMapGeofenceAlertsTest()
{
    return std::make_unique<MapGeofenceAlertsTest>();
}

} // namespace vantorel

#include "test_map_geofence_alerts.moc"
