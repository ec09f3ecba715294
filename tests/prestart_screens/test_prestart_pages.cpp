// The document viewer's state against the simulator's documents over real TLS, the PDF
// controller it hands the view, and the openers of the viewer and of the result page.
#include "prestart_screens_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/cache/document_cache.h"
#include "prestart_screens/pages/document_viewer_screen.h"
#include "prestart_screens/pages/prestart_pages.h"
#include "prestart_screens/pages/prestart_pdf_controller.h"
#include "prestart_screens/pages/prestart_result_screen.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroFuture>

#include <memory>
#include <optional>

namespace vantorel {

using testing::finish;
using testing::settlePostedWork;
using testing::SimulatorFixture;
using testing::waitUntil;

namespace {

// A path with no scheme or host: tests pass it through the simulator's url() to get a link, and
// use the same text to look up request counts and to set faults.
const QString pagesTestDocuments = QStringLiteral("/media/prestart/documents/");
// Routes here are never shown: no navigator makes their views.
const QUrl pagesTestStandIn(QStringLiteral("qrc:/pages-test/StandIn.qml"));

// The path is taken by value so that the coroutine frame owns its copy. A reference could outlast
// the string that the calling lambda holds.
QCoro::Task<QString> pagesTestFolder(QString path)
{
    co_return path;
}

// A file that cannot be opened reads the same as an empty one, so callers compare with content
// they know is not empty.
QByteArray pagesTestRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncating matters when the new bytes are fewer than the old, as with a file cut in half:
// otherwise the old tail would stay. The flush makes a failed write show up in the answer, not in
// the destructor.
bool pagesTestWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// Runs the opener to its end and keeps what it answered.
QCoro::Task<> pagesTestOpenViewer(RouteStack& stack, CachedDocument document, DocumentCache& cache,
                                  std::shared_ptr<std::optional<bool>> answer)
{
    // The task starts running when it is called, so the route is already pushed when the caller
    // gets control back. The answer stays nullopt until the opener ends, which lets a test tell
    // "not finished" from false. The stack and the cache are held by reference and must outlive
    // the task.
    auto opening = openDocumentViewer(stack, std::move(document), cache, PrestartScreenServices{});
    *answer = co_await opening;
}

// Wraps the future in a task so that finish() can run the event loop until the image is there.
QCoro::Task<QImage> pagesTestRendered(QFuture<QImage> rendering)
{
    co_return co_await rendering;
}

} // namespace

// Each test puts a file on the device through the cache, or leaves it out, sets the simulator's
// faults, then opens a viewer state and waits for loading() to end. The simulator is shared by the
// whole class, while the folder and the cache are new for each test function and each data row.
// Request counts therefore carry over between tests and are compared with a count taken
// beforehand, and document ids can be used again from row to row.
class TestPrestartPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }
    void cleanupTestCase()
    {
        // The config override is not owned by this object, so it has to be cleared by hand or it
        // would still be in force after these tests.
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }
    void init()
    {
        // QtTest calls this before each data row too, so the second row of a test starts with
        // nothing on the device even though it uses the same document id.
        m_documents = std::make_unique<QTemporaryDir>();
        m_cache = std::make_unique<DocumentCache>([path = m_documents->path()] { return pagesTestFolder(path); },
                                                  m_network, m_clock);
    }
    void cleanup()
    {
        // Tests ask for up to five dropped replies and may use fewer, so the rest are cleared
        // before the next test asks for the same path. Posted work is run while the cache still
        // exists, and the cache goes before the folder it writes to.
        m_sim->control().clearFaults();
        settlePostedWork();
        m_cache.reset();
        m_documents.reset();
    }

    void aDocumentOnTheDeviceOpensWithoutTheNetwork_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("with signal") << true;
        QTest::newRow("no connection") << false;
    }
    void aDocumentOnTheDeviceOpensWithoutTheNetwork()
    {
        QFETCH(bool, connected);
        const QString path = pagesTestDocuments + QStringLiteral("checklist.pdf");
        QVERIFY(finish(m_cache->download(21, m_sim->url(path))));
        // Taken after the download that puts the file on the device, so an equal count at the end
        // means that opening the viewer asked for nothing.
        const int before = m_sim->control().requestCount(path);
        if (!connected)
            m_sim->control().dropBeforeReply(path, 5);

        DocumentViewerScreenState state(document(21, path), *m_cache);
        state.open();
        QVERIFY(waitUntil([&] { return !state.loading(); }, 10000));
        QCOMPARE(state.failure(), QString());
        QVERIFY(state.controller());
        QCOMPARE(state.controller()->pageCount(), 1);
        QCOMPARE(m_sim->control().requestCount(path), before);
    }

    void aDocumentNotOnTheDeviceIsDownloadedAndShown()
    {
        const QString path = pagesTestDocuments + QStringLiteral("excavator-operating-procedure.pdf");
        const int before = m_sim->control().requestCount(path);
        DocumentViewerScreenState state(document(22, path), *m_cache);
        // A state reports loading before it is opened, so the view has something to show from its
        // first frame.
        QVERIFY(state.loading());
        state.open();
        QVERIFY(waitUntil([&] { return !state.loading(); }, 10000));
        QCOMPARE(state.failure(), QString());
        QVERIFY(state.controller());
        QCOMPARE(state.controller()->pageCount(), 4);
        // Exactly one request: the download that fetches the file also serves the opening, with no
        // second fetch to show it.
        QCOMPARE(m_sim->control().requestCount(path), before + 1);
        QVERIFY(pagesTestRead(fileFor(22)).startsWith("%PDF-"));

        // Confirming waits for the view, and only the view of this opening counts.
        QVERIFY(!state.loaded());
        state.viewLoaded(state.generation() - 1);
        QVERIFY(!state.loaded());
        state.viewLoaded(state.generation());
        QVERIFY(state.loaded());
    }

    // The platform revised the document since the device kept it: with signal the new one shows,
    // without it the one kept still does.
    void aRevisedDocumentIsFetchedWhenThereIsSignal_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("pages");
        // The page count tells which file is showing: the revised document has 4 pages, the kept
        // one has 1.
        QTest::newRow("with signal") << true << 4;
        QTest::newRow("no connection") << false << 1;
    }
    void aRevisedDocumentIsFetchedWhenThereIsSignal()
    {
        QFETCH(bool, connected);
        QFETCH(int, pages);
        // Kept under id 23 with the checklist's link. The state below gets the same id with
        // another link, and that difference is what marks the document as revised.
        QVERIFY(finish(m_cache->download(23, m_sim->url(pagesTestDocuments + QStringLiteral("checklist.pdf")))));
        const QString revised = pagesTestDocuments + QStringLiteral("excavator-operating-procedure.pdf");
        if (!connected)
            m_sim->control().dropBeforeReply(revised, 5);

        DocumentViewerScreenState state(document(23, revised), *m_cache);
        state.open();
        QVERIFY(waitUntil([&] { return !state.loading(); }, 10000));
        // Holds for both rows: falling back to the kept file is not reported as a failure.
        QCOMPARE(state.failure(), QString());
        QVERIFY(state.controller());
        QCOMPARE(state.controller()->pageCount(), pages);
    }

    void withoutAFileOrADownloadNothingIsDeleted_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("drop");
        const QString origin = m_sim->origin();
        QTest::newRow("no connection") << origin + pagesTestDocuments + "checklist.pdf" << true;
        QTest::newRow("not found") << origin + pagesTestDocuments + "missing.pdf" << false;
        QTest::newRow("a sign-in page") << origin + pagesTestDocuments + "not-a.pdf" << false;
        // The path exists on the simulator and only the scheme differs from a link that works, so
        // the row shows that such a link ends like a missing download.
        QTest::newRow("plain http") << QStringLiteral("http://127.0.0.1:%1").arg(m_sim->port()) + pagesTestDocuments +
                                           "checklist.pdf"
                                    << false;
    }
    void withoutAFileOrADownloadNothingIsDeleted()
    {
        QFETCH(QString, link);
        QFETCH(bool, drop);
        // Another document's file stays where it is.
        QVERIFY(finish(m_cache->download(5, m_sim->url(pagesTestDocuments + QStringLiteral("checklist.pdf")))));
        if (drop)
            m_sim->control().dropBeforeReply(QUrl(link).path(), 5);

        // The link in each row is already complete, and one has another scheme, so it replaces the
        // one the helper builds.
        CachedDocument missing = document(24, QString());
        missing.url = link;
        DocumentViewerScreenState state(missing, *m_cache);
        state.open();
        QVERIFY(waitUntil([&] { return !state.loading(); }, 10000));
        // All four causes give the same sentence, and none may leave a file under id 24: a reply
        // that is no PDF must not be taken for the document next time.
        QCOMPARE(state.failure(), QString::fromLatin1(DocumentViewerScreenState::notDownloadedSentence));
        QVERIFY(!state.controller());
        QVERIFY(!QFileInfo::exists(fileFor(24)));
        QVERIFY(QFileInfo::exists(fileFor(5)));
    }

    void aCorruptFileOnTheDeviceIsDeletedAndFetchedAgain_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("not a document") << QByteArray("these bytes were never a document");
        // Empty bytes stand for "cut in half" here, because the real content is known only after
        // the download; the test body works the half out from the file.
        QTest::newRow("cut in half") << QByteArray();
        // Starts and ends as a PDF should but has nothing in between, so a check of the header
        // alone would let it through.
        QTest::newRow("pdf header only") << QByteArray("%PDF-1.4\n%%EOF\n");
    }
    void aCorruptFileOnTheDeviceIsDeletedAndFetchedAgain()
    {
        QFETCH(QByteArray, damage);
        const QString path = pagesTestDocuments + QStringLiteral("checklist.pdf");
        QVERIFY(finish(m_cache->download(25, m_sim->url(path))));
        const QString file = fileFor(25);
        // Kept whole so that the file fetched again can be compared byte for byte at the end.
        const QByteArray whole = pagesTestRead(file);
        QVERIFY(pagesTestWrite(file, damage.isEmpty() ? whole.left(whole.size() / 2) : damage));
        const int before = m_sim->control().requestCount(path);

        DocumentViewerScreenState state(document(25, path), *m_cache);
        state.open();
        QVERIFY(waitUntil([&] { return !state.loading(); }, 10000));
        QCOMPARE(state.failure(), QString::fromLatin1(DocumentViewerScreenState::couldNotOpenSentence));
        QVERIFY(!state.controller());
        QVERIFY(!state.loaded());
        QVERIFY(!QFileInfo::exists(file));
        // The opening that finds the damage deletes the file and stops there. Fetching again is
        // left to the next open().
        QCOMPARE(m_sim->control().requestCount(path), before);

        // "Try again" with signal downloads it anew and shows it.
        const int generation = state.generation();
        state.open();
        // These three checks come before the event loop runs again: open() itself must raise the
        // generation, go back to loading and clear the old sentence, so that the view never shows
        // a failure beside a running download.
        QCOMPARE(state.generation(), generation + 1);
        QVERIFY(state.loading());
        QCOMPARE(state.failure(), QString());
        QVERIFY(waitUntil([&] { return !state.loading(); }, 10000));
        QCOMPARE(state.failure(), QString());
        QVERIFY(state.controller());
        QCOMPARE(m_sim->control().requestCount(path), before + 1);
        QCOMPARE(pagesTestRead(file), whole);
    }

    void aDocumentTheViewCannotShowIsDeleted()
    {
        const QString path = pagesTestDocuments + QStringLiteral("checklist.pdf");
        DocumentViewerScreenState state(document(26, path), *m_cache);
        state.open();
        QVERIFY(waitUntil([&] { return !state.loading(); }, 10000));
        // The file passes the state's own check and gets a controller. The failure comes later,
        // from the view, which is the case this test is about.
        QVERIFY(state.controller());
        state.viewLoaded(state.generation());
        QVERIFY(state.loaded());

        // A report from an older opening changes nothing.
        state.viewFailed(state.generation() - 1);
        // Deleting may happen in posted work, so that work is run first. Without it the checks
        // below could pass simply because nothing had happened yet.
        settlePostedWork();
        QVERIFY(QFileInfo::exists(fileFor(26)));
        QVERIFY(state.loaded());
        QCOMPARE(state.failure(), QString());

        state.viewFailed(state.generation());
        // Confirming is withdrawn at once, while the sentence may arrive later, which is why only
        // the failure is waited for.
        QVERIFY(!state.loaded());
        QVERIFY(waitUntil([&] { return !state.failure().isEmpty(); }, 10000));
        QCOMPARE(state.failure(), QString::fromLatin1(DocumentViewerScreenState::couldNotOpenSentence));
        QVERIFY(!state.controller());
        QVERIFY(!QFileInfo::exists(fileFor(26)));
    }

    void theTitleAndTheContextBanner_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("context");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<bool>("banner");
        // A missing title and an empty one both fall back to "Document", and neither a missing nor
        // an empty context shows a banner.
        QTest::newRow("no title, no context") << std::optional<QString>() << std::optional<QString>() << "Document"
                                              << false;
        QTest::newRow("empty title, empty context")
            << std::optional<QString>(QString()) << std::optional<QString>(QString()) << "Document" << false;
        // Spaces and a line break alone count as no context, so no empty banner appears.
        QTest::newRow("blank context") << std::optional<QString>(QStringLiteral("Hire terms"))
                                       << std::optional<QString>(QStringLiteral("  \n")) << "Hire terms" << false;
        // The tags come back unchanged: the state hands the title over as plain text, so showing
        // it without reading it as markup is up to the view.
        QTest::newRow("title and context") << std::optional<QString>(QStringLiteral("<b>Site</b> rules"))
                                           << std::optional<QString>(QStringLiteral("Read before you start"))
                                           << "<b>Site</b> rules" << true;
    }
    void theTitleAndTheContextBanner()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, context);
        QFETCH(QString, shownTitle);
        QFETCH(bool, banner);
        CachedDocument shown = document(27, pagesTestDocuments + QStringLiteral("checklist.pdf"));
        shown.title = title;
        shown.context = context;
        // Never opened: the title and the banner depend on the document alone, not on loading.
        const DocumentViewerScreenState state(shown, *m_cache);
        QCOMPARE(state.title(), shownTitle);
        QCOMPARE(state.showsContext(), banner);
    }

    void leavingWhileADownloadRunsChangesNothing()
    {
        const QString path = pagesTestDocuments + QStringLiteral("slow.pdf");
        const int answered = m_sim->control().answeredCount(path);
        auto state = std::make_unique<DocumentViewerScreenState>(document(28, path), *m_cache);
        state->open();
        // Waits until the request has reached the simulator, so that dispose() comes while the
        // download is running and not before it.
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(path) > 0; }, 10000));
        const int generation = state->generation();
        state->dispose();
        // Disposing raises the generation as opening does, so whatever the running download
        // reports belongs to an older opening.
        QCOMPARE(state->generation(), generation + 1);

        // The download still ends and keeps the file; the state hears nothing of it.
        QVERIFY(waitUntil([&] { return m_sim->control().answeredCount(path) > answered; }, 10000));
        // The reply being sent and the file being in place are two moments, so each has its own
        // wait.
        QVERIFY(waitUntil([&] { return QFileInfo::exists(fileFor(28)); }, 10000));
        settlePostedWork();
        QVERIFY(!state->controller());
        // The state stays as it was when disposed: still loading, with no failure and no
        // controller, although the file is now on the device.
        QVERIFY(state->loading());
        QCOMPARE(state->failure(), QString());
        // Opening after dispose() does nothing. The unchanged generation shows that no new opening
        // began.
        state->open();
        QCOMPARE(state->generation(), generation + 1);
        QVERIFY(!state->controller());
    }

    void leavingTheViewerWhileADownloadRunsAnswersFalse()
    {
        const QString path = pagesTestDocuments + QStringLiteral("slow.pdf");
        const int requested = m_sim->control().requestCount(path);
        RouteStack stack;
        // A page under the viewer gives the stack something to return to: depth 2 while the viewer
        // is open, 1 once it has gone.
        Route* checklist = stack.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), pagesTestStandIn));
        auto answer = std::make_shared<std::optional<bool>>();
        auto running = pagesTestOpenViewer(stack, document(29, path), *m_cache, answer);
        QCOMPARE(stack.depth(), 2);
        // A guarded pointer, because the state is destroyed during the test and the wait further
        // down looks for it to become null.
        QPointer<QObject> state = stack.top()->properties().value(QStringLiteral("state")).value<QObject*>();
        QVERIFY(state);
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(path) > requested; }, 10000));
        QVERIFY(stack.pop());
        // Checked straight after the pop: the opener answers without waiting for the download.
        // Comparing with an optional that holds false also rules out an opener that has not ended.
        QCOMPARE(*answer, std::optional<bool>(false));

        // The download outlives the viewer and still keeps its file; only then is the state
        // required to be gone.
        QVERIFY(waitUntil([&] { return QFileInfo::exists(fileFor(29)); }, 10000));
        settlePostedWork();
        QVERIFY(waitUntil([&] { return state.isNull(); }, 5000));
        QCOMPARE(stack.depth(), 1);
        QCOMPARE(stack.top(), checklist);
    }

    void theViewerAnswersTrueOnlyForIHaveReadThis_data()
    {
        QTest::addColumn<QVariant>("closedWith");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("read");
        QTest::newRow("I have read this") << QVariant(true) << false << true;
        QTest::newRow("back") << QVariant() << false << false;
        QTest::newRow("false") << QVariant(false) << false << false;
        // This text and the number one below both convert to true through QVariant::toBool(), so
        // converting alone would wrongly record the document as read. Only a value that is really
        // a bool counts.
        QTest::newRow("a text that reads true") << QVariant(QStringLiteral("true")) << false << false;
        QTest::newRow("the number one") << QVariant(1) << false << false;
        // Removing the route passes no value at all, unlike the pops above, and must still end the
        // opener with false.
        QTest::newRow("removed") << QVariant() << true << false;
    }
    void theViewerAnswersTrueOnlyForIHaveReadThis()
    {
        QFETCH(QVariant, closedWith);
        QFETCH(bool, remove);
        QFETCH(bool, read);
        RouteStack stack;
        stack.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), pagesTestStandIn));
        auto answer = std::make_shared<std::optional<bool>>();
        auto running = pagesTestOpenViewer(stack, document(30, pagesTestDocuments + QStringLiteral("checklist.pdf")),
                                           *m_cache, answer);
        QCOMPARE(stack.depth(), 2);
        Route* viewer = stack.top();
        // The cast gives null if the property is absent or holds another type, so the check below
        // covers both.
        auto* state = qobject_cast<DocumentViewerScreenState*>(
            viewer->properties().value(QStringLiteral("state")).value<QObject*>());
        QVERIFY(state);
        // The opener has already opened the state once by the time it hands over control; the view
        // does not have to.
        QCOMPARE(state->generation(), 1);
        QVERIFY(waitUntil([&] { return !state->loading(); }, 10000));
        if (remove)
            stack.remove(viewer);
        else
            QVERIFY(viewer->pop(closedWith));
        QCOMPARE(*answer, std::optional<bool>(read));
        QCOMPARE(stack.depth(), 1);
    }

    void thePdfControllerPagesOneAtATimeAndRendersAtTheShownSize()
    {
        QVERIFY(finish(m_cache->download(31, m_sim->url(pagesTestDocuments +
                                                         QStringLiteral("excavator-operating-procedure.pdf")))));
        // Opened straight from the cache's file, with no viewer state between, so that the
        // controller is tested by itself.
        std::shared_ptr<PrestartPdfFile> file = PrestartPdfFile::openTested(fileFor(31));
        QVERIFY(file);
        PrestartPdfController controller(file);
        QCOMPARE(controller.pageCount(), 4);
        QCOMPARE(controller.pageCounter(), QStringLiteral("Page 1 of 4"));
        QVERIFY(!controller.canGoBack());
        // Already on the first page, so this must leave the page at 0 and not go to -1.
        controller.previous();
        QCOMPARE(controller.currentPage(), 0);
        // One step more than there are pages: three steps go from page 0 to page 3, and the other
        // two must leave it there.
        for (int step = 0; step < 5; ++step)
            controller.next();
        QCOMPARE(controller.currentPage(), 3);
        QCOMPARE(controller.pageCounter(), QStringLiteral("Page 4 of 4"));
        QVERIFY(!controller.canGoForward());
        QVERIFY(controller.canGoBack());
        // A page set from outside is held to the valid range too, so -3 becomes 0.
        controller.setCurrentPage(-3);
        QCOMPARE(controller.currentPage(), 0);

        // An A4 page in a square box keeps its proportions; a huge box is held to the cap.
        auto small = controller.renderPage(2, QSize(300, 300));
        const QImage shown = finish(pagesTestRendered(small));
        // An A4 page is 210 by 297 mm, so at a height of 300 its width is 300 × 210 / 297, about
        // 212.
        QCOMPARE(shown.size(), QSize(212, 300));
        auto huge = controller.renderPage(0, QSize(20000, 20000));
        const QImage capped = finish(pagesTestRendered(huge));
        // The page is taller than wide, so the height reaches the cap first and the width follows
        // from it.
        QCOMPARE(capped.height(), PrestartPdfController::maxRenderSide);

        controller.dispose();
        QVERIFY(controller.isDisposed());
        // Rendering after dispose() still gives a future that ends, with a null image, so a view
        // waiting for it does not hang.
        auto late = controller.renderPage(1, QSize(300, 300));
        QVERIFY(finish(pagesTestRendered(late)).isNull());
    }

    void aFileThatIsNoDocumentDoesNotOpen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("plain words");
        // The header and the catalog are in order but the page tree is empty, so a document must
        // also have at least one page to open.
        QTest::newRow("no pages") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                                "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                                                "trailer << /Root 1 0 R >>\n%%EOF\n");
    }
    void aFileThatIsNoDocumentDoesNotOpen()
    {
        QFETCH(QByteArray, bytes);
        // Written directly in the test's folder and not through the cache, since only the opening
        // check is being tested.
        const QString path = QDir(m_documents->path()).filePath(QStringLiteral("odd.pdf"));
        QVERIFY(pagesTestWrite(path, bytes));
        QVERIFY(!PrestartPdfFile::openTested(path));
        // A file that is not there gives null as well, so callers have one failure to handle.
        QVERIFY(!PrestartPdfFile::openTested(QDir(m_documents->path()).filePath(QStringLiteral("absent.pdf"))));
    }

    void theResultPageTakesTheChecklistsPlace_data()
    {
        QTest::addColumn<PrestartOutcome>("outcome");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("upload");
        // Shared by two rows: both outcomes record a defect and so promise a report, where a clean
        // pass promises only an upload.
        const QString defect = QStringLiteral("Saved on this device. The defect will be reported as soon as you have signal.");
        QTest::newRow("pass") << PrestartOutcome::success << QColor(0x1E, 0x84, 0x49) << "check_circle"
                              << "Pre-start complete" << QString()
                              << "Saved on this device. It will upload as soon as you have signal.";
        QTest::newRow("pass with defect")
            << PrestartOutcome::successNo << QColor(0xB9, 0x77, 0x0E) << "warning" << "Defect recorded"
            << "You reported a fault and that the asset can still be operated, so it may be used. The defect is on "
               "the record and maintenance will be notified. Stop and report it again if it gets worse."
            << defect;
        QTest::newRow("fail") << PrestartOutcome::failed << QColor(0xC0, 0x39, 0x2B) << "dangerous"
                              << QStringLiteral("Faulty — do not operate")
                              << "This asset failed its pre-start. Do not operate it. Tag it out and tell your supervisor."
                              << defect;
    }
    void theResultPageTakesTheChecklistsPlace()
    {
        QFETCH(PrestartOutcome, outcome);
        QFETCH(QColor, colour);
        QFETCH(QString, icon);
        QFETCH(QString, title);
        QFETCH(QString, explanation);
        QFETCH(QString, upload);
        RouteStack stack;
        Route* home = stack.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/home"), pagesTestStandIn));
        // A guarded pointer, since the route is taken off the stack below and may be destroyed
        // with it.
        QPointer<Route> checklist = stack.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), pagesTestStandIn));
        // A route above the checklist shows that the result takes the checklist's own place in the
        // stack and is not just pushed on top.
        Route* above = stack.push(new Route(Route::Kind::Page, QStringLiteral("above"), pagesTestStandIn));
        // Starts as a text so that a null value afterwards can only come from finished() having
        // been emitted with no result.
        QVariant checklistResult = QStringLiteral("unset");
        connect(checklist, &Route::finished, this, [&](const QVariant& value) { checklistResult = value; });

        CachedAsset asset;
        asset.id = 4;
        asset.name = QStringLiteral("Excavator <i>north</i>");
        asset.reference = QStringLiteral("EX-04");
        Route* result = replaceWithPrestartResult(*checklist, asset, outcome);

        // Still three routes, with the neighbours untouched: position 1 now holds the result, so
        // going back from it leads to home and not to a checklist already handed in.
        QCOMPARE(stack.depth(), 3);
        QCOMPARE(stack.at(0), home);
        QCOMPARE(stack.at(1), result);
        QCOMPARE(stack.top(), above);
        QVERIFY(checklistResult.isNull());
        const QVariantMap shown = result->properties();
        QCOMPARE(shown.value(QStringLiteral("pageColour")).value<QColor>(), colour);
        QCOMPARE(shown.value(QStringLiteral("iconName")).toString(), icon);
        QCOMPARE(shown.value(QStringLiteral("title")).toString(), title);
        // Name and reference are joined by a dot with two spaces on each side, and the tags in the
        // name stay as they were typed.
        QCOMPARE(shown.value(QStringLiteral("assetLine")).toString(), QStringLiteral("Excavator <i>north</i>  ·  EX-04"));
        QCOMPARE(shown.value(QStringLiteral("explanation")).toString(), explanation);
        QCOMPARE(shown.value(QStringLiteral("uploadLine")).toString(), upload);

        // Off the stack there is nothing to replace.
        Route loose(Route::Kind::Page, QStringLiteral("/prestart/checklist"), pagesTestStandIn);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, replaceWithPrestartResult(loose, asset, outcome));
    }

private:
    // Gives a complete document with a link on the simulator. Tests that need another title,
    // context or link change the field on the copy they get.
    CachedDocument document(qint64 id, const QString& path) const
    {
        CachedDocument made;
        made.id = id;
        made.guideId = 3;
        made.title = QStringLiteral("Daily checklist");
        made.url = m_sim->url(path).toString();
        return made;
    }
    // Follows the cache's own layout, so id 21 is 21.pdf inside the cache's folder. If the cache
    // changed its naming and this did not, the checks that a file is gone would pass without
    // proving anything.
    QString fileFor(qint64 id) const
    {
        return QDir(QDir(m_documents->path()).filePath(QString::fromLatin1(DocumentCache::folderName)))
            .filePath(QString::number(id) + QStringLiteral(".pdf"));
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    // The clock and the network manager are declared before the cache that is built with them.
    // Members are destroyed in reverse order, so both are still there when the cache goes.
    FakeClock m_clock;
    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::unique_ptr<DocumentCache> m_cache;
};

// The test class is visible only in this source file, so the runner gets it as a plain QObject.
// Because Q_OBJECT is used in a .cpp, the .moc include at the end is needed for it to link.
std::unique_ptr<QObject> makePrestartPagesTest()
{
    return std::make_unique<TestPrestartPages>();
}

} // namespace vantorel

#include "test_prestart_pages.moc"
