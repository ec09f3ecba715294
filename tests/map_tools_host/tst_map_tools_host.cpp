// The display kept awake for the map through the host's map channel, served by the Linux host
// over a display inhibit the test holds.

#include "live_map/task_runner.h"

#include "engine/channel_exceptions.h"
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "host/linux/map_files_service.h"
#include "live_map/tools/map_keep_awake.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>

// Lets an EncodableValue be a column of a test table, since QTest stores column values by their
// meta type.
Q_DECLARE_METATYPE(vantorel::engine::EncodableValue)

namespace vantorel::testing {

using engine::EncodableValue;

namespace {

// Records what the service asks of the display; every change fails while `failure` is set.
struct InhibitRecord
{
    bool held = false;
    QList<bool> changes;
    std::optional<QString> failure;
    // Counts the drops that found the display still held; drops counts them all.
    int dropsWhileHeld = 0;
    int drops = 0;
};

// The service owns this object and takes it along when it is destroyed. What happened is therefore
// kept in a shared record, which the test can still read afterwards.
class FakeInhibit final : public host::DisplayInhibit
{
public:
    explicit FakeInhibit(std::shared_ptr<InhibitRecord> record)
        : m_record(std::move(record))
    { }

    // The request is logged before the failure is looked at, so a refused one appears in changes
    // too, but held stays as it was. Each path calls done once, before the function returns.
    void setHeld(bool held, Done done) override
    {
        m_record->changes.append(held);
        if (m_record->failure) {
            done(m_record->failure);
            return;
        }
        m_record->held = held;
        done(std::nullopt);
    }

    // The held flag is looked at before it is cleared; the other way round, dropsWhileHeld would
    // stay at zero.
    void dropAtExit() override
    {
        ++m_record->drops;
        if (m_record->held)
            ++m_record->dropsWhileHeld;
        m_record->held = false;
    }

private:
    std::shared_ptr<InhibitRecord> m_record;
};

// A claim travels from the arbiter through the channel host and the messenger to the service,
// which asks the FakeInhibit, which writes to the record. The members are declared in the order
// they need each other, so each is built after what it is given and destroyed before it.
struct Fixture
{
    std::shared_ptr<InhibitRecord> record = std::make_shared<InhibitRecord>();
    engine::InProcessMessenger messenger;
    std::unique_ptr<host::MapFilesService> service = std::make_unique<host::MapFilesService>(
        messenger.hostEnd(), [] { return nullptr; }, std::make_unique<FakeInhibit>(record));
    ChannelKeepAwakeHost host{&messenger.appEnd()};
    MapKeepAwake arbiter{host};
};

// Claims are told apart by address. Both characters are zero, but as two objects they have two
// addresses.
const char screenA = 0, screenB = 0;

} // namespace

class MapToolsHostTest : public QObject
{
    Q_OBJECT

private slots:
    // Four calls give two changes of the display: the first claim takes it and the last release
    // lets it go. The second claim and the first release do not reach it.
    void claimsHoldTheDisplayUntilTheLastRelease()
    {
        Fixture f;
        run(f.arbiter.setClaim(&screenA, true));
        QVERIFY(f.record->held);
        run(f.arbiter.setClaim(&screenB, true));
        run(f.arbiter.release(&screenA));
        QVERIFY(f.record->held);
        run(f.arbiter.release(&screenB));
        QVERIFY(!f.record->held);
        QCOMPARE(f.record->changes, (QList<bool>{true, false}));
    }

    void onlyABooleanIsTaken_data()
    {
        QTest::addColumn<EncodableValue>("argument");
        QTest::newRow("none") << EncodableValue();
        QTest::newRow("text true") << EncodableValue("true");
        QTest::newRow("number 1") << EncodableValue(qint64(1));
        QTest::newRow("list") << EncodableValue(QList<qint32>{1});
    }

    // Speaks to the channel directly, because the arbiter could only send a boolean. The empty
    // list of changes shows that the argument is refused before the display is asked, with no
    // conversion of 1 or "true".
    void onlyABooleanIsTaken()
    {
        QFETCH(EncodableValue, argument);
        Fixture f;
        const engine::MethodChannel channel(QStringLiteral("vantorel/map_files"), &f.messenger.appEnd());
        const auto error =
            failureOf<engine::PlatformException>(channel.invokeMethod(QStringLiteral("setKeepAwake"), argument));
        QCOMPARE(error.code(), QStringLiteral("invalid_argument"));
        QCOMPARE(error.message(), std::optional<QString>(QStringLiteral("Expected a boolean value.")));
        QVERIFY(f.record->changes.isEmpty());
    }

    void aRefusalReachesTheMapWithTheHostsSentence()
    {
        Fixture f;
        f.record->failure = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
        Pending<void> claim = start(f.arbiter.setClaim(&screenA, true));
        const auto error = claim.failure<MapKeepAwakePlatformError>();
        QCOMPARE(keepAwakeFailureMessage(std::make_exception_ptr(error)),
                 QString::fromLatin1(host::MapFilesService::keepAwakeFailed));
        // A refused claim is not kept. The same screen can therefore claim again once the failure
        // is lifted, and that second request does reach the display.
        QVERIFY(!f.arbiter.claimed(&screenA));
        // The desktop's own words stay in the host's log.
        QVERIFY(!keepAwakeFailureMessage(std::make_exception_ptr(error)).contains(QLatin1String("DBus")));

        f.record->failure.reset();
        run(f.arbiter.setClaim(&screenA, true));
        QVERIFY(f.record->held);
    }

    void quittingLetsAHeldDisplaySleep()
    {
        Fixture f;
        run(f.arbiter.setClaim(&screenA, true));
        QVERIFY(f.record->held);
        // The claim is not released first, so letting the display sleep is left to the service's
        // own destruction.
        f.service.reset();
        QCOMPARE(f.record->dropsWhileHeld, 1);
        QVERIFY(!f.record->held);
    }

    void withoutTheHostKeepingAwakeIsUnavailable()
    {
        engine::InProcessMessenger messenger; // nobody serves the map channel
        ChannelKeepAwakeHost host(&messenger.appEnd());
        MapKeepAwake arbiter(host);
        Pending<void> claim = start(arbiter.setClaim(&screenA, true));
        // With no handler on the channel the error has another type than a refusal by the host,
        // and with it another sentence; the claim is dropped in both cases.
        const auto error = claim.failure<MapKeepAwakeUnavailable>();
        QCOMPARE(keepAwakeFailureMessage(std::make_exception_ptr(error)),
                 QStringLiteral("Keeping the display awake is unavailable on this device."));
        QVERIFY(!arbiter.claimed(&screenA));
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::MapToolsHostTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_map_tools_host.moc"
