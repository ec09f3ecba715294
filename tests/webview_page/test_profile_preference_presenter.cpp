/*
 * Runs the preference flow from request to closed picker against scripted pages, with time and
 * frames moved by hand. The presenter shows a loader route, looks for a page among the request's
 * tabs or has the factory make one, reads a JSON message through evaluate, and then shows a picker
 * route. A choice goes back to the page as an apply script, and a theme is followed by a wait
 * script through evaluateAsync. The fakes record these calls, and the tests compare them with the
 * route stack and the request's callbacks.
 */
#include "webview_page_tests.h"

#include "core/task_wait.h"
#include "navigation/frame_source.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "webview/page/profile_preference_presenter.h"
#include "webview/page/profile_preferences_script.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

namespace {

Json clientEntry(const char* value, const char* label, bool selected)
{
    return {{"value", value}, {"label", label}, {"selected", selected}};
}

/// What a page's read script answers, with the clients given.
Json preferenceMessage(const QString& documentId, Json clients, const char* theme = "dark")
{
    // Stamp and document id go together: "doc-1" gives "stamp-doc-1", which is the stamp
    // choosingATheme expects to find in the apply script.
    return {{"version", 1},
            {"ready", true},
            {"documentId", documentId.toStdString()},
            {"stamp", "stamp-" + documentId.toStdString()},
            {"url", std::string(testOrigin) + "/profile/"},
            {"theme", theme},
            {"themes", {"light", "dark", "glass"}},
            {"clients", std::move(clients)}};
}

Json twoClients(const char* selectedValue = "4")
{
    // At most one entry is selected: "4" marks Acme Haulage, "7" marks Bluegum Civil, and another
    // value marks neither. QLatin1String compares the characters; comparing the bare pointers
    // would compare addresses.
    return Json::array({clientEntry("4", "Acme Haulage", QLatin1String(selectedValue) == QLatin1String("4")),
                        clientEntry("7", "Bluegum Civil", QLatin1String(selectedValue) == QLatin1String("7"))});
}

/// A page host that answers the preference scripts as the test says.
class FakePreferencePage : public WebPageHost
{
public:
    explicit FakePreferencePage(WebPageHostOptions options = {})
        : options(std::move(options))
    { }

    // Kept so that a test can inspect what the presenter asked for and fire the callbacks it put
    // in, as the expiry test does with onAuthExpired.
    WebPageHostOptions options;
    // Answers canUseDesktopChrome(). The tests use it as the sign that a page can be read.
    bool ready = true;
    bool loadFailed = false;
    // The identity of the loaded document. Tests act out a reload by changing it to "doc-2"; the
    // message has its own documentId, so a complete reload has to change both.
    QString token = QStringLiteral("doc-1");
    Json message = preferenceMessage(QStringLiteral("doc-1"), twoClients());
    // Json rather than bool, so that a test can answer with the string "true", which must not pass
    // for the boolean.
    Json applyAnswer = true;
    Json waitAnswer = true;
    bool waitThrows = false;
    // Both hooks run inside evaluate(), before the answer is taken, so they can change the page in
    // the middle of a call or throw out of it.
    std::function<void()> duringRead;
    std::function<void()> duringApply;

    // Counts the calls with the read script only; any other script given to evaluate() lands in
    // applied.
    int reads = 0;
    QStringList applied;
    QStringList waits;
    QStringList reportedThemes;

    WebviewPageStatus status() const override
    {
        WebviewPageStatus s;
        s.failed = loadFailed;
        return s;
    }
    bool hasWebView() const override { return true; }
    // The serial stays at 1, so a reload shows through the document token alone.
    quint64 webViewSerial() const override { return 1; }
    bool isWaitingForExchange() const override { return false; }
    std::optional<QUrl> currentUrl() const override { return std::nullopt; }
    QString documentToken() const override { return token; }
    DesktopWebChromeState chromeState() const override { return {}; }
    bool canUseDesktopChrome() const override { return ready; }
    bool canRefresh() const override { return true; }
    void reconfigure(const WebPageHostOptions& o) override { options = o; }
    // This call and those after it, up to evaluate(), do nothing and leave no record, so a test
    // cannot tell from the fake whether they were made.
    void setActive(bool) override { }
    void openDeepLink(const QUrl&, bool, bool) override { }
    QCoro::Task<> goBack() override { co_return; }
    QCoro::Task<> refresh() override { co_return; }
    QCoro::Task<> dismissKeyboard() override { co_return; }
    QCoro::Task<> performDesktopChromeAction(DesktopWebChromeAction) override { co_return; }
    QCoro::Task<Json> evaluate(QString script) override
    {
        // The script is recognised by its full text for the test origin. A read script built for
        // another origin would be recorded as an apply and would not raise the read count.
        if (script == readProfilePreferencesScriptForOrigin(QString::fromLatin1(testOrigin))) {
            ++reads;
            if (duringRead)
                duringRead();
            // Taken after the hook, so a message changed by the hook is the one answered. The
            // stored message stays for the next read.
            Json answer = message;
            co_return answer;
        }
        applied.append(script);
        if (duringApply)
            duringApply();
        Json answer = applyAnswer;
        co_return answer;
    }
    QCoro::Task<Json> evaluateAsync(QString body, Json, std::chrono::milliseconds) override
    {
        // Recorded before the throw, so a save that times out still counts as waited for.
        waits.append(body);
        // A throw inside a coroutine is kept in its task and comes out where the presenter awaits
        // it.
        if (waitThrows)
            throw WebPageScriptException("timed out");
        Json answer = waitAnswer;
        co_return answer;
    }
    QObject* view() const override { return nullptr; }
    void applyReportedTheme(const QString& theme) override { reportedThemes.append(theme); }
};

class FakePreferencePages : public WebPageHostFactory
{
public:
    std::unique_ptr<WebPageHost> create(const WebPageHostOptions& options) override
    {
        auto page = std::make_unique<FakePreferencePage>(options);
        // Only a raw pointer is kept, since the caller owns the page. It is valid only for as long
        // as the caller keeps that page.
        made.append(page.get());
        // Runs before the page is handed over, so whatever a test sets here is in place for the
        // first read.
        if (onMade)
            onMade(*page);
        return page;
    }
    void discardPopup(int) override { }

    QList<FakePreferencePage*> made;
    std::function<void(FakePreferencePage&)> onMade;
};

// Both arguments are taken by value and live in the coroutine's frame, so the flag exists for as
// long as the task may still write to it. If the task throws, the flag stays false.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

/// A presenter over a route stack without views, on a fake clock and hand-driven frames.
struct FlowFixture
{
    // Members are destroyed in reverse order, so the running task and then the presenter go before
    // the pages, routes and clock that the presenter was built with.
    FakeClock clock;
    ManualFrameSource frames;
    RouteStack routes;
    FakePreferencePages pages;
    RoutedProfilePreferencePresenter presenter{routes, pages, clock};
    std::map<QString, std::unique_ptr<FakePreferencePage>> tabs;
    // Read afresh at each source check, so a test can change it while the flow is running.
    bool sourceHolds = true;
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::optional<QCoro::Task<>> running;

    QStringList themesChanged;
    int clientChanges = 0;
    QStringList clientsSelected;
    QList<std::pair<bool, std::optional<QString>>> clientsLoaded;

    FlowFixture()
    {
        // The frame source is set before the first push, so no route is ever pushed without the
        // hand-driven one.
        routes.setFrameSource(&frames);
        // The home route is the floor of the stack: depth 1 means that loader and picker are both
        // gone.
        routes.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/home.qml")), {}));
    }

    FakePreferencePage& addTab(const QString& id)
    {
        // The page lives on the heap, so the returned reference stays valid when more tabs are
        // added. Using an id again would replace its page.
        tabs[id] = std::make_unique<FakePreferencePage>();
        return *tabs[id];
    }

    ProfilePreferenceRequest request(const QString& kind, const QStringList& sources)
    {
        ProfilePreferenceRequest r;
        r.kind = kind;
        r.sources = sources;
        r.theme = QStringLiteral("dark");
        r.hiddenPage.secondaryDocument = true;
        r.hiddenPage.initialUrl = QUrl(QString::fromLatin1(testOrigin));
        // The callbacks capture this, so the fixture has to stay in place for as long as a request
        // runs.
        r.sourceCheck = [this] { return sourceHolds; };
        r.pageOf = [this](const QString& id) -> WebPageHost* {
            // An id without a tab gives null, which the presenter sees as no page for that source.
            const auto it = tabs.find(id);
            return it == tabs.end() ? nullptr : it->second.get();
        };
        r.onThemeChanged = [this](const QString& theme) { themesChanged.append(theme); };
        r.onClientChanged = [this] { ++clientChanges; };
        r.onClientSelected = [this](const QString& label) { clientsSelected.append(label); };
        r.onClientsLoaded = [this](bool has, const std::optional<QString>& label) {
            clientsLoaded.append({has, label});
        };
        return r;
    }

    void start(ProfilePreferenceRequest r)
    {
        // The task is kept in the fixture, since the flow stays open across many steps of a test.
        // The frames after it let the first route appear.
        running.emplace(track(presenter.show(std::move(r)), done));
        frame();
    }

    void frame()
    {
        // One pass can set off work that needs another frame or event, so three rounds are run
        // before a test looks at the result.
        for (int i = 0; i < 3; ++i) {
            frames.deliverFrame();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Searches from the bottom of the stack and gives null when the route is not there or the
    // property holds no object. That is why a null picker() means that no picker is shown.
    QObject* stateOf(const char* routeName, const char* property) const
    {
        for (int i = 0; i < routes.depth(); ++i)
            if (routes.at(i)->name() == QLatin1String(routeName))
                return routes.at(i)->properties().value(QLatin1String(property)).value<QObject*>();
        return nullptr;
    }
    ProfilePreferencesLoaderState* loader() const
    {
        return qobject_cast<ProfilePreferencesLoaderState*>(stateOf("profile-preferences", "loader"));
    }
    ProfilePreferencePickerState* picker() const
    {
        return qobject_cast<ProfilePreferencePickerState*>(stateOf("profile-preference-picker", "picker"));
    }
    // Reads through picker() without a check, so the picker must be on the stack.
    QStringList shownLabels() const
    {
        QStringList labels;
        for (const auto& item : picker()->shownItems())
            labels.append(item.label);
        return labels;
    }
};

} // namespace

/// The preference flow on fake pages: which page is read, the loader's failures, the apply
/// step for themes and clients, and the picker's rules.
class TestProfilePreferencePresenter : public QObject
{
    Q_OBJECT

private slots:
    void clientsComeFromTheFirstPageThatHasThem_data()
    {
        QTest::addColumn<bool>("firstHasClients");
        QTest::addColumn<bool>("secondHasClients");
        QTest::addColumn<bool>("hiddenHasClients");
        QTest::addColumn<QString>("readFrom");
        QTest::addColumn<QStringList>("labels");

        const QStringList both{QStringLiteral("Acme Haulage"), QStringLiteral("Bluegum Civil")};
        // The first three flags say which page has clients, and readFrom names the last page that
        // should be read. In the second row the first tab is read without success, the second
        // answers, and no hidden page is made.
        QTest::newRow("the selected tab shows a selector") << true << true << true << "first" << both;
        QTest::newRow("another tab of the session shows one") << false << true << true << "second" << both;
        QTest::newRow("no tab does: the page out of sight") << false << false << true << "hidden" << both;
        // The hidden page is the last resort, so here it is made and read as well, and the picker
        // opens with an empty list.
        QTest::newRow("nothing anywhere") << false << false << false << "hidden" << QStringList();
    }
    void clientsComeFromTheFirstPageThatHasThem()
    {
        QFETCH(bool, firstHasClients);
        QFETCH(bool, secondHasClients);
        QFETCH(bool, hiddenHasClients);
        QFETCH(QString, readFrom);
        QFETCH(QStringList, labels);

        FlowFixture f;
        FakePreferencePage& first = f.addTab(QStringLiteral("a"));
        FakePreferencePage& second = f.addTab(QStringLiteral("b"));
        // An empty array is a valid answer from a page without a selector. It moves the search on
        // to the next page and is not a failure.
        first.message = preferenceMessage(QStringLiteral("doc-1"), firstHasClients ? twoClients() : Json::array());
        second.message = preferenceMessage(QStringLiteral("doc-1"), secondHasClients ? twoClients() : Json::array());
        // Has to be set before start(), because the page may be made and read within that call.
        f.pages.onMade = [&](FakePreferencePage& page) {
            page.message = preferenceMessage(QStringLiteral("doc-1"), hiddenHasClients ? twoClients() : Json::array());
        };
        f.start(f.request(QStringLiteral("client"), {QStringLiteral("a"), QStringLiteral("b")}));

        QVERIFY(f.picker());
        QCOMPARE(f.shownLabels(), labels);
        // A hidden page is made only when neither tab has clients.
        QCOMPARE(f.pages.made.isEmpty(), readFrom != QLatin1String("hidden"));
        if (readFrom == QLatin1String("hidden")) {
            QCOMPARE(f.pages.made.first()->reads, 1);
            QCOMPARE(f.pages.made.first()->options.initialUrl, QUrl(QString::fromLatin1(testOrigin)));
            QVERIFY(f.loader()->pageMounted());
        }
        QCOMPARE(second.reads, readFrom == QLatin1String("first") ? 0 : 1);
        // The result is reported once, although up to three pages were read to get it.
        QCOMPARE(f.clientsLoaded.size(), 1);
        QCOMPARE(f.clientsLoaded.first().first, !labels.isEmpty());
        if (labels.isEmpty())
            QCOMPARE(f.picker()->emptyText(), QStringLiteral("No clients available on this page."));
        else
            QCOMPARE(f.clientsLoaded.first().second, std::optional<QString>(QStringLiteral("Acme Haulage")));
        // The loader is still on the stack but no longer current, since the picker lies above it.
        QVERIFY(!f.loader()->current());
    }

    void theLoaderFails_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no bridge-ready page within 20 s") << "not ready";
        QTest::newRow("the page shows a load error") << "load error";
        QTest::newRow("the answer is not a preference object") << "bad message";
        QTest::newRow("the document changes during the read") << "new document";
        QTest::newRow("the read script throws") << "throws";
    }
    void theLoaderFails()
    {
        QFETCH(QString, fault);
        FlowFixture f;
        FakePreferencePage& tab = f.addTab(QStringLiteral("a"));
        if (fault == QLatin1String("not ready"))
            tab.ready = false;
        if (fault == QLatin1String("load error")) {
            // The page is also made unready, so it cannot be read successfully despite its load
            // error.
            tab.ready = false;
            tab.loadFailed = true;
        }
        if (fault == QLatin1String("bad message"))
            tab.message = Json{{"version", 2}};
        // The token becomes "doc-2" while the answer still names "doc-1", so the answer belongs to
        // a document that is gone.
        if (fault == QLatin1String("new document"))
            tab.duringRead = [&] { tab.token = QStringLiteral("doc-2"); };
        if (fault == QLatin1String("throws"))
            tab.duringRead = [] { throw WebPageScriptException("gone"); };
        f.start(f.request(QStringLiteral("theme"), {QStringLiteral("a")}));
        // The two steps add up to 20100 ms, just past the 20 s limit. Faults that show earlier
        // must still be in the failed state by then.
        f.clock.advance(19900ms);
        f.frame();
        f.clock.advance(200ms);
        f.frame();

        QVERIFY(f.loader());
        QVERIFY(f.loader()->failed());
        QVERIFY(!f.loader()->loading());
        QVERIFY(!f.picker());
        QVERIFY(tab.applied.isEmpty());
        // A failure does not end the request: show() stays open for another try or a cancel.
        QVERIFY(!*f.done);

        // "Try again" starts over and now finds the page.
        tab.ready = true;
        tab.loadFailed = false;
        tab.duringRead = nullptr;
        // Built from the current token, because the "new document" row has left it at "doc-2" and
        // an answer for "doc-1" would not match it.
        tab.message = preferenceMessage(tab.token, twoClients());
        f.loader()->load();
        f.frame();
        QVERIFY(!f.loader()->failed());
        QVERIFY(f.picker());
    }

    void aPageThatBecomesReadyInTimeIsRead()
    {
        FlowFixture f;
        FakePreferencePage& tab = f.addTab(QStringLiteral("a"));
        tab.ready = false;
        f.start(f.request(QStringLiteral("theme"), {QStringLiteral("a")}));
        // 19000 ms and the later 100 ms make 19100 ms, still inside the 20 s limit.
        f.clock.advance(19000ms);
        QVERIFY(f.loader()->loading());
        tab.ready = true;
        f.clock.advance(100ms);
        f.frame();
        QVERIFY(f.picker());
        // The page's lower-case names are shown with a capital, in the page's own order.
        QCOMPARE(f.shownLabels(),
                 (QStringList{QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Glass")}));
    }

    void cancellingEndsTheRequestWithoutTouchingThePage()
    {
        FlowFixture f;
        FakePreferencePage& tab = f.addTab(QStringLiteral("a"));
        tab.ready = false;
        f.start(f.request(QStringLiteral("theme"), {QStringLiteral("a")}));
        f.loader()->cancel();
        f.frame();
        QVERIFY(*f.done);
        tab.ready = true;
        // The page is ready now and a second passes, so a loader that still looked for pages after
        // the cancel would show up as a read.
        f.clock.advance(1s);
        f.frame();
        QCOMPARE(tab.reads, 0);
        QCOMPARE(f.routes.depth(), 1);
    }

    void aSourceThatNoLongerHoldsStopsBeforeTheRead()
    {
        FlowFixture f;
        FakePreferencePage& tab = f.addTab(QStringLiteral("a"));
        tab.ready = false;
        f.start(f.request(QStringLiteral("theme"), {QStringLiteral("a")}));
        // The source goes in the same step in which the page becomes ready. No read may follow, so
        // the source has to be checked before the page is used.
        f.sourceHolds = false;
        tab.ready = true;
        f.clock.advance(200ms);
        f.frame();
        QCOMPARE(tab.reads, 0);
        QVERIFY(f.loader()->failed());
        QVERIFY(!f.picker());
    }

    void choosingATheme_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("waited");
        QTest::addColumn<bool>("reported");

        QTest::newRow("saved") << "" << true << true << true;
        QTest::newRow("the page refuses the change") << "refused" << false << false << false;
        QTest::newRow("the apply answers something other than true") << "not true" << false << false << false;
        QTest::newRow("the save fails") << "save fails" << false << true << false;
        QTest::newRow("the save times out") << "times out" << false << true << false;
        // A new document after the apply counts as success: the picker closes, but the save is not
        // waited for and no theme is reported.
        QTest::newRow("the page reloaded itself after the change") << "reloaded" << true << false << false;
        // The apply has already been sent when the source goes, so it is recorded, but nothing
        // follows it and the picker stays with its error.
        QTest::newRow("the user left the tab during the change") << "source gone" << false << false << false;
    }
    void choosingATheme()
    {
        QFETCH(QString, fault);
        QFETCH(bool, closes);
        QFETCH(bool, waited);
        QFETCH(bool, reported);

        FlowFixture f;
        FakePreferencePage& tab = f.addTab(QStringLiteral("a"));
        if (fault == QLatin1String("refused"))
            tab.applyAnswer = false;
        if (fault == QLatin1String("not true"))
            tab.applyAnswer = "true";
        if (fault == QLatin1String("save fails"))
            tab.waitAnswer = false;
        if (fault == QLatin1String("times out"))
            tab.waitThrows = true;
        if (fault == QLatin1String("reloaded"))
            tab.duringApply = [&] { tab.token = QStringLiteral("doc-2"); };
        if (fault == QLatin1String("source gone"))
            tab.duringApply = [&] { f.sourceHolds = false; };
        f.start(f.request(QStringLiteral("theme"), {QStringLiteral("a")}));
        QVERIFY(f.picker());
        f.picker()->select(QStringLiteral("glass"));
        f.frame();

        // One apply in every row: a refused or failed change is not sent again by itself.
        QCOMPARE(tab.applied.size(), 1);
        // The script carries the stamp that came with the read, which ties the choice to the
        // document the list was read from.
        QCOMPARE(tab.applied.first(),
                 applyProfilePreferenceScriptForOrigin(QString::fromLatin1(testOrigin), QStringLiteral("theme"),
                                                       QStringLiteral("stamp-doc-1"), QStringLiteral("glass")));
        QCOMPARE(!tab.waits.isEmpty(), waited);
        // The wait script is built with the document id "doc-1", not with the stamp that the apply
        // script uses.
        if (waited)
            QCOMPARE(tab.waits.first(),
                     waitProfilePreferenceScriptForOrigin(QString::fromLatin1(testOrigin), QStringLiteral("doc-1")));
        // The theme is passed to the page host only after the save is confirmed.
        QCOMPARE(tab.reportedThemes, reported ? QStringList{QStringLiteral("glass")} : QStringList());
        QCOMPARE(*f.done, closes);
        // After a failure the picker stays with its error and is no longer pending.
        if (!closes) {
            QVERIFY(f.picker());
            QVERIFY(!f.picker()->pending());
            QCOMPARE(f.picker()->errorText(), QStringLiteral("Could not update this setting. Close and try again."));
        } else {
            QCOMPARE(f.routes.depth(), 1);
        }
    }

    void aPageChangedBeforeTheChoiceIsNotApplied()
    {
        FlowFixture f;
        FakePreferencePage& tab = f.addTab(QStringLiteral("a"));
        f.start(f.request(QStringLiteral("theme"), {QStringLiteral("a")}));
        QVERIFY(f.picker());
        // The document changes between the read and the choice. The token has to be compared
        // before the script is sent, or the apply would reach a page the list did not come from.
        tab.token = QStringLiteral("doc-2");
        f.picker()->select(QStringLiteral("light"));
        f.frame();
        QVERIFY(tab.applied.isEmpty());
        QCOMPARE(f.picker()->errorText(), QStringLiteral("Could not update this setting. Close and try again."));
    }

    void choosingAClientInATab()
    {
        FlowFixture f;
        FakePreferencePage& tab = f.addTab(QStringLiteral("a"));
        f.start(f.request(QStringLiteral("client"), {QStringLiteral("a")}));
        f.picker()->select(QStringLiteral("7"));
        f.frame();
        QCOMPARE(tab.applied.size(), 1);
        // In a tab the accepted apply is enough: change and label are reported at once, without a
        // wait script and without a reload.
        QCOMPARE(f.clientChanges, 1);
        QCOMPARE(f.clientsSelected, QStringList{QStringLiteral("Bluegum Civil")});
        QVERIFY(tab.waits.isEmpty());
        QVERIFY(*f.done);
    }

    void choosingAClientInThePageOutOfSight_data()
    {
        QTest::addColumn<int>("reloadAfterMs");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<bool>("confirmed");

        // The reload comes 1500 ms after the choice and is looked for 200 ms later, well inside 20
        // s. The last row reloads at 20500 ms, so even the right client comes too late.
        QTest::newRow("reloads with the choice selected") << 1500 << "7" << true;
        QTest::newRow("reloads with another client selected") << 1500 << "4" << false;
        QTest::newRow("does not reload within 20 s") << 20500 << "7" << false;
    }
    void choosingAClientInThePageOutOfSight()
    {
        QFETCH(int, reloadAfterMs);
        QFETCH(QString, selectedAfter);
        QFETCH(bool, confirmed);

        FlowFixture f;
        // Without sources there is no tab to try, so the factory's page is used straight away.
        f.start(f.request(QStringLiteral("client"), {}));
        QCOMPARE(f.pages.made.size(), 1);
        FakePreferencePage& hidden = *f.pages.made.first();
        QVERIFY(f.picker());
        f.picker()->select(QStringLiteral("7"));
        f.frame();
        QCOMPARE(f.clientChanges, 1);
        // The change is already reported, but the label is held back until the reloaded page shows
        // that client as selected.
        QVERIFY(f.clientsSelected.isEmpty());
        QVERIFY(f.picker()->pending());

        f.clock.advance(std::chrono::milliseconds(reloadAfterMs));
        // Token and message change together, as in a complete reload. Between the two there is no
        // frame or clock step, so the presenter cannot see a half-changed page.
        hidden.token = QStringLiteral("doc-2");
        // The temporary byte array lives to the end of this statement, and twoClients() has
        // finished with the pointer by then.
        hidden.message = preferenceMessage(QStringLiteral("doc-2"), twoClients(selectedAfter.toLatin1().constData()));
        f.clock.advance(200ms);
        f.frame();

        QCOMPARE(*f.done, confirmed);
        QCOMPARE(f.clientsSelected, confirmed ? QStringList{QStringLiteral("Bluegum Civil")} : QStringList());
        if (!confirmed) {
            QVERIFY(!f.picker()->pending());
            QCOMPARE(f.picker()->errorText(), QStringLiteral("Could not update this setting. Close and try again."));
        }
    }

    void aHiddenPageThatExpiresFailsTheLoad()
    {
        FlowFixture f;
        f.pages.onMade = [](FakePreferencePage& page) { page.ready = false; };
        f.start(f.request(QStringLiteral("theme"), {}));
        QCOMPARE(f.pages.made.size(), 1);
        f.clock.advance(300ms);
        QVERIFY(f.loader()->loading());
        // Calls the callback that the presenter put into the options. The page is still owned by
        // the running flow, so the pointer in made is valid.
        f.pages.made.first()->options.callbacks.onAuthExpired();
        // Only 400 ms have passed in all, so the failure comes from the expiry and not from the 20
        // s limit.
        f.clock.advance(100ms);
        f.frame();
        QVERIFY(f.loader()->failed());
    }

    void theSearchFiltersClients_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("empty");

        const QStringList all{QStringLiteral("Acme Haulage"), QStringLiteral("Bluegum Civil")};
        QTest::newRow("no query") << "" << all << "";
        QTest::newRow("a word in another case") << "HAUL" << QStringList{QStringLiteral("Acme Haulage")} << "";
        // The query is trimmed and compared without regard to case: "  civil " finds "Bluegum
        // Civil".
        QTest::newRow("blanks around the word") << "  civil " << QStringList{QStringLiteral("Bluegum Civil")} << "";
        QTest::newRow("no match") << "zebra" << QStringList() << "No matching clients";
    }
    void theSearchFiltersClients()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, labels);
        QFETCH(QString, empty);

        const ProfilePreferences preferences = ProfilePreferences::fromMessage(
            preferenceMessage(QStringLiteral("doc-1"), twoClients()), QUrl(QString::fromLatin1(testOrigin)));
        // The picker is built directly from a parsed message, without presenter or routes. The
        // apply callback always answers false and plays no part in the search.
        ProfilePreferencePickerState picker(preferences, true, QStringLiteral("light"),
                                            [](QString) -> QCoro::Task<bool> { co_return false; });
        auto* items = qobject_cast<QAbstractItemModel*>(picker.property("items").value<QObject*>());
        QVERIFY(items);
        // The spy has to exist before the query is set. A reset would make the view rebuild its
        // rows, so none may be emitted.
        QSignalSpy resets(items, &QAbstractItemModel::modelReset);
        picker.setQuery(query);
        QStringList shown;
        for (const auto& item : picker.shownItems())
            shown.append(item.label);
        QCOMPARE(shown, labels);
        // The view's list holds the same rows, changed in place.
        QStringList listed;
        // The role number is looked up by its name, the name by which QML delegates read it.
        for (int row = 0; row < items->rowCount(); ++row)
            listed.append(items->data(items->index(row, 0), items->roleNames().key("label")).toString());
        QCOMPARE(listed, labels);
        QCOMPARE(resets.size(), 0);
        if (!empty.isEmpty())
            QCOMPARE(picker.emptyText(), empty);
    }

    void aThemePickerWithoutThemesSaysSo()
    {
        Json message = preferenceMessage(QStringLiteral("doc-1"), Json::array());
        message["themes"] = Json::array();
        // With no themes to choose from, the page names no current theme either, and parsing has
        // to accept the null.
        message["theme"] = nullptr;
        const ProfilePreferences preferences =
            ProfilePreferences::fromMessage(message, QUrl(QString::fromLatin1(testOrigin)));
        ProfilePreferencePickerState picker(preferences, false, QStringLiteral("light"),
                                            [](QString) -> QCoro::Task<bool> { co_return false; });
        QVERIFY(picker.shownItems().isEmpty());
        QCOMPARE(picker.emptyText(), QStringLiteral("Theme options are unavailable on this page."));
    }

    void nothingElseWhileAValueIsPending()
    {
        FlowFixture f;
        f.start(f.request(QStringLiteral("client"), {}));
        ProfilePreferencePickerState* picker = f.picker();
        QVERIFY(picker);
        // The hidden page never reloads in this test and the clock stands still, so the value
        // stays pending to the end.
        picker->select(QStringLiteral("7"));
        f.frame();
        QVERIFY(picker->pending());
        // The view's row of the value being applied shows it.
        const auto* items = qobject_cast<QAbstractItemModel*>(picker->property("items").value<QObject*>());
        QStringList pendingRows;
        // Without a model the loop does not run, the list stays empty and the comparison below
        // fails, where a null pointer would crash.
        for (int row = 0; items && row < items->rowCount(); ++row)
            if (items->data(items->index(row, 0), items->roleNames().key("pending")).toBool())
                pendingRows.append(items->data(items->index(row, 0), items->roleNames().key("value")).toString());
        QCOMPARE(pendingRows, QStringList{QStringLiteral("7")});
        const int depth = f.routes.depth();
        // Neither a second choice nor closing may have an effect now: the page has one apply and
        // the stack keeps its depth.
        picker->select(QStringLiteral("4"));
        picker->close();
        f.frame();
        QCOMPARE(f.pages.made.first()->applied.size(), 1);
        QCOMPARE(f.routes.depth(), depth);
        // A tap outside or a back key never closes the picker.
        QCoro::Task<bool> popping = f.routes.maybePop();
        // The pop attempt runs to its end here, and false means that the route refused it.
        QVERIFY(!waitForTask(std::move(popping)));
        QCOMPARE(f.routes.depth(), depth);
    }

    void theViewsShowTheFlow()
    {
        QmlHarness harness(QSize(800, 600));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Navigation\n"
                                   "Navigator { home: Component { Item {} } }"));
        auto* stack = harness.root()->property("stack").value<RouteStack*>();
        QVERIFY(stack);
        FakeClock clock;
        FakePreferencePages pages;
        RoutedProfilePreferencePresenter presenter(*stack, pages, clock);
        FakePreferencePage tab;
        tab.ready = false;
        bool holds = true;
        ProfilePreferenceRequest request;
        request.kind = QStringLiteral("client");
        request.sources = {QStringLiteral("a")};
        request.theme = QStringLiteral("dark");
        request.sourceCheck = [&] { return holds; };
        // Any id gives the same page, which is declared before the task and so outlives it.
        request.pageOf = [&](const QString&) -> WebPageHost* { return &tab; };
        auto done = std::make_shared<bool>(false);
        // The task is held in a local, and the objects it works on are declared above it, so it is
        // destroyed before they are.
        QCoro::Task<> showing = track(presenter.show(std::move(request)), done);

        QTRY_VERIFY(stack->top() && stack->top()->content());
        QQuickItem* loaderView = stack->top()->content();
        QQuickItem* loading = loaderView->findChild<QQuickItem*>(QStringLiteral("profile-preferences-loading"));
        QVERIFY(loading);
        QTRY_VERIFY(loading->isVisible());
        harness.saveScreenshot(QStringLiteral("profile-preferences-loading"));

        // Goes past the 20 s limit in one step. The page has not been ready so far, so the loader
        // must switch from loading to failure.
        clock.advance(20100ms);
        QQuickItem* failure = loaderView->findChild<QQuickItem*>(QStringLiteral("profile-preferences-failure"));
        QTRY_VERIFY(failure->isVisible());
        QVERIFY(loaderView->findChild<QQuickItem*>(QStringLiteral("profile-preferences-retry"))->isVisible());
        harness.saveScreenshot(QStringLiteral("profile-preferences-failed"));

        tab.ready = true;
        QMetaObject::invokeMethod(loaderView->findChild<QQuickItem*>(QStringLiteral("profile-preferences-retry")),
                                  "clicked");
        // Depth 3 is home, loader and picker: the loader stays below while the picker is open.
        QTRY_COMPARE(stack->depth(), 3);
        QTRY_VERIFY(stack->top()->content());
        QQuickItem* pickerView = stack->top()->content();
        auto* list = pickerView->findChild<QQuickItem*>(QStringLiteral("profile-preference-list"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QQuickItem* row = nullptr;
        const auto rowAt = [&](int index) {
            // The item is returned through row, which the lambda captures by reference, so row
            // still holds it after the wait. A list view creates its items when they are needed,
            // so the first calls may give null.
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
            return row;
        };
        QTRY_VERIFY(rowAt(1));
        QCOMPARE(row->objectName(), QStringLiteral("profile-choice-7"));
        QVERIFY(!loaderView->findChild<QQuickItem*>(QStringLiteral("profile-preferences-alert"))->isVisible());
        auto* search = pickerView->findChild<QQuickItem*>(QStringLiteral("profile-client-search"));
        QVERIFY(search && search->isVisible());
        harness.saveScreenshot(QStringLiteral("profile-client-picker"));

        // The text is set on the view's own field, so this covers the path from the search box to
        // the list and the empty message.
        search->setProperty("text", QStringLiteral("zebra"));
        auto* empty = pickerView->findChild<QQuickItem*>(QStringLiteral("profile-preference-empty"));
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(list->property("count").toInt(), 0);
        QCOMPARE(empty->property("text").toString(), QStringLiteral("No matching clients"));

        QMetaObject::invokeMethod(pickerView->findChild<QQuickItem*>(QStringLiteral("profile-preference-close")),
                                  "clicked");
        // Closing without a choice ends the request and takes both picker and loader off the
        // stack, and the page gets no apply script.
        QTRY_VERIFY(*done);
        QTRY_COMPARE(stack->depth(), 1);
        QVERIFY(tab.applied.isEmpty());
    }
};

REGISTER_WEBVIEW_PAGE_TEST(TestProfilePreferencePresenter)
#include "test_profile_preference_presenter.moc"
