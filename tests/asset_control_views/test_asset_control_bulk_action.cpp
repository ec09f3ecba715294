// The bulk action over a workspace against the simulator, over real TLS: a move, a settings
// change and a subscription change applied at the revisions the workspace read, the limit, a
// stale revision and an apply whose reply was lost locking the dialog, a change applied while
// the tab was hidden, and a workspace that starts again under an open dialog.
#include "asset_control_views_support.h"
#include "asset_control_views_tests.h"
#include "json_compare.h"

#include "../asset_control/asset_control_client_rig.h"

#include "support/settle_posted_work.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_bulk_action.h"
#include "core/clock.h"
#include "sim/platform_simulator.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel {

using testing::Pending;
using testing::waitMs;
using testing::waitUntil;

namespace {

// Read when a dialog opens, while bulkPath below receives the change itself. Counting requests to
// each separately lets a test tell a dialog that never opened from one that never applied.
const QString optionsPath = QStringLiteral("/native-asset-control/bulk-options/");
const QString bulkPath = QStringLiteral("/native-asset-control/bulk/");

} // namespace

// Each test follows one pattern: open() builds a workspace and the action over it, bulk() starts
// and stays pending while its dialog is open, the test drives the dialog state directly, and
// running.get() waits for the end. What happened is then read from three sides: the messages, the
// requests the simulator received and the simulator's own fleet.
class TestAssetControlBulkAction : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;
    // m_action holds a bare pointer to this workspace, so the workspace has to outlive it. The
    // declaration order and cleanup() both see to that.
    std::unique_ptr<AssetControlWorkspace> m_ws;
    std::unique_ptr<AssetControlBulkAction> m_action;
    std::unique_ptr<QSignalSpy> m_messages;
    // Counts calls of signInExpired, so a test can tell one notice of a lost session from several.
    int m_expired = 0;

    testing::AssetControlClientRig& rig() { return *m_rig; }
    AssetControlWorkspace& ws() { return *m_ws; }
    // Null while no dialog is open, so a test waits for the dialog before it reaches through this.
    AssetControlBulkDialogState* dialog() { return m_action->dialog(); }

    /// A workspace on client 1's assets, and the action over it.
    bool open()
    {
        // Must run after init() has reset the rig, and after any change to the simulator that the
        // first read should already see, such as the bulk limit.
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.initialScope = testing::scopeOf(QStringLiteral("client"), QStringLiteral("1"));
        in.clock = &Clock::system();
        in.signInExpired = [this] { ++m_expired; };
        m_ws = std::make_unique<AssetControlWorkspace>(std::move(in));
        // The workspace starts in the foreground with its tab showing. The hidden-tab test later
        // changes only the tab.
        m_ws->setApplicationState(AppLifecycle::State::resumed);
        m_ws->setTabVisible(true);
        m_action = std::make_unique<AssetControlBulkAction>();
        m_action->setWorkspace(m_ws.get());
        // The spy is attached before any bulk() starts, so no message can slip past it.
        m_messages = std::make_unique<QSignalSpy>(m_action.get(), &AssetControlBulkAction::message);
        return listed();
    }
    bool listed()
    {
        // Three is the largest number of assets any test ticks. Waiting for both loading flags to
        // clear as well means page() can be used straight afterwards.
        return waitUntil([&] { return ws().itemCount() >= 3 && !ws().listLoading() && !ws().loading(); }, waitMs);
    }
    /// Ticks the first `count` assets of the page; their ids.
    QStringList tick(int count)
    {
        // `count` is not checked against the page, so it may not exceed what listed() has waited
        // for, which is three.
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids.append(ws().page()->items[i].id);
        ws().setTicked(ids);
        return ids;
    }
    /// True once the bulk action's dialog shows its content.
    bool dialogReady()
    {
        // A dialog that failed to read its options may never become ready, so this fits only the
        // tests that expect the read to succeed.
        return waitUntil([&] { return dialog() && dialog()->ready() && !dialog()->loading(); }, waitMs);
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const QList<QVariant>& emitted : *m_messages)
            texts.append(emitted.first().toString());
        return texts;
    }
    /// The body of the last bulk change the platform received.
    Json lastBody(const QString& path)
    {
        // If nothing reached `path` the result is a null Json, which fails the comparison that
        // follows instead of reading an empty optional.
        const std::optional<sim::SimRequest> request = rig().lastRequest(path);
        return request ? Json::parse(request->body.toStdString()) : Json();
    }
    // Builds the list as both requests carry it, in the order of the assets. The revisions are
    // those of the copies passed in, so a copy taken before a change still gives the old ones.
    static Json revisionsOf(const QList<AssetControlAsset>& assets)
    {
        Json list = Json::array();
        for (const AssetControlAsset& asset : assets)
            list.push_back({{"id", asset.id.toStdString()}, {"expected_revision", asset.revision.toStdString()}});
        return list;
    }
    int siteOfAsset(const QString& id)
    {
        // The fleet belongs to the simulator, so it is only read inside control().run(), and the
        // number is carried out by reference. The id must be that of an existing asset, as the
        // lookup is used without a check.
        int site = 0;
        rig().sim().control().run([&](sim::PlatformSimulator& s) { site = s.fleet().asset(id.toInt())->siteId; });
        return site;
    }

private slots:
    // One simulator and one sign-in serve the whole class, and init() resets the rig before each
    // test. Whatever a reset does not restore has to be put right by the test that changed it, as
    // the lost-session test does with its session.
    void initTestCase() { m_rig = std::make_unique<testing::AssetControlClientRig>(); }
    void init()
    {
        m_rig->reset();
        m_expired = 0;
    }
    void cleanup()
    {
        // The action goes first because it points into the workspace, and the spy that listened to
        // it next.
        m_action.reset();
        m_messages.reset();
        m_ws.reset();
        // Work that was posted but has not run yet is finished here, so it can't land in the
        // following test.
        testing::settlePostedWork();
    }

    void aMoveOfThreeAssetsAppliesAtTheReadRevisions()
    {
        QVERIFY(open());
        tick(3);
        // This is a copy taken before the move. The workspace reads its list again afterwards, and
        // the old revisions are needed for both request bodies and for the check that they
        // changed.
        const QList<AssetControlAsset> targets = ws().checkedAssets();
        QCOMPARE(targets.size(), 3);
        // The call does not finish until the dialog is done with, so it is held as pending while
        // the test works the dialog.
        Pending<void> running(m_action->bulk(QStringLiteral("move")));
        QVERIFY(dialogReady());
        QVERIFY(ws().dialogOpen());
        // Already the read of the options names the revisions, so the platform can refuse a stale
        // selection before anything is chosen.
        COMPARE_JSON(lastBody(optionsPath), (Json{{"assets", revisionsOf(targets)}}));
        QCOMPARE(dialog()->contentKind(), QStringLiteral("move"));

        // A site none of the three is on.
        const AssetControlBulkOptions options = *dialog()->options();
        int chosen = -1;
        // Takes the first site that differs from the current site of every target. If one asset
        // were already there, its site would match afterwards even if the move had done nothing.
        for (int i = 0; i < options.sites.size() && chosen < 0; ++i) {
            bool elsewhere = true;
            for (const AssetControlAsset& asset : targets)
                elsewhere = elsewhere && QString::number(siteOfAsset(asset.id)) != options.sites[i].id;
            if (elsewhere)
                chosen = i;
        }
        QVERIFY2(chosen >= 0, "client 1 has no site apart from its assets'");
        // The index counts in options.sites, the same list the search above went through.
        dialog()->chooseSiteAt(chosen);
        dialog()->applyChange();
        running.get(waitMs);

        QCOMPARE(messages(), QStringList{QStringLiteral("3 assets updated.")});
        const Json body = lastBody(bulkPath);
        // The whole body is compared, so a field that does not belong to a move would fail it too.
        COMPARE_JSON(body,
                     (Json{{"operation", "move"},
                           {"assets", revisionsOf(targets)},
                           {"site_id", options.sites[chosen].id.toStdString()}}));
        for (const AssetControlAsset& asset : targets) {
            QCOMPARE(QString::number(siteOfAsset(asset.id)), options.sites[chosen].id);
            // A change leaves a new revision behind, which is why the workspace has to read its
            // list again before the next one.
            QVERIFY(rig().revisionOf(asset.id) != asset.revision);
        }
        QVERIFY(!ws().dialogOpen());
        QVERIFY(!m_action->dialog());
        // The workspace read its fleet again, with the revisions the move left.
        QVERIFY(listed());
        for (const AssetControlAsset& asset : ws().page()->items)
            if (asset.id == targets.first().id)
                QCOMPARE(asset.revision, rig().revisionOf(asset.id));
    }

    void aSettingsChangeSendsOnlyWhatWasTicked()
    {
        QVERIFY(open());
        const QStringList ids = tick(2);
        Pending<void> running(m_action->bulk(QStringLiteral("edit")));
        QVERIFY(dialogReady());
        QCOMPARE(dialog()->contentKind(), QStringLiteral("edit"));
        // The platform offers driver identification without a choice: it cannot be ticked.
        dialog()->tickSetting(QStringLiteral("driver_id_peripheral"), true);
        // The refused tick must leave no trace: the dialog still counts as unchanged.
        QVERIFY(!dialog()->dirty());
        // Ticking decides whether a setting is sent at all, choosing or switching decides its
        // value. Index 1 of mobility is "fixed", as the body below shows.
        dialog()->tickSetting(QStringLiteral("mobility"), true);
        dialog()->chooseSettingAt(QStringLiteral("mobility"), 1);
        dialog()->tickSetting(QStringLiteral("installed"), true);
        dialog()->switchSetting(QStringLiteral("installed"), true);
        dialog()->applyChange();
        running.get(waitMs);

        QCOMPARE(messages(), QStringList{QStringLiteral("2 assets updated.")});
        const Json fields = lastBody(bulkPath)["fields"];
        // Only the two ticked settings are in it. A setting that was merely shown must not be
        // sent, or it would overwrite the value on every selected asset.
        COMPARE_JSON(fields, (Json{{"installed", true}, {"mobility", "fixed"}}));
        rig().sim().control().run([&](sim::PlatformSimulator& s) {
            for (const QString& id : ids) {
                const sim::AssetControlRecord* record = s.assetControl().find(*s.fleet().asset(id.toInt()));
                QVERIFY(record);
                // Settings hold either a bool or a text, so the expected value is wrapped in the
                // same variant and its type is compared along with it.
                QCOMPARE(record->settings.value(QStringLiteral("mobility")),
                         (std::variant<bool, QString>(QStringLiteral("fixed"))));
                QCOMPARE(record->settings.value(QStringLiteral("installed")), (std::variant<bool, QString>(true)));
                QVERIFY(!record->settings.contains(QStringLiteral("driver_id_peripheral")));
            }
        });
    }

    void aSubscriptionChangeOfOneAsset()
    {
        QVERIFY(open());
        // Copied for the same reason as the targets of a move: the body is compared with the
        // revision from before the change.
        const AssetControlAsset target = ws().page()->items[1];
        // Nothing is ticked here. The id passed as the second argument makes the action work on
        // that one asset.
        Pending<void> running(m_action->bulk(QStringLiteral("deactivate"), target.id));
        QVERIFY(dialogReady());
        QCOMPARE(dialog()->countText(), QStringLiteral("1 selected asset"));
        // There is nothing to choose for this change, so it can be applied as soon as the dialog
        // is ready.
        QCOMPARE(dialog()->contentKind(), QStringLiteral("sentence"));
        dialog()->applyChange();
        running.get(waitMs);
        QCOMPARE(messages(), QStringList{QStringLiteral("1 asset updated.")});
        COMPARE_JSON(lastBody(bulkPath), (Json{{"operation", "deactivate"}, {"assets", revisionsOf({target})}}));
        rig().sim().control().run([&](sim::PlatformSimulator& s) {
            QCOMPARE(s.assetControl().lifecycleOf(*s.fleet().asset(target.id.toInt())),
                     sim::AssetLifecycle::Deactivated);
        });
    }

    void anActiveSelectionCannotBeActivated()
    {
        QVERIFY(open());
        tick(2);
        // Counted up front, because the check at the end is that the number has not moved.
        const int applies = rig().requests(bulkPath);
        Pending<void> running(m_action->bulk(QStringLiteral("activate")));
        QVERIFY(dialogReady());
        QCOMPARE(dialog()->contentKind(), QStringLiteral("unavailable"));
        QVERIFY(!dialog()->applyEnabled());
        dialog()->cancel();
        // Cancelling ends the pending call as well, without a message.
        running.get(waitMs);
        QVERIFY(messages().isEmpty());
        QCOMPARE(rig().requests(bulkPath), applies);
    }

    void moreAssetsThanTheLimitOpenNothing_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("ticked");
        // The first row exceeds the limit by one; in the second a limit of 0 turns away even a
        // single asset, so zero does not mean unlimited.
        QTest::newRow("three over a limit of two") << 2 << 3;
        QTest::newRow("no limit from the platform") << 0 << 1;
    }
    void moreAssetsThanTheLimitOpenNothing()
    {
        QFETCH(int, limit);
        QFETCH(int, ticked);
        // Set before open(), so that the workspace reads this limit along with its first data.
        rig().set([limit](sim::AssetControlLedger& ledger) { ledger.features.bulkLimit = limit; });
        QVERIFY(open());
        tick(ticked);
        const int reads = rig().requests(optionsPath);
        Pending<void> running(m_action->bulk(QStringLiteral("move")));
        // The call ends by itself, with no dialog to close. The unchanged count of reads below
        // shows that the limit is checked before the platform is asked anything.
        running.get(waitMs);
        QCOMPARE(messages(), QStringList{QStringLiteral("Select up to %1 current assets, then try again.").arg(limit)});
        QVERIFY(!m_action->dialog());
        QVERIFY(!ws().dialogOpen());
        QCOMPARE(rig().requests(optionsPath), reads);
    }

    void aStaleRevisionLocksTheDialog_data()
    {
        // The platform can notice the change at two points, when the options are read and when the
        // change is applied. Both have to end in the same locked dialog.
        QTest::addColumn<bool>("beforeTheRead");
        QTest::newRow("changed before the options were read") << true;
        QTest::newRow("changed before the apply") << false;
    }
    void aStaleRevisionLocksTheDialog()
    {
        QFETCH(bool, beforeTheRead);
        QVERIFY(open());
        const QStringList ids = tick(2);
        // Gives the second asset a new revision on the simulator only, as if someone else had
        // edited it. The workspace goes on holding the old one.
        const auto touch = [&] {
            rig().set([&](sim::AssetControlLedger& ledger) { ledger.touch(*ledger.fleet().asset(ids[1].toInt())); });
        };
        if (beforeTheRead)
            touch();
        Pending<void> running(m_action->bulk(QStringLiteral("deactivate")));
        // dialogReady() would not do here: when the read itself meets the conflict, the dialog
        // stops loading without having content to show.
        QVERIFY(waitUntil([&] { return dialog() && !dialog()->loading(); }, waitMs));
        if (!beforeTheRead) {
            QVERIFY(dialogReady());
            touch();
            dialog()->applyChange();
            QVERIFY(waitUntil([&] { return !dialog()->saving(); }, waitMs));
        }
        QVERIFY(dialog()->conflict());
        QCOMPARE(dialog()->lockText(), QString::fromUtf8(AssetControlBulkDialogState::conflictLine));
        QVERIFY(!dialog()->errorText().isEmpty());
        QVERIFY(!dialog()->applyEnabled());
        const int applies = rig().requests(bulkPath);
        // Called directly although the button is disabled, to show that the lock is kept by the
        // state itself and not only by the button. Settling the posted work gives a request time
        // to start before the count is compared.
        dialog()->applyChange();
        testing::settlePostedWork();
        QCOMPARE(rig().requests(bulkPath), applies);
        // Only one of the two assets was stale, yet both must still be active: the platform
        // applies the change to the whole selection or not at all.
        rig().sim().control().run([&](sim::PlatformSimulator& s) {
            for (const QString& id : ids)
                QCOMPARE(s.assetControl().lifecycleOf(*s.fleet().asset(id.toInt())), sim::AssetLifecycle::Active);
        });
        dialog()->cancel();
        running.get(waitMs);
        QVERIFY(messages().isEmpty());
    }

    void anApplyWithoutAReplyLocksTheDialog()
    {
        QVERIFY(open());
        const QStringList ids = tick(2);
        Pending<void> running(m_action->bulk(QStringLiteral("deactivate")));
        QVERIFY(dialogReady());
        // The transport sends a request once more over a connection that closed unanswered, so
        // both sendings are cut off.
        rig().sim().control().dropBeforeReply(bulkPath, 2);
        dialog()->applyChange();
        QVERIFY(waitUntil([&] { return !dialog()->saving(); }, waitMs));
        QVERIFY(dialog()->unconfirmed());
        // The two locks are kept apart because they say different things: after a conflict nothing
        // was applied, while here the outcome is unknown.
        QVERIFY(!dialog()->conflict());
        QCOMPARE(dialog()->lockText(), QString::fromUtf8(AssetControlBulkDialogState::unconfirmedLine));
        QVERIFY(!dialog()->applyEnabled());
        // The platform did apply it: only a fresh look at the fleet can tell.
        rig().sim().control().run([&](sim::PlatformSimulator& s) {
            for (const QString& id : ids)
                QCOMPARE(s.assetControl().lifecycleOf(*s.fleet().asset(id.toInt())), sim::AssetLifecycle::Deactivated);
        });
        const int applies = rig().requests(bulkPath);
        // Applying again could repeat a change that already went through, so the lock must hold
        // against a direct call as well.
        dialog()->applyChange();
        testing::settlePostedWork();
        QCOMPARE(rig().requests(bulkPath), applies);
        dialog()->cancel();
        running.get(waitMs);
        // The change did reach the platform, but without a reply it can't be reported as a
        // success.
        QVERIFY(messages().isEmpty());
    }

    void aChangeAppliedWhileTheTabWasHiddenIsReportedOnReturn()
    {
        QVERIFY(open());
        tick(3);
        Pending<void> running(m_action->bulk(QStringLiteral("deactivate")));
        QVERIFY(dialogReady());
        // The delay of 800 ms keeps the reply away until the tab has been hidden, which happens
        // right after the apply.
        rig().sim().control().delayEndpoint(bulkPath, 800);
        dialog()->applyChange();
        ws().setTabVisible(false);
        QCOMPARE(ws().editorVisibility(), AssetControlEditorVisibility::hidden);
        // The reply arrives while the tab is hidden and is kept in the dialog as a pending result.
        // The call goes on running and no message is sent that nobody would see.
        QVERIFY(waitUntil([&] { return dialog()->pendingResult().has_value(); }, waitMs));
        QVERIFY(!running.isDone());
        QVERIFY(!dialog()->finished());
        QVERIFY(messages().isEmpty());

        // Showing the tab again is all it takes to deliver the kept result, close the dialog and
        // report the change.
        ws().setTabVisible(true);
        running.get(waitMs);
        QCOMPARE(messages(), QStringList{QStringLiteral("3 assets updated.")});
        QVERIFY(listed());
    }

    void aSessionLostOnTheApplyStopsTheWorkspace()
    {
        QVERIFY(open());
        tick(2);
        Pending<void> running(m_action->bulk(QStringLiteral("deactivate")));
        QVERIFY(dialogReady());
        // Set only after the dialog is ready and tied to the apply path, so the session ends on
        // the apply and not on an earlier read.
        rig().set([](sim::AssetControlLedger& ledger) { ledger.endSessionOn = bulkPath; });
        dialog()->applyChange();
        // The dialog is not cancelled here: losing the session closes it and ends the call.
        running.get(waitMs);
        QVERIFY(!m_action->dialog());
        QVERIFY(!ws().dialogOpen());
        QVERIFY(messages().isEmpty());
        QCOMPARE(ws().loadError(), QStringLiteral("Your session changed or expired. Reopen Asset Control."));
        // The workspace reports the lost session once, even though both the dialog and the list
        // are affected by it.
        QCOMPARE(m_expired, 1);
        // The platform ended the session: the next tests sign in afresh.
        rig().session().value = testing::signInOverHttp(rig().sim(), QStringLiteral("admin")).sessionId;
    }

    void aWorkspaceStartingAgainDropsTheDialogQuietly()
    {
        QVERIFY(open());
        tick(2);
        // The restart below must not send the half-made choice, so the applies are counted before
        // it.
        const int applies = rig().requests(bulkPath);
        Pending<void> running(m_action->bulk(QStringLiteral("move")));
        QVERIFY(dialogReady());
        dialog()->chooseSiteAt(0);
        // Starting again replaces the data the dialog was opened on. The dialog is dropped and its
        // call ends like a cancelled one, without a message.
        ws().initialize();
        running.get(waitMs);
        QVERIFY(messages().isEmpty());
        QVERIFY(!m_action->dialog());
        QVERIFY(!ws().dialogOpen());
        QCOMPARE(rig().requests(bulkPath), applies);
        // The restarted workspace has to come up with a full list again, not merely close the
        // dialog.
        QVERIFY(listed());
    }
};

// Building the object starts nothing: the rig and its simulator come up in initTestCase(), once Qt
// Test runs the class.
std::unique_ptr<QObject> makeAssetControlBulkActionTest()
{
    return std::make_unique<TestAssetControlBulkAction>();
}

} // namespace vantorel

#include "test_asset_control_bulk_action.moc"
