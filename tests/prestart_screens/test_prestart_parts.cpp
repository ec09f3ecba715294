// The signature controller, the question reference image and the asset photo: the states their
// views bind to, the images fetched from the platform simulator over TLS.
#include "prestart_screens_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "prestart/cache/question_image_cache.h"
#include "prestart_screens/parts/prestart_asset_photo_state.h"
#include "prestart_screens/parts/prestart_image_cache.h"
#include "prestart_screens/parts/prestart_question_image_state.h"
#include "prestart_screens/signature/signature_controller.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"

#include <QBuffer>
#include <QFuture>
#include <QPromise>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroFuture>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

using PartsStrokes = QList<SignatureController::Stroke>;

// Runs the export coroutine to its end through finish(). A pad with nothing to export comes back
// as an empty optional, which callers compare with std::nullopt.
std::optional<QByteArray> partsPng(const SignatureController& controller)
{
    return finish(controller.toPngBytes());
}

// Bytes that are not a PNG leave a null image of size 0 by 0, so the callers' size checks fail on
// them.
QImage partsDecoded(const QByteArray& png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

// Whether a pixel carries ink rather than the white ground (anti-aliased edges count).
bool partsInked(const QImage& image, int x, int y)
{
    // All three channels must be below 200. The ink (28, 39, 51) passes, and so does a pixel half
    // covered by it, at about (141, 147, 153). A pixel only a quarter covered keeps about 204 in
    // blue and counts as ground.
    const QColor colour = image.pixelColor(x, y);
    return colour.red() < 200 && colour.green() < 200 && colour.blue() < 200;
}

// The documents folder, given at once or, while a test holds the gate, once it opens.
QCoro::Task<QString> partsDocumentsAt(QString path, std::shared_ptr<std::optional<QFuture<void>>> gate)
{
    // The gate is looked at once, when the look-up begins. Both parameters are taken by value, so
    // the coroutine's frame keeps them alive while it is suspended.
    if (gate->has_value()) {
        // Copied out of the optional, because open() empties the optional while this look-up is
        // still waiting on the future.
        QFuture<void> opening = **gate;
        co_await opening;
    }
    co_return path;
}

// Ends in a slash so that tests can append a bare file name. The result serves both as the
// simulator's request-count key and as the path of a URL.
const QString partsImagesPath = QStringLiteral("/media/prestart/images/");

} // namespace

// Drives the controller without a view. Points go in as pad coordinates and the picture comes out
// at two pixels per unit, so each pixel checked below is a pad position doubled.
class TestPrestartPartsSignature : public QObject
{
    Q_OBJECT

private slots:
    // A pad stays empty until a single stroke holds two points. Points are not added up across
    // strokes: two taps make two strokes of one point each and still count as empty.
    void emptinessCountsStrokesOfTwoPoints_data()
    {
        QTest::addColumn<PartsStrokes>("strokes");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing drawn") << PartsStrokes{} << true;
        QTest::newRow("a tap without movement") << PartsStrokes{{QPointF(10, 10)}} << true;
        QTest::newRow("several taps") << PartsStrokes{{QPointF(10, 10)}, {QPointF(40, 20)}} << true;
        QTest::newRow("one line") << PartsStrokes{{QPointF(10, 10), QPointF(20, 30)}} << false;
        QTest::newRow("a tap, then a line")
            << PartsStrokes{{QPointF(5, 5)}, {QPointF(10, 10), QPointF(20, 30), QPointF(40, 10)}} << false;
    }
    void emptinessCountsStrokesOfTwoPoints()
    {
        QFETCH(PartsStrokes, strokes);
        QFETCH(bool, empty);
        SignatureController controller;
        QSignalSpy changes(&controller, &SignatureController::changed);
        // Each point is worth one changed() signal, the first through startStroke() and the others
        // through extendStroke(). "A tap, then a line" has 1 + 3 points and so expects 4.
        int expectedChanges = 0;
        for (const SignatureController::Stroke& stroke : strokes) {
            // first() needs a stroke with at least one point, so a data row must not contain an
            // empty stroke.
            controller.startStroke(stroke.first());
            for (qsizetype i = 1; i < stroke.size(); ++i)
                controller.extendStroke(stroke.at(i));
            expectedChanges += int(stroke.size());
        }
        QCOMPARE(controller.strokes(), strokes);
        QCOMPARE(controller.isEmpty(), empty);
        QCOMPARE(controller.isNotEmpty(), !empty);
        // Read by name through the meta-object, as a binding does. An unknown property would read
        // as false and so fail the rows that expect an empty pad.
        QCOMPARE(controller.property("empty").toBool(), empty);
        QCOMPARE(changes.count(), expectedChanges);
    }

    // A move that arrives before any press is dropped without a signal.
    void extendingBeforeAnyStrokeChangesNothing()
    {
        SignatureController controller;
        QSignalSpy changes(&controller, &SignatureController::changed);
        controller.extendStroke(QPointF(3, 4));
        QVERIFY(controller.strokes().isEmpty());
        QCOMPARE(changes.count(), 0);
        controller.startStroke(QPointF(1, 1));
        controller.extendStroke(QPointF(3, 4));
        // The early point (3, 4) was not stored for later: the stroke holds only the point that
        // started it and the one added afterwards. The two signals belong to those two calls.
        QCOMPARE(controller.strokes(), (PartsStrokes{{QPointF(1, 1), QPointF(3, 4)}}));
        QCOMPARE(changes.count(), 2);
    }

    void anExportIsTwiceThePadOnWhite()
    {
        SignatureController controller;
        // The width is free, but the expected height of 340 pixels holds only while padHeight is
        // 170.
        controller.setCanvasSize(QSizeF(300, SignatureController::padHeight));
        controller.startStroke(QPointF(20, 85));
        controller.extendStroke(QPointF(280, 85));
        const std::optional<QByteArray> png = partsPng(controller);
        QVERIFY(png);
        // "P" is not a hexadecimal digit, so the escape ends after 89 and the text is the
        // four-byte start of a PNG signature.
        QVERIFY(png->startsWith("\x89PNG"));
        const QImage image = partsDecoded(*png);
        QCOMPARE(image.size(), QSize(600, 340));
        // White ground at the corners and away from the line; the ink along the line, doubled.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(image.pixelColor(599, 339), QColor(Qt::white));
        QCOMPARE(image.pixelColor(300, 100), QColor(Qt::white));
        // Pad point (150, 85) lies halfway along the line and lands on pixel (300, 170). The
        // middle of the stroke must have the exact ink colour, without any blending.
        QCOMPARE(image.pixelColor(300, 170), QColor(0x1C, 0x27, 0x33));
        // These checks bound the stroke's thickness without fixing it: ink reaches two pixels
        // above and below the centre row, but not six below.
        QVERIFY(partsInked(image, 300, 168));
        QVERIFY(partsInked(image, 300, 172));
        QVERIFY(!partsInked(image, 300, 176));
        // Round caps reach past the line's ends.
        QVERIFY(partsInked(image, 38, 170));
        // The line starts at pad x 20, which is pixel 40. The cap therefore covers pixel 38 but
        // ends before pixel 30, ten pixels out.
        QVERIFY(!partsInked(image, 30, 170));
    }

    void anExportRoundsOddSizes()
    {
        SignatureController controller;
        // The width is doubled first and rounded afterwards: 150.3 becomes 300.6 and then 301.
        // Cutting off the fraction, or rounding before doubling, would give 300.
        controller.setCanvasSize(QSizeF(150.3, 170));
        controller.startStroke(QPointF(10, 10));
        controller.extendStroke(QPointF(50, 50));
        const std::optional<QByteArray> png = partsPng(controller);
        QVERIFY(png);
        QCOMPARE(partsDecoded(*png).size(), QSize(301, 340));
    }

    // An export needs a positive width, a positive height and a stroke of two points. Each row
    // breaks one of these conditions and leaves the others met, so a failing row points at the
    // condition that was lost.
    void nothingToExport_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<bool>("cleared");
        // A default QSizeF is -1 by -1, so this row covers negative sides as well as an unset
        // size. The next two rows cover zero.
        QTest::newRow("a pad that never laid out") << QSizeF() << true << false;
        QTest::newRow("no width") << QSizeF(0, 170) << true << false;
        QTest::newRow("no height") << QSizeF(300, 0) << true << false;
        QTest::newRow("a tap only") << QSizeF(300, 170) << false << false;
        QTest::newRow("cleared") << QSizeF(300, 170) << true << true;
    }
    void nothingToExport()
    {
        QFETCH(QSizeF, canvas);
        QFETCH(bool, drawn);
        QFETCH(bool, cleared);
        SignatureController controller;
        controller.setCanvasSize(canvas);
        // Runs in every row, so a row with `drawn` false still has one stroke of a single point
        // rather than no stroke at all.
        controller.startStroke(QPointF(10, 10));
        if (drawn)
            controller.extendStroke(QPointF(60, 40));
        if (cleared) {
            controller.clear();
            // The canvas size set above is still valid here, so the missing export comes from the
            // strokes being gone.
            QVERIFY(controller.isEmpty());
        }
        QCOMPARE(partsPng(controller), std::nullopt);
    }

    // Emptiness depends on the points in a stroke, not on whether they can be seen. A line wholly
    // to the right of a pad 100 wide still exports, as a blank white picture and not as
    // std::nullopt.
    void pointsOffThePadFallOutsideTheExport()
    {
        SignatureController controller;
        controller.setCanvasSize(QSizeF(100, 170));
        controller.startStroke(QPointF(150, 20));
        controller.extendStroke(QPointF(300, 20));
        controller.extendStroke(QPointF(300, -50));
        QVERIFY(controller.isNotEmpty());
        const std::optional<QByteArray> png = partsPng(controller);
        QVERIFY(png);
        const QImage image = partsDecoded(*png);
        QCOMPARE(image.size(), QSize(200, 340));
        // Looks at all 200 by 340 pixels, because a point pulled back to the edge would leave ink
        // only along the border.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(!partsInked(image, x, y), qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
        }
    }

    void drawingOnDuringAnExportDoesNotChangeIt()
    {
        SignatureController controller;
        controller.setCanvasSize(QSizeF(200, 170));
        controller.startStroke(QPointF(20, 40));
        controller.extendStroke(QPointF(180, 40));
        // The task starts running inside this call and returns at its first suspension. The
        // strokes and the canvas size must be captured before that point, or the changes below
        // would show up in the picture.
        QCoro::Task<std::optional<QByteArray>> exporting = controller.toPngBytes();
        // Drawn, cleared and resized while the picture is being encoded.
        controller.startStroke(QPointF(20, 120));
        controller.extendStroke(QPointF(180, 120));
        controller.setCanvasSize(QSizeF(400, 170));
        const std::optional<QByteArray> png = finish(std::move(exporting));
        QVERIFY(png);
        const QImage image = partsDecoded(*png);
        // Twice the width of 200 that held when the export began. The later width of 400 would
        // have given 800.
        QCOMPARE(image.size(), QSize(400, 340));
        // Row 80 belongs to the first line, at pad y 40. Row 240 is where the second line, at pad
        // y 120, would be if the export had picked it up.
        QVERIFY(partsInked(image, 200, 80));
        QVERIFY(!partsInked(image, 200, 240));
    }
};

// A question image cache in a temporary documents folder, fetching from the simulator.
class PrestartPartsImageFixture
{
public:
    // The look-up lambda is not a coroutine itself. It passes its captured path and gate on as
    // arguments, which partsDocumentsAt() keeps in its own frame. The folder, gate, network and
    // clock are declared before m_cache, so they exist when it is built and are destroyed after
    // it.
    PrestartPartsImageFixture()
        : m_cache(std::make_shared<QuestionImageCache>(
              [path = m_documents.path(), gate = m_gate] { return partsDocumentsAt(path, gate); }, m_network,
              m_clock))
        , m_holder(m_cache)
    {
    }

    PrestartImageCache* holder() { return &m_holder; }
    QuestionImageCache& cache() { return *m_cache; }
    QDir folder() const { return QDir(m_documents.filePath(QString::fromLatin1(QuestionImageCache::folderName))); }
    // The name comes from both address and version, so the same address under another version is
    // another file. The extension is the same for every image format. This must match the name the
    // cache itself uses, or keep() would store copies that it does not find.
    QString fileOf(const QUrl& address, const std::optional<QString>& version = std::nullopt) const
    {
        return folder().filePath(QuestionImageCache::keyOf(address, version) + QStringLiteral(".img"));
    }
    // Puts `bytes` where the cache keeps the image of `address`, as an earlier download would.
    void keep(const QUrl& address, const QByteArray& bytes, const std::optional<QString>& version = std::nullopt)
    {
        // The folder may not exist before the cache has stored anything. mkpath() also succeeds
        // when it is already there, so keep() can be called more than once.
        QVERIFY(QDir().mkpath(folder().path()));
        QFile file(fileOf(address, version));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed when it goes out of scope at the end of keep(), so the bytes are
        // complete on disk before the test goes on.
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Until open(), every look-up of the documents folder waits.
    void hold()
    {
        // A finished promise cannot be used again, so each hold gets a new one. Its future stays
        // unfinished until open(), and look-ups begun in between wait on it.
        m_promise = std::make_unique<QPromise<void>>();
        m_promise->start();
        *m_gate = m_promise->future();
    }
    // Needs an earlier hold(), which creates the promise. The gate is emptied before the promise
    // finishes, so a look-up started by one that has just resumed goes straight through.
    void open()
    {
        m_gate->reset();
        m_promise->finish();
    }

private:
    // Removed together with its contents when the fixture goes, so each test begins with no kept
    // images.
    QTemporaryDir m_documents;
    // An empty optional means the gate is open. It is shared because the cache's look-up and any
    // suspended coroutine hold it too, and could otherwise be left with a dangling reference.
    std::shared_ptr<std::optional<QFuture<void>>> m_gate = std::make_shared<std::optional<QFuture<void>>>();
    std::unique_ptr<QPromise<void>> m_promise;
    QNetworkAccessManager m_network;
    FakeClock m_clock;
    std::shared_ptr<QuestionImageCache> m_cache;
    PrestartImageCache m_holder;
};

namespace {

// The platform simulator as this device's platform, its certificate trusted.
std::unique_ptr<SimulatorFixture> partsTrustedSimulator()
{
    // The simulator has to exist first: its port and its certificate are what the override is made
    // of.
    auto sim = std::make_unique<SimulatorFixture>();
    VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(sim->port()),
                                       QList<QSslCertificate>{sim->caCertificate()});
    return sim;
}

// Counterpart of partsTrustedSimulator(), to be called once per simulator. It takes the pointer by
// reference so that the test class's own member is emptied, and ends the override, which would
// otherwise still name the port of a simulator that is gone.
void partsDropSimulator(std::unique_ptr<SimulatorFixture>& sim)
{
    sim.reset();
    VantorelConfig::overrideForTesting(std::nullopt);
}

} // namespace

// One simulator serves the whole class, while init() gives each test and each data row a fresh
// cache. Request counts therefore carry over from test to test, so checks compare with a count
// taken beforehand, but kept images do not.
class TestPrestartPartsQuestionImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = partsTrustedSimulator(); }
    void cleanupTestCase() { partsDropSimulator(m_sim); }
    void init() { m_images = std::make_unique<PrestartPartsImageFixture>(); }
    void cleanup() { m_images.reset(); }

    // PORT stands in the rows for the simulator's port and is replaced in the test body. In the
    // first three rows the base is valid, so the link itself is what gets refused.
    void aLinkThatDoesNotResolveIsUnavailableWithoutADownload_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("base");
        QTest::newRow("insecure link, secure platform") << "http://127.0.0.1:PORT/media/prestart/images/question.png"
                                                        << "https://127.0.0.1:PORT";
        QTest::newRow("user information") << "https://user@127.0.0.1:PORT/media/prestart/images/question.png"
                                          << "https://127.0.0.1:PORT";
        // Spaces around a link are trimmed, which leaves nothing here. An empty link must not
        // resolve to the base address itself.
        QTest::newRow("empty link") << "  " << "https://127.0.0.1:PORT";
        QTest::newRow("relative link without a base") << "/media/prestart/images/question.png" << "";
    }
    void aLinkThatDoesNotResolveIsUnavailableWithoutADownload()
    {
        QFETCH(QString, link);
        QFETCH(QString, base);
        const int before = m_sim->control().requestCount(partsImagesPath + QStringLiteral("question.png"));
        PrestartQuestionImageState image;
        QList<bool> reports;
        image.setOnAvailability([&reports](bool unavailable) { reports.append(unavailable); });
        image.setImageUrl(QString(link).replace(QLatin1String("PORT"), QString::number(m_sim->port())));
        image.setBaseUrl(QUrl(QString(base).replace(QLatin1String("PORT"), QString::number(m_sim->port()))));
        image.setCache(m_images->holder());
        // The state counts as loading before start() is called, so a view bound early does not
        // show a failure.
        QVERIFY(image.loading());
        image.start();
        settle();
        QVERIFY(image.unavailable());
        QVERIFY(!image.loading());
        QVERIFY(!image.showsPreview());
        QCOMPARE(image.file(), std::nullopt);
        // Loading already counts as unavailable to the listener. A load that then fails changes
        // nothing for it, so there is one report and not two.
        QCOMPARE(reports, QList<bool>{true});
        QCOMPARE(m_sim->control().requestCount(partsImagesPath + QStringLiteral("question.png")), before);
    }

    void aRelativeLinkIsDownloadedAndShown()
    {
        PrestartQuestionImageState image;
        QList<bool> reports;
        image.setOnAvailability([&reports](bool unavailable) { reports.append(unavailable); });
        // The surrounding spaces are part of the test: the link must be trimmed before it is
        // resolved against the base.
        image.setImageUrl(QStringLiteral(" /media/prestart/images/question.png "));
        image.setBaseUrl(QUrl(m_sim->origin()));
        image.setImageVersion(QStringLiteral("2024-03-01T10:00:00Z"));
        image.setCache(m_images->holder());
        image.start();
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        const QUrl address = m_sim->url(partsImagesPath + QStringLiteral("question.png"));
        // The version is part of the file's name. Had it been left out of the look-up, this path
        // would differ.
        QCOMPARE(image.file(), m_images->fileOf(address, QStringLiteral("2024-03-01T10:00:00Z")));
        QVERIFY(image.showsPreview());
        QVERIFY(!QImage(*image.file()).isNull());
        settle();
        // Not on screen until the picture's first frame.
        QCOMPARE(reports, QList<bool>{true});
        // A frame reported for an earlier generation belongs to a picture already replaced, and
        // must not make the current one count as shown.
        image.pictureShown(image.generation() - 1);
        settle();
        QCOMPARE(reports, QList<bool>{true});
        image.pictureShown(image.generation());
        settle();
        QCOMPARE(reports, (QList<bool>{true, false}));
    }

    // Shows that a kept copy is used without asking the platform.
    void aKeptCopyShowsOffline()
    {
        // Nothing listens at this address: only the device's copy can show.
        const QUrl address(QStringLiteral("https://127.0.0.1:9/media/prestart/images/question.png"));
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "PNG"));
        // Stored without a version, and the state below is given none either. With a version set,
        // the key would differ and the copy would be missed.
        m_images->keep(address, png);

        PrestartQuestionImageState image;
        QList<bool> reports;
        image.setOnAvailability([&reports](bool unavailable) { reports.append(unavailable); });
        image.setImageUrl(address.toString());
        image.setBaseUrl(QUrl(m_sim->origin()));
        image.setCache(m_images->holder());
        image.start();
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        QVERIFY(image.showsPreview());
        QCOMPARE(image.file(), m_images->fileOf(address));
        image.pictureShown(image.generation());
        // A copy that comes before the loading report went out folds that report into this one.
        QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && !reports.last(), 5000);
        settle();
        QVERIFY2(reports == QList<bool>{false} || reports == (QList<bool>{true, false}),
                 qPrintable(QStringLiteral("%1 reports").arg(reports.size())));
    }

    // Follows a kept file that is no picture: it is shown, its failure is reported, it is removed,
    // and a retry downloads it anew. The gate stops the removal halfway so that the state in
    // between can be checked.
    void aCorruptCopyIsRemovedAndRetryDownloadsItAgain()
    {
        const QUrl address = m_sim->url(partsImagesPath + QStringLiteral("question.png"));
        m_images->keep(address, "not a picture at all");
        const int before = m_sim->control().requestCount(partsImagesPath + QStringLiteral("question.png"));

        PrestartQuestionImageState image;
        QList<bool> reports;
        image.setOnAvailability([&reports](bool unavailable) { reports.append(unavailable); });
        image.setImageUrl(address.toString());
        image.setBaseUrl(QUrl(m_sim->origin()));
        image.setCache(m_images->holder());
        image.start();
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        // The preview is offered although the bytes are not an image. Neither the cache nor the
        // state decodes a kept copy, so damage becomes known only when the view calls
        // decodeFailed().
        QVERIFY(image.showsPreview());
        const int generation = image.generation();

        // The view could not decode it; the removal is held at the cache's folder.
        m_images->hold();
        // The failure takes effect on a later turn of the event loop. The flag is still false when
        // this call returns and turns true once the events have been processed.
        image.decodeFailed(generation);
        QVERIFY(!image.unavailable());
        QCoreApplication::processEvents();
        QVERIFY(image.unavailable());
        QVERIFY(image.removing());
        QVERIFY(!image.showsPreview());
        // The removal has begun but is waiting for the documents folder, so the file is still on
        // disk.
        QVERIFY(QFile::exists(m_images->fileOf(address)));
        // "Retry" waits for the removal.
        image.retry();
        settle();
        // An unchanged generation means that no new load was started while the removal was
        // pending.
        QCOMPARE(image.generation(), generation);
        QVERIFY(image.unavailable());
        QVERIFY(image.removing());
        m_images->open();
        QTRY_VERIFY_WITH_TIMEOUT(!image.removing(), 10000);
        QVERIFY(!QFile::exists(m_images->fileOf(address)));
        settle();
        // The picture never reached its first frame, so the listener was never told of an
        // available image and the failure is no news to it.
        QCOMPARE(reports, QList<bool>{true});
        // The retry made during the removal was dropped and not queued: nothing has been requested
        // even now that the removal is over. The download below needs a retry() of its own.
        QCOMPARE(m_sim->control().requestCount(partsImagesPath + QStringLiteral("question.png")), before);

        // A second failure of the same picture changes nothing more.
        image.decodeFailed(generation);
        settle();
        QCOMPARE(image.generation(), generation);

        image.retry();
        // The generation moves and the flags switch inside the call itself, before any event is
        // processed. Late callbacks for the old picture are told apart by that number from here
        // on.
        QCOMPARE(image.generation(), generation + 1);
        QVERIFY(image.loading());
        QVERIFY(!image.unavailable());
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        QVERIFY(image.showsPreview());
        QVERIFY(!QImage(*image.file()).isNull());
        QCOMPARE(m_sim->control().requestCount(partsImagesPath + QStringLiteral("question.png")), before + 1);
    }

    void aNewVersionLoadsAgain()
    {
        const QUrl address = m_sim->url(partsImagesPath + QStringLiteral("question.png"));
        PrestartQuestionImageState image;
        image.setImageUrl(address.toString());
        image.setBaseUrl(QUrl(m_sim->origin()));
        image.setImageVersion(QStringLiteral("1"));
        image.setCache(m_images->holder());
        image.start();
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        // Counted after the first load has ended, so that only the request for the new version is
        // measured.
        const int before = m_sim->control().requestCount(partsImagesPath + QStringLiteral("question.png"));
        const int generation = image.generation();

        image.setImageVersion(QStringLiteral("2"));
        // Once started, the state reloads by itself when an input changes. No second start() is
        // needed.
        QCOMPARE(image.generation(), generation + 1);
        QVERIFY(image.loading());
        // The old version's file is let go at once and is not shown while the new one loads.
        QCOMPARE(image.file(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        QCOMPARE(image.file(), m_images->fileOf(address, QStringLiteral("2")));
        // The address is the same but the key is not, so the copy kept for version 1 cannot be
        // used and one more request goes out.
        QCOMPARE(m_sim->control().requestCount(partsImagesPath + QStringLiteral("question.png")), before + 1);

        // The same inputs again start nothing.
        image.setImageVersion(QStringLiteral("2"));
        image.setBaseUrl(QUrl(m_sim->origin()));
        // Setting a value equal to the current one leaves the generation alone, so a view may
        // assign its inputs again without causing a reload.
        QCOMPARE(image.generation(), generation + 1);
    }

    void aLoadOvertakenByANewerOneIsDropped()
    {
        PrestartQuestionImageState image;
        image.setImageUrl(m_sim->url(partsImagesPath + QStringLiteral("slow.png")).toString());
        image.setBaseUrl(QUrl(m_sim->origin()));
        image.setCache(m_images->holder());
        image.start();
        // Set with no event loop turn since start(), so the slow load is still under way when the
        // newer one replaces it.
        const QUrl revised = m_sim->url(partsImagesPath + QStringLiteral("revised.png"));
        image.setImageUrl(revised.toString());
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        QCOMPARE(image.file(), m_images->fileOf(revised));
        // The slow download lands afterwards and changes nothing.
        const QUrl slow = m_sim->url(partsImagesPath + QStringLiteral("slow.png"));
        // The overtaken download is not cancelled. It runs to its end and its file is kept, and
        // only its result is ignored by this state. Waiting for the file makes sure that the late
        // result exists before the checks below.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_images->fileOf(slow)), 10000);
        settle();
        QCOMPARE(image.file(), m_images->fileOf(revised));
        QVERIFY(image.showsPreview());
    }

    void aViewGoneDuringItsDownloadReportsNothing()
    {
        // Declared before the image, because the callback holds a reference to this list and must
        // not outlive it.
        QList<bool> reports;
        auto image = std::make_unique<PrestartQuestionImageState>();
        QSignalSpy availability(image.get(), &PrestartQuestionImageState::availability);
        image->setOnAvailability([&reports](bool unavailable) { reports.append(unavailable); });
        const QUrl slow = m_sim->url(partsImagesPath + QStringLiteral("slow.png"));
        image->setImageUrl(slow.toString());
        image->setBaseUrl(QUrl(m_sim->origin()));
        image->setCache(m_images->holder());
        image->start();
        // Lets the loading report go out while the image still exists. Reports are delivered on a
        // later turn, so destroying the image earlier would leave the list empty.
        settle();
        QCOMPARE(reports, QList<bool>{true});
        QCOMPARE(availability.count(), 1);
        // Destroys the state in the middle of its download. The cache carries on and still writes
        // the file, and the finished download must not call back into the state that is gone.
        image.reset();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_images->fileOf(slow)), 10000);
        settle();
        QCOMPARE(reports, QList<bool>{true});
    }

    void aFlagOvertakenWithinOneTurnIsNeverTold()
    {
        PrestartQuestionImageState image;
        QList<bool> reports;
        image.setOnAvailability([&reports](bool unavailable) { reports.append(unavailable); });
        image.setImageUrl(m_sim->url(partsImagesPath + QStringLiteral("question.png")).toString());
        image.setBaseUrl(QUrl(m_sim->origin()));
        image.setCache(m_images->holder());
        image.start();
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        settle();
        QCOMPARE(reports, QList<bool>{true});
        // On screen, then straight away loading again: the question never hears of the frame.
        image.pictureShown(image.generation());
        // Also allowed for a picture that loaded well. It puts the flag back to unavailable before
        // the report of the frame has been delivered, and a report carries the flag's value at
        // delivery.
        image.retry();
        settle();
        // Counts only the false reports, which leaves open whether true may be told a second time.
        QCOMPARE(reports.count(false), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        image.pictureShown(image.generation());
        settle();
        QCOMPARE(reports.count(false), 1);
        QCOMPARE(reports.last(), false);
    }

    void aClosedCacheGivesNoCopy()
    {
        PrestartQuestionImageState image;
        image.setImageUrl(m_sim->url(partsImagesPath + QStringLiteral("question.png")).toString());
        image.setBaseUrl(QUrl(m_sim->origin()));
        image.setCache(m_images->holder());
        // Closed before the load starts. The load must end as unavailable and not stay loading for
        // good. The next test is unaffected, as init() builds a new cache.
        m_images->cache().close();
        image.start();
        QTRY_VERIFY_WITH_TIMEOUT(!image.loading(), 10000);
        QVERIFY(image.unavailable());
    }

    // The width is the shown width times the pixel ratio, rounded up. The height is 220 times the
    // ratio, rounded up. Each side is then held between 1 and its largest value, 4096 for the
    // width and 2048 for the height.
    void thePreviewDecodesAtItsShownSize_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("screen");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("one to one") << 320.0 << 1.0 << 1280.0 << QSize(320, 220);
        // 320.2 times 1.5 is 480.3, which becomes 481. Rounding to the nearest would give 480,
        // slightly less than the shown width.
        QTest::newRow("rounded up") << 320.2 << 1.5 << 1280.0 << QSize(481, 330);
        QTest::newRow("dense screen") << 400.0 << 3.0 << 1280.0 << QSize(1200, 660);
        // The sides are limited separately: the width falls from 6000 to 4096 while the height
        // stays at 440. The next row does the same for the height, from 2200 to 2048.
        QTest::newRow("wider than the largest") << 3000.0 << 2.0 << 1280.0 << QSize(4096, 440);
        QTest::newRow("taller than the largest") << 300.0 << 10.0 << 1280.0 << QSize(3000, 2048);
        // A width that is not finite is replaced by the screen's width before the ratio is
        // applied: 1280 times 2 is 2560. The row after it does the same for a value that is not a
        // number.
        QTest::newRow("unbounded width") << qInf() << 2.0 << 1280.0 << QSize(2560, 440);
        QTest::newRow("not a number") << qQNaN() << 1.0 << 1280.0 << QSize(1280, 220);
        // Both products are far below one pixel. They end at 1, so that an empty size is never
        // asked for.
        QTest::newRow("tiny") << 0.1 << 0.001 << 1280.0 << QSize(1, 1);
    }
    void thePreviewDecodesAtItsShownSize()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, ratio);
        QFETCH(qreal, screen);
        QFETCH(QSize, decoded);
        QCOMPARE(PrestartQuestionImageState::previewDecodeSize(width, ratio, screen), decoded);
    }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
    std::unique_ptr<PrestartPartsImageFixture> m_images;
};

// The photo's state has no availability report. Its outcome shows in hasFile() and in the
// accessible name, which starts with "Photo of" when there is a file and with "Asset" for the
// placeholder.
class TestPrestartPartsAssetPhoto : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = partsTrustedSimulator(); }
    void cleanupTestCase() { partsDropSimulator(m_sim); }
    void init() { m_images = std::make_unique<PrestartPartsImageFixture>(); }
    void cleanup() { m_images.reset(); }

    // An empty `fetched` means that no request is expected, and `name` gives the outcome. The last
    // row sets both apart: the address is valid and is requested, but the photo still ends as the
    // placeholder.
    void aPhotoIsFetchedAndNamed_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<QString>("name");
        QTest::newRow("relative address") << "/media/prestart/images/asset-7.jpg"
                                          << "/media/prestart/images/asset-7.jpg" << "Photo of ";
        QTest::newRow("absolute address") << "https://127.0.0.1:PORT/media/prestart/images/asset.jpg"
                                          << "/media/prestart/images/asset.jpg" << "Photo of ";
        QTest::newRow("no address") << "" << "" << "Asset ";
        QTest::newRow("insecure, another host") << "http://localhost:PORT/media/prestart/images/asset.jpg" << ""
                                                << "Asset ";
        QTest::newRow("not on the platform") << "/media/prestart/images/missing.jpg"
                                             << "/media/prestart/images/missing.jpg" << "Asset ";
    }
    void aPhotoIsFetchedAndNamed()
    {
        QFETCH(QString, link);
        QFETCH(QString, fetched);
        QFETCH(QString, name);
        const int before = fetched.isEmpty() ? 0 : m_sim->control().requestCount(fetched);
        const int anyBefore = m_sim->control().requestCount(partsImagesPath + QStringLiteral("asset.jpg"));
        PrestartAssetPhotoState photo;
        photo.setImageUrl(QString(link).replace(QLatin1String("PORT"), QString::number(m_sim->port())));
        photo.setBaseUrl(QUrl(m_sim->origin()));
        photo.setLabel(QStringLiteral("EX-12"));
        photo.setCache(m_images->holder());
        // Before the fetch the name is that of the placeholder. The label sits between two Unicode
        // isolate marks, so a label written in the other direction does not reorder the words
        // around it.
        QCOMPARE(photo.accessibleName(), QStringLiteral("Asset \u2068EX-12\u2069"));
        photo.start();
        if (!fetched.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(m_sim->control().requestCount(fetched), before + 1, 10000);
        settle();
        if (name == QLatin1String("Photo of ")) {
            // The simulator counts a request before the picture has been stored, so the file needs
            // a wait of its own after the count has moved.
            QTRY_VERIFY_WITH_TIMEOUT(photo.hasFile(), 10000);
            QVERIFY(!QImage(*photo.file()).isNull());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_sim->control().requestCount(partsImagesPath + QStringLiteral("asset.jpg")),
                                      anyBefore, 500);
            QVERIFY(!photo.hasFile());
        }
        QCOMPARE(photo.accessibleName(), name + QStringLiteral("\u2068EX-12\u2069"));
    }

    void aDamagedCopyIsRemovedAndFetchedAgainNextTime()
    {
        const QString path = partsImagesPath + QStringLiteral("asset-3.jpg");
        const QUrl address = m_sim->url(path);
        // The space after D8 ends the escape. A "b" placed directly behind it would be read as one
        // more hexadecimal digit.
        m_images->keep(address, "\xFF\xD8 broken jpeg");
        const int before = m_sim->control().requestCount(path);

        auto photo = std::make_unique<PrestartAssetPhotoState>();
        photo->setImageUrl(path);
        photo->setBaseUrl(QUrl(m_sim->origin()));
        photo->setLabel(QStringLiteral("Loader 3"));
        photo->setCache(m_images->holder());
        photo->start();
        QTRY_VERIFY_WITH_TIMEOUT(photo->hasFile(), 10000);
        // An unchanged count shows that the kept copy was taken as it is, damaged or not, without
        // a request.
        QCOMPARE(m_sim->control().requestCount(path), before);

        // A failure that names any generation but the current one is ignored, so the file stays.
        photo->decodeFailed(photo->generation() + 1);
        QVERIFY(photo->hasFile());
        photo->decodeFailed(photo->generation());
        // The placeholder at once; the copy goes after this turn.
        QVERIFY(!photo->hasFile());
        QCOMPARE(photo->accessibleName(), QStringLiteral("Asset \u2068Loader 3\u2069"));
        QVERIFY(QFile::exists(m_images->fileOf(address)));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_images->fileOf(address)), 10000);
        // The same state does not fetch again by itself after a failure. It keeps the placeholder
        // for as long as it lives, and the download has to wait for a new state.
        QCOMPARE(photo->file(), std::nullopt);

        // The next opening downloads a sound copy.
        photo = std::make_unique<PrestartAssetPhotoState>();
        photo->setImageUrl(path);
        photo->setBaseUrl(QUrl(m_sim->origin()));
        photo->setCache(m_images->holder());
        photo->start();
        QTRY_VERIFY_WITH_TIMEOUT(photo->hasFile(), 10000);
        // Exactly one request across both states, made by the second one because the damaged file
        // is no longer there to be found.
        QCOMPARE(m_sim->control().requestCount(path), before + 1);
        QVERIFY(!QImage(*photo->file()).isNull());
    }

    void aNewerAddressWinsOverAFetchUnderWay()
    {
        PrestartAssetPhotoState photo;
        photo.setImageUrl(partsImagesPath + QStringLiteral("slow.png"));
        photo.setBaseUrl(QUrl(m_sim->origin()));
        photo.setCache(m_images->holder());
        photo.start();
        const int generation = photo.generation();
        photo.setImageUrl(partsImagesPath + QStringLiteral("asset-5.jpg"));
        // The new address starts another load inside the setter, and the raised generation marks
        // the slow fetch as out of date.
        QCOMPARE(photo.generation(), generation + 1);
        const QUrl newer = m_sim->url(partsImagesPath + QStringLiteral("asset-5.jpg"));
        QTRY_COMPARE_WITH_TIMEOUT(photo.file(), std::optional<QString>(m_images->fileOf(newer)), 10000);
        const QUrl slow = m_sim->url(partsImagesPath + QStringLiteral("slow.png"));
        // As with the question image, the overtaken fetch still finishes and is kept. Only after
        // its file exists does the last check prove that it did not replace the newer photo.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_images->fileOf(slow)), 10000);
        settle();
        QCOMPARE(photo.file(), std::optional<QString>(m_images->fileOf(newer)));
    }

    // The decoded side is side times ratio, rounded up and held between 1 and 2048: 42 times 1.25
    // is 52.5 and becomes 53. The icon is 0.52 of the side, held between 16 and 28, so 42 gives
    // 21.84 while 20 would give 10.4 and is raised to 16.
    void thePhotoDecodesAtItsSideInPixels_data()
    {
        QTest::addColumn<qreal>("side");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<qreal>("icon");
        QTest::newRow("home tile on a dense screen") << 42.0 << 3.0 << 126 << 21.84;
        QTest::newRow("home tile") << 42.0 << 1.0 << 42 << 21.84;
        QTest::newRow("rounded up") << 42.0 << 1.25 << 53 << 21.84;
        QTest::newRow("small: icon held at 16") << 20.0 << 2.0 << 40 << 16.0;
        QTest::newRow("large: held at 2048, icon at 28") << 1200.0 << 2.0 << 2048 << 28.0;
        QTest::newRow("nothing") << 0.0 << 2.0 << 1 << 16.0;
    }
    void thePhotoDecodesAtItsSideInPixels()
    {
        QFETCH(qreal, side);
        QFETCH(qreal, ratio);
        QFETCH(int, pixels);
        QFETCH(qreal, icon);
        QCOMPARE(PrestartAssetPhotoState::decodeSide(side, ratio), pixels);
        // The icon is measured in layout units and not in pixels, so the ratio plays no part. The
        // first two rows share a side and expect the same icon at ratios 3 and 1.
        QCOMPARE(PrestartAssetPhotoState::placeholderIconSize(side), icon);
    }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
    std::unique_ptr<PrestartPartsImageFixture> m_images;
};

namespace vantorel {

// The test classes are defined in this source file alone, so this function and the two below hand
// them out as plain QObjects owned by the caller. A further test class here needs a function of
// its own to be reached from outside.
std::unique_ptr<QObject> makePrestartPartsSignatureTest()
{
    return std::make_unique<TestPrestartPartsSignature>();
}

std::unique_ptr<QObject> makePrestartPartsQuestionImageTest()
{
    return std::make_unique<TestPrestartPartsQuestionImage>();
}

std::unique_ptr<QObject> makePrestartPartsAssetPhotoTest()
{
    return std::make_unique<TestPrestartPartsAssetPhoto>();
}

} // namespace vantorel

#include "test_prestart_parts.moc"
