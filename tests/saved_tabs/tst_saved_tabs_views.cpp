/*
 * Drives the saved tabs page and its dialogs as loaded QML, and checks both what the items show
 * and what the store holds afterwards. The fixture saves a document first, loads a navigator view,
 * pushes the page with its screen state and reloads it, so a test begins with the cards on screen.
 * Tests then click items by object name, wait until the state is no longer busy, and read the
 * document back from the store rather than from the page. Two tests do without the fixture and
 * open the dialogs straight on a route stack.
 */
#include "auth/test_support.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/sync/native_preferences_sync_indicator.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/ui/prestart_theme.h"
#include "saved_tabs/routed_saved_tabs_dialogs.h"
#include "saved_tabs/saved_tabs_screen_state.h"
#include "saved_tabs/saved_tabs_store.h"
#include "support/qml/qml_harness.h"
#include "support/wait_until.h"

#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

// Qt's build generates these registration functions for the QML modules without a header that
// declares them. They have to stay outside any namespace, or the calls in initTestCase would name
// functions that nothing defines.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_SavedTabs();
void qml_register_types_Vantorel_LiveMapSync();

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// The account, the sample tabs and the dialogs are all built on this one origin. It must stand
// before `account`, because constants in one file are initialised in the order they are written.
const QUrl origin(QStringLiteral("https://p.example"));
const SavedTabsAccount account{origin, 7, QStringLiteral("Sam Driver"), std::nullopt, false};

// The path is joined to the origin as text, so it must begin with a slash. The optional members
// start empty; sampleSets fills some in for its third tab.
SavedTabEntry page(const QString& id, const QString& title, const QString& path)
{
    return SavedTabEntry{id, title, QUrl(origin.toString() + path), std::nullopt, std::nullopt, std::nullopt};
}

// The tests find items by the ids given here: set "a" becomes "saved-set-a" and "open-set-a", tab
// "3" becomes "saved-tab-3". A changed id, title or order here changes what most of the tests
// expect.
SavedTabsDocument sampleSets()
{
    SavedTabEntry isolated = page(QStringLiteral("3"), QStringLiteral("Depot jobs"), QStringLiteral("/jobs/?depot=2"));
    isolated.targetWebsiteUserId = 42;
    isolated.userName = QStringLiteral("Depot desk");
    isolated.colour = 0xFF2E7D32;
    SavedTabsDocument document;
    // The last member is the selected tab. The menu test deletes tab 1 and expects the selection
    // to pass to tab 2, so tab 1 has to be the selected one here.
    document.sets.append(SavedTabSet{
        QStringLiteral("a"),
        QStringLiteral("Morning checks"),
        {page(QStringLiteral("1"), QStringLiteral("Fleet"), QStringLiteral("/fleet/")),
         page(QStringLiteral("2"), QStringLiteral("Maintenance due"), QStringLiteral("/maintenance/?due=week")),
         isolated},
        QStringLiteral("1")});
    document.sets.append(SavedTabSet{QStringLiteral("b"), QStringLiteral("Empty set"), {}, std::nullopt});
    // The start-up set is named by its id and not by its place, so moving the sets leaves it
    // alone, while deleting set "a" must empty it.
    document.startupSetId = QStringLiteral("a");
    return document;
}

// The alias puts the route stack on the root item, where the C++ side fetches it with
// property("stack"). The home rectangle counts as the first route: the depth is 1 at rest, 2 with
// the page or one dialog, and 3 with an editor over the page.
const QByteArray navigatorView = R"(
import QtQuick
import Vantorel.Navigation
Item {
    property alias stack: nav.stack
    Navigator {
        id: nav
        anchors.fill: parent
        home: Rectangle { color: "white" }
    }
}
)";

// The same stack inside a shell that may show the account sync indicator itself.
const QByteArray scopedNavigatorView = R"(
import QtQuick
import Vantorel.Navigation
import Vantorel.LiveMapSync
Item {
    property alias stack: nav.stack
    property alias shellShowsIndicator: scope.present
    NativePreferencesSyncIndicatorScope {
        id: scope
        anchors.fill: parent
        Navigator {
            id: nav
            home: Rectangle { color: "white" }
        }
    }
}
)";

} // namespace

// Each test builds its own fixture or harness, so no document or window carries over to the next
// one. The platform theme does outlive a test, which is why cleanup resets it.
class TestSavedTabsViews : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. Naming the functions also makes the linker keep these
    // modules when they come from static libraries; otherwise the imports in the inline views
    // could find no types.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_SavedTabs();
        qml_register_types_Vantorel_LiveMapSync();
    }
    // Qt Test calls this after each data row, also after one that failed part-way, so a forced
    // theme cannot leak into the next test.
    void cleanup() { platformTheme().set(std::nullopt); }

    void thePageShowsTheSets_data()
    {
        // The text selects the theme and also ends the screenshot's name, so the two rows write
        // two pictures instead of one over the other.
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void thePageShowsTheSets()
    {
        QFETCH(QString, theme);
        platformTheme().set(theme == QLatin1String("light") ? VNTheme::light : VNTheme::dark);
        Fixture f;
        QVERIFY(f.open(sampleSets()));
        QVERIFY(f.item(QStringLiteral("saved-set-a")));
        QVERIFY(f.item(QStringLiteral("saved-tab-3")));
        QCOMPARE(f.item(QStringLiteral("set-summary-a"))->property("text").toString(),
                 QStringLiteral("3 tabs · Opens at startup"));
        // An empty set can neither open nor start up.
        QVERIFY(!f.item(QStringLiteral("open-set-b"))->isEnabled());
        QVERIFY(!f.item(QStringLiteral("startup-set-b"))->isEnabled());
        QVERIFY(f.item(QStringLiteral("open-set-a"))->isEnabled());
        QVERIFY(f.harness.waitForFrame());
        f.harness.saveScreenshot(QStringLiteral("saved-tabs-screen-") + theme);
    }

    void everyChangeOnThePageIsSavedAtOnce()
    {
        Fixture f;
        QVERIFY(f.open(sampleSets()));
        // The start-up toggle of the first set turns it off.
        f.click(QStringLiteral("startup-set-a"));
        // The click only starts the save. Read before the state is idle, the store could still
        // hold the old start-up set.
        QVERIFY(f.settled());
        QCOMPARE(f.stored().startupSetId, std::nullopt);

        // A new set through the name dialog.
        f.click(QStringLiteral("saved-tabs-new-set"));
        QVERIFY(waitUntil([&] { return f.item(QStringLiteral("saved-tabs-name-field")); }, 5000));
        // The spaces are there to be trimmed: "  Night shift " must be stored as "Night shift".
        f.item(QStringLiteral("saved-tabs-name-field"))->setProperty("text", QStringLiteral("  Night shift "));
        // Qt Quick emits textEdited for a user's edits and not when the property is assigned, so
        // the test sends the signal itself.
        QMetaObject::invokeMethod(f.item(QStringLiteral("saved-tabs-name-field")), "textEdited");
        f.click(QStringLiteral("saved-tabs-name-save"));
        QVERIFY(waitUntil([&] { return f.stored().sets.size() == 3; }, 5000));
        QCOMPARE(f.stored().sets.last().name, QStringLiteral("Night shift"));
        QVERIFY(f.settled());

        // A tab added to the empty set through the editor.
        f.click(QStringLiteral("add-tab-b"));
        QVERIFY(waitUntil([&] { return f.item(QStringLiteral("saved-tab-name-field")); }, 5000));
        f.item(QStringLiteral("saved-tab-name-field"))->setProperty("text", QStringLiteral("Reports"));
        QMetaObject::invokeMethod(f.item(QStringLiteral("saved-tab-name-field")), "textEdited");
        f.item(QStringLiteral("saved-tab-address-field"))->setProperty("text", origin.toString() + "/reports/");
        f.click(QStringLiteral("saved-tab-save"));
        // stored() loads the document afresh on each pass, so the wait ends when the save has
        // landed and not when the page has changed.
        QVERIFY(waitUntil([&] { return f.stored().set(QStringLiteral("b"))->tabs.size() == 1; }, 5000));
        QCOMPARE(f.stored().set(QStringLiteral("b"))->tabs.first().title, QStringLiteral("Reports"));
        QVERIFY(f.settled());
        QVERIFY(!f.harness.find(QStringLiteral("saved-tab-editor")));
        QVERIFY(f.item(QStringLiteral("open-set-b"))->isEnabled());
    }

    // A card or a row is the same item after its set or tab moved or changed beside it.
    void setsAndTabsAreRenamedMovedAndDeletedFromTheirMenus()
    {
        Fixture f;
        QVERIFY(f.open(sampleSets()));
        const auto setOrder = [&] {
            QStringList ids;
            const SavedTabsDocument stored = f.stored();
            for (const SavedTabSet& set : stored.sets)
                ids.append(set.id);
            return ids;
        };
        const auto tabOrder = [&](const QString& setId) {
            QStringList ids;
            // A set that is gone gives an empty list here instead of a read through an empty
            // optional.
            const std::optional<SavedTabSet> set = f.stored().set(setId);
            for (const SavedTabEntry& tab : set ? set->tabs : QList<SavedTabEntry>())
                ids.append(tab.id);
            return ids;
        };

        // Renamed through the name dialog, which starts from the set's name.
        QVERIFY(f.choose(QStringLiteral("set-menu-a"), QStringLiteral("rename-set-a")));
        QQuickItem* field = nullptr;
        // The assignment inside the condition leaves the found item in `field`, which is therefore
        // not null once the wait has succeeded.
        QVERIFY(waitUntil([&] { return (field = f.item(QStringLiteral("saved-tabs-name-field"))); }, 5000));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Morning checks"));
        field->setProperty("text", QStringLiteral("Early checks "));
        QMetaObject::invokeMethod(field, "textEdited");
        f.click(QStringLiteral("saved-tabs-name-save"));
        QVERIFY(waitUntil([&] { return f.stored().set(QStringLiteral("a"))->name == u"Early checks"; }, 5000));
        QVERIFY(f.settled());

        // The first set moves down; it is then the last, and cannot move down again.
        QVERIFY(f.choose(QStringLiteral("set-menu-a"), QStringLiteral("move-set-down-a")));
        QVERIFY(waitUntil([&] { return setOrder() == QStringList{"b", "a"}; }, 5000));
        QVERIFY(f.settled());
        // The cards may take their new places some time after the document is saved, so their
        // positions get a wait of their own.
        QVERIFY(waitUntil(
            [&] { return f.item(QStringLiteral("saved-set-a"))->y() > f.item(QStringLiteral("saved-set-b"))->y(); },
            5000));
        // The entry is shown but disabled, for which choose() returns false. It also closes the
        // menu again, so the next step starts with none open.
        QVERIFY(!f.choose(QStringLiteral("set-menu-a"), QStringLiteral("move-set-down-a")));
        QCOMPARE(setOrder(), (QStringList{"b", "a"}));

        // A tab moves up; the selected tab is deleted without asking and the first left is selected.
        QVERIFY(f.choose(QStringLiteral("tab-menu-2"), QStringLiteral("move-tab-up-2")));
        QVERIFY(waitUntil([&] { return tabOrder(QStringLiteral("a")) == QStringList{"2", "1", "3"}; }, 5000));
        QVERIFY(f.settled());
        QVERIFY(f.choose(QStringLiteral("tab-menu-1"), QStringLiteral("delete-tab-1")));
        QVERIFY(waitUntil([&] { return tabOrder(QStringLiteral("a")) == QStringList{"2", "3"}; }, 5000));
        QVERIFY(f.settled());
        // Tab 1 was the selected one. Of the remaining 2 and 3, the first takes over.
        QCOMPARE(f.stored().set(QStringLiteral("a"))->selectedTabId, std::optional<QString>(QStringLiteral("2")));
        QVERIFY(waitUntil([&] { return !f.item(QStringLiteral("saved-tab-1")); }, 5000));

        // The start-up set is deleted after its confirmation: the document then has none.
        QVERIFY(f.choose(QStringLiteral("set-menu-a"), QStringLiteral("delete-set-a")));
        QVERIFY(waitUntil([&] { return f.item(QStringLiteral("saved-tabs-delete-confirm")); }, 5000));
        // Still two sets: the menu entry only opened the confirmation, and nothing is deleted
        // before that is clicked.
        QCOMPARE(f.stored().sets.size(), 2);
        f.click(QStringLiteral("saved-tabs-delete-confirm"));
        QVERIFY(waitUntil([&] { return setOrder() == QStringList{"b"}; }, 5000));
        QVERIFY(f.settled());
        QCOMPARE(f.stored().startupSetId, std::nullopt);
        QVERIFY(waitUntil([&] { return !f.item(QStringLiteral("saved-set-a")); }, 5000));
    }

    // A tab's "Edit tab" opens the tab editor over the page on the tab as it is; a dismissed
    // editor changes nothing.
    void aTabsEditorOpensFromItsMenu()
    {
        Fixture f;
        QVERIFY(f.open(sampleSets()));
        QVERIFY(f.choose(QStringLiteral("tab-menu-2"), QStringLiteral("edit-tab-2")));
        QQuickItem* name = nullptr;
        QVERIFY(waitUntil([&] { return (name = f.item(QStringLiteral("saved-tab-name-field"))) && name->isVisible(); },
                          5000));
        QCOMPARE(name->property("text").toString(), QStringLiteral("Maintenance due"));
        // The sample address has an absolute path, so resolving it against the origin gives the
        // same text as the joining in page().
        QCOMPARE(f.item(QStringLiteral("saved-tab-address-field"))->property("text").toString(),
                 origin.resolved(QUrl(QStringLiteral("/maintenance/?due=week"))).toString());
        QCOMPARE(f.stack->depth(), 3);
        // Takes the editor off without its save button. Home and the page remain, hence the depth
        // of 2.
        f.stack->requestPop();
        QVERIFY(waitUntil([&] { return f.stack->depth() == 2; }, 5000));
        QVERIFY(f.settled());
        QCOMPARE(f.stored().set(QStringLiteral("a"))->tabs.at(1).title, QStringLiteral("Maintenance due"));
    }

    // Keeps the items in QPointers, which turn null when their object is destroyed. A page that
    // rebuilt its cards or rows would offer new items under the same names, and only these
    // pointers would show the difference.
    void cardsAndRowsStayWhileTheirSetsAndTabsStay()
    {
        Fixture f;
        QVERIFY(f.open(sampleSets()));
        const QPointer<QQuickItem> cardA = f.item(QStringLiteral("saved-set-a"));
        const QPointer<QQuickItem> cardB = f.item(QStringLiteral("saved-set-b"));
        const QPointer<QQuickItem> row1 = f.item(QStringLiteral("saved-tab-1"));
        const QPointer<QQuickItem> row2 = f.item(QStringLiteral("saved-tab-2"));
        QVERIFY(cardA && cardB && row1 && row2);

        // Calls the screen state directly instead of going through a menu. An offset of -1 is one
        // place up, so the order a, b becomes b, a.
        f.screen->moveSet(QStringLiteral("b"), -1);
        QVERIFY(f.settled());
        QVERIFY(waitUntil([&] { return cardA && cardB && cardB->y() < cardA->y(); }, 5000));
        QCOMPARE(f.item(QStringLiteral("saved-set-a")), cardA.data());

        f.screen->moveTab(QStringLiteral("a"), QStringLiteral("2"), -1);
        QVERIFY(f.settled());
        QVERIFY(waitUntil([&] { return row1 && row2 && row2->y() < row1->y(); }, 5000));

        f.screen->deleteTab(QStringLiteral("a"), QStringLiteral("3"));
        QVERIFY(f.settled());
        QVERIFY(waitUntil([&] { return !f.item(QStringLiteral("saved-tab-3")); }, 5000));
        QVERIFY(row1 && row2 && cardA && cardB);
        QCOMPARE(f.item(QStringLiteral("set-summary-a"))->property("text").toString(),
                 QStringLiteral("2 tabs · Opens at startup"));
        QCOMPARE(f.item(QStringLiteral("saved-tab-1")), row1.data());
    }

    // The page's app bar shows the account sync indicator unless an enclosing shell shows one.
    void theAppBarShowsTheSyncIndicatorUnlessTheShellDoes()
    {
        QTemporaryDir syncFolder;
        NativePreferencesSync engine(
            origin, standardNativePreferenceKinds(),
            [](QString, std::optional<Json>) -> QCoro::Task<Json> {
                // The throw comes first, but the co_return after it makes this lambda a coroutine.
                // The exception is therefore kept in the returned task and raised where that is
                // awaited, not at the call.
                throw std::runtime_error("the platform cannot be reached");
                co_return Json();
            },
            7, [&syncFolder] { return syncFolder.path(); });
        NativePreferenceEntry favourite;
        favourite.kind = QStringLiteral("favourite");
        favourite.key = QStringLiteral("account:12");
        favourite.value = OrderedJson{{"asset_id", "12"}, {"client_id", nullptr}};
        finish(engine.applyChanges({favourite}));
        NativePreferencesSyncIndicator indicator;
        indicator.setEngine(&engine);
        indicator.setAccountLabelText(QStringLiteral("sam@p.example"));

        // Declared last and so destroyed first: the page refers to the indicator, the indicator to
        // the engine, and the engine's callback to the folder.
        Fixture f;
        QVERIFY(f.open(sampleSets(), &indicator, scopedNavigatorView));
        QCOMPARE(f.item(QStringLiteral("macos-app-bar-title"))->property("text").toString(),
                 QStringLiteral("Saved tabs"));
        QQuickItem* button = f.item(QStringLiteral("account-sync-button"));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QVERIFY(f.item(QStringLiteral("macos-app-bar-actions"))->isAncestorOf(button));

        // There is no wait before these checks, because `visible` is expected to follow the
        // property at once, as a QML binding does.
        f.harness.root()->setProperty("shellShowsIndicator", true);
        QVERIFY(!button->isVisible());
        f.harness.root()->setProperty("shellShowsIndicator", false);
        QVERIFY(button->isVisible());
        // A closed engine takes the indicator away.
        engine.dispose();
        QVERIFY(!button->isVisible());
    }

    // saveTabs returns a task that has its answer only after the dialog is saved or dismissed. The
    // test keeps the task, drives the dialogs, and finishes it after the last click; finished any
    // earlier, it would wait for an answer that nobody gives.
    void theDialogsOfSavingTabs()
    {
        QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.loadInline(navigatorView));
        auto* stack = harness.root()->property("stack").value<RouteStack*>();
        QVERIFY(stack);
        RoutedSavedTabsDialogs dialogs(*stack, origin);
        const SavedTabsDocument sample = sampleSets();
        auto saving = dialogs.saveTabs(QStringLiteral("2"), false, sample.sets.first().tabs);
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("save-tabs-dialog")); }, 5000));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("save-tabs-dialog"));

        QMetaObject::invokeMethod(harness.find(QStringLiteral("save-tabs-edit-2")), "clicked");
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("saved-tab-editor")); }, 5000));
        QObject* name = harness.find(QStringLiteral("saved-tab-name-field"));
        name->setProperty("text", QStringLiteral("Maintenance this week"));
        QMetaObject::invokeMethod(name, "textEdited");
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("saved-tab-editor"));
        QMetaObject::invokeMethod(harness.find(QStringLiteral("saved-tab-save")), "clicked");
        QVERIFY(waitUntil([&] { return !harness.find(QStringLiteral("saved-tab-editor")); }, 5000));

        QMetaObject::invokeMethod(harness.find(QStringLiteral("save-tabs-save")), "clicked");
        const std::optional<SavedTabSet> set = finish(std::move(saving));
        QVERIFY(set);
        QCOMPARE(set->name, QStringLiteral("Saved tabs"));
        QCOMPARE(set->selectedTabId, std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(set->tabs.size(), 3);
        QCOMPARE(set->tabs.at(1).title, QStringLiteral("Maintenance this week"));
        // Only tab 2 was edited, so the first tab must come back equal to the one passed in.
        QCOMPARE(set->tabs.at(0), sample.sets.first().tabs.at(0));
        QCOMPARE(stack->depth(), 1);
    }

    void aDismissedDialogGivesNoAnswer()
    {
        QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.loadInline(navigatorView));
        auto* stack = harness.root()->property("stack").value<RouteStack*>();
        RoutedSavedTabsDialogs dialogs(*stack, origin);
        auto naming = dialogs.name(QStringLiteral("Rename tab set"), QStringLiteral("Yard"));
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("saved-tabs-name-dialog")); }, 5000));
        QVERIFY(harness.waitForFrame());
        // A tap on the dialog stays in it; a tap on the barrier dismisses it.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(450, 350));
        // The point (450, 350) is the middle of the 900 by 700 window, where the dialog stands.
        // Home and the dialog make a depth of 2.
        QCOMPARE(stack->depth(), 2);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(finish(std::move(naming)), std::nullopt);
        QCOMPARE(stack->depth(), 1);
    }

private:
    struct Fixture
    {
        Fixture()
            : harness(QSize(900, 760))
            , store([this] { return folder.path(); })
        { }

        // Saves before it loads anything, because reload() reads the store. It returns true once
        // the card of set "a" exists, so the document passed in must contain a set with that id.
        bool open(const SavedTabsDocument& stored, QObject* syncIndicator = nullptr,
                  const QByteArray& view = navigatorView)
        {
            finish(store.save(account, stored));
            if (!harness.loadInline(view))
                return false;
            stack = harness.root()->property("stack").value<RouteStack*>();
            dialogs = std::make_unique<RoutedSavedTabsDialogs>(*stack, origin);
            SavedTabsScreenState::Inputs inputs;
            inputs.account = account;
            inputs.store = &store;
            inputs.dialogs = dialogs.get();
            inputs.syncIndicator = syncIndicator;
            auto* state = new SavedTabsScreenState(std::move(inputs));
            Route* route = stack->push(new Route(Route::Kind::Page, QStringLiteral("saved-tabs"),
                                                 QUrl(QStringLiteral("qrc:/Vantorel/SavedTabs/SavedTabsPage.qml")),
                                                 {{QStringLiteral("state"), QVariant::fromValue(state)}}));
            // The route needs the state when it is built, so the state is created without a parent
            // and handed over here. From now on it is deleted with the route.
            state->setParent(route);
            screen = state;
            state->reload();
            return waitUntil([&] { return !state->loading() && item(QStringLiteral("saved-set-a")); }, 5000);
        }
        QQuickItem* item(const QString& name) const
        {
            if (auto* found = qobject_cast<QQuickItem*>(harness.find(name)))
                return found;
            // An open menu's entries sit in the window's overlay, outside the page's tree.
            return harness.findInWindow(name);
        }
        // Invokes `clicked` without a pointer, so it does not notice a disabled item. Tests that
        // care about this check isEnabled or use choose().
        void click(const QString& name) { QMetaObject::invokeMethod(item(name), "clicked"); }
        /// Opens the menu behind `button` and clicks its entry `entry` with the pointer; false
        /// when the entry does not show or is disabled.
        bool choose(const QString& button, const QString& entry)
        {
            click(button);
            QPointer<QQuickItem> it;
            // The row or card that holds the menu may go with the change it makes.
            QPointer<QObject> menu;
            const bool shown = waitUntil(
                [&] {
                    it = item(entry);
                    menu = it ? it->property("menu").value<QObject*>() : nullptr;
                    // `opened` turns true only when the menu has finished opening. Until then the
                    // entry may still be moving away from the point worked out below.
                    return menu && menu->property("opened").toBool() && it->isVisible();
                },
                5000);
            // `shown` has to be tested first, since the entry may be null when the wait failed.
            if (!shown || !it->isEnabled()) {
                if (menu)
                    QMetaObject::invokeMethod(menu, "close");
                return false;
            }
            const QPoint centre = it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
            // A menu that was destroyed together with its card or row counts as closed.
            return waitUntil([&] { return !menu || !menu->property("visible").toBool(); }, 5000);
        }
        bool settled()
        {
            // `screen` turns null when the state is deleted with its route; the wait then runs out
            // and gives false.
            return waitUntil([&] { return screen && !screen->busy(); }, 5000);
        }
        SavedTabsDocument stored() { return finish(store.load(account)); }

        QmlHarness harness;
        // Declared before the store, which asks for its path, so the folder is removed only after
        // the store is gone.
        QTemporaryDir folder;
        SavedTabsStore store;
        RouteStack* stack = nullptr;
        std::unique_ptr<RoutedSavedTabsDialogs> dialogs;
        QPointer<SavedTabsScreenState> screen;
    };
};

QTEST_MAIN(TestSavedTabsViews)
#include "tst_saved_tabs_views.moc"
