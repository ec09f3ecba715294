/*
 * Checks the editing side of NativeMapTools: how replies to a change are judged, which path each
 * change is posted to, and what a new scope clears. The fake controller client plays the platform
 * and logs the paths posted and the client that requests run under. Its readers have to be set
 * before setScope, because that call reads the context, and changes are run to their end after it.
 * The tests then compare the client's log with the tools' own state.
 */
#include "map_tools_tests.h"

#include "live_map/fake_controller_client.h"
#include "live_map/json_compare.h"
#include "live_map/task_runner.h"

#include "live_map/tools/native_map_tools.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::FakeControllerClient;

namespace {

Json editorContext()
{
    return {{"capabilities", {{"geofence_manage", true}}}, {"fleet_tiles", Json::array()}};
}

/// A fake platform whose context lets the account edit and whose geofence list is empty.
void answerAsEditor(FakeControllerClient& client)
{
    // A path that is not listed gets an empty object and not an exception, so a read beside the
    // point of a test does not fail it.
    client.jsonReader = [](const QString& path, const LiveMapQueryItems&) -> Json {
        if (path == QLatin1String(NativeMapTools::contextPath))
            return editorContext();
        if (path == QLatin1String(NativeMapTools::geofencesPath))
            return {{"geofences", Json::array()}};
        return Json::object();
    };
}

} // namespace

class NativeMapToolsTest : public QObject
{
    Q_OBJECT

private slots:
    // Only the JSON value true confirms a change; the number 1 does not. A refusal shows the
    // platform's own reason if it gives one, even the number 42 as "42", and otherwise a fixed
    // sentence.
    void changeReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("error");
        QTest::newRow("confirmed") << QByteArray(R"({"ok": true})") << true << QString();
        QTest::newRow("refused with a reason") << QByteArray(R"({"ok": false, "error": "Radius too large."})") << false
                                               << QStringLiteral("Radius too large.");
        QTest::newRow("refused without one")
            << QByteArray(R"({"ok": false})") << false << QStringLiteral("The change was not confirmed.");
        QTest::newRow("ok that is not exactly true")
            << QByteArray(R"({"ok": 1})") << false << QStringLiteral("The change was not confirmed.");
        QTest::newRow("a reason that is no text")
            << QByteArray(R"({"ok": false, "error": 42})") << false << QStringLiteral("42");
    }

    void changeReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, done);
        QFETCH(QString, error);
        FakeControllerClient client;
        answerAsEditor(client);
        client.jsonWriter = [reply](const QString&, const Json&) { return Json::parse(reply.toStdString()); };
        NativeMapTools tools(client);
        tools.setScope(QStringLiteral("12"));
        QVERIFY(tools.context());
        // The id goes into the path, so "5" is posted to /api/delete-geofence/5/. Whatever the
        // reply, busy has to be down again once the task has ended.
        QCOMPARE(testing::run(tools.deleteGeofence(QStringLiteral("5"))), done);
        QCOMPARE(tools.errorText(), error);
        QVERIFY(!tools.busy());
        QCOMPARE(client.postPaths, QStringList{QStringLiteral("/api/delete-geofence/5/")});
        // A confirmed change reloads the circles, under the scope's client like every request.
        QCOMPARE(client.jsonPaths.count(QString::fromLatin1(NativeMapTools::geofencesPath)), done ? 1 : 0);
        for (const auto& scope : client.jsonClients)
            QCOMPARE(scope, std::optional<QString>(QStringLiteral("12")));
    }

    void changePaths_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("path");
        QTest::newRow("new geofence") << 0 << QStringLiteral("/api/create-geofence/");
        QTest::newRow("changed geofence") << 1 << QStringLiteral("/api/update-geofence/31/");
        QTest::newRow("new alert") << 2 << QStringLiteral("/api/geofence-notification/create/");
        QTest::newRow("changed alert") << 3 << QStringLiteral("/api/geofence-notification/31/update/");
        QTest::newRow("deleted alert") << 4 << QStringLiteral("/api/geofence-notification/31/delete/");
    }

    // An id given to a save means a change to an existing item and puts that id in the path;
    // without one the create path is used. The operation number of the row picks the call.
    void changePaths()
    {
        QFETCH(int, operation);
        QFETCH(QString, path);
        FakeControllerClient client;
        answerAsEditor(client);
        Json sent;
        client.jsonWriter = [&sent](const QString&, const Json& body) {
            sent = body;
            return Json{{"ok", true}};
        };
        NativeMapTools tools(client);
        // Scope "all" is no single client, so the requests have to go out without one, unlike
        // those under scope "12" above.
        tools.setScope(QStringLiteral("all"));
        const Json body = {{"name", "x"}};
        const QString id = QStringLiteral("31");
        switch (operation) {
        case 0:
            QVERIFY(testing::run(tools.saveGeofence(body, std::nullopt)));
            break;
        case 1:
            QVERIFY(testing::run(tools.saveGeofence(body, id)));
            break;
        case 2:
            QVERIFY(testing::run(tools.saveNotification(body, std::nullopt)));
            break;
        case 3:
            QVERIFY(testing::run(tools.saveNotification(body, id)));
            break;
        default:
            QVERIFY(testing::run(tools.deleteNotification(id)));
            break;
        }
        QCOMPARE(client.postPaths, QStringList{path});
        // A save posts the body exactly as it was given. A delete says everything in its path and
        // posts an empty object.
        QCOMPARE_JSON(sent, operation == 4 ? Json::object() : body);
        for (const auto& scope : client.jsonClients)
            QVERIFY(!scope);
    }

    void aNewScopeEmptiesEverything()
    {
        FakeControllerClient client;
        client.jsonReader = [](const QString& path, const LiveMapQueryItems&) -> Json {
            if (path == QLatin1String(NativeMapTools::contextPath))
                return editorContext();
            return {{"geofences", Json::parse(R"([{"id": 3, "latitude": -27, "longitude": 153, "radius": 50}])")}};
        };
        NativeMapTools tools(client);
        tools.setScope(QStringLiteral("all"));
        QVERIFY(testing::run(tools.loadGeofences()));
        tools.setShowSites(true);
        QCOMPARE(tools.geofences().size(), 1);
        QSignalSpy changes(&tools, &NativeMapTools::changed);
        // The reader would answer with the same circle for scope "7" too. An empty list here means
        // that the old circles were dropped and that the switch itself does not load new ones.
        tools.setScope(QStringLiteral("7"));
        QVERIFY(tools.geofences().isEmpty());
        // The layers are switched off as well, so what was shown for the old scope is not carried
        // over to the new one.
        QVERIFY(!tools.showGeofences() && !tools.showSites());
        // Asks for at least one signal, so the number that a change of scope gives is left open.
        QVERIFY(changes.size() >= 1);
    }
};

std::unique_ptr<QObject> makeNativeMapToolsTest()
{
    return std::make_unique<NativeMapToolsTest>();
}

} // namespace vantorel

#include "test_native_map_tools.moc"
