/*
 * Runs the workspace session store against real files in a temporary directory, both by saving
 * snapshots and loading them back and by placing literal JSON where the store looks for it. Qt
 * Test calls init() ahead of each test function and data row, so no case sees files or state left
 * by another. Refusals are checked by passing a step through failure() and comparing the
 * exception's text with the expected message, where an empty text means the step succeeded. The
 * store's operations are coroutine tasks, and wait() takes each to its end before the result is
 * examined.
 */
#include "desktop_test_registry.h"
#include "task_wait.h"

#include "desktop/native_areas.h"
#include "desktop/workspace_format_exception.h"
#include "desktop/workspace_session_store.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace vantorel {

namespace {

// The literal documents below carry this origin and number joined by a bar, as in "...|42".
// Changing either value here makes the store refuse those documents as belonging to another
// account.
const WorkspaceAccount account{QUrl(QStringLiteral("https://fleet.example.test")), 42};

// Takes the task by value and moves it on, because a QCoro::Task cannot be copied; a caller
// holding a named task has to pass it with std::move. An exception thrown inside the task comes
// out of this call, which failure() depends on.
template <typename T>
T wait(QCoro::Task<T> task)
{
    return testing::waitTask(std::move(task));
}

// Writes the same id and title into the tab and into its web entry, since the store refuses an
// entry whose id differs from its tab's. The path is appended straight to the origin, so it has to
// start with a slash: webTab("0", "/a/") is titled "Page 0" and points at the page /a/.
WorkspaceTabSnapshot webTab(const QString& id, const QString& path)
{
    WorkspaceTabSnapshot tab;
    tab.id = id;
    tab.title = QStringLiteral("Page ") + id;
    tab.kind = WorkspaceTabKind::Web;
    tab.web = SavedTabEntry{id, tab.title, QUrl(QStringLiteral("https://fleet.example.test") + path), {}, {}, {}};
    return tab;
}

// Gives the window a layout of one pane that lists every tab. The two must agree, because a tab
// the layout leaves out is refused on load with "Missing workspace tab."
WorkspaceWindowSnapshot window(const QString& id, const QList<WorkspaceTabSnapshot>& tabs)
{
    WorkspaceWindowSnapshot w;
    w.id = id;
    w.tabs = tabs;
    Json list = Json::array();
    for (const WorkspaceTabSnapshot& t : tabs)
        list.push_back(t.id.toStdString());
    // The pane id "p" is deliberately not in the store's own form: loading renames it to "pane-1",
    // which the round-trip test looks for.
    w.layout = Json{{"focused", "p"}, {"root", {{"type", "pane"}, {"id", "p"}, {"tabs", list}}}};
    return w;
}

// Returns the text of a std::exception thrown by the step, or a null string when nothing is
// thrown. QString treats null and empty as equal, so table rows can write "" for a step that must
// succeed.
QString failure(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class WorkspaceSessionStoreTest : public QObject
{
    Q_OBJECT

private slots:
    // Loads a stored document with one tab of every kind, saves the resulting snapshot and expects
    // identical bytes. A member dropped, reordered or formatted differently on either the reading
    // or the writing side shows up as a difference.
    void aFileTheAppWroteReadsAndWritesBackByteForByte()
    {
        QFile fixture(QStringLiteral(":/fixtures/workspace-every-kind.json"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray written = fixture.readAll();
        QTemporaryDir dir;
        // The store gets its directory from a callable, here one that holds a copy of the path
        // string.
        const WorkspaceSessionStore store(standardNativeAreas(), [path = dir.path()] { return path; });
        const QString path = store.filePath(account);
        // filePath() only names the file; its parent directory has to be made before the test can
        // write there itself.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            // The inner block closes the file, and so flushes its buffer, before the store reads
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(written);
        }
        const WorkspaceSessionSnapshot snapshot = wait(store.load(account));
        QSet<QString> kinds;
        for (const WorkspaceWindowSnapshot& w : snapshot.windows)
            for (const WorkspaceTabSnapshot& tab : w.tabs)
                kinds.insert(tab.kindName());
        // The set counts distinct kind names, so this guards the fixture as much as the store: if
        // a kind disappeared from it, the byte comparison below would still pass while covering
        // less.
        QCOMPARE(kinds.size(), 6);
        QCOMPARE(snapshot.recentlyClosed.size(), 1);

        // With the copy gone, the bytes read at the end can only come from save().
        QVERIFY(QFile::remove(path));
        wait(store.save(account, snapshot));
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), written);
    }

    // The directory has to be replaced before the store, whose callable copies the new path.
    // Assigning m_dir destroys the previous QTemporaryDir, which removes the earlier case's files.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<WorkspaceSessionStore>(standardNativeAreas(), [dir = m_dir->path()] { return dir; });
    }

    // An account that has never saved is no error: it loads as a workspace without windows whose
    // active window is already named "primary".
    void missingFileIsEmpty()
    {
        const WorkspaceSessionSnapshot snapshot = wait(m_store->load(account));
        QVERIFY(snapshot.windows.isEmpty());
        QCOMPARE(snapshot.activeWindow, QStringLiteral("primary"));
    }

    // Covers the ordinary round trip, and shows that what comes back is the normalised layout and
    // not the one handed in.
    void saveThenLoadNormalisesLayout()
    {
        WorkspaceSessionSnapshot snapshot;
        snapshot.windows = {window(QStringLiteral("primary"), {webTab("0", "/a/"), webTab("1", "/b/")})};
        wait(m_store->save(account, snapshot));
        const WorkspaceSessionSnapshot loaded = wait(m_store->load(account));
        QCOMPARE(loaded.windows.size(), 1);
        QCOMPARE(loaded.windows[0].tabs.size(), 2);
        QCOMPARE(loaded.windows[0].tabs[1].web->url, QUrl(QStringLiteral("https://fleet.example.test/b/")));
        // The pane was saved as "p"; panes are renumbered from "pane-1".
        QCOMPARE(loaded.windows[0].layout["root"]["id"].get<std::string>(), std::string("pane-1"));
        // No file with ".tmp" added to its name may stay beside the saved one.
        QVERIFY(!QFile::exists(m_store->filePath(account) + ".tmp"));
    }

    // Each row gives counts from which saveRefuses() builds a snapshot that is otherwise
    // acceptable. The last two rows stand on both sides of one limit: 20 recently closed tabs are
    // saved, 21 are refused.
    void saveRefuses_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("tabsPerWindow");
        QTest::addColumn<int>("recentlyClosed");
        QTest::addColumn<QString>("message");
        QTest::newRow("nine windows") << 9 << 1 << 0 << "Invalid workspace list.";
        QTest::newRow("101 tabs in all") << 2 << 51 << 0 << "Invalid workspace windows.";
        QTest::newRow("21 recently closed") << 1 << 1 << 21 << "Invalid workspace list.";
        QTest::newRow("20 recently closed fit") << 1 << 1 << 20 << "";
    }
    void saveRefuses()
    {
        QFETCH(int, windows);
        QFETCH(int, tabsPerWindow);
        QFETCH(int, recentlyClosed);
        QFETCH(QString, message);
        WorkspaceSessionSnapshot snapshot;
        // Runs on across windows so that no tab id repeats: with 2 windows of 51 tabs the second
        // window holds ids 51 to 101. Starting again at 0 would put the same ids in two windows,
        // which load refuses with the very message expected for too many tabs, and the row would
        // no longer prove the limit.
        int next = 0;
        for (int w = 0; w < windows; ++w) {
            QList<WorkspaceTabSnapshot> tabs;
            for (int t = 0; t < tabsPerWindow; ++t, ++next)
                tabs.append(webTab(QString::number(next), "/p/"));
            // Window ids have to differ too, so the first is "primary" and the next ones are
            // "window-1", "window-2" and so on.
            snapshot.windows.append(
                window(w == 0 ? QStringLiteral("primary") : QStringLiteral("window-%1").arg(w), tabs));
        }
        // The "c" prefix keeps these ids apart from the plain numbers of the open tabs.
        for (int i = 0; i < recentlyClosed; ++i)
            snapshot.recentlyClosed.append(webTab(QStringLiteral("c%1").arg(i), "/closed/"));
        QCOMPARE(failure([&] { wait(m_store->save(account, snapshot)); }), message);
    }

    // Rows are whole files, each acceptable but for the one point its name gives. loadRefuses()
    // also checks that the refused bytes stay on disk.
    void loadRefuses_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // The origin is the right one and only the number differs, 7 against 42, so the whole
        // account text has to match.
        QTest::newRow("another account") << QByteArray(
            "{\"version\":1,\"account\":\"https://fleet.example.test|7\",\"workspace\":{\"windows\":[]}}")
                                         << "Workspace account does not match.";
        // The account is right here and only the version is off, yet the refusal has the same text
        // as for a wrong account. The message alone does not tell the two apart.
        QTest::newRow("version 2") << QByteArray(
            "{\"version\":2,\"account\":\"https://fleet.example.test|42\",\"workspace\":{\"windows\":[]}}")
                                   << "Workspace account does not match.";
        // The window holds tabs "0" and "1" while its only pane lists "0", so tab "1" would have
        // no place on screen.
        QTest::newRow("window missing a tab in its layout") << QByteArray(
            "{\"version\":1,\"account\":\"https://"
            "fleet.example.test|42\",\"workspace\":{\"windows\":[{\"id\":\"primary\", "
            "\"tabs\":[{\"id\":\"0\",\"title\":\"A\",\"kind\":\"map\"},{\"id\":\"1\",\"title\":\"B\",\"kind\":\"map\"}]"
            ", \"layout\":{\"focused\":\"p\",\"root\":{\"type\":\"pane\",\"id\":\"p\",\"tabs\":[\"0\"]}}}]}}")
                                                            << "Missing workspace tab.";
        // A history tab must carry its request, unlike a map tab, which loads without one in
        // mapTabWithoutRequestReads().
        QTest::newRow("history tab without its request") << QByteArray(
            "{\"version\":1,\"account\":\"https://"
            "fleet.example.test|42\",\"workspace\":{\"windows\":[{\"id\":\"primary\", "
            "\"tabs\":[{\"id\":\"0\",\"title\":\"A\",\"kind\":\"history\"}], "
            "\"layout\":{\"focused\":\"p\",\"root\":{\"type\":\"pane\",\"id\":\"p\",\"tabs\":[\"0\"]}}}]}}")
                                                         << "Invalid workspace object.";
        // Ids, titles and layout agree; only the host of the page differs from the account's
        // origin.
        QTest::newRow("web tab off the origin") << QByteArray(
            "{\"version\":1,\"account\":\"https://"
            "fleet.example.test|42\",\"workspace\":{\"windows\":[{\"id\":\"primary\", "
            "\"tabs\":[{\"id\":\"0\",\"title\":\"A\",\"kind\":\"web\",\"web\":{\"id\":\"0\",\"title\":\"A\",\"url\":"
            "\"https://evil.test/a/\"}}], "
            "\"layout\":{\"focused\":\"p\",\"root\":{\"type\":\"pane\",\"id\":\"p\",\"tabs\":[\"0\"]}}}]}}")
                                                << "Unsafe workspace page address.";
    }
    // Rows hold just the tab object, which loadRefusesAnAreaTab() sets into a full document. Every
    // tab needs the id "0", because that is the id the surrounding layout lists.
    void loadRefusesAnAreaTab_data()
    {
        QTest::addColumn<QByteArray>("tab");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("message");
        QTest::newRow("an area's tab without its request")
            << QByteArray(R"({"id":"0","title":"A","kind":"assetControl"})") << true << "Invalid workspace object.";
        // The kind's name is not the key under which this area's request is stored, so the member
        // is not recognised and the tab is refused just as if it had no request.
        QTest::newRow("its request under the kind's name, not the area's member")
            << QByteArray(R"({"id":"0","title":"A","kind":"assetControl","assetControl":{"scope_type":"all"}})") << true
            << "Invalid workspace object.";
        // The capital P is what is wrong. The message speaks of the section, which shows that the
        // request was found and read before it was turned down.
        QTest::newRow("a request the area refuses")
            << QByteArray(R"({"id":"0","title":"A","kind":"maintenance","maintenance":{"section":"Parts"}})") << true
            << "Invalid maintenance section.";
        // Here the section is in lower case, and the kind itself is unknown because the store is
        // built with no areas at all.
        QTest::newRow("an area the store was not given")
            << QByteArray(R"({"id":"0","title":"A","kind":"maintenance","maintenance":{"section":"parts"}})") << false
            << "Unknown workspace tab kind.";
    }
    void loadRefusesAnAreaTab()
    {
        QFETCH(QByteArray, tab);
        QFETCH(bool, registered);
        QFETCH(QString, message);
        writeFile("{\"version\":1,\"account\":\"https://fleet.example.test|42\",\"workspace\":{\"windows\":[{"
                  "\"id\":\"primary\",\"tabs\":["
                  + tab
                  + "],\"layout\":{\"focused\":\"p\",\"root\":{\"type\":\"pane\",\"id\":\"p\",\"tabs\":[\"0\"]}}}]}}");
        const NativeAreas none;
        // A second store on the same directory as m_store. Both derive the same path from the
        // account, so the file written through m_store is the one this store loads; only the set
        // of areas differs between rows.
        const WorkspaceSessionStore store(registered ? standardNativeAreas() : none,
                                          [dir = m_dir->path()] { return dir; });
        QCOMPARE(failure([&] { wait(store.load(account)); }), message);
    }

    // Starts two saves and a load without waiting in between, and expects the outcome of running
    // them one after another in the order they were started.
    void savesAndLoadsOfOneAccountRunInTheirTurn()
    {
        WorkspaceSessionSnapshot first;
        first.windows = {window(QStringLiteral("primary"), {webTab("0", "/a/")})};
        WorkspaceSessionSnapshot second;
        second.windows = {window(QStringLiteral("primary"), {webTab("0", "/b/"), webTab("1", "/c/")})};
        // All three start before any of them is waited for.
        QCoro::Task<> saveFirst = m_store->save(account, first);
        QCoro::Task<> saveSecond = m_store->save(account, second);
        QCoro::Task<WorkspaceSessionSnapshot> reading = m_store->load(account);
        // The load was started last but is waited for first, so nothing but the store's own
        // ordering can make it see the second save. An early read would give no window, or one tab
        // on /a/, in place of two tabs starting with /b/.
        const WorkspaceSessionSnapshot read = wait(std::move(reading));
        // The saves are still taken to their end, so an error in either comes out here.
        wait(std::move(saveFirst));
        wait(std::move(saveSecond));
        QCOMPARE(read.windows.size(), 1);
        QCOMPARE(read.windows[0].tabs.size(), 2);
        QCOMPARE(read.windows[0].tabs[0].web->url, QUrl(QStringLiteral("https://fleet.example.test/b/")));
        // Reads once more after everything has finished: had the first save landed late, it would
        // have replaced the second and left one tab.
        QCOMPARE(wait(m_store->load(account)).windows[0].tabs.size(), 2);
    }

    void loadChecksEveryRule_data()
    {
        // Each row changes one thing in a document of one window with the web tab "0" on /a/.
        using Change = std::function<void(Json & workspace)>;
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("message");
        // The explicit Json& return type matters: a deduced one would return a copy, and the rows
        // would then change that copy and leave the document as it was.
        const auto tab0 = [](Json& w) -> Json& { return w["windows"][0]["tabs"][0]; };
        // The value is captured by copy because the change runs later, in the test function, when
        // this function's locals are gone.
        const auto geometry = [](Json g) { return Change([g](Json& w) { w["windows"][0]["geometry"] = g; }); };
        // Each number sits on a bound that still counts as inside: x at its lowest, y at its
        // highest, width at its lowest and height at its highest. The rows after it go half a unit
        // beyond, such as 99.5 against 100, so rounding to whole numbers before the check would
        // let that width through.
        const Json inside{{"x", -100000}, {"y", 100000}, {"width", 100}, {"height", 20000}};
        QTest::newRow("geometry on its bounds") << geometry(inside) << "";
        QTest::newRow("geometry 99.5 wide")
            << geometry({{"x", 0}, {"y", 0}, {"width", 99.5}, {"height", 300}}) << "Invalid workspace window bounds.";
        QTest::newRow("geometry at x 100000.5")
            << geometry({{"x", 100000.5}, {"y", 0}, {"width", 400}, {"height", 300}})
            << "Invalid workspace window bounds.";
        QTest::newRow("geometry 20000.5 high") << geometry({{"x", 0}, {"y", 0}, {"width", 400}, {"height", 20000.5}})
                                               << "Invalid workspace window bounds.";
        // The text "0" is not converted to a number.
        QTest::newRow("geometry with a text")
            << geometry({{"x", "0"}, {"y", 0}, {"width", 400}, {"height", 300}}) << "Invalid workspace window bounds.";
        QTest::newRow("geometry without a height")
            << geometry({{"x", 0}, {"y", 0}, {"width", 400}}) << "Invalid workspace window bounds.";
        // A value of the wrong type is refused as an object before its bounds are considered,
        // hence the other message.
        QTest::newRow("geometry not an object") << geometry(Json::array()) << "Invalid workspace object.";
        // The copied window gets its own id, which leaves the shared tab "0" as the only conflict.
        QTest::newRow("the same tab in two windows")
            << Change([](Json& w) { w["windows"].push_back(w["windows"][0]), w["windows"][1]["id"] = "window-1"; })
            << "Invalid workspace windows.";
        // The copy keeps the id "primary". Its tab is renamed in all three places that must agree,
        // namely the tab, its web entry and the layout, so that only the window id is repeated.
        QTest::newRow("a window id twice") << Change([](Json& w) {
            Json other = w["windows"][0];
            other["tabs"][0]["id"] = "1";
            other["tabs"][0]["web"]["id"] = "1";
            other["layout"]["root"]["tabs"] = Json::array({"1"});
            w["windows"].push_back(other);
        }) << "Invalid workspace windows.";
        // Repeating a tab inside one window has its own message, unlike repeating it across two
        // windows.
        QTest::newRow("a tab twice in one window")
            << Change([](Json& w) { w["windows"][0]["tabs"].push_back(w["windows"][0]["tabs"][0]); })
            << "Duplicate workspace tab.";
        // The check between layout and tabs works one way only: a layout may name a tab the window
        // lacks, but a window may not hold a tab the layout lacks.
        QTest::newRow("a layout tab the window does not hold")
            << Change([](Json& w) { w["windows"][0]["layout"]["root"]["tabs"].push_back("zz"); }) << "";
        QTest::newRow("a window without tabs and an empty layout") << Change([](Json& w) {
            w["windows"][0]["tabs"] = Json::array();
            w["windows"][0]["layout"]["root"]["tabs"] = Json::array();
        }) << "";
        QTest::newRow("a layout that is not an object")
            << Change([](Json& w) { w["windows"][0]["layout"] = "pane"; }) << "Invalid workspace object.";
        // Both halves reuse the valid pane, so the split is well formed apart from its ratio; 0.3
        // is accepted in loadNormalisesEveryLayout().
        QTest::newRow("a layout with a bad ratio") << Change([](Json& w) {
            Json pane = w["windows"][0]["layout"]["root"];
            w["windows"][0]["layout"]["root"] =
                Json{{"type", "split"}, {"axis", "vertical"}, {"ratio", 0.9}, {"first", pane}, {"second", pane}};
        }) << "Invalid workspace split ratio.";
        // An absent window list is an error and is not read as an empty workspace. By contrast,
        // the base document leaves out "active_window" and "recently_closed" and still loads.
        QTest::newRow("windows missing") << Change([](Json& w) { w.erase("windows"); }) << "Invalid workspace list.";
        QTest::newRow("a window's tabs missing")
            << Change([](Json& w) { w["windows"][0].erase("tabs"); }) << "Invalid workspace list.";
        QTest::newRow("recently closed not a list")
            << Change([](Json& w) { w["recently_closed"] = Json::object(); }) << "Invalid workspace list.";
        // A web entry under an id other than its tab's is refused with the same text as a page off
        // the origin.
        QTest::newRow("a web entry under another id")
            << Change([tab0](Json& w) { tab0(w)["web"]["id"] = "9"; }) << "Unsafe workspace page address.";
        // 512 characters is the longest title that loads, and the next row adds one more.
        QTest::newRow("a title of 512") << Change([tab0](Json& w) { tab0(w)["title"] = std::string(512, 't'); }) << "";
        QTest::newRow("a title of 513") << Change([tab0](Json& w) { tab0(w)["title"] = std::string(513, 't'); })
                                        << "Invalid workspace text.";
        QTest::newRow("a title of spaces")
            << Change([tab0](Json& w) { tab0(w)["title"] = "   "; }) << "Invalid workspace text.";
        // The line feed is not trimmed away; it makes the whole title invalid.
        QTest::newRow("a title ending in a line feed")
            << Change([tab0](Json& w) { tab0(w)["title"] = "Fleet\n"; }) << "Invalid workspace text.";
        // The long id also no longer matches the web entry or the layout. Expecting the text
        // message pins down that length is checked before those relations.
        QTest::newRow("a tab id of 129") << Change([tab0](Json& w) { tab0(w)["id"] = std::string(129, '1'); })
                                         << "Invalid workspace text.";
        // The 128 letters name no window of the document, and it loads all the same: the active
        // window is checked as text, not looked up.
        QTest::newRow("an active window of 128")
            << Change([](Json& w) { w["active_window"] = std::string(128, 'w'); }) << "";
        QTest::newRow("an active window of 129")
            << Change([](Json& w) { w["active_window"] = std::string(129, 'w'); }) << "Invalid workspace text.";
        QTest::newRow("a window id with a carriage return")
            << Change([](Json& w) { w["windows"][0]["id"] = "primary\r"; }) << "Invalid workspace text.";
        // Length is judged before the kind is looked up: 17 letters give the text message, while
        // the short but unknown "radio" below gives the kind message.
        QTest::newRow("a kind of 17") << Change([tab0](Json& w) { tab0(w)["kind"] = std::string(17, 'k'); })
                                      << "Invalid workspace text.";
        QTest::newRow("a kind no tab has")
            << Change([tab0](Json& w) { tab0(w)["kind"] = "radio"; }) << "Unknown workspace tab kind.";
    }
    void loadChecksEveryRule()
    {
        using Change = std::function<void(Json & workspace)>;
        // QFETCH compares the requested type with the column's, so the alias has to name the same
        // type here as in the data function.
        QFETCH(Change, change);
        QFETCH(QString, message);
        // The valid starting point for every row. The id "0" has to be the same in the tab, its
        // web entry and the pane, so a row that means to test one rule must keep the other places
        // in step.
        Json workspace{
            {"windows",
             Json::array(
                 {{{"id", "primary"},
                   {"tabs",
                    Json::array({{{"id", "0"},
                                  {"title", "A"},
                                  {"kind", "web"},
                                  {"web", {{"id", "0"}, {"title", "A"}, {"url", "https://fleet.example.test/a/"}}}}})},
                   {"layout", {{"focused", "p"}, {"root", {{"type", "pane"}, {"id", "p"}, {"tabs", {"0"}}}}}}}})}};
        change(workspace);
        const QByteArray file =
            encodeJson(Json{{"version", 1}, {"account", "https://fleet.example.test|42"}, {"workspace", workspace}});
        writeFile(file);
        QCOMPARE(failure([&] { wait(m_store->load(account)); }), message);
        // Checked for accepted rows as well as refused ones: loading normalises the layout in
        // memory but must not write it back.
        QFile kept(m_store->filePath(account));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), file);
    }

    // Traces one nested layout through normalisation. The pane "gone" holds only the unknown tab
    // "x" and is dropped, so its split gives way to "left"; the panes that remain are numbered in
    // order, "left" as "pane-1" and "right" as "pane-2".
    void loadNormalisesEveryLayout()
    {
        // A split whose first child keeps no tab of the window collapses; the focused pane is renumbered.
        writeFile(
            R"({"version":1,"account":"https://fleet.example.test|42","workspace":{"windows":[{"id":"primary",)"
            R"("tabs":[{"id":"0","title":"A","kind":"map"},{"id":"1","title":"B","kind":"map"}],)"
            R"("layout":{"focused":"right","root":{"type":"split","axis":"horizontal","ratio":0.3,)"
            R"("first":{"type":"split","axis":"vertical","ratio":0.5,)"
            R"("first":{"type":"pane","id":"gone","tabs":["x"]},"second":{"type":"pane","id":"left","tabs":["0"]}},)"
            R"("second":{"type":"pane","id":"right","tabs":["1"],"selected":"1"}}}}]}})");
        const WorkspaceSessionSnapshot loaded = wait(m_store->load(account));
        const Json& layout = loaded.windows[0].layout;
        // The focus was on "right" and has to follow that pane to its new name.
        QCOMPARE(QString::fromStdString(layout["focused"].get<std::string>()), QStringLiteral("pane-2"));
        QCOMPARE(QString::fromStdString(layout["root"]["type"].get<std::string>()), QStringLiteral("split"));
        // The outer split keeps its ratio of 0.3; the 0.5 went away with the collapsed inner
        // split.
        QCOMPARE(layout["root"]["ratio"].get<double>(), 0.3);
        QCOMPARE(QString::fromStdString(layout["root"]["first"]["id"].get<std::string>()), QStringLiteral("pane-1"));
        QVERIFY(layout["root"]["first"]["tabs"] == Json::array({"0"}));
        // The file gave this pane no selected tab, so loading filled in its only one.
        QVERIFY(layout["root"]["first"]["selected"] == Json("0"));
    }

    void loadRefuses()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        writeFile(file);
        QCOMPARE(failure([&] { wait(m_store->load(account)); }), message);
        // A refused file is left as it was.
        QFile kept(m_store->filePath(account));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), file);
    }

    // Places a document exactly on the size limit and then one byte over it.
    void loadSizeLimit()
    {
        QByteArray document =
            "{\"version\":1,\"account\":\"https://fleet.example.test|42\",\"workspace\":{\"windows\":[]}}";
        // Spaces after the closing brace are valid JSON, so padding changes the size and nothing
        // else. The refusal below is therefore about size and not about syntax.
        const qsizetype room = WorkspaceSessionStore::maxFileBytes - document.size();
        document.append(QByteArray(room, ' '));
        writeFile(document);
        QCOMPARE(failure([&] { wait(m_store->load(account)); }), QString());
        writeFile(document + ' ');
        QCOMPARE(failure([&] { wait(m_store->load(account)); }), QStringLiteral("Workspace is too large."));
    }

    // A map tab may come without a request. It loads with an empty optional, which code reading
    // the snapshot has to check before use.
    void mapTabWithoutRequestReads()
    {
        writeFile("{\"version\":1,\"account\":\"https://"
                  "fleet.example.test|42\",\"workspace\":{\"windows\":[{\"id\":\"primary\", "
                  "\"tabs\":[{\"id\":\"0\",\"title\":\"Live Map\",\"kind\":\"map\"}], "
                  "\"layout\":{\"focused\":\"p\",\"root\":{\"type\":\"pane\",\"id\":\"p\",\"tabs\":[\"0\"]}}}]}}");
        const WorkspaceSessionSnapshot loaded = wait(m_store->load(account));
        QCOMPARE(loaded.windows[0].tabs[0].kind, WorkspaceTabKind::Map);
        QVERIFY(!loaded.windows[0].tabs[0].map.has_value());
    }

    // filePath() itself throws for an account it cannot accept, so no task has to be waited for
    // here.
    void invalidAccountHasNoFile()
    {
        QCOMPARE(failure([&] {
                     m_store->filePath(WorkspaceAccount{account.origin, 0});
                 }),
                 QStringLiteral("Invalid workspace account."));
        // The number is positive in this case; the origin is plain http, where the valid account
        // has https.
        QCOMPARE(failure([&] {
                     m_store->filePath(WorkspaceAccount{QUrl(QStringLiteral("http://h.test")), 3});
                 }),
                 QStringLiteral("Invalid workspace account."));
    }

    // A file as the store wrote it before it was built on the account documents: it is found
    // under the same name, read whole, and written back with the same members and values.
    void readsAndRewritesAFileOfTheEarlierStore()
    {
        // The final comparison is by bytes, so the literal has to follow the store's output
        // exactly: members in alphabetical order, no spaces, and whole coordinates written with a
        // decimal as in 800.0.
        const QByteArray earlier =
            "{\"account\":\"https://fleet.example.test|42\",\"version\":1,\"workspace\":{\"active_window\":"
            "\"primary\",\"recently_closed\":[{\"id\":\"c0\",\"kind\":\"web\",\"title\":\"Page c0\",\"web\":{"
            "\"id\":\"c0\",\"title\":\"Page c0\",\"url\":\"https://fleet.example.test/closed/\"}}],\"windows\":[{"
            "\"geometry\":{\"height\":600.5,\"width\":800.0,\"x\":10.0,\"y\":20.0},\"id\":\"primary\",\"layout\":{"
            "\"focused\":\"pane-1\",\"root\":{\"id\":\"pane-1\",\"selected\":\"0\",\"tabs\":[\"0\",\"1\"],\"type\":"
            "\"pane\"}},\"tabs\":[{\"id\":\"0\",\"kind\":\"web\",\"title\":\"Page 0\",\"web\":{\"id\":\"0\","
            "\"title\":\"Page 0\",\"url\":\"https://fleet.example.test/a/?q=1\"}},{\"id\":\"1\",\"kind\":\"web\","
            "\"title\":\"Page 1\",\"web\":{\"id\":\"1\",\"title\":\"Page 1\",\"url\":"
            "\"https://fleet.example.test/b/\"}}]}]}}";
        // The name is spelled out and not computed, so that any change in how names are derived
        // fails here. With such a change, sessions already on disk would no longer be found.
        const QString earlierName =
            QStringLiteral("workspaces/806236da5ea5ca090a119526ce0f127e015f55e872389dd383c2dfa098e59357.json");
        const QString path = QDir(m_dir->path()).filePath(earlierName);
        QCOMPARE(m_store->filePath(account), path);
        // The namespace the signed-in account hands over names the same file.
        QCOMPARE(
            m_store->filePath(WorkspaceAccount{account.origin, 42, QStringLiteral("https://fleet.example.test|42")}),
            path);
        // writeFile() asks the store for its path, which the comparison above has just tied to the
        // expected name.
        writeFile(earlier);

        const WorkspaceSessionSnapshot loaded = wait(m_store->load(account));
        QCOMPARE(loaded.windows.size(), 1);
        QCOMPARE(loaded.windows[0].tabs.size(), 2);
        QCOMPARE(loaded.windows[0].tabs[0].web->url, QUrl(QStringLiteral("https://fleet.example.test/a/?q=1")));
        // The rectangle is built as x, y, width, height, while the file lists the members
        // alphabetically; the half unit of the height survives.
        QCOMPARE(loaded.windows[0].geometry, std::optional<QRectF>(QRectF(10, 20, 800, 600.5)));
        QCOMPARE(loaded.recentlyClosed.size(), 1);
        QCOMPARE(loaded.activeWindow, QStringLiteral("primary"));

        wait(m_store->save(account, loaded));
        QFile rewritten(path);
        QVERIFY(rewritten.open(QIODevice::ReadOnly));
        QCOMPARE(rewritten.readAll(), earlier);
        // The directory holds this one file and nothing else, so the save neither left a temporary
        // file nor wrote under a second name.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    // The namespace says 7 while the account number is 42. The store refuses the mismatch and
    // follows neither of the two.
    void anAccountWhoseNamespaceNamesAnotherFileHasNone()
    {
        QCOMPARE(
            failure([&] {
                m_store->filePath(WorkspaceAccount{account.origin, 42, QStringLiteral("https://fleet.example.test|7")});
            }),
            QStringLiteral("Invalid workspace account."));
    }

private:
    // Puts raw bytes where m_store will look, creating the directory first. Truncating lets a test
    // write twice, as loadSizeLimit() does, and the file is closed on return, so the bytes are on
    // disk before any load.
    void writeFile(const QByteArray& bytes)
    {
        const QString path = m_store->filePath(account);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Declared before the store so that it is destroyed after it: the directory outlives the store
    // that works in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WorkspaceSessionStore> m_store;
};

// An object at namespace scope, so it is constructed before main() goes through the registered
// tests.
static testing::RegisterDesktopTest<WorkspaceSessionStoreTest> registerStore;

} // namespace vantorel

#include "test_workspace_session_store.moc"
