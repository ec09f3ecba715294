// The online pre-start road through the running app's router, against the platform simulator
// over real TLS and WSS with the real web views offscreen: the current pre-start banner's View
// and Sign out, and the readers of the person's completed pre-starts with a cursor the platform
// no longer takes and the device rows they keep.
#include "prestart_live_screens_tests.h"

#include "auth/test_support.h"
#include "boot/boot_prestart_history.h"
#include "boot/boot_screen_state.h"
#include "config.h"
#include "e2e/boot_app_run.h"
#include "e2e/prestart_road_pages.h"
#include "e2e/sign_in_page_script.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/web_engine_auth_flow.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart_screens/history/prestart_history_screen.h"
#include "sim/platform_simulator.h"
#include "support/sim/simulator_fixture.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

QTemporaryDir& liveRoadEnvironmentRoot()
{
    static QTemporaryDir root;
    return root;
}

QObject* liveRoadStateOf(Route* route, const char* className)
{
    return prestartRouteState(route, className, true);
}

/// What a failing read threw, as the person reads it, and its code.
template <typename Task>
std::pair<QString, QString> liveRoadFailure(Task task)
{
    try {
        finish(std::move(task));
    } catch (const OnlinePrestartException& error) {
        return {error.detail(), error.code().value_or(QString())};
    } catch (const std::exception& error) {
        return {QString::fromUtf8(error.what()), QStringLiteral("other")};
    }
    return {};
}

} // namespace

class TestPrestartLiveRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PrestartPageWarnings::install();
        QVERIFY(liveRoadEnvironmentRoot().isValid());
        prepareBootApp(liveRoadEnvironmentRoot().path(), m_sim);
        registerPrestartRoadQml();
        m_host.make();
        m_signIn.start(m_host, QStringLiteral("dispatch"), QStringLiteral("demo-dispatch-pass"));
        m_run.pushesOnShownStack = true;
        const QString failure = m_run.start(m_host);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        BootScreenState& boot = *m_run.state;
        QTRY_VERIFY_WITH_TIMEOUT(boot.view() == BootView::welcome, 20000);
        boot.activateCard();
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn() && boot.webSessionReady() && boot.startupTabsSettled(), 60000);
        m_person = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        // The home's first refresh sets the device up and fills it for the person.
        QObject* home = openHome();
        QVERIFY(home);
        QAbstractItemModel* tiles = home->property("assets").value<QAbstractItemModel*>();
        QTRY_VERIFY_WITH_TIMEOUT(tiles->rowCount() > 0 && !home->property("syncing").toBool(), 60000);
        const BootScreenState::OfflineStores stores = finish(boot.offlineStores());
        for (const CachedAsset& asset : finish(stores.cache->searchAssets(QString())))
            if (!asset.offlineEligible && !m_asset)
                m_asset = asset;
        QVERIFY2(m_asset, "the simulator lists an asset that needs release");
        // The sync told the device that the platform serves live pre-starts: the home opened
        // from now on is given the online client.
        QVERIFY(closeEverything());
    }

    void cleanupTestCase()
    {
        m_signIn.stop();
        if (m_run.state) {
            closeEverything();
            QTRY_VERIFY_WITH_TIMEOUT(!m_run.state->syncRunning(), 60000);
            m_stopped = stopPrestartRoadRun(m_run);
            // A stopped run's boot screen goes only once every round it started has ended.
            QTRY_VERIFY_WITH_TIMEOUT(!m_stopped->syncRunning() && !m_stopped->offlineRoundRunning(), 60000);
        }
        settle();
        m_stopped.reset();
        settle();
        m_host.close();
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
        PrestartPageWarnings::uninstall();
    }

    // With no current pre-start the banner's View opens nothing and its Sign out asks nothing of
    // the platform.
    void viewAndSignOutWaitForACurrentPrestart()
    {
        BootScreenState& boot = *m_run.state;
        CurrentPrestartSession& session = m_host.wiring->currentPrestart();
        QTRY_VERIFY_WITH_TIMEOUT(session.isConfigured() && !session.isRefreshing(), 30000);
        QVERIFY(!session.current());
        const int depth = m_run.routes->depth();
        const int sent = m_sim->control().onlinePrestartMessagesSent(int(m_asset->id));
        finish(boot.viewCurrentPrestart());
        QVERIFY(!boot.viewingCurrentPrestart());
        finish(boot.signOutCurrentPrestart());
        settle();
        QCOMPARE(m_run.routes->depth(), depth);
        QCOMPARE(m_sim->control().onlinePrestartMessagesSent(int(m_asset->id)), sent);
    }

    // The readers the router hands the completed pre-starts: the person's platform history a page
    // at a time through one client per opening; a cursor the platform no longer takes, and an
    // opening whose account is gone, fail in the person's words.
    void theCompletedPrestartsReadersAndARefusedCursor()
    {
        const CachedAsset asset = *m_asset;
        const QList<int> seeded = m_sim->control().seedOnlinePrestartHistory(int(m_person), int(asset.id), 30);
        QCOMPARE(seeded.size(), 30);

        BootScreenState& boot = *m_run.state;
        const std::shared_ptr<BootPrestartHistorySource> source = boot.newPrestartHistorySource(boot.prestartIsCurrent());
        PrestartHistoryInputs readers = finish(boot.prestartHistoryReaders(source));
        QCOMPARE(readers.websiteUserId, std::optional<qint64>(m_person));
        const Json first = finish(readers.loadHistory(std::nullopt, std::nullopt, std::nullopt, 20));
        QCOMPARE(first.at("results").size(), std::size_t(20));
        QVERIFY(first.at("has_more").get<bool>());
        QCOMPARE(first.at("results").at(0).at("id").get<int>(), seeded.first());
        const QString cursor = QString::fromStdString(first.at("next_cursor").get<std::string>());
        // One reader for the opening: the second page goes through the client made for the first.
        CompletedPrestartsApi* client = finish(boot.prestartHistorySource(source));
        QCOMPARE(finish(boot.prestartHistorySource(source)), client);

        m_sim->control().expireOnlinePrestartCursors();
        const auto [sentence, code] = liveRoadFailure(readers.loadHistory(std::nullopt, std::nullopt, cursor, 20));
        QVERIFY2(!sentence.isEmpty(), "a stale cursor is refused");
        QCOMPARE(code, QStringLiteral("stale_cursor"));

        // An opening made before the account changed reads nothing for the next one.
        const std::shared_ptr<BootPrestartHistorySource> old = boot.newPrestartHistorySource([] { return false; });
        const auto [changed, changedCode] = liveRoadFailure(boot.prestartHistorySource(old));
        QCOMPARE(changed, QStringLiteral("Your account changed. Reopen completed pre-starts."));
        QCOMPARE(changedCode, QStringLiteral("account_changed"));
    }

    // The device rows the merged list keeps: the person's own on this platform, never a row
    // without an owner.
    void theHistoryFilterKeepsThePersonsRows_data()
    {
        QTest::addColumn<QVariant>("owner");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("kept");
        const QString platform = VantorelConfig::platformOrigin();
        QTest::newRow("the person's") << QVariant(0) << platform << true << true;
        QTest::newRow("someone else's") << QVariant(1) << platform << true << false;
        QTest::newRow("another platform's") << QVariant(0) << QStringLiteral("https://elsewhere.example") << true
                                            << false;
        QTest::newRow("no owner") << QVariant() << platform << true << false;
        QTest::newRow("no origin") << QVariant(0) << QString() << true << false;
        QTest::newRow("after the account changed") << QVariant(0) << platform << false << false;
    }

    void theHistoryFilterKeepsThePersonsRows()
    {
        QFETCH(QVariant, owner);
        QFETCH(QString, origin);
        QFETCH(bool, current);
        QFETCH(bool, kept);
        BootScreenState& boot = *m_run.state;
        const auto source = boot.newPrestartHistorySource([current] { return current; });
        const PrestartHistoryInputs readers = finish(boot.prestartHistoryReaders(source));
        QueuedSubmission row;
        row.clientUuid = QStringLiteral("9b2f4c1e-3d5a-4e7b-8c9d-0a1b2c3d4e5f");
        row.assetId = m_asset->id;
        if (owner.isValid())
            row.ownerWebsiteUserId = m_person + owner.toInt();
        if (!origin.isEmpty())
            row.ownerOrigin = origin;
        QVERIFY(readers.historyFilter);
        QCOMPARE(readers.historyFilter(row), kept);
    }

    void noPrestartPageWarned()
    {
        const QStringList warnings = PrestartPageWarnings::lines();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

private:
    QObject* openHome() { return PrestartRoadHome{m_run}.open(); }
    bool closeEverything() { return PrestartRoadHome{m_run}.closeEverything(); }

    /// The live status the top page shows: the standalone screen, or the one inside the entry.
    QObject* topStatus() const
    {
        return liveRoadStateOf(m_run.routes->top(), "vantorel::OnlinePrestartStatusScreen");
    }

    /// From the home: the asset's online entry, its first checklist answered `answer` throughout
    /// and submitted; the live status that follows, or null.
    QObject* submitOnline(const CachedAsset& asset, bool answer)
    {
        QObject* home = openHome();
        if (!home || !QTest::qWaitFor([home] { return !home->property("busy").toBool(); }, 20000))
            return nullptr;
        QMetaObject::invokeMethod(home, "openTile", Q_ARG(qint64, asset.id));
        QObject* entry = nullptr;
        const bool entered = QTest::qWaitFor(
            [&] {
                entry = prestartTopRouteName(m_run.routes.get()) == QLatin1String("/prestart/online")
                    ? liveRoadStateOf(m_run.routes->top(), "vantorel::OnlinePrestartEntryScreen")
                    : nullptr;
                return entry && !entry->property("loading").toBool()
                    && !entry->property("choices").toList().isEmpty();
            },
            30000);
        if (!entered) {
            qWarning() << "no online entry for" << asset.id << prestartTopRouteName(m_run.routes.get())
                       << (entry ? entry->property("error").toString() : QString());
            return nullptr;
        }
        QMetaObject::invokeMethod(entry, "choose", Q_ARG(int, 0));
        QObject* checklist = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                checklist = prestartTopRouteName(m_run.routes.get()) == QLatin1String("/prestart/checklist")
                    ? liveRoadStateOf(m_run.routes->top(), "vantorel::PrestartScreenState")
                    : nullptr;
                return checklist && !checklist->property("draftsLoading").toBool();
            },
            30000);
        if (!shown)
            return nullptr;
        QAbstractItemModel* questions = checklist->property("questions").value<QAbstractItemModel*>();
        if (!questions)
            return nullptr;
        for (int row = 0; row < questions->rowCount(); ++row)
            QMetaObject::invokeMethod(checklist, "chooseAnswer", Q_ARG(int, row), Q_ARG(bool, answer),
                                      Q_ARG(bool, false));
        if (!QTest::qWaitFor([checklist] { return checklist->property("canSubmit").toBool(); }, 20000))
            return nullptr;
        QMetaObject::invokeMethod(checklist, "submit");
        QObject* status = nullptr;
        const bool live = QTest::qWaitFor(
            [&] {
                status = prestartTopRouteName(m_run.routes.get()) != QLatin1String("/prestart/checklist") ? topStatus()
                                                                                                      : nullptr;
                return status != nullptr;
            },
            30000);
        return live ? status : nullptr;
    }

    /// The uuid of the asset's latest online pre-start the platform received.
    QString lastClientUuid(qint64 assetId)
    {
        QString uuid;
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            for (const sim::SimOnlinePrestart& row : s.onlinePrestarts().prestarts())
                if (row.assetId == assetId && !row.clientUuid.isEmpty())
                    uuid = row.clientUuid;
        });
        return uuid;
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    BootAppHost m_host;
    AppRun m_run;
    std::unique_ptr<BootScreenState> m_stopped;
    /// The asset that needs release, which every online pre-start here is for.
    std::optional<CachedAsset> m_asset;
    qint64 m_person = 0;
    PrestartRoadSignIn m_signIn;
};

namespace vantorel {

std::unique_ptr<QObject> makePrestartLiveRoadTest()
{
    return std::make_unique<TestPrestartLiveRoad>();
}

} // namespace vantorel

#include "test_prestart_live_road.moc"
