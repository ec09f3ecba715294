// Camera media against the UI thread, in an offscreen window whose content moves every frame:
// a 12-megapixel photo decoded at the preview's width by an asynchronous image, as the asset
// photo's preview does; dashcam clips downloaded one after another from the simulator over TLS
// into their camera folders; the largest clip a camera may send (128 MiB); and the app's player
// started on a downloaded clip, then playing it. Each run is 600 frames (the large clip's as
// many as its download lasts); per run one line with the UI thread's processor time a frame
// (p50, p99, the maximum and the frames over the 4 ms goal) and the frame times, with the load
// average before and after.

#include "camera_photo.h"
#include "frame_times.h"

#include "live_map/client/camera_folders.h"
#include "live_map/client/live_map_api.h"
#include "live_map/devices/dashcam_player.h"
#include "live_map/sim_harness.h"
#include "support/qml/qml_harness.h"
#include "support/sim/simulator_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <fstream>
#include <string>

using namespace vantorel;

namespace {

constexpr double goalMs = 4.0;

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + ' ' + five + ' ' + fifteen;
}

void printRun(const char* what, const std::vector<double>& frames, const std::vector<double>& ui, const QString& note)
{
    const long over = long(std::count_if(ui.begin(), ui.end(), [](double ms) { return ms > goalMs; }));
    std::printf("%s: ui thread p50 %.2f ms  p99 %.2f ms  max %.2f ms  over %.0f ms: %ld (goal 0) | ", what,
                bench::percentile(ui, 0.50), bench::percentile(ui, 0.99), ui.back(), goalMs, over);
    bench::printFrameTimes(frames);
    std::printf(" | %s\n", qPrintable(note));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The devices library chose the backend when it loaded, unless QT_MEDIA_BACKEND was set.
    std::printf("media backend: %s\n", qgetenv("QT_MEDIA_BACKEND").constData());
    QGuiApplication app(argc, argv);
    std::printf("load average before: %s\n", loadAverage().c_str());

    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(photo);
    if (!file.open(QIODevice::WriteOnly) || file.write(bench::twelveMegapixelJpeg()) < 0 || !file.flush()) {
        std::fprintf(stderr, "could not write the photo\n");
        return 1;
    }
    testing::QmlHarness harness(QSize(1280, 800));
    if (!harness.loadInline("import QtQuick\n"
                            "Item {\n"
                            "  Rectangle { objectName: \"mover\"; width: 40; height: 40; color: \"teal\" }\n"
                            "  Image { objectName: \"photo\"; anchors.fill: parent; asynchronous: true;\n"
                            "          fillMode: Image.PreserveAspectFit; sourceSize.width: 1280 }\n"
                            "}")) {
        std::fprintf(stderr, "the view did not load: %s\n", qPrintable(harness.problems().join(u'\n')));
        return 1;
    }
    QQuickItem* mover = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("mover")));
    QObject* image = harness.find(QStringLiteral("photo"));
    if (!mover || !image || !harness.waitForFrame()) {
        std::fprintf(stderr, "the view drew no frame\n");
        return 1;
    }
    const auto move = [mover](int frame) { mover->setX(frame % 600); };

    // The photo, asked for on the first timed frame; its decode runs off the UI thread, its
    // upload is the frame's.
    int readyAt = -1;
    std::vector<double> ui;
    std::vector<double> frames = bench::timedFrames(*harness.window(), [&](int frame) {
        move(frame);
        if (frame == 20)
            image->setProperty("source", QUrl::fromLocalFile(photo));
        if (readyAt < 0 && image->property("status").toInt() == 1)
            readyAt = frame;
    }, &ui);
    printRun("12-megapixel photo decoded at 1280 px", frames, ui,
             readyAt < 0 ? QStringLiteral("not shown within the run")
                         : QStringLiteral("shown at frame %1").arg(readyAt - 20));

    // Dashcam clips from the simulator, the next asked for as soon as one is in its folder.
    testing::SimulatorFixture sim;
    sim.useAsAppPlatform();
    testing::SimClient client(sim, QStringLiteral("dispatch"));
    const QString asset = QString::number(sim.control().assetIdsOfClient(1).at(0));
    const QString clip = QString::number(asset.toLongLong() * 100 + 2);
    int done = 0;
    int failed = 0;
    qint64 bytes = 0;
    bool running = false;
    const auto next = [&]() -> QCoro::Task<> {
        running = true;
        try {
            auto downloading = client.api->downloadDashcamMedia(asset, QStringLiteral("1"), client.cookies.sessionId,
                                                                QStringLiteral("2"), {}, clip);
            const QString path = co_await downloading;
            bytes += QFileInfo(path).size();
            camera_folders::removeInBackground(QFileInfo(path).path());
            ++done;
        } catch (...) {
            ++failed;
        }
        running = false;
    };
    ui.clear();
    frames = bench::timedFrames(*harness.window(), [&](int frame) {
        move(frame);
        if (frame >= 20 && !running) {
            auto started = next();
            Q_UNUSED(started)
        }
    }, &ui);
    printRun("dashcam clips downloaded one after another", frames, ui,
             QStringLiteral("%1 clips, %2 KiB each, %3 failed").arg(done).arg(done ? bytes / done / 1024 : 0).arg(failed));

    // The largest clip a camera may send, 128 MiB, timed over as many runs of frames as its
    // download lasts.
    const QString largest = QString::number(asset.toLongLong() * 100 + 91);
    bool largeRunning = true;
    qint64 largeBytes = 0;
    qint64 largeMs = 0;
    QElapsedTimer largeTime;
    largeTime.start();
    const auto large = [&]() -> QCoro::Task<> {
        try {
            auto downloading = client.api->downloadDashcamMedia(asset, QStringLiteral("1"), client.cookies.sessionId,
                                                                QStringLiteral("2"), {}, largest);
            const QString path = co_await downloading;
            largeBytes = QFileInfo(path).size();
            camera_folders::removeInBackground(QFileInfo(path).path());
        } catch (...) {
            ++failed;
        }
        largeMs = largeTime.elapsed();
        largeRunning = false;
    };
    auto largeDownload = large();
    Q_UNUSED(largeDownload)
    std::vector<double> largeUi;
    std::vector<double> largeFrames;
    while (largeRunning) {
        ui.clear();
        frames = bench::timedFrames(*harness.window(), move, &ui);
        largeUi.insert(largeUi.end(), ui.begin(), ui.end());
        largeFrames.insert(largeFrames.end(), frames.begin(), frames.end());
    }
    std::sort(largeUi.begin(), largeUi.end());
    std::sort(largeFrames.begin(), largeFrames.end());
    printRun("128 MiB dashcam clip downloaded", largeFrames, largeUi,
             QStringLiteral("%1 MiB in %2 ms").arg(largeBytes / (1024 * 1024)).arg(largeMs));

    // The app's player started on a downloaded clip, as the viewer starts one: made, opened
    // from the file and asked to play, on the first timed frame.
    QString clipPath;
    const auto fetchClip = [&]() -> QCoro::Task<> {
        try {
            auto downloading = client.api->downloadDashcamMedia(asset, QStringLiteral("1"), client.cookies.sessionId,
                                                                QStringLiteral("2"), {}, clip);
            clipPath = co_await downloading;
        } catch (...) {
            ++failed;
        }
    };
    auto fetching = fetchClip();
    Q_UNUSED(fetching)
    QElapsedTimer fetchTime;
    fetchTime.start();
    while (clipPath.isEmpty() && failed == 0 && fetchTime.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The clip is drawn as the viewer draws it, inline at 640 × 360.
    DashcamVideoOutput output(harness.window()->contentItem());
    output.setSize(QSizeF(640, 360));
    output.setY(60);
    std::unique_ptr<DashcamPlayer> player;
    QString outcome = QStringLiteral("not started");
    int pictures = 0;
    QSize pictureSize;
    const auto startPlayer = [&]() -> QCoro::Task<> {
        player = mediaDashcamPlayers()(clipPath);
        DashcamPlayer* started = player.get();
        auto* surface = qobject_cast<DashcamFrames*>(started->surface());
        output.setSource(surface);
        if (surface) {
            QObject::connect(surface, &DashcamFrames::frameChanged, surface, [&pictures, &pictureSize, surface] {
                if (!surface->frame().isNull()) {
                    ++pictures;
                    pictureSize = surface->frame().size();
                }
            });
        }
        try {
            auto opening = started->initialise();
            co_await opening;
            started->play();
            outcome = QStringLiteral("opened and playing");
        } catch (...) {
            outcome = QStringLiteral("refused by the media stack");
        }
    };
    const auto shown = [&] {
        return QStringLiteral("%1; %2 pictures of %3 × %4 shown")
            .arg(outcome)
            .arg(pictures)
            .arg(pictureSize.width())
            .arg(pictureSize.height());
    };
    // The first start in a process also sets up the media stack (on the media thread, asked for
    // 20 frames before); the second is the one every later clip pays.
    for (const char* run : {"player started on a downloaded clip, first in the process",
                            "player started on a downloaded clip, again"}) {
        ui.clear();
        outcome = QStringLiteral("not started");
        pictures = 0;
        frames = bench::timedFrames(*harness.window(), [&](int frame) {
            move(frame);
            // As the Cameras tab does when it comes to the front, a moment before a clip is opened.
            if (frame == 0)
                prepareMediaBackend();
            if (frame == 20 && !clipPath.isEmpty()) {
                auto starting = startPlayer();
                Q_UNUSED(starting)
            }
        }, &ui);
        if (player)
            player->dispose();
        output.setSource(nullptr);
        player.reset();
        printRun(run, frames, ui, shown());
    }

    // A clip playing from its start, opened before the timed frames: each frame the pictures
    // that came from the decoder since the last one are taken and drawn.
    outcome = QStringLiteral("not started");
    pictures = 0;
    if (!clipPath.isEmpty()) {
        auto starting = startPlayer();
        Q_UNUSED(starting)
        QElapsedTimer startTime;
        startTime.start();
        while (pictures == 0 && outcome != u"refused by the media stack" && startTime.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        pictures = 0;
    }
    ui.clear();
    frames = bench::timedFrames(*harness.window(), move, &ui);
    if (player)
        player->dispose();
    output.setSource(nullptr);
    player.reset();
    printRun("clip playing, 1280 x 720 pictures drawn at 640 x 360", frames, ui, shown());
    if (!clipPath.isEmpty())
        camera_folders::removeInBackground(QFileInfo(clipPath).path());

    std::printf("load average after: %s\n", loadAverage().c_str());
    QStringList problems = harness.takeProblems();
    // Offscreen there is no GPU: Qt says so once for each thread that converts a picture.
    problems.removeIf([](const QString& problem) { return problem.endsWith(u"No RHI backend. Using CPU conversion."); });
    for (const QString& problem : problems)
        std::fprintf(stderr, "QML: %s\n", qPrintable(problem));
    return problems.isEmpty() && failed == 0 ? 0 : 1;
}
