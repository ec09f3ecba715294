// The offline pre-start road through the running app's router, against the platform simulator
// over real TLS with the real web views offscreen: Pre-starts opens the native home; an asset, a
// checklist, the answers and the completion end on the result page with one row queued, which
// the next sync uploads; a pre-start link opens the native start; the ticket and induction
// sheets of the assets that need them; and a draft resumed by a second run of the app.
#include "prestart_screens_tests.h"

#include "auth/auth_gate.h"
#include "auth/test_support.h"
#include "boot/boot_screen_state.h"
#include "config.h"
#include "e2e/boot_app_run.h"
#include "e2e/prestart_road_pages.h"
#include "e2e/sign_in_page_script.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/environment_storage.h"
#include "platform/web_engine_auth_flow.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_view_preferences.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/qualification_gate.h"
#include "prestart/queue/outbound_queue.h"
#include "sim/platform_simulator.h"
#include "sim/prestart_ledger.h"
#include "support/sim/simulator_fixture.h"

#include <QAbstractItemModel>
#include <QDirIterator>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <variant>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

QTemporaryDir& roadEnvironmentRoot()
{
    static QTemporaryDir root;
    return root;
}

QObject* roadStateOf(Route* route, const char* className)
{
    return prestartRouteState(route, className);
}

QString roadTopName(RouteStack* routes)
{
    return prestartTopRouteName(routes);
}

/// The texts of a start sheet's lines, in order.
QStringList roadSheetTexts(Route* sheet)
{
    QStringList texts;
    for (const QVariant& line : sheet->properties().value(QStringLiteral("lines")).toList())
        texts.append(line.toMap().value(QStringLiteral("text")).toString());
    return texts;
}

/// A link of the platform's pre-start page with `query`.
QUrl roadLink(const QString& query)
{
    return QUrl(QStringLiteral("https://%1/pre-start/?%2").arg(VantorelConfig::universalLinkHost(), query));
}

/// What each cached asset asks of a start, read from the cache the home lists.
struct RoadAsset
{
    CachedAsset asset;
    std::optional<QualificationRefusal> refusal;
    QList<InductionDue> inductions;
    QList<qint64> guideIds;

    bool plain() const { return asset.offlineEligible && !refusal && inductions.isEmpty(); }
    const QualificationsMissing* missing() const
    {
        return refusal ? std::get_if<QualificationsMissing>(&*refusal) : nullptr;
    }
};

} // namespace

class TestPrestartScreensRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PrestartPageWarnings::install();
        QVERIFY(roadEnvironmentRoot().isValid());
        prepareBootApp(roadEnvironmentRoot().path(), m_sim);
        registerPrestartRoadQml();
        m_host.make();
        m_signIn.start(m_host, QStringLiteral("dispatch"), QStringLiteral("demo-dispatch-pass"));
        startApp();
    }

    void cleanupTestCase()
    {
        m_signIn.stop();
        if (m_run.state) {
            QVERIFY(closeEverything());
            QTRY_VERIFY_WITH_TIMEOUT(!m_run.state->syncRunning(), 60000);
            m_stopped.push_back(stopPrestartRoadRun(m_run));
        }
        // A stopped run's boot screen goes only once the sync it started has ended.
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(m_stopped.begin(), m_stopped.end(),
                                              [](const std::unique_ptr<BootScreenState>& stopped) {
                                                  return stopped
                                                         && (stopped->syncRunning() || stopped->offlineRoundRunning());
                                              }),
                                 60000);
        settle();
        m_stopped.clear();
        settle();
        m_host.close();
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
        PrestartPageWarnings::uninstall();
    }

    // Pre-starts opens the native home, not the platform's list, and its first refresh sets the
    // device up and fills it.
    void preStartsOpensTheNativeHome()
    {
        BootScreenState& boot = *m_run.state;
        QTRY_VERIFY_WITH_TIMEOUT(boot.view() == BootView::welcome, 20000);
        boot.activateCard();
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn() && boot.webSessionReady() && boot.startupTabsSettled(), 60000);
        const int webTabs = boot.openWebTabCount();
        // Nothing has told the device yet that the platform serves live pre-starts.
        QVERIFY(!finish(boot.liveOnlinePrestartApi()));

        QObject* home = openHome();
        QVERIFY(home);
        QVERIFY(boot.prestartHomeOpen());
        m_firstHome = home;
        // The page itself was made by the running app's QML.
        QTRY_VERIFY_WITH_TIMEOUT(m_run.routes->top()->content() != nullptr, 10000);
        // The home refreshes once it has listed what the device holds, which is nothing yet.
        QAbstractItemModel* tiles = home->property("assets").value<QAbstractItemModel*>();
        QTRY_VERIFY_WITH_TIMEOUT(tiles->rowCount() > 0 && !home->property("syncing").toBool(), 60000);
        QCOMPARE(home->property("message").toString(), QString());
        const BootScreenState::OfflineStores stores = finish(boot.offlineStores());
        QVERIFY(finish(stores.cache->meta()).has_value());
        QVERIFY(finish(m_host.wiring->gate().readSessionCookie()));
        QCOMPARE(boot.openWebTabCount(), webTabs);
        QVERIFY(!boot.pendingWebAddress() || !boot.pendingWebAddress()->path().startsWith(QLatin1String("/pre-start")));

        // A second press while the home is open pushes no second home.
        const int depth = m_run.routes->depth();
        boot.openOfflinePrestarts();
        settle();
        QCOMPARE(m_run.routes->depth(), depth);
        readAssets();
        QVERIFY(plainAsset());
    }

    // The home above opened before the device's first sync, which told it that the platform
    // serves live pre-starts: that same home now starts an asset that needs release on the
    // native online road rather than on the platform's page.
    void theFirstSyncGivesTheOpenHomeTheOnlineRoad()
    {
        BootScreenState& boot = *m_run.state;
        QVERIFY(m_firstHome);
        QCOMPARE(prestartRouteState(PrestartRoadHome{m_run}.route(), "vantorel::OfflineHomeScreen"),
                 m_firstHome.data());
        QVERIFY(finish(boot.liveOnlinePrestartApi()));
        const RoadAsset* released = nullptr;
        for (const RoadAsset& candidate : std::as_const(m_assets))
            if (!candidate.asset.offlineEligible && !released)
                released = &candidate;
        QVERIFY2(released, "the simulator lists an asset that needs release");
        const int webTabs = boot.openWebTabCount();
        QObject* home = m_firstHome;
        QTRY_VERIFY_WITH_TIMEOUT(!home->property("busy").toBool(), 20000);
        QVERIFY(QMetaObject::invokeMethod(home, "openTile", Q_ARG(qint64, released->asset.id)));
        QTRY_VERIFY_WITH_TIMEOUT(
            roadTopName(m_run.routes.get()) == QLatin1String("/prestart/online")
                && prestartRouteState(m_run.routes->top(), "vantorel::OnlinePrestartEntryScreen", true),
            20000);
        QCOMPARE(boot.openWebTabCount(), webTabs);
        QVERIFY(!boot.pendingWebAddress() || !boot.pendingWebAddress()->path().startsWith(QLatin1String("/pre-start")));
        QVERIFY(boot.prestartHomeOpen());

        // Back from the entry ends the start on the same home.
        QVERIFY(m_run.routes->top()->pop());
        QTRY_VERIFY_WITH_TIMEOUT(!home->property("busy").toBool(), 20000);
        QCOMPARE(roadTopName(m_run.routes.get()), QStringLiteral("prestart-home"));
    }

    // The router's favourites loader: the account's cached Live Map favourites, only for the
    // account the device synced for and while the opener is current; the home lists them first.
    void theAccountsCachedFavouritesComeFirst()
    {
        BootScreenState& boot = *m_run.state;
        QVERIFY(m_assets.size() > 1);
        const qint64 person = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        const qint64 favourite = m_assets.last().asset.id;
        const MapViewScope scope(QUrl(VantorelConfig::platformOrigin()), person);
        finish(boot.mapPreferences().setFavourite(scope, QString::number(favourite), std::nullopt, true));

        QCOMPARE(finish(boot.loadFavouriteAssetIds(person, boot.prestartIsCurrent())), QSet<qint64>{favourite});
        // The device's cache was synced for this account, not another one.
        QCOMPARE(finish(boot.loadFavouriteAssetIds(person + 1000, boot.prestartIsCurrent())), QSet<qint64>());
        // Asked for an account or device that is no longer current.
        QCOMPARE(finish(boot.loadFavouriteAssetIds(person, [] { return false; })), QSet<qint64>());
        QString refusal;
        try {
            finish(boot.loadFavouriteAssetIds(0, boot.prestartIsCurrent()));
        } catch (const LiveMapFormatError& error) {
            refusal = QString::fromUtf8(error.what());
        }
        QCOMPARE(refusal, QStringLiteral("Invalid map preferences account."));

        // The home asks the loader as it opens: the favourite leads the list, starred.
        QVERIFY(closeEverything());
        QObject* home = openHome();
        QVERIFY(home);
        QAbstractItemModel* tiles = home->property("assets").value<QAbstractItemModel*>();
        const QHash<int, QByteArray> roles = tiles->roleNames();
        const auto first = [&](const char* role) { return tiles->index(0, 0).data(roles.key(role)); };
        QTRY_COMPARE_WITH_TIMEOUT(first("assetId").toLongLong(), favourite, 20000);
        QCOMPARE(first("favourite"), QVariant(true));
        QCOMPARE(tiles->index(1, 0).data(roles.key("favourite")), QVariant(false));
        finish(boot.mapPreferences().setFavourite(scope, QString::number(favourite), std::nullopt, false));
    }

    // The sheets of the start's own checks, on the assets the platform marks: a missing or an
    // expired ticket refuses the start; inductions due warn and let it go on.
    void theTicketAndInductionSheets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a ticket nobody holds") << "missing";
        QTest::newRow("an expired ticket") << "expired";
        QTest::newRow("inductions due") << "inductions";
    }

    void theTicketAndInductionSheets()
    {
        QFETCH(QString, kind);
        const RoadAsset* chosen = nullptr;
        for (const RoadAsset& candidate : std::as_const(m_assets)) {
            const QualificationsMissing* missing = candidate.missing();
            // A required ticket the person never held, or one they hold expired.
            bool expiredNeeded = false;
            for (const QString& ticket : missing ? missing->missing : QStringList())
                expiredNeeded = expiredNeeded || missing->expired.contains(ticket);
            const bool fits = kind == QLatin1String("missing")
                ? missing && !expiredNeeded
                : kind == QLatin1String("expired")
                ? missing && expiredNeeded
                : !candidate.refusal && !candidate.inductions.isEmpty() && candidate.asset.offlineEligible;
            if (fits && !chosen)
                chosen = &candidate;
        }
        QVERIFY2(chosen, "the simulator's snapshot has such an asset");
        QObject* home = openHome();
        QVERIFY(home);
        QVERIFY(QMetaObject::invokeMethod(home, "openTile", Q_ARG(qint64, chosen->asset.id)));
        const char* sheetName = kind == QLatin1String("inductions") ? "prestart-inductions-sheet"
                                                                    : "prestart-tickets-sheet";
        QTRY_COMPARE_WITH_TIMEOUT(roadTopName(m_run.routes.get()), QString::fromLatin1(sheetName), 10000);
        Route* sheet = m_run.routes->top();
        const QStringList texts = roadSheetTexts(sheet);
        QCOMPARE(sheet->properties().value(QStringLiteral("title")).toString(), chosen->asset.name);
        if (const QualificationsMissing* missing = chosen->missing()) {
            QCOMPARE(texts.value(0), QStringLiteral("You can't pre-start this asset without these tickets:"));
            for (const QString& ticket : missing->missing)
                QVERIFY2(texts.contains(ticket), qPrintable(texts.join(QLatin1Char('|'))));
            QCOMPARE(texts.contains(QStringLiteral("Your expired tickets:")), !missing->expired.isEmpty());
            for (const QString& ticket : missing->expired)
                QVERIFY2(texts.contains(ticket), qPrintable(texts.join(QLatin1Char('|'))));
            // "Got it": refused, and nothing follows.
            QVERIFY(sheet->pop());
            QTRY_VERIFY_WITH_TIMEOUT(!home->property("busy").toBool(), 10000);
            QCOMPARE(roadTopName(m_run.routes.get()), QStringLiteral("prestart-home"));
        } else {
            QCOMPARE(texts.value(0), QStringLiteral("This asset needs these inductions completed:"));
            for (const InductionDue& due : chosen->inductions)
                QVERIFY2(texts.contains(due.name), qPrintable(texts.join(QLatin1Char('|'))));
            QVERIFY(texts.contains(QStringLiteral("You can still do this pre-start.")));
            // The router can open the inductions page, so the sheet offers it.
            QCOMPARE(sheet->properties().value(QStringLiteral("openInText")).toString(),
                     QStringLiteral("Open in ") + VantorelConfig::appName());
            // "Continue": the choice of checklist follows; backing out of it ends the start.
            QVERIFY(sheet->pop());
            QTRY_COMPARE_WITH_TIMEOUT(roadTopName(m_run.routes.get()), QStringLiteral("/prestart/asset"), 10000);
            QVERIFY(m_run.routes->top()->pop());
            QTRY_VERIFY_WITH_TIMEOUT(!home->property("busy").toBool(), 10000);
            QCOMPARE(roadTopName(m_run.routes.get()), QStringLiteral("prestart-home"));
        }
    }

    // A refused start's open-in button sends the asset to the platform's web pre-start, which
    // the router opens in the web workspace in place of the home.
    void aRefusalsOpenInButtonOpensTheWebPrestart()
    {
        const RoadAsset* refused = nullptr;
        for (const RoadAsset& candidate : std::as_const(m_assets))
            if (candidate.missing() && !refused)
                refused = &candidate;
        QVERIFY(refused);
        QObject* home = openHome();
        QVERIFY(home);
        QVERIFY(QMetaObject::invokeMethod(home, "openTile", Q_ARG(qint64, refused->asset.id)));
        QTRY_COMPARE_WITH_TIMEOUT(roadTopName(m_run.routes.get()), QStringLiteral("prestart-tickets-sheet"), 10000);
        QVERIFY(m_run.routes->top()->pop(QStringLiteral("open-in")));
        const QUrl expected(VantorelConfig::platformOrigin() + QStringLiteral("/pre-start/?asset_id=")
                            + QString::number(refused->asset.id));
        QTRY_COMPARE_WITH_TIMEOUT(m_run.state->pendingWebAddress(), std::optional<QUrl>(expected), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_run.state->prestartHomeOpen(), 10000);
        QCOMPARE(m_run.routes->depth(), 1);
    }

    // An asset, a checklist, its answers and "Complete pre-start" end on the result page with
    // one row queued; the sync that follows uploads it and the home's waiting notice goes.
    void theOfflineRoadEndsOnTheResultPageAndTheNextSyncUploadsIt()
    {
        const RoadAsset* plain = plainAsset();
        QVERIFY(plain);
        const BootScreenState::OfflineStores stores = finish(m_run.state->offlineStores());
        const int pendingBefore = stores.queue->pendingCount();
        QObject* home = openHome();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(!home->property("syncing").toBool(), 60000);
        QCOMPARE(home->property("waitingNotice").toString(), QString());
        const int received = submissionsOf(plain->asset.id).size();

        QObject* checklist = openChecklist(home, plain->asset.id);
        QVERIFY(checklist);
        answerEveryQuestion(checklist, true);
        QTRY_VERIFY_WITH_TIMEOUT(checklist->property("canSubmit").toBool(), 10000);
        // The upload is held back a moment, so that the home shows the row waiting first.
        m_sim->control().delayEndpoint(QStringLiteral("/api/v1/prestart/submissions/"), 4000);
        QVERIFY(QMetaObject::invokeMethod(checklist, "submit"));
        QTRY_COMPARE_WITH_TIMEOUT(roadTopName(m_run.routes.get()), QStringLiteral("/prestart/result"), 20000);
        // The checklist's route gave way to the result page, over the home.
        QCOMPARE(m_run.routes->depth(), 3);
        QCOMPARE(stores.queue->pendingCount(), pendingBefore + 1);
        QTRY_COMPARE_WITH_TIMEOUT(home->property("waitingNotice").toString(),
                                  QStringLiteral("1 pre-start waiting to upload. They are saved on this device."),
                                  10000);

        // The refresh that followed the recording may have joined a sync whose drain had begun
        // before the row was queued; the next one sends it.
        QTRY_VERIFY_WITH_TIMEOUT(!home->property("syncing").toBool(), 60000);
        if (!home->property("waitingNotice").toString().isEmpty())
            QVERIFY(QMetaObject::invokeMethod(home, "refreshNow"));
        QTRY_COMPARE_WITH_TIMEOUT(home->property("waitingNotice").toString(), QString(), 60000);
        QCOMPARE(stores.queue->pendingCount(), pendingBefore);
        const QList<sim::SimPrestartSubmission> now = submissionsOf(plain->asset.id);
        QCOMPARE(now.size(), received + 1);
        // Sent once, under the uuid the device chose for it.
        QCOMPARE(now.last().received, 1);
        QVERIFY(!now.last().clientUuid.isEmpty());
        QCOMPARE(QString::fromStdString(now.last().payload.value("client_uuid", std::string())),
                 now.last().clientUuid);

        // "Done" closes the result page; the home is there again.
        QVERIFY(m_run.routes->top()->pop());
        QTRY_COMPARE_WITH_TIMEOUT(roadTopName(m_run.routes.get()), QStringLiteral("prestart-home"), 10000);
    }

    // A pre-start link opens the native start at the choice of checklist, or the online entry
    // for an asset that can only be pre-started online; one for a checklist the device does not
    // hold is left to the web page.
    void aPrestartLinkOpensTheNativeStart()
    {
        QVERIFY(closeEverything());
        const RoadAsset* plain = plainAsset();
        QVERIFY(plain);
        const auto taken = std::make_shared<std::optional<bool>>();
        QCoro::Task<> opening = openLink(QStringLiteral("asset_id=%1").arg(plain->asset.id), taken);
        QTRY_COMPARE_WITH_TIMEOUT(roadTopName(m_run.routes.get()), QStringLiteral("/prestart/asset"), 20000);
        QVERIFY(!taken->has_value());
        QVERIFY(m_run.routes->top()->pop());
        QTRY_VERIFY_WITH_TIMEOUT(taken->has_value(), 10000);
        QCOMPARE(*taken, std::optional<bool>(true));
        QCOMPARE(m_run.routes->depth(), 1);

        const RoadAsset* online = nullptr;
        for (const RoadAsset& candidate : std::as_const(m_assets))
            if (!candidate.asset.offlineEligible && !online)
                online = &candidate;
        QVERIFY2(online, "the simulator's snapshot has an asset that is not offline-eligible");
        // The platform serves live pre-starts, so the router hands the start its online client:
        // the link opens the native online entry, and closing it ends the start.
        const auto onlineTaken = std::make_shared<std::optional<bool>>();
        QCoro::Task<> onlineOpening = openLink(QStringLiteral("asset_id=%1").arg(online->asset.id), onlineTaken);
        QTRY_COMPARE_WITH_TIMEOUT(roadTopName(m_run.routes.get()), QStringLiteral("/prestart/online"), 20000);
        QVERIFY(!onlineTaken->has_value());
        QVERIFY(m_run.routes->top()->pop());
        QTRY_VERIFY_WITH_TIMEOUT(onlineTaken->has_value(), 20000);
        QCOMPARE(*onlineTaken, std::optional<bool>(true));
        QCOMPARE(m_run.routes->depth(), 1);

        // A checklist the cached asset does not list, which the platform does not add either.
        const auto unknownTaken = std::make_shared<std::optional<bool>>();
        QCoro::Task<> unknownOpening = openLink(
            QStringLiteral("asset_id=%1&pre_start_template_id=999999").arg(plain->asset.id), unknownTaken);
        QTRY_VERIFY_WITH_TIMEOUT(unknownTaken->has_value(), 20000);
        QCOMPARE(*unknownTaken, std::optional<bool>(false));
        QCOMPARE(m_run.routes->depth(), 1);
    }

    // A checklist left with an answer is offered again by the next run of the app over the same
    // folders, and resuming it brings the answer back.
    void aDraftIsResumedAfterARestart()
    {
        QVERIFY(closeEverything());
        const RoadAsset* plain = plainAsset();
        QVERIFY(plain);
        QObject* home = openHome();
        QVERIFY(home);
        QObject* checklist = openChecklist(home, plain->asset.id);
        QVERIFY(checklist);
        QVERIFY(QMetaObject::invokeMethod(checklist, "chooseAnswer", Q_ARG(int, 0), Q_ARG(bool, false),
                                          Q_ARG(bool, false)));
        QTRY_VERIFY_WITH_TIMEOUT(draftFiles() == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!checklist->property("draftSavedLine").toString().startsWith(QLatin1String("Saving")),
                                 20000);

        // A second run of the app over the same folders, signed in from the secure store.
        QVERIFY(closeEverything());
        QTRY_VERIFY_WITH_TIMEOUT(!m_run.state->syncRunning(), 60000);
        m_stopped.push_back(stopPrestartRoadRun(m_run));
        startApp();
        BootScreenState& boot = *m_run.state;
        QTRY_VERIFY_WITH_TIMEOUT(boot.signedIn() && boot.webSessionReady() && boot.startupTabsSettled(), 60000);
        home = openHome();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->property("loaded").toBool() && !home->property("syncing").toBool(), 60000);
        checklist = openChecklist(home, plain->asset.id);
        QVERIFY(checklist);
        QTRY_VERIFY_WITH_TIMEOUT(checklist->property("draftPending").toBool(), 20000);
        QVERIFY(checklist->property("draftNoticeShown").toBool());
        QVERIFY(checklist->property("draftPendingLine").toString().startsWith(QStringLiteral("Saved draft \u00B7 ")));
        QAbstractItemModel* questions = checklist->property("questions").value<QAbstractItemModel*>();
        QVERIFY(questions && questions->rowCount() > 0);
        QVERIFY(!answerOf(questions, 0).isValid() || answerOf(questions, 0).isNull());
        QVERIFY(QMetaObject::invokeMethod(checklist, "resumeDraft"));
        QTRY_VERIFY_WITH_TIMEOUT(!checklist->property("draftPending").toBool(), 20000);
        QCOMPARE(answerOf(questions, 0), QVariant(false));
    }

    // What the pre-start screens follow: an account change (the saved tabs reset) and a device
    // that forgets what it was each raise the access generation, and a screen opened before
    // either is no longer current.
    void theAccessGenerationMovesWithTheAccountAndTheDevice()
    {
        QVERIFY(closeEverything());
        BootScreenState& boot = *m_run.state;
        PrestartAccessGeneration& generation = boot.prestartAccessGeneration();
        QSignalSpy raised(&generation, &PrestartAccessGeneration::changed);

        const int first = generation.value();
        const std::function<bool()> openedFirst = boot.prestartIsCurrent();
        QVERIFY(openedFirst());
        boot.resetSavedTabs();
        QCOMPARE(generation.value(), first + 1);
        QCOMPARE(raised.count(), 1);
        QVERIFY(!openedFirst());

        const std::function<bool()> openedSecond = boot.prestartIsCurrent();
        QVERIFY(openedSecond());
        finish(boot.forgetWhatThisDeviceWas());
        QCOMPARE(generation.value(), first + 2);
        QCOMPARE(raised.count(), 2);
        QVERIFY(!openedSecond());
        QVERIFY(boot.prestartIsCurrent()());
    }

    void noPrestartPageWarned()
    {
        const QStringList warnings = PrestartPageWarnings::lines();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

private:
    void startApp()
    {
        m_run.pushesOnShownStack = true;
        const QString failure = m_run.start(m_host);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    QObject* openHome() { return PrestartRoadHome{m_run}.open(); }
    bool closeEverything() { return PrestartRoadHome{m_run}.closeEverything(); }

    /// Taps the asset on the home and picks its first checklist; the checklist's state.
    QObject* openChecklist(QObject* home, qint64 assetId)
    {
        if (!QTest::qWaitFor([home] { return !home->property("busy").toBool(); }, 20000))
            return nullptr;
        QMetaObject::invokeMethod(home, "openTile", Q_ARG(qint64, assetId));
        if (!QTest::qWaitFor([this] { return roadTopName(m_run.routes.get()) == QLatin1String("/prestart/asset"); },
                             20000))
            return nullptr;
        m_run.routes->top()->pop(0);
        QObject* state = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                state = roadTopName(m_run.routes.get()) == QLatin1String("/prestart/checklist")
                    ? roadStateOf(m_run.routes->top(), "vantorel::PrestartScreenState")
                    : nullptr;
                return state && !state->property("draftsLoading").toBool();
            },
            20000);
        return shown ? state : nullptr;
    }

    static QVariant answerOf(QAbstractItemModel* questions, int row)
    {
        const int role = questions->roleNames().key(QByteArrayLiteral("answer"), -1);
        return role < 0 ? QVariant() : questions->index(row, 0).data(role);
    }

    static void answerEveryQuestion(QObject* checklist, bool answer)
    {
        QAbstractItemModel* questions = checklist->property("questions").value<QAbstractItemModel*>();
        QVERIFY(questions);
        for (int row = 0; row < questions->rowCount(); ++row)
            QVERIFY(QMetaObject::invokeMethod(checklist, "chooseAnswer", Q_ARG(int, row), Q_ARG(bool, answer),
                                              Q_ARG(bool, false)));
    }

    /// Starts the router's handling of a pre-start link; `taken` gets its answer.
    QCoro::Task<> openLink(QString query, std::shared_ptr<std::optional<bool>> taken)
    {
        auto open = m_run.state->openNativePrestart(roadLink(query));
        const bool answer = co_await open;
        *taken = answer;
    }

    /// Reads what each cached asset asks of a start.
    void readAssets()
    {
        const BootScreenState::OfflineStores stores = finish(m_run.state->offlineStores());
        m_assets.clear();
        for (const CachedAsset& asset : finish(stores.cache->searchAssets(QString()))) {
            RoadAsset read;
            read.asset = asset;
            read.refusal = finish(stores.cache->qualificationRefusalFor(asset.id, std::nullopt));
            read.inductions = finish(stores.cache->inductionsDueFor(asset.id, std::nullopt));
            read.guideIds = finish(stores.cache->guideIdsFor(asset.id));
            m_assets.append(read);
        }
    }

    /// An asset whose start asks nothing first, with the standard questions where there is one.
    const RoadAsset* plainAsset() const
    {
        const RoadAsset* found = nullptr;
        for (const RoadAsset& candidate : m_assets)
            if (candidate.plain() && candidate.guideIds.isEmpty() && !found)
                found = &candidate;
        return found;
    }

    QList<sim::SimPrestartSubmission> submissionsOf(qint64 assetId)
    {
        QList<sim::SimPrestartSubmission> found;
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            for (const sim::SimPrestartSubmission& row : s.prestart().submissions())
                if (row.assetId == assetId)
                    found.append(row);
        });
        return found;
    }

    /// The drafts kept under the support directory.
    static int draftFiles()
    {
        int count = 0;
        QDirIterator files(finish(environmentSupportDirectory()) + QStringLiteral("/prestart_drafts"),
                           {QStringLiteral("draft.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            ++count;
        }
        return count;
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    BootAppHost m_host;
    AppRun m_run;
    /// Earlier runs' boot screens, kept until the test ends.
    std::vector<std::unique_ptr<BootScreenState>> m_stopped;
    QList<RoadAsset> m_assets;
    /// The home opened before the device's first sync.
    QPointer<QObject> m_firstHome;
    PrestartRoadSignIn m_signIn;
};

namespace vantorel {

std::unique_ptr<QObject> makePrestartScreensRoadTest()
{
    return std::make_unique<TestPrestartScreensRoad>();
}

} // namespace vantorel

#include "test_prestart_screens_road.moc"
