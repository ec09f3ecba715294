// The document viewer and the result page on a navigator, offscreen: what they show, what their
// controls do, and the screen check at every width in every theme.
#include "prestart_screens_views_tests.h"

#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "prestart/cache/document_cache.h"
#include "prestart_screens/pages/document_viewer_screen.h"
#include "prestart_screens/pages/prestart_pages.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartPages();

namespace vantorel {

using testing::Pending;
using testing::QmlHarness;
using testing::waitUntil;

namespace {

// The path is taken by value, so the coroutine's frame owns a copy and the caller's string may go
// before the task runs.
QCoro::Task<QString> pagesViewsFolder(QString path)
{
    co_return path;
}

// Takes the result of a lookup as it is: a null item reads as an empty text, which a comparison
// then reports.
QString pagesViewsText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// True for a text item set to plain text, false for a missing one. The tests put tags such as <b>
// into names, which a rich text item would swallow instead of showing.
bool pagesViewsPlain(QQuickItem* item)
{
    return item && item->property("textFormat").toInt() == int(Qt::PlainText);
}

// A document of `pages` A4 pages, each with a heading and a few lines, as a platform's PDF has.
bool pagesViewsWritePdf(const QString& path, int pages)
{
    // The writer creates no folders, and in a new temporary folder the cache's own does not exist
    // yet.
    QDir().mkpath(QFileInfo(path).path());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one unit is one point. An A4 sheet is about 595 by 842 points, so the
    // footer at y 780 falls near the bottom. Size and resolution are set before painting begins.
    writer.setResolution(72);
    QPainter painter;
    // Fails when the file cannot be opened for writing; the caller verifies the result.
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < pages; ++page) {
        // Painting starts on a page that is already there, so a document of 3 pages takes 2 calls.
        if (page > 0)
            writer.newPage();
        // From the second page on, the painter still has the body font of the page before, so the
        // heading sets both size and weight again.
        QFont heading = painter.font();
        heading.setPixelSize(28);
        heading.setBold(true);
        painter.setFont(heading);
        painter.drawText(QPointF(48, 80), QStringLiteral("Site traffic plan"));
        // Copied from the heading, so the bold has to be taken off.
        QFont body = heading;
        body.setPixelSize(16);
        body.setBold(false);
        painter.setFont(body);
        painter.drawText(QPointF(48, 130), QStringLiteral("Plant and trucks keep to the marked haul road."));
        painter.drawText(QPointF(48, 160), QStringLiteral("Walkers cross only at the gate crossing."));
        painter.fillRect(QRectF(48, 200, 480, 12), QColor(0x1E, 0x84, 0x49));
        painter.drawText(QPointF(48, 780), QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }
    // Ending the painter completes the file, so a failure here also means that there is no usable
    // document.
    return painter.end();
}

// The screen in the light theme as `shot` (when given) for a person to look at, then what the
// screen check finds at every width in every theme.
QStringList pagesViewsFindings(QmlHarness& harness, const testing::ScreenThemes& themes, const QString& shot,
                               const QString& screen)
{
    // Set first, so the screenshot is light whatever theme was in use before. An empty shot skips
    // the picture but not the check.
    themes.apply(QStringLiteral("light"));
    if (!shot.isEmpty() && harness.waitForFrame())
        harness.saveScreenshot(shot);
    const testing::ScreenCheckRules rules{screen, {}, {}};
    return testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                       [&](const QString& theme) { themes.apply(theme); }, 900);
}

// stackOf() finds the stack through the item named "home", so that name has to stay the same in
// both places.
const QByteArray pagesViewsNavigator =
    "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"home\" } }";

} // namespace

// Each test gets an empty document folder and a new cache from init(), so a file written or
// removed by one is not seen by the next. The network manager is shared by all of them.
class TestPrestartPagesViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartPages();
    }
    void init()
    {
        m_documents = std::make_unique<QTemporaryDir>();
        // The path is copied into the closure when it is made, so the cache asks for its folder
        // without touching the test object.
        m_cache = std::make_unique<DocumentCache>([path = m_documents->path()] { return pagesViewsFolder(path); },
                                                  m_network);
    }
    void cleanup()
    {
        // The cache goes before the folder it works in is deleted.
        m_cache.reset();
        m_documents.reset();
    }

    // Follows a reader from the first page to the confirmation and checks that turning pages does
    // not end the viewer.
    void theDocumentShowsItsPagesAndOffersTheConfirmation()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        // Written where the cache keeps document 41, so the viewer finds it there; the document
        // has no link to download it from.
        QVERIFY(pagesViewsWritePdf(fileFor(41), 3));
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(pagesViewsNavigator));
        RouteStack* stack = stackOf(harness);
        QVERIFY(stack);

        CachedDocument shown = document(41);
        // The tags are part of the title and have to appear as typed, which is checked by both the
        // text and its format.
        shown.title = QStringLiteral("Site <b>traffic</b> plan");
        shown.context = QStringLiteral("Read every page before you start the machine.");
        // Held and not waited for, as the result comes when the reader confirms or goes back.
        Pending<bool> read(openDocumentViewer(*stack, shown, *m_cache, PrestartScreenServices{}));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("document-confirm")) != nullptr; },
                          10000));

        QQuickItem* title = harness.findVisibleInWindow(QStringLiteral("macos-app-bar-title"));
        QCOMPARE(pagesViewsText(title), QStringLiteral("Site <b>traffic</b> plan"));
        QVERIFY(pagesViewsPlain(title));
        QQuickItem* banner = harness.findVisibleInWindow(QStringLiteral("document-context"));
        QVERIFY(banner);
        QCOMPARE(banner->property("text").toString(), QStringLiteral("Read every page before you start the machine."));
        // The same item is read again after the page turns below, so the counter has to change its
        // text and not be replaced.
        QQuickItem* counter = harness.findVisibleInWindow(QStringLiteral("prestart-pdf-counter"));
        QCOMPARE(pagesViewsText(counter), QStringLiteral("Page 1 of 3"));

        // The page is drawn at the size it is shown at, in physical pixels.
        QQuickItem* page = harness.findVisibleInWindow(QStringLiteral("prestart-pdf-page"));
        QVERIFY(page);
        const qreal ratio = harness.window()->effectiveDevicePixelRatio();
        // Reads the page afresh at each poll, because it may be laid out again and drawn at a new
        // size. A page 600.4 wide at a ratio of 2 should be 1201 pixels (1200.8 rounded up), and
        // 1200 to 1202 are accepted.
        const auto atShownSize = [&] {
            const QSize rendered = page->property("renderedSize").toSize();
            return page->property("rendered").toBool() &&
                   std::abs(rendered.width() - std::ceil(page->width() * ratio)) <= 1 &&
                   std::abs(rendered.height() - std::ceil(page->height() * ratio)) <= 1;
        };
        QVERIFY2(waitUntil(atShownSize, 10000),
                 qPrintable(QStringLiteral("%1 for %2x%3")
                                .arg(QVariant(page->property("renderedSize")).toString())
                                .arg(page->width()).arg(page->height())));

        const QStringList found = pagesViewsFindings(harness, themes, QStringLiteral("prestart-document"),
                                                     QStringLiteral("Document viewer"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        QVERIFY(harness.tap(QStringLiteral("prestart-pdf-next")));
        QVERIFY(waitUntil([&] { return pagesViewsText(counter) == QLatin1String("Page 2 of 3"); }, 5000));
        // Back to page 1, which shows that both buttons work and that the counter follows in each
        // direction.
        QVERIFY(harness.tap(QStringLiteral("prestart-pdf-previous")));
        QVERIFY(waitUntil([&] { return pagesViewsText(counter) == QLatin1String("Page 1 of 3"); }, 5000));

        // Asked after the pages were turned and before the confirmation, so that a true result can
        // come from the confirm button alone.
        QVERIFY(!read.isDone());
        QVERIFY(harness.tap(QStringLiteral("document-confirm")));
        QCOMPARE(read.get(), true);
        // The viewer has taken its page off the stack and the home is left.
        QCOMPARE(stack->depth(), 1);
    }

    // document() sets no title, so the bar falls back to "Document"; with an empty context the
    // banner is left out altogether.
    void anUntitledDocumentWithoutContext()
    {
        QVERIFY(pagesViewsWritePdf(fileFor(42), 1));
        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline(pagesViewsNavigator));
        RouteStack* stack = stackOf(harness);
        QVERIFY(stack);
        CachedDocument shown = document(42);
        shown.context = QString();
        Pending<bool> read(openDocumentViewer(*stack, shown, *m_cache, PrestartScreenServices{}));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("document-confirm")) != nullptr; },
                          10000));
        QCOMPARE(pagesViewsText(harness.findVisibleInWindow(QStringLiteral("macos-app-bar-title"))),
                 QStringLiteral("Document"));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("document-context")));
        QCOMPARE(pagesViewsText(harness.findVisibleInWindow(QStringLiteral("prestart-pdf-counter"))),
                 QStringLiteral("Page 1 of 1"));
        // On a single page the Next button stays in view but is disabled.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("prestart-pdf-next"))->isEnabled());

        // Back leaves without the confirmation.
        QVERIFY(harness.tap(QStringLiteral("macos-app-bar-back")));
        QCOMPARE(read.get(), false);
    }

    // A damaged file: the reason, "Try again" and no confirmation; trying again without signal
    // finds the file gone and says so.
    void aDocumentThatCannotOpenOffersTryAgain()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QDir().mkpath(QFileInfo(fileFor(43)).path());
        QFile damaged(fileFor(43));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // These bytes have no PDF header, so the file exists but cannot be read as a document.
        damaged.write("no document in here");
        damaged.close();
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(pagesViewsNavigator));
        RouteStack* stack = stackOf(harness);
        QVERIFY(stack);
        Pending<bool> read(openDocumentViewer(*stack, document(43), *m_cache, PrestartScreenServices{}));

        const auto failure = [&] { return pagesViewsText(harness.findVisibleInWindow(QStringLiteral("document-failure-text"))); };
        // Compared with the screen's own constants, so a new wording does not break the test while
        // a mix-up of the two failures does.
        QVERIFY(waitUntil([&] { return failure() == QLatin1String(DocumentViewerScreenState::couldNotOpenSentence); },
                          10000));
        QVERIFY(pagesViewsPlain(harness.findVisibleInWindow(QStringLiteral("document-failure-text"))));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("document-confirm")));
        // The damaged file has been removed. That is why the second attempt ends in the other
        // sentence: there is no file and no link to fetch one from.
        QVERIFY(!QFile::exists(fileFor(43)));
        // The empty shot name means that no screenshot is saved for this state.
        const QStringList found = pagesViewsFindings(harness, themes, QString(), QStringLiteral("Document failure"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        QVERIFY(harness.tap(QStringLiteral("document-try-again")));
        QVERIFY(waitUntil([&] { return failure() == QLatin1String(DocumentViewerScreenState::notDownloadedSentence); },
                          10000));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("document-confirm")));
        QVERIFY(harness.tap(QStringLiteral("macos-app-bar-back")));
        QCOMPARE(read.get(), false);
    }

    // One row for each outcome. The enum travels as an int, which Qt Test can store without a
    // metatype declared for it, and is cast back where the page is opened.
    void theResultPageOfEachOutcome_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QString>("title");
        // Whether the page explains itself; the explanation and its divider are expected together
        // or not at all, and a plain pass has neither.
        QTest::addColumn<bool>("explained");
        QTest::newRow("pass") << int(PrestartOutcome::success) << "prestart-result-pass" << "Pre-start complete" << false;
        QTest::newRow("pass with defect") << int(PrestartOutcome::successNo) << "prestart-result-defect"
                                          << "Defect recorded" << true;
        QTest::newRow("fail") << int(PrestartOutcome::failed) << "prestart-result-fail"
                              << QStringLiteral("Faulty — do not operate") << true;
    }
    void theResultPageOfEachOutcome()
    {
        QFETCH(int, outcome);
        QFETCH(QString, shot);
        QFETCH(QString, title);
        QFETCH(bool, explained);
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(pagesViewsNavigator));
        RouteStack* stack = stackOf(harness);
        QVERIFY(stack);
        // Made with the harness's own engine, as the page has to live in the same engine as the
        // navigator that shows it.
        QQmlComponent standIn(&harness.engine());
        standIn.setData("import QtQuick\nItem { objectName: \"checklist-stand-in\" }", QUrl());
        // The result page takes the place of a route, so one has to be on the stack. It is waited
        // for, so that the replacement starts from a page that is really shown.
        Route* checklist = stack->push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), &standIn));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("checklist-stand-in")) != nullptr; },
                          5000));

        CachedAsset asset;
        asset.id = 9;
        asset.name = QStringLiteral("Loader <b>west</b>");
        asset.reference = QStringLiteral("LD-09");
        replaceWithPrestartResult(*checklist, asset, PrestartOutcome(outcome));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("result-title")) != nullptr; }, 5000));
        for (const QString& name : {QStringLiteral("result-title"), QStringLiteral("result-asset"),
                                    QStringLiteral("result-upload")})
            QVERIFY2(pagesViewsPlain(harness.findVisibleInWindow(name)), qPrintable(name));
        QCOMPARE(pagesViewsText(harness.findVisibleInWindow(QStringLiteral("result-title"))), title);
        // Name and reference are joined by a dot with two spaces on each side, and the tags in the
        // name stay visible.
        QCOMPARE(pagesViewsText(harness.findVisibleInWindow(QStringLiteral("result-asset"))),
                 QStringLiteral("Loader <b>west</b>  ·  LD-09"));
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("result-explanation")) != nullptr, explained);
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("result-divider")) != nullptr, explained);
        // The result has no app bar and thus no Back in it; the test leaves through the Done
        // button.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("macos-app-bar-title")));
        // The app draws no window chrome on this host, so there is no strip to drag.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("result-drag-region")));

        // The row's name is added to the screen's name, so a finding tells which outcome it
        // belongs to.
        const QStringList found = pagesViewsFindings(harness, themes, shot, QStringLiteral("Result page, ") +
                                                                              QTest::currentDataTag());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        QVERIFY(harness.tap(QStringLiteral("result-done")));
        // Depth 1 also shows that the result replaced the checklist: had it been laid on top, Done
        // would have left the checklist and a depth of 2. The page may stay in view a little after
        // the stack has changed, so its title is waited for separately.
        QVERIFY(waitUntil([&] { return stack->depth() == 1; }, 5000));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("result-title")) == nullptr; }, 5000));
    }

private:
    // Goes from the home item to its route and from there to the stack. Null as soon as one of
    // these is missing, for instance when the QML did not load.
    static RouteStack* stackOf(QmlHarness& harness)
    {
        auto* home = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("home")));
        Route* route = home ? Navigation::routeOf(home) : nullptr;
        return route ? route->stack() : nullptr;
    }
    // Kept on the device already; its link is none the cache may fetch, as with no signal.
    static CachedDocument document(qint64 id)
    {
        CachedDocument made;
        made.id = id;
        made.guideId = 2;
        made.url = QString();
        return made;
    }
    // Builds the path by the cache's own folder name and the document's id, so document 41 is
    // 41.pdf in that folder. Valid between init() and cleanup(), while the temporary folder
    // exists.
    QString fileFor(qint64 id) const
    {
        return QDir(QDir(m_documents->path()).filePath(QString::fromLatin1(DocumentCache::folderName)))
            .filePath(QString::number(id) + QStringLiteral(".pdf"));
    }

    // Declared before the cache that is built with it, so it is destroyed after the cache.
    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::unique_ptr<DocumentCache> m_cache;
};

// Hands the test to the runner as a QObject, since its class is not declared in a header.
std::unique_ptr<QObject> makePrestartPagesViewsTest()
{
    return std::make_unique<TestPrestartPagesViews>();
}

} // namespace vantorel

#include "test_prestart_pages_views.moc"
