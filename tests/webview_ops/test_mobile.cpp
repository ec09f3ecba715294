/*
 * Checks the phone layout: the stored bottom navigation choice, the tab switcher and the menu.
 * SlowStore and TestSheets stand in for the secure store and the sheets, and their slow operations
 * finish only when the test advances the fake clock by a second. Between a call and that step a
 * test can therefore look at the state while a write or a sheet is still pending. For the sheets a
 * test sets f.services.mobileSheets before f.start() and then reads what the shell passed to them.
 */
#include "ops_fixture.h"
#include "ops_test_registry.h"

#include "platform/secure_store.h"
#include "webview/mobile_bottom_navigation_preference.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using testing::at;
using testing::OpsFixture;

namespace {

// Writes take a second of the fake clock each; it notes how many ran at once.
class SlowStore : public SecureStore
{
public:
    // Only a reference to the clock is kept, so the clock must be declared before the store.
    explicit SlowStore(FakeClock& clock)
        : m_clock(clock)
    { }

    // Answers without waiting for the clock, so a restored value is there without a clock step. A
    // missing key gives an empty optional, not an empty string.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value;
        if (values.contains(key))
            value = values.value(key);
        co_return value;
    }
    // The key and value are taken by value because the coroutine still needs them after it has
    // been suspended. The running count goes up before the wait, so two overlapping writes would
    // leave maxRunning at 2.
    QCoro::Task<> write(QString key, QString value) override
    {
        ++running;
        maxRunning = std::max(maxRunning, running);
        QCoro::Task<> waiting = m_clock.sleep(std::chrono::seconds(1));
        co_await std::move(waiting);
        --running;
        // The refusal comes after the wait, once the write no longer counts as running. The flag
        // is cleared first, so just one write fails, and its value reaches neither values nor
        // written.
        if (failNext) {
            failNext = false;
            throw std::runtime_error("store refused");
        }
        values.insert(key, value);
        written.append(value);
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }

    QHash<QString, QString> values;
    QStringList written;
    int running = 0;
    int maxRunning = 0;
    bool failNext = false;

private:
    FakeClock& m_clock;
};

// The phone layout's sheets, answered by the test after a second of the fake clock.
class TestSheets : public MobileWorkspaceSheets
{
public:
    explicit TestSheets(FakeClock& clock)
        : m_clock(clock)
    { }

    // The switcher is recorded before the wait, so a test can inspect it while the sheet is still
    // open. The answer is read after the wait; an empty optional means closed without a choice.
    QCoro::Task<std::optional<QString>> showTabs(MobileTabSwitcher switcher) override
    {
        switchers.append(switcher);
        QCoro::Task<> waiting = m_clock.sleep(std::chrono::seconds(1));
        co_await std::move(waiting);
        std::optional<QString> chosen = tabChoice;
        co_return chosen;
    }
    // The list holds a shared pointer and keeps the request alive. Whether the shell has let go of
    // it must therefore be asked of mobileMenuRequest(), not judged from this list.
    QCoro::Task<std::optional<QUrl>> showMenu(std::shared_ptr<const MobileMenuRequest> request) override
    {
        menus.append(request);
        QCoro::Task<> waiting = m_clock.sleep(std::chrono::seconds(1));
        co_await std::move(waiting);
        std::optional<QUrl> chosen = pageChoice;
        co_return chosen;
    }

    QList<MobileTabSwitcher> switchers;
    QList<std::shared_ptr<const MobileMenuRequest>> menus;
    std::optional<QString> tabChoice;
    std::optional<QUrl> pageChoice;

private:
    FakeClock& m_clock;
};

} // namespace

class MobileWorkspaceTest : public QObject
{
    Q_OBJECT

private slots:
    // Four calls give four changes, which also shows that the preference starts switched on. The
    // signals and the new value are there at once, while the writes are still waiting for the
    // clock.
    void bottomNavigationWritesOneAfterAnother()
    {
        FakeClock clock;
        SlowStore store(clock);
        MobileBottomNavigationPreference preference(&store);
        QSignalSpy changes(&preference, &MobileBottomNavigationPreference::enabledChanged);
        preference.setEnabled(false);
        preference.setEnabled(true);
        preference.setEnabled(false);
        preference.setEnabled(true);
        QCOMPARE(changes.count(), 4);
        QVERIFY(preference.isEnabled());
        // Each step completes one write and lets the next begin, so four writes take four seconds.
        // Started together, they would have pushed maxRunning to 4.
        for (int i = 0; i < 4; ++i)
            clock.advance(std::chrono::seconds(1));
        QCOMPARE(store.maxRunning, 1);
        QCOMPARE(store.written, (QStringList{"false", "true", "false", "true"}));
        QCOMPARE(store.values.value(MobileBottomNavigationPreference::storeKey), QStringLiteral("true"));
    }

    // The first write is refused after one second and the second is stored after the next, so the
    // single "false" in written comes from the second call. A thrown error must not stop the
    // queue, and the chosen value stays in force.
    void aFailedWriteIsSilentAndTheNextOneRuns()
    {
        FakeClock clock;
        SlowStore store(clock);
        MobileBottomNavigationPreference preference(&store);
        store.failNext = true;
        preference.setEnabled(false);
        preference.setEnabled(false);
        clock.advance(std::chrono::seconds(1));
        clock.advance(std::chrono::seconds(1));
        QVERIFY(!preference.isEnabled());
        QCOMPARE(store.written, QStringList{"false"});
    }

    void theStoredChoiceIsReadBackUnlessOneWasMade_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("chooseFirst");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("stored off") << "false" << false << false;
        QTest::newRow("stored on") << "true" << false << true;
        // An empty string in this column means that no key is put into the store.
        QTest::newRow("nothing stored: on") << "" << false << true;
        QTest::newRow("a choice made before the read wins") << "false" << true << true;
    }
    void theStoredChoiceIsReadBackUnlessOneWasMade()
    {
        QFETCH(QString, stored);
        QFETCH(bool, chooseFirst);
        QFETCH(bool, enabled);
        FakeClock clock;
        SlowStore store(clock);
        if (!stored.isEmpty())
            store.values.insert(MobileBottomNavigationPreference::storeKey, stored);
        MobileBottomNavigationPreference preference(&store);
        // This choice equals the default, yet it still counts as made. The clock never moves here,
        // so the store still holds "false" when restore() reads it, and the choice must win over
        // that value.
        if (chooseFirst)
            preference.setEnabled(true);
        preference.restore();
        QCOMPARE(preference.isEnabled(), enabled);
    }

    // Splitting is offered from 840 upwards with that width included, so 839 offers nothing. With
    // two panes already open, merging takes its place.
    void theSwitcherOffersSplittingOrMerging_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("twoPanes");
        QTest::addColumn<bool>("canSplit");
        QTest::addColumn<bool>("merge");
        QTest::newRow("900 wide, one pane: split") << 900.0 << false << true << false;
        QTest::newRow("900 wide, two panes: merge") << 900.0 << true << false << true;
        QTest::newRow("839 wide, one pane: neither") << 839.0 << false << false << false;
        QTest::newRow("840 wide, one pane: split") << 840.0 << false << true << false;
    }
    void theSwitcherOffersSplittingOrMerging()
    {
        QFETCH(double, width);
        QFETCH(bool, twoPanes);
        QFETCH(bool, canSplit);
        QFETCH(bool, merge);
        OpsFixture f;
        TestSheets sheets(f.clock);
        f.services.mobileSheets = &sheets;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        if (twoPanes)
            QVERIFY(f.shell->splitTab(QStringLiteral("1"), WorkspaceSplitEdge::Right));
        // The width has to be set before the sheet is shown, because the switcher is handed over
        // by value and would not follow a later change.
        f.shell->setViewportWidth(width);
        f.shell->showMobileTabs();
        QCOMPARE(sheets.switchers.size(), 1);
        const MobileTabSwitcher& shown = sheets.switchers.first();
        QCOMPARE(shown.canSplit, canSplit);
        QCOMPARE(shown.hasSplit, twoPanes);
        QCOMPARE(shown.offersMergePanes, merge);
        QCOMPARE(shown.selectedId, QStringLiteral("1"));
        // Tab "0" is there from the start and openLoaded() added tab "1"; splitting moves a tab to
        // another pane and does not add one.
        QCOMPARE(shown.tabs.size(), 2);
        // Lets the waiting sheet finish while the sheets object still exists, because it reads
        // tabChoice when it wakes.
        f.clock.advance(std::chrono::seconds(1));
    }

    void aTabChosenInTheSwitcherIsSelected_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("selected");
        QTest::newRow("a tab chosen") << "0"
                                      << "0";
        QTest::newRow("closed without a choice") << ""
                                                 << "1";
        // No tab has this id, so the answer is ignored and tab "1" stays selected, just as when no
        // choice is made.
        QTest::newRow("a tab that closed meanwhile") << "404"
                                                     << "1";
    }
    void aTabChosenInTheSwitcherIsSelected()
    {
        QFETCH(QString, choice);
        QFETCH(QString, selected);
        OpsFixture f;
        TestSheets sheets(f.clock);
        f.services.mobileSheets = &sheets;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        if (!choice.isEmpty())
            sheets.tabChoice = choice;
        f.shell->showMobileTabs();
        f.clock.advance(std::chrono::seconds(1));
        QCOMPARE(f.selected(), selected);
    }

    // The second call comes while the first sheet is still open and does nothing. Once the sheet
    // has answered, the request is gone and the next call opens a menu again, which brings the
    // count to 2.
    void theMenuOpensOnceAndLeavesNoRequestBehind()
    {
        OpsFixture f;
        TestSheets sheets(f.clock);
        f.services.mobileSheets = &sheets;
        WebviewShellConfig config;
        config.initialNavigationCatalog = Json::parse(R"({"apps": []})");
        f.start(config);
        f.shell->showMobileMenu();
        f.shell->showMobileMenu();
        QCOMPARE(sheets.menus.size(), 1);
        QVERIFY(f.shell->mobileMenuRequest());
        QVERIFY(f.shell->mobileMenuRequest()->profile.isPrimary());
        const int tabs = f.shell->openTabCount();
        f.clock.advance(std::chrono::seconds(1)); // closed by the barrier: no page
        QVERIFY(!f.shell->mobileMenuRequest());
        QCOMPARE(f.shell->openTabCount(), tabs);
        f.shell->showMobileMenu();
        QCOMPARE(sheets.menus.size(), 2);
        f.clock.advance(std::chrono::seconds(1));
    }

    // With workspaceActive off the shell neither asks for the sheet nor makes a request, so there
    // is nothing to wait for and the clock is not moved.
    void noMenuOutOfFrontOrForAnEndedSession()
    {
        OpsFixture f;
        TestSheets sheets(f.clock);
        f.services.mobileSheets = &sheets;
        WebviewShellConfig config;
        config.workspaceActive = false;
        f.start(config);
        f.shell->showMobileMenu();
        QCOMPARE(sheets.menus.size(), 0);
        QVERIFY(!f.shell->mobileMenuRequest());
    }
};

static testing::RegisterOpsTest<MobileWorkspaceTest> registerMobile;

} // namespace vantorel

#include "test_mobile.moc"
