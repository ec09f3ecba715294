// The bulk-change dialog's state driven headless over calls the test answers: what it offers per
// operation, the draft and what the apply sends, the lock-outs after a conflict or an outcome that
// cannot be known, a change applied while hidden, the discard question shared by every closer,
// and the forced close.
#include "asset_control_views_support.h"
#include "asset_control_views_tests.h"
#include "json_compare.h"

#include "../live_map/task_runner.h"

#include "support/settle_posted_work.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/ui/asset_control_bulk_dialog.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace vantorel {

using testing::Pending;
using testing::waitMs;
using testing::waitUntil;
using Visibility = AssetControlEditorVisibility;

namespace {

// The flags and the status are separate inputs to the dialog: a 409 counts as a conflict here
// because the caller also passes `conflict`, and a 401 as a lost session because it passes `lost`.
// An empty `status` stands for a call that got no reply.
AssetControlException failure(const char* text, std::optional<int> status, bool conflict = false, bool lost = false)
{
    AssetControlFailureFlags flags;
    flags.editConflict = conflict;
    flags.sessionLost = lost;
    return AssetControlException(QString::fromUtf8(text), flags, status);
}

// The revision is derived from the id, so asset 2 carries "2:1". A test that finds "2@2:1" among
// the sent revisions has therefore proved that id and revision were paired for the same asset.
AssetControlAsset asset(int id, const QString& reference, const QString& name = QString())
{
    AssetControlAsset made;
    made.id = QString::number(id);
    made.reference = reference;
    made.name = name;
    made.revision = made.id + QStringLiteral(":1");
    return made;
}

// Counts from 1 so that id and reference agree: assets(3) gives ids "1" to "3" with references
// "R-1" to "R-3". Tests spell these values out, so a different start would change what they
// expect.
QList<AssetControlAsset> assets(int count)
{
    QList<AssetControlAsset> list;
    for (int i = 1; i <= count; ++i)
        list.append(asset(i, QStringLiteral("R-%1").arg(i)));
    return list;
}

/// Every selection may take every change; two sites, three categories, and driver
/// identification offered without choices.
AssetControlBulkOptions everything(const QList<AssetControlAsset>& of)
{
    AssetControlBulkOptions options;
    // A filled `assetIds` is also what tells the fixture's open() that a test has set its own
    // options. With an empty list, open() would replace them with these.
    for (const AssetControlAsset& a : of)
        options.assetIds.append(a.id);
    // A site's label is put together from its last part to its second: the entry at index 1 reads
    // "Acme / North / Yard", while the id "12" is what a move sends.
    options.sites = {{QStringLiteral("11"), QStringLiteral("Depot"), QStringLiteral("North"), QStringLiteral("Acme")},
                     {QStringLiteral("12"), QStringLiteral("Yard"), QStringLiteral("North"), QStringLiteral("Acme")}};
    options.capabilities.move = options.capabilities.activate = options.capabilities.deactivate =
        options.capabilities.activationReady = true;
    // The order matters, as the dialog lists its settings in it. "category_ids" gets no row among
    // them: it turns on the separate category replacement.
    options.editableFields = {QStringLiteral("installed"), QStringLiteral("mobility"),
                              QStringLiteral("driver_id_peripheral"), QStringLiteral("use_server_time"),
                              QStringLiteral("category_ids")};
    // The first entry is the value a freshly ticked setting takes, so ticking mobility yields
    // "mobile" until index 1 is chosen, which yields "fixed".
    options.choices[QStringLiteral("mobility")] = {{QStringLiteral("mobile"), QStringLiteral("Mobile")},
                                                   {QStringLiteral("fixed"), QStringLiteral("Fixed")}};
    // The key is present with an empty list, which is the case under test: the setting is still
    // offered, but there is no first choice to start from, so its row must not be tickable.
    options.choices[QStringLiteral("driver_id_peripheral")] = {};
    for (int i = 1; i <= 3; ++i)
        options.categories.append({QString::number(i), QStringLiteral("Category %1").arg(i), std::nullopt});
    return options;
}

/// The dialog's calls, answered as the test says: at once, with a failure, or held until released.
struct FakeCalls
{
    // load() answers with a copy of this, so a test must change it before the dialog reads. Later
    // edits reach the dialog only through another read.
    AssetControlBulkOptions options;
    int verifies = 0;
    int loads = 0;
    // Thrown for the checks numbered in `failingVerifies`. It must be set whenever that set is not
    // empty, since rethrowing a null exception pointer is undefined.
    std::exception_ptr verifyFailure;
    /// Which account checks fail, counted from 1.
    QSet<int> failingVerifies;
    // Stays in force for every read until a test sets it back to null, which is how the retry test
    // lets the second read succeed.
    std::exception_ptr loadFailure;
    std::exception_ptr applyFailure;
    bool holdApply = false;
    // Empty until an apply has arrived and is being held. Tests wait for it to hold a value, which
    // proves the call is under way, and then release it with set().
    std::optional<OneShot<>> applyGate;
    struct Applied
    {
        QString operation;
        Json fields;
        std::optional<QString> siteId;
        // One entry per asset in the form id@revision, such as "1@1:1", so a single list
        // comparison checks ids, revisions and their order.
        QStringList revisions;
    };
    QList<Applied> applied;

    QCoro::Task<> verify()
    {
        // Counted before the check below, so the first call is number 1. With `failingVerifies` as
        // {2}, the first call passes, the second throws and the third passes again.
        ++verifies;
        if (failingVerifies.contains(verifies))
            std::rethrow_exception(verifyFailure);
        co_return;
    }
    QCoro::Task<AssetControlBulkOptions> load(QList<AssetControlRevision>)
    {
        // Counted before a failure is thrown, so failed reads are included: one failed read and
        // one good retry make 2.
        ++loads;
        if (loadFailure)
            std::rethrow_exception(loadFailure);
        // A copy: the task takes what it returns, and the test reads its options afterwards.
        AssetControlBulkOptions read = options;
        co_return read;
    }
    QCoro::Task<AssetControlBulkResult> apply(QList<AssetControlRevision> revisions, QString operation, Json fields,
                                              std::optional<QString> siteId)
    {
        // Recorded before the call can be held or fail, so `applied` counts attempts and not
        // successes. Tests use an empty list as proof that the dialog sent nothing.
        Applied sent{operation, fields, siteId, {}};
        for (const AssetControlRevision& revision : revisions)
            sent.revisions.append(revision.assetId + QLatin1Char('@') + revision.expectedRevision);
        applied.append(sent);
        if (holdApply) {
            // Two handles to one gate: the coroutine waits on its local one, while the test
            // releases the copy kept in `applyGate`. This relies on copies of a OneShot sharing
            // their state.
            OneShot<> gate;
            applyGate = gate;
            co_await gate;
        }
        // Checked after the gate, so the failure is read at the moment of answering, not at the
        // moment of sending.
        if (applyFailure)
            std::rethrow_exception(applyFailure);
        AssetControlBulkResult result;
        result.operation = operation;
        // Reports every sent asset as changed. The part before the '@' is the id, so "2@2:1" gives
        // "2"; an id containing '@' would be cut short.
        for (const QString& revision : sent.revisions)
            result.appliedIds.append(revision.section(QLatin1Char('@'), 0, 0));
        co_return result;
    }

    // The lambdas are plain functions that pass their arguments on to member coroutines. The
    // running task thus depends on this FakeCalls and not on the lambda object, so FakeCalls must
    // outlive every task the dialog has started.
    AssetControlBulkCalls calls()
    {
        AssetControlBulkCalls made;
        made.verifyAccount = [this] { return verify(); };
        made.loadOptions = [this](QList<AssetControlRevision> r) { return load(std::move(r)); };
        made.apply = [this](QList<AssetControlRevision> r, QString o, Json f, std::optional<QString> s) {
            return apply(std::move(r), std::move(o), std::move(f), std::move(s));
        };
        return made;
    }
};

} // namespace

// Drives one dialog state per test without any QML. A test prepares the FakeCalls, then either
// calls open(), which wires the callbacks and waits for the content, or calls make() and start()
// itself when the read is meant to fail. It then acts on the state, spins the event loop through
// waitUntil() and looks at both the state and what FakeCalls recorded. The dialog works in
// coroutines, so results that follow an awaited call must be waited for.
class TestAssetControlBulkDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeCalls> m_calls;
    // Holds callbacks that point into `m_calls`, so it has to be destroyed first; cleanup() does
    // this explicitly.
    std::unique_ptr<AssetControlBulkDialogState> m_dialog;
    // Created together with the dialog and before start(), so an ending that comes early is still
    // recorded.
    std::unique_ptr<QSignalSpy> m_endings;
    int m_sessionErrors = 0;
    int m_guardRegistrations = 0;
    // Guard and readiness check as last handed to the registrar. They are filled only by open(); a
    // test that uses make() alone must not dereference them.
    NativeCloseGuard m_guard;
    NativeReadinessCheck m_readiness;

    FakeCalls& calls() { return *m_calls; }
    AssetControlBulkDialogState& dialog() { return *m_dialog; }

    /// A dialog of `operation` over `of`, started active; true once it shows its content.
    bool open(const QString& operation, const QList<AssetControlAsset>& of = assets(3))
    {
        // Options set by the test are kept; an untouched FakeCalls gets the ones that allow
        // everything for this selection.
        if (calls().options.assetIds.isEmpty())
            calls().options = everything(of);
        make(operation, of);
        // Both callbacks are installed before start(), because the account check and the options
        // read begin there and may already need them.
        m_dialog->setSessionError([this](std::exception_ptr) { ++m_sessionErrors; });
        m_dialog->setRegistrar([this](const NativeCloseGuard& guard, const NativeReadinessCheck& readiness) {
            ++m_guardRegistrations;
            m_guard = guard;
            m_readiness = readiness;
        });
        m_dialog->start(Visibility::active);
        // Both conditions are needed: a dialog whose account check failed stops loading without
        // becoming ready. On a timeout this returns false, and the caller's QVERIFY ends the test
        // there.
        return waitUntil([&] { return m_dialog->ready() && !m_dialog->loading(); }, waitMs);
    }
    /// True once the dialog has ended.
    bool ended()
    {
        // The spy has been counting since make(), so it makes no difference whether the dialog
        // ended before or during this wait. It is not cleared, so this speaks for one ending per
        // dialog.
        return waitUntil([&] { return !m_endings->isEmpty(); }, waitMs);
    }
    // Replaces the dialog and its spy together, as a spy left on the previous dialog would record
    // nothing more. The dialog is not started, which leaves room to install callbacks first.
    void make(const QString& operation, const QList<AssetControlAsset>& of)
    {
        m_dialog = std::make_unique<AssetControlBulkDialogState>(calls().calls(), of, operation);
        m_endings = std::make_unique<QSignalSpy>(m_dialog.get(), &AssetControlBulkDialogState::ended);
    }
    bool applyDone()
    {
        // Also true when no apply has begun, so it means something only after applyChange().
        return waitUntil([&] { return !dialog().saving(); }, waitMs);
    }
    static QVariantMap rowOf(const QVariantList& rows, const QString& key)
    {
        // Looks rows up by key, so tests do not depend on their position. An unknown key gives an
        // empty map, whose values read as invalid or false; a test that expects false should first
        // check that the row exists.
        for (const QVariant& row : rows)
            if (row.toMap().value(QStringLiteral("key")) == key)
                return row.toMap();
        return {};
    }

private slots:
    void init()
    {
        // Fresh calls have no asset ids, which is what makes open() supply default options. A test
        // that wants others sets them before it opens the dialog.
        m_calls = std::make_unique<FakeCalls>();
        m_sessionErrors = 0;
        m_guardRegistrations = 0;
        m_guard.reset();
        m_readiness.reset();
    }
    void cleanup()
    {
        // The order matters. The dialog goes first, then work already posted to the event loop is
        // run while FakeCalls still exists, and only then is FakeCalls destroyed. Freeing it
        // earlier could leave a resumed task with a dangling `this`.
        m_endings.reset();
        m_dialog.reset();
        testing::settlePostedWork();
        m_calls.reset();
    }

    void eachOperationOffersItsOwnContent_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::newRow("move") << "move" << true << "Move assets"
                              << "move";
        QTest::newRow("move refused") << "move" << false << "Move assets"
                                      << "unavailable";
        QTest::newRow("edit") << "edit" << true << "Change asset settings"
                              << "edit";
        QTest::newRow("edit of no known setting") << "edit" << false << "Change asset settings"
                                                  << "unavailable";
        // Activation and readiness ask for no input, so their content is a sentence and the apply
        // is available at once.
        QTest::newRow("activate") << "activate" << true << "Activate subscriptions"
                                  << "sentence";
        QTest::newRow("activate refused") << "activate" << false << "Activate subscriptions"
                                          << "unavailable";
        QTest::newRow("deactivate refused") << "deactivate" << false << "Deactivate subscriptions"
                                            << "unavailable";
        QTest::newRow("activation ready") << "activation_ready" << true << "Mark activation ready"
                                          << "sentence";
        QTest::newRow("activation ready refused") << "activation_ready" << false << "Mark activation ready"
                                                  << "unavailable";
    }
    void eachOperationOffersItsOwnContent()
    {
        QFETCH(QString, operation);
        QFETCH(bool, allowed);
        QFETCH(QString, title);
        QFETCH(QString, content);
        // Filled in before open(), which then finds asset ids and leaves the refusals made below
        // in place.
        calls().options = everything(assets(3));
        if (!allowed) {
            AssetControlCapabilities& can = calls().options.capabilities;
            if (operation == u"move")
                calls().options.sites.clear(); // move allowed, but nowhere to go
            // Each capability is withdrawn only in the row for its own operation: "activate" loses
            // `activate` and keeps the other two. A dialog that looked at the wrong capability
            // would still offer the apply and fail the row.
            can.activate = operation != u"activate";
            can.deactivate = operation != u"deactivate";
            can.activationReady = operation != u"activation_ready";
            // Both names are editable fields, yet not settings this dialog knows, so a list that
            // is not empty still leaves nothing to change.
            if (operation == u"edit")
                calls().options.editableFields = {QStringLiteral("reference"), QStringLiteral("site_id")};
        }
        QVERIFY(open(operation));
        QCOMPARE(dialog().title(), title);
        QCOMPARE(dialog().contentKind(), content);
        // Holds for a move too, although no site has been chosen yet. The missing choice is
        // reported when the apply is tried, not by a disabled button.
        QCOMPARE(dialog().applyEnabled(), allowed);
        // Verified before and after the read, and again as it was shown.
        QCOMPARE(calls().verifies, 3);
        QCOMPARE(calls().loads, 1);
        if (!allowed) {
            // Called on the state directly, past any disabled button, so the state itself has to
            // refuse. Running the posted work gives a wrongly started apply time to show up in
            // `applied`.
            dialog().applyChange();
            testing::settlePostedWork();
            QVERIFY(calls().applied.isEmpty());
        }
    }

    // Covers both edges: the count is singular for one asset, and up to eight names are written
    // out. With nine, the first eight are followed by an ellipsis and R-9 is left out.
    void theSelectionIsNamed_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("count_text");
        QTest::addColumn<QString>("names");
        QTest::newRow("one") << 1 << "1 selected asset"
                             << "R-1";
        QTest::newRow("eight") << 8 << "8 selected assets"
                               << "R-1, R-2, R-3, R-4, R-5, R-6, R-7, R-8";
        QTest::newRow("nine") << 9 << "9 selected assets"
                              << "R-1, R-2, R-3, R-4, R-5, R-6, R-7, R-8 …";
    }
    void theSelectionIsNamed()
    {
        QFETCH(int, count);
        QFETCH(QString, count_text);
        QFETCH(QString, names);
        // Not started: both texts come from the assets passed to the constructor and need no call.
        AssetControlBulkDialogState state(calls().calls(), assets(count), QStringLiteral("move"));
        QCOMPARE(state.countText(), count_text);
        QCOMPARE(state.namesText(), names);
    }

    void anAssetWithoutReferenceIsNamedByItsName()
    {
        AssetControlBulkDialogState state(
            calls().calls(), {asset(1, QStringLiteral("R-1")), asset(2, QString(), QStringLiteral("Crane"))},
            QStringLiteral("edit"));
        QCOMPARE(state.namesText(), QStringLiteral("R-1, Crane"));
    }

    void aMoveNeedsADestinationAndSendsOnlyTheSite()
    {
        QVERIFY(open(QStringLiteral("move")));
        QVERIFY(dialog().applyEnabled());
        dialog().applyChange();
        // The apply was enabled, but without a site it stops with this message before anything is
        // sent. The message does not lock the dialog, so the same test goes on to apply.
        QCOMPARE(dialog().errorText(), QString::fromUtf8(AssetControlBulkDialogState::chooseSite));
        QVERIFY(calls().applied.isEmpty());

        dialog().chooseSiteAt(1);
        QCOMPARE(dialog().siteIndex(), 1);
        QCOMPARE(dialog().siteLabels().at(1), QStringLiteral("Acme / North / Yard"));
        QVERIFY(dialog().dirty());
        dialog().applyChange();
        QVERIFY(ended());
        QCOMPARE(calls().applied.size(), 1);
        const FakeCalls::Applied& sent = calls().applied.first();
        QCOMPARE(sent.operation, QStringLiteral("move"));
        // The site travels in its own argument, and `fields` is an empty object. Filling in both
        // would mix an edit into the move.
        QCOMPARE(sent.siteId, std::optional<QString>(QStringLiteral("12")));
        COMPARE_JSON(sent.fields, Json::object());
        QCOMPARE(sent.revisions, (QStringList{"1@1:1", "2@2:1", "3@3:1"}));
        // The state outlives its own ending, so the result can still be read here. A result is
        // present because the change was applied; the closers below leave it empty.
        QVERIFY(dialog().result());
        QCOMPARE(dialog().result()->appliedIds, (QStringList{"1", "2", "3"}));
    }

    void anEditWithNothingTickedSendsNothing()
    {
        QVERIFY(open(QStringLiteral("edit")));
        dialog().applyChange();
        QCOMPARE(dialog().errorText(), QString::fromUtf8(AssetControlBulkDialogState::chooseSetting));
        QVERIFY(calls().applied.isEmpty());
        // Opening the settings and a refused apply both leave the draft clean, so closing now
        // would ask nothing.
        QVERIFY(!dialog().dirty());
    }

    void tickedSettingsAreWhatTheEditSends()
    {
        QVERIFY(open(QStringLiteral("edit")));
        const QVariantList rows = dialog().settings();
        // The options' order, known settings only.
        QStringList keys;
        for (const QVariant& row : rows)
            keys.append(row.toMap().value(QStringLiteral("key")).toString());
        // "category_ids" is editable too but does not appear, because the categories have a
        // section of their own.
        QCOMPARE(keys, (QStringList{"installed", "mobility", "driver_id_peripheral", "use_server_time"}));
        QCOMPARE(rowOf(rows, QStringLiteral("mobility")).value(QStringLiteral("label")), QStringLiteral("Mobility"));

        // A choice starts at its first choice; a switch at off.
        dialog().tickSetting(QStringLiteral("mobility"), true);
        dialog().tickSetting(QStringLiteral("installed"), true);
        // Ticking alone already puts a value into what would be sent: false for the switch and
        // "mobile" for the choice.
        COMPARE_JSON(dialog().fields(), (Json{{"installed", false}, {"mobility", "mobile"}}));
        QCOMPARE(rowOf(dialog().settings(), QStringLiteral("mobility")).value(QStringLiteral("choiceIndex")), 0);
        dialog().chooseSettingAt(QStringLiteral("mobility"), 1);
        dialog().switchSetting(QStringLiteral("installed"), true);
        // Ticked and unticked again, the setting leaves the draft altogether. It must be absent
        // from the sent fields and not present as false, which would change every selected asset.
        dialog().tickSetting(QStringLiteral("use_server_time"), true);
        dialog().tickSetting(QStringLiteral("use_server_time"), false);
        QVERIFY(rowOf(dialog().settings(), QStringLiteral("installed")).value(QStringLiteral("on")).toBool());
        dialog().applyChange();
        QVERIFY(ended());
        QCOMPARE(calls().applied.size(), 1);
        COMPARE_JSON(calls().applied.first().fields, (Json{{"installed", true}, {"mobility", "fixed"}}));
        QCOMPARE(calls().applied.first().siteId, std::nullopt);
    }

    // An empty text sent to every selected asset would wipe a setting nobody chose a value for.
    void aChoiceWithoutChoicesCannotBeTicked()
    {
        QVERIFY(open(QStringLiteral("edit")));
        const QVariantMap row = rowOf(dialog().settings(), QStringLiteral("driver_id_peripheral"));
        // The row must exist before its flag is read, since a missing row would read as not
        // tickable as well.
        QVERIFY(!row.isEmpty());
        QVERIFY(!row.value(QStringLiteral("tickable")).toBool());
        QVERIFY(rowOf(dialog().settings(), QStringLiteral("mobility")).value(QStringLiteral("tickable")).toBool());
        // Ticks through the state, not through a control, so the refusal has to hold even where no
        // disabled box stands in the way.
        dialog().tickSetting(QStringLiteral("driver_id_peripheral"), true);
        QVERIFY(!dialog().values().contains(QStringLiteral("driver_id_peripheral")));
        QVERIFY(!dialog().dirty());
        dialog().applyChange();
        QVERIFY(calls().applied.isEmpty());

        // Repeated beside a setting that can be ticked: the refused one must not slip into an
        // apply that does go out. The accepted switch was never turned on, so it is sent as false.
        dialog().tickSetting(QStringLiteral("driver_id_peripheral"), true);
        dialog().tickSetting(QStringLiteral("use_server_time"), true);
        dialog().applyChange();
        QVERIFY(ended());
        QCOMPARE(calls().applied.size(), 1);
        QVERIFY(!calls().applied.first().fields.contains("driver_id_peripheral"));
        COMPARE_JSON(calls().applied.first().fields, (Json{{"use_server_time", false}}));
    }

    void categoriesAreReplacedOnlyWhenAsked()
    {
        QVERIFY(open(QStringLiteral("edit")));
        QVERIFY(dialog().categoriesOffered());
        // Chips do nothing until the replacement is ticked.
        dialog().selectCategory(QStringLiteral("2"), true);
        QVERIFY(!dialog().replaceCategories());
        // Another setting is ticked so that an apply really goes out. The absence of
        // "category_ids" in it then shows that the earlier chip was ignored and that the
        // categories stay untouched.
        dialog().tickSetting(QStringLiteral("installed"), true);
        dialog().applyChange();
        QVERIFY(ended());
        QVERIFY(!calls().applied.first().fields.contains("category_ids"));
    }

    void replacingWithNoChipClearsTheCategories()
    {
        QVERIFY(open(QStringLiteral("edit")));
        // Asking for the replacement makes the draft dirty by itself, because replacing with
        // nothing is already a change.
        dialog().tickReplaceCategories(true);
        QVERIFY(dialog().dirty());
        dialog().selectCategory(QStringLiteral("3"), true);
        dialog().selectCategory(QStringLiteral("1"), true);
        dialog().selectCategory(QStringLiteral("3"), false);
        // The chips keep the order of the options and not the order of selection: 3 and 1 were
        // chosen and 3 taken back, which leaves the first chip selected and the third not.
        QVariantList chips = dialog().categories();
        QCOMPARE(chips.size(), 3);
        QVERIFY(chips[0].toMap().value(QStringLiteral("selected")).toBool());
        QVERIFY(!chips[2].toMap().value(QStringLiteral("selected")).toBool());
        dialog().selectCategory(QStringLiteral("1"), false);
        dialog().applyChange();
        QVERIFY(ended());
        // An empty array clears the categories, whereas a missing key leaves them alone. The two
        // must stay distinct.
        COMPARE_JSON(calls().applied.first().fields, (Json{{"category_ids", Json::array()}}));
    }

    void moreThanAHundredCategoriesAreRefused()
    {
        calls().options = everything(assets(2));
        // Adds 98 to the three categories already there, which makes 101, one above the limit.
        for (int i = 4; i <= 101; ++i)
            calls().options.categories.append({QString::number(i), QStringLiteral("C%1").arg(i), std::nullopt});
        QVERIFY(open(QStringLiteral("edit"), assets(2)));
        dialog().tickReplaceCategories(true);
        for (const AssetControlCategory& category : calls().options.categories)
            dialog().selectCategory(category.id, true);
        dialog().applyChange();
        QCOMPARE(dialog().errorText(), QString::fromUtf8(AssetControlBulkDialogState::tooManyCategories));
        QVERIFY(calls().applied.isEmpty());
        // Dropping one brings the selection to exactly 100, which is accepted. It also shows that
        // the refusal did not lock the dialog.
        dialog().selectCategory(QStringLiteral("101"), false);
        dialog().applyChange();
        QVERIFY(ended());
        QCOMPARE(calls().applied.first().fields["category_ids"].size(), std::size_t(100));
    }

    void aFailedApplyLocksOnlyWhenItsOutcomeIsUnsure_data()
    {
        // The rows sort failures by what is known afterwards. A conflict, a 500, a missing reply
        // or a foreign exception locks the dialog; a 403 or 400 is a clear refusal, has an empty
        // lock text and leaves the apply open.
        QTest::addColumn<int>("status"); // 0: no reply; -1: not a failure of asset control
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("lock");
        const QString conflictLine = QString::fromUtf8(AssetControlBulkDialogState::conflictLine);
        const QString unsure = QString::fromUtf8(AssetControlBulkDialogState::unconfirmedLine);
        QTest::newRow("409") << 409 << true << "These asset details changed." << conflictLine;
        QTest::newRow("500") << 500 << false << "The platform failed." << unsure;
        QTest::newRow("no reply") << 0 << false << "No reply." << unsure;
        QTest::newRow("refused before sending")
            << -1 << false << QString::fromUtf8(AssetControlBulkDialogState::applyFailed) << unsure;
        QTest::newRow("403") << 403 << false << "You may not change these assets." << QString();
        QTest::newRow("400") << 400 << false << "Invalid fields for this bulk action." << QString();
    }
    void aFailedApplyLocksOnlyWhenItsOutcomeIsUnsure()
    {
        QFETCH(int, status);
        QFETCH(bool, conflict);
        QFETCH(QString, error);
        QFETCH(QString, lock);
        // A negative status throws a type other than AssetControlException. The dialog then shows
        // its own general text instead of the exception's "not sent", and treats the outcome as
        // unconfirmed.
        if (status < 0)
            calls().applyFailure = std::make_exception_ptr(std::invalid_argument("not sent"));
        else
            calls().applyFailure = std::make_exception_ptr(
                failure(error.toUtf8().constData(), status ? std::optional<int>(status) : std::nullopt, conflict));
        // Deactivating needs no input, so the apply goes out without any choice being made first.
        QVERIFY(open(QStringLiteral("deactivate")));
        dialog().applyChange();
        QVERIFY(applyDone());
        QCOMPARE(dialog().errorText(), error);
        QCOMPARE(dialog().lockText(), lock);
        QCOMPARE(dialog().conflict(), conflict);
        QCOMPARE(dialog().applyEnabled(), lock.isEmpty());
        // A locked dialog sends nothing more; an open one tries again.
        calls().applyFailure = nullptr;
        dialog().applyChange();
        testing::settlePostedWork();
        // The failed attempt was recorded as well, so an open dialog reaches 2 and a locked one
        // stays at 1. The second attempt succeeds, which is why the open dialog has closed.
        QCOMPARE(calls().applied.size(), lock.isEmpty() ? 2 : 1);
        QCOMPARE(dialog().closed(), lock.isEmpty());
    }

    void aStaleRevisionAtTheReadLocksTheApply()
    {
        calls().loadFailure = std::make_exception_ptr(failure("These asset details changed.", 409, true));
        calls().options = everything(assets(3));
        // Uses make() directly, so no session or registrar callback is installed; this path needs
        // neither.
        make(QStringLiteral("activate"), assets(3));
        m_dialog->start(Visibility::active);
        QVERIFY(waitUntil([&] { return !dialog().loading(); }, waitMs));
        // Ready although the read failed: the account checks passed, so the dialog may show its
        // content, which here is the offer to retry. Compare the failed account check, which
        // leaves it not ready.
        QVERIFY(dialog().ready());
        QCOMPARE(dialog().contentKind(), QStringLiteral("retry"));
        QVERIFY(dialog().conflict());
        QVERIFY(!dialog().applyEnabled());
        QCOMPARE(dialog().errorText(), QStringLiteral("These asset details changed."));
    }

    void aChangeAppliedWhileHiddenWaitsForTheReturn()
    {
        calls().holdApply = true;
        QVERIFY(open(QStringLiteral("activate")));
        dialog().applyChange();
        // Waits until the call has really arrived before hiding the dialog; hiding it earlier
        // would test an apply that was never sent.
        QVERIFY(waitUntil([&] { return calls().applyGate.has_value(); }, waitMs));
        dialog().setVisibility(Visibility::hidden);
        QCOMPARE(dialog().statusText(), QStringLiteral("Draft paused while the app is inactive."));
        calls().applyGate->set();
        // The answer arrives while the dialog is hidden, so it is kept as pending. Saving is over,
        // yet the dialog must not end until it is shown again.
        QVERIFY(waitUntil([&] { return dialog().pendingResult().has_value(); }, waitMs));
        QSignalSpy endings(m_dialog.get(), &AssetControlBulkDialogState::ended);
        testing::settlePostedWork();
        QVERIFY(endings.isEmpty());
        QVERIFY(!dialog().saving());

        const int before = calls().verifies;
        dialog().setVisibility(Visibility::active);
        QVERIFY(waitUntil([&] { return !endings.isEmpty(); }, waitMs));
        // Coming back costs exactly one more account check, and the pending result becomes the
        // final one after it.
        QCOMPARE(calls().verifies, before + 1);
        QVERIFY(dialog().result());
        QCOMPARE(dialog().result()->operation, QStringLiteral("activate"));
    }

    void closingWithAnAppliedChangeAsksNothing()
    {
        calls().holdApply = true;
        QVERIFY(open(QStringLiteral("move")));
        // The chosen site makes this a dirty draft, which would normally bring up the discard
        // question. It does not here, because the change has been applied and there is nothing
        // left to discard.
        dialog().chooseSiteAt(0);
        dialog().applyChange();
        QVERIFY(waitUntil([&] { return calls().applyGate.has_value(); }, waitMs));
        dialog().setVisibility(Visibility::hidden);
        calls().applyGate->set();
        QVERIFY(waitUntil([&] { return dialog().pendingResult().has_value(); }, waitMs));
        dialog().cancel();
        QVERIFY(ended());
        QVERIFY(!dialog().discardOpen());
        // Cancelling ends the dialog without handing over the pending result, so an empty result
        // does not prove that nothing was changed.
        QVERIFY(!dialog().result());
    }

    void aDirtyDraftAsksOnceForEveryCloser()
    {
        QVERIFY(open(QStringLiteral("move")));
        QCOMPARE(m_guardRegistrations, 1);
        QVERIFY(m_guard);
        // The readiness check answers at once whether the tab could close without a question: true
        // for the clean draft, false once a site is chosen.
        QVERIFY((*m_readiness)());
        dialog().chooseSiteAt(0);
        QVERIFY(!(*m_readiness)());

        dialog().cancel();
        QVERIFY(waitUntil([&] { return dialog().discardOpen(); }, waitMs));
        // Refusing to discard keeps both the dialog and its draft, so the next closer has to ask
        // again.
        dialog().answerDiscard(false);
        QVERIFY(waitUntil([&] { return !dialog().discardOpen(); }, waitMs));
        QVERIFY(!dialog().closed());

        // The close button and the tab's close at the same moment: one question.
        dialog().cancel();
        Pending<bool> tabClose((*m_guard)());
        QVERIFY(waitUntil([&] { return dialog().discardOpen(); }, waitMs));
        dialog().answerDiscard(true);
        // The one answer settles both closers: the tab's task yields true and the cancelled dialog
        // ends. A second question would leave one of them waiting.
        QVERIFY(tabClose.get(waitMs));
        QVERIFY(ended());
        QVERIFY(!dialog().result());
        QVERIFY(calls().applied.isEmpty());
    }

    void aCleanDraftClosesAtOnce()
    {
        QVERIFY(open(QStringLiteral("edit")));
        // With nothing to discard, the guard yields true without opening the question, so the tab
        // never has to wait for a person.
        Pending<bool> tabClose((*m_guard)());
        QVERIFY(tabClose.get(waitMs));
        QVERIFY(!dialog().discardOpen());
        dialog().cancel();
        QVERIFY(ended());
        QVERIFY(!dialog().result());
    }

    void theWorkspaceStoppingRemovesQuestionAndDialog()
    {
        QVERIFY(open(QStringLiteral("edit")));
        dialog().tickSetting(QStringLiteral("installed"), true);
        Pending<bool> tabClose((*m_guard)());
        QVERIFY(waitUntil([&] { return dialog().discardOpen(); }, waitMs));
        // Unlike cancel(), this does not ask. The checks right below run without returning to the
        // event loop, so the draft and options must be gone by the time the call returns.
        dialog().setVisibility(Visibility::closed);
        QVERIFY(dialog().closed());
        QVERIFY(dialog().values().isEmpty());
        QVERIFY(!dialog().options());
        QVERIFY(ended());
        // The question was removed unanswered, and the tab's waiting close gets false from it. The
        // task must still finish, or its caller would hang.
        QVERIFY(!tabClose.get(waitMs));
        QVERIFY(!dialog().result());
        // Closed: later visibility changes and closers change nothing.
        dialog().setVisibility(Visibility::active);
        Pending<bool> again((*m_guard)());
        // A closed dialog has no draft to protect, so its guard lets the tab go. The load count
        // below shows that becoming active again started no new read.
        QVERIFY(again.get(waitMs));
        QCOMPARE(calls().loads, 1);
    }

    void aLostSessionClosesTheDialogAndTellsTheWorkspace_data()
    {
        QTest::addColumn<bool>("atLoad");
        QTest::newRow("reading the options") << true;
        QTest::newRow("applying") << false;
    }
    void aLostSessionClosesTheDialogAndTellsTheWorkspace()
    {
        QFETCH(bool, atLoad);
        // Sets the session flag and not the conflict flag, so the dialog has to close instead of
        // locking itself with a message.
        const auto lost = std::make_exception_ptr(failure("Your session changed or expired.", 401, false, true));
        if (atLoad)
            calls().loadFailure = lost;
        else
            calls().applyFailure = lost;
        calls().options = everything(assets(3));
        make(QStringLiteral("activate"), assets(3));
        m_dialog->setSessionError([this](std::exception_ptr) { ++m_sessionErrors; });
        QSignalSpy endings(m_dialog.get(), &AssetControlBulkDialogState::ended);
        m_dialog->start(Visibility::active);
        if (!atLoad) {
            // When the apply is to fail, the options must first have been read, as an apply tried
            // before that would not be sent.
            QVERIFY(waitUntil([&] { return dialog().applyEnabled(); }, waitMs));
            dialog().applyChange();
        }
        QVERIFY(waitUntil([&] { return !endings.isEmpty(); }, waitMs));
        // Told exactly once, whichever call found the session lost; a second report would make the
        // workspace handle the same loss again.
        QCOMPARE(m_sessionErrors, 1);
        QVERIFY(!dialog().result());
    }

    void aFailedAccountCheckOffersTryAgainAndReloads()
    {
        calls().loadFailure = std::make_exception_ptr(failure("Asset Control could not load.", 502));
        calls().verifyFailure = std::make_exception_ptr(failure("Could not reach the platform.", 502));
        calls().options = everything(assets(2));
        make(QStringLiteral("activate"), assets(2));
        // The first check passes, the read fails, the check after it fails.
        calls().failingVerifies = {2};
        m_dialog->start(Visibility::active);
        QVERIFY(waitUntil([&] { return !dialog().loading(); }, waitMs));
        QVERIFY(!dialog().ready());
        // Both the read and the check failed, and it is the check's text that shows. The dialog is
        // not ready, since its content waits for a confirmed account.
        QCOMPARE(dialog().statusText(), QStringLiteral("Could not reach the platform."));
        QVERIFY(dialog().revealRetryShown());

        calls().loadFailure = nullptr;
        dialog().retryReveal();
        QVERIFY(waitUntil([&] { return dialog().ready() && !dialog().loading(); }, waitMs));
        // The retry reads the options anew instead of reusing the failed attempt, so the count
        // includes both reads.
        QCOMPARE(calls().loads, 2);
        QVERIFY(dialog().applyEnabled());
    }
};

// Hands the test out as a plain QObject, because its class is defined in this .cpp alone. The moc
// file included at the end belongs to that class.
std::unique_ptr<QObject> makeAssetControlBulkDialogTest()
{
    return std::make_unique<TestAssetControlBulkDialog>();
}

} // namespace vantorel

#include "test_asset_control_bulk_dialog.moc"
