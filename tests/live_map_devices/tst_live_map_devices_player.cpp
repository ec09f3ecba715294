/*
 * Checks the dashcam clip player against real media: clips are built in memory, written to a
 * temporary folder, opened through mediaDashcamPlayers() and watched through the player's surface.
 * The helpers at the top assemble a small Motion-JPEG AVI from coloured pictures, so each test can
 * predict its length and picture size. Decoding goes on in a media thread, so the tests wait with
 * QTRY macros, which keep this thread's events running, or with settleMediaThread to drain what is
 * still under way. The first test slot has to run before a player exists, because it looks at
 * whether the backend library is loaded yet. The last one takes a clip from the simulator through
 * the cameras panel and its viewer to the same player.
 */
#include "live_map/devices/dashcam_panel.h"
#include "live_map/devices/dashcam_player.h"

#include "live_map/sim_harness.h"

#include "../live_map/task_runner.h"
#include "sim/mp4_clip.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <link.h>

namespace vantorel {

namespace {

// RIFF stores its numbers little-endian whatever the host's byte order, so the value is converted
// before it is appended: 0x10 becomes the bytes 10 00 00 00.
void appendU32(QByteArray& bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

void appendU16(QByteArray& bytes, quint16 value)
{
    char le[2];
    qToLittleEndian(value, le);
    bytes.append(le, 2);
}

// A RIFF chunk is a four-character id, a size and the body. The size field holds the body's length
// without the padding byte that keeps the next chunk on an even offset: a 5-byte body is recorded
// as 5 but takes 4 + 4 + 5 + 1 = 14 bytes. id must point to at least four characters.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray bytes(id, 4);
    appendU32(bytes, quint32(body.size()));
    bytes += body;
    if (body.size() % 2)
        bytes += '\0';
    return bytes;
}

// A LIST is an ordinary chunk whose body opens with a four-character type, so its size field
// counts those four bytes too.
QByteArray list(const char* type, const QByteArray& body)
{
    return chunk("LIST", QByteArray(type, 4) + body);
}

// `count` JPEG pictures, each a plain colour.
QList<QByteArray> pictures(int count, QSize size)
{
    QList<QByteArray> frames;
    for (int at = 0; at < count; ++at) {
        QImage image(size, QImage::Format_RGB32);
        // The hues are spread round the colour circle without reaching 360, which QColor does not
        // accept: with ten pictures they run 0, 36, up to 324. A count of zero never gets to the
        // division.
        image.fill(QColor::fromHsv(at * 360 / count, 200, 200));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        frames.append(jpeg);
    }
    return frames;
}

// A Motion-JPEG AVI of `count` frames at 10 per second, small enough to write here so the test
// needs no tools.
QByteArray motionJpegAvi(int count, QSize size)
{
    // The count must be at least 1, since the largest frame is taken from this list and an empty
    // one has no maximum.
    const QList<QByteArray> frames = pictures(count, size);
    const quint32 width = quint32(size.width());
    const quint32 height = quint32(size.height());
    const quint32 largest = quint32(std::ranges::max(frames, {}, &QByteArray::size).size());

    QByteArray avih;
    // The first value is the time per frame in microseconds: 100000 makes ten frames a second, and
    // must agree with the rate in the stream header below. The 14 values fill the 56 bytes of the
    // main header.
    for (const quint32 value : {100000u, 0u, 0u, 0x10u /* has an index */, quint32(count), 0u, 1u, largest, width,
                                height, 0u, 0u, 0u, 0u})
        appendU32(avih, value);
    QByteArray strh("vidsMJPG", 8);
    appendU32(strh, 0);
    appendU32(strh, 0); // priority, language
    // Rate over scale gives the frame rate, here 10 over 1, and the length after them is counted
    // in frames: 20 frames last 2000 ms. The 0xffffffff leaves the quality at its default.
    for (const quint32 value : {0u, 1u, 10u, 0u, quint32(count), largest, 0xffffffffu, 0u})
        appendU32(strh, value);
    for (const quint16 value : {quint16(0), quint16(0), quint16(width), quint16(height)})
        appendU16(strh, value);
    QByteArray strf;
    // The bitmap header begins with its own size, so the fields appended after it must bring the
    // total to exactly 40 bytes.
    appendU32(strf, 40);
    appendU32(strf, width);
    appendU32(strf, height);
    appendU16(strf, 1);
    appendU16(strf, 24);
    strf += "MJPG";
    for (const quint32 value : {width * height * 3, 0u, 0u, 0u, 0u})
        appendU32(strf, value);

    QByteArray movi;
    QByteArray index;
    for (const QByteArray& frame : frames) {
        index += "00dc";
        appendU32(index, 0x10); // a key frame
        // Offsets in the index count from the "movi" type word, not from the start of the file, so
        // the first frame is at 4. The entry has to be made before the frame is appended, while
        // movi.size() is still where that frame's chunk will begin.
        appendU32(index, quint32(4 + movi.size()));
        appendU32(index, quint32(frame.size()));
        movi += chunk("00dc", frame);
    }
    // The form type "AVI " is part of the RIFF body and counted in its size. The headers come
    // before the frames, and the index after them.
    const QByteArray body = QByteArray("AVI ") +
                            list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
                            list("movi", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

} // namespace

// The slots share one temporary folder, which is removed together with this object. Data rows that
// write the same file name replace the earlier row's clip.
class DashcamPlayerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    // Gives back an empty path when the file cannot be opened or is written short, which callers
    // can check for. The file is closed as the function returns, so its bytes are written out
    // before a player opens the path.
    QString writeClip(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_root.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Asked of the loader, not read from /proc/self/maps: a read of that file in pieces while
    // the media thread maps and unmaps its libraries can skip a line.
    static bool backendLoaded()
    {
        struct Search
        {
            QByteArray suffix;
            bool found = false;
        } search{"/lib" + qgetenv("QT_MEDIA_BACKEND") + "mediaplugin.so"};
        // A callback result other than zero ends the walk. That keeps found at true after a match,
        // where a later library would set it back to false. With the backend named ffmpeg, the
        // name looked for ends in /libffmpegmediaplugin.so.
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* data) {
                auto* s = static_cast<Search*>(data);
                s->found = info->dlpi_name && QByteArrayView(info->dlpi_name).endsWith(s->suffix);
                return s->found ? 1 : 0;
            },
            &search);
        return search.found;
    }

    // Lets the media thread do everything sent to it so far, then takes here what it sent back.
    static void settleMediaThread()
    {
        // Handling the first round's answers here can send the media thread new work, and the
        // second round waits for that as well.
        for (int round = 0; round < 2; ++round) {
            const QFuture<void> done = afterMediaWork();
            QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 20'000);
            QCoreApplication::processEvents();
        }
    }

private slots:
    // Runs first: no player has been made in this process yet.
    void theBackendLoadsAheadOfTheFirstPlayer()
    {
        // backendLoaded builds the library's name from this variable, so its value is pinned down
        // first. Otherwise "not loaded" could just mean that the wrong name was looked for.
        QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("ffmpeg"));
        QVERIFY(!backendLoaded());
        prepareMediaBackend();
        QTRY_VERIFY_WITH_TIMEOUT(backendLoaded(), 20'000);
    }

    void playsAClipToItsEnd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Motion JPEG in AVI") << QStringLiteral("clip.avi") << motionJpegAvi(10, QSize(64, 48));
        // As the simulator's cameras send their clips.
        QTest::newRow("Motion JPEG in MP4") << QStringLiteral("media.mp4")
                                            << sim::motionJpegMp4(pictures(10, QSize(64, 48)), QSize(64, 48), 10);
    }

    // The app's own player on a real clip: opened, played to its end, showing its pictures.
    void playsAClipToItsEnd()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = writeClip(name, bytes);
        QVERIFY(!path.isEmpty());
        std::unique_ptr<DashcamPlayer> player = mediaDashcamPlayers()(path);
        testing::Pending<void> opening(player->initialise());
        QVERIFY_THROWS_NO_EXCEPTION(opening.get());
        // Ten frames at ten a second last 1000 ms, and the bounds leave one frame's time either
        // way for how the container's length is worked out.
        QCOMPARE_GE(player->durationMs(), 900);
        QCOMPARE_LE(player->durationMs(), 1100);

        auto* frames = qobject_cast<DashcamFrames*>(player->surface());
        QVERIFY(frames);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(!frames->frame().isNull(), 20'000);
        QCOMPARE(frames->frame().size(), QSize(64, 48));
        // Played once, not looped.
        QTRY_VERIFY_WITH_TIMEOUT(!player->playing(), 20'000);
        // The last of the ten frames starts at 900 ms, so the position at the end may fall short
        // of the full 1000 ms.
        QCOMPARE_GE(player->positionMs(), 800);

        player->dispose();
        // Disposing clears the picture and the playing state by the time it returns, with no
        // events handled in between. The surface itself outlives dispose and can still be asked.
        QVERIFY(frames->frame().isNull());
        QVERIFY(!player->playing());
    }

    // What the player said last comes from the media thread; a command shows at once and is
    // not undone by what the media thread said before doing it.
    void commandsShowAtOnce()
    {
        const QString path = writeClip(QStringLiteral("commands.avi"), motionJpegAvi(20, QSize(64, 48)));
        QVERIFY(!path.isEmpty());
        std::unique_ptr<DashcamPlayer> player = mediaDashcamPlayers()(path);
        testing::Pending<void> opening(player->initialise());
        QVERIFY_THROWS_NO_EXCEPTION(opening.get());
        QCOMPARE_GE(player->durationMs(), 1900);

        // The position is compared straight after the seek, before any event is handled, so it has
        // to come from the command and not from a report by the media thread. 1000 ms is the
        // middle of this 2000 ms clip and leaves a second to play.
        player->seek(1000);
        QCOMPARE(player->positionMs(), 1000);
        player->play();
        QVERIFY(player->playing());
        auto* frames = qobject_cast<DashcamFrames*>(player->surface());
        QVERIFY(frames);
        QTRY_VERIFY_WITH_TIMEOUT(!frames->frame().isNull(), 20'000);
        player->pause();
        QVERIFY(!player->playing());
        // Reports sent before the pause was carried out are delivered here, and must not turn
        // playing back on.
        settleMediaThread();
        QVERIFY(!player->playing());

        // Played again and paused before what the media thread said about the play is taken here.
        player->play();
        // This wait blocks without running the event loop, so whatever the media thread reported
        // about the play is still queued when pause is called. A QTRY wait would deliver those
        // reports too early and lose the case being tested.
        afterMediaWork().waitForFinished();
        player->pause();
        QCoreApplication::processEvents();
        QVERIFY(!player->playing());
        settleMediaThread();
        QVERIFY(!player->playing());
        // Playing on from the seek must not fall back before 1000 ms, and the pause must have come
        // before the clip's end at 2000 ms.
        QCOMPARE_GE(player->positionMs(), 1000);
        QCOMPARE_LT(player->positionMs(), 2000);
        player->dispose();
    }

    void aGonePlayerHearsNothingMore_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("disposed while opening") << false << false;
        QTest::newRow("disposed while playing") << true << false;
        QTest::newRow("deleted while opening") << false << true;
        QTest::newRow("deleted while playing") << true << true;
    }

    // The media thread may still hold work for a player its owner lets go of: no picture or
    // change reaches it after, and the thread goes on serving the next player.
    void aGonePlayerHearsNothingMore()
    {
        QFETCH(bool, playing);
        QFETCH(bool, deleted);
        const QString path = writeClip(QStringLiteral("gone.avi"), motionJpegAvi(20, QSize(64, 48)));
        QVERIFY(!path.isEmpty());
        std::unique_ptr<DashcamPlayer> player = mediaDashcamPlayers()(path);
        // The surface is already there before the clip is opened, so the disposed rows can watch
        // it whichever way they got here.
        auto* frames = qobject_cast<DashcamFrames*>(player->surface());
        QVERIFY(frames);
        if (playing) {
            testing::Pending<void> opening(player->initialise());
            QVERIFY_THROWS_NO_EXCEPTION(opening.get());
            player->play();
            QTRY_VERIFY_WITH_TIMEOUT(!frames->frame().isNull(), 20'000);
        }
        if (deleted) {
            // From here frames must not be used until it is pointed at the next player's surface
            // further down.
            player.reset();
        } else {
            player->dispose();
            // Counting starts after dispose has returned, so signals it sends itself are not
            // counted, just those that arrive late.
            int pictures = 0;
            int changes = 0;
            const QMetaObject::Connection pictured =
                connect(frames, &DashcamFrames::frameChanged, this, [&pictures] { ++pictures; });
            const QMetaObject::Connection changed =
                connect(player.get(), &DashcamPlayer::changed, this, [&changes] { ++changes; });
            settleMediaThread();
            // The lambdas refer to counters local to this block, while the test object they are
            // connected through lives on. They are cut off before the counters go out of scope.
            disconnect(pictured);
            disconnect(changed);
            QCOMPARE(pictures, 0);
            QCOMPARE(changes, 0);
            QVERIFY(frames->frame().isNull());
            QVERIFY(!player->playing());
            player.reset();
        }
        // Work left over from the player now deleted gets its turn before the next one is made, so
        // a crash or a stuck thread shows up here.
        settleMediaThread();

        // This clip has another picture size than the first, 32 by 24 against 64 by 48, so a
        // picture left from the old player could not pass for one of its own.
        const QString next = writeClip(QStringLiteral("next.avi"), motionJpegAvi(10, QSize(32, 24)));
        player = mediaDashcamPlayers()(next);
        testing::Pending<void> opening(player->initialise());
        QVERIFY_THROWS_NO_EXCEPTION(opening.get());
        player->play();
        frames = qobject_cast<DashcamFrames*>(player->surface());
        QTRY_VERIFY2_WITH_TIMEOUT(!frames->frame().isNull(), qPrintable(QStringLiteral("the next player shows no picture: playing %1, at %2 of %3 ms").arg(player->playing()).arg(player->positionMs()).arg(player->durationMs())), 20'000);
        QCOMPARE(frames->frame().size(), QSize(32, 24));
        player->dispose();
    }

    void aFileThatIsNoClipFailsToOpen()
    {
        const QString path = m_root.filePath(QStringLiteral("not-a-clip.mp4"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        // Closed before the player opens it, so that all 4096 bytes are in the file and not in the
        // write buffer.
        file.close();
        std::unique_ptr<DashcamPlayer> player = mediaDashcamPlayers()(path);
        testing::Pending<void> opening(player->initialise());
        QCOMPARE(QString::fromUtf8(opening.failure<std::runtime_error>().what()), u"the clip cannot be played");
        player->dispose();
    }

    // The backend's name goes into the path of the library loaded ahead: a plain word or FFmpeg.
    void theBackendNameIsAPlainWord_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("ffmpeg") << QStringLiteral("ffmpeg") << QStringLiteral("ffmpeg");
        QTest::newRow("another backend") << QStringLiteral("gstreamer") << QStringLiteral("gstreamer");
        QTest::newRow("digits and underscore") << QStringLiteral("my_backend2") << QStringLiteral("my_backend2");
        QTest::newRow("empty") << QString() << QStringLiteral("ffmpeg");
        QTest::newRow("a path up") << QStringLiteral("../../elsewhere/x") << QStringLiteral("ffmpeg");
        QTest::newRow("a word, then a path") << QStringLiteral("ffmpeg/../x") << QStringLiteral("ffmpeg");
        QTest::newRow("a final line feed") << QStringLiteral("ffmpeg\n") << QStringLiteral("ffmpeg");
        QTest::newRow("a space inside") << QStringLiteral("ff mpeg") << QStringLiteral("ffmpeg");
        QTest::newRow("upper case") << QStringLiteral("GStreamer") << QStringLiteral("ffmpeg");
        QTest::newRow("a NUL inside") << QStringLiteral("gstreamer") + QChar(0) + QStringLiteral("x") << QStringLiteral("ffmpeg");
    }

    void theBackendNameIsAPlainWord()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, loaded);
        QCOMPARE(mediaBackendName(chosen), loaded);
    }

    // Over real TLS from the simulator: the Cameras tab opens a camera's clip, which the viewer
    // downloads and the app's player plays to its end, showing the clip's pictures.
    void aCameraClipFromTheSimulatorPlays()
    {
        testing::SimulatorFixture sim;
        sim.useAsAppPlatform();
        testing::SimClient client(sim, QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        NativeCamerasPanelCallbacks callbacks;
        callbacks.players = mediaDashcamPlayers();
        NativeCamerasPanelState panel(std::move(callbacks));
        Json record = Json::object();
        record["client_id"] = "1";
        // The asset is taken from the same client, 1, that the record names, and at least one must
        // exist for at(0) to be valid.
        const QString asset = QString::number(sim.control().assetIdsOfClient(1).at(0));
        panel.setInputs(client.api.get(), LiveMapAsset::fromJson(asset, record), QStringLiteral("2"));
        panel.setActive(true);
        // The library is fetched in the background once the panel is active, so nothing may be
        // read from it before it has a value.
        QTRY_VERIFY_WITH_TIMEOUT(panel.library().has_value(), 20'000);
        const QList<DashcamMedia>& items = panel.library()->items;
        const auto clip = std::ranges::find_if(items, [](const DashcamMedia& item) {
            return item.type == DashcamMediaType::video && item.status == DashcamStatus::received;
        });
        QVERIFY(clip != items.end());
        // Copied because clip points into the panel's own library, and the id is needed again at
        // the end to close the viewer.
        const QString clipId = clip->id;

        panel.toggleMedia(clipId);
        DashcamMediaViewerState* viewer = panel.viewer();
        QVERIFY(viewer);
        viewer->setShown(true);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->loading(), 30'000);
        QCOMPARE(viewer->failure(), QString());
        QVERIFY(viewer->loaded());
        DashcamPlayer* player = viewer->player();
        QVERIFY(player);
        // The simulator's clip lasts ten seconds, checked to within 100 ms.
        QCOMPARE_GE(player->durationMs(), 9'900);
        QCOMPARE_LE(player->durationMs(), 10'100);
        auto* frames = qobject_cast<DashcamFrames*>(viewer->surface());
        QVERIFY(frames);

        viewer->togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!frames->frame().isNull(), 20'000);
        QCOMPARE(frames->frame().size(), QSize(1280, 720));
        QVERIFY(viewer->playing());
        // On from its last second to the end, where it stops.
        viewer->seek(0.9);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->playing(), 20'000);
        QCOMPARE_GE(player->positionMs(), 9'000);
        QCOMPARE(viewer->failure(), QString());

        // The folder's name is read while the viewer still exists, since the second toggle of the
        // same clip closes it and leaves panel.viewer() null. Removing the downloaded file's
        // folder may finish later, so that is waited for.
        const QString folder = QFileInfo(viewer->file()).path();
        panel.toggleMedia(clipId);
        QVERIFY(!panel.viewer());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), 20'000);
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    // Has to be set before QGuiApplication is constructed, which picks its platform plugin then.
    // The offscreen one lets the test run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vantorel::DashcamPlayerTest test;
    // qExec returns zero when all tests pass, which makes it usable as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices_player.moc"
