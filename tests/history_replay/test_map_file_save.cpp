/*
 * Drives the "save" method of the host's map file service through an in-process channel, from the
 * encoded call to the file on disk. SaveChannel replaces the file dialog with a callback that is
 * stored until the test answers it with a path or with nothing. The cases cover names and sizes
 * refused before a dialog opens, replacing a file, a second call during an open dialog,
 * cancelling, and a path that cannot be written.
 */
#include "replay_tests.h"

#include "engine/channel_exceptions.h"
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "host/linux/map_file_save.h"
#include "host/linux/map_files_service.h"
#include "live_map/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace vantorel {
namespace {

using testing::Pending;

// The host's file channel as the Linux host serves it, with a dialog the test answers.
struct SaveChannel
{
    // Declared first because the channel and the service are built on its two ends. Members are
    // destroyed in reverse order, so the messenger outlives both.
    engine::InProcessMessenger messenger;
    engine::MethodChannel appChannel{QStringLiteral("vantorel/map_files"), &messenger.appEnd()};
    QStringList suggested;
    std::function<void(std::optional<QString>)> pending;
    host::MapFilesService service{messenger.hostEnd(), [] { return nullptr; }, nullptr,
                                  [this](const QString& name, std::function<void(std::optional<QString>)> chosen) {
                                      // The callback is kept instead of being called, which leaves
                                      // the dialog open. The test then decides when and how it is
                                      // answered.
                                      suggested.append(name);
                                      pending = std::move(chosen);
                                      return true;
                                  }};

    QCoro::Task<engine::EncodableValue> call(const QString& name, const QByteArray& bytes)
    {
        return appChannel.invokeMethod(QStringLiteral("save"),
                                       engine::EncodableValue(engine::EncodableMap{{"name", name}, {"bytes", bytes}}));
    }
};

// Waiting on the call rethrows its failure here. A call that succeeds yields "(answered)", which
// matches none of the expected codes, so an unexpected success fails the comparison.
QString errorCode(Pending<engine::EncodableValue>& call)
{
    try {
        call.get();
    } catch (const engine::PlatformException& error) {
        return error.code();
    }
    return QStringLiteral("(answered)");
}

class MapFileSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void refusedReports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty name") << "" << qsizetype(3);
        QTest::newRow("device name") << "CON" << qsizetype(3);
        QTest::newRow("device name with extension") << "lpt1.pdf" << qsizetype(3);
        QTest::newRow("ends in a dot") << "trips." << qsizetype(3);
        QTest::newRow("ends in a blank") << "trips " << qsizetype(3);
        QTest::newRow("a folder") << "../trips.pdf" << qsizetype(3);
        QTest::newRow("a colon") << "c:trips.pdf" << qsizetype(3);
        // 252 letters and the four characters of ".pdf" make 256 bytes.
        QTest::newRow("256 bytes") << QString(252, u'a') + QStringLiteral(".pdf") << qsizetype(3);
        QTest::newRow("no bytes") << "trips.pdf" << qsizetype(0);
        QTest::newRow("over 50 MiB") << "trips.pdf" << qsizetype(host::map_file_save::maxBytes + 1);
    }

    void refusedReports()
    {
        QFETCH(QString, name);
        QFETCH(qsizetype, size);
        SaveChannel channel;
        Pending<engine::EncodableValue> call(channel.call(name, QByteArray(size, 'x')));
        QCOMPARE(errorCode(call), QStringLiteral("invalid_report"));
        // The refusal comes before the dialog: no name was ever suggested to it.
        QVERIFY(channel.suggested.isEmpty());
    }

    void theChosenFileIsReplacedWhole()
    {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("mine.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content has 24 bytes and the new one 8. Writing over it without truncating would
        // leave 16 old bytes at the end.
        old.write("an older and longer file");
        old.close();
        SaveChannel channel;
        Pending<engine::EncodableValue> call(channel.call(QStringLiteral("trips_A_2024-05-01.pdf"), "%PDF-1.4"));
        // The request reaches the host asynchronously, so the stored callback must exist before it
        // can be called.
        QVERIFY(testing::waitUntil([&] { return bool(channel.pending); }));
        QCOMPARE(channel.suggested, QStringList{"trips_A_2024-05-01.pdf"});
        // A second file while the dialog is open is refused.
        Pending<engine::EncodableValue> busy(channel.call(QStringLiteral("other.pdf"), "x"));
        QCOMPARE(errorCode(busy), QStringLiteral("file_busy"));
        channel.pending(path);
        // The answer holds the file's name, not the full path that was chosen.
        QCOMPARE(call.get().asString(), QStringLiteral("mine.pdf"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF-1.4"));
        // Hidden files are listed as well, so a temporary file left beside the saved one would be
        // noticed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"mine.pdf"});
    }

    void aCancelledDialogAnswersNothing()
    {
        SaveChannel channel;
        Pending<engine::EncodableValue> call(channel.call(QStringLiteral("trips.pdf"), "x"));
        QVERIFY(testing::waitUntil([&] { return bool(channel.pending); }));
        channel.pending(std::nullopt);
        // Cancelling is a normal answer with a null value, not an error.
        QVERIFY(call.get().isNull());
        // The next save may open the dialog again.
        channel.pending = {};
        // The stored callback was emptied first. Otherwise the wait below would see the old one
        // and return before the second dialog had opened.
        Pending<engine::EncodableValue> again(channel.call(QStringLiteral("trips.pdf"), "x"));
        QVERIFY(testing::waitUntil([&] { return bool(channel.pending); }));
        channel.pending(std::nullopt);
        QVERIFY(again.get().isNull());
        QCOMPARE(channel.suggested.size(), 2);
    }

    void aFolderThatCannotBeWrittenFails()
    {
        QTemporaryDir folder;
        SaveChannel channel;
        Pending<engine::EncodableValue> call(channel.call(QStringLiteral("trips.pdf"), "x"));
        QVERIFY(testing::waitUntil([&] { return bool(channel.pending); }));
        // The parent folder of this path does not exist. The save must fail and must not create
        // it, which the empty listing below confirms.
        channel.pending(QDir(folder.path()).filePath(QStringLiteral("missing/trips.pdf")));
        QCOMPARE(errorCode(call), QStringLiteral("platform_failed"));
        QVERIFY(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
};

} // namespace

std::unique_ptr<QObject> makeMapFileSaveTest()
{
    return std::make_unique<MapFileSaveTest>();
}

} // namespace vantorel

#include "test_map_file_save.moc"
