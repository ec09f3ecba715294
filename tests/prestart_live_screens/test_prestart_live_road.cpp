// The online pre-start road through the running app's router, against the platform simulator
// over real TLS and WSS with the real web views offscreen: from the home through the entry, the
// checklist and the live status to the ignition, ready to use, the banner over the app and the
// confirmed immobilisation; a submission whose answer was lost; a live status closed with 4403,
// gone stale or belonging to another pre-start; the current pre-start banner's View and Sign out,
// and the readers of the person's completed pre-starts with a cursor the platform no longer
// takes and the device rows they keep.
#include "prestart_live_screens_tests.h"

#include "live_road_app.h"

#include "auth/test_support.h"
#include "boot/boot_prestart_history.h"
#include "boot/boot_screen_state.h"
#include "config.h"
#include "e2e/boot_app_run.h"
#include "e2e/prestart_road_pages.h"
#include "e2e/sign_in_page_script.h"
#include "navigation/current_prestart_route_observer.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/web_engine_auth_flow.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart_screens/checklist/prestart_screen_state.h"
#include "prestart_screens/current/current_prestart_actions.h"
#include "prestart_screens/signature/signature_controller.h"
#include "prestart_screens/history/prestart_history_screen.h"
#include "prestart_screens/status/online_status_screen.h"
#include "sim/platform_simulator.h"
#include "support/qml/text_runs.h"
#include "support/sim/simulator_fixture.h"

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

QObject* liveRoadStateOf(Route* route, const char* className)
{
    return prestartRouteState(route, className, true);
}

/// The text of the shown item named `name` inside `root`, or a null text when none shows.
QString liveRoadShown(QQuickItem* root, const QString& name)
{
    if (!root || !root->isVisible())
        return QString();
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            return readableText(child->property("text").toString());
        const QString inside = liveRoadShown(child, name);
        if (!inside.isNull())
            return inside;
    }
    return QString();
}

QQuickItem* liveRoadItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* inside = liveRoadItem(child, name))
            return inside;
    }
    return nullptr;
}

bool liveRoadEnabled(QObject* status, const char* action)
{
    return status->property(action).toMap().value(QStringLiteral("enabled")).toBool();
}

/// What the live status said each time it changed, and whether a command could be used then.
struct LiveRoadReading
{
    QString title;
    bool fresh = false;
    bool mismatch = false;
    bool commandEnabled = false;
};

/// Keeps every reading of one status screen from now on.
class LiveRoadReadings
{
public:
    explicit LiveRoadReadings(OnlinePrestartStatusScreen* status)
        : m_status(status)
    {
        read();
        m_connection = QObject::connect(status, &OnlinePrestartStatusScreen::changed, status, [this] { read(); });
    }
    ~LiveRoadReadings() { QObject::disconnect(m_connection); }
    LiveRoadReadings(const LiveRoadReadings&) = delete;
    LiveRoadReadings& operator=(const LiveRoadReadings&) = delete;

    const QList<LiveRoadReading>& all() const { return m_readings; }
    QStringList titles() const
    {
        QStringList titles;
        for (const LiveRoadReading& reading : m_readings)
            if (titles.isEmpty() || titles.last() != reading.title)
                titles.append(reading.title);
        return titles;
    }
    /// The readings without a fresh status of this pre-start that read as safe or let a command go.
    QStringList unsafe() const
    {
        QStringList found;
        for (const LiveRoadReading& reading : m_readings)
            if ((!reading.fresh || reading.mismatch)
                && (reading.commandEnabled || reading.title == QLatin1String("Ready to use")))
                found.append(QStringLiteral("%1 (fresh %2, mismatch %3, command %4)")
                                 .arg(reading.title)
                                 .arg(reading.fresh)
                                 .arg(reading.mismatch)
                                 .arg(reading.commandEnabled));
        return found;
    }

private:
    void read()
    {
        const OnlinePrestartStatusScreen::Snapshot snapshot = m_status->snapshot();
        const OnlinePrestartStatusScreen::Actions actions = OnlinePrestartStatusScreen::actions(snapshot);
        m_readings.append({OnlinePrestartStatusScreen::presentation(snapshot).title,
                           OnlinePrestartStatusScreen::isFresh(snapshot), snapshot.sessionMismatch,
                           actions.signOut.enabled || actions.resendStart.enabled || actions.takeOver.enabled
                               || actions.chooseChecklist.enabled});
    }

    QPointer<OnlinePrestartStatusScreen> m_status;
    QMetaObject::Connection m_connection;
    QList<LiveRoadReading> m_readings;
};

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
        LiveRoadApp::Additions additions;
        // As the app's root does: every screen finds the current pre-start through the engine.
        additions.beforeRun = [this] {
            CurrentPrestartSessionScope::place(*m_app.host.engine, m_app.host.wiring->currentPrestart());
        };
        // The root's route stack belongs to its engine and its route observer takes the status
        // claims; the banner's strip sits over the navigator with the boot screen's actions.
        additions.overApp = [this] {
            QQmlEngine::setContextForObject(m_app.run.routes.get(), m_app.host.engine->rootContext());
            return makeStrip() ? QString() : QStringLiteral("the strip over the app was not made");
        };
        const QString failure = m_app.start(additions);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanup()
    {
        m_app.sim->control().clearFaults();
        m_app.sim->control().setOnlinePrestartsWaitForIgnition(false);
        if (!m_app.asset)
            return;
        m_app.sim->control().silenceOnlinePrestart(int(m_app.asset->id), false);
        if (QTest::currentTestFailed()) {
            // A road that stopped half-way leaves its pre-start open: end it so the next starts clean.
            closeEverything();
            const int assetId = int(m_app.asset->id);
            m_app.sim->control().run([assetId](sim::PlatformSimulator& s) {
                if (sim::SimOnlinePrestart* open = s.onlinePrestarts().openOfAsset(assetId))
                    open->signedOut = true;
                s.onlinePrestartBoard().reset(assetId);
            });
            if (!QTest::qWaitFor([this] { return !m_app.host.wiring->currentPrestart().current(); }, 45000))
                qWarning() << "the current pre-start outlived its sign-out";
        }
    }

    void cleanupTestCase()
    {
        m_app.stop({.first = [this] { m_strip.reset(); },
                    .closed =
                        [this] {
                            if (m_app.routeObserver)
                                m_app.routeObserver->dispose();
                            m_app.routeObserver.reset();
                        },
                    .beforeClose = [this] { m_stripComponent.reset(); }});
    }

    // With no current pre-start the banner's View opens nothing and its Sign out asks nothing of
    // the platform.
    void viewAndSignOutWaitForACurrentPrestart()
    {
        BootScreenState& boot = *m_app.run.state;
        CurrentPrestartSession& session = m_app.host.wiring->currentPrestart();
        QTRY_VERIFY_WITH_TIMEOUT(session.isConfigured() && !session.isRefreshing(), 30000);
        QVERIFY(!session.current());
        const int depth = m_app.run.routes->depth();
        const int sent = m_app.sim->control().onlinePrestartMessagesSent(int(m_app.asset->id));
        finish(boot.viewCurrentPrestart());
        QVERIFY(!boot.viewingCurrentPrestart());
        finish(boot.signOutCurrentPrestart());
        settle();
        QCOMPARE(m_app.run.routes->depth(), depth);
        QCOMPARE(m_app.sim->control().onlinePrestartMessagesSent(int(m_app.asset->id)), sent);
    }

    // The readers the router hands the completed pre-starts: the person's platform history a page
    // at a time through one client per opening; a cursor the platform no longer takes, and an
    // opening whose account is gone, fail in the person's words.
    void theCompletedPrestartsReadersAndARefusedCursor()
    {
        const CachedAsset asset = *m_app.asset;
        const QList<int> seeded = m_app.sim->control().seedOnlinePrestartHistory(int(m_app.person), int(asset.id), 30);
        QCOMPARE(seeded.size(), 30);

        BootScreenState& boot = *m_app.run.state;
        const std::shared_ptr<BootPrestartHistorySource> source = boot.newPrestartHistorySource(boot.prestartIsCurrent());
        PrestartHistoryInputs readers = finish(boot.prestartHistoryReaders(source));
        QCOMPARE(readers.websiteUserId, std::optional<qint64>(m_app.person));
        const Json first = finish(readers.loadHistory(std::nullopt, std::nullopt, std::nullopt, 20));
        QCOMPARE(first.at("results").size(), std::size_t(20));
        QVERIFY(first.at("has_more").get<bool>());
        QCOMPARE(first.at("results").at(0).at("id").get<int>(), seeded.first());
        const QString cursor = QString::fromStdString(first.at("next_cursor").get<std::string>());
        // One reader for the opening: the second page goes through the client made for the first.
        CompletedPrestartsApi* client = finish(boot.prestartHistorySource(source));
        QCOMPARE(finish(boot.prestartHistorySource(source)), client);

        m_app.sim->control().expireOnlinePrestartCursors();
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
        BootScreenState& boot = *m_app.run.state;
        const auto source = boot.newPrestartHistorySource([current] { return current; });
        const PrestartHistoryInputs readers = finish(boot.prestartHistoryReaders(source));
        QueuedSubmission row;
        row.clientUuid = QStringLiteral("9b2f4c1e-3d5a-4e7b-8c9d-0a1b2c3d4e5f");
        row.assetId = m_app.asset->id;
        if (owner.isValid())
            row.ownerWebsiteUserId = m_app.person + owner.toInt();
        if (!origin.isEmpty())
            row.ownerOrigin = origin;
        QVERIFY(readers.historyFilter);
        QCOMPARE(readers.historyFilter(row), kept);
    }

    // The road a person takes: the home, the entry and its checklist, answered and sent; the
    // live status asks for the ignition and follows the asset to ready to use; once the status
    // is closed the banner shows over the app, its View opens the status again, and signing out
    // there ends at the confirmed immobilisation.
    void theOnlineRoadFromTheHomeToTheImmobilisedAsset()
    {
        const CachedAsset asset = *m_app.asset;
        CurrentPrestartSession& session = m_app.host.wiring->currentPrestart();
        m_app.sim->control().setOnlinePrestartsWaitForIgnition(true);
        OnlinePrestartStatusScreen* status = submitOnline(asset, true);
        QVERIFY(status);
        QCOMPARE(prestartTopRouteName(m_app.run.routes.get()), QStringLiteral("/prestart/online"));
        QTRY_VERIFY_WITH_TIMEOUT(status->fresh(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Turn the ignition on"),
                                  10000);
        QCOMPARE(shownStatus(QStringLiteral("online-status-message")),
                 QStringLiteral("Pre-start accepted. Turn the ignition on, then wait here for the asset to confirm that "
                                "it is ready to use."));
        QCOMPARE(status->receiptNotice(), QStringLiteral("accepted"));
        QVERIFY(!liveRoadEnabled(status, "resendStartAction"));

        LiveRoadReadings readings(status);
        QVERIFY(m_app.sim->control().playOnlinePrestartStatus(int(asset.id), QStringLiteral("ignition-on")));
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")),
                                  QStringLiteral("Waiting for mobilisation"), 15000);
        QVERIFY(m_app.sim->control().playOnlinePrestartStatus(int(asset.id), QStringLiteral("ready-to-use")));
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Ready to use"),
                                  15000);
        QCOMPARE(shownStatus(QStringLiteral("online-status-message")),
                 QStringLiteral("The asset has confirmed that it is ready to use."));
        QCOMPARE(readings.titles(), QStringList({QStringLiteral("Turn the ignition on"),
                                                 QStringLiteral("Waiting for mobilisation"),
                                                 QStringLiteral("Ready to use")}));
        QVERIFY2(readings.unsafe().isEmpty(), qPrintable(readings.unsafe().join(QLatin1Char('\n'))));

        // The recorded pre-start became the person's current one; the page on top shows its
        // status, so the banner does not repeat it.
        QTRY_VERIFY_WITH_TIMEOUT(session.current() && session.current()->assetId == asset.id, 30000);
        settle();
        QVERIFY(!bannerShown());

        // Closed, the banner reads the asset and its live status over the home.
        m_app.run.routes->top()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(prestartTopRouteName(m_app.run.routes.get()), QStringLiteral("prestart-home"), 10000);
        const QString reference = asset.reference.trimmed().isEmpty() ? asset.name : asset.reference;
        const QString ready = !asset.name.trimmed().isEmpty() && asset.name != reference
            ? asset.name + QStringLiteral(" \u00b7 Ready to use")
            : QStringLiteral("Ready to use");
        QTRY_VERIFY_WITH_TIMEOUT(bannerShown(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(shownBanner(QStringLiteral("current-prestart-title")),
                                  QStringLiteral("Signed in: ") + reference, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(shownBanner(QStringLiteral("current-prestart-status")), ready, 15000);
        QQuickItem* view = liveRoadItem(m_strip.get(), QStringLiteral("current-prestart-view"));
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->isEnabled(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(liveRoadItem(m_strip.get(), QStringLiteral("current-prestart-sign-out"))->isEnabled(),
                                 15000);

        // View opens the current pre-start's status; signing out there ends at the immobilisation.
        tap(view);
        QTRY_COMPARE_WITH_TIMEOUT(prestartTopRouteName(m_app.run.routes.get()), QStringLiteral("/prestart/current"),
                                  15000);
        QTRY_VERIFY_WITH_TIMEOUT(topStatus(), 15000);
        OnlinePrestartStatusScreen* current = topStatus();
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Ready to use"),
                                  15000);
        QTRY_VERIFY_WITH_TIMEOUT(!bannerShown(), 10000);
        LiveRoadReadings out(current);
        QTRY_VERIFY_WITH_TIMEOUT(liveRoadEnabled(current, "signOutAction"), 15000);
        QCOMPARE(current->property("signOutAction").toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Sign out of asset"));
        QMetaObject::invokeMethod(current, "signOut");
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Asset immobilised"),
                                  20000);
        QCOMPARE(shownStatus(QStringLiteral("online-status-message")),
                 QStringLiteral("The asset has confirmed immobilisation."));
        QVERIFY2(!out.titles().contains(QStringLiteral("Status not confirmed")), qPrintable(out.titles().join(QStringLiteral(" | "))));
        QVERIFY(!liveRoadEnabled(current, "signOutAction"));
        leaveSignedOut();
    }

    // The submission's answer is lost on its way back: the checklist says it is checking, looks
    // the pre-start up instead of sending it again, and only then shows the live status; the
    // platform holds it once, with the answers given, and the device keeps its receipt.
    void aLostSubmitAnswerIsCheckedNotSentAgain()
    {
        const CachedAsset asset = *m_app.asset;
        QStringList messages;
        QStringList routesWhileChecking;
        QMetaObject::Connection watch;
        m_app.sim->control().loseOnlinePrestartSubmitAnswer();
        OnlinePrestartStatusScreen* status = submitOnline(asset, true, [&](PrestartScreenState* checklist) {
            watch = QObject::connect(checklist, &PrestartScreenState::bannersChanged, checklist, [&, checklist] {
                const QString message = checklist->message();
                if (!message.isEmpty() && (messages.isEmpty() || messages.last() != message)) {
                    messages.append(message);
                    routesWhileChecking.append(prestartTopRouteName(m_app.run.routes.get()));
                }
            });
        });
        QObject::disconnect(watch);
        QVERIFY(status);
        QCOMPARE(messages, QStringList({QStringLiteral("The answer didn't come back. Checking with Vantorel\u2026")}));
        // The sentence showed on the checklist, not over a status that had not been confirmed.
        QCOMPARE(routesWhileChecking, QStringList({QStringLiteral("/prestart/checklist")}));

        const QString uuid = lastClientUuid(asset.id);
        QVERIFY(!uuid.isEmpty());
        QCOMPARE(m_app.sim->control().onlinePrestartReceivedCount(uuid), 1);
        QVERIFY(m_app.sim->control().requestCount(QStringLiteral("/api/v1/prestart/online/submissions/%1/").arg(uuid))
                >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Ready to use"),
                                  20000);
        QCOMPARE(status->receiptNotice(), QStringLiteral("accepted"));
        QVERIFY(!status->uncertainNotice());

        // Every answer reached the platform as given, and the device's copy holds the receipt.
        int historyId = 0;
        QList<bool> given;
        m_app.sim->control().run([&](sim::PlatformSimulator& s) {
            if (const sim::SimOnlinePrestart* row = s.onlinePrestarts().byUuid(uuid)) {
                historyId = row->id;
                for (const sim::SimOnlinePrestartAnswer& answer : row->answers)
                    given.append(answer.answer);
            }
        });
        QVERIFY(historyId > 0);
        QVERIFY(!given.isEmpty());
        QVERIFY(!given.contains(false));
        const BootScreenState::OfflineStores stores = finish(m_app.run.state->offlineStores());
        const std::optional<QueuedSubmission> kept = stores.queue->submissionFor(uuid);
        QVERIFY(kept);
        QVERIFY(kept->state == QueueState::uploaded);
        QCOMPARE(kept->serverId, std::optional<qint64>(historyId));
        const std::optional<OrderedJson> payload = OutboundQueue::readPayload(*kept);
        QVERIFY(payload);
        QCOMPARE(int(payload->at("answers").size()), given.size());
        for (const auto& answer : payload->at("answers"))
            QCOMPARE(answer.at("answer"), OrderedJson(true));

        signOutHere(status);
        leaveSignedOut();
    }

    // The platform closes the live socket with 4403: the status says the live confirmation is
    // gone, the app prepares again before it connects, and until a fresh status comes nothing
    // reads as safe and no command can be used; a status of another pre-start, and one that goes
    // stale, read the same way, and a minute-old status never counts as fresh.
    void aClosedStaleOrMismatchedStatusNeverReadsAsSafe()
    {
        const CachedAsset asset = *m_app.asset;
        const int assetId = int(asset.id);
        OnlinePrestartStatusScreen* status = submitOnline(asset, true);
        QVERIFY(status);
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Ready to use"),
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(liveRoadEnabled(status, "signOutAction"), 15000);
        const QString uuid = lastClientUuid(asset.id);
        LiveRoadReadings readings(status);

        // Closed with 4403 while the platform says nothing more.
        const QString prepare = QStringLiteral("/api/v1/prestart/online/assets/%1/prepare/").arg(assetId);
        const int prepared = m_app.sim->control().requestCount(prepare);
        m_app.sim->control().silenceOnlinePrestart(assetId, true);
        m_app.sim->control().closeOnlinePrestartSockets(assetId, 4403);
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")),
                                  QStringLiteral("Live confirmation unavailable"), 15000);
        QCOMPARE(shownStatus(QStringLiteral("online-status-error")), QStringLiteral("Live status disconnected. Reconnecting\u2026"));
        QCOMPARE(shownStatus(QStringLiteral("online-status-connection-text")), QStringLiteral("Waiting for live platform status"));
        QTRY_VERIFY_WITH_TIMEOUT(m_app.sim->control().requestCount(prepare) > prepared, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app.sim->control().onlinePrestartSocketCount(assetId) > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(liveRoadEnabled(status, "reconnectAction"), 15000);
        QVERIFY(!status->fresh());
        QCOMPARE(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Live confirmation unavailable"));
        QTRY_COMPARE_WITH_TIMEOUT(m_strip->property("shellState").value<QObject*>()->property("banner").value<QObject*>()
                                      ->property("statusLine").toString().endsWith(QLatin1String("Live status unavailable")),
                                  true, 15000);
        QVERIFY(!m_app.host.wiring->currentPrestart().canSignOut());
        m_app.sim->control().silenceOnlinePrestart(assetId, false);
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Ready to use"),
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(liveRoadEnabled(status, "signOutAction"), 15000);

        // A status of another pre-start on the asset.
        m_app.sim->control().updateOnlinePrestartState(assetId,
                                                       {{"client_uuid", "0a1b2c3d-4e5f-4a6b-8c7d-222222222222"}});
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Asset session changed"),
                                  15000);
        QVERIFY(status->property("refreshAction").toMap().value(QStringLiteral("shown")).toBool());
        // Its own again, the status still waits for a new look at the pre-start.
        m_app.sim->control().updateOnlinePrestartState(assetId, {{"client_uuid", uuid.toStdString()}});
        QTRY_VERIFY_WITH_TIMEOUT(status->snapshot().state && status->snapshot().state->clientUuid == uuid, 15000);
        QCOMPARE(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Asset session changed"));
        QTRY_VERIFY_WITH_TIMEOUT(liveRoadEnabled(status, "refreshAction"), 15000);
        QMetaObject::invokeMethod(status, "refreshStatus");
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Ready to use"),
                                  20000);

        // A minute-old status, then silence: stale once the last good one is too old.
        const QDateTime lastGood = status->snapshot().state->observedAt.value_or(QDateTime());
        QVERIFY(lastGood.isValid());
        m_app.sim->control().makeOnlinePrestartStale(assetId);
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")),
                                  QStringLiteral("Live confirmation unavailable"), 70000);
        QVERIFY(status->snapshot().state->observedAt.value_or(QDateTime()) >= lastGood);
        QVERIFY(status->property("reconnectAction").toMap().value(QStringLiteral("shown")).toBool());
        m_app.sim->control().silenceOnlinePrestart(assetId, false);
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Ready to use"),
                                  30000);

        const QStringList titles = readings.titles();
        QVERIFY2(titles.contains(QStringLiteral("Live confirmation unavailable"))
                     && titles.contains(QStringLiteral("Asset session changed")),
                 qPrintable(titles.join(QStringLiteral(" | "))));
        QVERIFY2(readings.unsafe().isEmpty(), qPrintable(readings.unsafe().join(QLatin1Char('\n'))));
        signOutHere(status);
        leaveSignedOut();
    }

    void noPrestartPageWarned()
    {
        const QStringList warnings = PrestartPageWarnings::lines();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

private:
    QObject* openHome() { return m_app.openHome(); }
    bool closeEverything() { return m_app.closeEverything(); }

    /// The live status the top page shows: the entry's while it is the entry's body, else the
    /// standalone screen's; null when the page shows none.
    OnlinePrestartStatusScreen* topStatus() const
    {
        Route* top = m_app.run.routes->top();
        if (QObject* entry = liveRoadStateOf(top, "vantorel::OnlinePrestartEntryScreen"))
            return entry->property("statusIsBody").toBool()
                ? entry->property("status").value<OnlinePrestartStatusScreen*>()
                : nullptr;
        return qobject_cast<OnlinePrestartStatusScreen*>(liveRoadStateOf(top, "vantorel::OnlinePrestartStatusScreen"));
    }

    /// What the top page's item named `name` shows.
    QString shownStatus(const QString& name) const
    {
        Route* top = m_app.run.routes->top();
        return top ? liveRoadShown(top->content(), name) : QString();
    }

    QString shownBanner(const QString& name) const { return liveRoadShown(m_strip.get(), name); }
    bool bannerShown() const { return m_strip && m_strip->property("shown").toBool(); }

    /// The root's strip over the navigator, with the boot screen's View and Sign out.
    bool makeStrip()
    {
        m_actions = std::make_unique<CurrentPrestartActions>();
        BootScreenState* boot = m_app.run.state.get();
        m_actions->setViewCurrentPrestart([boot] { return boot->viewCurrentPrestart(); });
        m_actions->setSignOutCurrentPrestart([boot] { return boot->signOutCurrentPrestart(); });
        m_stripComponent = std::make_unique<QQmlComponent>(
            m_app.host.engine.get(), QUrl(QStringLiteral("qrc:/Vantorel/PrestartCurrent/CurrentPrestartStrip.qml")));
        QQuickItem* made = qobject_cast<QQuickItem*>(m_stripComponent->createWithInitialProperties(
            {{QStringLiteral("actions"), QVariant::fromValue<QObject*>(m_actions.get())},
             {QStringLiteral("availableHeight"), m_app.host.window->height()}}));
        if (!made) {
            qWarning() << m_stripComponent->errorString();
            return false;
        }
        m_strip.reset(made);
        m_strip->setParentItem(m_app.host.window->contentItem());
        m_strip->setWidth(m_app.host.window->width());
        m_strip->setZ(10);
        return true;
    }

    void tap(QQuickItem* item) const
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_app.host.window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    /// From the home: the asset's online entry, its first checklist answered `answer` throughout
    /// and submitted (`beforeSubmit` sees the checklist first); the live status that follows, or
    /// null.
    OnlinePrestartStatusScreen* submitOnline(const CachedAsset& asset, bool answer,
                                             const std::function<void(PrestartScreenState*)>& beforeSubmit = {})
    {
        QObject* home = openHome();
        if (!home || !QTest::qWaitFor([home] { return !home->property("busy").toBool(); }, 20000))
            return nullptr;
        QMetaObject::invokeMethod(home, "openTile", Q_ARG(qint64, asset.id));
        QObject* entry = nullptr;
        const bool entered = QTest::qWaitFor(
            [&] {
                entry = prestartTopRouteName(m_app.run.routes.get()) == QLatin1String("/prestart/online")
                    ? liveRoadStateOf(m_app.run.routes->top(), "vantorel::OnlinePrestartEntryScreen")
                    : nullptr;
                return entry && !entry->property("loading").toBool()
                    && !entry->property("choices").toList().isEmpty();
            },
            30000);
        if (!entered) {
            qWarning() << "no online entry for" << asset.id << prestartTopRouteName(m_app.run.routes.get())
                       << (entry ? entry->property("error").toString() : QString());
            return nullptr;
        }
        QMetaObject::invokeMethod(entry, "choose", Q_ARG(int, 0));
        PrestartScreenState* checklist = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                checklist = prestartTopRouteName(m_app.run.routes.get()) == QLatin1String("/prestart/checklist")
                    ? qobject_cast<PrestartScreenState*>(
                          liveRoadStateOf(m_app.run.routes->top(), "vantorel::PrestartScreenState"))
                    : nullptr;
                return checklist && !checklist->property("draftsLoading").toBool();
            },
            30000);
        if (!shown) {
            qWarning() << "no checklist for" << asset.id << prestartTopRouteName(m_app.run.routes.get());
            return nullptr;
        }
        QAbstractItemModel* questions = checklist->property("questions").value<QAbstractItemModel*>();
        if (!questions)
            return nullptr;
        for (int row = 0; row < questions->rowCount(); ++row)
            QMetaObject::invokeMethod(checklist, "chooseAnswer", Q_ARG(int, row), Q_ARG(bool, answer),
                                      Q_ARG(bool, false));
        // Each document read in its viewer and confirmed, as "I have read this" does.
        Route* checklistRoute = m_app.run.routes->top();
        for (const QVariant& row : checklist->property("documents").toList()) {
            const qint64 documentId = row.toMap().value(QStringLiteral("id")).toLongLong();
            QMetaObject::invokeMethod(checklist, "openDocument", Q_ARG(qint64, documentId));
            QObject* viewer = nullptr;
            const bool read = QTest::qWaitFor(
                [&] {
                    viewer = m_app.run.routes->top() != checklistRoute
                        ? liveRoadStateOf(m_app.run.routes->top(), "vantorel::DocumentViewerScreenState")
                        : nullptr;
                    return viewer && viewer->property("loaded").toBool();
                },
                30000);
            if (!read) {
                qWarning() << "document" << documentId << "not shown";
                return nullptr;
            }
            m_app.run.routes->top()->pop(true);
            if (!QTest::qWaitFor([&] { return m_app.run.routes->top() == checklistRoute; }, 10000))
                return nullptr;
        }
        if (checklist->signatureRequired()) {
            SignatureController* signature = checklist->signature();
            signature->startStroke(QPointF(20, 120));
            signature->extendStroke(QPointF(80, 40));
            signature->extendStroke(QPointF(160, 90));
        }
        if (!QTest::qWaitFor([checklist] { return checklist->property("canSubmit").toBool(); }, 20000)) {
            qWarning() << "the checklist cannot be sent:" << checklist->property("blockedReason").toString();
            return nullptr;
        }
        if (beforeSubmit)
            beforeSubmit(checklist);
        QMetaObject::invokeMethod(checklist, "submit");
        OnlinePrestartStatusScreen* status = nullptr;
        const bool live = QTest::qWaitFor(
            [&] {
                status = prestartTopRouteName(m_app.run.routes.get()) != QLatin1String("/prestart/checklist")
                    ? topStatus()
                    : nullptr;
                return status != nullptr;
            },
            30000);
        return live ? status : nullptr;
    }

    /// Signs out on the status shown and waits for the confirmed immobilisation.
    void signOutHere(OnlinePrestartStatusScreen* status)
    {
        QTRY_VERIFY_WITH_TIMEOUT(liveRoadEnabled(status, "signOutAction"), 15000);
        QMetaObject::invokeMethod(status, "signOut");
        QTRY_COMPARE_WITH_TIMEOUT(shownStatus(QStringLiteral("online-status-title")), QStringLiteral("Asset immobilised"),
                                  20000);
    }

    /// Back to the boot screen with no current pre-start left, as the next test expects.
    void leaveSignedOut()
    {
        QVERIFY(closeEverything());
        CurrentPrestartSession& session = m_app.host.wiring->currentPrestart();
        QTRY_VERIFY_WITH_TIMEOUT(!session.current(), 45000);
        QTRY_VERIFY_WITH_TIMEOUT(!bannerShown(), 10000);
    }

    /// The uuid of the asset's latest online pre-start the platform received.
    QString lastClientUuid(qint64 assetId)
    {
        QString uuid;
        m_app.sim->control().run([&](sim::PlatformSimulator& s) {
            for (const sim::SimOnlinePrestart& row : s.onlinePrestarts().prestarts())
                if (row.assetId == assetId && !row.clientUuid.isEmpty())
                    uuid = row.clientUuid;
        });
        return uuid;
    }

    /// Its asset that needs release is the one every online pre-start here is for.
    LiveRoadApp m_app;
    std::unique_ptr<CurrentPrestartActions> m_actions;
    std::unique_ptr<QQmlComponent> m_stripComponent;
    std::unique_ptr<QQuickItem> m_strip;
};

namespace vantorel {

std::unique_ptr<QObject> makePrestartLiveRoadTest()
{
    return std::make_unique<TestPrestartLiveRoad>();
}

} // namespace vantorel

#include "test_prestart_live_road.moc"
