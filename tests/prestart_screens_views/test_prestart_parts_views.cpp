// The signature pad, the question reference image with its full-screen view, the asset photo and
// the page frame, offscreen: images from the platform simulator over TLS, the screen check at
// every width in every theme.
#include "prestart_screens_views_tests.h"

#include "config.h"
#include "live_map/task_runner.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "prestart/cache/question_image_cache.h"
#include "prestart_screens/parts/prestart_image_cache.h"
#include "prestart_screens/signature/signature_controller.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/sim/simulator_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

// The QML modules' generated code defines these functions at global scope. Declared inside the
// namespace below, they would name other functions, and the link would fail.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_PrestartParts();

namespace vantorel {

using testing::QmlHarness;
using testing::waitUntil;

namespace {

// The path comes by value because a coroutine copies its by-value parameters into its own frame.
// The text therefore stays valid if the task is awaited after the caller's copy is gone.
QCoro::Task<QString> partsViewsDocumentsAt(QString path)
{
    co_return path;
}

// A screen's image cache in a temporary documents folder, downloading from the simulator.
struct PartsViewsImages
{
    // The order of the members matters: holder is built last, from the folder's path, the network
    // and the clock, and is destroyed first. A QNetworkAccessManager can't be copied, so the cache
    // refers to this one and must not outlive it.
    QTemporaryDir documents;
    QNetworkAccessManager network;
    FakeClock clock;
    // The lambda keeps its own copy of the folder's path, so asking for the documents folder never
    // reaches back into this struct.
    PrestartImageCache holder{std::make_shared<QuestionImageCache>(
        [path = documents.path()] { return partsViewsDocumentsAt(path); }, network, clock)};

    // Builds the file path from the cache's own folder name and key function, with no value for
    // the key's second argument. The tests plant a copy here and later check that the same file
    // has gone, so the path has to match the one the cache uses.
    QString fileOf(const QUrl& address) const
    {
        return QDir(documents.filePath(QString::fromLatin1(QuestionImageCache::folderName)))
            .filePath(QuestionImageCache::keyOf(address, std::nullopt) + QStringLiteral(".img"));
    }
    // Plants a copy as if it had been downloaded earlier. The folder is made first, since QFile
    // doesn't create missing folders. The result is true only when all the bytes were taken, and
    // the file is closed on return, so the copy is on disk before a screen is loaded.
    bool keep(const QUrl& address, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(fileOf(address)).path());
        QFile file(fileOf(address));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
};

// A question card's image inside a navigator, the way the checklist pushes its pages.
const QByteArray partsViewsQuestionScreen =
    "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.Navigation\nimport Vantorel.PrestartParts\n"
    "Navigator {\n"
    "  id: nav\n"
    "  required property string link\n"
    "  required property url origin\n"
    "  required property PrestartImageCache images\n"
    "  property var reports: []\n"
    "  home: Rectangle {\n"
    "    color: nav.VN.surface\n"
    "    PrestartQuestionImage {\n"
    "      objectName: \"question-image\"\n"
    "      x: 24; y: 24; width: parent.width - 48\n"
    "      imageUrl: nav.link; baseUrl: nav.origin; cache: nav.images\n"
    "      onAvailability: unavailable => nav.reports = nav.reports.concat([unavailable])\n"
    "    }\n"
    "  }\n"
    "}\n";

// The three names must match the required properties of the screen above, or the screen can't be
// created. The cache goes in as a plain pointer, so callers declare `images` before the harness:
// the QML is then gone before the cache is.
bool partsViewsLoadQuestion(QmlHarness& harness, const QString& link, const QString& origin, PartsViewsImages& images)
{
    return harness.loadInline(partsViewsQuestionScreen,
                              {{QStringLiteral("link"), link},
                               {QStringLiteral("origin"), QUrl(origin)},
                               {QStringLiteral("images"), QVariant::fromValue<QObject*>(&images.holder)}});
}

// Each availability signal appends its value, so the list keeps their order. `[true, false]` means
// the image was first reported unavailable and then available, and a repeated signal would show up
// as an extra entry.
QVariantList partsViewsReports(QmlHarness& harness)
{
    return harness.root()->property("reports").toList();
}

bool partsViewsShown(QmlHarness& harness, const QString& name)
{
    return harness.findVisibleInWindow(name) != nullptr;
}

// A missing item gives an empty text, so a comparison fails with a message where a null pointer
// would end the whole run.
QString partsViewsText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// A Text left at its default format guesses, and renders whatever looks like markup. The labels
// checked here must show their text literally.
bool partsViewsPlain(QQuickItem* item)
{
    return item && item->property("textFormat").toInt() == int(Qt::PlainText);
}

// Reads the name a screen reader would get, not the QML property behind it. A missing item and an
// item without an accessible interface both give an empty string.
QString partsViewsAccessibleName(QQuickItem* item)
{
    QAccessibleInterface* face = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return face ? face->text(QAccessible::Name) : QString();
}

// Returns what the sweep found, one line per finding. Callers assert that the list is empty and
// print it joined, so a failure names all the findings at once. The callback switches the theme
// whenever the sweep asks for the next one.
QStringList partsViewsSweep(QmlHarness& harness, const testing::ScreenThemes& themes, const QString& screen)
{
    const testing::ScreenCheckRules rules{screen, {}, {}};
    return testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                       [&](const QString& theme) { themes.apply(theme); });
}

// What decoding an unreadable file prints, and nothing else, was seen.
void partsViewsOnlyDecodeErrors(QmlHarness& harness)
{
    // A failed QVERIFY2 leaves only this function, not the test that called it. The callers use it
    // as their last statement, so nothing runs on after a failure here.
    for (const QString& problem : harness.takeProblems())
        QVERIFY2(problem.contains(QLatin1String("Error decoding")) || problem.contains(QLatin1String("JPEG")),
                 qPrintable(problem));
}

// Presses at `from`, moves in steps to `to` and lets go, as a finger drawing does.
void partsViewsDrag(QQuickWindow* window, QPoint from, QPoint to, int steps = 8)
{
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    // Multiplying before dividing keeps the points on the line. From (100,150) to (400,20) the
    // difference is (300,-130): step 4 of 8 gives (150,-65), which is the point (250,85), and step
    // 8 lands exactly on `to`. Each move waits 5 ms first, so the drag is spread over time.
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, from + (to - from) * i / steps, 5);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

// All tests share one simulator, so its request counts carry over from test to test and must be
// compared with a count taken earlier in the same test. The image folder is a new temporary one
// wherever pictures are loaded, so no stored copy passes between tests.
class TestPrestartPartsViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The inline screens import these modules by name, so the types have to be registered
        // before the first harness loads one.
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_PrestartParts();
        // The simulator has to exist before the override, which needs its port and its
        // certificate. The app's configuration then points at the local port and holds the
        // certificate authority that signed the simulator's side of the TLS connection.
        m_sim = std::make_unique<testing::SimulatorFixture>();
        VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(m_sim->port()),
                                           QList<QSslCertificate>{m_sim->caCertificate()});
    }
    void cleanupTestCase()
    {
        m_sim.reset();
        // The override is set through a static function and isn't tied to this object. Left in
        // place, it would go on naming a simulator that has just been destroyed.
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    void thePadDrawsWithoutScrollingThePage()
    {
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        // Declared before the harness, so that the controller is still there while the QML that
        // points to it is being destroyed.
        SignatureController controller;
        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline(
            "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.PrestartParts\n"
            "Rectangle {\n"
            "  id: screen\n"
            "  required property SignatureController controller\n"
            "  color: screen.VN.surface\n"
            "  Flickable {\n"
            "    objectName: \"page\"\n"
            "    anchors.fill: parent\n"
            "    contentHeight: 2000\n"
            "    SignaturePad { x: 20; y: 200; width: parent.width - 40; controller: screen.controller }\n"
            "  }\n"
            "}\n",
            {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(&controller)}}));
        themes.host(harness);
        QVERIFY(harness.waitForFrame());
        auto* page = harness.findVisibleInWindow(QStringLiteral("page"));
        auto* pad = harness.findVisibleInWindow(QStringLiteral("signature-pad"));
        QVERIFY(page && pad);
        QCOMPARE(pad->height(), 170.0);
        // The pad reports its size to the controller as soon as it is laid out: 700 less the 40 of
        // margin gives 660. Strokes are kept in these coordinates.
        QCOMPARE(controller.canvasSize(), QSizeF(660, 170));
        QQuickItem* hint = harness.findVisibleInWindow(QStringLiteral("signature-pad-hint"));
        QCOMPARE(partsViewsText(hint), QStringLiteral("Sign here"));
        QVERIFY(partsViewsPlain(hint));

        // The pad's top left corner in the window, (20,200). Mouse positions below are this plus a
        // point on the pad, and the controller is expected to return the point on the pad without
        // the offset.
        const QPoint origin = pad->mapToScene(QPointF(0, 0)).toPoint();
        // A tap draws nothing and leaves the hint.
        QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, origin + QPoint(100, 80));
        // The tap does add a stroke to the list, yet the controller still counts as empty.
        // Emptiness is therefore not the same as having no strokes, and the later counts start
        // from this one.
        QCOMPARE(controller.strokes().size(), 1);
        QVERIFY(controller.isEmpty());
        QVERIFY(partsViewsShown(harness, QStringLiteral("signature-pad-hint")));

        // An upward drag on the pad draws, and the page around it stays where it was.
        partsViewsDrag(harness.window(), origin + QPoint(100, 150), origin + QPoint(400, 20));
        // The page is 2000 high in a 900 high window, so it could scroll. Had the Flickable taken
        // over this upward drag of 130 pixels, contentY would have moved off zero.
        QCOMPARE(page->property("contentY").toDouble(), 0.0);
        QCOMPARE(controller.strokes().size(), 2);
        // Only the two ends are compared exactly. How many points lie between them is left open.
        QVERIFY(controller.strokes().last().size() >= 2);
        QCOMPARE(controller.strokes().last().first(), QPointF(100, 150));
        QCOMPARE(controller.strokes().last().last(), QPointF(400, 20));
        QVERIFY(controller.isNotEmpty());
        QVERIFY(waitUntil([&] { return !partsViewsShown(harness, QStringLiteral("signature-pad-hint")); }, 5000));

        // A drag that leaves the pad goes on drawing there.
        partsViewsDrag(harness.window(), origin + QPoint(600, 100), origin + QPoint(650, 260));
        // The end lies 90 below the pad's lower edge at 170, and the point is kept as it is, not
        // clamped to the canvas.
        QCOMPARE(controller.strokes().last().last(), QPointF(650, 260));
        QCOMPARE(page->property("contentY").toDouble(), 0.0);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("prestart-parts-signature-pad"));

        // The pad's box: white inside the border, the ink on the line drawn.
        const QImage frame = harness.grab();
        // The strokes cover x from 100 to 400 and from 600 to 650, so (30,100) shows bare pad. The
        // next point, (250,85), is the exact middle of the first drag and must have the ink's
        // colour.
        QCOMPARE(frame.pixelColor(origin + QPoint(30, 100)), QColor(Qt::white));
        QCOMPARE(frame.pixelColor(origin + QPoint(250, 85)), QColor(0x1C, 0x27, 0x33));

        // A resize lays the pad out again at the new width.
        harness.resizeWindow(QSize(1100, 900));
        QVERIFY(harness.waitForFrame());
        // 1100 less 40 is 1060: the canvas follows the width while the height stays 170.
        QCOMPARE(controller.canvasSize(), QSizeF(1060, 170));

        controller.clear();
        QVERIFY(waitUntil([&] { return partsViewsShown(harness, QStringLiteral("signature-pad-hint")); }, 5000));
        // Clearing brought the hint back, so a new stroke is drawn to have the sweep check the pad
        // with ink on it.
        partsViewsDrag(harness.window(), origin + QPoint(60, 60), origin + QPoint(300, 120));
        const QStringList found = partsViewsSweep(harness, themes, QStringLiteral("signature pad"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void theReferenceImageOpensFullScreenAndZooms()
    {
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        // It has a name so that it lives to the end of the test, through the tooltip check below.
        // An unnamed object would be destroyed at the end of this line.
        const testing::HoverEffects hovering;
        PartsViewsImages images;
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(partsViewsLoadQuestion(harness, QStringLiteral("/media/prestart/images/bucket-pins.png"), m_sim->origin(),
                                       images));
        themes.host(harness);
        QVERIFY(waitUntil([&] { return partsViewsShown(harness, QStringLiteral("prestart-question-image-preview")); }));
        // The card reports the image as unavailable while the download runs and as available once
        // the picture is there. Waiting for exactly these two entries also shows that nothing was
        // reported twice.
        QVERIFY(waitUntil([&] { return partsViewsReports(harness) == QVariantList{true, false}; }, 10000));
        // The card is 1100 - 48 = 1052 wide. At that width a picture of 480 by 320 would be about
        // 701 high, so at this window size the limit on the height decides.
        QQuickItem* preview = harness.findVisibleInWindow(QStringLiteral("prestart-question-image-preview"));
        QCOMPARE(partsViewsAccessibleName(preview), QStringLiteral("View question reference image"));
        // The picture is 480 by 320: the full width when that fits in 220, else 220 high.
        QVERIFY(preview->height() > 0 && preview->height() <= 220);
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-question-image-1")));
        const QStringList card = partsViewsSweep(harness, themes, QStringLiteral("question reference image"));
        QVERIFY2(card.isEmpty(), qPrintable(card.join(QLatin1Char('\n'))));
        testing::hover(harness.window(), preview);
        // The tooltip is a popup and not an item of the card, so it is looked for among the
        // window's open popups.
        QVERIFY(waitUntil([&] { return !harness.openPopups().isEmpty(); }, 5000));
        QCOMPARE(harness.openPopups().first()->property("text").toString(), QStringLiteral("View reference image"));

        QVERIFY(harness.tap(QStringLiteral("prestart-question-image-preview")));
        QVERIFY(waitUntil([&] { return partsViewsShown(harness, QStringLiteral("prestart-reference-image-view")); }));
        auto* view = harness.findVisibleInWindow(QStringLiteral("prestart-reference-image-view"));
        // The view is opened as a route of its own on the navigator, so the name and the kind are
        // read from the route that holds the view.
        Route* route = Navigation::routeOf(view);
        QVERIFY(route);
        QCOMPARE(route->name(), QStringLiteral("prestart-reference-image"));
        QCOMPARE(route->kind(), Route::Kind::Dialog);
        QQuickItem* title = harness.findVisibleInWindow(QStringLiteral("prestart-reference-image-title"));
        QCOMPARE(partsViewsText(title), QStringLiteral("Reference image"));
        QVERIFY(partsViewsPlain(title));
        QCOMPARE(title->mapToScene(QPointF(0, 0)).x(), 16.0);
        QQuickItem* picture = harness.findVisibleInWindow(QStringLiteral("prestart-reference-image-picture"));
        // 1 is Image.Ready. The item is visible before its picture has been decoded, so being
        // visible isn't enough to go on.
        QVERIFY(waitUntil([&] { return picture->property("status").toInt() == 1; }, 10000));
        QCOMPARE(partsViewsAccessibleName(picture), QStringLiteral("Question reference image"));
        QCOMPARE(partsViewsAccessibleName(harness.findVisibleInWindow(QStringLiteral("prestart-reference-image-close"))),
                 QStringLiteral("Close reference image"));
        QVERIFY(!partsViewsShown(harness, QStringLiteral("prestart-reference-image-unavailable")));

        themes.apply(QStringLiteral("light"));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("prestart-reference-image"));
        for (const QString& theme : {QStringLiteral("dark"), QStringLiteral("glass")}) {
            themes.apply(theme);
            QVERIFY(harness.waitForFrame());
            harness.saveScreenshot(QStringLiteral("prestart-reference-image-") + theme);
        }
        // The card's preview lies on the page the full view covers from edge to edge.
        const QStringList full = themes.sweep(
            harness,
            testing::ScreenCheckRules{QStringLiteral("reference image"), {},
                                      {QStringLiteral("prestart-question-image-preview")}},
            QStringLiteral("prestart-reference-image"));
        QVERIFY2(full.isEmpty(), qPrintable(full.join(QLatin1Char('\n'))));

        // The wheel zooms in up to 6x and back out to 1x, no further either way.
        auto* zoomed = harness.findVisibleInWindow(QStringLiteral("prestart-reference-image-view"));
        // Taken once, before zooming, so all the wheel steps below act on the same point of the
        // window.
        const QPoint middle = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2)).toPoint();
        // An angle delta of 120 is one notch of an ordinary mouse wheel, and positive turns away
        // from the user. sendEvent delivers the event before it returns, so the zoom can be read
        // straight after the loop.
        auto wheel = [&](int delta) {
            QWheelEvent event(middle, harness.window()->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(harness.window(), &event);
        };
        // Twenty notches are meant to run past the limit, so a value of exactly 6 shows that the
        // zoom stops there. The same number back has to stop at exactly 1.
        for (int i = 0; i < 20; ++i)
            wheel(120);
        QCOMPARE(zoomed->property("zoom").toDouble(), 6.0);
        auto* pan = harness.findVisibleInWindow(QStringLiteral("prestart-reference-image-pan"));
        // At 6x the area that can be panned is six times as wide as the view, so the edges of the
        // picture can still be reached.
        QCOMPARE(pan->property("contentWidth").toDouble(), pan->width() * 6);
        for (int i = 0; i < 20; ++i)
            wheel(-120);
        QCOMPARE(zoomed->property("zoom").toDouble(), 1.0);

        QVERIFY(harness.tap(QStringLiteral("prestart-reference-image-close")));
        // This searches for the item whether visible or not: closing must remove the view, not
        // just hide it.
        QVERIFY(waitUntil([&] { return !harness.findInWindow(QStringLiteral("prestart-reference-image-view")); }));
        QVERIFY(partsViewsShown(harness, QStringLiteral("prestart-question-image-preview")));
    }

    void anUnreadableCopyGivesWayToRetry()
    {
        PartsViewsImages images;
        const QString path = QStringLiteral("/media/prestart/images/track-tension.png");
        const QUrl address = m_sim->url(path);
        // The damaged copy is in place before the screen loads, so the cache finds a stored file
        // and has no reason to download.
        QVERIFY(images.keep(address, "this is not a picture"));
        const int before = m_sim->control().requestCount(path);
        QmlHarness harness(QSize(700, 900));
        QVERIFY(partsViewsLoadQuestion(harness, path, m_sim->origin(), images));
        QVERIFY(waitUntil([&] { return partsViewsShown(harness, QStringLiteral("prestart-question-image-unavailable")); }));
        // The failed decode must also delete the stored file. If it stayed, a retry would read the
        // same bytes again.
        QVERIFY(waitUntil([&] { return !QFile::exists(images.fileOf(address)); }));
        QVERIFY(waitUntil([&] {
            auto* retry = harness.findVisibleInWindow(QStringLiteral("prestart-question-image-retry"));
            return retry && retry->isEnabled();
        }));
        QCOMPARE(partsViewsReports(harness), QVariantList{true});
        // Finding the copy damaged must not start a download by itself. The count changes only
        // after the tap on retry below, and then by exactly one.
        QCOMPARE(m_sim->control().requestCount(path), before);

        QVERIFY(harness.tap(QStringLiteral("prestart-question-image-retry")));
        QVERIFY(waitUntil([&] { return partsViewsShown(harness, QStringLiteral("prestart-question-image-preview")); }));
        QVERIFY(waitUntil([&] { return partsViewsReports(harness) == QVariantList{true, false}; }, 10000));
        QCOMPARE(m_sim->control().requestCount(path), before + 1);
        QVERIFY(!partsViewsShown(harness, QStringLiteral("prestart-question-image-unavailable")));
        partsViewsOnlyDecodeErrors(harness);
    }

    void anInsecureLinkShowsTheUnavailableRow()
    {
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        PartsViewsImages images;
        QmlHarness harness(QSize(700, 900));
        // A full address keeps its own scheme when combined with the base address, so this link
        // stays plain http although it names the same simulator and port as the secure origin.
        QVERIFY(partsViewsLoadQuestion(
            harness, QStringLiteral("http://127.0.0.1:%1/media/prestart/images/question.png").arg(m_sim->port()),
            m_sim->origin(), images));
        themes.host(harness);
        QVERIFY(waitUntil([&] { return partsViewsShown(harness, QStringLiteral("prestart-question-image-unavailable")); }));
        QVERIFY(!partsViewsShown(harness, QStringLiteral("prestart-question-image-loading")));
        // A single entry: a refused link is reported as unavailable once, and nothing changes that
        // afterwards.
        QCOMPARE(partsViewsReports(harness), QVariantList{true});
        harness.saveScreenshot(QStringLiteral("prestart-parts-question-image-unavailable"));
        const QStringList found = partsViewsSweep(harness, themes, QStringLiteral("unavailable reference image"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void theAssetPhotoShowsThePictureOrThePlaceholder_data()
    {
        // An empty `kept` means no copy is planted before the screen loads. `picture` says whether
        // the photo or the placeholder is expected in the end, and `name` is the full accessible
        // name. The characters U+2068 and U+2069 in it isolate the label, so its writing direction
        // can't disturb the words around it.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("name");
        QTest::newRow("a photo") << "/media/prestart/images/asset-7.jpg" << QByteArray() << true
                                 << "Photo of \u2068EX-07\u2069";
        QTest::newRow("no photo") << "" << QByteArray() << false << "Asset \u2068EX-07\u2069";
        QTest::newRow("a damaged copy") << "/media/prestart/images/asset-8.jpg" << QByteArray("\xFF\xD8 not a jpeg")
                                        << false << "Asset \u2068EX-07\u2069";
    }
    void theAssetPhotoShowsThePictureOrThePlaceholder()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, kept);
        QFETCH(bool, picture);
        QFETCH(QString, name);
        const testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        PartsViewsImages images;
        // For the row without a link this address is never used, as both places that need it run
        // only when a copy was planted.
        const QUrl address = m_sim->url(link);
        if (!kept.isEmpty())
            QVERIFY(images.keep(address, kept));
        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline(
            "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.PrestartParts\n"
            "Rectangle {\n"
            "  id: screen\n"
            "  required property string link\n"
            "  required property url origin\n"
            "  required property PrestartImageCache images\n"
            "  color: screen.VN.cardColour\n"
            "  PrestartAssetPhoto { objectName: \"photo\"; x: 24; y: 24\n"
            "    imageUrl: screen.link; base: screen.origin; label: \"EX-07\"; cache: screen.images }\n"
            "}\n",
            {{QStringLiteral("link"), link},
             {QStringLiteral("origin"), QUrl(m_sim->origin())},
             {QStringLiteral("images"), QVariant::fromValue<QObject*>(&images.holder)}}));
        themes.host(harness);
        auto* photo = harness.findVisibleInWindow(QStringLiteral("photo"));
        QVERIFY(photo);
        QCOMPARE(photo->width(), 42.0);
        if (picture) {
            QVERIFY(waitUntil([&] { return partsViewsShown(harness, QStringLiteral("prestart-asset-photo-image")); }));
            QVERIFY(waitUntil([&] { return !partsViewsShown(harness, QStringLiteral("prestart-asset-photo-placeholder")); }));
            QQuickItem* image = harness.findVisibleInWindow(QStringLiteral("prestart-asset-photo-image"));
            // The picture is decoded at the size it is shown, 42 by 42, so a large photo isn't
            // held in memory at its full size.
            QCOMPARE(image->property("sourceSize").toSize(), QSize(42, 42));
        } else if (!kept.isEmpty()) {
            // The placeholder also shows before any picture is ready, so seeing it proves nothing
            // yet. The deleted file is the sign that the damaged copy was really read and
            // rejected.
            QVERIFY(waitUntil([&] { return !QFile::exists(images.fileOf(address)); }));
        }
        QVERIFY(waitUntil([&] { return partsViewsAccessibleName(photo) == name; }));
        // Exactly one of the two is expected: the placeholder is shown when there is no picture
        // and hidden when there is.
        QVERIFY(partsViewsShown(harness, QStringLiteral("prestart-asset-photo-placeholder")) != picture);
        QVERIFY(harness.waitForFrame());
        const QStringList found = partsViewsSweep(harness, themes, QStringLiteral("asset photo"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        if (!kept.isEmpty())
            partsViewsOnlyDecodeErrors(harness);
    }

    void theScaffoldFramesItsBody_data()
    {
        QTest::addColumn<qreal>("screenLeft");
        QTest::addColumn<qreal>("viewLeft");
        QTest::addColumn<qreal>("screenRight");
        QTest::addColumn<qreal>("viewRight");
        QTest::newRow("no padding") << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("the screen's wider on the left") << 30.0 << 10.0 << 0.0 << 0.0;
        QTest::newRow("the view's wider on the right") << 0.0 << 0.0 << 12.0 << 40.0;
    }
    void theScaffoldFramesItsBody()
    {
        QFETCH(qreal, screenLeft);
        QFETCH(qreal, viewLeft);
        QFETCH(qreal, screenRight);
        QFETCH(qreal, viewRight);
        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline(
            "import QtQuick\nimport Vantorel.PrestartParts\n"
            "PrestartScaffold {\n"
            "  backgroundColor: \"#EEF1F4\"\n"
            "  appBar: Rectangle { objectName: \"bar\"; implicitHeight: 56; color: \"#18324A\" }\n"
            "  body: Rectangle { objectName: \"body\"; color: \"white\" }\n"
            "  bottomBar: Rectangle { objectName: \"bottom\"; implicitHeight: 72; color: \"#D5DCE2\" }\n"
            "}\n"));
        // The paddings are set after loading, so the layout must follow changes and not just the
        // values present at creation.
        harness.root()->setProperty("screenPaddingLeft", screenLeft);
        harness.root()->setProperty("viewPaddingLeft", viewLeft);
        harness.root()->setProperty("screenPaddingRight", screenRight);
        harness.root()->setProperty("viewPaddingRight", viewRight);
        QVERIFY(harness.waitForFrame());
        // A missing item gives an empty rectangle, which fails the comparison and shows which part
        // was absent.
        auto sceneRect = [&](const QString& name) {
            QQuickItem* item = harness.findVisibleInWindow(name);
            return item ? QRectF(item->mapToScene(QPointF(0, 0)), item->size()) : QRectF();
        };
        // The bars run the full 700 from edge to edge in all rows. The paddings move the body
        // only.
        QCOMPARE(sceneRect(QStringLiteral("bar")), QRectF(0, 0, 700, 56));
        QCOMPARE(sceneRect(QStringLiteral("bottom")), QRectF(0, 900 - 72, 700, 72));
        // The larger padding on each side counts, not the sum. With 30 and 10 on the left the body
        // starts at 30 and is 670 wide; with 12 and 40 on the right it is 660 wide. Its height is
        // 900 - 56 - 72 = 772 either way.
        const qreal left = std::max(screenLeft, viewLeft);
        const qreal right = std::max(screenRight, viewRight);
        QCOMPARE(sceneRect(QStringLiteral("body")), QRectF(left, 56, 700 - left - right, 900 - 56 - 72));
        // A point 2 pixels from the left edge, between the bars. With a left padding of 30 it
        // shows the scaffold's background, and without one the white body reaches it.
        QCOMPARE(harness.grab().pixelColor(2, 450), left > 2 ? QColor(0xEE, 0xF1, 0xF4) : QColor(Qt::white));
    }

private:
    // Held by pointer so that the simulator starts in initTestCase and not when the test object is
    // constructed.
    std::unique_ptr<testing::SimulatorFixture> m_sim;
};

// The class is visible in this source file only, so a runner elsewhere gets it through this
// function as a plain QObject, which is all QTest needs.
std::unique_ptr<QObject> makePrestartPartsViewsTest()
{
    return std::make_unique<TestPrestartPartsViews>();
}

} // namespace vantorel

#include "test_prestart_parts_views.moc"
