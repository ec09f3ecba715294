// The live map's controls as a person uses them: the screen's own view, offscreen, over a map tab
// signed in to the platform simulator. Every wait is on a condition.

#include "asset_control/native_asset_control_api.h"
#include "core/clock.h"
#include "core/isolated_text.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/controls/map_controls_state.h"
#include "live_map/details/asset_details_controller.h"
#include "live_map/canvas/map_view.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/controls/map_screen_controls.h"
#include "live_map/fleet/map_assignment_picker.h"
#include "live_map/fleet/map_fleet_stats_panel.h"
#include "live_map/fleet/map_fleet_tree_view.h"
#include "live_map/fleet/map_watchlist_rule.h"
#include "live_map/fleet_panel/fleet_asset_list_model.h"
#include "live_map/fleet_panel/fleet_asset_menu.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/screen/live_map_workspace.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/tools/native_map_tools.h"
#include "navigation/frame_source.h"
#include "support/qml/live_map_screen_qml.h"
#include "support/qml/qml_harness.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include "sim/fleet.h"
#include "sim/platform_simulator.h"
#include "sim/sim_control.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick>

#include <algorithm>
#include <memory>

// Qt's QML module tooling generates one such function per module, named after the module's URI
// with its dots turned into underscores. They are declared by hand, at file scope: inside the
// unnamed namespace below they would be different functions, and the calls in initTestCase would
// not link.
void qml_register_types_Vantorel_LiveMapHistory();
void qml_register_types_Vantorel_LiveMapHistoryGraph();
void qml_register_types_Vantorel_LiveMapHistoryReplay();
void qml_register_types_Vantorel_LiveMapHistoryTrips();

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// A coroutine that takes its value by copy, so the session lives in the coroutine's own frame and
// a task still being awaited does not depend on the caller's temporary. The lambdas in openMap
// call this and need not be coroutines themselves.
QCoro::Task<std::optional<QString>> readSession(std::optional<QString> session)
{
    co_return session;
}

} // namespace

// One simulator serves the whole run and one map is shared until openMap builds another. Qt Test
// runs the slots in the order they are declared, and some lean on what an earlier one left: the
// dark style chosen from the options menu is what the saved view keeps, the client layers switched
// on are what the refresh loads again, and the asset selected for the immobiliser is the one whose
// history opens. A test moved or run alone may start from another state.
class TestLiveMapEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Each restart in this run reads back what was written to this folder, so nothing here
        // means anything without it.
        QVERIFY(m_folder.isValid());
        // The simulated platform has a Google Maps key; the map's tiles and the Google script
        // come from the simulator too.
        sim::SimOptions options = SimulatorFixture::testOptions();
        // Needed by the Google basemap test, which first checks that the map's bootstrap carries a
        // key.
        options.googleMapsKey = true;
        m_sim = std::make_unique<SimulatorFixture>(options);
        m_sim->useAsAppPlatform();
        // The origins are known once the simulator exists, and they are set before the first map
        // is built so that nothing made by openMap can have looked for them too early.
        qputenv("VANTOREL_MAP_TILE_ORIGIN", m_sim->origin().toUtf8());
        qputenv("VANTOREL_MAP_SCRIPT_ORIGIN", m_sim->origin().toUtf8());
        // The QML types have to be registered before openMap loads its inline scene, which imports
        // the live map's module by name.
        registerLiveMapScreenQml();
        qml_register_types_Vantorel_LiveMapHistory();
        qml_register_types_Vantorel_LiveMapHistoryGraph();
        qml_register_types_Vantorel_LiveMapHistoryReplay();
        qml_register_types_Vantorel_LiveMapHistoryTrips();
        // Kept as a member because the callbacks made in openMap read it each time they are asked
        // for a session: assigning another id here and calling openMap again is how a test signs
        // in as someone else.
        m_session = signInOverHttp(*m_sim, QStringLiteral("dispatch")).sessionId;
        // The account whose saved views and preferences the map uses, made from the platform's
        // origin and the user's id. It must be set before openMap, whose callbacks dereference it.
        m_account = std::make_unique<MapViewScope>(QUrl(m_sim->origin()),
                                                   qint64(m_sim->account(QStringLiteral("dispatch")).websiteUserId));
        // Connected once for the whole run. What changes with each openMap is the window behind
        // m_frames, not this link.
        m_afterFrame.setFrameSource(&m_frames);
        // Qt Test runs none of the tests when initTestCase fails, so a map that never fills with
        // assets stops the run here.
        QVERIFY(openMap());
    }

    void cleanupTestCase()
    {
        // The scene goes first because its root item was handed a plain pointer to the workspace.
        // The workspace goes next, since its callbacks reach into the simulator, which therefore
        // goes last.
        m_harness.reset();
        m_workspace.reset();
        m_sim.reset();
    }

    // The fleet panel as a person uses it: a status chip, a search, a star that outlives a
    // restart, a selection and a category set through the asset menu that the platform keeps.
    void theFleetPanelFromFiltersToAnAssignment()
    {
        FleetPanelState* panel = fleetPanel();
        QVERIFY(panel);
        LiveMapScreenState& map = screen();
        // Kept by value as the measure for the rest of the test: the chip and the search must make
        // the list shorter than this, and clearing them must bring it back to this size.
        const QList<LiveMapAsset> fleet = map.filteredCandidates();
        QVERIFY(fleet.size() > 1);

        // A status chip narrows the list to its statuses; pressing it again lists everyone.
        QString chipId;
        // Takes the first chip that really narrows the list. In a fleet of 12, a chip counting 0
        // would empty the list and one counting 12 would leave it as it was, while one counting 5
        // will do. Without the upper bound the size check after the tap could not hold.
        for (const QVariant& chip : panel->quickStatusChips()) {
            const int count = chip.toMap().value(QStringLiteral("count")).toInt();
            if (chipId.isEmpty() && count > 0 && count < fleet.size())
                chipId = chip.toMap().value(QStringLiteral("id")).toString();
        }
        QVERIFY2(!chipId.isEmpty(), "no status chip narrows the simulator's fleet");
        QVERIFY(tap(QStringLiteral("quickStatus-") + chipId));
        QTRY_VERIFY_WITH_TIMEOUT(!map.filters().statusFilter.isEmpty(), 5000);
        const QSet<QString> codes = map.filters().statusFilter;
        const QList<LiveMapAsset>& narrowed = map.filteredCandidates();
        QVERIFY(narrowed.size() < fleet.size());
        // The chip may stand for several status codes, so each listed asset is checked against the
        // whole set the filter now holds.
        for (const LiveMapAsset& asset : narrowed)
            QVERIFY2(codes.contains(asset.statusCode()), qPrintable(asset.assetId()));
        QVERIFY(tap(QStringLiteral("quickStatus-") + chipId));
        QTRY_VERIFY_WITH_TIMEOUT(map.filters().statusFilter.isEmpty(), 5000);

        // A search typed into the panel lists the asset it names.
        const LiveMapAsset wanted = fleet.last();
        // The reference is preferred and the name stands in for it, as an asset may have no
        // reference.
        const QString text = wanted.reference().isEmpty() ? wanted.name() : wanted.reference();
        QVERIFY(!text.isEmpty());
        QVERIFY(tap(QStringLiteral("fleetSearchField")));
        // Keys are sent one character at a time, and toLatin1 gives 0 for a character outside
        // Latin-1, so the text has to stay within it. The comparison with the panel's search text
        // below shows whether every key arrived.
        for (const QChar c : text)
            QTest::keyClick(m_harness->window(), c.toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(panel->searchText(), text, 5000);
        // Waited for apart from the field's text, as the list may follow the typing a little
        // later.
        QTRY_VERIFY_WITH_TIMEOUT(map.filteredCandidates().size() < fleet.size(), 5000);
        QVERIFY(listed(map, wanted.assetId()));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("list-asset-") + wanted.assetId()), 5000);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-panel-search"));
        // The search field still has the focus from the tap, so the keys go to it and clear it as
        // a person would.
        QTest::keySequence(m_harness->window(), QKeySequence::SelectAll);
        QTest::keyClick(m_harness->window(), Qt::Key_Backspace);
        QTRY_VERIFY_WITH_TIMEOUT(panel->searchText().isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(map.filteredCandidates().size(), fleet.size(), 5000);

        // A star on the first tile is saved for the account and is there after a restart.
        const QString id = firstListedAsset(*panel);
        QVERIFY(!id.isEmpty());
        const std::optional<LiveMapAsset> starred = map.assetById(id);
        QVERIFY(starred && !map.isFavourite(*starred));
        QVERIFY(tap(QStringLiteral("map-favourite-") + id));
        // Two conditions, since the restart below throws the workspace away: the star has to show,
        // and its save has to be over, before there is something to find again.
        QTRY_VERIFY_WITH_TIMEOUT(map.isFavourite(*starred) && !map.favouriteSaving(id), 10000);
        // openMap destroys the scene and the workspace, so panel and map both dangle from here on.
        // That is why the panel is fetched again and the screen gets a new reference.
        QVERIFY(openMap());
        panel = fleetPanel();
        QVERIFY(panel);
        LiveMapScreenState& again = screen();
        QVERIFY(tap(QStringLiteral("map-fleet-favourites")));
        QTRY_VERIFY_WITH_TIMEOUT(panel->favouritesOnly(), 5000);
        // Just the starred asset may be listed. If the star had been lost the list would be empty,
        // and a second favourite would fail this too.
        QTRY_VERIFY_WITH_TIMEOUT(onlyListed(again, id), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("list-asset-") + id), 5000);

        // A tap on its tile selects it.
        QVERIFY(tapInList(QStringLiteral("map-asset-name-") + id));
        QTRY_COMPARE_WITH_TIMEOUT(again.selection().selectedId, std::optional<QString>(id), 5000);
        again.closeDetails();
        QTRY_VERIFY_WITH_TIMEOUT(!again.selection().selectedId, 5000);

        // Back to the whole fleet, where assignment is offered.
        QVERIFY(tap(QStringLiteral("map-fleet-favourites")));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->favouritesOnly(), 5000);
        // Turning the favourites filter off is not enough to go on: the asset menu's category
        // entry also needs a connected fleet and assignment to be on offer.
        QTRY_VERIFY_WITH_TIMEOUT(again.active() && listed(again, id) && panel->categoryActionsEnabled(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("map-asset-actions-") + id), 5000);

        // The asset menu's "Set categories…" adds a category the platform then holds.
        const QList<int> before = categoriesOf(id);
        QVERIFY(tapInList(QStringLiteral("map-asset-actions-") + id));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("fleet-asset-menu-categories")), 5000);
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-asset-menu"));
        auto* picker = pickerFromMenu<MapCategoryPickerState>(QStringLiteral("categories"),
                                                              QStringLiteral("category-picker"));
        QVERIFY(picker);
        int index = -1;
        QString added;
        const QVariantList rows = picker->rows();
        // Stops at the first category not yet ticked. The position matters as well as the id,
        // because the check box's object name ends in the row's index, while the picker's
        // selection and the platform go by the id.
        for (int i = 0; i < rows.size() && index < 0; ++i)
            if (!rows.at(i).toMap().value(QStringLiteral("checked")).toBool()) {
                index = i;
                added = rows.at(i).toMap().value(QStringLiteral("id")).toString();
            }
        QVERIFY2(index >= 0, "the asset already has every category");
        QVERIFY(tap(QStringLiteral("category-picker-check-") + QString::number(index)));
        QTRY_VERIFY_WITH_TIMEOUT(picker->selected().contains(added), 5000);
        QVERIFY(tap(QStringLiteral("category-picker-apply")));
        QTRY_VERIFY_WITH_TIMEOUT(!visible(QStringLiteral("category-picker-apply")), 10000);
        // The order counts here: categories of 1 and 3 with 5 added have to read 1, 3, 5, so the
        // new one goes to the end and the ones held before stay in place.
        QTRY_VERIFY_WITH_TIMEOUT(categoriesOf(id) == before + QList<int>{added.toInt()}, 10000);
        // The assignment is over once the panel holds no assets for it, and the wait after this
        // one sees the fleet loaded. Without both, the next test could begin in the middle of a
        // reload.
        QTRY_VERIFY_WITH_TIMEOUT(panel->assignmentAssetIds().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(again.data().connected() && !again.data().assets().isEmpty(), 20000);
    }

    // A tile's photo dragged onto the header of a category its asset lacks offers "Add to" that
    // category and adds it; the asset menu's "Change site…" moves the asset. The platform holds
    // both, and the fleet reloaded after each shows them.
    void aDropAddsACategoryAndTheMenuMovesTheSite()
    {
        FleetPanelState* panel = fleetPanel();
        QVERIFY(panel);
        LiveMapScreenState& map = screen();
        QTRY_VERIFY_WITH_TIMEOUT(map.active() && panel->categoryActionsEnabled(), 20000);
        // The drop below relies on this grouping, where each header stands for a category and its
        // key ends in the category's id.
        QCOMPARE(panel->grouping(), QStringLiteral("category"));
        // Made before the drag so that no message is missed. It goes on collecting through the
        // site change too, so both confirmations are looked for in the same spy.
        QSignalSpy messages(&map, &LiveMapScreenState::mapMessage);

        // The last tile of a group, right above the header of a category its asset lacks.
        FleetAssetListModel& rows = *panel->rows();
        int row = -1;
        QString id;
        QString groupKey;
        QString title;
        // Looks for a tile with a header in the very next row, so that both are in view together
        // once the tile is scrolled to the middle. The loop stops one short of the end because
        // each step reads two rows.
        for (int i = 0; i + 1 < rows.rowCount() && row < 0; ++i) {
            const QModelIndex tile = rows.index(i, 0);
            const QModelIndex next = rows.index(i + 1, 0);
            if (tile.data(FleetAssetListModel::KindRole).toString() != QLatin1String("asset")
                || next.data(FleetAssetListModel::KindRole).toString() != QLatin1String("header"))
                continue;
            const QString assetId = tile.data(FleetAssetListModel::KeyRole).toString();
            const QString key = next.data(FleetAssetListModel::KeyRole).toString();
            // The panel must accept the drop and the platform must lack the category. The id is
            // what follows the first colon of the header's key: a key ending in :7 gives 7, and
            // one with no number there gives 0.
            if (!panel->canDropOnGroup(assetId, key, panel->dragScopeKey())
                || categoriesOf(assetId).contains(key.mid(key.indexOf(u':') + 1).toInt()))
                continue;
            row = i;
            id = assetId;
            groupKey = key;
            title = next.data(FleetAssetListModel::TitleRole).toString();
        }
        QVERIFY2(row >= 0, "no tile sits above the header of a category its asset lacks");
        const int category = groupKey.mid(groupKey.indexOf(u':') + 1).toInt();
        const QList<int> before = categoriesOf(id);
        // The list makes items for rows in or near its viewport, so the photo and the header can
        // be looked up once the row has been scrolled to.
        QVERIFY(showRow(row));
        QQuickItem* photo = inList(QStringLiteral("map-asset-thumbnail-") + id);
        QQuickItem* header = m_harness->findVisibleInWindow(QStringLiteral("group-header-") + groupKey);
        // Looked up whether visible or not, since the overlay stays hidden until something is
        // dragged over its header. The photo and the header have to be visible already.
        QQuickItem* overlay = m_harness->findInWindow(QStringLiteral("map-category-drop-overlay-") + groupKey);
        QVERIFY(photo && header && overlay);
        QPoint at = centreOf(photo);
        QTest::mousePress(m_harness->window(), Qt::LeftButton, {}, at);
        const QPoint to = centreOf(header);
        // The pointer travels in ten equal steps, each measured from the start: from y 200 to y
        // 300 it passes 210, 220 and so on up to 300. The steps and the short waits let the press
        // grow into a drag and the header see it arrive, which one jump may not do.
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(m_harness->window(), at + (to - at) * step / 10);
            QTest::qWait(10);
        }
        at = to;
        // The button is released only once the drop is on offer; let go earlier, the photo might
        // land on nothing.
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), 5000);
        // The overlay passes the title through isolatedText, whereas the message checked after the
        // drop holds the plain title.
        QCOMPARE(overlay->childItems().first()->property("text").toString(), QStringLiteral("Add to ") + isolatedText(title));
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-category-drop"));
        QTest::mouseRelease(m_harness->window(), Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(categoriesOf(id), before + QList<int>{category}, 10000);
        QVERIFY(waitForAssignmentAndReload(map, *panel));
        QVERIFY(messageSeen(messages, QStringLiteral("Added to ") + title + u'.'));
        // The platform's record was checked above, this is the map's own copy after its reload.
        // The map keeps category ids as text and the platform as numbers, hence the conversion.
        // The asset is looked up on every try, since the reload replaces it.
        QTRY_VERIFY_WITH_TIMEOUT(map.assetById(id) && map.assetById(id)->categoryIds().contains(QString::number(category)),
                                 10000);

        // "Change site…" moves the asset to another of its client's sites.
        const int siteBefore = siteOf(id);
        // The row is searched for again because the reload rebuilt the list, and the asset now has
        // a tile in one more group. Its first tile is enough for opening the menu.
        QVERIFY(showRow(rowOf(rows, id)));
        QVERIFY(tapInList(QStringLiteral("map-asset-actions-") + id));
        auto* picker = pickerFromMenu<MapSitePickerState>(QStringLiteral("site"), QStringLiteral("site-picker"));
        QVERIFY(picker);
        int index = -1;
        QString site;
        const QVariantList sites = picker->rows();
        // Takes the first site that differs from the present one: with the asset on site 4 and the
        // rows 4, 6 and 9, it picks row 1 and site 6. Choosing the present site again would prove
        // nothing.
        for (int i = 0; i < sites.size() && index < 0; ++i) {
            const QString siteId = sites.at(i).toMap().value(QStringLiteral("id")).toString();
            if (siteId.toInt() != siteBefore) {
                index = i;
                site = siteId;
            }
        }
        QVERIFY2(index >= 0, "the asset's client has no other site");
        QVERIFY(tap(QStringLiteral("site-picker-radio-") + QString::number(index)));
        QTRY_COMPARE_WITH_TIMEOUT(picker->selectedId(), site, 5000);
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-site-picker"));
        QVERIFY(tap(QStringLiteral("site-picker-apply")));
        QTRY_VERIFY_WITH_TIMEOUT(!visible(QStringLiteral("site-picker-apply")), 10000);
        // The platform is asked first and the map after its reload, so a failure tells whether the
        // move was not stored or not shown.
        QTRY_COMPARE_WITH_TIMEOUT(siteOf(id), site.toInt(), 10000);
        QVERIFY(waitForAssignmentAndReload(map, *panel));
        QVERIFY(messageSeen(messages, QStringLiteral("Site updated.")));
        QTRY_VERIFY_WITH_TIMEOUT(map.assetById(id) && map.assetById(id)->siteId() == std::optional<QString>(site),
                                 10000);
    }

    // Two assets picked in selection mode, then the selection block's "Set…" and "Set
    // categories…": a category ticked for both is added to each on the platform and on the map
    // after its reload.
    void categoriesAreSetForTwoSelectedAssets()
    {
        FleetPanelState* panel = fleetPanel();
        QVERIFY(panel);
        LiveMapScreenState& map = screen();
        QTRY_VERIFY_WITH_TIMEOUT(map.active() && panel->categoryActionsEnabled(), 20000);
        // Runs on every way out, including a failed check, so that later tests find taps on tiles
        // selecting an asset and not ticking it. It holds the panel by pointer, which stays valid
        // because this test never calls openMap.
        const auto leave = qScopeGuard([panel] {
            panel->clearAssetSelection();
            panel->setSelecting(false);
        });
        QVERIFY(tap(QStringLiteral("map-fleet-select")));
        QTRY_VERIFY_WITH_TIMEOUT(panel->selecting(), 5000);
        QVERIFY(visible(QStringLiteral("map-selected-asset-actions")));
        // With nothing picked yet, the button is there but cannot be used. It becomes enabled once
        // assets are selected.
        QVERIFY(!m_harness->findVisibleInWindow(QStringLiteral("map-selected-asset-actions"))->isEnabled());

        QStringList ids;
        FleetAssetListModel& rows = *panel->rows();
        // Collects two different assets. One that is in several categories has several tiles, so
        // rows of A, A, B have to give A and B; without the check for a known id the same asset
        // would be tapped twice.
        for (int i = 0; i < rows.rowCount() && ids.size() < 2; ++i) {
            const QModelIndex tile = rows.index(i, 0);
            const QString id = tile.data(FleetAssetListModel::KeyRole).toString();
            if (tile.data(FleetAssetListModel::KindRole).toString() == QLatin1String("asset") && !ids.contains(id))
                ids.append(id);
        }
        QCOMPARE(ids.size(), 2);
        // Each asset is scrolled to on its own, as the second may be out of view while the first
        // is tapped.
        for (const QString& id : ids) {
            QVERIFY(showRow(rowOf(rows, id)));
            QVERIFY(tapInList(QStringLiteral("map-asset-name-") + id));
        }
        QTRY_COMPARE_WITH_TIMEOUT(panel->selectedCount(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_harness->findVisibleInWindow(QStringLiteral("map-selected-asset-actions"))->isEnabled(), 5000);
        QCOMPARE(panel->selectedActionsTooltip(), QStringLiteral("Set categories or site for selected assets"));

        QVERIFY(tap(QStringLiteral("map-selected-asset-actions")));
        QVERIFY(tap(QStringLiteral("map-set-selected-categories")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("category-picker-apply")), 10000);
        // pickerFromMenu is no use here, as it begins with a tap in an asset's own menu. The
        // picker's state is read off the view's property in the same way, and the cast gives null
        // if it is of another type.
        QQuickItem* view = m_harness->findInWindow(QStringLiteral("category-picker"));
        auto* picker = view ? qobject_cast<MapCategoryPickerState*>(view->property("picker").value<QObject*>()) : nullptr;
        QVERIFY(picker);
        QCOMPARE(panel->assignmentAssetIds().size(), 2);
        // A category neither asset has, ticked beside what the picker starts with.
        const QList<int> firstBefore = categoriesOf(ids.at(0));
        const QList<int> secondBefore = categoriesOf(ids.at(1));
        int index = -1;
        QString added;
        const QVariantList choices = picker->rows();
        // The category must be missing from both assets and also unticked in the picker, so that
        // the tap adds it and does not take it away.
        for (int i = 0; i < choices.size() && index < 0; ++i) {
            const QString id = choices.at(i).toMap().value(QStringLiteral("id")).toString();
            if (!firstBefore.contains(id.toInt()) && !secondBefore.contains(id.toInt())
                && !choices.at(i).toMap().value(QStringLiteral("checked")).toBool()) {
                index = i;
                added = id;
            }
        }
        QVERIFY2(index >= 0, "every category is on one of the two assets");
        QVERIFY(tap(QStringLiteral("category-picker-check-") + QString::number(index)));
        QTRY_VERIFY_WITH_TIMEOUT(picker->selected().contains(added), 5000);
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-selection-categories"));
        QVERIFY(tap(QStringLiteral("category-picker-apply")));
        QTRY_VERIFY_WITH_TIMEOUT(!visible(QStringLiteral("category-picker-apply")), 10000);
        // Each keeps the categories only it had, and both have the one ticked.
        const auto sorted = [](QList<int> held) {
            std::sort(held.begin(), held.end());
            return held;
        };
        QTRY_COMPARE_WITH_TIMEOUT(sorted(categoriesOf(ids.at(0))), sorted(firstBefore + QList<int>{added.toInt()}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sorted(categoriesOf(ids.at(1))), sorted(secondBefore + QList<int>{added.toInt()}),
                                  10000);
        QVERIFY(waitForAssignmentAndReload(map, *panel));
        for (const QString& id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(map.assetById(id) && map.assetById(id)->categoryIds().contains(added), 10000);
    }

    // The platform acts on an immobiliser command but its reply is lost: it received the command
    // once, and no second one goes out until the status has been read again.
    void aLostImmobiliserReplyHoldsTheNextCommandUntilARefresh()
    {
        // Any asset selected by an earlier test is used as it is; otherwise one is chosen that can
        // still be immobilised, which the check on canImmobilise depends on.
        AssetDetailsController* details = selectCommandableAsset();
        QVERIFY(details);
        QTRY_VERIFY_WITH_TIMEOUT(details->immobilisationOffered(), 20000);
        // The header's buttons are made again with the immobiliser: laid out by the next frame.
        QVERIFY(m_harness->waitForFrame());
        QVERIFY(tap(QStringLiteral("asset-immobiliser")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("immobilisation-immobilise")), 10000);
        ImmobilisationController* sheet = details->sheet();
        QVERIFY(sheet && sheet->commandsEnabled() && sheet->canImmobilise());
        const QString page = QStringLiteral("/asset_immobilisation/");
        // Counted before the command, so that the later checks can tell one command received from
        // none and from two.
        const int commands = m_sim->control().immobilisationCommandCount();
        // Set now and no earlier: the sheet has already read its status from this same path, so
        // the reply that gets lost is the command's. The refresh further down uses the path again
        // and has to get its answer, so the loss must not last beyond the command.
        m_sim->control().dropBeforeReply(page);
        QVERIFY(tap(QStringLiteral("immobilisation-immobilise")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("immobilisation-confirm-yes")), 5000);
        QVERIFY(tap(QStringLiteral("immobilisation-confirm-yes")));
        // An error text alone could be there while the request is still running, so the end of
        // loading is waited for as well.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading() && !sheet->errorText().isEmpty(), 20000);
        // The sheet reports an error although the platform did take the command, and this is why
        // sending it a second time must not be possible yet.
        QCOMPARE(m_sim->control().immobilisationCommandCount(), commands + 1);
        QVERIFY(sheet->needsRefresh());
        QVERIFY(!sheet->commandsEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("immobilisation-refresh-hint")), 5000);
        // Even a confirmation answered yes sends nothing now.
        sheet->answerConfirmation(QStringLiteral("immobilise"), true);
        QVERIFY(!sheet->loading());
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-immobilisation-refresh-due"));
        // Counted after the attempt just refused, which makes the one extra request below the
        // refresh and nothing else.
        const int reads = requests(page);
        QVERIFY(tap(QStringLiteral("immobilisation-refresh")));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading() && !sheet->needsRefresh(), 20000);
        QCOMPARE(requests(page), reads + 1);
        // Commands and status reads share a path and differ by the action in the query. Its
        // absence shows that the refresh did not repeat the command.
        QVERIFY(!m_sim->control().lastRequest(page).query.hasQueryItem(QStringLiteral("action")));
        QCOMPARE(m_sim->control().immobilisationCommandCount(), commands + 1);
        // The platform acted on it: the status read again offers the way back.
        QVERIFY(sheet->canMobilise() && sheet->commandsEnabled());
        QVERIFY(tap(QStringLiteral("immobilisation-close")));
        // The sheet closes but the asset stays selected, and the next test goes on with it. It
        // could no longer be picked as an asset to immobilise, being immobilised by now.
        QTRY_VERIFY_WITH_TIMEOUT(!details->sheetOpen() && !visible(QStringLiteral("immobilisation-sheet-body")), 10000);
    }

    // A map outside a workspace's history tabs shows the history as a page over itself, read from
    // the platform; the history's own close leaves it.
    void outsideAWorkspaceTheHistoryIsAPageOverTheMap()
    {
        AssetDetailsController* details = selectCommandableAsset();
        QVERIFY(details);
        const QString id = details->assetId();
        // The size is checked first because at(3) needs a fourth action to exist. The tooltip
        // makes sure that this is the history button before it is tapped by name.
        QTRY_VERIFY_WITH_TIMEOUT(details->actions().size() > 3
                                     && details->actions().at(3).tooltip == QLatin1String("Location history"),
                                 5000);
        QVERIFY(m_harness->waitForFrame());
        QVERIFY(tap(QStringLiteral("asset-history")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("asset-history-page")), 10000);
        QVERIFY(details->historyPage());
        // The history's item belongs to its page's route.
        auto* historyItem = details->historyPage()->findChild<HistoryTabItem*>();
        QVERIFY(historyItem && historyItem->workspace());
        AssetHistoryScreenState* shown = historyItem->workspace()->screen();
        QCOMPARE(shown->screen().assetId, id);
        QTRY_VERIFY2_WITH_TIMEOUT(!shown->loading() && shown->loaded(), qPrintable(shown->errorText()), 30000);
        // The page's map draws its basemap with the token the screen read for itself.
        auto* historyMap = qobject_cast<MapView*>(m_harness->findInWindow(QStringLiteral("history-map")));
        QVERIFY(historyMap);
        // No pending tiles would also be true before the first one was asked for, so at least one
        // has to have been loaded.
        QTRY_VERIFY_WITH_TIMEOUT(historyMap->loadedTileCount() >= 1 && historyMap->pendingTileCount() == 0, 30000);
        QVERIFY(!shown->tileFailureShown());
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-asset-history-page"));
        QVERIFY(tap(QStringLiteral("history-close")));
        QTRY_VERIFY_WITH_TIMEOUT(!visible(QStringLiteral("asset-history-page")) && !details->historyPage(), 10000);
        // The asset's details have to be there still under the page: closing the history leaves
        // the selection as it was.
        QVERIFY(visible(QStringLiteral("asset-details-title")));
        // Later tests expect a map with nothing selected, so the selection kept since the
        // immobiliser test ends here.
        screen().closeDetails();
        QTRY_VERIFY_WITH_TIMEOUT(!screen().selection().selectedId, 5000);
    }

    // Satellite imagery and a Mapbox style exclude each other: choosing one clears the other,
    // which is checked both ways. The values are read without waiting because chooseFromMenu
    // returns once the menu has closed. The map is left on the dark style, which the saved view
    // test stores.
    void theOptionsMenuSwitchesImageryAndStyle()
    {
        LiveMapScreenState& map = screen();
        QCOMPARE(map.view().provider, MapProvider::mapbox);
        QVERIFY(chooseFromMenu(QStringLiteral("map-view-satellite")));
        QVERIFY(map.view().satellite);
        QVERIFY(!map.view().mapboxStyle);

        QVERIFY(chooseFromMenu(QStringLiteral("map-style-dark-v11")));
        QCOMPARE(map.view().provider, MapProvider::mapbox);
        QCOMPARE(map.view().mapboxStyle, std::optional<QString>(QStringLiteral("dark-v11")));
        QVERIFY(!map.view().satellite);
        // The menu shows the style it switched to.
        QVERIFY(entryChecked(QStringLiteral("map-style-dark-v11")));
        QVERIFY(!entryChecked(QStringLiteral("map-view-satellite")));
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-map-dark-style"));
    }

    // Geofences, sites and deliveries switched on together load in that order, one at a time.
    void theClientLayersLoadOneAtATime()
    {
        LiveMapScreenState& map = screen();
        QVERIFY(tap(QStringLiteral("map-layers-toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("map-layer-deliveries")), 10000);
        QStringList order;
        // Notes which layer is loading each time the tools change. Several changes come during one
        // load, so a name equal to the last is dropped: geofences, geofences, sites gives two
        // entries. Were the loads to alternate, a name would turn up twice and the order below
        // would not match.
        const auto follow = [this, &order] {
            const std::optional<MapClientLayer> loading = m_controls->layerLoads().loadingLayer();
            const QString name = loading ? mapClientLayerName(*loading) : QString();
            if (!name.isEmpty() && (order.isEmpty() || order.last() != name))
                order.append(name);
        };
        // Connected directly, so that the loading layer is read at the moment of each change and
        // not later, when the next one may have started.
        const QMetaObject::Connection following =
            connect(&map.mapTools(), &NativeMapTools::changed, this, follow, Qt::DirectConnection);
        // The lambda writes to a local list, while the test object it is connected through lives
        // on. Without the disconnection a later change would write to a list that is gone.
        const auto stop = qScopeGuard([following] { disconnect(following); });
        // The counts run on over the whole run, so each layer is measured against its own count
        // from before.
        const QList<int> before{requests(NativeMapTools::geofencesPath), requests(NativeMapTools::sitesPath),
                                requests(NativeMapTools::deliveriesPath)};
        for (const char* layer : {"map-layer-geofences", "map-layer-sites", "map-layer-deliveries"})
            QVERIFY2(tap(QString::fromLatin1(layer)), layer);
        QTRY_VERIFY_WITH_TIMEOUT(m_controls->layerLoads().loaded(MapClientLayer::geofences)
                                     && m_controls->layerLoads().loaded(MapClientLayer::sites)
                                     && m_controls->layerLoads().loaded(MapClientLayer::deliveries),
                                 20000);
        // The three switches were tapped without waiting in between, so this order is the loader's
        // doing and not the pace of the taps.
        QCOMPARE(order, (QStringList{"geofences", "sites", "deliveries"}));
        // Exactly one request for each layer: switching on the next one must not load the earlier
        // ones again.
        QCOMPARE(requests(NativeMapTools::geofencesPath), before.at(0) + 1);
        QCOMPARE(requests(NativeMapTools::sitesPath), before.at(1) + 1);
        QCOMPARE(requests(NativeMapTools::deliveriesPath), before.at(2) + 1);
        QVERIFY(map.view().layers.showGeofences && map.view().layers.showSites && map.view().layers.showDeliveries);
        QVERIFY(m_controls->showSites() && m_controls->showDeliveries());
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-map-layers"));
        QVERIFY(tap(QStringLiteral("map-panel-close-layers")));
        QTRY_VERIFY_WITH_TIMEOUT(!map.layersPanelOpen(), 5000);
    }

    void theSitesAndDeliveriesSheetsOpenFromTheMenu()
    {
        LiveMapScreenState& map = screen();
        QVERIFY(chooseFromMenu(QStringLiteral("map-customer-sites")));
        // The first site's row may be there while the sheet is still at work, so both are waited
        // for before the screenshot and the tap.
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("map-site-0")) && !m_controls->clientSheets()->busy(), 10000);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-map-sites-sheet"));
        // Made before the tap, as the signal is checked straight after it without a wait: the map
        // must be asked to fit the site during the tap itself.
        QSignalSpy fits(&map, &LiveMapScreenState::fitRequested);
        QVERIFY(tap(QStringLiteral("map-site-0")));
        QCOMPARE(fits.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_controls->clientSheet().isEmpty(), 5000);

        QVERIFY(chooseFromMenu(QStringLiteral("map-deliveries")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("map-deliveries-day")) && !m_controls->clientSheets()->busy(),
                                 10000);
        // The sheet shows the day in ISO form, such as 2024-03-09, and it has to be the same day
        // the map's tools load deliveries for.
        QCOMPARE(m_harness->findInWindow(QStringLiteral("map-deliveries-day"))->property("text").toString(),
                 map.mapTools().deliveryDate().toString(Qt::ISODate));
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-map-deliveries-sheet"));
        // A tap on the veil beside the sheet closes it.
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, {}, QPoint(4, 400));
        QTRY_VERIFY_WITH_TIMEOUT(m_controls->clientSheet().isEmpty(), 5000);
    }

    void aSavedViewComesBackFromTheSheet()
    {
        // The map still has the dark style from the options menu test, and that is what gets
        // saved. Switching to satellite in between makes sure that the style seen at the end was
        // restored and had not simply stayed.
        LiveMapScreenState& map = screen();
        QVERIFY(chooseFromMenu(QStringLiteral("map-menu-saved-views")));
        QTRY_VERIFY_WITH_TIMEOUT(m_controls->savedViewsSheet() && m_controls->savedViewsSheet()->loaded()
                                     && visible(QStringLiteral("map-view-name")),
                                 10000);
        QVERIFY(m_harness->waitForFrame());
        QVERIFY(tap(QStringLiteral("map-view-name")));
        for (const char key : QByteArrayLiteral("Dark depot"))
            QTest::keyClick(m_harness->window(), key);
        QVERIFY(tap(QStringLiteral("map-view-save")));
        // The view just saved has to be the account's first, so a test that saves one has to come
        // after this. Its id then names the row to open.
        QTRY_COMPARE_WITH_TIMEOUT(m_controls->savedViewsSheet()->views().size(), 1, 10000);
        const QString id = m_controls->savedViewsSheet()->views().first().toMap().value("id").toString();
        QVERIFY(tap(QStringLiteral("map-saved-views-close")));
        // The sheet's state is gone once it closes, so it is asked for through the controls each
        // time and not kept in a variable.
        QTRY_VERIFY_WITH_TIMEOUT(!m_controls->savedViewsSheet(), 5000);

        QVERIFY(chooseFromMenu(QStringLiteral("map-view-satellite")));
        QVERIFY(map.view().satellite);
        QVERIFY(!map.view().mapboxStyle);

        QVERIFY(chooseFromMenu(QStringLiteral("map-menu-saved-views")));
        const QString open = QStringLiteral("map-saved-view-open-") + id;
        QTRY_VERIFY_WITH_TIMEOUT(visible(open), 10000);
        QVERIFY(m_harness->waitForFrame());
        QVERIFY(tap(open));
        // The sheet goes once the map shows the view it kept.
        QTRY_VERIFY_WITH_TIMEOUT(!m_controls->savedViewsSheet(), 10000);
        QVERIFY(!map.view().satellite);
        QCOMPARE(map.view().mapboxStyle, std::optional<QString>(QStringLiteral("dark-v11")));
        QCOMPARE(map.view().provider, MapProvider::mapbox);
    }

    // The Google basemap: its page and script come from the simulator into a real web view,
    // which reports its first tiles; Mapbox comes back from the menu.
    void theGoogleBasemapLoadsInAWebView()
    {
        LiveMapScreenState& map = screen();
        QVERIFY(map.data().preparedBootstrap() && map.data().preparedBootstrap()->googleMapsKey);
        // Counted beforehand, since the check is that choosing Google asks for its script once
        // more.
        const int scripts = requests(QStringLiteral("/maps/api/js"));
        QVERIFY(chooseFromMenu(QStringLiteral("map-provider-google")));
        QCOMPARE(map.view().provider, MapProvider::google);
        // The provider changes at once while the page is still loading, so this flag has to be up
        // straight after the choice.
        QVERIFY(map.view().googleLoading);
        QTRY_VERIFY_WITH_TIMEOUT(!map.view().googleLoading, 30000);
        // Checked again, as the end of loading alone would not show that the map stayed with
        // Google.
        QCOMPARE(map.view().provider, MapProvider::google);
        QCOMPARE(requests(QStringLiteral("/maps/api/js")), scripts + 1);
        QVERIFY(entryChecked(QStringLiteral("map-provider-google")));
        QQuickItem* basemap = m_harness->findInWindow(QStringLiteral("googleBasemap"));
        QVERIFY(basemap && basemap->isVisible());
        // The loader being visible does not mean that there is a page in it, so the web view
        // itself is found and has to have a width and a finished load.
        QQuickItem* web = webViewBelow(basemap);
        QVERIFY(web && web->isVisible() && web->width() > 0);
        QCOMPARE(web->property("loadProgress").toInt(), 100);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-map-google"));

        QVERIFY(chooseFromMenu(QStringLiteral("map-provider-mapbox")));
        QCOMPARE(map.view().provider, MapProvider::mapbox);
        // Switching back has to unload the web view and not merely hide it: the loader's item
        // becomes null.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_harness->findInWindow(QStringLiteral("googleBasemap"))->property("item").value<QObject*>(), 5000);
    }

    void refreshThenTheStatistics()
    {
        LiveMapScreenState& map = screen();
        // Any rise in this count will do, as a refresh is allowed to read the page more than once.
        const int bootstraps = requests(QStringLiteral("/map/"));
        QVERIFY(tap(QStringLiteral("map-refresh-assets")));
        QTRY_VERIFY_WITH_TIMEOUT(requests(QStringLiteral("/map/")) > bootstraps, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(map.data().connected() && !map.data().assets().isEmpty(), 20000);
        // The switched-on layers load again for the fresh fleet.
        QTRY_VERIFY_WITH_TIMEOUT(m_controls->layerLoads().loaded(MapClientLayer::deliveries), 20000);

        // Fleet status is on the toolbar while the map has the screen to itself.
        QVERIFY(tap(QStringLiteral("map-focus-toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("map-status-filter")), 5000);
        QVERIFY(tap(QStringLiteral("map-status-filter")));
        QVERIFY(map.filters().statsMode);
        QVERIFY(!map.view().mapFocused);
        QTRY_VERIFY_WITH_TIMEOUT(!map.mapTools().tiles().isEmpty() && !map.mapTools().statsLoading(), 20000);
        // The tiles are in a map ordered by key, so this is the one with the lowest key, whichever
        // tile comes first on the screen.
        const QString key = map.mapTools().tiles().firstKey();
        // The cards are in the insights section, which may start closed.
        if (!visible(QStringLiteral("map-fleet-tile-") + key)) {
            // Tapped only when the tile is not in sight, because a tap on a section that is
            // already open would close it.
            QVERIFY(scrollIntoView(QStringLiteral("map-fleet-insights")));
            QVERIFY(tap(QStringLiteral("map-fleet-insights")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("map-fleet-tile-") + key), 10000);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-map-statistics"));

        // A bucket with assets lists them in the Assets tab.
        QString row;
        QString label;
        for (auto tile = map.mapTools().tiles().cbegin(); tile != map.mapTools().tiles().cend() && row.isEmpty();
             ++tile)
            for (const MapFleetBucket& bucket : tile->buckets())
                if (bucket.count() > 0 && row.isEmpty()) {
                    // The row's object name is made of the tile's key and the bucket's metric.
                    // Once it is set, both loops take no further bucket, so the label kept belongs
                    // to the row that is tapped.
                    row = QStringLiteral("map-fleet-bucket-") + tile.key() + u'-' + bucket.metric();
                    label = bucket.label();
                }
        QVERIFY2(!row.isEmpty(), "the simulator's fleet fills no bucket");
        QVERIFY(scrollIntoView(row));
        QVERIFY(tap(row));
        QTRY_VERIFY_WITH_TIMEOUT(!map.filters().statsMode, 10000);
        QVERIFY(map.filters().bucketAssetIds && !map.filters().bucketAssetIds->isEmpty());
        QCOMPARE(map.filters().bucketLabel, std::optional<QString>(label));
        // The bucket filter must be the one thing that narrows the list, so that its length equals
        // the number of assets in the bucket.
        QCOMPARE(map.filteredCandidates().size(), map.filters().bucketAssetIds->size());
    }

    // The desktop table as a person sets it up: sorted by a column and turned, a column moved
    // through its menu and another widened by its handle, all there again after a restart.
    void theTableKeepsItsSortColumnsAndWidthsOverARestart()
    {
        LiveMapScreenState& map = screen();
        QVERIFY(tap(QStringLiteral("fleetViewButton")));
        QVERIFY(tap(QStringLiteral("fleet-view-table")));
        // The menu's closing takes taps until it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(map.filters().fleetTable && visible(QStringLiteral("fleet-sort-status"))
                                     && !visible(QStringLiteral("fleet-view-table")),
                                 5000);
        QVERIFY(m_harness->waitForFrame());

        // The panel shows the status column's start only: the table scrolled sideways to it.
        QQuickItem* body = m_harness->findVisibleInWindow(QStringLiteral("fleetTableBody"));
        QQuickItem* statusHeader = m_harness->findVisibleInWindow(QStringLiteral("fleet-header-status"));
        QVERIFY(body && statusHeader);
        // The table is scrolled by setting its position, which puts the status column at the left
        // edge with its sort button and its options in reach.
        body->setProperty("contentX", statusHeader->x());
        QVERIFY(m_harness->waitForFrame());
        QVERIFY(tap(QStringLiteral("fleet-sort-status")));
        QTRY_COMPARE_WITH_TIMEOUT(map.filters().fleetSort, QStringLiteral("status"), 5000);
        QVERIFY(map.filters().fleetSortAscending);
        QVERIFY(m_harness->waitForFrame());
        // The first tap on a column sorts it ascending and a second on the same column turns it
        // round. The frame before it lets the header settle after the first.
        QVERIFY(tap(QStringLiteral("fleet-sort-status")));
        QTRY_VERIFY_WITH_TIMEOUT(!map.filters().fleetSortAscending, 5000);

        // "Move column right" on the first column after the identity ones.
        QStringList moved = map.filters().fleetColumns;
        const qsizetype at = moved.indexOf(QStringLiteral("status"));
        // The column has to stand after the two identity columns and must have a neighbour on its
        // right, or there is nothing to swap with.
        QVERIFY(at >= 2 && at + 1 < moved.size());
        // The order expected after the move. With columns a, b, status, c the position is 2, and
        // the swap gives a, b, c, status.
        moved.swapItemsAt(at, at + 1);
        QVERIFY(tap(QStringLiteral("fleet-column-options-status")));
        QVERIFY(tap(QStringLiteral("fleet-column-menu-right")));
        QTRY_COMPARE_WITH_TIMEOUT(map.filters().fleetColumns, moved, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!visible(QStringLiteral("fleet-column-menu-right")), 5000);
        QVERIFY(m_harness->waitForFrame());

        // The status column's handle, in view again after the move, dragged 60 px to the right.
        QQuickItem* header = m_harness->findInWindow(QStringLiteral("fleet-header-status"));
        QVERIFY(header);
        body->setProperty("contentX", header->x());
        QVERIFY(m_harness->waitForFrame());
        QQuickItem* handle = m_harness->findVisibleInWindow(QStringLiteral("fleet-resize-status"));
        QVERIFY(handle);
        const double before = header->width();
        const QPoint from = centreOf(handle);
        QTest::mousePress(m_harness->window(), Qt::LeftButton, {}, from);
        // Six moves of 10 px, each measured from where the handle was pressed, so the pointer is
        // 60 px to the right at the release.
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(m_harness->window(), from + QPoint(10 * step, 0));
        QTest::mouseRelease(m_harness->window(), Qt::LeftButton, {}, from + QPoint(60, 0));
        QTRY_VERIFY_WITH_TIMEOUT(map.filters().fleetColumnWidths.contains(QStringLiteral("status")), 5000);
        const double widened = map.filters().fleetColumnWidths.value(QStringLiteral("status"));
        // Not compared with exactly 60 px more, as the start of a drag can take a few before it
        // counts. A column of 120 px has to end up above 150, which a stray pixel or two would not
        // reach.
        QVERIFY2(widened > before + 30, qPrintable(QString::number(widened)));
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-table"));

        // From here on map, body, header and handle belong to a scene that no longer exists, and
        // the new screen is read in their place.
        QVERIFY(openMap());
        LiveMapScreenState& again = screen();
        // Read without waiting: the saved table settings have to be in place by the time openMap
        // returns.
        QVERIFY(again.filters().fleetTable);
        QCOMPARE(again.filters().fleetSort, QStringLiteral("status"));
        QVERIFY(!again.filters().fleetSortAscending);
        QCOMPARE(again.filters().fleetColumns, moved);
        QCOMPARE(again.filters().fleetColumnWidths.value(QStringLiteral("status")), widened);
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("fleet-header-status")), 10000);
        // The width has to reach the table's own column and not just the stored filters, and to
        // the same value.
        QCOMPARE(fleetPanel()->table()->columnWidth(QStringLiteral("status")), widened);

        // Back to the list for what follows.
        QVERIFY(tap(QStringLiteral("fleetViewButton")));
        QVERIFY(tap(QStringLiteral("fleet-view-list")));
        QTRY_VERIFY_WITH_TIMEOUT(!again.filters().fleetTable, 5000);
    }

    // The tree opened as a person opens it, a client, a customer and a site by their buttons,
    // down to an asset that the platform holds on that site and client; a tap selects it.
    void theTreeOpensDownToAnAssetOfItsSite()
    {
        LiveMapScreenState& map = screen();
        FleetPanelState* panel = fleetPanel();
        QVERIFY(panel);
        QVERIFY(tap(QStringLiteral("fleetViewButton")));
        QVERIFY(tap(QStringLiteral("fleet-view-tree")));
        QTRY_VERIFY_WITH_TIMEOUT(map.filters().fleetTree && visible(QStringLiteral("fleet-tree-list"))
                                     && !visible(QStringLiteral("fleet-view-tree")),
                                 5000);
        MapFleetTreeView* tree = panel->tree();
        QVERIFY(tree && tree->rowCount() > 0);
        // Reads one role of a row as text. It goes to the tree's model and not to the items on
        // screen, so it works for rows out of view.
        const auto data = [tree](int row, int role) { return tree->data(tree->index(row), role).toString(); };
        // The first branch of each level, then the first row below it.
        for (int level = 0; level < 3; ++level) {
            QCOMPARE(data(level, MapFleetTreeView::KindRole), QStringLiteral("node"));
            const QString key = data(level, MapFleetTreeView::KeyRole);
            // A branch may be open already, and a tap on its button would then close it.
            if (!tree->data(tree->index(level), MapFleetTreeView::ExpandedRole).toBool()) {
                QVERIFY(tap(QStringLiteral("fleet-tree-expand-") + key));
                QTRY_VERIFY_WITH_TIMEOUT(tree->data(tree->index(level), MapFleetTreeView::ExpandedRole).toBool(), 5000);
                QVERIFY(m_harness->waitForFrame());
            }
        }
        QCOMPARE(data(3, MapFleetTreeView::KindRole), QStringLiteral("asset"));
        const QString id = data(3, MapFleetTreeView::KeyRole);
        // A site's key holds the way down to it, its parts joined by slashes. One that starts with
        // client:3 and ends with site:8 splits into three, of which the first and the last are
        // compared with the platform.
        const QStringList path = data(2, MapFleetTreeView::KeyRole).split(u'/');
        QCOMPARE(path.size(), 3);
        int client = 0;
        m_sim->control().run([&](sim::PlatformSimulator& sim) { client = sim.fleet().asset(id.toInt())->clientId; });
        QCOMPARE(path.first(), QStringLiteral("client:") + QString::number(client));
        const int site = siteOf(id);
        // The platform has 0 for an asset without a site, and the tree calls that branch none.
        QCOMPARE(path.last(), QStringLiteral("site:") + (site ? QString::number(site) : QStringLiteral("none")));
        // The client's and the site's counts are the platform's.
        int ofClient = 0;
        int ofSite = 0;
        m_sim->control().run([&](sim::PlatformSimulator& sim) {
            for (const sim::FleetAsset& asset : sim.fleet().assets()) {
                if (asset.clientId != client)
                    continue;
                ++ofClient;
                // Counts the assets of this client that are on the same site. With 8 of the
                // client's assets in the fleet and 3 of them there, the client's row has to read 8
                // and the site's row 3.
                ofSite += sim.assetControl().record(asset).siteId == site ? 1 : 0;
            }
        });
        QCOMPARE(data(0, MapFleetTreeView::CountTextRole), QString::number(ofClient));
        QCOMPARE(data(2, MapFleetTreeView::CountTextRole), QString::number(ofSite));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("fleet-tree-asset-") + id), 5000);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-tree"));

        QVERIFY(tap(QStringLiteral("fleet-tree-asset-") + id));
        QTRY_COMPARE_WITH_TIMEOUT(map.selection().selectedId, std::optional<QString>(id), 5000);
        map.closeDetails();
        QTRY_VERIFY_WITH_TIMEOUT(!map.selection().selectedId, 5000);
        // The list view is put back, because the tests after this one look for the list's tiles.
        QVERIFY(tap(QStringLiteral("fleetViewButton")));
        QVERIFY(tap(QStringLiteral("fleet-view-list")));
        QTRY_VERIFY_WITH_TIMEOUT(!map.filters().fleetTree, 5000);
    }

    // An asset's reference typed into the fleet search finds it among the account's results
    // from the platform; a tap on the hit selects it on the map.
    void anAccountSearchHitOpensItsAsset()
    {
        LiveMapScreenState& map = screen();
        FleetPanelState* panel = fleetPanel();
        QVERIFY(panel);
        const QList<LiveMapAsset> fleet = map.filteredCandidates();
        QVERIFY(fleet.size() > 2);
        // An asset from the middle of the list, so the test does not pass merely because the first
        // or last one happens to be chosen.
        const LiveMapAsset wanted = fleet.at(fleet.size() / 2);
        QVERIFY(!wanted.reference().isEmpty());
        QVERIFY(tap(QStringLiteral("fleetSearchField")));
        for (const QChar c : wanted.reference())
            QTest::keyClick(m_harness->window(), c.toLatin1());
        // This names the hit among the search results, not the asset's tile in the list, which is
        // a different item.
        const QString hit = QStringLiteral("fleet-search-asset-") + wanted.assetId();
        QTRY_VERIFY_WITH_TIMEOUT(visible(hit), 10000);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-search-results"));
        QVERIFY(tap(hit));
        QTRY_COMPARE_WITH_TIMEOUT(map.selection().selectedId, std::optional<QString>(wanted.assetId()), 10000);
        // Choosing a hit replaces the typed text by a filter for that asset, so the filter has to
        // be there and the field empty.
        QVERIFY(map.filters().searchFilter);
        QCOMPARE(map.filters().searchFilter->key(), QStringLiteral("asset-") + wanted.assetId());
        QVERIFY(panel->searchText().isEmpty());
        map.closeDetails();
        QTRY_VERIFY_WITH_TIMEOUT(!map.selection().selectedId, 5000);
        // Closing the details leaves the search filter on, and without this the following tests
        // would see a fleet of one.
        panel->clearSearchFilter();
        QTRY_COMPARE_WITH_TIMEOUT(map.filteredCandidates().size(), fleet.size(), 5000);
    }

    // The "Status" tab counts the platform's fleet: every asset of the map's clients.
    void theStatusTabCountsTheSimulatorsFleet()
    {
        LiveMapScreenState& map = screen();
        QVERIFY(tap(QStringLiteral("map-fleet-stats-tab")));
        QTRY_VERIFY_WITH_TIMEOUT(map.filters().statsMode && visible(QStringLiteral("fleet-status-summary")), 5000);
        // The platform may have assets of clients this account does not see, so only the clients
        // found on the map are counted. An asset without a client counts as client 0 here.
        QSet<int> clients;
        for (const LiveMapAsset& asset : map.data().assets())
            clients.insert(asset.clientId().value_or(QString()).toInt());
        int platform = 0;
        m_sim->control().run([&](sim::PlatformSimulator& sim) {
            for (const sim::FleetAsset& asset : sim.fleet().assets())
                platform += clients.contains(asset.clientId) ? 1 : 0;
        });
        QVERIFY(platform > 0);
        // With no filter set, both numbers of the summary are the same: 24 assets read as 24 of 24
        // assets.
        const QString all = QString::number(platform);
        QTRY_COMPARE_WITH_TIMEOUT(m_harness->findVisibleInWindow(QStringLiteral("fleet-status-summary"))
                                      ->property("text")
                                      .toString(),
                                  all + QStringLiteral(" of ") + all + QStringLiteral(" assets"), 5000);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-fleet-statistics"));
        QVERIFY(tap(QStringLiteral("map-fleet-assets-tab")));
        QTRY_VERIFY_WITH_TIMEOUT(!map.filters().statsMode, 5000);
    }

    // "Asset settings" is in an asset's menu only for someone asset control offers the page to;
    // chosen, it hands the workspace that asset's own settings page. It signs in as others and
    // leaves the dispatcher's map open again.
    void anAssetsSettingsOpenFromItsMenu()
    {
        // Gives the row together with the id, as the row is needed for scrolling and the id for
        // the button's name. A row of -1 means that there is no asset.
        const auto firstAsset = [this](FleetPanelState& panel) {
            const FleetAssetListModel& rows = *panel.rows();
            for (int i = 0; i < rows.rowCount(); ++i)
                if (rows.index(i, 0).data(FleetAssetListModel::KindRole).toString() == QLatin1String("asset"))
                    return std::pair{i, rows.index(i, 0).data(FleetAssetListModel::KeyRole).toString()};
            return std::pair{-1, QString()};
        };
        // Signed in as `user`, on the map of `client` when given, with the first tile's menu open.
        const auto openMenu = [&](const QString& user, const std::optional<QString>& client) -> QString {
            // The session and the account have to change before the map is opened, because its
            // callbacks read both while it starts.
            m_session = signInOverHttp(*m_sim, user).sessionId;
            *m_account = MapViewScope(QUrl(m_sim->origin()), qint64(m_sim->account(user).websiteUserId));
            // A false result is no failure yet: an administrator has no fleet until a client is
            // chosen, so openMap gives up waiting while its screen is already there to choose one
            // on. The wait below decides whether the map really works.
            const bool opened = openMap();
            if (!opened && client)
                screen().chooseClient(*client);
            FleetPanelState* panel = fleetPanel();
            if (!panel
                || !QTest::qWaitFor(
                    [&] {
                        return screen().active() && screen().data().connected() && !screen().data().assets().isEmpty()
                            && panel->categoryActionsEnabled();
                    },
                    30000))
                return {};
            // The menu counts as open when its details entry shows. An empty id tells the caller
            // that one of these steps failed.
            const auto [row, id] = firstAsset(*panel);
            if (row < 0 || !showRow(row) || !tapInList(QStringLiteral("map-asset-actions-") + id)
                || !QTest::qWaitFor([&] { return visible(QStringLiteral("fleet-asset-menu-details")); }, 10000))
                return {};
            return id;
        };
        // Emptied so that the page recorded below can only come from this test.
        m_settingsOpened.clear();
        // Signed in as the dispatcher again after, as every other test here is: an administrator
        // left signed in has to choose a client, so the next test's restart found no map.
        const auto asDispatcher = qScopeGuard([this] {
            m_session = signInOverHttp(*m_sim, QStringLiteral("dispatch")).sessionId;
            *m_account = MapViewScope(QUrl(m_sim->origin()),
                                      qint64(m_sim->account(QStringLiteral("dispatch")).websiteUserId));
            openMap();
        });

        // A dispatcher's menu has no settings entry.
        QString id = openMenu(QStringLiteral("dispatch"), std::nullopt);
        QVERIFY(!id.isEmpty());
        // Taken as a copy before the administrator's map is opened, which destroys this screen. It
        // is the client the administrator then chooses.
        const std::optional<QString> client = screen().assetById(id)->clientId();
        QVERIFY(client);
        // openMenu has already waited for another entry of the menu, so a missing settings entry
        // is not just one that has yet to appear.
        QVERIFY(!visible(QStringLiteral("fleet-asset-menu-settings")));

        // An administrator's has, and it opens the asset's page.
        id = openMenu(QStringLiteral("admin"), client);
        QVERIFY(!id.isEmpty());
        // Counted with the menu already open, so that the one further request comes from choosing
        // the entry.
        const int reads = requests(QStringLiteral("/native-asset-control/assets/") + id + u'/');
        QVERIFY(tap(QStringLiteral("fleet-asset-menu-settings")));
        QTRY_COMPARE_WITH_TIMEOUT(m_settingsOpened.size(), 1, 10000);
        QCOMPARE(m_settingsOpened.first(), QUrl(QStringLiteral("/asset_settings/?asset_id=") + id));
        // Looked up again when chosen: the permission may have gone while the menu showed.
        QCOMPARE(requests(QStringLiteral("/native-asset-control/assets/") + id + u'/'), reads + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!fleetPanel()->assetMenu()->isOpen(), 5000);
    }

    // The Status tab's "More filters" hold the watchlist button: a preset changed by hand and
    // saved under a name narrows the fleet and is one of the account's map views after.
    void aWatchlistFromTheStatusTabIsSavedAsAView()
    {
        LiveMapScreenState& map = screen();
        FleetPanelState* panel = fleetPanel();
        QVERIFY(panel);
        // The rules are compared as a whole list later on, so it has to start empty.
        QVERIFY(map.filters().watchlistRules.isEmpty());
        QSignalSpy messages(&map, &LiveMapScreenState::mapMessage);
        // The rules would go on narrowing the fleet for later tests, so they are cleared on every
        // way out. The screen is held by reference, which is fine as long as this test does not
        // open the map again.
        const auto clearRules = qScopeGuard([&map] {
            map.changeFleetFilters(
                [](LiveMapScreenFilters& filters, LiveMapScreenSelection&) { filters.watchlistRules.clear(); });
        });
        QVERIFY(tap(QStringLiteral("map-fleet-stats-tab")));
        QTRY_VERIFY_WITH_TIMEOUT(map.filters().statsMode && visible(QStringLiteral("fleet-status-more-filters")), 5000);
        // The section stays open once opened, for the screen's life.
        if (!visible(QStringLiteral("fleet-status-watchlist"))) {
            QVERIFY(scrollIntoView(QStringLiteral("fleet-status-more-filters")));
            QVERIFY(tap(QStringLiteral("fleet-status-more-filters")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("fleet-status-watchlist")), 5000);
        QCOMPARE(m_harness->findInWindow(QStringLiteral("fleet-status-watchlist"))->property("text").toString(),
                 QStringLiteral("Watchlist"));
        QVERIFY(scrollIntoView(QStringLiteral("fleet-status-watchlist")));
        QVERIFY(tap(QStringLiteral("fleet-status-watchlist")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("watchlist-apply")), 10000);

        QVERIFY(tap(QStringLiteral("watchlist-preset-idling")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("watchlist-number-0")), 5000);
        QVERIFY(tap(QStringLiteral("watchlist-number-0")));
        // Selects the number the preset came with, so that typing 45 replaces it and is not added
        // to it.
        QTest::keySequence(m_harness->window(), QKeySequence::SelectAll);
        for (const char key : QByteArrayLiteral("45"))
            QTest::keyClick(m_harness->window(), key);
        QVERIFY(tap(QStringLiteral("watchlist-save-view")));
        QVERIFY(tap(QStringLiteral("watchlist-view-name")));
        for (const char key : QByteArrayLiteral("Long idlers"))
            QTest::keyClick(m_harness->window(), key);
        QVERIFY(m_harness->waitForFrame());
        m_harness->saveScreenshot(QStringLiteral("e2e-watchlist-editor"));
        QVERIFY(tap(QStringLiteral("watchlist-apply")));
        QTRY_VERIFY_WITH_TIMEOUT(!visible(QStringLiteral("watchlist-apply")), 10000);

        // The field the preset filled, with its minutes replaced by 45 as a JSON number: assets
        // idle for 45 minutes or longer.
        const QList<MapWatchlistRule> rules{
            MapWatchlistRule(MapWatchlistField::idleMinutes, MapWatchlistOperator::gte, Json(45))};
        QTRY_COMPARE_WITH_TIMEOUT(map.filters().watchlistRules, rules, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(messageSeen(messages, QStringLiteral("Watchlist saved to your map views.")), 10000);
        QCOMPARE(m_harness->findInWindow(QStringLiteral("fleet-status-watchlist"))->property("text").toString(),
                 QStringLiteral("Watchlist · 1 rules"));
        QVERIFY(tap(QStringLiteral("map-fleet-assets-tab")));
        QTRY_VERIFY_WITH_TIMEOUT(!map.filters().statsMode, 5000);

        QVERIFY(chooseFromMenu(QStringLiteral("map-menu-saved-views")));
        QTRY_VERIFY_WITH_TIMEOUT(m_controls->savedViewsSheet() && m_controls->savedViewsSheet()->loaded(), 10000);
        // The view saved by an earlier test is in this list too, so the name is searched for and
        // no place or count is assumed.
        const QVariantList views = m_controls->savedViewsSheet()->views();
        QVERIFY(std::any_of(views.cbegin(), views.cend(), [](const QVariant& view) {
            return view.toMap().value(QStringLiteral("name")).toString() == QLatin1String("Long idlers");
        }));
        QVERIFY(tap(QStringLiteral("map-saved-views-close")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_controls->savedViewsSheet(), 5000);
    }

    // The Status tab's watchlist row over the simulator: the rules' readings load from the
    // platform, "Refresh watchlist" asks again, a platform without watchlists says so, and
    // "Clear watchlist" lets the whole fleet back.
    void theWatchlistRowReadsThePlatform()
    {
        LiveMapScreenState& map = screen();
        QVERIFY(fleetPanel());
        const QString factsPath = QStringLiteral("/map-view/native-watchlist-facts/");
        // Both have to be undone even when a check fails: with watchlists left off on the
        // platform, or the rule left on the map, later tests would not see the whole fleet.
        const auto restore = qScopeGuard([this, &map] {
            m_sim->control().setWatchlistsEnabled(true);
            map.clearWatchlist();
        });
        QVERIFY(tap(QStringLiteral("map-fleet-stats-tab")));
        QTRY_VERIFY_WITH_TIMEOUT(map.filters().statsMode && visible(QStringLiteral("fleet-status-more-filters")), 5000);
        if (!visible(QStringLiteral("fleet-status-power"))) {
            QVERIFY(scrollIntoView(QStringLiteral("fleet-status-more-filters")));
            QVERIFY(tap(QStringLiteral("fleet-status-more-filters")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("fleet-status-watchlist")), 5000);

        const int before = requests(factsPath);
        // Moving or not, every reporting asset has a current answer; silent ones are unknown.
        map.applyWatchlistRules({MapWatchlistRule(MapWatchlistField::movement, MapWatchlistOperator::eq, Json(true))});
        QTRY_VERIFY_WITH_TIMEOUT(map.watchlist().facts && !map.watchlist().loading, 15000);
        QVERIFY(requests(factsPath) > before);
        // The platform has to answer for every asset of the map, including those whose reading is
        // unknown.
        QCOMPARE(map.watchlist().facts->facts().size(), map.assets().size());
        // The row shows this number only when it is above 0: three undecided assets read as 3
        // unknown, and none leaves the text empty.
        const int unknown = map.watchlistUndecidedCount();
        QQuickItem* unknownText = m_harness->findInWindow(QStringLiteral("fleet-status-watchlist-unknown"));
        QVERIFY(unknownText);
        QTRY_COMPARE_WITH_TIMEOUT(unknownText->property("text").toString(),
                                  unknown > 0 ? QStringLiteral("%1 unknown").arg(unknown) : QString(), 5000);
        QVERIFY(!visible(QStringLiteral("fleet-status-watchlist-error")));

        const int refreshed = requests(factsPath);
        QVERIFY(scrollIntoView(QStringLiteral("fleet-status-watchlist-refresh")));
        QVERIFY(tap(QStringLiteral("fleet-status-watchlist-refresh")));
        // Both conditions are needed: before the request goes out nothing is loading, and once it
        // has gone out the count has risen while the answer is still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(requests(factsPath) > refreshed && !map.watchlist().loading, 15000);
        QVERIFY(map.watchlist().facts);

        m_sim->control().setWatchlistsEnabled(false);
        QVERIFY(tap(QStringLiteral("fleet-status-watchlist-refresh")));
        QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("fleet-status-watchlist-error")), 15000);
        QCOMPARE(m_harness->findInWindow(QStringLiteral("fleet-status-watchlist-error"))->property("text").toString(),
                 QStringLiteral("Watchlists need the server update."));
        // A failed reading must not drop the rules: they stay until the person clears them.
        QVERIFY(!map.filters().watchlistRules.isEmpty());
        m_harness->saveScreenshot(QStringLiteral("e2e-watchlist-row-error"));

        QVERIFY(tap(QStringLiteral("fleet-status-watchlist-clear")));
        QTRY_VERIFY_WITH_TIMEOUT(map.filters().watchlistRules.isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!visible(QStringLiteral("fleet-status-watchlist-refresh")), 5000);
        QCOMPARE(m_harness->findInWindow(QStringLiteral("fleet-status-watchlist"))->property("text").toString(),
                 QStringLiteral("Watchlist"));
        QVERIFY(tap(QStringLiteral("map-fleet-assets-tab")));
        QTRY_VERIFY_WITH_TIMEOUT(!map.filters().statsMode, 5000);
    }

private:
    /// Selects, by a tap on its tile, a listed asset whose tracker takes immobiliser commands
    /// (the one selected already, if any) and returns its details once shown.
    AssetDetailsController* selectCommandableAsset()
    {
        LiveMapScreenState& map = screen();
        FleetPanelState* panel = fleetPanel();
        if (!panel)
            return nullptr;
        // A selection that is there already is kept, since a tap on another tile would change it.
        if (!map.selection().selectedId) {
            // Chosen from the platform's own data: the tracker has an immobiliser, it is not
            // engaged and no command is waiting. The limit on activity follows the order of the
            // enumeration, so it takes in Transported and whatever is declared before it.
            QList<int> commandable;
            m_sim->control().run([&](sim::PlatformSimulator& sim) {
                for (const sim::FleetAsset& asset : sim.fleet().assets())
                    if (asset.immobiliserFitted && !asset.immobilised && asset.pendingCommand == 0
                        && asset.activity <= sim::Activity::Transported)
                        commandable.append(asset.id);
            });
            QString id;
            int row = -1;
            // Platform assets need not all be in the list, so the first one with a row is taken.
            // The test for an empty id comes first, which keeps the row of the match from being
            // overwritten by a later candidate.
            for (int candidate : commandable)
                if (id.isEmpty() && (row = rowOf(*panel->rows(), QString::number(candidate))) >= 0)
                    id = QString::number(candidate);
            // The order matters: scroll the tile into view, tap it, then wait for the selection.
            // Each step runs only if the one before it worked.
            if (id.isEmpty() || !showRow(row) || !tapInList(QStringLiteral("map-asset-name-") + id)
                || !QTest::qWaitFor([&] { return map.selection().selectedId == id; }, 5000))
                return nullptr;
        }
        // The details panel sits in a loader, whose item is null while nothing is loaded. Each
        // step down to the controller allows for that.
        QQuickItem* loader = m_harness->findInWindow(QStringLiteral("liveMapAssetDetails"));
        QObject* panelItem = loader ? loader->property("item").value<QObject*>() : nullptr;
        auto* details = panelItem ? qobject_cast<AssetDetailsController*>(panelItem->property("details").value<QObject*>())
                                  : nullptr;
        // The panel may still show another asset when it is found, so the wait is for its id to
        // match the selection and for its title to be visible.
        if (!details
            || !QTest::qWaitFor([&] { return details->assetId() == map.selection().selectedId
                                          && visible(QStringLiteral("asset-details-title")); },
                                5000))
            return nullptr;
        return details;
    }

    /// The map tab as the app opens it, over a fresh view store on the same folder: a second
    /// call is a restart.
    bool openMap()
    {
        // The scene goes before the workspace it points to, and the workspace before the store,
        // which it holds by plain pointer and which is replaced just below. References to the old
        // screen or panel are dead after this.
        m_harness.reset();
        m_workspace.reset();
        // A new store has nothing in memory, so a setting that is there after a restart must have
        // been written to the folder.
        m_store = std::make_unique<MapViewPreferencesStore>([this] { return m_folder.path(); });
        m_harness = std::make_unique<QmlHarness>(QSize(1280, 800));
        LiveMapWorkspaceConfig config;
        // Called by the workspace when it wants a client. The session is read at each request and
        // not fixed here, so it is the one in m_session at that time.
        config.createApi = [this](std::optional<QString>) {
            return std::make_unique<LiveMapApi>(QUrl(m_sim->origin()),
                                                [this] { return readSession(std::optional<QString>(m_session)); });
        };
        // The account is copied when asked for, so a later sign-in that changes m_account does not
        // alter one already given out.
        config.resolveAccount = [this]() -> QCoro::Task<MapViewScope> {
            MapViewScope account = *m_account;
            co_return account;
        };
        // Asset control gets a client of its own, which it owns, and the user's id as text.
        // Whether the menu offers an asset's settings is answered over this.
        config.createAssetControlRepository = [this]() -> QCoro::Task<std::unique_ptr<AssetControlRepository>> {
            auto client = std::make_unique<LiveMapApi>(QUrl(m_sim->origin()),
                                                       [this] { return readSession(std::optional<QString>(m_session)); });
            co_return std::make_unique<NativeAssetControlApi>(std::move(client),
                                                              QString::number(m_account->websiteUserId()));
        };
        // Recorded: opening the page in the workspace is the boot screen's.
        config.onOpenAssetSettings = [this](QUrl address, std::function<bool()> isCurrent) -> QCoro::Task<> {
            if (isCurrent())
                m_settingsOpened.append(address);
            return []() -> QCoro::Task<> { co_return; }();
        };
        // The store and the frame callbacks are passed as plain pointers. As members declared
        // ahead of the workspace they are destroyed after it.
        config.viewStore = m_store.get();
        config.services.clock = &Clock::system();
        config.services.frames = &m_afterFrame;
        m_workspace = std::make_unique<LiveMapWorkspace>(std::move(config));
        // Shown by a navigator as in the app, so the asset menu's pickers have a stack to open on.
        if (!m_harness->loadInline(QByteArrayLiteral("import QtQuick\nimport Vantorel.Navigation\n"
                                                     "import Vantorel.LiveMapScreen\n"
                                                     "Navigator { id: nav; required property var workspace;"
                                                     " home: Component { LiveMapScreen { workspace: nav.workspace } } }"),
                                   {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(m_workspace.get())}}))
            return false;
        // The frame source has to follow the new window, as the one it had went away with the old
        // harness.
        m_frames.setWindow(m_harness->window());
        // Points into the scene and owns nothing, so it has to be found again after every restart.
        m_controls = inScene<MapScreenControls>(m_harness->window()->contentItem());
        if (!m_controls)
            return false;
        LiveMapScreenState& map = screen();
        // Ready means a connected fleet with at least one asset and, after that, the tools'
        // context loaded, which the layers and sheets draw on. A map that never gets assets gives
        // false after 30 seconds, which the test that signs in as an administrator allows for.
        return QTest::qWaitFor(
                   [&map] { return map.active() && map.data().connected() && !map.data().assets().isEmpty(); }, 30000)
            && QTest::qWaitFor([&map] { return map.mapTools().context() && !map.mapTools().contextLoading(); }, 20000);
    }

    // Searched for on each call and not kept, because a restart makes a new panel. It is null when
    // no panel is in the scene.
    FleetPanelState* fleetPanel() const
    {
        return inScene<FleetPanelState>(m_harness->window()->contentItem());
    }

    /// The first object of the type under an item; the navigator's pages are its items' children
    /// only as items.
    template <typename T>
    static T* inScene(QQuickItem* item)
    {
        if (!item)
            return nullptr;
        // Looks at what the item owns first, then goes down into each child item in the same way.
        // The item passed in is not itself compared with T.
        if (T* found = item->findChild<T*>())
            return found;
        for (QQuickItem* child : item->childItems())
            if (T* found = inScene<T>(child))
                return found;
        return nullptr;
    }

    // Headers are rows of the model too, so they are skipped. Empty when the list shows no asset.
    static QString firstListedAsset(FleetPanelState& panel)
    {
        FleetAssetListModel& rows = *panel.rows();
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QModelIndex index = rows.index(i, 0);
            if (index.data(FleetAssetListModel::KindRole).toString() == QLatin1String("asset"))
                return index.data(FleetAssetListModel::KeyRole).toString();
        }
        return {};
    }

    // Asks the filtered fleet and not the list on screen, so an asset scrolled out of view counts
    // as listed.
    static bool listed(LiveMapScreenState& map, const QString& id)
    {
        const QList<LiveMapAsset>& listed = map.filteredCandidates();
        return std::any_of(listed.begin(), listed.end(), [&id](const LiveMapAsset& a) { return a.assetId() == id; });
    }

    static bool onlyListed(LiveMapScreenState& map, const QString& id)
    {
        const QList<LiveMapAsset>& listed = map.filteredCandidates();
        return listed.size() == 1 && listed.first().assetId() == id;
    }

    /// The asset's categories as the platform holds them.
    QList<int> categoriesOf(const QString& id) const
    {
        QList<int> ids;
        // The categories are copied out while the simulator is at hand, and the caller works on
        // the copy. The id has to be that of an asset in the simulated fleet, as the lookup is
        // dereferenced directly.
        m_sim->control().run([&](sim::PlatformSimulator& sim) {
            ids = sim.assetControl().record(*sim.fleet().asset(id.toInt())).categoryIds;
        });
        return ids;
    }

    /// The asset's allocated site as the platform holds it; 0 for none.
    int siteOf(const QString& id) const
    {
        int site = 0;
        m_sim->control().run(
            [&](sim::PlatformSimulator& sim) { site = sim.assetControl().record(*sim.fleet().asset(id.toInt())).siteId; });
        return site;
    }

    // Gives the first tile of the asset; one with several categories has more further down. The -1
    // for an asset that is not listed makes showRow return false.
    static int rowOf(FleetAssetListModel& rows, const QString& id)
    {
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QModelIndex index = rows.index(i, 0);
            if (index.data(FleetAssetListModel::KindRole).toString() == QLatin1String("asset")
                && index.data(FleetAssetListModel::KeyRole).toString() == id)
                return i;
        }
        return -1;
    }

    /// The copy of a list item named `name` that the fleet list shows: an asset of several
    /// categories has a tile in each group, and the list keeps tiles just outside its viewport
    /// made and visible, so the first one found may lie where a click cannot reach it.
    QQuickItem* inList(const QString& name) const
    {
        QQuickItem* list = m_harness->findVisibleInWindow(QStringLiteral("fleetAssetList"));
        if (!list)
            return nullptr;
        // In scene coordinates, like the centres it is compared with, since a list item's own
        // position is relative to the list's scrolling content.
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QList<QQuickItem*> pending = list->childItems();
        // Goes through the items level by level. A hidden item is dropped with everything below
        // it, as its children cannot be visible either. A copy counts when its centre is in the
        // viewport: in a list from y 100 to 700, one centred at 730 is passed over.
        while (!pending.isEmpty()) {
            QQuickItem* next = pending.takeFirst();
            if (!next->isVisible())
                continue;
            if (next->objectName() == name && shown.contains(centreOf(next)))
                return next;
            pending.append(next->childItems());
        }
        return nullptr;
    }

    /// Clicks the shown copy of the list item `name` once there is one.
    bool tapInList(const QString& name)
    {
        QQuickItem* item = nullptr;
        // The item is set inside the condition, so the click goes to the copy found by the last
        // look, after any that were made or moved while waiting.
        if (!QTest::qWaitFor([&] { return (item = inList(name)) != nullptr; }, 5000))
            return false;
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, {}, centreOf(item));
        return true;
    }

    /// Scrolls the fleet list so its row `row` is in the middle.
    bool showRow(int row)
    {
        QQuickItem* list = m_harness->findInWindow(QStringLiteral("fleetAssetList"));
        if (!list || row < 0)
            return false;
        // ListView.Center
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1));
        // Two frames, so that rows made by the jump have been laid out before a caller asks where
        // they are.
        return m_harness->waitForFrame() && m_harness->waitForFrame();
    }

    /// Chooses `entry` in the open asset menu and returns the state of the picker it opens,
    /// once the picker is shown.
    template <typename Picker>
    Picker* pickerFromMenu(const QString& entry, const QString& name)
    {
        // The names follow one pattern: for site-picker, the view has that name and its button is
        // site-picker-apply. The button is waited for because it tells that the picker is really
        // shown.
        if (!tap(QStringLiteral("fleet-asset-menu-") + entry)
            || !QTest::qWaitFor([&] { return visible(name + QStringLiteral("-apply")); }, 10000))
            return nullptr;
        QQuickItem* view = m_harness->findInWindow(name);
        return view ? qobject_cast<Picker*>(view->property("picker").value<QObject*>()) : nullptr;
    }

    static QPoint centreOf(QQuickItem* item)
    {
        // Scene coordinates are what the mouse functions of Qt Test take for the window. The
        // result is rounded to whole pixels: an item 41 wide and 20 high at 10, 30 has its centre
        // at 30.5, 40 and gives 31, 40.
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    /// The assignment flow ends, then reloads the fleet; both are over before the next step.
    static bool waitForAssignmentAndReload(LiveMapScreenState& map, FleetPanelState& panel)
    {
        // The flow has ended when the panel holds no assets for an assignment, and only then does
        // the wait for the fleet begin. Callers still look for the changed asset themselves.
        return QTest::qWaitFor([&panel] { return panel.assignmentAssetIds().isEmpty(); }, 10000)
            && QTest::qWaitFor(
                   [&] { return map.data().connected() && !map.data().assets().isEmpty() && panel.categoryActionsEnabled(); },
                   20000);
    }

    static bool messageSeen(const QSignalSpy& spy, const QString& text)
    {
        // The spy keeps every message since it was made, so one that came before this call is
        // found as well. The text has to match in full.
        return std::any_of(spy.begin(), spy.end(),
                           [&text](const QList<QVariant>& call) { return call.first().toString() == text; });
    }

    // Valid until the next openMap, which replaces the workspace. A test that restarts has to call
    // this again.
    LiveMapScreenState& screen() const { return *m_workspace->screen(); }

    int requests(const QString& path) const { return m_sim->control().requestCount(path); }
    // For the path constants of the map's tools, which are plain character strings.
    int requests(const char* path) const { return requests(QString::fromLatin1(path)); }

    bool visible(const QString& name) const
    {
        return m_harness->findVisibleInWindow(name) != nullptr;
    }

    bool tap(const QString& name)
    {
        // Waits for the item to be visible, not for it to be within reach of a click: one in a
        // scrolling panel has to be scrolled to first.
        if (!QTest::qWaitFor([&] { return visible(name); }, 5000))
            return false;
        return m_harness->tap(name);
    }

    /// Scrolls the flickable that holds `name` until the item is inside it.
    bool scrollIntoView(const QString& name)
    {
        QQuickItem* item = m_harness->findInWindow(name);
        if (!item)
            return false;
        QQuickItem* flickable = item->parentItem();
        // Compared by class name because Qt keeps the class itself in its private headers. List
        // views derive from it, so they are found too.
        while (flickable && !flickable->inherits("QQuickFlickable"))
            flickable = flickable->parentItem();
        // Nothing to scroll, so the item is where it will stay.
        if (!flickable)
            return true;
        QQuickItem* content = flickable->property("contentItem").value<QQuickItem*>();
        const double top = item->mapToItem(content, QPointF(0, 0)).y();
        // The furthest the content can be scrolled, never below 0, which also keeps the limits of
        // the clamp in order when the content is shorter than the view.
        const double most = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
        // Puts the item a third of the way down the view. In a view 600 high over content of 1500,
        // an item at 900 gives 900 less 200, so 700, within the limit of 900. An item at 100 would
        // give -100 and is held at 0.
        flickable->setProperty("contentY", std::clamp(top - flickable->height() / 3, 0.0, most));
        return m_harness->waitForFrame();
    }

    bool entryChecked(const QString& key) const
    {
        // Reads the menu's rows from its state, so the menu need not be open. A key that is not in
        // the menu gives false as well, just like an entry that is not checked.
        for (const MapMenuRow& row : m_controls->state()->menuRows())
            if (row.entryKey == key)
                return row.checked;
        return false;
    }

    static QQuickItem* webViewBelow(QQuickItem* item)
    {
        // The item itself may be the web view; otherwise the first one found below it is returned.
        // The class is known by name here because Qt has no public header for it.
        if (item->inherits("QQuickWebEngineView"))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = webViewBelow(child))
                return found;
        return nullptr;
    }

    /// Opens the options menu and taps `key`, scrolled into the menu's view first.
    bool chooseFromMenu(const QString& key)
    {
        // The button is a toggle, so a menu that is already open is left alone.
        if (!m_controls->state()->menuOpen() && !tap(QStringLiteral("map-type-toggle")))
            return false;
        if (!QTest::qWaitFor([this] { return visible(QStringLiteral("map-options-list")); }, 5000))
            return false;
        QQuickItem* list = m_harness->findInWindow(QStringLiteral("map-options-list"));
        const QList<MapMenuRow>& entries = m_controls->state()->menuRows();
        int index = -1;
        // The position in the state's rows is also the row in the list, which has to be scrolled
        // to it since an entry out of view cannot be tapped.
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).entryKey == key)
                index = i;
        if (index < 0)
            return false;
        // ListView.Contain
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4));
        if (!m_harness->waitForFrame())
            return false;
        if (!tap(key))
            return false;
        // An open menu would take the next tap, so the call returns once it has closed. That lets
        // callers check the map's state straight away.
        return QTest::qWaitFor([this] { return !m_controls->state()->menuOpen(); }, 5000);
    }

    // Members are destroyed in reverse order, which this order relies on: the harness goes before
    // the workspace, the workspace before the frame callbacks and the store, and the folder and
    // the simulator go last.
    QTemporaryDir m_folder;
    std::unique_ptr<SimulatorFixture> m_sim;
    // The session the map's requests are made with. Changed together with m_account, so that the
    // two belong to the same user.
    std::optional<QString> m_session;
    std::unique_ptr<MapViewScope> m_account;
    // The addresses handed over when an asset's settings were chosen, in that order.
    QList<QUrl> m_settingsOpened;
    std::unique_ptr<MapViewPreferencesStore> m_store;
    WindowFrameSource m_frames;
    PostFrameCallbacks m_afterFrame;
    std::unique_ptr<LiveMapWorkspace> m_workspace;
    std::unique_ptr<QmlHarness> m_harness;
    MapScreenControls* m_controls = nullptr;
};

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts and its own initialisation before the application
    // object exists. That is why main is written out here, as the usual Qt Test macros create the
    // application themselves.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    TestLiveMapEndToEnd test;
    // Gives 0 when everything passed, so it can serve as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_live_map.moc"
