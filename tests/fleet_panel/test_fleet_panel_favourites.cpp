#include "live_map/client/live_map_controller.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/task_runner.h"
#include "live_map_screen/screen_harness.h"
#include "support/settle_posted_work.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace vantorel::testing {

namespace {

// The asset ids whose tiles show a filled star, in list order.
QStringList starredTiles(const FleetAssetListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        if (model.data(index, FleetAssetListModel::KindRole).toString() == u"asset"
            && model.data(index, FleetAssetListModel::FavouriteRole).toBool())
            out.append(model.data(index, FleetAssetListModel::KeyRole).toString());
    }
    return out;
}

// Makes the account's view document unreadable.
void spoilDocument(ScreenHarness& h)
{
    const QString path = h.store.filePath(h.account);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not a document");
}

} // namespace

class FleetPanelFavouritesTest : public QObject
{
    Q_OBJECT

private slots:
    // A map of one client (no client chosen) stars what the account keeps under its own key.
    void theAccountsOwnFavouritesStarItsTiles()
    {
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), now, -27.4, 153.0),
                                                     screenAsset(QStringLiteral("2"), now, -27.5, 153.1),
                                                     screenAsset(QStringLiteral("3"), now, -27.6, 153.2)};
        run(h.store.setFavourite(h.account, QStringLiteral("2"), std::nullopt, true));
        run(h.store.setFavourite(h.account, QStringLiteral("1"), QStringLiteral("7"), true));
        run(h.store.setFavourite(h.account, QStringLiteral("3"), QStringLiteral("8"), true));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QTRY_VERIFY(h.screen->favourites().favouritesLoaded);
        settlePostedWork();
        QCOMPARE(h.screen->favourites().favouritesClientId, std::optional<QString>());
        QCOMPARE(starredTiles(*panel.rows()), QStringList{QStringLiteral("2")});
        QVERIFY(!h.screen->favourites().favouritesError);
    }

    void choosingAnotherClientLoadsItsFavourites()
    {
        ScreenHarness h;
        h.client.standingBootstrap = screenBootstrap(true, {{"7", "Acme"}, {"8", "Beta"}});
        const qint64 now = h.clock.nowMs();
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(QStringLiteral("1"), now, -27.4, 153.0),
                                                     screenAsset(QStringLiteral("3"), now, -27.6, 153.2)};
        run(h.store.setFavourite(h.account, QStringLiteral("1"), QStringLiteral("7"), true));
        run(h.store.setFavourite(h.account, QStringLiteral("3"), QStringLiteral("8"), true));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        // The favourites scope knows every reference; no client's ids are read for it.
        QTRY_VERIFY(h.screen->favourites().allFavouriteRefsLoaded);
        QCOMPARE(h.screen->favourites().allFavouriteRefs.size(), 2);
        QVERIFY(!h.screen->favourites().favouritesLoaded);
        for (const QString& client : {QStringLiteral("7"), QStringLiteral("8")}) {
            h.client.selections.push_back(
                FakeControllerClient::value(screenBootstrap(true, {{"7", "Acme"}, {"8", "Beta"}}, client)));
            run(h.screen->chooseClient(client));
            QCOMPARE(h.screen->data().selectedClientId(), std::optional(client));
            QTRY_VERIFY(h.screen->favourites().favouritesClientId == client && h.screen->favourites().favouritesLoaded);
            settlePostedWork();
            QCOMPARE(h.screen->favourites().favouriteIds,
                     QSet<QString>{client == u"7" ? QStringLiteral("1") : QStringLiteral("3")});
            QCOMPARE(starredTiles(*panel.rows()), QStringList{client == u"7" ? QStringLiteral("1") : QStringLiteral("3")});
        }
    }

    void anAccountWithoutFavouritesShowsTheEmptyFavourites_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing starred") << false << true;
        QTest::newRow("one starred") << true << false;
    }

    void anAccountWithoutFavouritesShowsTheEmptyFavourites()
    {
        QFETCH(bool, stored);
        QFETCH(bool, empty);
        ScreenHarness h;
        // Two clients: the map opens on the account's favourites across them.
        h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
        if (stored)
            run(h.store.setFavourite(h.account, QStringLiteral("2"), QStringLiteral("8"), true));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QVERIFY(h.screen->allClientFavourites());
        QTRY_VERIFY(h.screen->favourites().allFavouriteRefsLoaded);
        settlePostedWork();
        QVERIFY(!h.screen->favourites().allFavouriteRefsLoading);
        QCOMPARE(h.screen->favourites().allFavouriteRefs.size(), stored ? 1 : 0);
        QCOMPARE(panel.emptyFavourites(), empty);
    }

    void anUnreadableDocumentReportsTheFavouritesLoad_data()
    {
        QTest::addColumn<bool>("twoClients");
        QTest::newRow("the account's favourites") << true;
        QTest::newRow("the client's favourites") << false;
    }

    void anUnreadableDocumentReportsTheFavouritesLoad()
    {
        QFETCH(bool, twoClients);
        ScreenHarness h;
        if (twoClients)
            h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
        spoilDocument(h);
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QTRY_COMPARE(h.screen->favourites().favouritesError, std::optional(QStringLiteral("Could not load your favourites.")));
        settlePostedWork();
        QVERIFY(!h.screen->favourites().favouritesLoaded);
        QVERIFY(!h.screen->favourites().allFavouriteRefsLoaded);
        QVERIFY(!h.screen->favourites().allFavouriteRefsLoading);
        QVERIFY(!h.screen->favourites().favouritesLoading);
        // A failed read is no empty favourites list.
        QVERIFY(!panel.emptyFavourites());
        QVERIFY(starredTiles(*panel.rows()).isEmpty());
    }
};

std::unique_ptr<QObject> makeFleetPanelFavouritesTest()
{
    return std::make_unique<FleetPanelFavouritesTest>();
}

} // namespace vantorel::testing

#include "test_fleet_panel_favourites.moc"
