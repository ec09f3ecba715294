// The records dialog over a workspace on the simulator: it shows the records only after an
// account check while the tab is shown, hides them with the tab and closes for a lost session.

#include "../asset_control/asset_control_workspace_fixture.h"

#include "asset_control/ui/asset_control_records_dialog_state.h"
#include "support/test_classes.h"

#include <QTest>

#include <memory>

namespace vantorel {

// Every test gets a new dialog state attached to the fixture's workspace, with the id of the first
// listed asset. The tests drive the dialog and the tab's visibility, then read the dialog's state
// directly, with no QML involved.
class AssetRecordsDialogTest : public testing::AssetControlWorkspaceFixture
{
    Q_OBJECT

    std::unique_ptr<AssetControlRecordsDialogState> m_dialog;
    // Addresses the dialog asked to have opened, in order. Cleared before each test, so an empty
    // list proves that nothing was opened.
    QStringList m_opened;
    QString m_assetId;

    AssetControlRecordsDialogState& dialog() { return *m_dialog; }

    // Takes the list by pointer and the address by value, so the coroutine frame depends on
    // neither the caller's lambda nor its arguments. A QCoro task starts running when called, so
    // the address is noted before the caller gets the task back.
    static QCoro::Task<> noted(QStringList* opened, QString address)
    {
        opened->append(address);
        co_return;
    }

    void waitRevealed()
    {
        // No check running is also the state before a check starts, so the end of the wait proves
        // nothing by itself; the line after it tells a passed check from one that never began.
        QVERIFY(testing::waitUntil([&] { return !dialog().verifying(); }, testing::waitMs));
        QVERIFY(dialog().revealed());
        QCOMPARE(dialog().bodyText(), QString());
    }

private slots:
    void initTestCase() { setUpRig(); }

    void init()
    {
        setUpTest();
        open();
        QVERIFY(ws().page() && !ws().page()->items.isEmpty());
        m_assetId = ws().page()->items.first().id;
        m_opened.clear();
        m_dialog = std::make_unique<AssetControlRecordsDialogState>();
        m_dialog->attach(&ws(), [this](QString address) { return noted(&m_opened, std::move(address)); });
    }

    void cleanup()
    {
        // The dialog holds a pointer to the workspace, so it goes before the fixture takes the
        // test's workspace down.
        m_dialog.reset();
        tearDownTest();
    }

    void opensOnTheAskedRecords_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("kind");
        // An empty section has to land on the same kind as an explicit "changes".
        QTest::newRow("no section") << QString() << "changes";
        QTest::newRow("changes") << "changes"
                                 << "changes";
        QTest::newRow("the device log") << "device"
                                        << "deviceLog";
    }

    void opensOnTheAskedRecords()
    {
        QFETCH(QString, section);
        QFETCH(QString, kind);
        dialog().openFor(m_assetId, section);
        QVERIFY(dialog().isOpen());
        QVERIFY(ws().dialogOpen());
        waitRevealed();
        QCOMPARE(dialog().recordKind(), kind);
        QCOMPARE(dialog().assetId(), m_assetId);
        const AssetControlAsset& asset = ws().page()->items.first();
        QCOMPARE(dialog().clientId(), asset.clientId.value_or(QString()));
        QCOMPARE(dialog().shortSubtitle(), asset.reference.isEmpty() ? asset.name : asset.reference);
        QVERIFY(dialog().subtitle().startsWith(dialog().shortSubtitle()));
    }

    void anAssetNotLoadedOpensNothing()
    {
        // The id is not among the workspace's listed assets, so the dialog stays closed instead of
        // opening on nothing.
        dialog().openFor(QStringLiteral("999999999"));
        QVERIFY(!dialog().isOpen());
    }

    void hiddenWhileTheTabIsHidden()
    {
        ws().setTabVisible(false);
        testing::settlePostedWork();
        dialog().openFor(m_assetId);
        QVERIFY(dialog().isOpen());
        // Opening under a hidden tab starts no account check: the dialog is open, but neither
        // verifying nor revealed until the tab shows.
        QVERIFY(!dialog().verifying());
        QVERIFY(!dialog().revealed());
        QCOMPARE(dialog().bodyText(), QStringLiteral("Asset records are hidden while this tab is inactive."));
        ws().setTabVisible(true);
        QVERIFY(testing::waitUntil([&] { return dialog().revealed(); }, testing::waitMs));
        QVERIFY(dialog().isOpen());
    }

    void hidingTheTabTakesTheRecordsAway()
    {
        dialog().openFor(m_assetId, QStringLiteral("device"));
        waitRevealed();
        ws().setTabVisible(false);
        testing::settlePostedWork();
        QVERIFY(!dialog().revealed());
        QVERIFY(!dialog().verifying());
        QCOMPARE(dialog().bodyText(), QStringLiteral("Asset records are hidden while this tab is inactive."));
        // Showing the tab checks the account again before the records come back.
        ws().setTabVisible(true);
        // Straight after the tab shows, the check may not have begun, and waitRevealed() would
        // then stop waiting at once. Waiting for either state first closes that gap.
        QVERIFY(testing::waitUntil([&] { return dialog().revealed() || dialog().verifying(); }, testing::waitMs));
        waitRevealed();
        // The chosen kind outlives the hiding: the dialog comes back on the device log, not on the
        // default changes.
        QCOMPARE(dialog().recordKind(), QStringLiteral("deviceLog"));
    }

    void aLostSessionClosesTheDialog()
    {
        dialog().openFor(m_assetId);
        waitRevealed();
        // The rig is set up once for the whole class, so the signed-in value is kept here and put
        // back at the end for the tests that follow.
        const std::optional<QString> signedIn = rig().session().value;
        rig().session().value = std::nullopt;
        // The next account check, on the tab's return, finds the session gone.
        ws().setTabVisible(false);
        testing::settlePostedWork();
        ws().setTabVisible(true);
        QVERIFY(testing::waitUntil([&] { return !dialog().isOpen(); }, testing::waitMs));
        QVERIFY(!dialog().revealed());
        QVERIFY(!ws().dialogOpen());
        QVERIFY(m_opened.isEmpty());
        rig().session().value = signedIn;
    }

    void suspendingTheWorkspaceClosesTheDialog()
    {
        dialog().openFor(m_assetId);
        waitRevealed();
        ws().suspend();
        testing::settlePostedWork();
        QVERIFY(!dialog().isOpen());
        // Nothing reopens it.
        ws().setTabVisible(false);
        ws().setTabVisible(true);
        testing::settlePostedWork();
        QVERIFY(!dialog().isOpen());
    }

    void theWebPageClosesTheDialogFirst()
    {
        dialog().openFor(m_assetId);
        waitRevealed();
        // Starts as true, so the test also fails if the callback never runs.
        bool openWhenAsked = true;
        // Attaching again swaps the opener for one that looks at the dialog at the moment the
        // address is handed over, which a check after openWeb() could not tell.
        m_dialog->attach(&ws(), [this, &openWhenAsked](QString address) {
            openWhenAsked = dialog().isOpen();
            return noted(&m_opened, std::move(address));
        });
        dialog().openWeb();
        QCOMPARE(m_opened, QStringList{QStringLiteral("/asset-control-2/?asset_id=") + m_assetId});
        QVERIFY(!openWhenAsked);
        QVERIFY(!dialog().isOpen());
        QVERIFY(!ws().dialogOpen());
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::AssetRecordsDialogTest);
#include "test_asset_records_dialog.moc"
