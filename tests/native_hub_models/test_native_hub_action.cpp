/*
 * Checks how NativeHubAction::fromJson accepts or refuses actions, through two table-driven tests.
 * One varies only the path of a web action, the other the whole JSON object. Each row pairs an
 * input with the refusal message it must produce, where an empty message means the action is
 * accepted. Qt Test calls the slot ending in _data first, then runs the slot of the same name once
 * per row. Accepted paths are also written back to JSON and read again.
 */
#include "hub_model_tests.h"

#include "native_hub/native_hub_models.h"

#include <QTest>

namespace vantorel {

using namespace hub_tests;

class TestNativeHubAction : public QObject
{
    Q_OBJECT

    static Json web(const std::string& path)
    {
        // Fixes the kind to web, so a refusal in the path table comes from the path alone.
        return Json{{"kind", "web"}, {"path", path}};
    }

private slots:
    void readsWebPathsByTheirPage_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("refusal");
        // A default QString compares equal to the empty result that refusalOf gives when nothing
        // is thrown.
        const QString fine;
        const QString invalidPath = QStringLiteral("Invalid native action path.");
        QTest::newRow("the messages page") << QByteArray("/messaging/inbox/") << fine;
        QTest::newRow("an issues page with a query")
            << QByteArray("/issues/?page=2") << QStringLiteral("Invalid native notification path.");
        // %3F decodes to a question mark, and the row expects the same refusal as the literal
        // query above, so an escape must not hide the query.
        QTest::newRow("an issues page with an escaped query")
            << QByteArray("/issues/%3Fpage=2") << QStringLiteral("Invalid native notification path.");
        QTest::newRow("a service reminder") << QByteArray("/service-reminders/?reminder_id=7") << fine;
        QTest::newRow("a service reminder with a leading zero")
            << QByteArray("/service-reminders/?reminder_id=07") << QStringLiteral("Invalid native service reminder path.");
        // 2147483648 is one more than the largest signed 32-bit value, 2147483647. The leading
        // zero above is refused as a bad path, this one as a bad identifier.
        QTest::newRow("a service reminder beyond 31 bits")
            << QByteArray("/service-reminders/?reminder_id=2147483648")
            << QStringLiteral("Invalid native response identifier.");
        // %0A decodes to a line feed. The general path message is expected here, not the reminder
        // one, although the page and its parameter are right.
        QTest::newRow("a service reminder then a line feed")
            << QByteArray("/service-reminders/?reminder_id=7%0A") << invalidPath;
        QTest::newRow("a notification editor") << QByteArray("/notifications/?edit=3") << fine;
        QTest::newRow("a notification editor with more")
            << QByteArray("/notifications/?edit=3&x=1") << QStringLiteral("Invalid native notification editor path.");
        QTest::newRow("a map page with its own parameters") << QByteArray("/map/?asset_id=5&view=list") << fine;
        QTest::newRow("a map page with another parameter") << QByteArray("/map/?foo=1") << invalidPath;
        // %5F decodes to an underscore, so the name becomes asset_id and is accepted: names are
        // compared after decoding.
        QTest::newRow("a map page with an escaped parameter name")
            << QByteArray("/map/?asset%5Fid=5") << fine;
        // A path that starts with two slashes would resolve to another host. The next row reaches
        // the same text through %2F, so looking at the raw path alone would not catch it.
        QTest::newRow("another host") << QByteArray("//host/map/") << invalidPath;
        QTest::newRow("another host behind an escape") << QByteArray("/%2Fhost/map/") << invalidPath;
        QTest::newRow("a fragment") << QByteArray("/map/#x") << invalidPath;
        QTest::newRow("an escaped fragment") << QByteArray("/map/%23x") << invalidPath;
        // The C++ literal holds one backslash, so the path received is /map\/.
        QTest::newRow("a backslash") << QByteArray("/map\\/") << invalidPath;
        QTest::newRow("an escaped backslash") << QByteArray("/%5Cmap/") << invalidPath;
        QTest::newRow("a scheme") << QByteArray("https://host/map/") << invalidPath;
        QTest::newRow("a malformed escape") << QByteArray("/map/?view=%zz") << invalidPath;
        QTest::newRow("a page the app does not open") << QByteArray("/reports/") << invalidPath;
        QTest::newRow("a scoped hierarchy page") << QByteArray("/asset-control-2/?scope=site&id=3") << fine;
        QTest::newRow("a scoped hierarchy page in the other spelling")
            << QByteArray("/asset_control_2/?scope=client&id=3") << fine;
        // The same two parameters are accepted when scope comes first, so their order is part of
        // the rule.
        QTest::newRow("a scoped hierarchy page in another order")
            << QByteArray("/asset-control-2/?id=3&scope=site") << QStringLiteral("Invalid native hierarchy path.");
        QTest::newRow("a hierarchy page of an unknown scope")
            << QByteArray("/asset-control-2/?scope=asset&id=3") << QStringLiteral("Invalid native hierarchy path.");
        // Without a scope the id alone is accepted, so scope is optional, but a scope that is
        // given must be one the page knows.
        QTest::newRow("a hierarchy page without a scope") << QByteArray("/asset-control-2/?id=3") << fine;
        // The 5 characters of /map/ and 496 letters make 501. The text message is expected rather
        // than the path one, so the length is refused as a matter of plain text.
        QTest::newRow("501 characters") << QByteArray("/map/" + QByteArray(496, 'a'))
                                        << QStringLiteral("Invalid native response text.");
    }

    void readsWebPathsByTheirPage()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, refusal);
        // Declared outside the lambda because refusalOf passes no result back; it stays empty when
        // fromJson throws.
        std::optional<NativeHubAction> action;
        QCOMPARE(refusalOf([&] { action = NativeHubAction::fromJson(web(path.toStdString())); }), refusal);
        // Only an accepted row has filled the optional. A failed comparison above leaves the
        // function, so reading the value here is valid.
        if (refusal.isEmpty()) {
            // The path is kept as received, not as decoded.
            QCOMPARE(action->path, std::optional(QString::fromUtf8(path)));
            // Writing the action out and reading it again must give an equal action, so toJson may
            // not lose or alter a field that equality compares.
            QCOMPARE(NativeHubAction::fromJson(action->toJson()), *action);
        }
    }

    void checksWhatEachKindNeeds_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("refusal");
        const QString invalid = QStringLiteral("Invalid native action.");
        QTest::newRow("a map of an asset") << QByteArray(R"({"kind": "map", "asset_id": "5"})") << QString();
        // Either an asset or a client is enough for a map; the next row has neither and is
        // refused.
        QTest::newRow("a map of a client's fleet") << QByteArray(R"({"kind": "map", "client_id": "2"})") << QString();
        QTest::newRow("a map of nothing") << QByteArray(R"({"kind": "map"})") << invalid;
        QTest::newRow("a history with a path")
            << QByteArray(R"({"kind": "history", "asset_id": "5", "path": "/map/"})") << invalid;
        // A null path counts as absent, while the real path in the row above makes the same
        // history invalid.
        QTest::newRow("a history with a null path")
            << QByteArray(R"({"kind": "history", "asset_id": "5", "path": null})") << QString();
        // Unlike a map, a pre-start is not satisfied by a client id.
        QTest::newRow("a pre-start without an asset") << QByteArray(R"({"kind": "prestart", "client_id": "2"})")
                                                      << invalid;
        QTest::newRow("a web action without a path")
            << QByteArray(R"({"kind": "web"})") << QStringLiteral("Invalid native response text.");
        QTest::newRow("an unknown kind") << QByteArray(R"({"kind": "call", "asset_id": "5"})") << invalid;
        // A missing kind fails as missing text, whereas an unknown kind in the row above is text
        // that names no valid action.
        QTest::newRow("no kind") << QByteArray(R"({"asset_id": "5"})") << QStringLiteral("Invalid native response text.");
        // Identifiers have to be JSON strings: "5" is accepted in the first row, the number 5 is
        // not.
        QTest::newRow("an asset id as a number")
            << QByteArray(R"({"kind": "map", "asset_id": 5})") << QStringLiteral("Invalid native response identifier.");
    }

    void checksWhatEachKindNeeds()
    {
        QFETCH(QByteArray, action);
        QFETCH(QString, refusal);
        // Decoding runs inside the lambda too, so a standard exception from malformed row text
        // would show up in the compared message.
        QCOMPARE(refusalOf([&] { NativeHubAction::fromJson(decodeJson(action)); }), refusal);
    }
};

// Returns the class as a plain QObject, so callers need only the declaration in the header.
std::unique_ptr<QObject> makeNativeHubActionTest()
{
    return std::make_unique<TestNativeHubAction>();
}

} // namespace vantorel

#include "test_native_hub_action.moc"
