// The bulk-change dialog drawn over an asset-control tab, offscreen, against the simulator: a
// move of three assets chosen and confirmed through the dialog's controls, a choice setting
// without choices shown but not tickable, the discard question answered from its buttons, and
// the screen check in every theme.
#include "asset_control_qml_types.h"
#include "asset_control_views_support.h"
#include "asset_control_views_tests.h"

#include "../asset_control/asset_control_client_rig.h"

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include "../live_map/task_runner.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_bulk_action.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"
#include "desktop/native_tab_scopes.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel {

using testing::QmlHarness;
using testing::waitMs;
using testing::waitUntil;

// Runs the real tab, workspace and QML dialog against a client rig shared by the tests. Each test
// loads a host item, puts the tab over it with open(), requests a bulk change and then works the
// dialog by tapping named controls, reading the state behind it to see the effect. The harness is
// declared before the Screen in every test, so the tab is destroyed while the QML engine still
// exists.
class TestAssetControlBulkScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;

    /// The tab of client 1's assets with the bulk pane over it, once it lists them; the pane is
    /// a child of the tab.
    struct Screen
    {
        // Owns the tab and, through it, a pane made by open(). Resetting it is how a test closes
        // the tab.
        std::unique_ptr<AssetControlTabItem> tab;
        // Stays false on every early return of open(), so one check in the test covers a host, tab
        // or pane that could not be made as well as a list that did not load.
        bool listed = false;

        /// The bulk action that opened a dialog, or none.
        AssetControlBulkAction* opened() const
        {
            // Searched afresh on each call, since a dialog state exists only while a dialog is
            // open. Tests therefore call dialog() again after each step and do not keep the
            // pointer.
            for (AssetControlBulkAction* action : actions())
                if (action->dialog())
                    return action;
            return nullptr;
        }
        /// The bulk actions over the tab: the browser's own and any made by the test.
        QList<AssetControlBulkAction*> actions() const
        {
            QList<AssetControlBulkAction*> found = tab->findChildren<AssetControlBulkAction*>();
            // The view is searched separately because an item drawn inside the tab need not be a
            // QObject child of it. An action found twice would do no harm, as opened() takes the
            // first match.
            if (tab->view())
                found += tab->view()->findChildren<AssetControlBulkAction*>();
            return found;
        }
        AssetControlBulkDialogState* dialog() const
        {
            AssetControlBulkAction* action = opened();
            return action ? action->dialog() : nullptr;
        }
    };
    /// `scope`, when given, is the tab's scope: the tab sits in an item that carries it.
    Screen open(QmlHarness& harness, std::shared_ptr<const NativeWorkspaceTabScope> scope = nullptr)
    {
        Screen screen;
        if (!harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"))
            return screen;
        AssetControlWorkspaceInputs in;
        // Captures the test object, whose rig outlives each tab, so the workspace may ask for its
        // repository at any time.
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.initialScope = testing::scopeOf(QStringLiteral("client"), QStringLiteral("1"));
        in.clock = &Clock::system();
        screen.tab.reset(AssetControlTabItem::create(std::move(in), harness.engine()));
        if (!screen.tab)
            return screen;
        auto* host = qobject_cast<QQuickItem*>(harness.root());
        if (scope) {
            auto* scoped = new NativeTabScopeItem(host);
            scoped->setSize(QSizeF(host->width(), host->height()));
            // The scope is attached before the tab is placed inside, so the tab finds it among its
            // parents from the start. The item belongs to the host and goes away with it.
            scoped->setWorkspaceScope(std::move(scope));
            host = scoped;
        }
        screen.tab->setParentItem(host);
        // No layout or anchor sizes the tab here, so it gets the host's size by hand; at zero size
        // its controls could not be tapped.
        screen.tab->setSize(QSizeF(host->width(), host->height()));
        // The pane as the browser places it; made here over a view that does not.
        if (screen.actions().isEmpty()) {
            QQmlComponent component(&harness.engine());
            component.setData("import Vantorel.AssetControl\nAssetControlBulkDialog {}", QUrl());
            // The tab is passed as an initial property, so it is set before the component
            // completes, not after its bindings have first run without one. If the QML fails to
            // load, the result is null and the cast below gives null too.
            QObject* made = component.createWithInitialProperties(
                {{QStringLiteral("tab"), QVariant::fromValue(static_cast<QObject*>(screen.tab.get()))}});
            auto* pane = qobject_cast<QQuickItem*>(made);
            if (!pane)
                return screen;
            // Two different parents: the QObject parent makes the tab own the pane and lets
            // actions() find it, and the parent item makes it part of the drawn scene.
            pane->setParent(screen.tab.get());
            pane->setParentItem(screen.tab.get());
        }
        AssetControlWorkspace* ws = screen.tab->workspace();
        // Tests index the first three items without a check of their own, so at least three must
        // be listed, with neither the list nor the workspace still loading.
        screen.listed = waitUntil([&] { return ws->itemCount() >= 3 && !ws->listLoading() && !ws->loading(); }, waitMs);
        return screen;
    }

private slots:
    void initTestCase()
    {
        // The types must be registered before a test's engine loads QML that imports them.
        testing::registerAssetControlQmlTypes();
        m_rig = std::make_unique<testing::AssetControlClientRig>();
    }
    // The rig is shared, and the move test really changes assets in it, so it is reset before each
    // test.
    void init() { m_rig->reset(); }

    void aMoveOfThreeAssetsThroughTheDialog()
    {
        // Declared ahead of the harness and so destroyed after it, which keeps the themes
        // available while the scene is torn down.
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        Screen screen = open(harness);
        QVERIFY(screen.listed);
        AssetControlWorkspace* ws = screen.tab->workspace();
        QStringList ids;
        for (int i = 0; i < 3; ++i)
            ids.append(ws->page()->items[i].id);
        // The ticked assets are the selection, as requestBulk() gets no id below. Other tests pass
        // an id to act on a single asset instead.
        ws->setTicked(ids);
        // In place before the request, so the closing message cannot be missed.
        QSignalSpy messages(screen.tab.get(), &AssetControlTabItem::messageShown);

        screen.tab->requestBulk(QStringLiteral("move"));
        // Checks for the dialog first, because the state does not exist yet in the first rounds of
        // the wait.
        QVERIFY(waitUntil([&] { return screen.dialog() && screen.dialog()->ready(); }, waitMs));
        QObject* popup = harness.openedPopup(QStringLiteral("asset-control-bulk-dialog"));
        QVERIFY(popup);
        const QStringList texts = QmlHarness::shownTexts(popup);
        QVERIFY2(texts.contains(QStringLiteral("Move assets")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("3 selected assets")));
        QVERIFY(texts.contains(QStringLiteral("Only destinations available to every selected asset are shown.")));

        // A site is chosen from the drop-down's list, as a person picks it.
        QVERIFY(harness.tap(QStringLiteral("asset-control-bulk-site")));
        QObject* list = nullptr;
        QVERIFY(waitUntil(
            [&] {
                // The drop-down's list is a popup of its own, recognised as the open one that is
                // not the dialog. This holds while nothing else is open.
                for (QObject* open : harness.openPopups())
                    if (open != popup)
                        list = open;
                return list != nullptr;
            },
            waitMs));
        const QString site = screen.dialog()->siteLabels().first();
        QVERIFY(harness.tapItem(QmlHarness::shownTextItem(list, site)));
        QVERIFY(waitUntil([&] { return screen.dialog()->siteIndex() == 0; }, waitMs));

        // Sets a known theme first, so the named screenshot does not depend on the one in force
        // before. The sweep that follows reports what it finds as texts, and an empty list is a
        // pass.
        themes.apply(QStringLiteral("light"));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-control-bulk-dialog"));
        // The browser's own buttons lie under the modal dialog's shade, which takes their presses.
        const testing::ScreenCheckRules rules{
            QStringLiteral("Bulk-change dialog"),
            {},
            {QStringLiteral("asset-control-close"), QStringLiteral("asset-control-more")}};
        const QStringList found = themes.sweep(harness, rules, QStringLiteral("asset-control-bulk-dialog"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        QQuickItem* apply = harness.findVisibleInWindow(QStringLiteral("asset-control-bulk-apply"));
        QVERIFY(apply && apply->isEnabled());
        QVERIFY(harness.tap(QStringLiteral("asset-control-bulk-apply")));
        QVERIFY(waitUntil([&] { return !messages.isEmpty(); }, waitMs));
        // Ties the ends together: three assets were ticked, and the tab's message counts three
        // updated.
        QCOMPARE(messages.first().first().toString(), QStringLiteral("3 assets updated."));
        QVERIFY(waitUntil([&] { return !popup->property("visible").toBool(); }, waitMs));
        // The popup item is still there but hidden, while the state behind it is gone, so the next
        // request starts with a new draft.
        QVERIFY(!screen.dialog());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void aSettingWithoutChoicesShowsButCannotBeTicked()
    {
        QmlHarness harness(QSize(1100, 900));
        Screen screen = open(harness);
        QVERIFY(screen.listed);
        AssetControlWorkspace* ws = screen.tab->workspace();
        screen.tab->requestBulk(QStringLiteral("edit"), ws->page()->items[0].id);
        QVERIFY(waitUntil([&] { return screen.dialog() && screen.dialog()->ready(); }, waitMs));
        QVERIFY(harness.openedPopup(QStringLiteral("asset-control-bulk-dialog")));
        QVERIFY(harness.waitForFrame());
        QQuickItem* tick = harness.findVisibleInWindow(QStringLiteral("asset-control-bulk-tick-driver_id_peripheral"));
        QVERIFY(tick);
        QVERIFY(!tick->isEnabled());
        // The tap is meant to reach a disabled box. The frame after it lets any wrong change take
        // effect before the draft is checked.
        QVERIFY(harness.tap(QStringLiteral("asset-control-bulk-tick-driver_id_peripheral")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!screen.dialog()->dirty());

        // A choice that has choices ticks, and shows its first.
        QVERIFY(harness.tap(QStringLiteral("asset-control-bulk-tick-mobility")));
        QVERIFY(waitUntil([&] { return screen.dialog()->dirty(); }, waitMs));
        QVERIFY(harness.waitForFrame());
        QQuickItem* choice = harness.findVisibleInWindow(QStringLiteral("asset-control-bulk-choice-mobility"));
        QVERIFY(choice);
        // The box shows the label "Mobile", while the draft holds the key "mobile".
        QCOMPARE(choice->property("displayText").toString(), QStringLiteral("Mobile"));
        harness.saveScreenshot(QStringLiteral("asset-control-bulk-settings"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-bulk-replace-categories")));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void closingADirtyDraftAsksFirst()
    {
        QmlHarness harness(QSize(1100, 900));
        Screen screen = open(harness);
        QVERIFY(screen.listed);
        AssetControlWorkspace* ws = screen.tab->workspace();
        ws->setTicked({ws->page()->items[0].id, ws->page()->items[1].id});
        screen.tab->requestBulk(QStringLiteral("move"));
        QVERIFY(waitUntil([&] { return screen.dialog() && screen.dialog()->ready(); }, waitMs));
        QObject* popup = harness.openedPopup(QStringLiteral("asset-control-bulk-dialog"));
        QVERIFY(popup);
        // Set through the state, as this test is about closing; picking from the drop-down is
        // covered by the move test.
        screen.dialog()->chooseSiteAt(0);

        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-bulk-cancel")));
        QObject* question = harness.openedPopup(QStringLiteral("asset-control-bulk-discard"));
        QVERIFY(question);
        QVERIFY(QmlHarness::shownTexts(question).contains(QStringLiteral("Discard these changes?")));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-bulk-keep-editing")));
        QVERIFY(waitUntil([&] { return !question->property("visible").toBool(); }, waitMs));
        // Keeping the draft hides the question alone; the dialog beneath must still be open.
        QVERIFY(popup->property("visible").toBool());

        // Escape asks as the buttons do.
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        // Watches the same popup object as before, so the question must have been shown again and
        // not built a second time.
        QVERIFY(waitUntil([&] { return question->property("visible").toBool(); }, waitMs));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-bulk-keep-editing")));
        QVERIFY(waitUntil([&] { return !question->property("visible").toBool(); }, waitMs));

        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-bulk-close")));
        QVERIFY(harness.openedPopup(QStringLiteral("asset-control-bulk-discard")));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-bulk-discard-yes")));
        // Waits for both: the state must be gone and the workspace must no longer count a dialog
        // as open, or it would go on behaving as if one were there.
        QVERIFY(waitUntil([&] { return !screen.dialog() && !ws->dialogOpen(); }, waitMs));
        QVERIFY(!popup->property("visible").toBool());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void theTabAsksTheOpenDraftBeforeClosing()
    {
        // What the tab host is handed: the guard and readiness check last registered.
        NativeCloseGuard guard;
        // These variables are captured by reference below and written once more while the tab is
        // destroyed, so they must be declared before the screen.
        NativeReadinessCheck readiness;
        int registrations = 0;
        auto scope = std::make_shared<NativeWorkspaceTabScope>();
        scope->onCloseGuardReadiness =
            std::make_shared<const std::function<void(const NativeCloseGuard&, const NativeReadinessCheck&)>>(
                [&](const NativeCloseGuard& g, const NativeReadinessCheck& r) {
                    ++registrations;
                    guard = g;
                    readiness = r;
                });
        QmlHarness harness(QSize(1100, 900));
        Screen screen = open(harness, scope);
        QVERIFY(screen.listed);
        AssetControlWorkspace* ws = screen.tab->workspace();
        screen.tab->requestBulk(QStringLiteral("move"), ws->page()->items[0].id);
        QVERIFY(waitUntil([&] { return screen.dialog() && screen.dialog()->ready(); }, waitMs));
        // Opening the dialog registers the guard once. The count reaches 2 at the end, when the
        // tab goes away and both are handed back empty.
        QCOMPARE(registrations, 1);
        QVERIFY(guard && readiness);
        QVERIFY((*readiness)());
        screen.dialog()->chooseSiteAt(0);
        QVERIFY(!(*readiness)());

        // The tab host's part is played by calling the guard directly. Its task stays pending
        // until the question is answered, so the answer is tapped before the result is read.
        testing::Pending<bool> closing((*guard)());
        QObject* question = harness.openedPopup(QStringLiteral("asset-control-bulk-discard"));
        QVERIFY(question);
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-bulk-keep-editing")));
        // "Keep editing" gives false, meaning the tab must stay open, and the dialog remains with
        // its draft. The next call has to ask anew and not repeat this answer.
        QVERIFY(!closing.get(waitMs));
        QVERIFY(screen.dialog());

        testing::Pending<bool> again((*guard)());
        QVERIFY(harness.openedPopup(QStringLiteral("asset-control-bulk-discard")));
        QVERIFY(harness.tapWhenStill(QStringLiteral("asset-control-bulk-discard-yes")));
        QVERIFY(again.get(waitMs));
        // The tab may close now; as it goes, the dialog takes its guard back.
        QVERIFY(screen.dialog());
        // Destroys the tab with the dialog still open, since agreeing to discard answered the
        // host's question without ending the dialog.
        screen.tab.reset();
        QCOMPARE(registrations, 2);
        QVERIFY(!guard && !readiness);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }
};

// Lets a runner own and execute the test without knowing its class, which is defined in this .cpp.
std::unique_ptr<QObject> makeAssetControlBulkScreenTest()
{
    return std::make_unique<TestAssetControlBulkScreen>();
}

} // namespace vantorel

#include "test_asset_control_bulk_screen.moc"
