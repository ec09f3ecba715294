#include "live_map/devices/dashcam_player.h"

#include "../live_map/task_runner.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>


namespace vantorel {

namespace {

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

QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray bytes(id, 4);
    appendU32(bytes, quint32(body.size()));
    bytes += body;
    if (body.size() % 2)
        bytes += '\0';
    return bytes;
}

QByteArray list(const char* type, const QByteArray& body)
{
    return chunk("LIST", QByteArray(type, 4) + body);
}

// A Motion-JPEG AVI of `count` frames at 10 per second, each a plain colour, small enough to
// write here so the test needs no tools and no simulator.
QByteArray motionJpegClip(int count, QSize size)
{
    QList<QByteArray> frames;
    for (int at = 0; at < count; ++at) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(at * 360 / count, 200, 200));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        frames.append(jpeg);
    }
    const quint32 width = quint32(size.width());
    const quint32 height = quint32(size.height());
    const quint32 largest = quint32(std::ranges::max(frames, {}, &QByteArray::size).size());

    QByteArray avih;
    for (const quint32 value : {100000u, 0u, 0u, 0x10u /* has an index */, quint32(count), 0u, 1u, largest, width,
                                height, 0u, 0u, 0u, 0u})
        appendU32(avih, value);
    QByteArray strh("vidsMJPG", 8);
    appendU32(strh, 0);
    appendU32(strh, 0); // priority, language
    for (const quint32 value : {0u, 1u, 10u, 0u, quint32(count), largest, 0xffffffffu, 0u})
        appendU32(strh, value);
    for (const quint16 value : {quint16(0), quint16(0), quint16(width), quint16(height)})
        appendU16(strh, value);
    QByteArray strf;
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
        appendU32(index, quint32(4 + movi.size()));
        appendU32(index, quint32(frame.size()));
        movi += chunk("00dc", frame);
    }
    const QByteArray body = QByteArray("AVI ") +
                            list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
                            list("movi", movi) + chunk("idx1", index);
    return chunk("RIFF", body);
}

} // namespace

class DashcamPlayerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    QString writeClip(int frames)
    {
        const QString path = m_root.filePath(QStringLiteral("clip-%1.avi").arg(frames));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(motionJpegClip(frames, QSize(64, 48))) < 0)
            return {};
        return path;
    }

    static bool backendLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) &&
               maps.readAll().contains("/lib" + qgetenv("QT_MEDIA_BACKEND") + "mediaplugin.so");
    }

private slots:
    // Runs first: no player has been made in this process yet.
    void theBackendLoadsAheadOfTheFirstPlayer()
    {
        QCOMPARE(qgetenv("QT_MEDIA_BACKEND"), QByteArray("ffmpeg"));
        QVERIFY(!backendLoaded());
        prepareMediaBackend();
        QTRY_VERIFY_WITH_TIMEOUT(backendLoaded(), 20'000);
    }

    // The app's own player on a real clip: opened, played to its end, showing its pictures.
    void playsAClipToItsEnd()
    {
        const QString path = writeClip(10);
        QVERIFY(!path.isEmpty());
        std::unique_ptr<DashcamPlayer> player = mediaDashcamPlayers()(path);
        testing::Pending<void> opening(player->initialise());
        QVERIFY_THROWS_NO_EXCEPTION(opening.get());
        QCOMPARE_GE(player->durationMs(), 900);
        QCOMPARE_LE(player->durationMs(), 1100);

        auto* frames = qobject_cast<DashcamFrames*>(player->surface());
        QVERIFY(frames);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(!frames->frame().isNull(), 20'000);
        QCOMPARE(frames->frame().size(), QSize(64, 48));
        // Played once, not looped.
        QTRY_VERIFY_WITH_TIMEOUT(!player->playing(), 20'000);
        QCOMPARE_GE(player->positionMs(), 800);

        player->dispose();
        QVERIFY(frames->frame().isNull());
        QVERIFY(!player->playing());
    }

    void aFileThatIsNoClipFailsToOpen()
    {
        const QString path = m_root.filePath(QStringLiteral("not-a-clip.mp4"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        std::unique_ptr<DashcamPlayer> player = mediaDashcamPlayers()(path);
        testing::Pending<void> opening(player->initialise());
        QCOMPARE(QString::fromUtf8(opening.failure<std::runtime_error>().what()), u"the clip cannot be played");
        player->dispose();
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vantorel::DashcamPlayerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices_player.moc"
