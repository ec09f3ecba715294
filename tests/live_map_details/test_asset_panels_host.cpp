/*
 * Drives the asset details controller through a fake host and checks both directions of their
 * exchange. Tests change the host's plain fields, then call selectAsset or emit changed, and read
 * the results off the controller and its panels. In the other direction, they trigger a header
 * action or a history and read what the fake recorded in asked and histories. The controller
 * follows the host only when told, so a field edit has to come before the signal that announces
 * it.
 */
#include "details_tests.h"
#include "fake_asset_panels_host.h"

#include "live_map/activity/native_asset_activity_panel.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once per row.
class AssetPanelsHostTest : public QObject
{
    Q_OBJECT

private slots:
    // The host's selection is what the header, the movement menu and the inspector's pages show;
    // another asset makes them afresh, none hides them.
    void selectionReachesThePanels()
    {
        HostedDetails f;
        QSignalSpy assetChanged(&f.details, &AssetDetailsController::assetChanged);
        QVERIFY(!f.details.shown());
        QVERIFY(!f.details.activity());

        // Set before the selection, so that the 30 minutes are already there when the movement
        // menu is first filled.
        f.host.recentTrail = AssetPanelsTrail{30, false, QString(), true};
        f.host.selectAsset(QStringLiteral("1"));
        QVERIFY(f.details.shown());
        QCOMPARE(f.details.assetId(), QStringLiteral("1"));
        QCOMPARE(f.details.title(), QStringLiteral("REF-1"));
        QCOMPARE(f.details.movement()->minutes(), 30);
        QVERIFY(!f.details.actions().isEmpty());
        QCOMPARE(assetChanged.count(), 1);
        // QPointer turns null when its object is destroyed. The later comparisons therefore never
        // read a dangling address, even if a new panel were placed where the old one was.
        QPointer<NativeAssetActivityPanelState> first = f.details.activity();
        QPointer<NativeAssetInspectorState> firstInspector = f.details.inspector();
        QVERIFY(first && f.details.camerasPanel() && f.details.insights());

        // A change that keeps the asset keeps its pages.
        f.host.recentTrail.minutes = 60;
        // Editing recentTrail signals nothing by itself; this emit is what makes the controller
        // read the host again. The same asset is still selected, so assetChanged stays at 1.
        emit f.host.changed();
        QCOMPARE(assetChanged.count(), 1);
        QCOMPARE(f.details.activity(), first.data());
        QCOMPARE(f.details.movement()->minutes(), 60);

        f.host.selectAsset(QStringLiteral("2"));
        QCOMPARE(f.details.assetId(), QStringLiteral("2"));
        QCOMPARE(assetChanged.count(), 2);
        // The check for non-null comes first because first may be null by now, and a missing panel
        // must not pass as a new one.
        QVERIFY(f.details.activity() && f.details.activity() != first.data());
        QVERIFY(f.details.inspector() != firstInspector.data());

        // Clearing the selection counts as a change of asset too, which takes the count from 2 to
        // 3.
        f.host.selectAsset(std::nullopt);
        QVERIFY(!f.details.shown());
        QVERIFY(f.details.actions().isEmpty());
        QVERIFY(!f.details.activity());
        QCOMPARE(assetChanged.count(), 3);
    }

    // The Activity page reads only while its tab is in front and the host is live: shown, in the
    // foreground and signed in.
    void activityPageFollowsTheHost_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("resumed");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("active");
        // Only this row meets every condition. Each row after it breaks exactly one, so a failure
        // points at the condition that was missed.
        QTest::newRow("live, in front") << true << true << false << "activity" << true;
        QTest::newRow("another tab in front") << true << true << false << "insights" << false;
        QTest::newRow("host hidden") << false << true << false << "activity" << false;
        QTest::newRow("app in the background") << true << false << false << "activity" << false;
        QTest::newRow("sign-in needed") << true << true << true << "activity" << false;
    }
    void activityPageFollowsTheHost()
    {
        QFETCH(bool, shown);
        QFETCH(bool, resumed);
        QFETCH(bool, expired);
        QFETCH(QString, tab);
        QFETCH(bool, active);
        HostedDetails f;
        f.host.selectAsset(QStringLiteral("1"));
        f.details.inspector()->select(tab);
        QCOMPARE(f.details.inspector()->selectedName(), tab);
        // All three fields change before the single signal, so the controller sees one combined
        // state and not a series of steps.
        f.host.shown = shown;
        f.host.resumed = resumed;
        f.host.expired = expired;
        emit f.host.changed();
        QCOMPARE(f.details.activity()->isActive(), active);
    }

    // Every way to a history ends at the host, with the asset, the panel and the host's look.
    void historyGoesToTheHost_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<int>("panel");
        QTest::newRow("header's history button") << "history" << "1" << int(HistoryPanelType::Gauges);
        QTest::newRow("button under the header") << "below" << "1" << int(HistoryPanelType::TripsAndStops);
        // Asset 1 is selected while the host asks for asset 2, so the id has to come from the
        // signal and not from the selection.
        QTest::newRow("another asset, asked by the host")
            << "asked" << "2" << int(HistoryPanelType::TripsAndStops);
    }
    void historyGoesToTheHost()
    {
        QFETCH(QString, how);
        QFETCH(QString, assetId);
        QFETCH(int, panel);
        HostedDetails f;
        // The look is set before the request is made, because the request's options must carry
        // this provider and the satellite flag.
        f.host.look.provider = QStringLiteral("google");
        f.host.look.satellite = true;
        f.host.selectAsset(QStringLiteral("1"));
        if (how == QLatin1String("history"))
            f.details.trigger(how);
        else if (how == QLatin1String("below"))
            f.details.openHistoryBelowHeader();
        else
            emit f.host.historyRequested(assetId, HistoryPanelType(panel));
        // The size is checked before first() is called, which must not be used on an empty list.
        QCOMPARE(f.host.histories.size(), 1);
        const NativeHistoryTabRequest& request = f.host.histories.first();
        QCOMPARE(request.assetId(), assetId);
        QCOMPARE(int(request.options().initialPanel), panel);
        QCOMPARE(request.options().provider, QStringLiteral("google"));
        QVERIFY(request.options().satellite);
    }

    // While the page the host opened shows, another history does not reach it.
    void oneHistoryPageAtATime()
    {
        HostedDetails f;
        f.host.selectAsset(QStringLiteral("1"));
        auto* page = new Route(Route::Kind::Page, QStringLiteral("asset-history"),
                               QUrl(QStringLiteral("qrc:/Vantorel/LiveMapDetails/AssetHistoryRoute.qml")));
        f.host.page = page;
        QVERIFY(f.details.openHistory(false, HistoryPanelType::Gauges));
        QCOMPARE(f.details.historyPage(), page);
        // The host still has its page open, so the call returns false and the recorded histories
        // stay at 1.
        QVERIFY(!f.details.openHistory(false, HistoryPanelType::Gauges));
        QCOMPARE(f.host.histories.size(), 1);
        // The test owns the page and deletes it, which stands for the user closing it; historyPage
        // must then be null.
        delete page;
        f.host.page = nullptr;
        QVERIFY(!f.details.historyPage());
        // The host now has no page to give, so the result is false again, but this time the
        // request did reach it: histories grows to 2.
        QVERIFY(!f.details.openHistory(false, HistoryPanelType::Gauges));
        QCOMPARE(f.host.histories.size(), 2);
    }

    // The header's buttons are the host's to carry out.
    void headerActionsGoToTheHost_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("asked");
        // The expected text is the verb and the asset id as the fake host records them. The
        // details action arrives as page, and close carries no id.
        QTest::newRow("star") << "favourite" << "favourite 1";
        QTest::newRow("follow") << "follow" << "follow 1";
        QTest::newRow("platform page") << "details" << "page 1";
        QTest::newRow("close") << "close" << "close";
    }
    void headerActionsGoToTheHost()
    {
        QFETCH(QString, action);
        QFETCH(QString, asked);
        HostedDetails f;
        f.host.selectAsset(QStringLiteral("1"));
        // Drops anything recorded during the selection, so that the list holds just what the
        // trigger caused.
        f.host.asked.clear();
        f.details.trigger(action);
        QCOMPARE(f.host.asked, QStringList{asked});
    }
};

std::unique_ptr<QObject> makeAssetPanelsHostTest()
{
    // The class is local to this source, so the caller gets it as a plain QObject that it owns.
    return std::make_unique<AssetPanelsHostTest>();
}

} // namespace vantorel::testing

#include "test_asset_panels_host.moc"
