// The history panel over a workspace on the simulator: pages of changes and device records, the
// filters and dates they are asked with, and what stops or refuses a load.

#include "../asset_control/asset_control_workspace_fixture.h"

#include "asset_control/ui/asset_control_history_panel_state.h"
#include "support/test_classes.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace vantorel {

namespace {

// Builds the path that requests are matched by: the tests count requests, read queries, and set
// faults and canned answers under it. A spelling that differs from the panel's own, such as a lost
// closing slash, would leave a fault unused and a count unchanged.
QString historyPanelPath(const QString& assetId, const char* section)
{
    return testing::assetPath(assetId) + QLatin1String(section) + QLatin1Char('/');
}

// Keeps the panel's order and any repeated id, so a caller can check the order and find duplicates
// by comparing with a set.
QStringList historyPanelChangeIds(const AssetControlHistoryPanelState& panel)
{
    QStringList ids;
    for (const AssetControlChange& change : panel.loadedChanges())
        ids.append(change.id);
    return ids;
}

} // namespace

// Drives a real history panel against the fixture's workspace and simulator. init() picks the
// asset and its client afresh, openPanel() builds the panel from them, and a test then acts on the
// panel and waits with more() or waitLoaded() before it checks. Actions that start a load return
// before the answer is in, so a check made without a wait would see the old state or an empty one.
class AssetHistoryPanelTest : public testing::AssetControlWorkspaceFixture
{
    Q_OBJECT

    std::unique_ptr<AssetControlHistoryPanelState> m_panel;
    QString m_assetId;
    QString m_clientId;

    // Dereferences m_panel, which is null until openPanel() has run, so a test has to open the
    // panel before anything else touches it.
    AssetControlHistoryPanelState& panel() { return *m_panel; }

    QString changesPath() const { return historyPanelPath(m_assetId, "changes"); }
    QString devicePath() const { return historyPanelPath(m_assetId, "device-log"); }
    // Reads the latest request to the path. If there was none, a default request stands in, so a
    // check that an item is absent means something only once a request is known to have gone out.
    QUrlQuery sentTo(const QString& path) { return rig().lastRequest(path).value_or(sim::SimRequest()).query; }

    bool idle() { return !panel().pageLoading() && !panel().moreLoading(); }

    /// A panel of `kind` on the first listed asset, shown, with its first page in.
    void openPanel(const QString& kind, const QString& clientId = QString())
    {
        // Kind, workspace, asset and client are in place before the panel is made active, so the
        // first load is asked with all of them.
        m_panel = std::make_unique<AssetControlHistoryPanelState>();
        m_panel->setKind(kind);
        m_panel->setWorkspace(&ws());
        m_panel->setAssetId(m_assetId);
        // Only a null string falls back to the asset's own client; an empty but non-null one would
        // be passed on as it is.
        m_panel->setClientId(clientId.isNull() ? m_clientId : clientId);
        m_panel->setScreenActive(true);
        // An error ends the wait as well as a page does, so a test that expects a refusal can use
        // this helper too. A QVERIFY that fails here leaves only the helper, and the calling test
        // goes on with its next line.
        QVERIFY(
            testing::waitUntil([&] { return panel().loaded() || !panel().errorText().isEmpty(); }, testing::waitMs));
    }

    void more()
    {
        // The loading flag must be up as soon as the call returns, so this helper suits only a
        // panel that accepts a further page. It waits for the end of the request, not for success:
        // a refused page ends it too.
        panel().more();
        QVERIFY(panel().moreLoading());
        QVERIFY(testing::waitUntil([&] { return idle(); }, testing::waitMs));
    }

    // Waits for a load that has already begun. The idle check matters because a page or an error
    // from before may still be there while the new request runs. When load() sends nothing, as on
    // a blocked panel, the standing error text ends the wait at once.
    void waitLoaded()
    {
        QVERIFY(testing::waitUntil([&] { return idle() && (panel().loaded() || !panel().errorText().isEmpty()); },
                                   testing::waitMs));
    }

private slots:
    void initTestCase() { setUpRig(); }

    void init()
    {
        setUpTest();
        open();
        // The tests take their asset from the first listed row, so an empty list stops here; Qt
        // Test skips the test function when init() fails.
        QVERIFY(ws().page() && !ws().page()->items.isEmpty());
        const AssetControlAsset& asset = ws().page()->items.first();
        m_assetId = asset.id;
        m_clientId = asset.clientId.value_or(QString());
        // The panel refuses pages whose client differs from the one it was given, so an asset
        // without a client could not serve these tests.
        QVERIFY(!m_clientId.isEmpty());
    }

    void cleanup()
    {
        // The panel was given a pointer to the workspace, so it has to go before the fixture is
        // torn down.
        m_panel.reset();
        tearDownTest();
    }

    void changesLoadPageByPage()
    {
        openPanel(QStringLiteral("changes"));
        QCOMPARE(panel().loadedChanges().size(), 25);
        QCOMPARE(panel().countText(), QStringLiteral("25 changes loaded · Latest first"));
        QCOMPARE(panel().timeZoneText(), QStringLiteral("Dates use UTC · Timestamps shown in your local time"));
        QVERIFY(panel().hasMore());
        QVERIFY(panel().startedText().startsWith(QStringLiteral("Change recording started ")));
        more();
        more();
        // The simulator holds 60 changes for the asset and a page takes 25, so the three pages
        // bring 25, 25 and 10, and the short last one leaves nothing more to ask for.
        QCOMPARE(panel().loadedChanges().size(), 60);
        QCOMPARE(sentTo(changesPath()).queryItemValue(QStringLiteral("page")), QStringLiteral("3"));
        QVERIFY(!panel().hasMore());
        const QStringList ids = historyPanelChangeIds(panel());
        // Sixty different ids among sixty rows show that no page repeated a change of an earlier
        // one; the first and last ids then show that the pages were joined in order.
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 60);
        QCOMPARE(ids.first(), QStringLiteral("chg-%1-0").arg(m_assetId));
        QCOMPARE(ids.last(), QStringLiteral("chg-%1-59").arg(m_assetId));
        QCOMPARE(panel().changesModel()->rowCount(), 60);
    }

    void furtherPagesKeepTheFirstPagesFilter()
    {
        openPanel(QStringLiteral("changes"));
        // Choosing a chip value starts a load by itself, whereas the text given to setWho() waits
        // for load().
        panel().chooseFilter(QStringLiteral("Author"), QStringLiteral("people"));
        waitLoaded();
        QCOMPARE(panel().loadedChanges().size(), 25);
        // Typed but not applied: the next page still asks for every person.
        panel().setWho(QStringLiteral("Sam"));
        more();
        // People made 40 of the 60 changes, so the second page adds 15 to the first 25. Had the
        // typed name gone out with it, the pages would come from two different lists.
        QCOMPARE(panel().loadedChanges().size(), 40);
        const QUrlQuery sent = sentTo(changesPath());
        QCOMPARE(sent.queryItemValue(QStringLiteral("kind")), QStringLiteral("people"));
        QVERIFY(!sent.hasQueryItem(QStringLiteral("who")));
        for (const AssetControlChange& change : panel().loadedChanges())
            QCOMPARE(change.actorKindLabel, QStringLiteral("Person"));
        panel().load();
        waitLoaded();
        QCOMPARE(sentTo(changesPath()).queryItemValue(QStringLiteral("who")), QStringLiteral("Sam"));
        // Sam has 20 of those 40 changes, which fit on one page, so the count is complete without
        // more().
        QCOMPARE(panel().loadedChanges().size(), 20);
    }

    // Each row sets one filter and leaves the other cells empty, which makes the test skip those
    // steps. sentName and sentValue give the one query item to look for. The counts all stay below
    // the page size of 25, so the first page holds every match and its size proves the filter.
    void changeFilters_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QString>("sentValue");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("chipText");
        const QString none;
        QTest::newRow("system authors") << "Author"
                                        << "system" << none << none << none << "kind"
                                        << "system" << 20 << "Author: System";
        QTest::newRow("one field") << "Field"
                                   << "site" << none << none << none << "field"
                                   << "site" << 15 << "Field: Site";
        // The spaces around the name must be gone from the query. The name is not part of the
        // Author chip, which shows the kind of author and so stays on All.
        QTest::newRow("an author's name, trimmed") << none << none << "  dana " << none << none << "who"
                                                   << "dana" << 20 << "Author: All";
        // From 1 to 4 March is four calendar days. The row after it ends 34 days after its start,
        // across the 29 days of February 2024, and so covers 35 calendar days.
        QTest::newRow("four days") << none << none << none << "2024-03-01"
                                   << "2024-03-04"
                                   << "date_from"
                                   << "2024-03-01" << 3 << "Author: All";
        // The change history has no 31-day limit.
        QTest::newRow("thirty-four days") << none << none << none << "2024-01-30"
                                          << "2024-03-04"
                                          << "date_to"
                                          << "2024-03-04" << 24 << "Author: All";
    }

    void changeFilters()
    {
        QFETCH(QString, chip);
        QFETCH(QString, value);
        QFETCH(QString, who);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, sentName);
        QFETCH(QString, sentValue);
        QFETCH(int, count);
        QFETCH(QString, chipText);
        openPanel(QStringLiteral("changes"));
        if (!chip.isEmpty())
            panel().chooseFilter(chip, value);
        if (!who.isEmpty()) {
            // setWho() only stores the text; load() sends it. The chip and the dates need no such
            // call.
            panel().setWho(who);
            panel().load();
        }
        if (!from.isEmpty()) {
            panel().takeDates(from, to);
            QCOMPARE(panel().datesLabel(), from + QStringLiteral(" – ") + to);
        }
        // One wait serves whichever action the row took. It relies on that action having raised
        // the loading flag already, since the unfiltered page from openPanel() would otherwise
        // satisfy it.
        waitLoaded();
        QCOMPARE(panel().errorText(), QString());
        QCOMPARE(sentTo(changesPath()).queryItemValue(sentName), sentValue);
        QCOMPARE(panel().loadedChanges().size(), count);
        QCOMPARE(panel().chips().size(), 3);
        QString shown;
        for (const QVariant& entry : panel().chips()) {
            const QVariantMap map = entry.toMap();
            // Rows that choose no chip look at Author, to show that a name or a date range leaves
            // it alone. If no chip has the name, the text stays empty and the comparison fails.
            if (map.value(QStringLiteral("name")).toString() == (chip.isEmpty() ? QStringLiteral("Author") : chip))
                shown = map.value(QStringLiteral("text")).toString();
        }
        QCOMPARE(shown, chipText);
    }

    // The limit counts both end dates. From 3 February to 4 March 2024 is 27 days of February and
    // 4 of March, 31 in all, and is accepted; starting on 2 February makes 32 and is refused. The
    // records column is the size of the first page, which stops at 50.
    void deviceRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("records");
        QTest::newRow("thirty days after the start") << "2024-02-03"
                                                     << "2024-03-04" << true << 50;
        // One every 30 minutes.
        QTest::newRow("one day") << "2024-03-03"
                                 << "2024-03-03" << true << 48;
        QTest::newRow("thirty-one days after the start") << "2024-02-02"
                                                         << "2024-03-04" << false << 0;
        QTest::newRow("a year") << "2023-03-04"
                                << "2024-03-04" << false << 0;
    }

    void deviceRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, accepted);
        QFETCH(int, records);
        openPanel(QStringLiteral("deviceLog"));
        QCOMPARE(panel().loadedRecords().size(), 50);
        const QString firstRecord = panel().loadedRecords().first().id;
        // With a second page in, the two outcomes can be told apart: a refused range keeps all 100
        // records, while an accepted one starts again from a first page.
        more();
        QCOMPARE(panel().loadedRecords().size(), 100);
        // Counted after both pages, so any rise from here on comes from takeDates().
        const int asked = rig().requests(devicePath());
        QSignalSpy failed(&panel(), &AssetControlHistoryPanelState::failed);
        panel().takeDates(from, to);
        if (!accepted) {
            QCOMPARE(panel().errorText(), QStringLiteral("Choose up to 31 calendar days."));
            QCOMPARE(panel().datesLabel(), QStringLiteral("All dates"));
            QCOMPARE(panel().loadedRecords().size(), 100);
            QCOMPARE(panel().loadedRecords().first().id, firstRecord);
            // The old records stay on show, but no page can be added to them while the error
            // stands.
            QVERIFY(!panel().moreEnabled());
            // Queued work gets its turn first, so a request that was merely posted would still
            // show up in the count.
            testing::settlePostedWork();
            QCOMPARE(rig().requests(devicePath()), asked);
            QCOMPARE(failed.size(), 0);
            return;
        }
        waitLoaded();
        QCOMPARE(panel().errorText(), QString());
        QCOMPARE(rig().requests(devicePath()), asked + 1);
        const QUrlQuery sent = sentTo(devicePath());
        QCOMPARE(sent.queryItemValue(QStringLiteral("date_from")), from);
        QCOMPARE(sent.queryItemValue(QStringLiteral("date_to")), to);
        // A cursor belongs to the list it came from, so the new range must be asked for from its
        // start.
        QVERIFY(!sent.hasQueryItem(QStringLiteral("cursor")));
        QCOMPARE(panel().loadedRecords().size(), records);
        // A full page of 50 has more behind it; the 48 records of a single day fit on one page.
        QCOMPARE(panel().hasMore(), records == 50);
        QCOMPARE(panel().datesLabel(), from + QStringLiteral(" – ") + to);
    }

    void deviceLogColumns()
    {
        openPanel(QStringLiteral("deviceLog"));
        QCOMPARE(*panel().visibleColumns(), QSet<QString>({"event", "speed", "ignition"}));
        AssetControlDeviceLogTable& table = *panel().deviceTableModel();
        // Three chosen columns and the Recorded column, which is in front and is not part of the
        // chosen set.
        QCOMPARE(table.columnCount(), 4);
        QCOMPARE(table.headingAt(0), QStringLiteral("Recorded"));
        QCOMPARE(table.headingAt(2), QStringLiteral("Speed"));
        // The display value wins over the raw number.
        QVERIFY(table.cell(1, 2).endsWith(QStringLiteral(" km/h")));
        QCOMPARE(table.keyAt(0, 2),
                 QStringLiteral("asset-control-device-value-") + panel().loadedRecords().first().id
                     + QStringLiteral("-speed"));
        // The given list replaces the chosen columns and does not add to them, so Recorded and
        // Odometer are all that remain.
        panel().applyColumns({QStringLiteral("odometer")});
        QCOMPARE(table.columnCount(), 2);
        QCOMPARE(table.headingAt(1), QStringLiteral("Odometer"));
        // The choice outlives a refresh and a further page.
        panel().load();
        waitLoaded();
        more();
        QCOMPARE(table.rowCount(), 100);
        QCOMPARE(table.columnCount(), 2);
        QCOMPARE(table.cell(0, 1), QStringLiteral("Not recorded"));
        // Another kind starts with the defaults again.
        panel().setKind(QStringLiteral("changes"));
        // Lets the switch to changes take effect before the panel is switched back, so that it
        // really passes through the other kind.
        testing::settlePostedWork();
        panel().setKind(QStringLiteral("deviceLog"));
        waitLoaded();
        QCOMPARE(*panel().visibleColumns(), QSet<QString>({"event", "speed", "ignition"}));
    }

    // Offsets are taken from the last loaded record. The list runs from newest to oldest in steps
    // of 30 minutes, so -30 is the next time due. An equal time is accepted if the id is new; a
    // known id is refused even at a fitting time, and so is a later time even with a new id.
    void furtherDevicePageMustFollowTheLoadedOnes_data()
    {
        QTest::addColumn<int>("idAfterLast");
        QTest::addColumn<int>("minutesAfterLast");
        QTest::addColumn<bool>("fits");
        QTest::newRow("the record after the loaded ones") << 1 << -30 << true;
        QTest::newRow("a record as old as the last loaded") << 2 << 0 << true;
        QTest::newRow("the last loaded record again") << 0 << -30 << false;
        QTest::newRow("a record newer than the last loaded") << 1000 << 30 << false;
    }

    void furtherDevicePageMustFollowTheLoadedOnes()
    {
        QFETCH(int, idAfterLast);
        QFETCH(int, minutesAfterLast);
        QFETCH(bool, fits);
        openPanel(QStringLiteral("deviceLog"));
        const AssetControlDeviceLogPage& loaded = *panel().devicePage();
        // This refers to the panel's own data, which more() will change, so the id and time needed
        // later are worked out as strings beforehand.
        const AssetControlDeviceLogRecord& last = panel().loadedRecords().last();
        const QString id = QString::number(last.id.toLongLong() + idAfterLast);
        // With -30 this adds -1800 seconds. The time is written in UTC, so the text does not
        // depend on the zone of the machine.
        const QString at = last.recordedAt->addSecs(60 * minutesAfterLast).toUTC().toString(Qt::ISODate);
        QString columns;
        for (const AssetControlDeviceLogColumn& column : loaded.columns)
            columns += QStringLiteral(R"(%1{"key": "%2", "label": "%3", "type": "%4", "default_visible": false})")
                           .arg(columns.isEmpty() ? "" : ",", column.key, column.label, column.type);
        // The answer repeats the asset, client, time zone, columns and source details of the
        // loaded page, so the single record is all that can make it unfit. The values go in with
        // one arg() call, which does not look for place markers inside text it has just inserted.
        const QString rest =
            QStringLiteral(R"("asset_id": "%1", "client_id": "%2", "timezone": "%3", "has_more": false,)"
                           R"( "columns": [%4], "source": {"ordering": "recorded_at_desc",)"
                           R"( "corrections": "canonical_map_neighbours", "live_mode": "manual", "backend": "%5"%6},)"
                           R"( "items": [{"id": "%7", "recorded_at": "%8", "values": {"event": "Heartbeat"}}],)"
                           R"( "request": {"limit": 50, "date_from": null, "date_to": null, "timezone": "%3"})")
                .arg(m_assetId, m_clientId, loaded.timeZone, columns, loaded.backend,
                     loaded.trackerId ? QStringLiteral(R"(, "tracker_id": "%1")").arg(*loaded.trackerId) : QString(),
                     id, at);
        // Has to be set before more(), which takes this answer. The load() at the end of the test
        // is expected to get the simulator's ordinary page again.
        rig().sim().control().answerRaw(devicePath(), rig().reply(rest.toUtf8()));
        QSignalSpy failed(&panel(), &AssetControlHistoryPanelState::failed);
        more();
        if (fits) {
            QCOMPARE(panel().errorText(), QString());
            QCOMPARE(panel().loadedRecords().size(), 51);
            QCOMPARE(panel().loadedRecords().last().id, id);
            QVERIFY(!panel().hasMore());
            return;
        }
        QCOMPARE(panel().errorText(), QStringLiteral("The device records changed. Refresh before loading more."));
        QCOMPARE(failed.size(), 1);
        // What was loaded stays, with no further page until a refresh.
        QCOMPARE(panel().loadedRecords().size(), 50);
        // hasMore() still tells what the last good page said, while moreEnabled() tells whether
        // the panel will ask; the error turns off only the second.
        QVERIFY(panel().hasMore());
        QVERIFY(!panel().moreEnabled());
        panel().load();
        waitLoaded();
        QCOMPARE(panel().errorText(), QString());
        QVERIFY(panel().moreEnabled());
    }

    void pagesOfAnotherClientAreRefused()
    {
        // The path names the asset alone, so the simulator answers with the asset's real client,
        // and the panel finds that it is not the one it was given. This is an error but no block,
        // unlike a 401 or 403.
        openPanel(QStringLiteral("changes"), QStringLiteral("999999"));
        QCOMPARE(panel().errorText(), QStringLiteral("The asset allocation changed. Reopen its history."));
        QVERIFY(!panel().loaded());
        QVERIFY(!panel().blocked());
    }

    void aRefusalBlocksThePanel_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("blocks");
        QTest::newRow("401") << 401 << true;
        QTest::newRow("403") << 403 << true;
        QTest::newRow("500") << 500 << false;
    }

    void aRefusalBlocksThePanel()
    {
        QFETCH(int, status);
        QFETCH(bool, blocks);
        openPanel(QStringLiteral("changes"));
        // A filter is set first so that the test can see whether the failure clears it: a block
        // does, a server failure does not.
        panel().chooseFilter(QStringLiteral("Field"), QStringLiteral("site"));
        waitLoaded();
        QSignalSpy failed(&panel(), &AssetControlHistoryPanelState::failed);
        rig().sim().control().failEndpoint(changesPath(), status);
        panel().load();
        waitLoaded();
        QCOMPARE(failed.size(), 1);
        // The third argument of the signal is the HTTP status.
        QCOMPARE(failed.first().at(2).toInt(), status);
        QVERIFY(!panel().errorText().isEmpty());
        QCOMPARE(panel().blocked(), blocks);
        QVERIFY(!panel().loaded());
        QCOMPARE(panel().fieldFilter(), blocks ? QString() : QStringLiteral("site"));
        const int asked = rig().requests(changesPath());
        panel().load();
        waitLoaded();
        // A blocked panel sends nothing on load(), while after a 500 the same call is a real
        // retry. Only the number of requests is compared, so the outcome of the retry does not
        // matter.
        QCOMPARE(rig().requests(changesPath()), blocks ? asked : asked + 1);
        if (!blocks)
            return;
        // Another asset ends the block.
        const QString other = ws().page()->items.at(1).id;
        // The client has to change along with the asset, or the panel would refuse the new asset's
        // pages as another client's.
        panel().setClientId(ws().page()->items.at(1).clientId.value_or(QString()));
        panel().setAssetId(other);
        // waitLoaded() could return on the error text left by the block, so this waits for the
        // block to end and a page to arrive.
        QVERIFY(testing::waitUntil([&] { return !panel().blocked() && panel().loaded(); }, testing::waitMs));
        QCOMPARE(panel().loadedChanges().first().id, QStringLiteral("chg-%1-0").arg(other));
    }

    void datePicker()
    {
        openPanel(QStringLiteral("deviceLog"));
        AssetDateRangePicker& picker = *panel().datePicker();
        panel().chooseDates();
        QVERIFY(picker.isOpen());
        QCOMPARE(picker.helpText(), QStringLiteral("Choose up to 31 calendar days"));
        // The picker reads day, month, year: 01/03/2024 is 1 March, as the label below confirms.
        picker.typeStart(QStringLiteral("01/03/2024"));
        picker.typeEnd(QStringLiteral("04/03/2024"));
        // Saving closes the picker, takes the range and starts the load; no load() call is needed.
        picker.save();
        QVERIFY(!picker.isOpen());
        QCOMPARE(panel().datesLabel(), QStringLiteral("2024-03-01 – 2024-03-04"));
        waitLoaded();
        QCOMPARE(sentTo(devicePath()).queryItemValue(QStringLiteral("date_to")), QStringLiteral("2024-03-04"));

        // Hiding the tab closes the picker; the range stays.
        panel().chooseDates();
        QVERIFY(picker.isOpen());
        QCOMPARE(picker.start(), QDate(2024, 3, 1));
        ws().setTabVisible(false);
        testing::settlePostedWork();
        QVERIFY(!picker.isOpen());
        QCOMPARE(panel().datesLabel(), QStringLiteral("2024-03-01 – 2024-03-04"));
        ws().setTabVisible(true);
        // Showing the tab again makes the panel load anew with the range it kept.
        settle();
        waitLoaded();
        QCOMPARE(sentTo(devicePath()).queryItemValue(QStringLiteral("date_from")), QStringLiteral("2024-03-01"));
        panel().clearDates();
        QCOMPARE(panel().datesLabel(), QStringLiteral("All dates"));
        waitLoaded();
        // With no range the item is left out altogether, not sent empty.
        QVERIFY(!sentTo(devicePath()).hasQueryItem(QStringLiteral("date_from")));
    }

    void theLogTabHandsFailuresToTheWorkspace_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("a refusal restarts it on the asset") << 403 << true;
        QTest::newRow("a server failure stays in the panel") << 500 << false;
    }

    void theLogTabHandsFailuresToTheWorkspace()
    {
        QFETCH(int, status);
        QFETCH(bool, restarts);
        // Selected before the failure, so that the last check can show the asset survives a
        // restart of the workspace.
        ws().select(m_assetId);
        settle();
        openPanel(QStringLiteral("changes"));
        // The workspace calls its factory when it starts, so one more call than this means one
        // restart.
        const int starts = m_factoryCalls;
        rig().sim().control().failEndpoint(changesPath(), status);
        panel().load();
        waitLoaded();
        QVERIFY(!panel().errorText().isEmpty());
        panel().reportToWorkspace();
        if (restarts)
            QVERIFY(testing::waitUntil([&] { return m_factoryCalls == starts + 1; }, testing::waitMs));
        // Settling before the exact count catches a second restart, and for the 500 gives an
        // unwanted one the chance to happen.
        settle();
        QCOMPARE(m_factoryCalls, restarts ? starts + 1 : starts);
        QCOMPARE(ws().selectedAssetIdText(), m_assetId);
    }

    void hidingTheTabDropsWhatLoaded()
    {
        openPanel(QStringLiteral("changes"));
        panel().chooseFilter(QStringLiteral("Author"), QStringLiteral("system"));
        waitLoaded();
        QCOMPARE(panel().loadedChanges().size(), 20);
        // The delay keeps the request open long enough for the tab to be hidden while it is still
        // running.
        rig().sim().control().delayEndpoint(changesPath(), 300);
        panel().load();
        QVERIFY(panel().pageLoading());
        const int asked = rig().requests(changesPath());
        ws().setTabVisible(false);
        testing::settlePostedWork();
        QVERIFY(!panel().active());
        QVERIFY(!panel().pageLoading());
        QVERIFY(!panel().loaded());
        QVERIFY(panel().loadedChanges().isEmpty());
        // The delayed answer arrives and is dropped.
        QVERIFY(testing::waitUntil([&] { return rig().sim().control().answeredCount(changesPath()) >= asked; },
                                   testing::waitMs));
        testing::settlePostedWork();
        QVERIFY(!panel().loaded());
        // No load() follows: becoming visible is enough to bring the page back, and the filter
        // outlives the dropped records, so the same 20 changes return.
        ws().setTabVisible(true);
        settle();
        QVERIFY(testing::waitUntil([&] { return panel().loaded(); }, testing::waitMs));
        QCOMPARE(panel().kindFilter(), QStringLiteral("system"));
        QCOMPARE(sentTo(changesPath()).queryItemValue(QStringLiteral("kind")), QStringLiteral("system"));
        QCOMPARE(panel().loadedChanges().size(), 20);
    }
};

} // namespace vantorel

// The Q_OBJECT class is declared in a .cpp file, so the moc include has to follow it for the
// private slots to be found and run.
VN_REGISTER_TEST_CLASS(vantorel::AssetHistoryPanelTest);
#include "test_asset_history_panel.moc"
