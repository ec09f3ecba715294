// Pages of the simulated platform in real web views, offscreen: the sign-in exchange, the top
// bar reaching the workspace through the page bridge, popups, links to other sites and to the
// native map, the code scanner, the profile preferences page object, the ends of a session, and
// pages split into panes that come back as they were after a restart.
#include "auth/auth_gate.h"
#include "boot/host/webview_workspace.h"
#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "desktop/native_tab_requests.h"
#include "desktop/workspace_session_store.h"
#include "navigation/frame_source.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/auth_callback_scheme.h"
#include "platform/browser_environment.h"
#include "platform/local_authentication.h"
#include "platform/memory_secure_store.h"
#include "platform/standard_directories.h"
#include "platform/url_launcher.h"
#include "prestart/ui/prestart_theme.h"
#include "saved_tabs/saved_tabs_account.h"
#include "saved_tabs/saved_tabs_dialogs.h"
#include "saved_tabs/saved_tabs_screen_state.h"
#include "saved_tabs/saved_tabs_store.h"
#include "support/core/fake_clock.h"
#include "support/platform/fake_web_auth_flow.h"
#include "support/qml/qml_harness.h"
#include "support/sim/simulator_fixture.h"
#include "support/unanswered_saved_tabs_dialogs.h"
#include "support/wait_until.h"
#include "vantorel_version.h"
#include "webview/ai_sidebar.h"
#include "webview/ai_sidebar_surface.h"
#include "webview/navigation/mobile_workspace_drawer.h"
#include "webview/navigation/navigation_catalog.h"
#include "webview/navigation/navigation_catalog_api.h"
#include "webview/page/ai_sidebar_web_view.h"
#include "webview/page/navigation_catalog_script.h"
#include "webview/page/page_scripts.h"
#include "webview/page/profile_preferences.h"
#include "webview/page/profile_preferences_script.h"
#include "webview/page/webview_page.h"
#include "webview/page/webview_page_factory.h"
#include "webview/webview_shell_state.h"
#include "webview/webview_tab.h"
#include "webview/workspace_pane_surface.h"
#include "webview/workspace_retained_tab.h"
#include "webview_page/page_test_support.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineNavigationRequest>
#include <QtWebEngineQuick>

#include <algorithm>
#include <chrono>
#include <memory>

// Drives real web engine views against a simulated platform and checks what the app's pages,
// workspace and assistant panel report back. One page factory, window, sign-in gate and browser
// profile are built in initTestCase and shared by the tests. Tests of a single page use
// TestWorkspace, which turns page callbacks into counters and lists; tests of restarts, panes,
// menus and the assistant use AppWorkspaceRun, whose destruction ends a run. Results mostly arrive
// through the event loop, so a test waits for a condition before it compares. Because cookies live
// in the shared profile, a later run can start without a token.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Bridges();
void qml_register_types_Vantorel_WebviewPage();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

namespace {

// Upper bound in milliseconds for one wait, not a delay: a wait ends as soon as its condition
// holds, so a large value costs time only when a test is failing. A test with several waits can
// take several times this long before it gives up.
constexpr int pageTimeoutMs = 30000;

/// Counts, by path, the navigations the engine asks one page's web view about. The page's own
/// handler was connected first, so a counted navigation has already been decided.
class NavigationWatch : public QObject
{
    Q_OBJECT

public:
    // Connects to the views that stand in the page's slot at this moment. A view put there later
    // is not followed, so construct the watch when the page already has its web view, and check
    // watching() before trusting a count.
    explicit NavigationWatch(WebviewPage& page)
    {
        // The slot is found by its object name, which ties this to the page's QML. A missing slot
        // gives an empty list, not a crash, and watching() then stays false.
        auto* slot = page.view()->findChild<QQuickItem*>(QStringLiteral("webview-page-slot"));
        const QList<QQuickItem*> views = slot ? slot->childItems() : QList<QQuickItem*>();
        // The connection is made by signature text because the static type here is QQuickItem,
        // which has no such signal. The lookup happens at run time through the meta object, so the
        // spelling of both signatures has to match exactly.
        for (QQuickItem* view : views)
            connect(view, SIGNAL(navigationRequested(QWebEngineNavigationRequest*)), this,
                    SLOT(onNavigationRequested(QWebEngineNavigationRequest*)));
        // Tells "nothing was navigated" from "nobody was listening": with no view in the slot,
        // count() would give 0 for a path in either case.
        m_watching = !views.isEmpty();
    }

    bool watching() const { return m_watching; }
    // Compares the path alone, without host or query, and counts repeats: two navigations to
    // /apps/ give 2, even if their queries differ.
    int count(const QString& path) const { return m_paths.count(path); }

private slots:
    // Copies the path out during the signal and keeps no pointer to the request. It neither
    // accepts nor rejects, so watching a page does not change where it goes.
    void onNavigationRequested(QWebEngineNavigationRequest* request) { m_paths.append(request->url().path()); }

private:
    QStringList m_paths;
    bool m_watching = false;
};

using NoDialogs = testing::UnansweredSavedTabsDialogs;

/// Plays the workspace for these tests: it holds the pages of its tabs, shows them in the
/// window, turns popups into tabs and counts what the pages report.
class TestWorkspace
{
public:
    // Keeps the factory by reference and the area by pointer and owns neither; both have to
    // outlive this object and the pages it opens.
    TestWorkspace(WebPageHostFactory& factory, QQuickItem* area)
        : m_factory(factory)
        , m_area(area)
    { }

    // Fills in the callbacks below, replacing what the caller put in those slots, then creates the
    // page and places its view in the area. The returned reference survives later calls, since the
    // vector holds pointers and growing it moves only those, but it ends when `pages` is cleared.
    // The callbacks capture this object, which therefore must not be moved or destroyed before its
    // pages.
    WebviewPage& open(WebPageHostOptions options)
    {
        auto& c = options.callbacks;
        c.onSignedIn = [this] { ++signedIn; };
        c.onTokenSpent = [this] { ++tokenSpent; };
        // The count goes up before the hook runs, because the hook may destroy the page that is
        // reporting. Nothing in this handler follows the hook, so no member or capture is touched
        // once the page may be gone.
        c.onAuthExpired = [this] {
            ++authExpired;
            if (whenAuthExpired)
                whenAuthExpired();
        };
        c.onAccountDeleted = [this] { ++accountDeleted; };
        // Answering true says that the workspace took the map over. The page then stays on its own
        // document, which aMapLinkOpensTheNativeMap checks.
        c.onOpenNativeMap = [this](const NativeMapTabRequest& request) {
            maps.append(request);
            return true;
        };
        c.onOpenNativeNotifications = [this] {
            ++notifications;
            return true;
        };
        // The request is recorded first, so `popups` has it in both modes. With popupsAtOnce the
        // new page is created inside this call; otherwise the request is kept and a test opens it
        // later. Both modes answer true, since a held popup is still going to be opened.
        c.onPopupRequested = [this](const WebPopupRequest& request) {
            popups.append(request);
            if (!popupsAtOnce) {
                heldPopup = request;
                return true;
            }
            openPopup(request);
            return true;
        };
        c.onCloseRequested = [this] { ++closeRequested; };
        // Counts the step from idle to loading, not the reports themselves. Reports of loading,
        // loading, idle, loading raise loadsBegun by 2, because the second one finds `busy`
        // already set.
        c.onPageChanged = [this](const WebviewPageStatus& status) {
            if (status.loading && !busy)
                ++loadsBegun;
            busy = status.loading;
        };
        // Every page opened here is active, popups included; this workspace has no notion of a
        // selected tab.
        options.active = true;
        pages.push_back(m_factory.create(options));
        // The cast is unchecked and holds because workspace() passes in the WebviewPageFactory,
        // whose pages are WebviewPage objects. A different factory would need a checked cast here
        // and in page().
        auto* page = static_cast<WebviewPage*>(pages.back().get());
        // The view has to join the window's item tree to be drawn and to take clicks. Its size is
        // copied once, so a later resize of the area would not reach it.
        if (auto* item = qobject_cast<QQuickItem*>(page->view())) {
            item->setParentItem(m_area);
            item->setSize(m_area->size());
        }
        return *page;
    }

    // Opens the page for a window the engine has already created, identified by windowId. No
    // address is set, because the popup's content comes with that window; the method of its first
    // request is handed on. It may run inside the popup callback or later, from a test.
    WebviewPage& openPopup(const WebPopupRequest& request)
    {
        WebPageHostOptions options;
        options.windowId = request.windowId;
        options.initialNavigationMethod = request.method;
        return open(options);
    }

    // Pages are numbered in the order they were opened: with one signed-in page, its first popup
    // is page 1. An index past the end throws instead of reading a bad pointer.
    WebviewPage& page(int index) { return *static_cast<WebviewPage*>(pages.at(index).get()); }

    int signedIn = 0;
    int tokenSpent = 0;
    int authExpired = 0;
    int accountDeleted = 0;
    int notifications = 0;
    int closeRequested = 0;
    /// How often a page of the workspace went from shown to loading.
    int loadsBegun = 0;
    // The last loading state reported by whichever page spoke last. It is shared by all pages
    // here, so loadsBegun is exact only while a single page is loading.
    bool busy = false;
    // Set to false after signing in to make the workspace hold a popup instead of opening it
    // within the callback.
    bool popupsAtOnce = true;
    /// Runs inside the page's report, as an owner that ends its pages there does.
    std::function<void()> whenAuthExpired;
    // The latest held request; a second popup would replace it, while `popups` keeps them all.
    std::optional<WebPopupRequest> heldPopup;
    QList<NativeMapTabRequest> maps;
    QList<WebPopupRequest> popups;
    // Declared after the counters and the hook, so it is destroyed before them: a page that
    // reports while it is being torn down still finds live members behind its callbacks.
    std::vector<std::unique_ptr<WebPageHost>> pages;

private:
    WebPageHostFactory& m_factory;
    QQuickItem* m_area;
};

/// The app's web workspace as one run of the app holds it: the shell over the real page
/// factory, its workspace file store, and its view in the window. Destroying it is the end of
/// that run.
class AppWorkspaceRun
{
public:
    // Builds a run in the order its parts depend on each other: frame source, store, services,
    // workspace, then the views. The config's sign-in and expiry callbacks are replaced by
    // counters. The factory, engine, window and area are borrowed and serve several runs one after
    // the other, which is why two runs can share one web profile.
    AppWorkspaceRun(WebviewPageFactory& factory, QQmlEngine& engine, QQuickWindow* window, QQuickItem* area,
                    const QString& supportDirectory, WebWorkspaceConfig config,
                    const std::function<void(WebviewShellServices&)>& moreServices = {})
        : m_frames(std::make_unique<WindowFrameSource>())
        , m_holder(std::make_unique<QQuickItem>())
    {
        m_frames->setWindow(window);
        config.onSignedIn = [this] { ++signedIn; };
        config.onAuthExpired = [this] { ++authExpired; };
        // The directory is captured by value, so the store does not depend on the caller's string.
        // Giving two runs the same directory is what lets the second find the workspace file of
        // the first.
        store = std::make_shared<WorkspaceSessionStore>(standardNativeAreas(),
                                                        [supportDirectory] { return supportDirectory; });
        WebviewShellServices services;
        services.clock = &clock;
        services.pages = &factory;
        services.frames = m_frames.get();
        services.store = store;
        services.nativeAreas = &standardNativeAreas();
        // Runs last, over services that are already filled in, so a test can add to them or
        // replace one before the workspace takes them.
        if (moreServices)
            moreServices(services);
        workspace = std::make_unique<WebviewWorkspace>(std::move(config), std::move(services), &engine);
        // Tabs out of sight keep their web views in the window, behind the workspace.
        m_holder->setParentItem(area);
        // The holder joins the area before the workspace's view does. Siblings of equal z are
        // stacked in the order they were added, so this order is what keeps the holder's pages
        // behind.
        m_holder->setSize(area->size());
        if (QQuickItem* view = workspace->view()) {
            view->setParentItem(area);
            view->setSize(area->size());
        }
        // The holder is the connection's context object, so the connection ends with it and cannot
        // call into a destroyed run.
        QObject::connect(&workspace->state(), &WebviewShellState::workspaceChanged, m_holder.get(),
                         [this] { placePages(); });
        // Catches the pages that the workspace created in its constructor, before the connection
        // above existed.
        placePages();
    }

    // The workspace has to go first, by hand: it was given raw pointers to the frame source and
    // the clock, and members declared last are destroyed first, so leaving it to the default order
    // would free the holder and the frame source while the workspace was still alive.
    ~AppWorkspaceRun()
    {
        workspace.reset();
        store.reset();
    }

    WebviewShellState& state() { return workspace->state(); }

    /// The open tabs in their order.
    QList<std::shared_ptr<WebviewTab>> tabs() { return state().visibleTabs(); }

    // Gives null for a tab whose page has not been built, so callers have to check before they use
    // it.
    static WebviewPage* page(const WebviewTab& tab) { return static_cast<WebviewPage*>(tab.page.get()); }

    /// Every open tab shows its address, has loaded it and can be reopened there.
    bool allLoaded(const QList<QUrl>& addresses)
    {
        // Compares by position, so the same addresses in another order do not pass. With two
        // addresses expected and one tab open it returns false at once, which makes it usable as a
        // wait condition while tabs are still opening.
        const auto open = tabs();
        if (open.size() != addresses.size())
            return false;
        for (int i = 0; i < open.size(); ++i) {
            // A page that has no address yet gives an empty optional, which differs from any QUrl,
            // so it counts as not loaded. The settled state is asked for as well as the address,
            // because the address can be right while the page is still loading.
            WebviewPage* p = page(*open[i]);
            if (!p || p->currentUrl() != addresses[i] || p->status().loading || !p->status().reopenable)
                return false;
        }
        return true;
    }

    // Moves only when a test advances it, so the delayed save of the workspace file happens at a
    // chosen point. Declared before the workspace, so that it outlives it.
    FakeClock clock;
    // Held here as well as by the workspace, through shared ownership; the destructor gives this
    // share up after the workspace is gone.
    std::shared_ptr<WorkspaceSessionStore> store;
    std::unique_ptr<WebviewWorkspace> workspace;
    int signedIn = 0;
    int authExpired = 0;

private:
    // Gives a parent to page views that have none and leaves the others alone. Views that a pane
    // is showing already have a parent, and taking them over would pull them off the screen. It
    // runs on each workspace change, so it has to stay harmless when repeated.
    void placePages()
    {
        // A change can be signalled while the workspace is being built or taken down. The pointer
        // is empty in both cases, since a unique_ptr clears itself before it deletes what it held.
        if (!workspace)
            return;
        for (const auto& t : state().allTabs()) {
            auto* item = t->page ? qobject_cast<QQuickItem*>(t->page->view()) : nullptr;
            if (item && !item->parentItem()) {
                item->setParentItem(m_holder.get());
                item->setSize(m_holder->size());
            }
        }
    }

    std::unique_ptr<WindowFrameSource> m_frames;
    std::unique_ptr<QQuickItem> m_holder;
};

// Visibility here is the effective one, so an item that is itself visible inside a hidden parent
// counts as not shown. An item that does not exist gives false as well, which lets a test wait for
// a popup that has not been built.
bool drawnAndShown(QQuickItem* root, const QString& name)
{
    QQuickItem* it = drawnItem(root, name);
    return it && it->isVisible();
}

// Accepts null and gives an empty list for it, so a failed lookup shows up as a missing title and
// not as a crash.
QStringList drawerTitles(const MobileWorkspaceDrawer* drawer)
{
    QStringList titles;
    if (drawer)
        for (const MobileWorkspaceDrawer::Row& row : drawer->rows())
            titles.append(row.title);
    return titles;
}

} // namespace

// The private slots are the tests, and QtTest runs them in the order they are declared. They share
// the simulator, its accounts and the browser's cookies, so a test sets the account state it
// depends on and two of them put the planner's theme back to light at the end. The helpers above
// the slots sign in, build runs and reach into pages.
class TestE2eWeb : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimulatorFixture> m_sim;
    QTemporaryDir m_directories;
    // Stands in for the system's secure store: the gate writes the kept session cookie here, and
    // the first test reads it back.
    MemorySecureStore m_store;
    UnsupportedLocalAuthentication m_localAuthentication;
    FakeWebAuthFlow m_signInFlow;
    std::unique_ptr<AuthGate> m_gate;
    std::unique_ptr<QmlHarness> m_harness;
    // Starts with the home route alone, at depth 1, so a screen pushed by a page shows as depth 2.
    RouteStack m_routes;
    // Records addresses instead of opening them. The list runs on from test to test, so tests that
    // count launches clear it first.
    RecordingLauncher m_launcher;
    // Makes the pages of all tests. Its pages use the harness's engine, so it is released before
    // the harness.
    std::unique_ptr<WebviewPageFactory> m_factory;

    // The simulator looks accounts and sessions up by this number, while the tests name accounts
    // by user name.
    int accountId(const QString& username) const { return m_sim->account(username).websiteUserId; }

    // Searches depth first for the engine's own item inside a page's view. The type is matched by
    // class name, since no public C++ class stands for it. A null item gives null, and so does a
    // tree without an engine view.
    static QQuickItem* engineItemIn(QQuickItem* item)
    {
        if (!item || item->inherits("QQuickWebEngineView"))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = engineItemIn(child))
                return found;
        return nullptr;
    }

    // Creates a new token for the account in the simulator. The lambda fills a local variable that
    // is read right afterwards, which relies on run() returning after the lambda has finished.
    QString issueToken(const QString& username)
    {
        QString token;
        const int id = accountId(username);
        m_sim->control().run([&](sim::PlatformSimulator& sim) { token = sim.sessions().issueToken(id); });
        return token;
    }

    // Changes an account in the simulator itself, so the effect lasts into later tests. Pages get
    // it when the platform next renders them; that is why tests call this before they sign in.
    void setAccount(const QString& username, const std::function<void(sim::Account&)>& change)
    {
        const int id = accountId(username);
        m_sim->control().run([&](sim::PlatformSimulator& sim) { change(*sim.accounts().byId(id)); });
    }

    /// What the runs of the app for one account share: the account's workspace key, the
    /// inputs the boot screen gives its workspace, and where its workspace file is kept.
    struct AccountRuns
    {
        SavedTabsAccount account;
        WebWorkspaceInputs inputs;
        QString filePath;
    };
    // Collects what both runs of a restart test must agree on. A different account or directory in
    // the second run would lead to another file, and nothing would be restored.
    AccountRuns accountRuns(const QString& username, const QString& supportDirectory) const
    {
        AccountRuns runs;
        runs.account.origin = QUrl(VantorelConfig::platformOrigin());
        runs.account.websiteUserId = accountId(username);
        runs.inputs.workspaceActive = true;
        runs.inputs.websiteUserId = accountId(username);
        // A temporary store, built from the same areas and directory as a run's own, works out the
        // path. The tests can then check when the file appears without repeating its naming rule.
        runs.filePath = WorkspaceSessionStore(standardNativeAreas(), [supportDirectory] {
                            return supportDirectory;
                        }).filePath(WebviewWorkspace::workspaceAccount(runs.account));
        return runs;
    }

    std::unique_ptr<TestWorkspace> workspace()
    {
        return std::make_unique<TestWorkspace>(*m_factory, qobject_cast<QQuickItem*>(m_harness->root()));
    }

    /// Opens a workspace tab signed in as `username` through the exchange, on `start`.
    WebviewPage& signIn(TestWorkspace& tabs, const QString& username, const QString& start)
    {
        // Starts a page the way the app does after sign-in: a fresh token, the page to open
        // afterwards, and the account it belongs to. The function throws on failure because it has
        // to return a reference, and QVERIFY can only leave a function that returns nothing.
        WebPageHostOptions options;
        options.initialToken = issueToken(username);
        options.initialUrl = m_sim->url(start);
        options.websiteUserId = accountId(username);
        WebviewPage& page = tabs.open(options);
        const QUrl expected = m_sim->url(start);
        // The three conditions belong together. The end of the exchange does not say that the
        // start page has arrived, and the address alone does not say that the page has finished
        // loading.
        if (!waitUntil(
                [&] { return !page.isWaitingForExchange() && page.currentUrl() == expected && !page.status().loading; },
                pageTimeoutMs))
            throw std::runtime_error("The page did not sign in and open its start page.");
        return page;
    }

    // Runs a script and spins the event loop until its value arrives. Scripts used for their
    // effect end in `true`, so that what comes back is a plain value and not an element or another
    // object that does not convert.
    static Json run(WebviewPage& page, const QString& script) { return finish(page.evaluate(script), pageTimeoutMs); }

    /// Clicks the element `id` of the page as a person does: a press and release over it in the window.
    void clickAsPerson(WebviewPage& page, const QString& id)
    {
        // A person clicks what has stopped moving: the page's own bar gives way to the
        // workspace's header first, which moves everything below it up.
        QVERIFY2(waitUntil(
                     [&] {
                         // The header's report carries the address it was read from. Comparing it
                         // with the page's current address rules out a report left over from the
                         // document before this one.
                         const DesktopWebChromeState chrome = page.chromeState();
                         return chrome.ready && page.currentUrl() && chrome.url == page.currentUrl()->toString();
                     },
                     pageTimeoutMs),
                 "The page's header was not taken over.");
        // And only once a drawn frame shows the element itself at the point pressed: a change
        // the page makes in its next frame can still move it, or lay something over it.
        const QString centreOfElement = QStringLiteral(
            "await new Promise(function (drawn) { requestAnimationFrame(function () { requestAnimationFrame(drawn); }); });"
            "const e = document.getElementById(id);"
            "if (!e) return null;"
            "e.scrollIntoView({block: 'center'});"
            "const r = e.getBoundingClientRect();"
            "const x = r.left + r.width / 2, y = r.top + r.height / 2;"
            "const hit = document.elementFromPoint(x, y);"
            "return hit && (hit === e || e.contains(hit)) ? [x, y] : null;");
        // Each attempt waits for two animation frames, so one full frame has been drawn, then asks
        // which element lies at the centre. The script gives null when the element is missing or
        // covered, and null is not an array, so the loop tries again until the deadline. The body
        // runs at least once.
        const QDeadlineTimer deadline(pageTimeoutMs);
        Json centre;
        do {
            centre = finish(page.evaluateAsync(centreOfElement, Json{{"id", id.toStdString()}}, 20s), pageTimeoutMs);
        } while (!centre.is_array() && !deadline.hasExpired());
        auto* slot = page.view()->findChild<QQuickItem*>(QStringLiteral("webview-page-slot"));
        // A failed check here leaves only this helper. The test is marked as failed, but its
        // caller goes on with the next line.
        QVERIFY(slot && centre.is_array() && centre.size() == 2);
        // The script's coordinates are relative to the page's viewport, so they are mapped from
        // the slot that holds the web view and not from the whole page item. A button from 40 to
        // 140 across gives x = 90 in the slot.
        const QPointF scene = slot->mapToScene(QPointF(centre[0].get<double>(), centre[1].get<double>()));
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, {}, scene.toPoint());
    }

    /// The menu services the app wires into its workspace, over the simulator.
    std::function<void(WebviewShellServices&)> menuServices()
    {
        // Copied into a local so the returned function captures the gate and not the test object.
        // The gate is released in cleanupTestCase, after the runs that use these services have
        // ended.
        AuthGate* gate = m_gate.get();
        return [gate](WebviewShellServices& services) {
            const QUrl origin(VantorelConfig::platformOrigin());
            // A menu read from a page is raw script output. Passing it through NavigationCatalog
            // and back gives the workspace the parsed form, read against the platform's origin.
            services.readNavigationCatalog = [origin](const Json& document) {
                return NavigationCatalog::fromJson(document, origin).toJson();
            };
            services.navigationPageAddress = [origin](const QString& address) {
                return navigationPageUri(address, origin);
            };
            // The way to the menu when no page can supply it. The API object and the task are
            // locals of the coroutine, so they stay alive while it is suspended waiting for the
            // platform's answer.
            services.loadPrimaryCatalogOverHttp = [gate, origin]() -> QCoro::Task<Json> {
                NavigationCatalogApi api(origin, gate->sessionReader(), Clock::system());
                auto loading = api.load();
                co_return (co_await loading).toJson();
            };
        };
    }

    void click(QQuickItem* it)
    {
        // A null item fails the test here and skips the click, so callers may pass the result of a
        // lookup directly.
        QVERIFY(it);
        // The centre in the item's own units, mapped to the window: an item of 100 by 40 is
        // pressed at (50, 20) from its corner.
        const QPointF centre = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Waits for a finished load of exactly this address, query included. It returns false on
    // timeout and leaves the failure to the caller's QVERIFY.
    static bool waitForUrl(WebviewPage& page, const QUrl& url)
    {
        return waitUntil([&] { return page.currentUrl() == url && !page.status().loading && page.status().reopenable; },
                         pageTimeoutMs);
    }

    /// The assistant's services for one run: its panel on the real page factory, and its
    /// preferences in `store`, which outlives the runs.
    std::function<void(WebviewShellServices&)> assistantServices(AiSidebarPreferencesStore& store)
    {
        // The services outlive this call, so they capture plain pointers and a reference. The
        // preferences store has to outlive the run, which is why the tests declare it first.
        WebviewPageFactory* views = m_factory.get();
        RecordingLauncher* launcher = &m_launcher;
        return [views, launcher, &store](WebviewShellServices& services) {
            services.launcher = launcher;
            // Builds the production panel class over the shared page factory, so the assistant's
            // page runs in a real web view with the same profile and cookies as the tabs.
            services.makeAssistantPanel = [views](AiSidebarInputs inputs,
                                                  AiSidebarCallbacks callbacks) -> std::unique_ptr<AiSidebarPanel> {
                return std::make_unique<AiSidebarWebViewState>(
                    *views, Clock::system(), QStringLiteral(VANTOREL_VERSION), std::move(inputs), std::move(callbacks));
            };
            // The workspace speaks of docked or not, the store of a mode: docked is saved as Push,
            // where pages give way, and undocked as Overlay, where the panel lies over them.
            services.saveAssistantPreferences = [&store](bool docked, double width) {
                store.save({docked ? AiSidebarMode::Push : AiSidebarMode::Overlay, width});
            };
            services.loadAssistantPreferences = [&store] { return store.load(); };
        };
    }

    static AiSidebarWebViewState* assistant(AppWorkspaceRun& run)
    {
        // Null as long as the workspace has built no panel. It is looked up through the
        // workspace's state, so a second call also shows whether the same panel was kept.
        return qobject_cast<AiSidebarWebViewState*>(run.state().assistantPanel());
    }

    // Null when no item has this name or when the object found is not a visual item. Tests check
    // the result before they read from it.
    QQuickItem* findItem(const QString& name) const { return qobject_cast<QQuickItem*>(m_harness->find(name)); }

    /// The panel's page is drawn in the window: the engine's render item has the web view's
    /// size (a stale size draws nothing and takes no clicks), and a grabbed frame of the
    /// panel's area shows more than a plain fill.
    bool panelDrawn(AiSidebarWebViewState& panel)
    {
        QQuickItem* web = panel.webItem();
        // No web view, or one without a render item, fails at once without waiting, so the caller
        // should have waited for the panel to report itself first.
        if (!web || web->childItems().isEmpty())
            return false;
        // Measured through the view: the engine's own item type carries no type information
        // the sanitizers can check a call against.
        const auto sized = [web] { return web->childrenRect().size() == web->size(); };
        // Checked before the picture, since a render item of the wrong size would only show up
        // later as an unexplained blank. The sizes are logged to tell the two kinds of failure
        // apart.
        if (!waitUntil(sized, pageTimeoutMs)) {
            qInfo("the panel's render item is %gx%g in a view of %gx%g", web->childrenRect().width(),
                  web->childrenRect().height(), web->width(), web->height());
            return false;
        }
        // Rounded outwards to whole pixels, so a view at a fractional position is still covered
        // completely.
        const QRect area = web->mapRectToScene(QRectF(QPointF(), web->size())).toAlignedRect();
        return waitUntil(
            [&] {
                // Takes a new frame for each attempt and looks at every second pixel in both
                // directions, a quarter of the area. A plain fill gives one colour; 17 or more are
                // needed to pass, which the shades at the edges of text readily supply.
                const QImage frame = m_harness->grab().copy(area);
                QSet<QRgb> colours;
                for (int y = 0; y < frame.height(); y += 2)
                    for (int x = 0; x < frame.width(); x += 2)
                        colours.insert(frame.pixel(x, y));
                return colours.size() > 16;
            },
            pageTimeoutMs);
    }

    // The same as the overload for tabs, but through the panel's own view, which is not a page of
    // the workspace.
    static Json run(AiSidebarWebViewState& panel, const QString& script)
    {
        return finish(panel.view()->runScript(script), pageTimeoutMs);
    }

    /// A signed-in run of the app with its assistant open and showing its chat panel, and the
    /// folder and store that run keeps its preferences in.
    struct OpenAssistant
    {
        // The order of these members matters, since the last is destroyed first: the run ends
        // before the preferences it saves to, those before the keys they are built on, and the
        // folder is removed last.
        QTemporaryDir support;
        MemorySecureStore keys;
        AiSidebarPreferencesStore preferences{keys};
        std::unique_ptr<AppWorkspaceRun> app;
        AiSidebarWebViewState* panel = nullptr;
    };
    // Returns null at the first step that fails, so a test needs a single QVERIFY. It always signs
    // in with a fresh token and does not rely on a session from an earlier test.
    std::unique_ptr<OpenAssistant> openAssistant()
    {
        auto opened = std::make_unique<OpenAssistant>();
        // The run is stored in the struct within the condition, so it is destroyed with it, before
        // its folder, when a later step fails.
        if (!opened->support.isValid() || !(opened->app = assistantRun(opened->support.path(), opened->preferences, true)))
            return nullptr;
        opened->app->state().toggleNativeAiSidebar(0);
        AiSidebarWebViewState* panel = opened->panel = assistant(*opened->app);
        // Three things are awaited: the page has a chat panel, that panel is open, and the app's
        // own status text no longer covers it. Tests that click in the panel need all three.
        if (!panel
            || !waitUntil([&] { return panel->lastReport().available && panel->lastReport().open && !panel->statusShown(); },
                          pageTimeoutMs))
            return nullptr;
        return opened;
    }

    /// One run of the app on the guides page whose workspace may use the assistant; signed in
    /// through the exchange when `signIn`.
    std::unique_ptr<AppWorkspaceRun> assistantRun(const QString& supportDirectory, AiSidebarPreferencesStore& store,
                                                  bool signIn)
    {
        // Always uses the dispatch account, so runs that are given the same folder and store
        // follow each other as one person's.
        AccountRuns runs = accountRuns(QStringLiteral("dispatch"), supportDirectory);
        runs.inputs.assistantAvailable = true;
        WebWorkspaceConfig config;
        // Without a token the run relies on the session cookie that an earlier run left in the
        // shared profile. That is how the second run of a restart test stays signed in.
        if (signIn)
            config.initialToken = issueToken(QStringLiteral("dispatch"));
        config.initialUrl = m_sim->url(QStringLiteral("/guides/"));
        config.inputs = runs.inputs;
        auto run = std::make_unique<AppWorkspaceRun>(*m_factory, m_harness->engine(), m_harness->window(),
                                                     qobject_cast<QQuickItem*>(m_harness->root()), supportDirectory,
                                                     config, assistantServices(store));
        // Returns null when the start page does not finish loading. The assistant is opened by the
        // callers, after this point.
        if (!waitUntil([&] { return run->allLoaded({m_sim->url(QStringLiteral("/guides/"))}); }, pageTimeoutMs))
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        // The folder is checked and the standard directories redirected before anything else, so
        // that whatever is built below keeps its files in the temporary folder.
        QVERIFY(m_directories.isValid());
        StandardDirectories::redirectForTesting(m_directories.path());
        m_sim = std::make_unique<SimulatorFixture>();
        // Comes before the gate, the factory and the tests, which all take the platform's address
        // from the app's configuration.
        m_sim->useAsAppPlatform();
        // Blocks until the browser environment is up. The gate below takes its cookies by
        // reference, and the factory its profile.
        QCoro::waitFor(BrowserEnvironment::initialize());
        m_gate = std::make_unique<AuthGate>(m_store, BrowserEnvironment::cookies(), m_localAuthentication, m_signInFlow,
                                            Clock::system());

        // The window's size sets the geometry of the tests with panes, a 600 pixel wide assistant
        // and dragged tabs. A much smaller window would leave them no room.
        m_harness = std::make_unique<QmlHarness>(QSize(1200, 800));
        QVERIFY(m_harness->loadInline("import QtQuick\nItem { anchors.fill: parent }"));
        m_routes.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/home.qml"))));

        WebviewPageServices services;
        services.clock = &Clock::system();
        services.launcher = &m_launcher;
        services.cookies = &BrowserEnvironment::cookies();
        services.routes = &m_routes;
        // The page services reach the gate through this raw pointer, so the factory has to be
        // released before the gate.
        AuthGate* gate = m_gate.get();
        services.backupSessionCookie = [gate] { return gate->backupSessionCookie(); };
        services.readSessionCookie = [gate] { return gate->readSessionCookie(); };
        services.clearSessionCookie = [gate] { return gate->clearSessionCookie(); };
        services.clearLoggedIn = [gate] { return gate->clearLoggedIn(); };
        services.navigationCatalogScript = navigationCatalogScriptForOrigin;
        m_factory = std::make_unique<WebviewPageFactory>(m_harness->engine(), BrowserEnvironment::profile(), services);
    }

    // A page that went wakes its waiting scripts from the event loop: they end here, before the
    // next test, and not never once the last test has returned.
    void cleanup() { QCoreApplication::sendPostedEvents(); }

    void cleanupTestCase()
    {
        // Taken down from the users to the used: pages before the window and engine that show
        // them, then the events still posted, while the gate they may call into exists. The
        // browser environment follows the gate, which holds its cookies, and the simulator goes
        // after the browser that talks to it.
        m_factory.reset();
        m_harness.reset();
        QCoreApplication::sendPostedEvents();
        m_gate.reset();
        BrowserEnvironment::shutdown();
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
        StandardDirectories::redirectForTesting(QString());
    }

    void theExchangeSignsInAndOpensTheStartPage()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/"));
        // Exactly one sign-in report and no spent token: the start page loading after the exchange
        // must not be reported as a second sign-in.
        QCOMPARE(tabs->signedIn, 1);
        QCOMPARE(tabs->tokenSpent, 0);
        // Awaited on its own, because the title can reach the page's status after the load has
        // ended.
        QTRY_COMPARE_WITH_TIMEOUT(page.status().title, QStringLiteral("Guides | Vantorel"), pageTimeoutMs);

        // The gate kept the platform's session cookie of this sign-in.
        const std::optional<QString> kept =
            QCoro::waitFor(m_store.read(QString::fromLatin1(AuthGate::sessionCookieKey)));
        QVERIFY(kept && !kept->isEmpty());
        // Matches the kept value against the simulator's own sessions, so an old or unrelated
        // cookie in the store would not pass.
        QVERIFY(m_sim->control().sessionIdsOf(accountId(QStringLiteral("dispatch"))).contains(*kept));

        const QString agent =
            QString::fromStdString(run(page, QStringLiteral("navigator.userAgent")).get<std::string>());
        // The app's mark has to come last in the user agent and appear once. The count would show
        // it being appended again when another page is set up on the same profile.
        QVERIFY(agent.endsWith(QStringLiteral(" VantorelApp/" VANTOREL_VERSION)));
        QCOMPARE(agent.count(QStringLiteral("VantorelApp/")), 1);
    }

    void aRefusedExchangeEndsThePageFromInsideItsLoad()
    {
        // The boot screen drops the whole workspace the moment the exchange answers 400, while
        // the engine is still reporting that load.
        const QString spent = issueToken(QStringLiteral("dispatch"));
        // Redeeming the token in the simulator uses it up, so the page's own exchange is the
        // second attempt and gets refused. The check below makes sure that this first use did
        // succeed.
        bool redeemed = false;
        m_sim->control().run(
            [&](sim::PlatformSimulator& sim) { redeemed = sim.sessions().redeemToken(spent).has_value(); });
        QVERIFY(redeemed);
        auto tabs = workspace();
        // A QPointer turns null when its object is deleted, which makes it possible to ask about
        // the engine's item after the page that owned it is gone.
        QPointer<QQuickItem> engineItem;
        bool itemLeftAfterItsSignal = false;
        // Runs inside the page's own report. It remembers the engine's item, destroys the page and
        // looks at once whether the item is still there: it must be, because the engine has not
        // yet returned from the signal that led here.
        tabs->whenAuthExpired = [&] {
            engineItem = engineItemIn(qobject_cast<QQuickItem*>(tabs->page(0).view()));
            tabs->pages.clear();
            itemLeftAfterItsSignal = !engineItem.isNull();
        };
        WebPageHostOptions options;
        options.initialToken = spent;
        options.initialUrl = m_sim->url(QStringLiteral("/guides/"));
        options.websiteUserId = accountId(QStringLiteral("dispatch"));
        // The returned reference is dropped on purpose, since this page does not live until the
        // end of the test.
        tabs->open(options);
        QTRY_COMPARE_WITH_TIMEOUT(tabs->authExpired, 1, pageTimeoutMs);
        QVERIFY(tabs->pages.empty());
        QVERIFY2(itemLeftAfterItsSignal, "the engine's view was deleted inside its own load signal");
        // It does go, once the engine's signal has returned.
        QTRY_VERIFY_WITH_TIMEOUT(engineItem.isNull(), pageTimeoutMs);
        QCOMPARE(tabs->signedIn, 0);
    }

    void theTopBarReachesTheWorkspace()
    {
        // Set before the sign-in, because the platform writes the count and the theme into the
        // page when it renders it.
        setAccount(QStringLiteral("planner"), [](sim::Account& account) {
            account.unreadNotifications = 12;
            account.theme = QStringLiteral("dark");
        });
        // Clears the theme left by an earlier page, so the dark value awaited below can only have
        // come from this one.
        platformTheme().set(std::nullopt);
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("planner"), QStringLiteral("/apps/"));
        QTRY_VERIFY_WITH_TIMEOUT(page.chromeState().ready, pageTimeoutMs);
        const DesktopWebChromeState chrome = page.chromeState();
        QCOMPARE(chrome.notificationCount, 12);
        QCOMPARE(chrome.userName, m_sim->account(QStringLiteral("planner")).name);
        QVERIFY(chrome.account);
        QVERIFY(chrome.notifications);
        QVERIFY(chrome.feedback);
        // Compared as optionals: a page that did not say is empty, which differs from a page that
        // said false.
        QCOMPARE(chrome.hasClients, std::optional<bool>(true));
        QCOMPARE(chrome.usersPermissions, std::optional<bool>(false));
        QCOMPARE(chrome.url, page.currentUrl()->toString());
        // The dark top bar, its theme and the page's own bar hidden behind the app's header.
        QTRY_COMPARE_WITH_TIMEOUT(page.status().topColour, QRgb(0xFF10151C), pageTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(platformTheme().value(), std::optional<VNTheme>(VNTheme::dark), pageTimeoutMs);
        QCOMPARE(
            run(page, QStringLiteral("document.querySelector('nav.navbar').getAttribute('data-vn-desktop-chrome')")),
            Json("1"));
        // The page's bar stays in the document, where its contents can still be read and clicked,
        // but takes up no height.
        QCOMPARE(run(page, QStringLiteral("document.querySelector('nav.navbar').getBoundingClientRect().height")),
                 Json(0));
        m_harness->saveScreenshot(QStringLiteral("e2e_web_apps_dark"));

        // A new count reaches the workspace after the page changes its badge.
        run(page, QStringLiteral("document.getElementById('nav-notifications-badge').textContent = '99+'; true"));
        // The badge text "99+" is reported as 100, the first number above what the badge can show
        // exactly.
        QTRY_COMPARE_WITH_TIMEOUT(page.chromeState().notificationCount, 100, pageTimeoutMs);

        // The account menu opens from the workspace's header, as a panel over the page.
        finish(page.performDesktopChromeAction(DesktopWebChromeAction::Account), pageTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(page.chromeState().activeMenu, QStringLiteral("account"), pageTimeoutMs);
        // The menu normally hangs from the page's own bar, which now has no height. A fixed
        // position shows that it has been laid out against the viewport instead.
        QCOMPARE(
            run(page,
                QStringLiteral("getComputedStyle(document.querySelector('[aria-labelledby=userDropdown]')).position")),
            Json("fixed"));
        // Puts the theme back, since the account is shared with the later tests.
        setAccount(QStringLiteral("planner"), [](sim::Account& account) { account.theme = QStringLiteral("light"); });
    }

    void openTabsComeBackAfterARestart()
    {
        QTemporaryDir support;
        QVERIFY(support.isValid());
        const QString username = QStringLiteral("dispatch");
        const AccountRuns runs = accountRuns(username, support.path());
        const SavedTabsAccount& account = runs.account;
        const WebWorkspaceInputs& inputs = runs.inputs;
        // One list serves as the order of opening, the expected order after the restart and the
        // addresses to load again.
        const QList<QUrl> addresses{m_sim->url(QStringLiteral("/guides/")), m_sim->url(QStringLiteral("/apps/")),
                                    m_sim->url(QStringLiteral("/inductions/"))};
        const QString& filePath = runs.filePath;
        auto* area = qobject_cast<QQuickItem*>(m_harness->root());
        // Filled with weak pointers to pages and views, to prove that the second run starts
        // without anything of the first.
        QList<QPointer<QObject>> firstRun;

        {
            // First run: signed in through the exchange, two more pages opened, the second selected.
            WebWorkspaceConfig config;
            // The token serves the first page only. The other two open on the session that the
            // exchange put into the cookies.
            config.initialToken = issueToken(username);
            config.initialUrl = addresses[0];
            config.inputs = inputs;
            AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config);
            QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded({addresses[0]}), pageTimeoutMs);
            QCOMPARE(run.signedIn, 1);
            // Names the account whose workspace is kept. Everything that is to be in the file is
            // opened after this.
            run.workspace->activateWorkspaceRecovery(account);
            run.workspace->openTab(addresses[1], true);
            run.workspace->openTab(addresses[2], true);
            QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded(addresses), pageTimeoutMs);
            // The middle of the three tabs, so a restore that simply selected the first or the
            // last one would be noticed.
            const QString selected = run.tabs()[1]->id;
            run.workspace->selectTab(selected);
            QCOMPARE(run.state().selectedTabId(), std::optional<QString>(selected));

            // The write waits for the burst of changes to end.
            run.clock.advance(WebviewShellState::saveDelay - 1ms);
            // One millisecond short of the delay since the last change, nothing may have been
            // written. Advancing by a full delay next is sure to pass the limit.
            QVERIFY(!QFile::exists(filePath));
            run.clock.advance(WebviewShellState::saveDelay);
            // The clock only sets the write going; the file itself appears a little later, so it
            // is waited for in real time.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(filePath), pageTimeoutMs);
            QCOMPARE(run.authExpired, 0);
            for (const auto& t : run.tabs())
                firstRun << QPointer<QObject>(t->page.get()) << QPointer<QObject>(t->page->view());
        }
        // Every page and web view of the first run is gone with it.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(firstRun.cbegin(), firstRun.cend(), [](const QPointer<QObject>& o) { return o.isNull(); }),
            pageTimeoutMs);

        // Second run: new objects over the same directory; the session lives on in the web profile.
        WebWorkspaceConfig config;
        // No token and no start address are given, so what opens below can come only from the
        // workspace file, and being signed in only from the cookies.
        config.inputs = inputs;
        AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config);
        const std::optional<SavedTabsRestoreResult> restored =
            finish(run.workspace->restoreWorkspace(account), pageTimeoutMs);
        QVERIFY(restored);
        QCOMPARE(restored->opened, 3);
        QCOMPARE(restored->failures, QStringList{});
        // The start-up home gave way to the restored tabs, in their order, the same one selected.
        QCOMPARE(run.state().openTabCount(), 3);
        QList<QUrl> reopened;
        // Reads the target address, which a tab knows before its page has loaded, so the order can
        // be compared without waiting.
        for (const auto& t : run.tabs())
            reopened.append(t->targetUrl.value_or(QUrl()));
        QCOMPARE(reopened, addresses);
        QVERIFY(run.state().selected());
        QCOMPARE(run.state().selected()->targetUrl, std::optional<QUrl>(addresses[1]));
        // And each of them loads its page, still signed in.
        QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded(addresses), pageTimeoutMs);
        QCOMPARE(AppWorkspaceRun::page(*run.tabs()[1])->status().title, QStringLiteral("Apps | Vantorel"));
        QCOMPARE(run.authExpired, 0);
        // Still zero after all pages have loaded: the second run used the existing session and
        // made no exchange of its own.
        QCOMPARE(run.signedIn, 0);
    }

    void splitPanesComeBackAfterARestart()
    {
        QTemporaryDir support;
        QVERIFY(support.isValid());
        const QString username = QStringLiteral("dispatch");
        const AccountRuns runs = accountRuns(username, support.path());
        const SavedTabsAccount& account = runs.account;
        const WebWorkspaceInputs& inputs = runs.inputs;
        const QList<QUrl> addresses{m_sim->url(QStringLiteral("/guides/")), m_sim->url(QStringLiteral("/apps/"))};
        const QString& filePath = runs.filePath;
        auto* area = qobject_cast<QQuickItem*>(m_harness->root());
        // Found by type and name inside the run's own view, so the same lambda serves both runs.
        // It gives null if the workspace has no such surface.
        const auto surfaceOf = [](AppWorkspaceRun& run) {
            return run.workspace->view()->findChild<WorkspacePaneSurface*>(QStringLiteral("workspaceContent"));
        };
        // Which page each pane shows, left to right, and the one divider's ratio.
        const auto arrangement = [](AppWorkspaceRun& run) {
            // Adds an entry for every pane, empty when the pane has no selected tab or that tab no
            // address, so the length of the list is also the number of panes.
            QStringList shown;
            WorkspaceLayoutController& layout = run.state().layout(0);
            for (const WorkspacePane& pane : layout.panes()) {
                const auto t = pane.selected ? run.state().tab(*pane.selected) : nullptr;
                shown.append(t && t->targetUrl ? t->targetUrl->path() : QString());
            }
            return shown;
        };
        QStringList arrangedBefore;
        double ratioBefore = 0;

        {
            WebWorkspaceConfig config;
            config.initialToken = issueToken(username);
            config.initialUrl = addresses[0];
            config.inputs = inputs;
            AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config);
            QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded({addresses[0]}), pageTimeoutMs);
            run.workspace->activateWorkspaceRecovery(account);
            run.workspace->openTab(addresses[1], true);
            QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded(addresses), pageTimeoutMs);
            WorkspacePaneSurface* surface = surfaceOf(run);
            QVERIFY(surface);

            // The second page dropped on the right edge of the pane splits it off.
            const QString second = run.tabs()[1]->id;
            // A point 20 pixels inside the right edge at half height, in window coordinates as a
            // drag would give them. That close to the edge the drop means a split and not a move
            // into the pane.
            const QPointF rightEdge = surface->mapToScene(QPointF(surface->width() - 20, surface->height() / 2));
            // The preview is asked for first and then the drop at the same point, so the label the
            // person sees and what happens can be compared.
            QVERIFY(surface->previewAt(second, rightEdge));
            QCOMPARE(surface->previewLabel(), QStringLiteral("Split right"));
            QVERIFY(surface->dropAt(second, rightEdge));
            QCOMPARE(run.state().paneIds(0).size(), 2);
            QCOMPARE(arrangement(run), (QStringList{"/guides/", "/apps/"}));

            // Both pages are on screen, side by side, each in its own pane.
            for (const auto& t : run.tabs()) {
                // A page in a pane is held by a WorkspaceRetainedTab. One that had stayed in the
                // run's holder would have another parent and lie behind the workspace.
                auto* view = qobject_cast<QQuickItem*>(t->page->view());
                QVERIFY(view && view->isVisible());
                QVERIFY(qobject_cast<WorkspaceRetainedTab*>(view->parentItem()));
            }
            auto* left = qobject_cast<QQuickItem*>(run.tabs()[0]->page->view());
            auto* right = qobject_cast<QQuickItem*>(run.tabs()[1]->page->view());
            // The right edge of the first page may touch the left edge of the second but not pass
            // it.
            QVERIFY(left->mapToScene(QPointF(left->width(), 0)).x() <= right->mapToScene(QPointF(0, 0)).x());

            // The menu beside ready pages comes and goes with the focused pane's page, which moves the
            // panes; closed, it leaves them where the divider is measured for the whole drag.
            QTRY_VERIFY_WITH_TIMEOUT(drawnAndShown(run.workspace->view(), QStringLiteral("desktop-native-sidebar")),
                                     pageTimeoutMs);
            run.state().setDesktopNativeSidebarOpen(0, false);
            QTRY_VERIFY(!drawnAndShown(run.workspace->view(), QStringLiteral("desktop-native-sidebar")));
            // Geometry is recalculated with the frame, so one is awaited before the divider's
            // position is read.
            QTRY_VERIFY(m_harness->waitForFrame());

            // The divider dragged by the pointer, 200 pixels to the left.
            QCOMPARE(surface->dividers()->rowCount(), 1);
            // A copy, since the drag changes the surface's geometry and the starting ratio is
            // needed afterwards.
            const WorkspaceDivider divider = surface->lastGeometry().dividers.first();
            // The width the two panes share, without the divider itself. In a split of 1010 with a
            // divider of 10 that is 1000, so 200 pixels to the left change the ratio by 0.2, for
            // instance from 0.5 to 0.3.
            const double space = divider.splitRect.width() - divider.rect.width();
            const QPoint from = surface->mapToScene(divider.rect.center()).toPoint();
            QTest::mousePress(m_harness->window(), Qt::LeftButton, {}, from);
            // Twenty moves of 10 pixels each. The pointer travels in steps because a drag is
            // recognised from movement, and the release comes at the same 200 pixels as the last
            // step.
            for (int step = 1; step <= 20; ++step)
                QTest::mouseMove(m_harness->window(), from - QPoint(10 * step, 0), 5);
            QTest::mouseRelease(m_harness->window(), Qt::LeftButton, {}, from - QPoint(200, 0));
            const double ratio = surface->lastGeometry().dividers.first().ratio;
            // The tolerance allows for the pointer being moved in whole pixels while the geometry
            // is fractional.
            QVERIFY2(std::abs(ratio - (divider.ratio - 200 / space)) < 0.01, qPrintable(QString::number(ratio)));
            QTRY_VERIFY(m_harness->waitForFrame());
            m_harness->saveScreenshot(QStringLiteral("e2e_web_split_panes"));
            arrangedBefore = arrangement(run);
            ratioBefore = ratio;

            // Passes the save delay after the drag, so the file holds the final ratio and not one
            // from the way there.
            run.clock.advance(WebviewShellState::saveDelay);
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(filePath), pageTimeoutMs);
        }

        // The next run rebuilds the same arrangement from the workspace file.
        WebWorkspaceConfig config;
        config.inputs = inputs;
        AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config);
        const std::optional<SavedTabsRestoreResult> restored =
            finish(run.workspace->restoreWorkspace(account), pageTimeoutMs);
        QVERIFY(restored);
        QCOMPARE(restored->opened, 2);
        QCOMPARE(arrangement(run), arrangedBefore);
        WorkspacePaneSurface* surface = surfaceOf(run);
        QVERIFY(surface);
        QCOMPARE(surface->paneCount(), 2);
        QCOMPARE(surface->lastGeometry().dividers.size(), 1);
        // Much tighter than the check of the drag: a ratio read back from the file must not change
        // at all, beyond the last digits of a double.
        QVERIFY(std::abs(surface->lastGeometry().dividers.first().ratio - ratioBefore) < 1e-9);
        QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded(addresses), pageTimeoutMs);
        // Both pages are visible at once, which shows a real split and not two tabs taking turns
        // in one pane.
        for (const auto& t : run.tabs())
            QVERIFY(qobject_cast<QQuickItem*>(t->page->view())->isVisible());
    }

    void tabsAreDraggedAndChosenFromTheirMenu()
    {
        QTemporaryDir support;
        QVERIFY(support.isValid());
        const QString username = QStringLiteral("dispatch");
        const AccountRuns runs = accountRuns(username, support.path());
        const QList<QUrl> addresses{m_sim->url(QStringLiteral("/guides/")), m_sim->url(QStringLiteral("/apps/")),
                                    m_sim->url(QStringLiteral("/guides/getting-started/"))};
        auto* area = qobject_cast<QQuickItem*>(m_harness->root());
        // Declared before the run, whose callback writes to it by reference for as long as the run
        // lives.
        QList<SavedTabsSnapshot> savedTabs;
        WebWorkspaceConfig config;
        config.initialToken = issueToken(username);
        config.initialUrl = addresses[0];
        config.inputs = runs.inputs;
        config.onSaveTab = [&](const SavedTabsSnapshot& snapshot) { savedTabs.append(snapshot); };
        AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config);
        QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded({addresses[0]}), pageTimeoutMs);
        run.workspace->openTab(addresses[1], true);
        run.workspace->openTab(addresses[2], true);
        QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded(addresses), pageTimeoutMs);
        QQuickItem* view = run.workspace->view();
        QQuickWindow* window = m_harness->window();
        // Delegates and popups sit in the visual tree, not always among the QObject children.
        const auto find = [&](const QString& name) { return m_harness->findInWindow(name); };
        // The tab order of the focused pane as paths, which are easier to read in a failure than
        // tab ids.
        const auto order = [&] {
            QStringList paths;
            for (const QString& id : run.state().layout(0).focusedPane().tabs)
                paths.append(run.state().tab(id)->targetUrl->path());
            return paths;
        };
        // Looks the position up anew on each call, since a drag changes which tab stands there. An
        // item kept from before would belong to the old place.
        const auto titleOf = [&](int position) {
            return find(QStringLiteral("webview-tab-title-") + run.state().layout(0).focusedPane().tabs.at(position));
        };
        const auto centre = [](QQuickItem* item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };
        // Carries the pointer from `from` to `to` in small steps, as a hand does.
        const auto carry = [&](QPoint from, QPoint to) {
            // Presses and moves but does not release, so that a test can look at the preview in
            // between. The last of the 20 steps lands exactly on `to`.
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 20; ++step)
                QTest::mouseMove(window, from + (to - from) * step / 20, 5);
        };
        QVERIFY(m_harness->waitForFrame());

        // The first tab carried past the last one's centre: the strip previews the end, then takes it.
        QQuickItem* marker = find(QStringLiteral("webview-tab-insertion-marker"));
        QVERIFY(marker);
        const QPoint start = centre(titleOf(0));
        // Half a title's width to the right of the last title's centre, so at its right edge: the
        // drop has to mean "after the last tab".
        const QPoint end = centre(titleOf(2)) + QPoint(int(titleOf(2)->width() / 2), 0);
        carry(start, end);
        QTRY_VERIFY(marker->isVisible());
        QVERIFY(find(QStringLiteral("webview-tab-drag-feedback"))->isVisible());
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e_web_tab_drag_preview"));
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
        // The first tab is now last and the other two have moved up, which tells a move from an
        // exchange of two tabs.
        QTRY_COMPARE(order(), (QStringList{"/apps/", "/guides/getting-started/", "/guides/"}));
        QTRY_VERIFY(!marker->isVisible());
        // A drag that was not ended in the state would leave the strip behaving as if the pointer
        // still held a tab.
        QVERIFY(!run.state().draggingTabId());

        // The first tab carried onto the right edge of the pane: the surface previews the split, then splits.
        auto* surface = view->findChild<WorkspacePaneSurface*>(QStringLiteral("workspaceContent"));
        QVERIFY(surface);
        // The id is noted before the drag. Afterwards position 0 belongs to another tab, perhaps
        // in another pane.
        const QString carried = run.state().layout(0).focusedPane().tabs.at(0);
        const QPoint rightEdge = surface->mapToScene(QPointF(surface->width() - 20, surface->height() / 2)).toPoint();
        carry(centre(titleOf(0)), rightEdge);
        QTRY_VERIFY(surface->previewShown());
        QCOMPARE(surface->previewLabel(), QStringLiteral("Split right"));
        // Over the pane's content the strip must no longer offer a place, or two previews would
        // promise different results.
        QVERIFY(!marker->isVisible());
        QTest::mouseRelease(window, Qt::LeftButton, {}, rightEdge);
        QTRY_COMPARE(run.state().paneIds(0).size(), 2);
        // The new pane stands last, on the right, and holds the carried tab and no other.
        QCOMPARE(run.state().layout(0).panes().last().tabs, QStringList{carried});
        QVERIFY(!surface->previewShown());

        // Back in one pane, the context menu of a tab that is not selected closes exactly that tab.
        run.state().mergePanes();
        QTRY_COMPARE(run.state().paneIds(0).size(), 1);
        QVERIFY(m_harness->waitForFrame());
        const QStringList before = run.state().layout(0).focusedPane().tabs;
        const QString selected = *run.state().selectedTabId();
        // Picks a tab other than the selected one: the second if the selection is the first,
        // otherwise the first.
        const QString other = before.at(before.indexOf(selected) == 0 ? 1 : 0);
        QTest::mouseClick(window, Qt::RightButton, {}, centre(find(QStringLiteral("webview-tab-title-") + other)));
        QQuickItem* close = nullptr;
        // The lookup is part of the condition, because the entry may not exist until the menu has
        // been built. Each attempt searches again.
        QTRY_VERIFY((close = find(QStringLiteral("menu-entry-close"))) && close->isVisible());
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e_web_tab_context_menu"));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(close));
        // The closed tab has to be gone from the state, while the selection and the other tabs
        // stay as they were.
        QTRY_VERIFY(!run.state().tab(other));
        QCOMPARE(*run.state().selectedTabId(), selected);
        QCOMPARE(run.state().layout(0).focusedPane().tabs.size(), before.size() - 1);

        // "Save tab…" in the selected tab's menu hands that page to the saved tabs.
        QTRY_VERIFY(!close || !close->isVisible());
        // Awaited just before this, the first menu has disappeared; still open, it would take this
        // click itself.
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(find(QStringLiteral("webview-tab-actions-") + selected)));
        QQuickItem* save = nullptr;
        QTRY_VERIFY((save = find(QStringLiteral("menu-entry-save"))) && save->isVisible());
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(save));
        QTRY_COMPARE(savedTabs.size(), 1);
        QCOMPARE(savedTabs.first().tabs.size(), 1);
        QCOMPARE(savedTabs.first().tabs.first().url, *run.state().tab(selected)->targetUrl);
    }

    void aSavedStartupSetOpensAfterARestart()
    {
        QTemporaryDir support;
        QVERIFY(support.isValid());
        const QString username = QStringLiteral("dispatch");
        const AccountRuns runs = accountRuns(username, support.path());
        const SavedTabsAccount& account = runs.account;
        const WebWorkspaceInputs& inputs = runs.inputs;
        const QList<QUrl> addresses{m_sim->url(QStringLiteral("/guides/")), m_sim->url(QStringLiteral("/apps/"))};
        auto* area = qobject_cast<QQuickItem*>(m_harness->root());
        // The store asks for the folder through a reference to `support`, which therefore has to
        // be declared before it and outlive it.
        SavedTabsStore store([&] { return support.path(); });

        {
            // First run: two pages open, the second focused, saved as a set that opens at start-up.
            std::optional<SavedTabsSnapshot> offered;
            WebWorkspaceConfig config;
            config.initialToken = issueToken(username);
            config.initialUrl = addresses[0];
            config.inputs = inputs;
            config.onSaveTabSet = [&](const SavedTabsSnapshot& snapshot) { offered = snapshot; };
            AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config);
            QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded({addresses[0]}), pageTimeoutMs);
            run.workspace->openTab(addresses[1], true);
            QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded(addresses), pageTimeoutMs);
            run.workspace->selectTab(run.tabs()[1]->id);
            // The offer arrives inside this call, so the next line can check it without waiting.
            run.state().saveCurrentSet();
            QVERIFY(offered);
            QCOMPARE(offered->tabs.size(), 2);

            SaveTabsDialogState dialog(offered->selectedTabId, false, offered->tabs, {});
            // The spaces around the name are deliberate: the second run expects the set to be
            // called "Morning" without them.
            dialog.setSetName(QStringLiteral(" Morning "));
            dialog.save();
            QVERIFY(dialog.result());
            // Loads the document, adds the set and saves it whole. Saving a new document with just
            // this set would drop whatever the account had stored before.
            SavedTabsDocument document = finish(store.load(account));
            document.sets.append(*dialog.result());
            finish(store.save(account, document));

            // The saved tabs page marks it for start-up, saving at once.
            NoDialogs dialogs;
            SavedTabsScreenState page({account, &store, &dialogs, {}, {}, {}});
            page.reload();
            QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && !page.empty(), pageTimeoutMs);
            page.toggleStartup(dialog.result()->id);
            // Waits for the saving to end before the first run and the page are destroyed, since
            // the second run reads the result from the disk.
            QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), pageTimeoutMs);
        }

        // Second run: no workspace was kept, so the start-up set opens, its focused tab selected.
        WebWorkspaceConfig config;
        config.inputs = inputs;
        AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config);
        const std::optional<SavedTabsRestoreResult> workspace =
            finish(run.workspace->restoreWorkspace(account), pageTimeoutMs);
        // The first run never turned workspace recovery on, so there may be no result at all or
        // one that opened nothing. Either way the start-up set has nothing to compete with.
        QVERIFY(!workspace || (workspace->opened == 0 && workspace->alreadyOpen == 0));
        // A new store reads the document, so what is checked comes from the file and not from
        // anything the first store kept in memory.
        const SavedTabsDocument stored = finish(SavedTabsStore([&] { return support.path(); }).load(account));
        QVERIFY(stored.startupSetId);
        const std::optional<SavedTabSet> startup = stored.set(*stored.startupSetId);
        QVERIFY(startup);
        QCOMPARE(startup->name, QStringLiteral("Morning"));
        // Passes the tabs together with the id of the one that was focused, which decides the
        // selection checked at the end.
        const SavedTabsRestoreResult restored =
            finish(run.workspace->restoreSavedTabs(startup->tabs, startup->selectedTabId), pageTimeoutMs);
        QCOMPARE(restored.opened, 2);
        QCOMPARE(restored.failures, QStringList{});
        // The set's pages open beside the workspace's own start page, in the set's order, and load.
        const auto setPages = [&] {
            // Collects the loaded pages that belong to the set, in tab order, and passes over the
            // workspace's own start page. The comparison also demands that none of them is open
            // twice.
            QList<QUrl> loaded;
            for (const auto& t : run.tabs()) {
                WebviewPage* p = AppWorkspaceRun::page(*t);
                if (p && p->currentUrl() && addresses.contains(*p->currentUrl()) && !p->status().loading)
                    loaded.append(*p->currentUrl());
            }
            return loaded;
        };
        QTRY_COMPARE_WITH_TIMEOUT(setPages(), addresses, pageTimeoutMs);
        QVERIFY(run.state().selected());
        QCOMPARE(run.state().selected()->targetUrl, std::optional<QUrl>(addresses[1]));
        QCOMPARE(run.authExpired, 0);
    }

    void pagesGetNoPermissions()
    {
        // Captures from before the page opens, so that refusals logged at any time during the test
        // are found.
        LogCapture log;
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/"));
        // Wraps a script body that awaits something, as the engine answers a permission request
        // some time after it was made.
        const auto ask = [&](const char* body) {
            return finish(page.evaluateAsync(QString::fromLatin1(body), Json::object(), 20s), pageTimeoutMs);
        };
        QCOMPARE(ask("return await Notification.requestPermission();"), Json("denied"));
        // Both outcomes settle the promise, so a granted request would show as "granted" and not
        // as a timeout. Code 1 is the geolocation standard's "permission denied", which differs
        // from a position that could not be found.
        QCOMPARE(ask("return await new Promise(function (done) {"
                     " navigator.geolocation.getCurrentPosition(function () { done('granted'); },"
                     " function (error) { done(error.code); }); });"),
                 Json(1));
        // (Camera and microphone are not asked for here: this machine has none, so the engine
        // refuses them before asking.)
        const QString all = log.lines().join(QLatin1Char('\n'));
        // The script's answers alone could come from the engine. The log lines show that the app
        // was asked and refused; on failure the last 2000 characters are printed.
        QVERIFY2(all.contains(QStringLiteral(": notifications")), qPrintable(all.right(2000)));
        QVERIFY(all.contains(QStringLiteral(": location")));
    }

    void aPopupOpensAsATab()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/getting-started/"));
        // A click from a script is enough here, as the link points to the platform itself. Links
        // to other sites need a person's click, which another test covers.
        run(page, QStringLiteral("document.getElementById('guide-apps-window').click(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(tabs->popups.size(), 1, pageTimeoutMs);
        QCOMPARE(tabs->popups[0].url, std::optional<QUrl>(m_sim->url(QStringLiteral("/apps/"))));
        QCOMPARE(int(tabs->pages.size()), 2);
        // The popup was opened inside the callback and is therefore the second page, after its
        // opener.
        WebviewPage& popup = tabs->page(1);
        QVERIFY(waitForUrl(popup, m_sim->url(QStringLiteral("/apps/"))));
        QTRY_COMPARE_WITH_TIMEOUT(popup.status().title, QStringLiteral("Apps | Vantorel"), pageTimeoutMs);
        // The opener stays where it was.
        QCOMPARE(page.currentUrl(), std::optional<QUrl>(m_sim->url(QStringLiteral("/guides/getting-started/"))));
    }

    void aPopupTheWorkspaceOpensLaterStillShowsItsPage()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/getting-started/"));
        // Set after the sign-in and before the click, so that just this popup is held back.
        tabs->popupsAtOnce = false;
        run(page, QStringLiteral("document.getElementById('guide-open-window').click(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(tabs->heldPopup.has_value(), pageTimeoutMs);
        // By now the page's request has long been answered, and the factory has kept the engine's
        // new window under the id in the request.
        WebviewPage& popup = tabs->openPopup(*tabs->heldPopup);
        QVERIFY(waitForUrl(popup, m_sim->url(QStringLiteral("/guides/"))));
        QTRY_COMPARE_WITH_TIMEOUT(popup.status().title, QStringLiteral("Guides | Vantorel"), pageTimeoutMs);
        // Once opened, the window must no longer be kept by the factory, where it would stay alive
        // without anyone to show it.
        QCOMPARE(m_factory->heldPopupCount(), 0);
    }

    void linksToOtherSitesDoNotLoadInside()
    {
        LogCapture log;
        m_launcher.launched.clear();
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/getting-started/"));
        // The sign-in has already caused loads, so the test compares with this number and not with
        // zero.
        const int loadsBefore = tabs->loadsBegun;
        // Pressed through the window, since the app launches outside addresses only for a click
        // that came from a person; the scripted click further down is refused for the same link.
        clickAsPerson(page, QStringLiteral("guide-manual"));
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.launched.size(), 1, pageTimeoutMs);
        QCOMPARE(m_launcher.launched[0], QUrl(QStringLiteral("https://www.example.com/tracker-manual")));
        clickAsPerson(page, QStringLiteral("guide-support"));
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.launched.size(), 2, pageTimeoutMs);
        QCOMPARE(m_launcher.launched[1], QUrl(QStringLiteral("mailto:support@example.com")));
        // Each press let one link leave. The page's scripts leave for nowhere on their own: not
        // by a click they make, not by a new address, not by another app's scheme; nor does the
        // embedded video of another site.
        run(page, QStringLiteral("document.getElementById('guide-manual').click(); true"));
        run(page, QStringLiteral("location.href = 'https://www.example.com/scripted'; true"));
        run(page, QStringLiteral("location.href = 'zoommtg://join?meeting=1'; true"));
        // Beginnings of addresses, matched anywhere in the log: the third leaves out the query,
        // and the last stands for the embedded video, which no line of this test touches.
        const QStringList blocked{QStringLiteral("https://www.example.com/tracker-manual"),
                                  QStringLiteral("https://www.example.com/scripted"), QStringLiteral("zoommtg://join"),
                                  QStringLiteral("https://video.example.com/")};
        const auto allBlocked = [&] {
            const QString all = log.lines().join(QLatin1Char('\n'));
            return std::all_of(blocked.cbegin(), blocked.cend(), [&](const QString& address) {
                return all.contains(QStringLiteral("navigation off the platform blocked: ") + address);
            });
        };
        QVERIFY2(waitUntil(allBlocked, pageTimeoutMs), qPrintable(log.lines().join(QLatin1Char('\n'))));
        // Still the two launches from the presses, checked after all the refusals have been
        // logged, so a late launch would have shown.
        QCOMPARE(m_launcher.launched.size(), 2);
        // None of them began a load: the page and the header the workspace took over stayed.
        QCOMPARE(tabs->loadsBegun, loadsBefore);
        QVERIFY(page.chromeState().ready);
        QCOMPARE(
            run(page, QStringLiteral("document.querySelector('nav.navbar').getAttribute('data-vn-desktop-chrome')")),
            Json("1"));
        QCOMPARE(page.currentUrl(), std::optional<QUrl>(m_sim->url(QStringLiteral("/guides/getting-started/"))));
        QCOMPARE(run(page, QStringLiteral("location.pathname")), Json("/guides/getting-started/"));
    }

    void aSignInLinkInAPageLeavesThePageAsItWas()
    {
        LogCapture log;
        m_launcher.launched.clear();
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/getting-started/"));
        // The link uses the app's own sign-in scheme, read from the configuration. It is put at
        // the top of the page, where the click can reach it.
        run(page,
            QStringLiteral("const a = document.createElement('a'); a.id = 'sign-in-link';"
                           "a.href = '%1://callback?token=t'; a.textContent = 'Sign in';"
                           "document.body.prepend(a); true")
                .arg(VantorelConfig::authCallbackScheme()));
        // A value on the window object belongs to this one document. After a reload or a
        // replacement the script below would answer "gone", even at the same address.
        run(page, QStringLiteral("window.vnStillHere = 'yes'; true"));
        // A person's click, which would send an ordinary outside link to the launcher. For this
        // scheme not even that may happen.
        clickAsPerson(page, QStringLiteral("sign-in-link"));
        QVERIFY2(waitUntil(
                     [&] {
                         return log.lines().join(u'\n').contains(QStringLiteral("navigation off the platform blocked: ")
                                                                 + VantorelConfig::authCallbackScheme());
                     },
                     pageTimeoutMs),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
        // The same document, still on its address: nothing replaced it, nothing was launched.
        QCOMPARE(run(page, QStringLiteral("window.vnStillHere || 'gone'")), Json("yes"));
        QCOMPARE(run(page, QStringLiteral("location.href")),
                 Json(m_sim->url(QStringLiteral("/guides/getting-started/")).toString().toStdString()));
        QCOMPARE(page.currentUrl(), std::optional<QUrl>(m_sim->url(QStringLiteral("/guides/getting-started/"))));
        // Checked after the refusal was logged, so the decision on the click has already been
        // made.
        QVERIFY(m_launcher.launched.isEmpty());
    }

    void aDocumentTakesNothingTheAppSentTheOneBefore()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/"));
        // The harness collects problems over the whole test program. Comparing with the list from
        // before keeps this test from failing over an earlier one.
        const QStringList before = m_harness->problems();
        // The view's one channel hands the app's answers to whichever document is shown: those
        // to the calls of a document on its way out reach the one that replaced it, at times
        // before it has a channel to hear them, so the page goes back and forth a few times.
        const QStringList paths{QStringLiteral("/guides/getting-started/"), QStringLiteral("/guides/")};
        // Six changes between two pages. The test starts on /guides/ and goes first to
        // /guides/getting-started/, so each step loads a different document.
        for (int i = 0; i < 6; ++i) {
            // Names the document now shown. It has to change with every step, which proves that a
            // new document was loaded and not merely a new address set.
            const QString token = page.documentToken();
            const QString path = paths[i % 2];
            // Eight calls are sent while the document is being left, so that their answers are
            // still on the way when the next one arrives. The path is written as a JSON literal,
            // which quotes it correctly for the script.
            run(page, QStringLiteral("window.addEventListener('pagehide', function () {"
                                     " for (var i = 0; i < 8; i++)"
                                     "  window.__vantorelBridge.callHandler('topColorChanged', 'rgb(1, 2, 3)'); });"
                                     "location.href = %1; true")
                          .arg(page_scripts::jsonLiteral(path)));
            QVERIFY(waitForUrl(page, m_sim->url(path)));
            QVERIFY(page.documentToken() != token);
            // The new document's own call is answered after anything the app sent before it.
            QCOMPARE(finish(page.evaluateAsync(QStringLiteral("return await window.__vantorelBridge.callHandler("
                                                              "'topColorChanged', 'rgb(1, 2, 3)');"),
                                               Json::object(), 20s),
                            pageTimeoutMs),
                     Json(nullptr));
        }
        // An answer that reached a document unable to take it would have added a problem here.
        QCOMPARE(m_harness->problems(), before);
    }

    void aMapLinkOpensTheNativeMap()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/getting-started/"));
        // The click is made by a script, as the map is a part of the app and not another site.
        run(page, QStringLiteral("document.getElementById('guide-live-map').click(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(tabs->maps.size(), 1, pageTimeoutMs);
        // The link named no particular thing to show, so the request must be the plain map.
        QVERIFY(tabs->maps[0].isPlainLiveMap());
        // The link was cancelled when the map opened: the page's document stays.
        QCOMPARE(run(page, QStringLiteral("location.pathname")), Json("/guides/getting-started/"));
        QCOMPARE(page.currentUrl(), std::optional<QUrl>(m_sim->url(QStringLiteral("/guides/getting-started/"))));
    }

    void theNotificationHubOpensNativelyForTheSameAccount()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/getting-started/"));
        QTRY_VERIFY_WITH_TIMEOUT(page.status().reopenable, pageTimeoutMs);
        run(page, QStringLiteral("document.getElementById('guide-notifications').click(); true"));
        // Counted once, and the page stays on its guide: the hub opened natively in place of the
        // page behind the link.
        QTRY_COMPARE_WITH_TIMEOUT(tabs->notifications, 1, pageTimeoutMs);
        QCOMPARE(page.currentUrl(), std::optional<QUrl>(m_sim->url(QStringLiteral("/guides/getting-started/"))));
    }

    void theScannerAnswersThePage()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/installer-page/link/"));
        run(page, QStringLiteral("document.getElementById('scan-sticker').click(); true"));
        // Home and the scanner. The page waits for its answer as long as the scanner's route is
        // open.
        QTRY_COMPARE_WITH_TIMEOUT(m_routes.depth(), 2, pageTimeoutMs);
        QCOMPARE(m_routes.top()->properties().value(QStringLiteral("kind")).toString(), QStringLiteral("qr"));
        // Closing the route with a value stands in for a scanned code, and that value goes back to
        // the waiting script.
        QVERIFY(m_routes.pop(QStringLiteral("ST-00412")));
        // The answer passes through the bridge and the page's own script before it reaches the
        // field, so the field is read again until it matches.
        QTRY_COMPARE_WITH_TIMEOUT(run(page, QStringLiteral("document.getElementById('tracker-sticker').value")),
                                  Json("ST-00412"), pageTimeoutMs);
    }

    void profilePreferencesAreReadAndApplied()
    {
        // Sets the starting theme explicitly, since an earlier test changed the same account.
        setAccount(QStringLiteral("planner"), [](sim::Account& account) { account.theme = QStringLiteral("light"); });
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("planner"), QStringLiteral("/guides/"));
        const QString origin = VantorelConfig::platformOrigin();
        // The script gives plain data and fromMessage turns it into the typed object, read against
        // the platform's origin.
        const ProfilePreferences read =
            ProfilePreferences::fromMessage(run(page, readProfilePreferencesScriptForOrigin(origin)), QUrl(origin));
        QCOMPARE(read.themes(),
                 (QStringList{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("glass")}));
        QCOMPARE(read.theme(), std::optional<QString>(QStringLiteral("light")));
        QCOMPARE(read.clients().size(), 2);

        // The stamp stands for what the page showed when it was read, so a choice made on an
        // outdated view can be refused. This one is current and is accepted.
        QCOMPARE(run(page,
                     applyProfilePreferenceScriptForOrigin(origin, QStringLiteral("theme"), read.stamp(),
                                                           QStringLiteral("glass"))),
                 Json(true));
        // Applying only starts the change in the page. This second script waits until it is
        // through, for the document that was read and no other.
        QCOMPARE(finish(page.evaluateAsync(waitProfilePreferenceScriptForOrigin(origin, read.documentId()),
                                           Json::object(), 20s),
                        pageTimeoutMs),
                 Json(true));
        QString theme;
        const int id = accountId(QStringLiteral("planner"));
        // Read from the simulator and not from the page, which could show the new theme without
        // the platform having stored it.
        m_sim->control().run([&](sim::PlatformSimulator& sim) { theme = sim.accounts().byId(id)->theme; });
        QCOMPARE(theme, QStringLiteral("glass"));
        // A stamp of what the page showed before is refused.
        QCOMPARE(run(page,
                     applyProfilePreferenceScriptForOrigin(origin, QStringLiteral("theme"), QStringLiteral("[\"old\"]"),
                                                           QStringLiteral("dark"))),
                 Json(false));

        // A client choice submits the page's own form; the platform answers with the page again.
        const ProfilePreferences again =
            ProfilePreferences::fromMessage(run(page, readProfilePreferencesScriptForOrigin(origin)), QUrl(origin));
        // The second of the two clients, and the check makes sure that it is not the selected one;
        // choosing the current client would prove nothing.
        const ProfileClientOption other = again.clients().back();
        QVERIFY(!other.selected);
        // The form leads back to the same address, so the address cannot show that the page was
        // loaded again. The document's token can.
        const QString token = page.documentToken();
        QCOMPARE(
            run(page,
                applyProfilePreferenceScriptForOrigin(origin, QStringLiteral("client"), again.stamp(), other.value)),
            Json(true));
        QTRY_VERIFY_WITH_TIMEOUT(page.documentToken() != token, pageTimeoutMs);
        QVERIFY(waitForUrl(page, m_sim->url(QStringLiteral("/guides/"))));
        const ProfilePreferences after =
            ProfilePreferences::fromMessage(run(page, readProfilePreferencesScriptForOrigin(origin)), QUrl(origin));
        QCOMPARE(after.selectedClientLabel(), std::optional<QString>(other.label));
        setAccount(QStringLiteral("planner"), [](sim::Account& account) { account.theme = QStringLiteral("light"); });
    }

    void theMenuIsReadFromThePageWithItsLazyMenus()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("planner"), QStringLiteral("/apps/"));
        const QUrl origin(VantorelConfig::platformOrigin());
        // Written as a function body, since reading the menu waits for requests that the page
        // makes.
        const QString read = QStringLiteral("return await window.__vantorelNavigationCatalog.read();");
        // Installed at document start: a second installation keeps the first page object.
        const Json documentId = run(page, QStringLiteral("window.__vantorelNavigationCatalog.documentId"));
        // Searching from position 0 backwards is a test for the prefix.
        QVERIFY(documentId.is_string() && documentId.get<std::string>().rfind("catalog-", 0) == 0);
        // The second installation also reports success, but the document id is unchanged, so reads
        // in progress keep the object they started with.
        QCOMPARE(run(page, navigationCatalogScriptForOrigin(origin.toString())), Json(true));
        QCOMPARE(run(page, QStringLiteral("window.__vantorelNavigationCatalog.documentId")), documentId);

        // Taken after the page has loaded, so that the difference below counts what the read
        // itself fetched: the menu is requested once.
        const int safetyMenus = m_sim->control().requestCount(QStringLiteral("/nav/menu/safety/"));
        const Json document = finish(page.evaluateAsync(read, Json::object(), 20s), pageTimeoutMs);
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/nav/menu/safety/")), safetyMenus + 1);
        // The remaining checks use the parsed form, as the app does, and go back to the raw
        // document only for the favourites' fields.
        const NavigationCatalog catalogue = NavigationCatalog::fromJson(document, origin);
        QVERIFY(catalogue.complete());
        QCOMPARE(catalogue.apps().size(), 3);
        const NavigationApp& safety = catalogue.apps().first();
        QCOMPARE(safety.id, QStringLiteral("pre-starts"));
        QCOMPARE(safety.pages.size(), 2);
        QCOMPARE(safety.pages.at(1).title, QStringLiteral("Site inductions"));
        QCOMPARE(safety.pages.at(1).badge, std::optional<QString>(QStringLiteral("2")));
        // The badge and the section are optional, and the badge is text, so "2" is compared as a
        // string.
        QCOMPARE(safety.pages.at(1).section, std::optional<QString>(QStringLiteral("Checks")));
        // Favourites carry their title, address and icon only.
        QCOMPARE(document["favourites"].size(), 1u);
        QCOMPARE(document["favourites"][0].size(), 3u);
        QCOMPARE(catalogue.favourites().first().title, QStringLiteral("Guides"));

        // A lazy menu that fails lists its app by id and leaves the rest of the menu whole.
        m_sim->control().failEndpoint(QStringLiteral("/nav/menu/trackers/"), 500);
        // A second read of the same page, this time with one menu answering 500. The read still
        // ends with a result.
        const NavigationCatalog partial =
            NavigationCatalog::fromJson(finish(page.evaluateAsync(read, Json::object(), 20s), pageTimeoutMs), origin);
        QVERIFY(!partial.complete());
        // The failed app goes by its own id, installer-page, which differs from the name in the
        // address of its menu.
        QCOMPARE(partial.failedApps(), QStringList{"installer-page"});
        QCOMPARE(partial.apps().size(), 3);
    }

    void theSidebarListsTheMenuOpensAPageSearchesAndTheProfileMenuActs()
    {
        QTemporaryDir support;
        QVERIFY(support.isValid());
        const QString username = QStringLiteral("planner");
        const AccountRuns runs = accountRuns(username, support.path());
        auto* area = qobject_cast<QQuickItem*>(m_harness->root());
        const QUrl apps = m_sim->url(QStringLiteral("/apps/"));
        {
            WebWorkspaceConfig config;
            config.initialToken = issueToken(username);
            config.initialUrl = apps;
            config.inputs = runs.inputs;
            AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config,
                                menuServices());
            QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded({apps}), pageTimeoutMs);
            // Taken after the first load. An unchanged count further down shows that the menu was
            // read from the page that was already there.
            const int appsPages = m_sim->control().requestCount(QStringLiteral("/apps/"));
            QQuickItem* view = run.workspace->view();
            // The sidebar is built once the page's header is ready.
            QQuickItem* sidebar = nullptr;
            // The lookup is repeated by the wait, since the item is built at some later moment.
            // The pointer keeps the last result for the lines that follow.
            QTRY_VERIFY_WITH_TIMEOUT(sidebar = drawnItem(view, QStringLiteral("desktop-native-sidebar")),
                                     pageTimeoutMs);
            // The drawer is reached through the QML item's property and gives null if the property
            // holds something else.
            auto* drawer = qobject_cast<MobileWorkspaceDrawer*>(sidebar->property("drawer").value<QObject*>());
            QVERIFY(drawer);
            // The menu comes from the page in the tab, with its lazy menus: nothing is fetched natively.
            QTRY_VERIFY_WITH_TIMEOUT(drawer->hasCatalogue(), pageTimeoutMs);
            QVERIFY(sidebar->isVisible());
            QCOMPARE(m_sim->control().requestCount(QStringLiteral("/apps/")), appsPages);
            QVERIFY2(drawerTitles(drawer).contains(QStringLiteral("Safety")),
                     qPrintable(drawerTitles(drawer).join(',')));
            QVERIFY(drawerTitles(drawer).contains(QStringLiteral("Guides")));

            // Search finds a lazily listed page; choosing it loads it in the same tab.
            drawnItem(view, QStringLiteral("mobile-workspace-menu-search"))
                ->setProperty("text", QStringLiteral("inductions"));
            // The whole list is compared, so the search must also have removed everything that
            // does not match.
            QTRY_COMPARE_WITH_TIMEOUT(drawerTitles(drawer), QStringList{QStringLiteral("Site inductions")}, 5000);
            // A row's key is the address of its page. It names the row's item here and serves as
            // the address to wait for after the click.
            const QString key = drawer->rows().first().key;
            QTRY_VERIFY_WITH_TIMEOUT(drawnAndShown(view, QStringLiteral("desktop-native-sidebar-row-") + key), 5000);
            click(drawnItem(view, QStringLiteral("desktop-native-sidebar-row-") + key));
            QTRY_VERIFY_WITH_TIMEOUT(run.allLoaded({QUrl(key)}), pageTimeoutMs);
            QCOMPARE(QUrl(key).path(), QStringLiteral("/inductions/"));

            // Beside a native tab the profile button stands in the title bar; its Help opens a tab.
            run.workspace->openLiveMapTab();
            QTRY_VERIFY_WITH_TIMEOUT(drawnAndShown(view, QStringLiteral("workspace-native-account")), 5000);
            click(drawnItem(view, QStringLiteral("workspace-native-account")));
            // Popups are drawn in the window's own top item and not inside the workspace's view,
            // so the profile menu is searched for from there.
            QQuickItem* overlay = m_harness->window()->contentItem();
            QTRY_VERIFY_WITH_TIMEOUT(drawnAndShown(overlay, QStringLiteral("desktop-profile-help")), 5000);
            click(drawnItem(overlay, QStringLiteral("desktop-profile-help")));
            const QUrl help(VantorelConfig::helpUrl());
            QTRY_VERIFY_WITH_TIMEOUT(run.state().selected() && run.state().selected()->targetUrl == help,
                                     pageTimeoutMs);
            // The menu has to close by itself after a choice.
            QTRY_VERIFY_WITH_TIMEOUT(!drawnAndShown(overlay, QStringLiteral("desktop-profile-help")), 5000);
        }

        // No page of the session is ready (only a native tab is open): the menu is loaded over HTTP.
        WebWorkspaceConfig config;
        config.inputs = runs.inputs;
        AppWorkspaceRun run(*m_factory, m_harness->engine(), m_harness->window(), area, support.path(), config,
                            menuServices());
        // The first run has ended by now. Counting again here leaves its requests out of the
        // comparison.
        const int appsPages = m_sim->control().requestCount(QStringLiteral("/apps/"));
        run.workspace->openLiveMapTab();
        // The start page is closed before it is ready, leaving only the native tab.
        for (const auto& t : run.tabs())
            if (t->isWebTab())
                run.state().closeTabNow(t->id);
        QCOMPARE(run.state().openTabCount(), 1);
        QVERIFY(!run.state().selected()->isWebTab());
        QQuickItem* sidebar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(sidebar = drawnItem(run.workspace->view(), QStringLiteral("desktop-native-sidebar")),
                                 5000);
        auto* drawer = qobject_cast<MobileWorkspaceDrawer*>(sidebar->property("drawer").value<QObject*>());
        QTRY_VERIFY_WITH_TIMEOUT(drawer && drawer->hasCatalogue(), pageTimeoutMs);
        // One more request for the apps page than before, made by the HTTP loader, as no web tab
        // is left to read from.
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/apps/")), appsPages + 1);
        QVERIFY(drawerTitles(drawer).contains(QStringLiteral("Safety")));
        QCOMPARE(drawer->messageTitle(), QString());
    }

    void aReadEndsWhenTheDocumentChanges_data()
    {
        // The change is a script that is run while a read is waiting. The rows touch the account,
        // the menu and the page's address, three things that each make a half-finished read out of
        // date.
        QTest::addColumn<QString>("change");
        QTest::newRow("the account's name") << "document.querySelector('#userDropdown span').textContent = 'Someone';";
        QTest::newRow("a menu link") << "document.querySelector('a.vn-mob__sublink').setAttribute('href', '/guides/');";
        QTest::newRow("a history step") << "location.hash = 'elsewhere';";
    }

    void aReadEndsWhenTheDocumentChanges()
    {
        QFETCH(QString, change);
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("planner"), QStringLiteral("/apps/"));
        // A rise above this number shows that the read has got as far as fetching the lazy menu.
        const int menus = m_sim->control().requestCount(QStringLiteral("/nav/menu/safety/"));
        // Holds the menu's answer back for two seconds, long enough to change the document while
        // the read is still open.
        m_sim->control().delayEndpoint(QStringLiteral("/nav/menu/safety/"), 2000);
        // The task is kept without being awaited, so the test can act while the script runs. It is
        // finished further down.
        QCoro::Task<Json> reading = page.evaluateAsync(
            QStringLiteral("return await window.__vantorelNavigationCatalog.read();"), Json::object(), 20s);
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(QStringLiteral("/nav/menu/safety/")) > menus; },
                          pageTimeoutMs));
        // The change comes after the request was seen and before its answer, so the read has begun
        // with the old document and ends with the new one.
        run(page, change + QStringLiteral(" true"));
        QString failure;
        try {
            // The read has to end with an exception. If it succeeded, the message would stay empty
            // and the check below would fail.
            finish(std::move(reading), pageTimeoutMs);
        } catch (const WebPageScriptException& error) {
            failure = QString::fromUtf8(error.what());
        }
        QVERIFY2(failure.contains(QLatin1String("Navigation document changed")), qPrintable(failure));
        // An attribute of the account menu that the snapshot does not read leaves a read alone.
        run(page, QStringLiteral("location.hash = ''; true"));
        // The opposite case: an attribute changes while a read is open, but one that the menu does
        // not depend on. The read finishes with a document of version 1.
        QCOMPARE(finish(page.evaluateAsync(QStringLiteral("var read = window.__vantorelNavigationCatalog.read();"
                                                          " document.getElementById('userDropdown')"
                                                          ".setAttribute('aria-expanded', 'true');"
                                                          " return (await read).version;"),
                                           Json::object(), 20s),
                        pageTimeoutMs),
                 Json(1));
    }

    void aFailedLoadShowsTheUnreachablePanel()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("dispatch"), QStringLiteral("/guides/"));
        // The test relies on this fault being limited by its count of 1: the retry further down
        // gets the page without anything having been cleared.
        m_sim->control().dropConnection(QStringLiteral("/inductions/"), 1);
        run(page, QStringLiteral("location.href = '/inductions/'; true"));
        QTRY_VERIFY_WITH_TIMEOUT(page.status().failed, pageTimeoutMs);
        // The panel is part of the page's own view and is looked up once; the same item is checked
        // again after the retry.
        auto* panel = page.view()->findChild<QQuickItem*>(QStringLiteral("webview-page-unreachable"));
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(page.status().topColour, QRgb(0xFFFFFFFF));
        QVERIFY(!page.errorText().isEmpty());
        // The header's actions work on a loaded document, so they must not be offered over an
        // error.
        QVERIFY(!page.canUseDesktopChrome());
        m_harness->saveScreenshot(QStringLiteral("e2e_web_unreachable"));

        // "Try again" loads the page once the platform answers again.
        page.retry();
        // The retry loads the address that failed, not the page that was shown before it.
        QVERIFY(waitForUrl(page, m_sim->url(QStringLiteral("/inductions/"))));
        QVERIFY(!panel->isVisible());
        QVERIFY(!page.status().failed);
    }

    void sessionExpiryReachesTheOwnerOnce()
    {
        LogCapture log;
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("workshop"), QStringLiteral("/guides/"));
        // At least one session must have been ended, or the next page would load normally and the
        // wait would time out for the wrong reason.
        QVERIFY(m_sim->control().expireSessionsOf(accountId(QStringLiteral("workshop"))) > 0);
        run(page, QStringLiteral("location.href = '/apps/'; true"));
        QTRY_COMPARE_WITH_TIMEOUT(tabs->authExpired, 1, pageTimeoutMs);
        run(page, QStringLiteral("location.href = '/inductions/'; true"));
        // The second page is sent to the sign-in as well; the cookies are listed before the
        // expiry would be reported again.
        QVERIFY(waitUntil([&] { return log.lines().filter(QStringLiteral("[VN-COOKIE] at authExpired:")).size() == 2; },
                          pageTimeoutMs));
        QCOMPARE(tabs->authExpired, 1);
        QVERIFY(!page.canUseDesktopChrome());
        QVERIFY(!page.canRefresh());
    }

    void accountDeletionReachesTheOwnerOnce()
    {
        auto tabs = workspace();
        WebviewPage& page = signIn(*tabs, QStringLiteral("workshop"), QStringLiteral("/guides/"));
        // Deletes the account for good, so this has to stay the last test that signs in as
        // workshop.
        QVERIFY(m_sim->control().deleteAccount(accountId(QStringLiteral("workshop"))));
        run(page, QStringLiteral("location.href = '/apps/'; true"));
        QTRY_COMPARE_WITH_TIMEOUT(tabs->accountDeleted, 1, pageTimeoutMs);
        // Created after the first report, so the visit that caused it is not counted and the one
        // below is number 1.
        NavigationWatch navigations(page);
        QVERIFY(navigations.watching());
        run(page, QStringLiteral("location.href = '/account-deleted/'; true"));
        // Waits until the page has decided on the second visit. Without this the count could be
        // compared before a second report had a chance to arrive.
        QVERIFY(waitUntil([&] { return navigations.count(QStringLiteral("/account-deleted/")) == 1; }, pageTimeoutMs));
        QCOMPARE(tabs->accountDeleted, 1);
    }

    void theAssistantDocksResizesUndocksAndKeepsItsWidth()
    {
        QTemporaryDir support;
        QVERIFY(support.isValid());
        // The keys and the preferences live outside both runs, like the secure store of a device
        // between two starts of the app.
        MemorySecureStore keys;
        AiSidebarPreferencesStore preferences(keys);
        {
            const auto run = assistantRun(support.path(), preferences, true);
            QVERIFY(run);

            // Opened, then docked: the chat panel is open beside the pages, which give way by its
            // width, and the page's own dock button follows.
            run->state().toggleNativeAiSidebar(0);
            AiSidebarWebViewState* panel = assistant(*run);
            QVERIFY(panel);
            // The page has to report its chat panel before docking is tried, and it starts
            // undocked.
            QTRY_VERIFY_WITH_TIMEOUT(panel->lastReport().available && panel->lastReport().open, pageTimeoutMs);
            QVERIFY(!panel->lastReport().docked);
            run->state().setAiSidebarDocked(true);
            QTRY_VERIFY_WITH_TIMEOUT(panel->lastReport().docked, pageTimeoutMs);
            QVERIFY(run->state().aiSidebarDocked());
            QVERIFY(!panel->statusShown());
            QCOMPARE(panel->view()->url().path(), QStringLiteral("/aichat/panel/"));
            QQuickItem* slot = findItem(QStringLiteral("workspace-ai-sidebar-slot"));
            QQuickItem* primary = findItem(QStringLiteral("workspace-ai-primary-slot"));
            QVERIFY(slot && primary);
            QVERIFY(slot->isVisible());
            // The width used as long as the person has not chosen one.
            QCOMPARE(slot->width(), 430.0);
            QQuickItem* surfaceItem = slot->parentItem();
            // Docked, the pages get what the panel leaves: in a surface of 1200 that is 770.
            QTRY_COMPARE(primary->width(), surfaceItem->width() - 430);
            QVERIFY(panelDrawn(*panel));
            m_harness->saveScreenshot(QStringLiteral("ai-panel-docked"));

            // Resized by the handle's drag: shown at once, kept when the drag ends.
            auto* surface = qobject_cast<AiSidebarSurfaceState*>(surfaceItem->property("state").value<QObject*>());
            QVERIFY(surface);
            surface->dragStarted();
            // The panel lies on the right, so its width is the surface's width less the pointer's
            // position: a pointer 600 from the right edge asks for 600.
            surface->dragMoved(surfaceItem->width() - 600);
            surface->dragEnded();
            QCOMPARE(run->state().aiSidebarWidth(), 600.0);
            QTRY_COMPARE(slot->width(), 600.0);
            QTRY_COMPARE(primary->width(), surfaceItem->width() - 600);

            // Undocked: the panel floats over the pages.
            run->state().setAiSidebarDocked(false);
            QTRY_VERIFY_WITH_TIMEOUT(!panel->lastReport().docked, pageTimeoutMs);
            // The pages get the full width back although the panel is still visible, which is the
            // difference between floating and docked.
            QTRY_COMPARE(primary->width(), surfaceItem->width());
            QVERIFY(slot->isVisible());
            QVERIFY(panelDrawn(*panel));
            m_harness->saveScreenshot(QStringLiteral("ai-panel-overlay"));

            // Closed: kept built with its page, out of sight.
            run->state().toggleNativeAiSidebar(0);
            QVERIFY(!slot->isVisible());
            // The same object as before, so opening the panel again does not load its page anew.
            QVERIFY(assistant(*run) == panel);
            auto saved = preferences.load();
            const AiSidebarPreferences stored = finish(std::move(saved), pageTimeoutMs);
            // Closing does not change the mode: the panel was last floating, so Overlay is stored
            // with the width of the drag.
            QCOMPARE(stored, (AiSidebarPreferences{AiSidebarMode::Overlay, 600}));
        }
        // The next run opens it at the width the user left.
        const auto run = assistantRun(support.path(), preferences, false);
        QVERIFY(run);
        // The preferences are read asynchronously, so the width is awaited before the panel is
        // opened.
        QTRY_COMPARE_WITH_TIMEOUT(run->state().aiSidebarWidth(), 600.0, pageTimeoutMs);
        QVERIFY(!run->state().aiSidebarDocked());
        run->state().toggleNativeAiSidebar(0);
        QTRY_VERIFY_WITH_TIMEOUT(assistant(*run) && assistant(*run)->lastReport().open, pageTimeoutMs);
        QCOMPARE(findItem(QStringLiteral("workspace-ai-sidebar-slot"))->width(), 600.0);
    }

    void theAssistantsPageAsksThroughThePanelsOwnDialog()
    {
        const auto opened = openAssistant();
        QVERIFY(opened);
        AiSidebarWebViewState* panel = opened->panel;
        // The page shows behind its dialog.
        QVERIFY(panelDrawn(*panel));
        // The click is put off by a timer because a page's script stands still while its dialog is
        // open. Clicked directly, the script would not return until the dialog was answered, and
        // the test could not answer it.
        const auto press = [&](const char* id) {
            // Pressed on the page's next turn: the page waits for the answer, this script does not.
            run(*panel, QStringLiteral("setTimeout(function () { document.getElementById('%1').click(); }, 0); true")
                            .arg(QLatin1String(id)));
        };
        QQuickItem* dialog = findItem(QStringLiteral("ai-sidebar-dialog"));
        QQuickItem* message = findItem(QStringLiteral("ai-sidebar-dialog-message"));
        QQuickItem* field = findItem(QStringLiteral("ai-sidebar-dialog-field"));
        QQuickItem* ok = findItem(QStringLiteral("ai-sidebar-dialog-ok"));
        QQuickItem* cancel = findItem(QStringLiteral("ai-sidebar-dialog-cancel"));
        QVERIFY(dialog && message && field && ok && cancel);
        QVERIFY(!dialog->isVisible());

        // The page's prompt: its text in the field, the person's new name typed over it and saved.
        press("ai-chat-rename");
        // The kind, the texts and the field are filled by the page's request, so they are read
        // only after the dialog is visible.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), pageTimeoutMs);
        QCOMPARE(panel->dialogKind(), QStringLiteral("prompt"));
        QCOMPARE(message->property("text").toString(), QStringLiteral("Rename conversation"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Vehicles due for service"));
        QCOMPARE(ok->property("text").toString(), QStringLiteral("Save"));
        // Keys go to the item that has the focus, so typing waits for the field to receive it.
        QTRY_VERIFY(field->hasActiveFocus());
        // Selects the suggested name, so the first letter typed replaces it.
        QTest::keyClick(m_harness->window(), Qt::Key_A, Qt::ControlModifier);
        // The string_view stops before the terminating zero, which a loop over the bare literal
        // would send as a key.
        for (const char key : std::string_view("Idle time this week"))
            QTest::keyClick(m_harness->window(), key);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("ai-panel-page-prompt"));
        click(ok);
        QTRY_VERIFY(!dialog->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(run(*panel, QStringLiteral("document.getElementById('ai-chat-title').textContent")),
                                  Json("Idle time this week"), pageTimeoutMs);

        // The page's confirm: Cancel keeps the conversation, OK clears it.
        const QString messages = QStringLiteral("document.getElementById('ai-chat-messages').children.length");
        // The conversation must contain something first, or clearing it would prove nothing.
        QVERIFY(run(*panel, messages).get<int>() > 0);
        press("ai-chat-clear");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), pageTimeoutMs);
        QCOMPARE(panel->dialogKind(), QStringLiteral("confirm"));
        QCOMPARE(message->property("text").toString(), QStringLiteral("Clear this conversation?"));
        // A confirm has no text to enter, so the field left from the prompt before it must be
        // hidden again.
        QVERIFY(!field->isVisible());
        QCOMPARE(ok->property("text").toString(), QStringLiteral("OK"));
        click(cancel);
        QTRY_VERIFY(!dialog->isVisible());
        // A script runs only once the page's own has gone on from the answer.
        QVERIFY(run(*panel, messages).get<int>() > 0);
        press("ai-chat-clear");
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), pageTimeoutMs);
        click(ok);
        QTRY_VERIFY(!dialog->isVisible());
        // The list is read repeatedly, since the page clears it after the dialog has already
        // closed.
        QTRY_COMPARE_WITH_TIMEOUT(run(*panel, messages), Json(0), pageTimeoutMs);
    }

    void theAssistantsPageSaysWhenItCannotAnswer_data()
    {
        // Both ways of failing have to lead to the same message: an answer with an error, and an
        // answer that breaks off.
        QTest::addColumn<bool>("drop");
        QTest::newRow("the platform fails") << false;
        QTest::newRow("the connection drops mid-reply") << true;
    }

    void theAssistantsPageSaysWhenItCannotAnswer()
    {
        QFETCH(bool, drop);
        const auto opened = openAssistant();
        QVERIFY(opened);
        // The panel is open by now, and the fault below concerns only the address that questions
        // are sent to, so the page itself is unaffected.
        AiSidebarWebViewState* panel = opened->panel;
        const QString path = QStringLiteral("/aichat/messages/");
        if (drop)
            m_sim->control().dropConnection(path);
        else
            m_sim->control().failEndpoint(path, 500);
        // Sent as Enter sends it; what the conversation shows at once, and whether the field waits.
        const QString ask = QStringLiteral(
            "(function (question) { var input = document.getElementById('ai-chat-input'); input.value = question;"
            " document.getElementById('ai-chat-form').requestSubmit();"
            " var thinking = document.querySelector('#ai-chat-messages .ai-chat-thinking');"
            " return [thinking ? thinking.textContent : '', input.disabled]; })('%1')");
        // Describes the last line of the conversation by class, text and role, the role being
        // empty when the line has none. The three are compared in one go, so they come from the
        // same moment.
        const QString last = QStringLiteral(
            "(function () { var lines = document.querySelectorAll('#ai-chat-messages p');"
            " var line = lines[lines.length - 1];"
            " return [line.className, line.textContent, line.getAttribute('role') || '']; })()");
        // Sending and looking happen within one script, so the answer shows the state before any
        // reply could arrive: the waiting text is there and the field is locked.
        QCOMPARE(run(*panel, ask.arg(QStringLiteral("How is my fleet doing?"))),
                 Json::array({"Vantorel AI is thinking\u2026", true}));
        QTRY_COMPARE_WITH_TIMEOUT(
            run(*panel, last),
            Json::array({"ai-chat-error", "Vantorel AI could not answer. Please try again.", "alert"}),
            pageTimeoutMs);
        // The field takes the next question, and that one is answered.
        QCOMPARE(run(*panel, QStringLiteral("document.getElementById('ai-chat-input').disabled")), Json(false));
        // No fault is cleared before the second question, so the test relies on the fault having
        // applied to one request.
        QCOMPARE(run(*panel, ask.arg(QStringLiteral("And now?"))).at(1), Json(true));
        QTRY_COMPARE_WITH_TIMEOUT(run(*panel, last).at(0), Json("ai-chat-reply"), pageTimeoutMs);
    }

    void theAssistantsScriptsOpenNothingOutside()
    {
        LogCapture log;
        m_launcher.launched.clear();
        const auto opened = openAssistant();
        QVERIFY(opened);
        AiSidebarWebViewState* panel = opened->panel;
        const QString guide = QStringLiteral("https://help.vantorel.example/assistant/");

        // The page's scripts open nothing outside: not a window, not a new address, not a click they make.
        run(*panel, QStringLiteral("window.open('https://www.example.com/scripted-window'); true"));
        run(*panel, QStringLiteral("document.querySelector('#ai-chat-messages a[href^=\"https:\"]').click(); true"));
        run(*panel, QStringLiteral("location.href = 'https://www.example.com/scripted'; true"));
        // The guide's link stands between the two scripted addresses and is the one that the
        // clicked link in the conversation points to.
        const QStringList blocked{QStringLiteral("https://www.example.com/scripted-window"), guide,
                                  QStringLiteral("https://www.example.com/scripted")};
        const auto allBlocked = [&] {
            const QStringList lines = log.lines();
            // Matches the end of the line and not any part of it. The address ending in "scripted"
            // is also the beginning of "scripted-window", so a looser match would accept one
            // refusal for both.
            return std::all_of(blocked.cbegin(), blocked.cend(), [&](const QString& address) {
                return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
                    return line.endsWith(QStringLiteral("link off the platform blocked: ") + address);
                });
            });
        };
        QVERIFY2(waitUntil(allBlocked, pageTimeoutMs), qPrintable(log.lines().join(QLatin1Char('\n'))));
        QVERIFY(m_launcher.launched.isEmpty());
        // A window opened by a script must not come back as a tab of the workspace either.
        QCOMPARE(opened->app->tabs().size(), 1);
        QCOMPARE(run(*panel, QStringLiteral("location.pathname")), Json("/aichat/panel/"));
        QVERIFY(!panel->statusShown());
    }

    void aPersonsClickOnALinkInThePanelGoesOut()
    {
        m_launcher.launched.clear();
        const auto opened = openAssistant();
        QVERIFY(opened);
        AiSidebarWebViewState* panel = opened->panel;
        const QString guide = QStringLiteral("https://help.vantorel.example/assistant/");
        // A person clicks what they see.
        QVERIFY(panelDrawn(*panel));
        // Where the guide's link lies in the panel, in the panel's own pixels.
        const Json centre = run(*panel, QStringLiteral(
                                            "(function () { var r = document.querySelector("
                                            "'#ai-chat-messages a[href^=\"https:\"]').getBoundingClientRect();"
                                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()"));
        QVERIFY(centre.is_array() && centre.size() == 2);
        // The view's own item is the starting point, as the script measures from the corner of the
        // page and the panel has its own header around it.
        const QPointF scene =
            panel->webItem()->mapToScene(QPointF(centre[0].get<double>(), centre[1].get<double>()));
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, {}, scene.toPoint());
        // The whole list is compared, so the link goes out once, with its exact address.
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.launched, QList<QUrl>{QUrl(guide)}, pageTimeoutMs);
        QCOMPARE(opened->app->tabs().size(), 1);
        QCOMPARE(run(*panel, QStringLiteral("location.pathname")), Json("/aichat/panel/"));
    }

    void theAssistantFallsBackToTheAppsPageAndSaysWhenItIsRefused()
    {
        QTemporaryDir support;
        QVERIFY(support.isValid());
        MemorySecureStore keys;
        AiSidebarPreferencesStore preferences(keys);
        const QString panelPath = QStringLiteral("/aichat/panel/");
        {
            // A missing assistant page: the apps page once, reduced to the chat panel it carries.
            m_sim->control().failEndpoint(panelPath, 404);
            // The 404 was set up before the run, so the panel meets it on its first load.
            const auto app = assistantRun(support.path(), preferences, true);
            QVERIFY(app);
            app->state().toggleNativeAiSidebar(0);
            AiSidebarWebViewState* panel = assistant(*app);
            QVERIFY(panel);
            QTRY_VERIFY_WITH_TIMEOUT(panel->lastReport().ready, pageTimeoutMs);
            // The panel says itself that it is on the substitute page, and the report's address
            // confirms it.
            QVERIFY(panel->isAppsFallback());
            QCOMPARE(QUrl(panel->lastReport().url).path(), QStringLiteral("/apps/"));
            QTRY_VERIFY_WITH_TIMEOUT(panel->lastReport().available && panel->lastReport().open && !panel->statusShown(),
                                     pageTimeoutMs);
            // With a working substitute the missing page is no error to show, and the assistant
            // stays on offer.
            QVERIFY(!panel->errorText());
            QVERIFY(app->state().canUseNativeAi());
            // Of the apps page only the chat panel is left: its bar and content are hidden.
            QCOMPARE(run(*panel, QStringLiteral("[document.querySelector('nav.navbar').getAttribute('data-vn-ai-hidden'),"
                                                " document.querySelector('main').getAttribute('data-vn-ai-hidden'),"
                                                " document.getElementById('ai-chat-panel').hasAttribute('data-vn-ai-hidden'),"
                                                " document.documentElement.getAttribute('data-vn-ai-sidebar')]")),
                     Json::array({"1", "1", false, "1"}));
        }
        // Removes the 404 so that the second half starts from a clean simulator; the first run has
        // ended with its scope.
        m_sim->control().clearFaults();
        // A refusal says so, with "Try again".
        m_sim->control().failEndpoint(panelPath, 403);
        const auto run = assistantRun(support.path(), preferences, false);
        QVERIFY(run);
        run->state().toggleNativeAiSidebar(0);
        AiSidebarWebViewState* panel = assistant(*run);
        QVERIFY(panel);
        // A 403 is an answer about this account and not a missing page, so the panel shows the
        // text for it instead of going to the substitute.
        QTRY_COMPARE_WITH_TIMEOUT(panel->errorTextForView(),
                                  QStringLiteral("Vantorel AI is not enabled for this account."), pageTimeoutMs);
        // The lookup is made twice within the condition, since the button may not exist yet on an
        // early attempt.
        QTRY_VERIFY(findItem(QStringLiteral("ai-sidebar-retry"))
                    && findItem(QStringLiteral("ai-sidebar-retry"))->isVisible());
        // Compares the text on the screen with the state's text, so a broken binding between the
        // two would be noticed.
        QCOMPARE(findItem(QStringLiteral("ai-sidebar-status-text"))->property("text").toString(),
                 QStringLiteral("Vantorel AI is not enabled for this account."));
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("ai-panel-error"));
        // Trying again once the platform answers shows the chat panel.
        m_sim->control().clearFaults();
        // Calls what the button would call, after the fault is gone, and the status must give way
        // to the chat.
        panel->reload();
        QTRY_VERIFY_WITH_TIMEOUT(panel->lastReport().available && !panel->statusShown(), pageTimeoutMs);
    }
};

// Sets up in the order that Qt requires: URL schemes, attributes and the web engine come before
// the application object, QML types after it and before any QML is loaded.
int main(int argc, char** argv)
{
    // Schemes must be known before the application object exists.
    registerAuthCallbackScheme();
    // Points the session bus at a path that does not exist, so the test does not talk to services
    // of the desktop it runs on. Set before the application object, which may connect when it is
    // created.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-test-bus");
    // The web engine draws in contexts shared with the window, and this attribute has an effect
    // only before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tst_e2e_web"));
    // Called by name so that the modules' types are registered with certainty. These are the
    // functions declared at the top; a module without its call would leave its types unknown to
    // the QML loaded later.
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_Bridges();
    qml_register_types_Vantorel_WebviewPage();
    qml_register_types_Vantorel_Webview();
    qml_register_types_Vantorel_LiveMapSync();
    // Created after the application and on the stack, so it is destroyed first, while Qt is still
    // up.
    TestE2eWeb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_web.moc"
