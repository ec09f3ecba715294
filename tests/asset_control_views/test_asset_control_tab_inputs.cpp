// What the boot screen gives the workspace of an asset-control tab: the scope and asset of the
// tab's request, the tab's back step and request updates through its scope, a sign-in expiry
// that holds only for the sign-in it was made in, and the openers of map, history, pre-start,
// platform and maintenance tabs, through a host that records what it was asked.
#include "asset_control_views_tests.h"

#include "support/core/fake_clock.h"

#include "asset_control/asset_control_tab_request.h"
#include "asset_control/asset_control_view_preferences.h"
#include "asset_control/asset_control_workspace.h"
#include "boot/host/native_area_tab_registration.h"
#include "config.h"
#include "desktop/native_tab_requests.h"
#include "desktop/native_tab_scopes.h"
#include "live_map/client/area_client_session.h"
#include "live_map/client/live_map_api.h"
#include "live_map/sync/asset_control_map_favourites.h"
#include "live_map/sync/map_view_preferences.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "maintenance/maintenance_tab_request.h"
#include "native_hub/native_hub_models.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace vantorel {

namespace {

// Builds the inputs of an asset-control tab with assetControlTabInputs, calls their functions as a
// workspace would, and reads back what reached the host or the tab scope. The host opens nothing:
// it appends each request to a list, so a test can check how many there were and what they held.
// Host, scope and stores belong to one test object shared by the tests, which is why init()
// empties the records and makes a new scope each time. A sign-in is only a number here: inputs
// built at generation 4 turn stale once a test raises it.
class RecordingAreaHost final : public NativeAreaHost
{
public:
    // The current sign-in. It has to hold its value before inputsFor is called, since the settings
    // test expects the number from that moment to be kept.
    quint64 generation = 4;
    // Read by areaAvailable at each call, so a test can switch the maintenance area on halfway
    // through.
    bool maintenance = false;
    int signOuts = 0;
    QList<NativeMapTabRequest> maps;
    QList<NativeHistoryTabRequest> histories;
    QList<std::pair<NativeHubAction, QString>> actions;
    QList<QUrl> pages;
    QList<std::pair<QUrl, quint64>> settings;
    QList<std::pair<QString, Json>> areas;
    FakeClock time;
    // Declared before views, whose path function reads it. Members are destroyed in reverse order,
    // so the folder outlasts the store that points into it.
    QTemporaryDir dir;
    MapViewPreferencesStore views{[this] { return dir.path(); }};

    quint64 sessionGeneration() const override { return generation; }
    // Plain equality: a number captured at 4 holds while generation is 4 and no longer holds at 5.
    bool stillCurrent(quint64 captured) const override { return captured == generation; }
    // Throws instead of returning an empty pointer, so inputs that reached for a session here
    // would raise an exception at the call and not carry on without one.
    std::shared_ptr<AreaClientSession> clientSession() override { throw std::logic_error("not asked here"); }
    bool areaAvailable(const QString& kind) const override
    {
        return kind == QLatin1String("assetControl") || (maintenance && kind == QLatin1String("maintenance"));
    }
    void signOutExpired() override { ++signOuts; }
    void openMap(const NativeMapTabRequest& request) override { maps.append(request); }
    void openHistory(const NativeHistoryTabRequest& request) override { histories.append(request); }
    void openHubAction(const NativeHubAction& action, const QString& label) override
    {
        actions.append({action, label});
    }
    void openWeb(const QUrl& address) override { pages.append(address); }
    // A QCoro task runs at once up to its first suspension, and this one has none. The address and
    // the captured number are therefore in the list when the call returns, with nothing to await.
    QCoro::Task<> openAssetSettings(QUrl address, quint64 captured) override
    {
        settings.append({address, captured});
        co_return;
    }
    void openArea(const QString& kind, const Json& request) override { areas.append({kind, request}); }
    QCoro::Task<std::optional<Json>> latestPrestart(QString) override { co_return std::nullopt; }
    std::unique_ptr<LiveMapApi> createClient(std::optional<QString>) override { return nullptr; }
    HistoryBookmarksStore& historyBookmarks() override { throw std::logic_error("not asked here"); }
    MapViewPreferencesStore& mapPreferences() override { return views; }
    QCoro::Task<MapViewScope> verifyMapAccount() override
    {
        co_return MapViewScope(QUrl(QStringLiteral("https://platform.example")), 31);
    }
    NativePreferencesSync* accountSync() const override { return nullptr; }
    QString supportDirectory() const override { return dir.path(); }
    // The interface asks for a changeable clock from a const method, hence the cast. The host in
    // the test class is not a const object, so changing the clock through this reference is
    // defined.
    Clock& clock() const override { return const_cast<FakeClock&>(time); }
    AppLifecycle* lifecycle() const override { return nullptr; }
};

// The id 7 and client 3 are fixed because the tests look for them in the recorded requests.
// Reference and name vary, as they decide the label.
AssetControlAsset assetOf(const QString& reference, const QString& name)
{
    AssetControlAsset asset;
    asset.id = QStringLiteral("7");
    asset.reference = reference;
    asset.name = name;
    asset.clientId = QStringLiteral("3");
    return asset;
}

} // namespace

class TestAssetControlTabInputs : public QObject
{
    Q_OBJECT
    QQmlEngine m_engine;
    RecordingAreaHost m_host;
    // Only its address is checked: the inputs must point at this very store.
    AssetControlPreferencesStore m_views{[] { return QString(); }};
    NativePreferencesSyncHolder m_sync;
    // Replaced by init() and emptied by one test. Inputs look it up through the function given in
    // inputsFor, so a change reaches inputs that already exist.
    std::shared_ptr<const NativeWorkspaceTabScope> m_scope;
    QList<Json> m_reported;
    int m_backs = 0;

    // The context carries a function that reads m_scope when called, not the pointer held at this
    // moment. Passing the pointer would keep the old scope alive in the inputs after a test resets
    // m_scope.
    AssetControlWorkspaceInputs inputsFor(const NativeAssetControlTabRequest& request)
    {
        const NativeAreaTabContext context{m_engine, [this] { return m_scope; }};
        return assetControlTabInputs(m_host, request, context, m_views, m_sync);
    }

private slots:
    // Qt Test calls this before each test function and each data row. Without the clearing, the
    // second row of theMapOpensOnTheAssetByItsLabel would find two maps where it expects one.
    void init()
    {
        // The expiry test leaves this at 5; the settings test later needs to start from 4.
        m_host.generation = 4;
        m_host.maintenance = false;
        m_host.signOuts = 0;
        m_host.maps.clear();
        m_host.histories.clear();
        m_host.actions.clear();
        m_host.pages.clear();
        m_host.settings.clear();
        m_host.areas.clear();
        m_reported.clear();
        m_backs = 0;
        // Filled in through a pointer that allows changes, then stored in m_scope, which gives
        // const access only.
        auto scope = std::make_shared<NativeWorkspaceTabScope>();
        scope->onAreaRequest =
            std::make_shared<const std::function<void(const Json&)>>([this](const Json& r) { m_reported.append(r); });
        scope->onBack = std::make_shared<const std::function<void()>>([this] { ++m_backs; });
        m_scope = scope;
    }

    void theRequestGivesTheScopeAndAsset()
    {
        NativeAssetControlTabRequest request;
        request.scopeType = QStringLiteral("site");
        request.scopeId = QStringLiteral("12");
        request.assetId = QStringLiteral("7");
        const AssetControlWorkspaceInputs in = inputsFor(request);
        // Type and id are joined by a colon: site and 12 give site:12. The request sets no name,
        // so the scope's name is empty although the scope counts as active.
        QCOMPARE(in.initialScope.key(), QStringLiteral("site:12"));
        QVERIFY(in.initialScope.name().isEmpty());
        QVERIFY(in.initialScope.active());
        QCOMPARE(in.initialAssetId, std::optional<QString>(QStringLiteral("7")));
        // These compare addresses, not contents: the tab has to share the stores and the clock,
        // and a copy with equal values would fail.
        QCOMPARE(in.viewSettings, &m_views);
        QCOMPARE(in.mapViews, &m_host.views);
        QCOMPARE(in.clock, &m_host.clock());
    }

    // Inside a tab the destination becomes the tab's request and back its back step; a tab's
    // content not placed yet reports nothing.
    void destinationAndBackGoThroughTheTabScope()
    {
        // An empty request, so what is reported below can come only from the call to
        // destinationChanged.
        const AssetControlWorkspaceInputs in = inputsFor({});
        AssetControlScope::Fields site;
        site.type = QStringLiteral("site");
        site.id = QStringLiteral("5");
        site.name = QStringLiteral("Depot");
        in.destinationChanged(AssetControlScope(site), QStringLiteral("9"));
        // The name Depot is left out on purpose of the expected request: only type, id and asset
        // are reported, and the comparison of the encoded JSON would show anything more.
        NativeAssetControlTabRequest expected;
        expected.scopeType = QStringLiteral("site");
        expected.scopeId = QStringLiteral("5");
        expected.assetId = QStringLiteral("9");
        QCOMPARE(m_reported.size(), 1);
        QCOMPARE(encodeJson(m_reported.first()), encodeJson(expected.toJson()));
        in.back();
        QCOMPARE(m_backs, 1);

        // The same inputs are used with the scope gone. Both calls must accept an empty pointer
        // and do nothing, so the counts stay at 1.
        m_scope.reset();
        in.destinationChanged(AssetControlScope::all(), std::nullopt);
        in.back();
        QCOMPARE(m_reported.size(), 1);
        QCOMPARE(m_backs, 1);
    }

    // One set of inputs is called twice: at generation 4 the count goes from 0 to 1, at 5 it stays
    // at 1. A late expiry from an old tab thus cannot end a newer sign-in.
    void anExpiredSignInSignsOutOnlyWhileItsSessionHolds()
    {
        const AssetControlWorkspaceInputs in = inputsFor({});
        in.signInExpired();
        QCOMPARE(m_host.signOuts, 1);
        ++m_host.generation;
        in.signInExpired();
        QCOMPARE(m_host.signOuts, 1);
    }

    // The reference wins when there is one, so EX-7 hides Excavator; an empty reference falls back
    // to the name.
    void theMapOpensOnTheAssetByItsLabel_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("the reference") << QStringLiteral("EX-7") << QStringLiteral("Excavator")
                                       << QStringLiteral("EX-7");
        QTest::newRow("the name without a reference")
            << QString() << QStringLiteral("Excavator") << QStringLiteral("Excavator");
    }
    void theMapOpensOnTheAssetByItsLabel()
    {
        QFETCH(QString, reference);
        QFETCH(QString, name);
        QFETCH(QString, label);
        const AssetControlWorkspaceInputs in = inputsFor({});
        const AssetControlAsset asset = assetOf(reference, name);
        in.openMapAsset(asset);
        QCOMPARE(m_host.maps.size(), 1);
        QCOMPARE(m_host.maps.first().assetId, std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(m_host.maps.first().clientId, std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(m_host.maps.first().assetLabel, std::optional<QString>(label));
        // Pre-start must show the same label as the map. It travels beside the action, which
        // itself holds the kind, the asset and the client.
        in.openPrestart(asset);
        QCOMPARE(m_host.actions.size(), 1);
        QCOMPARE(m_host.actions.first().first,
                 NativeHubAction(QStringLiteral("prestart"), QStringLiteral("7"), QStringLiteral("3")));
        QCOMPARE(m_host.actions.first().second, label);
    }

    // Two ids make one request, not two: the ids stay in the order given, the label is passed on
    // unchanged and the single assetId is left unset.
    void aSetOfAssetsOpensOneMap()
    {
        const AssetControlWorkspaceInputs in = inputsFor({});
        in.openMapAssets({QStringLiteral("7"), QStringLiteral("8")}, QStringLiteral("Depot · 2 assets"));
        QCOMPARE(m_host.maps.size(), 1);
        QCOMPARE(m_host.maps.first().assetIds, std::optional<QStringList>({QStringLiteral("7"), QStringLiteral("8")}));
        QCOMPARE(m_host.maps.first().assetLabel, std::optional<QString>(QStringLiteral("Depot · 2 assets")));
        QVERIFY(!m_host.maps.first().assetId);
    }

    void historyOpensOnTheDayAsked()
    {
        const AssetControlWorkspaceInputs in = inputsFor({});
        const AssetControlAsset asset = assetOf(QStringLiteral("EX-7"), QStringLiteral("Excavator"));
        // Noon keeps the date at 20 February under any time zone shift of less than twelve hours.
        const QDateTime then(QDate(2024, 2, 20), QTime(12, 0));
        in.openHistory(asset, then);
        in.openHistory(asset, std::nullopt);
        in.openBluetoothHistory(asset);
        QCOMPARE(m_host.histories.size(), 3);
        QCOMPARE(m_host.histories.at(0).day(), QDate(2024, 2, 20));
        QCOMPARE(m_host.histories.at(0).assetLabel(), QStringLiteral("EX-7"));
        QCOMPARE(m_host.histories.at(0).clientId(), std::optional<QString>(QStringLiteral("3")));
        QVERIFY(!m_host.histories.at(0).bluetoothHistory);
        // Today comes from the host's clock, not the system's, and is turned to local time before
        // the date is taken, because around midnight the UTC date can be another day.
        const QDate today = m_host.clock().now().toLocalTime().date();
        QCOMPARE(m_host.histories.at(1).day(), today);
        QCOMPARE(m_host.histories.at(2).day(), today);
        // The second and third requests share asset and day; this flag is what tells them apart.
        QVERIFY(m_host.histories.at(2).bluetoothHistory);
    }

    void pagesOpenOnThePlatformAndSettingsKeepTheSignIn()
    {
        const AssetControlWorkspaceInputs in = inputsFor({});
        auto page = in.openPlatformPage(QStringLiteral("/asset-control-2/assets/7/"));
        QCOMPARE(m_host.pages.size(), 1);
        // The path starts with a slash, so resolving it keeps the origin's scheme and host and
        // replaces any path the origin has.
        QCOMPARE(m_host.pages.first(),
                 QUrl(VantorelConfig::platformOrigin()).resolved(QUrl(QStringLiteral("/asset-control-2/assets/7/"))));
        // Raised between building the inputs and the call, so a number read only at the call would
        // be 5.
        ++m_host.generation;
        auto settings = in.openAssetSettings(QStringLiteral("/assets/7/settings/"));
        QCOMPARE(m_host.settings.size(), 1);
        // The sign-in the tab was made in, not the one now.
        QCOMPARE(m_host.settings.first().second, quint64(4));
    }

    void maintenanceIsOfferedOnlyWhileAvailable()
    {
        // An area that is not available leaves the function empty, which a caller can test before
        // offering the entry.
        QVERIFY(!inputsFor({}).openMaintenance);
        m_host.maintenance = true;
        // Built anew after the flag is raised, as the offer is settled when the inputs are made.
        const AssetControlWorkspaceInputs in = inputsFor({});
        QVERIFY(in.openMaintenance);
        in.openMaintenance(assetOf(QStringLiteral("EX-7"), QString()));
        QCOMPARE(m_host.areas.size(), 1);
        QCOMPARE(m_host.areas.first().first, QStringLiteral("maintenance"));
        // The request names a section and the client but no asset, though the opener is given one.
        NativeMaintenanceTabRequest expected;
        expected.section = QStringLiteral("service");
        expected.clientId = QStringLiteral("3");
        QCOMPARE(encodeJson(m_host.areas.first().second), encodeJson(expected.toJson()));
    }
};

// The class is defined in this source file alone, so main gets it through this function as a plain
// QObject.
std::unique_ptr<QObject> makeAssetControlTabInputsTest()
{
    return std::make_unique<TestAssetControlTabInputs>();
}

} // namespace vantorel

#include "test_asset_control_tab_inputs.moc"
