/*
 * Tests how the shell obtains, keeps and drops the navigation catalogue behind its sidebar. The
 * catalogue can come from the configuration, from a ready page that is read once a sidebar has
 * shown, or from an HTTP loader; a page or HTTP answer that readCatalogue() rejects becomes an
 * error. start() builds a shell with these services, and a Held lets a test change the shell's
 * state while a load is under way.
 */
#include "webview_test_registry.h"

#include "shell_fixture.h"

#include <QTest>

#include <coroutine>

namespace vantorel {

using testing::FakePageHost;
using testing::page;
using testing::ShellFixture;

namespace {

// Stands in for the catalogue model's reader: version-1 objects only.
Json readCatalogue(const Json& document)
{
    // The object check comes first because value() throws the JSON library's own error on anything
    // else. Versions 2 and 3 are rejected here, which the tests use to provoke a failed load.
    if (!document.is_object() || jsonInt64(document.value("version", Json())) != 1)
        throw std::invalid_argument("Invalid navigation catalogue.");
    return document;
}

struct Held
{
    // Room for one suspended coroutine: a second one would overwrite the handle, and the first
    // could no longer be resumed.
    std::coroutine_handle<> waiting;
};

struct HeldAwaiter
{
    Held* held;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { held->waiting = h; }
    void await_resume() const noexcept { }
};

DesktopWebChromeState readyHeader(const QString& documentId)
{
    DesktopWebChromeState state;
    state.ready = true;
    state.navigation = true;
    state.documentId = documentId;
    return state;
}

} // namespace

class ShellCatalogueTest : public QObject
{
    Q_OBJECT

private:
    int m_httpLoads = 0;
    Json m_httpDocument = Json{{"version", 1}, {"apps", Json::array()}};
    Held m_httpHold;
    bool m_holdHttp = false;

    // Builds the shell directly, since the reader and the loader are handed over at construction.
    // Without HTTP the loader stays unset, so a catalogue can only come from the page.
    void start(ShellFixture& f, bool withHttp)
    {
        WebviewShellConfig config;
        WebviewShellServices services{&f.clock, &f.pages, &f.frames, &f.messages, f.store, nullptr, {}};
        services.readNavigationCatalog = readCatalogue;
        if (withHttp)
            services.loadPrimaryCatalogOverHttp = [this]() -> QCoro::Task<Json> {
                ++m_httpLoads;
                if (m_holdHttp)
                    co_await HeldAwaiter{&m_httpHold};
                Json document = m_httpDocument;
                co_return document;
            };
        f.shell = std::make_unique<WebviewShellState>(config, services);
    }

private slots:
    // Qt Test calls this before each test function and data row. One object serves the whole
    // class, so without the reset the load count and the hold would carry over.
    void init()
    {
        m_httpLoads = 0;
        m_httpDocument = Json{{"version", 1}, {"apps", Json::array()}};
        m_holdHttp = false;
        m_httpHold = {};
    }

    void sidebarWithoutReadablePageLoadsOverHttpOnce()
    {
        ShellFixture f;
        start(f, true);
        // The page has reported no ready header and cannot be read, so opening the sidebar turns
        // to HTTP. The next two toggles close and reopen it; the catalogue is already there, so
        // the count stays at 1.
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        QCOMPARE(m_httpLoads, 1);
        QVERIFY(f.shell->navigationCatalog(QStringLiteral("primary")).has_value());
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        QCOMPARE(m_httpLoads, 1);
        // Retry forces another load.
        f.shell->ensureDesktopSidebarCatalog(WebSessionProfile::primary(), true);
        QCOMPARE(m_httpLoads, 2);
    }

    void failedHttpLoadIsNotRetriedByItself()
    {
        ShellFixture f;
        // Version 3 makes readCatalogue() throw although the fetch itself succeeds. The failure is
        // remembered: closing and reopening the sidebar does not load again.
        m_httpDocument = Json{{"version", 3}};
        start(f, true);
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        QCOMPARE(f.shell->navigationCatalogError(QStringLiteral("primary")),
                 std::optional<QString>(QStringLiteral("Could not load your pages. Please try again.")));
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        QCOMPARE(m_httpLoads, 1);
    }

    void readyPageIsReadOnceASidebarShowed()
    {
        ShellFixture f;
        start(f, false);
        FakePageHost* host = f.pageOf(QStringLiteral("0"));
        host->asyncAnswer = []() -> QCoro::Task<Json> { co_return Json{{"version", 1}}; };
        f.shell->setDesktopNativeSidebarOpen(0, false, 1200.0);
        // The ready header alone must not cause a read. Opening the sidebar afterwards must, with
        // no new header event.
        host->options().callbacks.onDesktopChromeChanged(readyHeader(QStringLiteral("doc-1")));
        f.frame();
        QVERIFY2(host->asyncArguments.isEmpty(), "no sidebar has been shown");
        f.shell->setDesktopNativeSidebarOpen(0, true, 1200.0);
        QCOMPARE(host->asyncArguments.size(), 1);
        QCOMPARE(host->asyncArguments[0]["expectedDocument"].get<std::string>(), std::string("doc-1"));
        QVERIFY(f.shell->navigationCatalog(QStringLiteral("primary")).has_value());
    }

    void notReadyPageIsNeverRead()
    {
        ShellFixture f;
        start(f, false);
        FakePageHost* host = f.pageOf(QStringLiteral("0"));
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        QVERIFY(host->asyncArguments.isEmpty());
        QVERIFY(!f.shell->navigationCatalog(QStringLiteral("primary")));
    }

    void pageThatMovesOnDropsTheResult()
    {
        ShellFixture f;
        start(f, false);
        Held held;
        FakePageHost* host = f.pageOf(QStringLiteral("0"));
        host->asyncAnswer = [&held]() -> QCoro::Task<Json> {
            co_await HeldAwaiter{&held};
            co_return Json{{"version", 1}};
        };
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        host->options().callbacks.onDesktopChromeChanged(readyHeader(QStringLiteral("doc-1")));
        f.frame();
        // Confirms that a read is under way. Otherwise the final checks would hold for the wrong
        // reason, and resuming a null handle is undefined behaviour.
        QVERIFY(held.waiting);
        // The page navigated: a header state that is not ready raises the tab's generation.
        host->options().callbacks.onDesktopChromeChanged(DesktopWebChromeState{});
        // The late answer is a valid version-1 catalogue, so only the page's move explains why it
        // is not stored.
        held.waiting.resume();
        QVERIFY(!f.shell->navigationCatalog(QStringLiteral("primary")));
        QVERIFY(!f.shell->hasNavigationReader(QStringLiteral("primary")));
    }

    void invalidCatalogueIsAnError()
    {
        ShellFixture f;
        start(f, false);
        FakePageHost* host = f.pageOf(QStringLiteral("0"));
        host->asyncAnswer = []() -> QCoro::Task<Json> { co_return Json{{"version", 2}}; };
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        host->options().callbacks.onDesktopChromeChanged(readyHeader(QStringLiteral("doc-1")));
        f.frame();
        QCOMPARE(f.shell->navigationCatalogError(QStringLiteral("primary")),
                 std::optional<QString>(QStringLiteral("Could not load your pages. Please try again.")));
    }

    void clearingDuringHttpLoadIgnoresTheLateResult()
    {
        ShellFixture f;
        m_holdHttp = true;
        start(f, true);
        f.shell->toggleDesktopNativeSidebar(0, 700.0);
        QVERIFY(f.shell->isPrimaryCatalogLoading());
        // Clearing while the load is suspended must also void its result: the document that
        // arrives later is valid, and storing it would bring back a catalogue just cleared.
        f.shell->clearNavigationCatalog(WebSessionProfile::primary());
        QVERIFY(m_httpHold.waiting);
        m_httpHold.waiting.resume();
        QVERIFY(!f.shell->navigationCatalog(QStringLiteral("primary")));
    }

    void identityChangeClearsPrimaryCatalogue_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("kept");
        QTest::newRow("one e-mail to another") << "a@x.test"
                                               << "b@x.test" << false;
        // Going from no address to one does not count as a change of identity, and addresses are
        // compared without surrounding spaces, so this row and the next keep the catalogue.
        QTest::newRow("empty to a value") << ""
                                          << "b@x.test" << true;
        QTest::newRow("same after trimming") << "a@x.test"
                                             << " a@x.test " << true;
    }
    void identityChangeClearsPrimaryCatalogue()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, kept);
        ShellFixture f;
        WebviewShellConfig config;
        config.accountEmail = before;
        config.initialNavigationCatalog = Json{{"version", 1}};
        f.start(config);
        QVERIFY(f.shell->navigationCatalog(QStringLiteral("primary")).has_value());
        config.accountEmail = after;
        // The second configuration carries no catalogue, so one that is present afterwards must
        // have survived from before.
        config.initialNavigationCatalog.reset();
        f.shell->reconfigure(config);
        QCOMPARE(f.shell->navigationCatalog(QStringLiteral("primary")).has_value(), kept);
    }
};

static testing::RegisterWebviewTest<ShellCatalogueTest> registerCatalogue;

} // namespace vantorel

#include "test_shell_catalogue.moc"
