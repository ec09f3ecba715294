/*
 * Checks where an exported history file ends up: with the host's save call when the host answers
 * it, or in the documents directory when the host does not implement it. FakeHost answers through
 * a method channel, while RecordingMessenger keeps the raw bytes of each message. Pending holds
 * the running export, and its get() gives the result or throws the failure. The tests look both at
 * that outcome and at the files left in a temporary directory.
 */
#include "replay_tests.h"

#include "engine/channel_exceptions.h"
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "engine/standard_method_codec.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_replay/history_export_save.h"
#include "live_map/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace vantorel {

using testing::Pending;

namespace {

// The marker text keeps a missing file apart from an empty one and shows up in the failure
// message.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The host's side of the map channel; a method it has no answer for is not implemented.
struct FakeHost
{
    // Must stay before channel: members are built in the order they are declared, and channel
    // takes its host end from this messenger.
    engine::InProcessMessenger messenger;
    engine::MethodChannel channel{QStringLiteral("vantorel/map_files"), &messenger.hostEnd()};
    // Left empty, it makes the host answer save as not implemented, which is how a test gets the
    // file written to the documents directory.
    std::function<void(const engine::MethodCall&, engine::MethodResult&)> save;
    QList<engine::EncodableValue> arguments;

    FakeHost()
    {
        // The handler captures this, so a FakeHost must stay where it was built as long as calls
        // can arrive. Arguments are kept before save runs, so they are there even when it answers
        // with an error.
        channel.setMethodCallHandler(
            [this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
                if (call.method != u"save" || !save) {
                    result->notImplemented();
                    return;
                }
                arguments.append(call.arguments);
                save(call, *result);
            });
    }
};

// Keeps each message as sent and answers it from the event loop with a success envelope.
class RecordingMessenger final : public engine::BinaryMessenger
{
public:
    QList<QByteArray> messages;

    void send(const QString&, const QByteArray& message, engine::BinaryReply reply) override
    {
        messages.append(message);
        // send returns before the answer comes, so the export has to wait for it. reply is moved
        // into the timer's function because the parameter is gone by then.
        QTimer::singleShot(0, [reply = std::move(reply)] {
            reply(engine::StandardMethodCodec::encodeSuccessEnvelope(engine::EncodableValue("chosen.csv")));
        });
    }
    void setMessageHandler(const QString&, engine::BinaryMessageHandler) override { }
};

} // namespace

class HistoryExportSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutTheHostTwoExportsLeaveTwoFiles()
    {
        QTemporaryDir documents;
        FakeHost host;
        const QString name = QStringLiteral("history_AB_2024-05-01.csv");
        Pending<std::optional<QString>> first(
            saveHistoryExport(&host.messenger.appEnd(), name, QByteArray("first"), documents.path()));
        // Started before the first is waited for, under the same name: neither may overwrite the
        // other. The later one gets (2) before the extension.
        Pending<std::optional<QString>> second(
            saveHistoryExport(&host.messenger.appEnd(), name, QByteArray("second"), documents.path()));
        const QString firstPath = QDir(documents.path()).filePath(name);
        const QString secondPath = QDir(documents.path()).filePath(QStringLiteral("history_AB_2024-05-01 (2).csv"));
        QCOMPARE(first.get(), QStringLiteral("Saved ") + firstPath);
        QCOMPARE(second.get(), QStringLiteral("Saved ") + secondPath);
        QCOMPARE(contents(firstPath), QByteArray("first"));
        QCOMPARE(contents(secondPath), QByteArray("second"));
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files).size(), 2);
    }

    void theHostsDialogAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("a chosen file") << "/home/me/trips.pdf"
                                       << "Saved /home/me/trips.pdf";
        QTest::newRow("cancelled") << ""
                                   << "(none)";
    }

    void theHostsDialogAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, result);
        QTemporaryDir documents;
        FakeHost host;
        host.save = [&](const engine::MethodCall&, engine::MethodResult& reply) {
            // An empty answer is sent as a null value, the host's sign for a cancelled dialog. The
            // export then ends without a text and writes nothing to the documents directory, which
            // is used when the host lacks the method, not when the user declines.
            reply.success(answer.isEmpty() ? engine::EncodableValue() : engine::EncodableValue(answer));
        };
        Pending<std::optional<QString>> saving(saveHistoryExport(&host.messenger.appEnd(), QStringLiteral("trips.pdf"),
                                                                 QByteArray("%PDF"), documents.path()));
        QCOMPARE(saving.get().value_or(QStringLiteral("(none)")), result);
        QCOMPARE(host.arguments.size(), 1);
        const engine::EncodableValue expected(
            engine::EncodableMap{{"name", QStringLiteral("trips.pdf")}, {"bytes", QByteArray("%PDF")}});
        QVERIFY(host.arguments.constFirst() == expected);
        QVERIFY(QDir(documents.path()).entryList(QDir::Files).isEmpty());
    }

    void theSaveCallIsTheChannelsOwnEncoding_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("a small file") << 3;
        // The plus binds tighter than the streaming operator, so the row holds 3 * 1,048,576 + 5 =
        // 3,145,733 bytes.
        QTest::newRow("a file of three megabytes") << (3 << 20) + 5;
    }

    // A large file's call is encoded on the pool and handed over ready-made: the host must get
    // exactly the bytes the channel would have written itself, and read the file back from them.
    void theSaveCallIsTheChannelsOwnEncoding()
    {
        QFETCH(int, size);
        QByteArray bytes(size, Qt::Uninitialized);
        // A pattern of 253 bytes lines up with no power-of-two block, so blocks swapped or shifted
        // on the way would change the message.
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i % 253);
        const QString name = QStringLiteral("history_AB_2024-05-01.csv");
        QTemporaryDir documents;
        RecordingMessenger messenger;
        Pending<std::optional<QString>> saving(saveHistoryExport(&messenger, name, bytes, documents.path()));
        QCOMPARE(saving.get(), QStringLiteral("Saved chosen.csv"));
        QCOMPARE(messenger.messages.size(), 1);
        const engine::MethodCall call{QStringLiteral("save"), engine::EncodableMap{{"name", name}, {"bytes", bytes}}};
        QVERIFY(messenger.messages.constFirst() == engine::StandardMethodCodec::encodeMethodCall(call));
        const engine::MethodCall back = engine::StandardMethodCodec::decodeMethodCall(messenger.messages.constFirst());
        QCOMPARE(back.method, call.method);
        QVERIFY(back.arguments == call.arguments);
        QVERIFY(QDir(documents.path()).entryList(QDir::Files).isEmpty());
    }

    // The host refuses a file over its limit as an invalid file: the export says why first, and
    // asks nothing of the host.
    void aFileOverTheHostsLimitIsRefusedWithItsReason_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("saved");
        QTest::newRow("at the limit") << maxHistoryExportBytes << true;
        // The limit itself still passes; a single byte more is refused.
        QTest::newRow("one byte over") << maxHistoryExportBytes + 1 << false;
    }

    void aFileOverTheHostsLimitIsRefusedWithItsReason()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, saved);
        QTemporaryDir documents;
        RecordingMessenger messenger;
        Pending<std::optional<QString>> saving(saveHistoryExport(
            &messenger, QStringLiteral("history_AB_2024-05-01.csv"), QByteArray(size, 'x'), documents.path()));
        if (saved) {
            QCOMPARE(saving.get(), QStringLiteral("Saved chosen.csv"));
            QCOMPARE(messenger.messages.size(), 1);
            return;
        }
        // The export is started outside this try, so the refusal has to come out of get(). Thrown
        // by the starting call, it would escape the test instead of being caught here.
        try {
            saving.get();
            QFAIL("an export over the limit was saved");
        } catch (const LiveMapException& e) {
            QCOMPARE(e.message(), QStringLiteral("This export is larger than 50 MB, more than can be saved as one "
                                                 "file. Choose a shorter date range and export again."));
        }
        // The size is checked before the host is asked, and a refused file does not go to the
        // documents directory either.
        QVERIFY(messenger.messages.isEmpty());
        QVERIFY(QDir(documents.path()).entryList(QDir::Files).isEmpty());
    }

    // An error from the host comes out of get() as a PlatformException. It does not lead to the
    // documents directory: that way is taken when save is not implemented, so a failed write is
    // not turned into a file somewhere else.
    void aHostFailureEndsTheExport()
    {
        QTemporaryDir documents;
        FakeHost host;
        host.save = [](const engine::MethodCall&, engine::MethodResult& reply) {
            reply.error(QStringLiteral("write_failed"), QStringLiteral("The file could not be written."));
        };
        Pending<std::optional<QString>> saving(
            saveHistoryExport(&host.messenger.appEnd(), QStringLiteral("a.csv"), QByteArray("x"), documents.path()));
        QVERIFY_THROWS_EXCEPTION(engine::PlatformException, saving.get());
        QVERIFY(QDir(documents.path()).entryList(QDir::Files).isEmpty());
    }
};

std::unique_ptr<QObject> makeHistoryExportSaveTest()
{
    return std::make_unique<HistoryExportSaveTest>();
}

} // namespace vantorel

#include "test_history_export_save.moc"
