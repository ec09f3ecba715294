// The asset editor opened from a workspace against the simulator, over real TLS: an edit saved
// at the revision it read, a conflict that holds saving until the reload, a new asset created
// in a site scope, a new asset's data that lists more than creating takes, and a save confirmed
// while the tab was hidden whose account check on return failed.
#include "../asset_control/asset_control_client_rig.h"

#include "support/settle_posted_work.h"
#include "support/test_classes.h"
#include "support/wait_until.h"

#include "asset_control/asset_control_editor_flow.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "core/clock.h"
#include "sim/fault_plan.h"
#include "sim/platform_simulator.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel {

using testing::Pending;
using testing::waitMs;
using testing::waitUntil;

namespace {

const QString editorCreatePath = QStringLiteral("/native-asset-control/create/");

/// JSON as compact text with sorted keys, for comparing.
QString editorJsonText(const Json& json)
{
    // Comparing text lets a failing QCOMPARE print both bodies. The order in which an object's
    // members were written does not count, but the order inside an array does.
    return jsonQString(json.dump());
}

// The editor's read and its save both go to this path, so a request count for it rises by one when
// the form loads and by one more for each save sent.
QString editorEditPath(const QString& assetId)
{
    return testing::assetPath(assetId) + QStringLiteral("edit/");
}

} // namespace

// The rig lives for the whole class and is reset before each test, while the workspace, the flow
// and the spy are built anew by open(). A test therefore calls open() first, then starts edit()
// and works the form while that task is still pending.
class TestAssetEditorPlatform : public QObject
{
    Q_OBJECT
    std::unique_ptr<testing::AssetControlClientRig> m_rig;
    std::unique_ptr<AssetControlWorkspace> m_ws;
    // Holds a raw pointer to m_ws after open(), so it has to be destroyed before the workspace.
    std::unique_ptr<AssetControlEditorFlow> m_flow;
    std::unique_ptr<QSignalSpy> m_messages;

    testing::AssetControlClientRig& rig() { return *m_rig; }
    AssetControlWorkspace& ws() { return *m_ws; }
    // Null while no editor is open, which the tests use as the sign that an edit has ended. Ask
    // again each time instead of keeping the pointer across a wait.
    AssetControlEditorSession* editor() { return m_flow->editor(); }

    // Returns a bool so that the test slot can wrap it in QVERIFY. A QVERIFY in here would return
    // from this helper only, and the test would run on.
    bool open(const AssetControlScope& scope = testing::scopeOf(QStringLiteral("client"), QStringLiteral("1")))
    {
        AssetControlWorkspaceInputs in;
        in.repositoryFactory = [this] { return testing::readyClient(m_rig->client()); };
        in.initialScope = scope;
        in.clock = &Clock::system();
        m_ws = std::make_unique<AssetControlWorkspace>(std::move(in));
        // The workspace is told that the application is in front and its tab visible before
        // anything waits on the list. The hidden-tab test later changes only the second of these.
        m_ws->setApplicationState(AppLifecycle::State::resumed);
        m_ws->setTabVisible(true);
        m_flow = std::make_unique<AssetControlEditorFlow>();
        m_flow->setWorkspace(m_ws.get());
        // The spy is attached before any edit starts, so messages() holds everything the flow has
        // said since open().
        m_messages = std::make_unique<QSignalSpy>(m_flow.get(), &AssetControlEditorFlow::message);
        return listed();
    }
    // At least one item is required, so an empty list runs into the timeout and gives false. Both
    // loading flags must be down too, since items of an earlier read may still be shown while a
    // new one runs.
    bool listed()
    {
        return waitUntil([&] { return ws().itemCount() >= 1 && !ws().listLoading() && !ws().loading(); }, waitMs);
    }
    // The editor appears some time after edit() starts, so the null test comes first and guards
    // the two calls behind it.
    bool formShown()
    {
        return waitUntil([&] { return editor() && editor()->bodyKind() == u"form" && editor()->contentShown(); },
                         waitMs);
    }
    // Keeps the order and any repeats, so comparing with a one-element list also proves that
    // nothing else was announced.
    QStringList messages() const
    {
        QStringList texts;
        for (const QList<QVariant>& emitted : *m_messages)
            texts.append(emitted.first().toString());
        return texts;
    }
    // Gives a null Json when the path was never requested, which fails a comparison without a
    // crash. The last request must carry a JSON body, because parse throws on empty text; call it
    // after a save, not after a bare read.
    Json lastBody(const QString& path)
    {
        const std::optional<sim::SimRequest> request = rig().lastRequest(path);
        return request ? Json::parse(request->body.toStdString()) : Json();
    }
    /// True once the workspace shows the detail of `id`.
    bool detailOf(const QString& id)
    {
        // The id is compared because the detail of the asset selected before may still be on show.
        return waitUntil([&] { return ws().detail() && ws().detail()->item.id == id && !ws().detailLoading(); },
                         waitMs);
    }
    // Needs a loaded page with at least one item, which a successful open() or listed() gives.
    QString firstAsset() { return ws().page()->items.first().id; }

private slots:
    void initTestCase() { m_rig = std::make_unique<testing::AssetControlClientRig>(); }
    void init() { m_rig->reset(); }
    void cleanup()
    {
        // The flow goes before the workspace it points to. The spy may outlive its sender, since
        // Qt drops the connection when the sender is destroyed.
        m_flow.reset();
        m_messages.reset();
        m_ws.reset();
        // QtTest runs cleanup() after a failed test as well, so a test that returned early with
        // the failure still set does not pass it on to the next one.
        rig().session().storeFailure.reset();
        testing::settlePostedWork();
    }

    void anEditSavesAtItsRevisionAndAConflictWaitsForTheReload()
    {
        QVERIFY(open());
        const QString id = firstAsset();
        const QString read = rig().revisionOf(id);
        // The task ends only when the editor is finished, so it stays pending while the test types
        // and saves. running.get() further down waits for that end.
        Pending<void> running(m_flow->edit(id));
        QVERIFY(formShown());
        QVERIFY(ws().dialogOpen());
        QCOMPARE(editor()->title(), QStringLiteral("Edit asset"));
        QCOMPARE(editor()->revision(), read);

        // Another change reaches the platform first.
        rig().set([&](sim::AssetControlLedger& ledger) { ledger.touch(*ledger.fleet().asset(id.toInt())); });
        // The ledger has moved to a newer revision while the editor still holds the one in `read`.
        // Only the name is touched, so the body below carries that single field.
        editor()->setName(QStringLiteral("Renamed loader"));
        // save() is used here because it returns a task to wait on. The conflict leaves the editor
        // open, so waiting on `running` would time out.
        Pending<void> first(editor()->save());
        first.get(waitMs);
        QCOMPARE(editorJsonText(lastBody(editorEditPath(id))),
                 editorJsonText(
                     (Json{{"expected_revision", read.toStdString()}, {"fields", {{"name", "Renamed loader"}}}})));
        QCOMPARE(editor()->errorText(),
                 QStringLiteral("These asset details changed. Reload the latest details before saving again."));
        QVERIFY(editor()->needsReload());
        // Saving again with the revision in `read` would meet the same conflict, so it stays off
        // until a reload brings a newer one.
        QVERIFY(!editor()->saveEnabled());

        // The reload asks before it drops the typed name, then saves at the fresh revision.
        editor()->requestReload();
        QVERIFY(waitUntil([&] { return editor()->discardOpen(); }, waitMs));
        editor()->answerDiscard(true);
        // The reload runs on after the answer, so the test waits until the editor holds the
        // ledger's own revision and has stopped loading.
        QVERIFY(
            waitUntil([&] { return editor()->revision() == rig().revisionOf(id) && !editor()->loading(); }, waitMs));
        QVERIFY(formShown());
        QVERIFY(!editor()->needsReload());
        const QString fresh = editor()->revision();
        QVERIFY(fresh != read);
        // The reload dropped the typed name along with the draft, so it is entered again.
        editor()->setName(QStringLiteral("Renamed loader"));
        // requestSave() hands back nothing to wait on. A save that succeeds closes the editor and
        // so ends `running`.
        editor()->requestSave();
        running.get(waitMs);

        QCOMPARE(editorJsonText(lastBody(editorEditPath(id))),
                 editorJsonText(
                     (Json{{"expected_revision", fresh.toStdString()}, {"fields", {{"name", "Renamed loader"}}}})));
        // One message in all: the refused save added none.
        QCOMPARE(messages(), QStringList{QStringLiteral("Asset updated.")});
        QVERIFY(!ws().dialogOpen());
        QVERIFY(!m_flow->editor());
        QVERIFY(listed());
        QCOMPARE(ws().selectedAssetIdText(), id);
        QVERIFY(detailOf(id));
        QCOMPARE(ws().detail()->item.name, QStringLiteral("Renamed loader"));
    }

    void aSaveConfirmedWhileHiddenStillClosesWhenTheCheckFails()
    {
        QVERIFY(open());
        const QString id = firstAsset();
        // Counted before the editor opens, so the form's read falls into the difference checked at
        // the end.
        const int edits = rig().requests(editorEditPath(id));
        Pending<void> running(m_flow->edit(id));
        QVERIFY(formShown());
        editor()->setReference(QStringLiteral("EX-HIDDEN"));
        Pending<void> saving(editor()->save());
        // The tab goes before the platform answers.
        ws().setTabVisible(false);
        saving.get(waitMs);
        // The confirmation is kept although the tab is hidden: the save counts as done, yet the
        // editor has not ended.
        QVERIFY(editor()->saved());
        QVERIFY(!editor()->ended());

        // The check on return cannot read the session.
        rig().session().storeFailure = "the session store is locked";
        // Showing the tab again starts the account check, which the failure set above turns into
        // the locked body.
        ws().setTabVisible(true);
        QVERIFY(waitUntil([&] { return editor()->bodyKind() == u"locked" && !editor()->verifying(); }, waitMs));
        QCOMPARE(editor()->lockText(), QStringLiteral("Could not verify your account. Try again."));
        // Lifted before closing, because the list and the detail are read again afterwards.
        rig().session().storeFailure.reset();
        QVERIFY(!editor()->saving());
        QVERIFY(editor()->closeEnabled());

        // Closing after a confirmed save still reports the update and selects the asset, unlike
        // closing an untouched form, which reports nothing.
        editor()->requestClose();
        running.get(waitMs);
        QCOMPARE(messages(), QStringList{QStringLiteral("Asset updated.")});
        QVERIFY(!ws().dialogOpen());
        QVERIFY(listed());
        QCOMPARE(ws().selectedAssetIdText(), id);
        QVERIFY(detailOf(id));
        QCOMPARE(ws().detail()->item.reference, QStringLiteral("EX-HIDDEN"));
        // The editor's read and its one save.
        QCOMPARE(rig().requests(editorEditPath(id)), edits + 2);
    }

    void aNewAssetStartsOnTheSiteInScope()
    {
        const QString site = rig().siteOf(1);
        QVERIFY(open(testing::scopeOf(QStringLiteral("site"), site)));
        QVERIFY(listed());
        QCOMPARE(ws().status(), AssetControlStatus::active);
        // No id means a new asset.
        Pending<void> running(m_flow->edit(std::nullopt));
        QVERIFY(formShown());
        QCOMPARE(editor()->title(), QStringLiteral("New asset"));
        QCOMPARE(rig().lastRequest(editorCreatePath)->query.queryItemValue(QStringLiteral("site_id")), site);
        const int index = editor()->siteIndex();
        // A missing site would give a negative index, so this check has to come before at().
        QVERIFY(index >= 0);
        QCOMPARE(editor()->data()->sites.at(index).id, site);
        QVERIFY(editor()->saveEnabled());
        // A name is enough to create.
        editor()->setName(QStringLiteral("  Spare trailer "));
        // The spaces around the name are trimmed on the way out. The untouched reference goes as
        // an empty string and the categories as an empty array, and a create body has no
        // expected_revision.
        editor()->requestSave();
        running.get(waitMs);
        const Json body = lastBody(editorCreatePath);
        QCOMPARE(editorJsonText(body),
                 editorJsonText((Json{{"fields",
                                       {{"reference", ""},
                                        {"name", "Spare trailer"},
                                        {"site_id", site.toStdString()},
                                        {"category_ids", Json::array()}}}})));
        QCOMPARE(messages(), QStringList{QStringLiteral("Asset created.")});
        QVERIFY(listed());
        // Ready for activation and the list showed active assets of a site: the list it is
        // selected in shows every asset.
        QCOMPARE(ws().status(), AssetControlStatus::all);
        QVERIFY(ws().scope() == AssetControlScope::all());
        QVERIFY(ws().listNotice().isEmpty());
        // The test never learns the new asset's id from the reply, so it takes the selected one
        // and proves by name that it is the right asset.
        QVERIFY(!ws().selectedAssetIdText().isEmpty());
        QVERIFY(detailOf(ws().selectedAssetIdText()));
        QCOMPARE(ws().detail()->item.name, QStringLiteral("Spare trailer"));
    }

    void aNewAssetSendsOnlyWhatCreatingTakes()
    {
        QVERIFY(open());
        const QString site = rig().siteOf(1);
        // New-asset data that offers settings creating cannot take.
        const Json data{
            {"revision", ""},
            {"fields",
             {{"reference", ""},
              {"name", ""},
              {"site_id", nullptr},
              {"category_ids", Json::array()},
              {"installed", false},
              {"mobility", nullptr},
              {"use_server_time", false}}},
            {"editable_fields",
             Json::array({"reference", "installed", "name", "mobility", "site_id", "use_server_time", "category_ids"})},
            {"choices", {{"mobility", Json::array({{{"value", "mobile"}, {"label", "Mobile"}}})}}},
            {"categories", Json::array()},
            {"sites", Json::array({{{"id", site.toStdString()}, {"name", "Depot"}}})},
            {"capabilities", Json::object()}};
        const std::string text = data.dump();
        // The envelope's members come first; the data's braces are left off.
        const QByteArray members = QByteArray::fromStdString(text.substr(1, text.size() - 2));
        // The rule answers the editor's read of the create path in place of the simulator's own
        // form data, so it must be added before edit() starts that read.
        rig().sim().control().run([&](sim::PlatformSimulator& s) {
            sim::FaultRule rule;
            rule.kind = sim::FaultRule::Kind::Raw;
            rule.path = editorCreatePath;
            rule.raw = rig().reply(members);
            s.faults().add(rule);
        });
        Pending<void> running(m_flow->edit(std::nullopt));
        QVERIFY(formShown());
        // Seven fields are offered and four stay, in the order offered: installed, mobility and
        // use_server_time are dropped.
        QCOMPARE(editor()->editableFields(),
                 (QStringList{QStringLiteral("reference"), QStringLiteral("name"), QStringLiteral("site_id"),
                              QStringLiteral("category_ids")}));
        // No setting rows remain, even though the data brought choices for mobility.
        QVERIFY(editor()->configuration().isEmpty());
        QVERIFY(!editor()->usable(QStringLiteral("installed")));
        editor()->setReference(QStringLiteral("EX-NEW"));
        // Position 0 is the only site in the data, whose id is expected in the body below.
        editor()->chooseSiteAt(0);
        editor()->requestSave();
        running.get(waitMs);
        QCOMPARE(editorJsonText(lastBody(editorCreatePath)),
                 editorJsonText((Json{{"fields",
                                       {{"reference", "EX-NEW"},
                                        {"name", ""},
                                        {"site_id", site.toStdString()},
                                        {"category_ids", Json::array()}}}})));
        QCOMPARE(messages(), QStringList{QStringLiteral("Asset created.")});
    }

    void aWorkspaceStartingAgainDropsTheDraft()
    {
        QVERIFY(open());
        const QString id = firstAsset();
        Pending<void> running(m_flow->edit(id));
        QVERIFY(formShown());
        editor()->setName(QStringLiteral("Never saved"));
        // Counted after the form has loaded, so a save of the draft would show as a difference.
        const int edits = rig().requests(editorEditPath(id));
        // Starting the workspace again ends the edit without a close or an answer about the
        // unsaved name. Both tasks are waited for before the state is checked.
        Pending<void> restart(ws().initialize());
        running.get(waitMs);
        restart.get(waitMs);
        QVERIFY(!m_flow->editor());
        QVERIFY(messages().isEmpty());
        QVERIFY(!ws().dialogOpen());
        QCOMPARE(rig().requests(editorEditPath(id)), edits);
    }

    void aSettingIsSavedAndReadBack()
    {
        QVERIFY(open());
        const QString id = firstAsset();
        Pending<void> running(m_flow->edit(id));
        QVERIFY(formShown());
        QVariantMap mobility;
        for (const QVariant& row : editor()->configuration())
            if (row.toMap().value(QStringLiteral("key")) == QStringLiteral("mobility"))
                mobility = row.toMap();
        // Choices are made by position in the shown labels, so the position is looked up by label.
        // Without a mobility row the map is empty and indexOf gives -1, which the next check
        // stops. The label is "Fixed", the value sent is "fixed".
        const int fixed =
            int(mobility.value(QStringLiteral("entries")).toStringList().indexOf(QStringLiteral("Fixed")));
        QVERIFY(fixed >= 0);
        editor()->chooseSettingAt(QStringLiteral("mobility"), fixed);
        editor()->requestSave();
        running.get(waitMs);
        QCOMPARE(editorJsonText(lastBody(editorEditPath(id))["fields"]), QStringLiteral(R"({"mobility":"fixed"})"));
        QCOMPARE(messages(), QStringList{QStringLiteral("Asset updated.")});

        // A second edit reads the asset from the platform again, so the draft shows what was
        // stored and not what the first editor held.
        Pending<void> again(m_flow->edit(id));
        QVERIFY(formShown());
        QCOMPARE(editorJsonText(editor()->draft().value(QStringLiteral("mobility"))), QStringLiteral(R"("fixed")"));
        editor()->requestClose();
        again.get(waitMs);
    }

    void aCancelledEditSavesNothing()
    {
        QVERIFY(open());
        const QString id = firstAsset();
        Pending<void> running(m_flow->edit(id));
        QVERIFY(formShown());
        const int edits = rig().requests(editorEditPath(id));
        // Nothing was typed, so the close goes through without a question about discarding.
        editor()->requestClose();
        running.get(waitMs);
        QVERIFY(messages().isEmpty());
        QVERIFY(!ws().dialogOpen());
        QCOMPARE(rig().requests(editorEditPath(id)), edits);
    }
};

} // namespace vantorel

// Q_OBJECT sits in a class defined in this source file, so the moc output has to be included after
// the class.
VN_REGISTER_TEST_CLASS(vantorel::TestAssetEditorPlatform);
#include "test_asset_editor_platform.moc"
