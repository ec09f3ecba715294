// The browser's header and toolbars, headless: the faces of the sort and category menus, the
// loaded-assets line, when the view actions turn to icons, the more menu's entries, the view
// switches and the search field's limit.
#include "asset_control_views_support.h"
#include "asset_control_views_tests.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_motion.h"
#include "asset_control/ui/asset_control_toolbar_state.h"
#include "core/clock.h"

#include <QTest>
#include <QVariantMap>

namespace vantorel {

using testing::idleWorkspace;

namespace {

// Asks AssetControlToolbarState what it would show, without drawing anything. The label rules are
// static functions fed from data tables; the rest needs a state that is first given an idle
// workspace and, where the layout matters, a width class through setWide. Menus come back as lists
// of maps, which are reduced to one member per entry so that content and order are compared
// together. The state gets a bare pointer to the workspace, so each test declares the workspace
// first and it is destroyed last.
QStringList valuesOf(const QVariantList& entries, const QString& member = QStringLiteral("value"))
{
    QStringList values;
    // A bool becomes the text true or false, which lets a test read the enabled member this way.
    // An entry without the member gives an empty string, so places in the result still match
    // places in the menu.
    for (const QVariant& entry : entries)
        values.append(entry.toMap().value(member).toString());
    return values;
}

} // namespace

class TestAssetControlToolbar : public QObject
{
    Q_OBJECT

private slots:
    // The text scale lives in a shared object. Without this, the 1.5 of the last compactActions
    // row would stay on for the tests after it.
    void cleanup() { AssetControlMotion::shared().setTextScale(1); }

    // A leading minus means descending and turns A–Z into Z–A, so -device gives Tracker Z–A. Keys
    // match exactly: a second minus, a capital letter or an unknown word falls back to the plain
    // Sort.
    void sortLabels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("the first") << "reference"
                                   << "Reference A–Z";
        QTest::newRow("descending") << "-device"
                                    << "Tracker Z–A";
        QTest::newRow("the last") << "-status"
                                  << "Subscription Z–A";
        QTest::newRow("an unknown key") << "speed"
                                        << "Sort";
        QTest::newRow("two signs") << "--name"
                                   << "Sort";
        QTest::newRow("another case") << "Name"
                                      << "Sort";
    }
    void sortLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(AssetControlToolbarState::sortLabelOf(key), label);
    }
    // No workspace is set, as the list does not depend on one.
    void theSortMenuListsFourteenKeys()
    {
        AssetControlToolbarState toolbar;
        const QStringList keys = valuesOf(toolbar.sortEntries());
        QCOMPARE(keys.size(), 14);
        QCOMPARE(keys.first(), QStringLiteral("reference"));
        QCOMPARE(keys.last(), QStringLiteral("-status"));
        // Ties the menu to sortLabelOf: a key added to the menu without a label of its own would
        // show as Sort, and the message names that key.
        for (const QString& key : keys)
            QVERIFY2(AssetControlToolbarState::sortLabelOf(key) != QLatin1String("Sort"), qPrintable(key));
    }

    // The words all and uncategorised have fixed labels though no listed category has such an id.
    // Anything else is an id to look up, and one that is not found gives the neutral Category.
    void categoryLabels_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("label");
        QTest::newRow("every category") << "all" << true << "All categories";
        QTest::newRow("none") << "uncategorised" << true << "Uncategorised";
        QTest::newRow("a loaded category") << "7" << true << "Trailers";
        QTest::newRow("a category not loaded") << "9" << true << "Category";
        QTest::newRow("before the categories arrive") << "7" << false << "Category";
    }
    void categoryLabels()
    {
        QFETCH(QString, category);
        QFETCH(bool, loaded);
        QFETCH(QString, label);
        // Left unset when loaded is false, which is not the same as a list lacking the id; both
        // cases must end in a label.
        std::optional<AssetControlCategories> categories;
        if (loaded) {
            categories.emplace();
            // The label is the name alone: 7 gives Trailers, without the 3.
            categories->items = {AssetControlCategory{QStringLiteral("7"), QStringLiteral("Trailers"), 3},
                                 AssetControlCategory{QStringLiteral("77"), QStringLiteral("Utes"), std::nullopt}};
        }
        QCOMPARE(AssetControlToolbarState::categoryLabelOf(category, categories), label);
    }

    // A known total adds the "of" part and more adds the ending, each on its own. Zero is still a
    // known total, so it reads 0 of 0 loaded, while a missing total leaves just the loaded number.
    void loadedLine_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<std::optional<qint64>>("matching");
        QTest::addColumn<bool>("more");
        QTest::addColumn<QString>("text");
        // The optional is spelled out because Qt Test wants a cell of exactly the column's type; a
        // bare 213 would be an int.
        QTest::newRow("a first page of more")
            << 50 << std::optional<qint64>(213) << true << "50 of 213 loaded · more available";
        QTest::newRow("all of them") << 3 << std::optional<qint64>(3) << false << "3 of 3 loaded";
        QTest::newRow("no total sent") << 50 << std::optional<qint64>() << true << "50 loaded · more available";
        QTest::newRow("an empty page") << 0 << std::optional<qint64>(0) << false << "0 of 0 loaded";
    }
    void loadedLine()
    {
        QFETCH(int, loaded);
        QFETCH(std::optional<qint64>, matching);
        QFETCH(bool, more);
        QFETCH(QString, text);
        QCOMPARE(AssetControlToolbarState::loadedTextOf(loaded, matching, more), text);
    }
    // The idle workspace gives no total, hence 0 loaded and not 0 of 0 loaded. With no rows, "all
    // are selected" would be true in a trivial way, so the tick has to be off as well as disabled.
    void anEmptyPageCannotBeTicked()
    {
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlToolbarState toolbar;
        toolbar.setWorkspace(workspace.get());
        QCOMPARE(toolbar.loadedText(), QStringLiteral("0 loaded"));
        QVERIFY(!toolbar.loadedTicked());
        QVERIFY(!toolbar.loadedTickEnabled());
    }

    // The limit is 900 times the text scale, and the limit itself is not compact: at 1.5 it is
    // 1350, so 1349 shows icons and 1350 does not.
    void compactActions_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("899 at 1") << 1.0 << 899.0 << true;
        QTest::newRow("900 at 1") << 1.0 << 900.0 << false;
        QTest::newRow("1349 at 1.5") << 1.5 << 1349.0 << true;
        QTest::newRow("1350 at 1.5") << 1.5 << 1350.0 << false;
    }
    void compactActions()
    {
        QFETCH(double, scale);
        QFETCH(double, width);
        QFETCH(bool, compact);
        // Goes through the shared object, since compactActions is given only the width.
        AssetControlMotion::shared().setTextScale(scale);
        AssetControlToolbarState toolbar;
        QCOMPARE(toolbar.compactActions(width), compact);
    }

    // The wide layout adds its two entries at the end, so refresh and web keep places 0 and 1 in
    // both rows and can be read by index.
    void theMoreMenuFollowsTheLayout_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("narrow") << false << QStringList{"refresh", "web"};
        QTest::newRow("wide") << true << QStringList{"refresh", "web", "hierarchy", "keys"};
    }
    void theMoreMenuFollowsTheLayout()
    {
        QFETCH(bool, wide);
        QFETCH(QStringList, values);
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlToolbarState toolbar;
        toolbar.setWorkspace(workspace.get());
        toolbar.setWide(wide);
        const QVariantList entries = toolbar.moreEntries(false);
        QCOMPARE(valuesOf(entries), values);
        // A workspace that has not loaded yet cannot be refreshed; the web page opens.
        QCOMPARE(entries.at(0).toMap().value(QStringLiteral("enabled")).toBool(), false);
        QCOMPARE(entries.at(1).toMap().value(QStringLiteral("enabled")).toBool(), true);
        // Only the argument differs from the call above, so it alone turns the web entry off.
        QCOMPARE(valuesOf(toolbar.moreEntries(true), QStringLiteral("enabled")).at(1), QStringLiteral("false"));
    }
    // The label names the action, not the present state: a visible hierarchy offers Hide. The
    // entry is at place 2 in the wide layout only; the narrow menu has two entries and reading
    // place 2 would be out of range.
    void theHierarchyEntrySaysWhatItWillDo()
    {
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlToolbarState toolbar;
        toolbar.setWorkspace(workspace.get());
        toolbar.setWide(true);
        QCOMPARE(valuesOf(toolbar.moreEntries(false), QStringLiteral("label")).at(2), QStringLiteral("Hide hierarchy"));
        // The choice is written through to the workspace's view settings, and the next call to
        // moreEntries builds its label from the new value.
        toolbar.setHierarchyVisible(false);
        QVERIFY(!workspace->viewSettings().hierarchyVisible);
        QCOMPARE(valuesOf(toolbar.moreEntries(false), QStringLiteral("label")).at(2), QStringLiteral("Show hierarchy"));
    }

    // One walk through the switches, each step starting from the state the last one left, so the
    // order of the calls matters.
    void theTableHidesTheInspectorAndCardsLeaveItHidden()
    {
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlToolbarState toolbar;
        toolbar.setWorkspace(workspace.get());
        toolbar.setWide(true);
        QVERIFY(toolbar.showInspector());
        QVERIFY(toolbar.densityShown());
        toolbar.setTableView(true);
        QVERIFY(toolbar.tableView());
        QVERIFY(!toolbar.showInspector());
        // The table sorts by its own column heads and has its own density.
        QVERIFY(!toolbar.densityShown());
        // Going to the table hides the inspector, but coming back does not restore it; it takes
        // the toggle below to show it again.
        toolbar.setTableView(false);
        QVERIFY(!toolbar.tableView());
        QVERIFY(!toolbar.showInspector());
        toolbar.toggleInspector();
        QVERIFY(toolbar.showInspector());
        // Narrow layouts keep the density with the table.
        toolbar.setTableView(true);
        toolbar.setWide(false);
        QVERIFY(toolbar.densityShown());
    }

    // Text that is too long is cut, not refused: 121 letters go in and the first 120 arrive.
    void theSearchTakesAtMost120Characters()
    {
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlToolbarState toolbar;
        toolbar.setWorkspace(workspace.get());
        toolbar.search(QString(121, u'a'));
        // Read straight after the call, so the text must reach the workspace without a delay.
        QCOMPARE(workspace->searchText(), QString(120, u'a'));
        toolbar.clearSearch();
        QCOMPARE(workspace->searchText(), QString());
    }
};

// Hands main a new test object that the caller owns.
std::unique_ptr<QObject> makeAssetControlToolbarTest()
{
    return std::make_unique<TestAssetControlToolbar>();
}

} // namespace vantorel

#include "test_asset_control_toolbar.moc"
