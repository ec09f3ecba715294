/*
 * Checks how MapHostChannel turns the host's replies into positions, values or sentences for the
 * user. FakeHost joins both ends of one in-process messenger: the app end goes to the
 * MapHostChannel under test, the host end to a channel whose handler looks up the prepared answer
 * for the method called. A test first fills answers, then drives a request to its end with run and
 * compares the reply. Qt Test calls a slot once per row of its matching _data slot, so the tables
 * hold the cases and the slots hold the checks.
 */
#include "live_map/controls/map_host_channel.h"

#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "live_map/task_runner.h"

#include <QTest>

#include <memory>

// Lets an EncodableValue travel through addColumn and QFETCH, which store values as Qt metatypes.
// The macro belongs at global scope, hence its place above the namespace.
Q_DECLARE_METATYPE(vantorel::engine::EncodableValue)

namespace vantorel::testing {

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

// The host's side of the channel, answering each method as the test says; methods it is not
// told of are not implemented.
struct FakeHost
{
    // Declared before channel because members are built in order of declaration and channel takes
    // the address of this messenger's host end.
    engine::InProcessMessenger messenger;
    engine::MethodChannel channel{QString::fromLatin1(MapHostChannel::channelName), &messenger.hostEnd()};
    QMap<QString, std::function<void(engine::MethodResult&)>> answers;
    int calls = 0;

    FakeHost()
    {
        // The handler captures this, so a FakeHost has to stay where it was built; a copy would
        // leave the handler pointing at the first object.
        channel.setMethodCallHandler(
            [this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
                // Counted before the lookup, so a call that ends in notImplemented counts too and
                // the "none" row can also expect exactly one call.
                ++calls;
                const auto answer = answers.constFind(call.method);
                if (answer == answers.constEnd())
                    result->notImplemented();
                else
                    (*answer)(*result);
            });
    }

    MapHostChannel app() { return MapHostChannel(&messenger.appEnd()); }
};

// Takes EncodableValue rather than double so that a row can send text, whole numbers or
// out-of-range values through the same helper. A null accuracy leaves the key out of the map.
EncodableValue position(EncodableValue latitude, EncodableValue longitude, EncodableValue accuracy = {})
{
    EncodableMap map{{EncodableValue("latitude"), latitude}, {EncodableValue("longitude"), longitude}};
    if (!accuracy.isNull())
        map.insert({EncodableValue("accuracy"), accuracy});
    return EncodableValue(map);
}

} // namespace

class MapHostChannelTest : public QObject
{
    Q_OBJECT

private slots:
    void positions_data()
    {
        QTest::addColumn<EncodableValue>("reply");
        QTest::addColumn<bool>("accepted");
        // Here -1 stands for no accuracy; positions() maps a missing one to the same number.
        QTest::addColumn<double>("accuracy");
        QTest::newRow("numbers") << position(-27.5, 153.0, 12.0) << true << 12.0;
        QTest::newRow("texts of numbers") << position("-27.5", "153", "5") << true << 5.0;
        // Text goes through the same range test as numbers: "91" can be read as a number but is no
        // valid latitude, so no position results.
        QTest::newRow("latitude 91 as text is refused") << position("91", 153.0) << false << -1.0;
        QTest::newRow("longitude past 180") << position(0.0, 180.5) << false << -1.0;
        QTest::newRow("accuracy -1 is dropped") << position(-27.5, 153.0, -1.0) << true << -1.0;
        QTest::newRow("whole numbers") << position(qint64(-27), qint64(153)) << true << -1.0;
        QTest::newRow("words") << position("north", 153.0) << false << -1.0;
        QTest::newRow("not a map") << EncodableValue(true) << false << -1.0;
    }

    void positions()
    {
        QFETCH(EncodableValue, reply);
        QFETCH(bool, accepted);
        QFETCH(double, accuracy);
        const std::optional<MapDevicePosition> got = MapHostChannel::positionOf(reply);
        QCOMPARE(got.has_value(), accepted);
        if (got)
            QCOMPARE(got->accuracy.value_or(-1), accuracy);
    }

    void locationSentences_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("error");
        QTest::newRow("no host implementation") << "none"
                                                << "Location is unavailable on this device.";
        QTest::newRow("a platform error with its message") << "denied"
                                                           << "Location permission was denied.";
        QTest::newRow("a platform error without one") << "bare"
                                                      << "Could not find your position. Try again.";
        QTest::newRow("a reply without a position") << "bad"
                                                    << "Could not find your position. Try again.";
        QTest::newRow("a position") << "ok"
                                    << "";
    }

    void locationSentences()
    {
        QFETCH(QString, host);
        QFETCH(QString, error);
        FakeHost fake;
        if (host == "denied")
            fake.answers["getLocation"] = [](engine::MethodResult& r) {
                r.error("location_denied", QStringLiteral("Location permission was denied."));
            };
        if (host == "bare")
            fake.answers["getLocation"] = [](engine::MethodResult& r) { r.error("location_failed"); };
        // A successful reply can still end in an error: latitude 91 gives no position, and the
        // user reads the same sentence as for an error without a message.
        if (host == "bad")
            fake.answers["getLocation"] = [](engine::MethodResult& r) { r.success(position("91", 0.0)); };
        if (host == "ok")
            fake.answers["getLocation"] = [](engine::MethodResult& r) { r.success(position(-27.5, 153.0)); };
        // The MapHostChannel from app() is a temporary that lives until the end of this statement,
        // so run has to complete the request within it.
        const MapLocationReply reply = run(fake.app().requestLocation());
        QCOMPARE(reply.error.value_or(QString()), error);
        // A reply carries either a position or an error sentence; an empty error column marks the
        // row that expects the position.
        QCOMPARE(reply.position.has_value(), error.isEmpty());
        QCOMPARE(fake.calls, 1);
    }

    void toolSentences_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("message");
        QTest::newRow("full screen with no host implementation") << "none"
                                                                 << "This map action is unavailable on this device.";
        QTest::newRow("a platform error without a message") << "bare"
                                                            << "This map action could not complete.";
        QTest::newRow("a platform error's message") << "message"
                                                    << "The window cannot go full screen.";
        QTest::newRow("done") << "ok"
                              << "";
    }

    void toolSentences()
    {
        QFETCH(QString, host);
        QFETCH(QString, message);
        FakeHost fake;
        // The "none" row matches no branch, so answers stays empty and the handler replies
        // notImplemented.
        if (host == "bare")
            fake.answers["toggleFullScreen"] = [](engine::MethodResult& r) { r.error("failed"); };
        if (host == "message")
            fake.answers["toggleFullScreen"] = [](engine::MethodResult& r) {
                r.error("failed", QStringLiteral("The window cannot go full screen."));
            };
        if (host == "ok")
            fake.answers["toggleFullScreen"] = [](engine::MethodResult& r) { r.success(true); };
        const MapHostReply reply = run(fake.app().invoke(QStringLiteral("toggleFullScreen")));
        QCOMPARE(reply.message.value_or(QString()), message);
        QCOMPARE(reply.value.has_value(), message.isEmpty());
    }
};

// The class is defined only in this .cpp, so callers receive it as a QObject, the type
// QTest::qExec takes.
std::unique_ptr<QObject> makeMapHostChannelTest()
{
    return std::make_unique<MapHostChannelTest>();
}

} // namespace vantorel::testing

#include "test_map_host_channel.moc"
