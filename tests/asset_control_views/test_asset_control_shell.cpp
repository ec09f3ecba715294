// The shell of the asset-control browser, headless: when it is wide, how wide the hierarchy and
// the list may be and how the resizers move and save them, what the body shows, the narrow
// back step, the keys of a held workspace, and the way out to the platform's pages.
#include "asset_control_views_support.h"
#include "asset_control_views_tests.h"

#include "../asset_control/asset_control_client_rig.h"

#include "support/settle_posted_work.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_shell_state.h"
#include "config.h"
#include "core/clock.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

#include <stdexcept>

namespace vantorel {

using testing::idleWorkspace;

namespace {

using Layout = AssetControlShellLayout;

// Wraps a client that is already there in the task that repositoryFactory has to return. The
// client is taken by value, so the coroutine owns it until co_return moves it out to the awaiting
// side.
QCoro::Task<std::unique_ptr<NativeAssetControlApi>> handOver(std::unique_ptr<NativeAssetControlApi> client)
{
    co_return client;
}

/// A workspace that is never started: its view settings and selection are still its own.
/// Opens pages as the host would, each held open until the gate is let go.
struct RecordingOpener
{
    // Full addresses in the order they were asked for, noted before the wait, so a test can check
    // them while the page is still open.
    QStringList opened;
    // Used only for its objectNameChanged signal, which every open page waits on.
    QObject gate;
    // Read after the gate is let go, so a failing page first counts as opening and then throws.
    bool fail = false;

    // The lambda captures this, and a coroutine lambda keeps its captures in the closure, not in
    // the coroutine frame. Both the recorder and the stored opener must therefore outlive a
    // waiting page. The tests declare the recorder before the shell, so it is destroyed after it.
    AssetControlShellState::Opener opener()
    {
        return [this](QString address) -> QCoro::Task<> {
            opened.append(address);
            co_await qCoro(&gate, &QObject::objectNameChanged);
            if (fail)
                throw std::runtime_error("the page did not open");
        };
    }
    // Qt emits objectNameChanged only when the name really changes, so each call appends a letter.
    // One call releases all pages waiting at that moment; a page opened later needs a call of its
    // own.
    void letGo() { gate.setObjectName(gate.objectName() + QLatin1Char('x')); }
};

} // namespace

class TestAssetControlShell : public QObject
{
    Q_OBJECT

private slots:
    // The limit is 1040 inclusive, and 1039.5 shows that a fractional width is compared as it is:
    // rounded first, it would become 1040 and count as wide.
    void wideFrom_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1039 is narrow") << 1039.0 << false;
        QTest::newRow("1039.5 is narrow") << 1039.5 << false;
        QTest::newRow("1040 is wide") << 1040.0 << true;
        QTest::newRow("700 is narrow") << 700.0 << false;
    }
    void wideFrom()
    {
        QFETCH(double, width);
        QFETCH(bool, wide);
        // The rule is checked twice, as the bare Layout function and through a shell with no
        // workspace attached, so the two can't drift apart.
        QCOMPARE(Layout::isWide(width), wide);
        AssetControlShellState shell;
        shell.setWidth(width);
        QCOMPARE(shell.wide(), wide);
        // The hierarchy stands beside the list on wide layouts only.
        QCOMPARE(shell.hierarchyShown(), wide);
    }

    // The maximum is the body width less 568, held between 220 and 520. 1040 gives 472 and 1088
    // gives exactly 520, while 700 would give 132 and is lifted to 220.
    void hierarchyMaximum_data()
    {
        QTest::addColumn<double>("bodyWidth");
        QTest::addColumn<double>("maximum");
        QTest::newRow("the smallest wide body") << 1040.0 << 472.0;
        QTest::newRow("a body of 1088 reaches the largest") << 1088.0 << 520.0;
        QTest::newRow("wider bodies keep the largest") << 1600.0 << 520.0;
        QTest::newRow("never below the smallest") << 700.0 << 220.0;
    }
    void hierarchyMaximum()
    {
        QFETCH(double, bodyWidth);
        QFETCH(double, maximum);
        QCOMPARE(Layout::hierarchyMaximum(bodyWidth), maximum);
    }

    // Results are whole pixels: 280 + 30.4 becomes 310. The start is clamped before the delta is
    // added: a saved 520 under a maximum of 472 starts at 472, so -2 gives 470 at once. Clamping
    // only the sum, 518, would leave the edge stuck at 472.
    void hierarchyDrag_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("after");
        QTest::newRow("a drag to the right") << 280.0 << 520.0 << 30.4 << 310.0;
        QTest::newRow("the start is rounded first") << 280.6 << 520.0 << 10.0 << 291.0;
        QTest::newRow("stops at the maximum") << 500.0 << 472.0 << 200.0 << 472.0;
        QTest::newRow("a saved width above the maximum starts from it") << 520.0 << 472.0 << -2.0 << 470.0;
        QTest::newRow("stops at the minimum") << 240.0 << 520.0 << -100.0 << 220.0;
    }
    void hierarchyDrag()
    {
        QFETCH(double, width);
        QFETCH(double, maximum);
        QFETCH(double, delta);
        QFETCH(double, after);
        QCOMPARE(Layout::hierarchyAfterDrag(width, maximum, delta), after);
    }

    // Shares apply to the content width less 9, so 1000 leaves 991. A share of 0.8 asks for 792.8
    // but stops at 991 - 380 = 611, and 0.2 asks for 198.2 but is raised to 320. The list's
    // minimum wins over the inspector's room: at 600 only 591 - 380 = 211 would be left for the
    // list, and it still gets 320.
    void listWidth_data()
    {
        QTest::addColumn<double>("contentWidth");
        QTest::addColumn<std::optional<double>>("share");
        QTest::addColumn<bool>("table");
        QTest::addColumn<double>("width");
        QTest::newRow("cards by default") << 1000.0 << std::optional<double>() << false << 991.0 * 5 / 12;
        QTest::newRow("the table by default") << 1000.0 << std::optional<double>() << true << 991.0 * 7 / 12;
        QTest::newRow("a saved share") << 1000.0 << std::optional<double>(0.5) << false << 495.5;
        QTest::newRow("the inspector keeps 380") << 1000.0 << std::optional<double>(0.8) << false << 611.0;
        QTest::newRow("never below 320") << 1000.0 << std::optional<double>(0.2) << false << 320.0;
        QTest::newRow("320 even when the inspector is squeezed") << 600.0 << std::optional<double>() << true << 320.0;
    }
    void listWidth()
    {
        QFETCH(double, contentWidth);
        QFETCH(std::optional<double>, share);
        QFETCH(bool, table);
        QFETCH(double, width);
        // Twelfths have no exact binary form, so a small tolerance replaces an equality check, and
        // the message prints the width that came out.
        QVERIFY2(qAbs(Layout::listWidth(contentWidth, share, table) - width) < 1e-9,
                 qPrintable(QString::number(Layout::listWidth(contentWidth, share, table))));
    }
    // Pins the default split to fixed digits: 991 * 5 / 12 is 412.92 and 991 * 7 / 12 is 578.08.
    // The data rows above repeat the formula, while these numbers stand apart from it.
    void theDefaultSplitReadsAsTheScreenShowsIt()
    {
        QCOMPARE(QString::number(Layout::listWidth(1000, std::nullopt, false), 'f', 1), QStringLiteral("412.9"));
        QCOMPARE(QString::number(Layout::listWidth(1000, std::nullopt, true), 'f', 1), QStringLiteral("578.1"));
    }

    // Two limits apply on each side and the tighter one wins. At 1000, 611 / 991 is about 0.617
    // and binds before 0.8, and 320 / 991 is about 0.323 and binds before 0.2. At 2000 the base is
    // 1991, where 380 for the inspector would allow 1611, so 0.8 (1592.8) binds, and 0.2 (398.2)
    // lies above 320.
    void splitDrag_data()
    {
        QTest::addColumn<double>("contentWidth");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("share");
        QTest::newRow("a short drag") << 1000.0 << 40.0 << (991.0 * 5 / 12 + 40) / 991;
        QTest::newRow("right: the inspector's room binds first") << 1000.0 << 5000.0 << 611.0 / 991;
        QTest::newRow("right: the 0.8 share binds first") << 2000.0 << 5000.0 << 0.8;
        QTest::newRow("left: the list's 320 binds first") << 1000.0 << -5000.0 << 320.0 / 991;
        QTest::newRow("left: the 0.2 share binds first") << 2000.0 << -5000.0 << 0.2;
    }
    void splitDrag()
    {
        QFETCH(double, contentWidth);
        QFETCH(double, delta);
        QFETCH(double, share);
        // No saved share and no table, so every row starts from the 5/12 default. The result is a
        // share, not a width.
        const double after = Layout::shareAfterDrag(contentWidth, std::nullopt, false, delta);
        QVERIFY2(qAbs(after - share) < 1e-9, qPrintable(QString::number(after)));
    }

    // Each row leaves the flags of lower rank set, which proves the order and not just the single
    // cases: dialog, then loading, then failure, then page, with the browser when none is set.
    void body_data()
    {
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<bool>("initializing");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("pageOpen");
        QTest::addColumn<QString>("body");
        QTest::newRow("a dialog hides everything") << true << true << true << true << "dialog";
        QTest::newRow("loading before a failure") << false << true << true << true << "loading";
        QTest::newRow("a failure before the page") << false << false << true << true << "unavailable";
        QTest::newRow("the asset page") << false << false << false << true << "page";
        QTest::newRow("the fleet") << false << false << false << false << "browser";
    }
    void body()
    {
        QFETCH(bool, dialogOpen);
        QFETCH(bool, initializing);
        QFETCH(bool, failed);
        QFETCH(bool, pageOpen);
        QFETCH(QString, body);
        QCOMPARE(assetControlBodyName(assetControlBody(dialogOpen, initializing, failed, pageOpen)), body);
    }
    void theBodyFollowsTheWorkspace()
    {
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlShellState shell;
        // Both openers are left empty, as this test opens no pages. The workspace is declared
        // before the shell, so it is destroyed after it.
        shell.attach(workspace.get(), {}, {});
        QSignalSpy changes(&shell, &AssetControlShellState::bodyChanged);
        QCOMPARE(shell.body(), QStringLiteral("loading"));
        workspace->setDialogOpen(true);
        QCOMPARE(shell.body(), QStringLiteral("dialog"));
        // Asks for at least one signal, not an exact number, so extra notifications are no
        // failure.
        QVERIFY(!changes.isEmpty());
        workspace->setDialogOpen(false);
        QCOMPARE(shell.body(), QStringLiteral("loading"));
    }

    // A drag moves the width on every step and saves it once, when it ends.
    void theHierarchyResizerSavesOnceAtTheEnd()
    {
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlShellState shell;
        shell.attach(workspace.get(), {}, {});
        // The width has to be set before the drags, as it decides their limit: 1040 gives a
        // maximum of 472.
        shell.setWidth(1040);
        QSignalSpy saves(workspace.get(), &AssetControlWorkspace::viewChanged);
        QCOMPARE(shell.hierarchyWidth(), 280.0);
        shell.hierarchyDragged(100);
        QCOMPARE(shell.hierarchyWidth(), 380.0);
        // Deltas are steps added to the width now shown: 380 + 300 would be 680 and stops at 472.
        shell.hierarchyDragged(300);
        QCOMPARE(shell.hierarchyWidth(), 472.0);
        QCOMPARE(saves.count(), 0);
        // During the drag the new width lives in the shell alone; the workspace's settings stay
        // untouched until the drag ends.
        QVERIFY(!workspace->viewSettings().hierarchyWidth);
        shell.hierarchyDragEnded();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(workspace->viewSettings().hierarchyWidth, std::optional<double>(472));

        // A double click goes back to the default, which is kept as absent.
        shell.resetHierarchy();
        // A reset has no drag to end, so it saves straight away.
        QCOMPARE(saves.count(), 2);
        QVERIFY(!workspace->viewSettings().hierarchyWidth);
        QCOMPARE(shell.hierarchyWidth(), 280.0);
    }
    void theSplitResizerSavesOnceAndResets()
    {
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlShellState shell;
        shell.attach(workspace.get(), {}, {});
        shell.setWidth(1600);
        // The content width is given separately from the shell's width, and the split is worked
        // out from this one: 1000 leaves 991 to share.
        shell.setContentWidth(1000);
        QVERIFY(shell.splitShown());
        QSignalSpy saves(workspace.get(), &AssetControlWorkspace::viewChanged);
        shell.splitDragged(-5000);
        QCOMPARE(shell.listWidth(), 320.0);
        // The overshoot of the previous step is not remembered: the list stands at 320, so 30 more
        // gives 350 at once, without first winning back the 5000.
        shell.splitDragged(30);
        QCOMPARE(shell.listWidth(), 350.0);
        QCOMPARE(saves.count(), 0);
        shell.splitDragEnded();
        QCOMPARE(saves.count(), 1);
        QVERIFY(workspace->viewSettings().listSplit);
        // The split is saved as a share of 991, not in pixels, so it scales when the content width
        // changes.
        QVERIFY(qAbs(*workspace->viewSettings().listSplit - 350.0 / 991) < 1e-9);

        shell.resetSplit();
        QCOMPARE(saves.count(), 2);
        QVERIFY(!workspace->viewSettings().listSplit);
        QVERIFY(qAbs(shell.listWidth() - 991.0 * 5 / 12) < 1e-9);
        // The table's default share follows the table.
        workspace->changeView([](AssetControlWorkspace::ViewFields& view) {
            view.tableView = true;
            view.showInspector = true;
        });
        // Nothing was called on the shell in between: with no saved share it reads the view of the
        // workspace afresh, and the default goes from 5/12 to 7/12, about 578.
        QVERIFY(qAbs(shell.listWidth() - 991.0 * 7 / 12) < 1e-9);
    }

    // On a narrow layout an asset's detail stands in for the list: back returns to the list
    // first, and only then lets the tab go back.
    void theNarrowBackReturnsToTheListFirst()
    {
        // This workspace starts with asset 5 selected and its detail open.
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace(QStringLiteral("5"));
        AssetControlShellState shell;
        shell.attach(workspace.get(), {}, {});
        shell.setWidth(1040);
        QVERIFY(!shell.narrowDetail());
        shell.setWidth(700);
        QVERIFY(shell.narrowDetail());
        // mayPop() is more than a query. While the detail stands in for the list, it closes the
        // detail, clears the selection and answers false, which uses up the back step. Calling it
        // once more changes the outcome, as the second call below shows by answering true.
        QVERIFY(!shell.mayPop());
        QVERIFY(!workspace->detailOpen());
        QVERIFY(!workspace->selectedAssetId());
        QVERIFY(!shell.narrowDetail());
        QVERIFY(shell.mayPop());
    }
    void theWideBackLeavesTheTab()
    {
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace(QStringLiteral("5"));
        AssetControlShellState shell;
        shell.attach(workspace.get(), {}, {});
        shell.setWidth(1200);
        // On a wide layout the list is visible beside the detail, so back is allowed at once and
        // the selection stays as it was.
        QVERIFY(shell.mayPop());
        QVERIFY(workspace->detailOpen());
    }

    void keysDoNothingWhileHeld()
    {
        // The factory lambda holds the rig by reference, so the rig is declared before the
        // workspace and outlives it.
        testing::AssetControlClientRig rig;
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [&rig] { return handOver(rig.client()); };
        in.clock = &Clock::system();
        AssetControlWorkspace workspace(std::move(in));
        AssetControlShellState shell;
        shell.attach(&workspace, {}, {});
        workspace.setTabVisible(true);
        // Waits for a loaded list with more than one item, so that the arrow keys would have
        // something to select if the hold did not stop them.
        QVERIFY(testing::waitUntil([&] { return workspace.itemCount() > 1 && !workspace.listLoading(); }, 20000));

        workspace.setTabVisible(false);
        QVERIFY(workspace.held());
        QVERIFY(shell.paused());
        // A false result means the shell did not take the key.
        for (int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Space), int(Qt::Key_Escape)})
            QVERIFY(!shell.handleKey(key, Qt::NoModifier));
        QVERIFY(!shell.handleKey(Qt::Key_F, Qt::ControlModifier));
        // Runs work that was only queued, so that a selection made late would still show in the
        // next check.
        testing::settlePostedWork();
        QVERIFY(!workspace.selectedAssetId());

        workspace.setTabVisible(true);
        QVERIFY(testing::waitUntil([&] { return !workspace.held(); }, 20000));
        QVERIFY(!shell.paused());
        // The same key now works, which shows that the hold was what blocked it. With nothing
        // selected, Down picks the first item of the page.
        QVERIFY(shell.handleKey(Qt::Key_Down, Qt::NoModifier));
        QCOMPARE(workspace.selectedAssetId(), std::optional<QString>(workspace.page()->items.first().id));
    }

    // What was changed on an asset's settings page reaches the list once the page closes.
    void theSettingsPageRefreshesTheListWhenItCloses()
    {
        testing::AssetControlClientRig rig;
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [&rig] { return handOver(rig.client()); };
        in.clock = &Clock::system();
        AssetControlWorkspace workspace(std::move(in));
        RecordingOpener host;
        AssetControlShellState shell;
        // Settings pages go through the third argument. The second, for other platform pages,
        // stays empty here.
        shell.attach(&workspace, {}, host.opener());
        workspace.setTabVisible(true);
        QVERIFY(testing::waitUntil([&] { return workspace.itemCount() > 0 && !workspace.listLoading(); }, 20000));
        // The count is taken after the first load, so that only refreshes from here on are
        // measured.
        const int before = workspace.quietRefreshes();

        shell.openWebSettings(QStringLiteral("/asset_settings/?asset_id=") + workspace.page()->items.first().id);
        QCOMPARE(host.opened.size(), 1);
        testing::settlePostedWork();
        // The page is still open, so no refresh may have run yet, not even one that was merely
        // queued.
        QCOMPARE(workspace.quietRefreshes(), before);
        host.letGo();
        QVERIFY(testing::waitUntil([&] { return !shell.openingWeb(); }, 5000));
        // One closing brings exactly one quiet refresh.
        QVERIFY(testing::waitUntil([&] { return workspace.quietRefreshes() == before + 1; }, 20000));
        QVERIFY(shell.message().isEmpty());
    }

    // Only a path with a single leading slash passes. Browsers read "/\" like "//", which starts a
    // host name, and URL parsers drop tabs and newlines, so the address opened could differ from
    // the text checked. Even the platform's own origin is refused when written out, because the
    // shell puts it in front itself.
    void onlyPlatformPagesOpen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the asset's page") << "/asset-control-2/?asset_id=5" << true;
        QTest::newRow("the scope's page") << "/asset-control-2/?scope=client&id=12" << true;
        QTest::newRow("a backslash reads as another host") << "/\\evil.example/x" << false;
        QTest::newRow("another host without a scheme") << "//evil.example" << false;
        QTest::newRow("another site") << "https://evil.example/x" << false;
        QTest::newRow("the platform written out in full") << (VantorelConfig::platformOrigin() + "/x") << false;
        QTest::newRow("a control character") << "/asset-control-2/\n?asset_id=5" << false;
        QTest::newRow("a tab") << "/asset\t-control-2/" << false;
        QTest::newRow("not from the root") << "asset-control-2/" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyPlatformPagesOpen()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        RecordingOpener host;
        AssetControlShellState shell;
        // Opening a page needs no workspace, so none is attached.
        shell.attach(nullptr, host.opener(), {});
        shell.openWeb(path);
        // A refused path never reaches the opener and never counts as opening, but the user still
        // gets the message.
        if (!opens) {
            QVERIFY(host.opened.isEmpty());
            QVERIFY(!shell.openingWeb());
            QCOMPARE(shell.message(), QString::fromLatin1(AssetControlShellState::webFailed));
            return;
        }
        QCOMPARE(host.opened, QStringList{VantorelConfig::platformOrigin() + path});
        // The gate is still closed, so the page must count as opening until it is let go.
        QVERIFY(shell.openingWeb());
        host.letGo();
        QVERIFY(testing::waitUntil([&] { return !shell.openingWeb(); }, 5000));
        QVERIFY(shell.message().isEmpty());
    }

    void openingTwiceOpensOnce()
    {
        RecordingOpener host;
        AssetControlShellState shell;
        shell.attach(nullptr, host.opener(), {});
        shell.openWeb(QStringLiteral("/asset-control-2/"));
        shell.openWeb(QStringLiteral("/asset-control-2/"));
        // The second call is dropped while the first page is still opening, even though both ask
        // for the same path.
        QCOMPARE(host.opened.size(), 1);
        host.letGo();
        QVERIFY(testing::waitUntil([&] { return !shell.openingWeb(); }, 5000));
        // Once the first is open, the next opens again.
        shell.openWeb(QStringLiteral("/asset-control-2/"));
        QCOMPARE(host.opened.size(), 2);
        // Releases the second page, so that none is left waiting when the locals are destroyed.
        host.letGo();
    }
    void aFailedOpeningSaysSoAndEnds()
    {
        RecordingOpener host;
        // The opener now throws once the gate is let go, so the shell has to catch the exception,
        // end the opening state and turn it into a message.
        host.fail = true;
        std::unique_ptr<AssetControlWorkspace> workspace = idleWorkspace();
        AssetControlShellState shell;
        // One recorder serves both routes, so the two failures can only be told apart by their
        // messages.
        shell.attach(workspace.get(), host.opener(), host.opener());
        shell.openWeb(QStringLiteral("/asset-control-2/"));
        host.letGo();
        QVERIFY(testing::waitUntil([&] { return !shell.openingWeb(); }, 5000));
        QCOMPARE(shell.message(), QString::fromLatin1(AssetControlShellState::webFailed));
        // Clears the first message, so that the one checked at the end comes from the settings
        // page.
        shell.dismissMessage();
        shell.openWebSettings(QStringLiteral("/asset_settings/?asset_id=5"));
        QCOMPARE(host.opened.last(), VantorelConfig::platformOrigin() + QStringLiteral("/asset_settings/?asset_id=5"));
        host.letGo();
        QVERIFY(testing::waitUntil([&] { return !shell.openingWeb(); }, 5000));
        QCOMPARE(shell.message(), QString::fromLatin1(AssetControlShellState::settingsFailed));
    }
};

std::unique_ptr<QObject> makeAssetControlShellTest()
{
    return std::make_unique<TestAssetControlShell>();
}

} // namespace vantorel

#include "test_asset_control_shell.moc"
