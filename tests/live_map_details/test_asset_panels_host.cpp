#include "details_tests.h"

#include "support/core/fake_clock.h"
#include "live_map/activity/native_asset_activity_panel.h"
#include "live_map/client/live_map_api.h"
#include "live_map/details/asset_details_controller.h"
#include "live_map/details/asset_panels_host.h"
#include "navigation/route.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

LiveMapAsset hostAsset(const QString& id, const QString& clientId = QStringLiteral("5"))
{
    return LiveMapAsset::fromJson(id, Json{{"name", "Asset " + id.toStdString()},
                                           {"reference", "REF-" + id.toStdString()},
                                           {"status", "active"},
                                           {"client_id", clientId.toStdString()},
                                           {"location",
                                            {{"latitude", -27.4},
                                             {"longitude", 153.0},
                                             {"receive_time", "2026-12-16T09:00:00.000Z"}}}});
}

/// A host with no map behind it: what it answers is set by the test, what it is asked is kept.
class FakeAssetPanelsHost final : public AssetPanelsHost
{
public:
    QList<LiveMapAsset> fleet{hostAsset(QStringLiteral("1")), hostAsset(QStringLiteral("2"))};
    std::optional<QString> selectedId;
    std::optional<QString> followedId;
    bool shown = true;
    bool resumed = true;
    bool expired = false;
    AssetPanelsTrail recentTrail;
    NativeHistoryTabRequest::Options look;
    /// What the panels asked, one line a call.
    QStringList asked;
    QList<NativeHistoryTabRequest> histories;
    /// What openHistoryPage answers.
    Route* page = nullptr;

    void selectAsset(std::optional<QString> id)
    {
        selectedId = std::move(id);
        emit changed();
    }

    std::optional<LiveMapAsset> selectedAsset() const override
    {
        return selectedId ? assetById(*selectedId) : std::nullopt;
    }
    std::optional<QString> selectedAssetId() const override { return selectedId; }
    std::optional<QString> followedAssetId() const override { return followedId; }
    std::optional<LiveMapAsset> assetById(const QString& assetId) const override
    {
        for (const LiveMapAsset& asset : fleet)
            if (asset.assetId() == assetId)
                return asset;
        return std::nullopt;
    }
    QList<LiveMapAsset> assets() const override { return fleet; }
    qint64 fleetRevision() const override { return 1; }
    std::optional<QString> resolvedClientId(const LiveMapAsset& asset) const override { return asset.clientId(); }
    QString clientName(const LiveMapAsset&) const override { return QStringLiteral("Five"); }
    bool acrossClients() const override { return false; }
    bool partialFleet() const override { return false; }
    bool active() const override { return shown; }
    bool foreground() const override { return resumed; }
    bool signInNeeded() const override { return expired; }
    bool switchingClient() const override { return false; }
    bool loading() const override { return false; }
    std::optional<QString> websiteUserId() const override { return QStringLiteral("7"); }
    QUrl platformOrigin() const override { return QUrl(QStringLiteral("https://platform.invalid/")); }
    const LiveMapBootstrap* bootstrap() const override { return nullptr; }
    bool compact() const override { return true; }
    bool usesSidebar() const override { return false; }
    AssetPanelsTrail trail() const override { return recentTrail; }
    NativeHistoryTabRequest::Options historyOptions() const override { return look; }
    bool isFavourite(const LiveMapAsset&) const override { return false; }
    bool canEditFavourites() const override { return true; }
    bool favouriteSaving(const QString&) const override { return false; }
    void toggleFavourite(const LiveMapAsset& asset) override { asked.append("favourite " + asset.assetId()); }
    void toggleFollow(const QString& assetId) override { asked.append("follow " + assetId); }
    void stopFollowing() override { asked.append(QStringLiteral("stop following")); }
    void openAssetPage(const QString& assetId) override { asked.append("page " + assetId); }
    void closeDetails() override { asked.append(QStringLiteral("close")); }
    void setTrailMinutes(int minutes) override { asked.append("trail " + QString::number(minutes)); }
    void reloadTrail() override { asked.append(QStringLiteral("reload trail")); }
    void fit(const QList<GeoPoint>& points, double maxZoom) override
    {
        asked.append(QStringLiteral("fit %1 at %2").arg(points.size()).arg(maxZoom));
    }
    void select(const QString& assetId, std::optional<GeoPoint>) override { asked.append("select " + assetId); }
    void reportSignInNeeded() override { asked.append(QStringLiteral("sign in")); }
    Route* openHistoryPage(const NativeHistoryTabRequest& request, QQuickItem*) override
    {
        histories.append(request);
        return page;
    }
    Generation::Token beginImmobilisationCheck() override { return m_checks.next(); }

private:
    Generation m_checks;
};

/// The details bound to a fake host, with a platform client that nothing in front asks.
struct HostedDetails
{
    FakeClock clock;
    FakeAssetPanelsHost host;
    LiveMapApi api{QUrl(QStringLiteral("https://platform.invalid")),
                   []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    QQuickItem item;
    AssetDetailsController details;

    HostedDetails()
    {
        AssetDetailsServices services;
        services.host = &host;
        services.clock = &clock;
        services.api = &api;
        services.mapService = QUrl(QStringLiteral("https://map-service.invalid"));
        details.configure(std::move(services));
        details.setHost(&item);
    }
};

} // namespace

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

        f.host.recentTrail = AssetPanelsTrail{30, false, QString(), true};
        f.host.selectAsset(QStringLiteral("1"));
        QVERIFY(f.details.shown());
        QCOMPARE(f.details.assetId(), QStringLiteral("1"));
        QCOMPARE(f.details.title(), QStringLiteral("REF-1"));
        QCOMPARE(f.details.movement()->minutes(), 30);
        QVERIFY(!f.details.actions().isEmpty());
        QCOMPARE(assetChanged.count(), 1);
        QPointer<NativeAssetActivityPanelState> first = f.details.activity();
        QPointer<NativeAssetInspectorState> firstInspector = f.details.inspector();
        QVERIFY(first && f.details.camerasPanel() && f.details.insights());

        // A change that keeps the asset keeps its pages.
        f.host.recentTrail.minutes = 60;
        emit f.host.changed();
        QCOMPARE(assetChanged.count(), 1);
        QCOMPARE(f.details.activity(), first.data());
        QCOMPARE(f.details.movement()->minutes(), 60);

        f.host.selectAsset(QStringLiteral("2"));
        QCOMPARE(f.details.assetId(), QStringLiteral("2"));
        QCOMPARE(assetChanged.count(), 2);
        QVERIFY(f.details.activity() && f.details.activity() != first.data());
        QVERIFY(f.details.inspector() != firstInspector.data());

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
        QTest::newRow("another asset, asked by the host")
            << "asked" << "2" << int(HistoryPanelType::TripsAndStops);
    }
    void historyGoesToTheHost()
    {
        QFETCH(QString, how);
        QFETCH(QString, assetId);
        QFETCH(int, panel);
        HostedDetails f;
        f.host.look.provider = QStringLiteral("google");
        f.host.look.satellite = true;
        f.host.selectAsset(QStringLiteral("1"));
        if (how == QLatin1String("history"))
            f.details.trigger(how);
        else if (how == QLatin1String("below"))
            f.details.openHistoryBelowHeader();
        else
            emit f.host.historyRequested(assetId, HistoryPanelType(panel));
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
        QVERIFY(!f.details.openHistory(false, HistoryPanelType::Gauges));
        QCOMPARE(f.host.histories.size(), 1);
        delete page;
        f.host.page = nullptr;
        QVERIFY(!f.details.historyPage());
        QVERIFY(!f.details.openHistory(false, HistoryPanelType::Gauges));
        QCOMPARE(f.host.histories.size(), 2);
    }

    // The header's buttons are the host's to carry out.
    void headerActionsGoToTheHost_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("asked");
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
        f.host.asked.clear();
        f.details.trigger(action);
        QCOMPARE(f.host.asked, QStringList{asked});
    }
};

std::unique_ptr<QObject> makeAssetPanelsHostTest()
{
    return std::make_unique<AssetPanelsHostTest>();
}

} // namespace vantorel::testing

#include "test_asset_panels_host.moc"
