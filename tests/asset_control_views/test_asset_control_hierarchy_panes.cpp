// The hierarchy panel, the status filter, the filter menu, the scope heading, the mode switcher,
// the summary and the chips drawn offscreen over a tab's workspace against the simulator: taps go
// through to the workspace, the menu opens with its entries, a name holding image markup shows
// as typed and fetches nothing, and the screen check reads them at every width in every theme.
#include "asset_control_qml_types.h"
#include "asset_control_views_support.h"
#include "asset_control_views_tests.h"

#include "../asset_control/asset_control_client_rig.h"

#include "support/qml/image_probe.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_motion.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"

#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace vantorel {

using testing::QmlHarness;
using testing::waitUntil;

namespace {

// The upper limit for each waitUntil here, 20 seconds. It bounds a wait that would otherwise hang
// and is not a pace that the tests keep to.
constexpr int paneWaitMs = 20000;

// The panes as the browser stacks them: the page header's switcher and heading, the status
// filter, the two bands, and the hierarchy panel filling the rest.
const QByteArray panes = R"(
import QtQuick
import QtQuick.Layouts
import Vantorel.Theme
import Vantorel.AssetControl
Rectangle {
    id: root
    required property AssetControlTabItem tab
    // The browser's column stands in a card on a wide layout.
    color: VN.cardColour
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AssetControlScopeHeading { tab: root.tab; Layout.fillWidth: true }
            AssetControlHierarchyModes { tab: root.tab }
        }
        AssetControlStatusFilter { tab: root.tab }
        AssetControlFleetSummary { tab: root.tab; Layout.fillWidth: true }
        AssetControlActiveFilters { tab: root.tab; Layout.fillWidth: true }
        Rectangle {
            Layout.preferredWidth: Math.min(340, parent.width)
            Layout.fillHeight: true
            radius: 12
            color: VN.cardColour
            AssetControlHierarchyPanel { anchors.fill: parent; tab: root.tab }
        }
    }
}
)";

/// Reduced motion while it lives, so that a screenshot shows every colour and scroll at its end.
struct StillMotion
{
    // The setting belongs to one shared object, so it reaches everything drawn while this lives,
    // not a single harness.
    StillMotion() { AssetControlMotion::shared().setReduced(true); }
    // Writes false instead of the value found on construction, so two of these must not overlap:
    // the first to go would bring motion back for the other.
    ~StillMotion() { AssetControlMotion::shared().setReduced(false); }
};

/// The visible text items below `item` that read `text`.
int drawnTextCount(QQuickItem* item, const QString& text)
{
    // An item in a hidden parent also reports itself as not visible, so a hidden branch counts as
    // 0. Opacity and clipping are not looked at: a text scrolled out of its view still counts.
    if (!item || !item->isVisible())
        return 0;
    // The class is matched by its name, and inherits() also accepts types derived from it. The
    // text property gives back the string as it was set, markup included, so the match is on the
    // whole source string and not on what a rich text would render.
    int found = item->inherits("QQuickText") && item->property("text").toString() == text ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        found += drawnTextCount(child, text);
    return found;
}

} // namespace

// One rig serves the whole run, while each test has its own harness and, through load(), its own
// tab. The harness is a local of the test, so the panes are gone before cleanup() destroys the tab
// they are bound to. A failed QVERIFY only returns from the test, so cleanup() still runs.
class TestAssetControlHierarchyPanes : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;

    // Set by load() and null between tests. It stands after m_rig so that it is destroyed first,
    // since its repository factory reaches into the rig.
    std::unique_ptr<AssetControlTabItem> m_tab;

    // Dereferences m_tab unchecked, so it may be called only after load() has created the tab.
    AssetControlWorkspace& ws() { return *m_tab->workspace(); }

    // True when no load is running and a page is there. The page is asked for because the loading
    // flags may also be down before the first load starts. After a change, pair it with the value
    // expected: on its own it can still be true from the previous load.
    bool settled()
    {
        return !ws().loading() && !ws().listLoading() && !ws().metadataLoading() && !ws().countsLoading()
            && ws().page().has_value();
    }

    /// The panes over a started tab, once its first page and counts are in.
    bool load(QmlHarness& harness)
    {
        AssetControlWorkspaceInputs in;
        // The client is taken from the rig when the factory is called, not here. The lambda holds
        // this, which outlives the tab.
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.clock = &Clock::system();
        m_tab.reset(AssetControlTabItem::create(std::move(in), harness.engine()));
        if (!m_tab)
            return false;
        // The tab's own view stays out of the window: only the panes are drawn.
        m_tab->workspace()->setApplicationState(AppLifecycle::State::resumed);
        // State and visibility are both set before the QML loads, so the panes are created over a
        // tab that is already resumed and visible.
        m_tab->workspace()->setTabVisible(true);
        // Fills the root's required property, without which the component cannot be created. The
        // pointer is a bare one: m_tab stays the owner.
        if (!harness.loadInline(panes, {{"tab", QVariant::fromValue<QObject*>(m_tab.get())}}))
            return false;
        // The frame is waited for only once the data has settled, so that callers look for items
        // after the panes have had a chance to draw that data.
        return waitUntil([&] { return settled(); }, paneWaitMs) && harness.waitForFrame();
    }

    /// load(), inside a theme host in the light theme.
    bool loadThemed(QmlHarness& harness, const testing::ScreenThemes& themes)
    {
        // The order matters: the theme host takes a harness that already has its panes, and themes
        // that are not ready end the call before a tab is built.
        if (!themes.ready() || !load(harness) || !themes.host(harness))
            return false;
        themes.apply(QStringLiteral("light"));
        return true;
    }

    // True once the outer item has grown to the full height of the band inside it. With a band of
    // 40, a pane at 15 gives false and at 40 gives true. The check for a height above 0 keeps a
    // band not yet laid out from passing as 0 >= 0.
    static bool bandOpen(QmlHarness& harness)
    {
        QQuickItem* pane = harness.findVisibleInWindow(QStringLiteral("asset-control-active-filters"));
        QQuickItem* band = harness.findVisibleInWindow(QStringLiteral("asset-control-active-filters-band"));
        return pane && band && band->height() > 0 && pane->height() >= band->height();
    }

    // The key joins type and id, as in "client:1", and also ends the object names of that client's
    // row and expander. Empty when there is no client.
    QString firstClientKey()
    {
        for (const AssetControlScope& scope : ws().scopeNodes())
            if (scope.type() == QLatin1String("client"))
                return scope.key();
        return {};
    }

private slots:
    // The types must be registered before any test loads the inline QML, which imports them by
    // module name.
    void initTestCase()
    {
        testing::registerAssetControlQmlTypes();
        m_rig = std::make_unique<testing::AssetControlClientRig>();
    }
    // Runs before each test, because the rig is shared and a test may change what the simulator
    // answers.
    void init() { m_rig->reset(); }
    void cleanup() { m_tab.reset(); }

    // One continuous journey, where each step starts from the state the last one left: the client
    // scope and the deactivated status are both set when the filters are cleared, so that one tap
    // has two things to undo.
    void tapsGoThroughToTheWorkspace()
    {
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(load(harness));
        const QString client = firstClientKey();
        QVERIFY(!client.isEmpty());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-scope-all")));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-expand-") + client));
        // Checked without a wait: expanding a row has to take effect within the tap, unlike a
        // change of scope, which loads a page.
        QVERIFY(ws().expandedKeys().contains(client));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-scope-") + client));
        QVERIFY(waitUntil([&] { return ws().scope().key() == client && settled(); }, paneWaitMs));
        QVERIFY(harness.waitForFrame());
        QQuickItem* title = harness.findVisibleInWindow(QStringLiteral("asset-control-scope-title"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), ws().scopeLabel());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-crumb-all")));

        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-filter-deactivated")));
        QVERIFY(waitUntil([&] { return ws().status() == AssetControlStatus::deactivated && settled(); }, paneWaitMs));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-active-filter-status")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-clear-filters")));
        // The band grows into place; until it has, its lower part is clipped away.
        QVERIFY(waitUntil([&] { return bandOpen(harness); }, paneWaitMs));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-clear-filters")));
        QVERIFY(waitUntil([&] { return ws().scope() == AssetControlScope::all() && settled(); }, paneWaitMs));
        // Clearing goes back to the active status, not to all statuses.
        QCOMPARE(ws().status(), AssetControlStatus::active);

        QQuickItem* search = harness.findVisibleInWindow(QStringLiteral("asset-control-hierarchy-search"));
        QVERIFY(search);
        // Key events are sent to the window, which passes them to the item with focus, so the
        // search field must have it first.
        search->forceActiveFocus();
        // A QByteArray gives the 7 characters typed; looping over the bare literal would also send
        // its closing null character.
        for (const char key : QByteArray("zz none"))
            QTest::keyClick(harness.window(), key);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-hierarchy-no-match")));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-hierarchy-search-clear")));
        // An empty string and a null one compare equal here, so either counts as cleared.
        QCOMPARE(ws().hierarchyFilter(), QString());

        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-hide-hierarchy")));
        QVERIFY(!ws().viewSettings().hierarchyVisible);
        // Choosing a mode must also bring back the panel that was just hidden, not only switch its
        // presentation.
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-hierarchy-mode-list")));
        QVERIFY(ws().viewSettings().hierarchyVisible);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-drill-crumb-all")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-hierarchy-list")));
        // Read last, so that it covers what the harness gathered during every step above.
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void theFilterMenuOpensWithItsEntries()
    {
        // Declared first and so destroyed last: motion stays reduced until the harness is gone.
        const StillMotion still;
        testing::ScreenThemes themes;
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(loadThemed(harness, themes));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-hierarchy-filter-trigger")));
        QObject* menu = harness.openedPopup(QStringLiteral("asset-control-filter-menu"));
        QVERIFY(menu);
        // Read from the menu alone, so that the same word in the panes behind it cannot stand in
        // for a missing entry.
        const QStringList shown = QmlHarness::shownTexts(menu);
        for (const char* text :
             {"Client status", "Active", "Closed", "Customers and sites", "Show deactivated customers",
              "Show deactivated sites", "Asset subscription status", "All statuses", "Activation ready"})
            QVERIFY2(shown.contains(QLatin1String(text)), text);
        QVERIFY(!shown.contains(QStringLiteral("Update the server to filter hierarchy statuses.")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-control-filter-menu"));
        QQuickItem* all = QmlHarness::shownTextItem(menu, QStringLiteral("All statuses"));
        QVERIFY(harness.tapItem(all));
        QVERIFY(waitUntil([&] { return ws().status() == AssetControlStatus::all && settled(); }, paneWaitMs));
        // The choice must close the menu too. This is waited for on its own, as the closing need
        // not end together with the load.
        QVERIFY(waitUntil([&] { return harness.openPopups().isEmpty(); }, paneWaitMs));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void thePresentationsAreShot()
    {
        const StillMotion still;
        testing::ScreenThemes themes;
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(loadThemed(harness, themes));
        const AssetControlScope* site = nullptr;
        for (const AssetControlScope& scope : ws().scopeNodes())
            if (scope.type() == QLatin1String("site"))
                site = &scope;
        QVERIFY(site);
        auto change = ws().changeScope(*site);
        // The result is held but not read; the outcome is watched through the workspace instead.
        Q_UNUSED(change)
        QVERIFY(waitUntil([&] { return ws().scope().type() == QLatin1String("site") && settled(); }, paneWaitMs));
        // The scope is a site at this point, a level below a client, so the columns have to reach
        // the one numbered 2.
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-hierarchy-mode-columns")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-hierarchy-column-2")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-control-hierarchy-columns"));

        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-hierarchy-mode-categories")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-category-all")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-category-uncategorised")));
        // Shot before the tap below, so the picture shows the categories with none chosen by the
        // test.
        harness.saveScreenshot(QStringLiteral("asset-control-hierarchy-categories"));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-category-uncategorised")));
        QVERIFY(waitUntil([&] { return ws().category() == QLatin1String("uncategorised") && settled(); }, paneWaitMs));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    // The name carries two images, one for each way out: an image provider inside the engine and
    // an HTTP request to a local server. Both are counted and must stay at 0, while the full name
    // must be found as text.
    void aNameHoldingImageMarkupShowsAsTyped()
    {
        QTcpServer server;
        // No port is given, so the system picks a free one, which then goes into the name in place
        // of %1.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            ++connections;
            delete server.nextPendingConnection();
        });
        const QString name =
            QStringLiteral("<img src=\"image://probe/a.png\"><img src=\"http://127.0.0.1:%1/a.png\"> Haulage")
                .arg(server.serverPort());
        QByteArray quoted = name.toUtf8();
        // The name is pasted into a JSON string, so src="image becomes src=\"image; a bare quote
        // would end the string early. Quotes are the only characters in it that need this.
        quoted.replace('"', "\\\"");
        // Must be set before load(), which fetches this answer. It holds a single client with id 1
        // and no sites, so the first scope node is "client:1" and the name has one row in the
        // tree.
        m_rig->sim().control().answerRaw(
            testing::bootstrapPath,
            m_rig->reply(R"("hierarchy_visibility": {"client_statuses": ["0", "1", "2", "3", "4"],
                "show_deactivated_customers": true, "show_deactivated_sites": true},
                "capabilities": {"categories": true, "summary": true, "hierarchy_visibility_v1": true},
                "asset_counts": {"all": 3, "active": 3, "activation_ready": 0, "deactivated": 0},
                "scopes": [{"type": "client", "id": "1", "name": ")"
                         + quoted + R"(", "account_status": "0", "account_status_known": true,
                "asset_counts": {"all": 3, "active": 3, "activation_ready": 0, "deactivated": 0}, "asset_count": 3}])"));
        QmlHarness harness(QSize(1100, 900));
        // The engine takes ownership of the provider, so it is not deleted here and the pointer is
        // good while the harness lives. It is added before the panes load, so that even the first
        // request would be counted.
        auto* probe = new testing::ImageProbe;
        harness.engine().addImageProvider(QStringLiteral("probe"), probe);
        QVERIFY(load(harness));
        QVERIFY(harness.waitForFrame());
        // Only the tree's row shows the name so far, since the client has not been chosen as the
        // scope yet.
        QCOMPARE(drawnTextCount(harness.window()->contentItem(), name), 1);
        auto change = ws().changeScope(ws().scopeNodes().first());
        Q_UNUSED(change)
        QVERIFY(waitUntil([&] { return ws().scope().key() == QLatin1String("client:1") && settled(); }, paneWaitMs));
        QVERIFY(harness.waitForFrame());
        // The tree's row and the heading's title.
        QCOMPARE(drawnTextCount(harness.window()->contentItem(), name), 2);
        // One more frame gives an image load started by the last change time to reach the
        // counters.
        QVERIFY(harness.waitForFrame());
        QCOMPARE(probe->requests.load(), 0);
        QCOMPARE(connections, 0);
        // The handler writes to a local counter, so it is unhooked before the locals go out of
        // scope.
        disconnect(&server, nullptr, this, nullptr);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void thePanesReadWellAtEveryWidth()
    {
        testing::ScreenThemes themes;
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(loadThemed(harness, themes));
        // Opens the client so that the rows beneath it are checked as well.
        ws().setExpanded(firstClientKey(), true);
        QVERIFY(harness.waitForFrame());
        // A tree row's line of totals names customers, sites and a count, which a narrow panel
        // cuts short; so may a long client name.
        const testing::ScreenCheckRules rules{
            QStringLiteral("Asset Control hierarchy"), {QStringLiteral("asset-control-scope-*")}, {}};
        // Returns one line for each finding, so an empty list is a pass. The pattern in the rules
        // goes by object name and so also fits asset-control-scope-title, the heading above the
        // panel.
        const QStringList found = themes.sweep(harness, rules, QStringLiteral("asset-control-hierarchy"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }
};

// Hands the test out as a plain QObject, so the class can stay in this source file; that is also
// why the moc output is included at the end.
std::unique_ptr<QObject> makeAssetControlHierarchyPanesTest()
{
    return std::make_unique<TestAssetControlHierarchyPanes>();
}

} // namespace vantorel

#include "test_asset_control_hierarchy_panes.moc"
