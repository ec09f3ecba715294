/*
 * Feeds inputs, callbacks, an inbox count or a window width to LauncherScreenState and compares
 * the cards, toolbar entries, sidebar rows and sidebar state it gives back; the wording, badge
 * colour and column rules in launcher_texts are also called directly. Each test that needs a state
 * builds its own on a FakeClock, so no test depends on another or on real time. Cards and actions
 * come back as variant maps, which the helpers reduce to lists of keys or text lines so that one
 * comparison covers both content and order. Where a test has a partner ending in _data, that
 * partner supplies the cases and the test body runs once for each row.
 */
#include "config.h"
#include "launcher/launcher_screen_state.h"
#include "launcher/launcher_texts.h"
#include "support/core/fake_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantorel;

namespace {

// The time is built from epoch milliseconds in UTC, so the machine's time zone plays no part in
// the ages compared.
QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Keeps the order of the cards, so comparing the result checks position as well as presence. A
// card without a key adds an empty string instead of being skipped, which makes the comparison
// fail.
QStringList keysOf(const QVariantList& cards)
{
    QStringList keys;
    for (const QVariant& card : cards)
        keys << card.toMap().value(QStringLiteral("key")).toString();
    return keys;
}

// Returns the first card with that key. With no match the map is empty, so later lookups yield
// empty strings and a comparison with real text fails.
QVariantMap cardWithKey(const QVariantList& cards, const QString& key)
{
    for (const QVariant& card : cards)
        if (card.toMap().value(QStringLiteral("key")) == key)
            return card.toMap();
    return {};
}

// Builds one catalogue app in the shape the state takes as input. The pages keep their order, and
// an app without pages still carries an empty list under "pages".
QVariantMap menuApp(const QString& name, const QList<std::pair<QString, QString>>& pages)
{
    QVariantList list;
    for (const auto& [title, url] : pages)
        list.append(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("url"), url}});
    return {{QStringLiteral("name"), name}, {QStringLiteral("pages"), list}};
}

// The sidebar's rows as "# heading" and "title url" lines, read through the model's roles.
QStringList shownRows(const QAbstractItemModel& model)
{
    // The roles are looked up by name, so the test does not depend on their numbers. QHash::key
    // gives 0 for a name it does not find, which is Qt::DisplayRole, so a renamed role shows up as
    // wrong text and not as an error here.
    const QHash<int, QByteArray> roles = model.roleNames();
    const int heading = roles.key("heading"), title = roles.key("title"), url = roles.key("url");
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i, 0);
        // Heading rows leave out the url, so a url set on a heading would go unnoticed by these
        // comparisons.
        rows << (index.data(heading).toBool()
                     ? QStringLiteral("# ") + index.data(title).toString()
                     : index.data(title).toString() + QLatin1Char(' ') + index.data(url).toString());
    }
    return rows;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test, apart from the
// _data ones, which it calls first to fill the table. A new test must therefore be a private slot,
// and its data slot must carry the same name plus _data.
class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void syncAge_data()
    {
        // A column's type must match both the value streamed into it and the type in QFETCH, hence
        // the qint64 casts: a plain int would be a mismatch. String literals are accepted for
        // QString columns.
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 seconds") << qint64(59000) << "synced just now";
        // A negative age puts the sync five seconds after now, as can happen when a clock is set
        // back. It must read as just now, never as a negative number of minutes.
        QTest::newRow("a sync in the future") << qint64(-5000) << "synced just now";
        QTest::newRow("one minute") << qint64(60000) << "synced 1 min ago";
        // Ages are cut down to whole units, not rounded: 3599000 ms is 59.98 minutes and reads 59
        // min. In the same way 61 minutes reads 1 h and 47 hours reads 1 d.
        QTest::newRow("59 minutes 59 seconds") << qint64(3599000) << "synced 59 min ago";
        QTest::newRow("61 minutes") << qint64(61 * 60000) << "synced 1 h ago";
        QTest::newRow("23 hours 59 minutes") << qint64((23 * 60 + 59) * 60000LL) << "synced 23 h ago";
        QTest::newRow("47 hours") << qint64(47 * 3600000LL) << "synced 1 d ago";
        QTest::newRow("three days") << qint64(3 * 86400000LL) << "synced 3 d ago";
    }

    void syncAge()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, text);
        const qint64 now = FakeClock::defaultStartMs;
        // The age is subtracted from a fixed now, so for 60000 the sync lies exactly one minute
        // back and the boundary cases cannot drift with the running time of the test.
        QCOMPARE(launcher_texts::syncAge(at(now - elapsedMs), at(now)), text);
    }

    void offlineCard_data()
    {
        QTest::addColumn<int>("assets");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("rejected");
        QTest::addColumn<int>("awaiting");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QString>("footnote");

        // Whether a sync has taken place picks the subtitle, not the number of assets: this row
        // and the last one both have 0 assets, yet the last one reads "0 assets" because it has
        // synced.
        QTest::newRow("never synced") << 0 << false << 0 << 0 << 0 << "Not set up yet \u2014 connect once to prepare"
                                      << QStringList() << "Offline where supported";
        QTest::newRow("one asset") << 1 << true << 0 << 0 << 0 << "1 asset  \u00B7  synced just now" << QStringList()
                                   << "Offline where supported";
        // The badge for rejected items comes first although the waiting column precedes it here.
        // Waiting items also clear the footnote.
        QTest::newRow("two waiting and one not accepted")
            << 12 << true << 2 << 1 << 0 << "12 assets  \u00B7  synced just now"
            << QStringList{"1 not accepted \u2014 needs attention", "2 waiting to upload"} << "";
        // A rejected item alone leaves the footnote in place. Of the three counts, only waiting
        // and awaiting confirmation are seen to remove it.
        QTest::newRow("only one not accepted keeps the footnote")
            << 3 << true << 0 << 1 << 0 << "3 assets  \u00B7  synced just now"
            << QStringList{"1 not accepted \u2014 needs attention"} << "Offline where supported";
        QTest::newRow("awaiting confirmation") << 0 << true << 0 << 0 << 4 << "0 assets  \u00B7  synced just now"
                                               << QStringList{"4 awaiting online confirmation"} << "";
    }

    void offlineCard()
    {
        QFETCH(int, assets);
        QFETCH(bool, synced);
        QFETCH(int, waiting);
        QFETCH(int, rejected);
        QFETCH(int, awaiting);
        QFETCH(QString, subtitle);
        QFETCH(QStringList, badges);
        QFETCH(QString, footnote);

        FakeClock clock;
        OfflineStatus status;
        status.cachedAssets = assets;
        status.waiting = waiting;
        status.rejected = rejected;
        status.awaitingConfirmation = awaiting;
        // Leaving lastSyncAt unset is what stands for never synced. Otherwise it takes the time of
        // the same clock the state reads, so the age is zero and the subtitle ends in "synced just
        // now".
        if (synced)
            status.lastSyncAt = clock.now();

        LauncherScreenState state(clock);
        LauncherScreenState::Inputs inputs;
        inputs.offlineStatus = status;
        state.setInputs(inputs);
        // No actions are set, so this also relies on the pre-starts card being present without any
        // callback.
        const QVariantMap card = cardWithKey(state.options(), QStringLiteral("launcher-option-prestarts"));
        QCOMPARE(card.value("title").toString(), QStringLiteral("Pre-starts"));
        QCOMPARE(card.value("subtitle").toString(), subtitle);
        // Only the badge texts are compared, in order; their colours are covered by badgeColours.
        QStringList shown;
        for (const QVariant& badge : card.value("badges").toList())
            shown << badge.toMap().value("text").toString();
        QCOMPARE(shown, badges);
        QCOMPARE(card.value("footnote").toString(), footnote);
    }

    void badgeColours()
    {
        // One item of each kind makes all three badges appear at once, so their order can be
        // checked by index.
        OfflineStatus status;
        status.rejected = 1;
        status.waiting = 1;
        status.awaitingConfirmation = 1;
        const QList<LauncherBadge> badges = launcher_texts::offlineBadges(status);
        // A failed QCOMPARE returns from the test, so the indexing below is reached only when
        // there are three badges.
        QCOMPARE(badges.size(), 3);
        // fromRgba reads the value as 0xAARRGGBB, so the leading FF means fully opaque. The
        // rejected badge has a colour of its own, while the waiting and awaiting badges share one.
        QCOMPARE(badges[0].colour, QColor::fromRgba(0xFFC0392B));
        QCOMPARE(badges[1].colour, QColor::fromRgba(0xFFB9770E));
        QCOMPARE(badges[2].colour, QColor::fromRgba(0xFFB9770E));
    }

    void inboxBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QVariant>("toolbar");
        // With no messages the button text is empty and the toolbar value is an invalid variant,
        // meaning no badge at all rather than a badge showing 0.
        QTest::newRow("none") << 0 << "" << QVariant();
        QTest::newRow("five") << 5 << "5" << QVariant(5);
        QTest::newRow("99") << 99 << "99" << QVariant(99);
        // The two badges part ways above 99: the button text stops at "99+", while the toolbar
        // entry keeps the real number, here 100.
        QTest::newRow("100") << 100 << "99+" << QVariant(100);
        QTest::newRow("120") << 120 << "99+" << QVariant(120);
    }

    void inboxBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, button);
        QFETCH(QVariant, toolbar);
        FakeClock clock;
        LauncherScreenState state(clock);
        LauncherActions actions;
        // The inbox entry exists only while this callback is set. Without it the first toolbar
        // action would be the profile, and the id check below would fail.
        actions.inbox = [] {};
        state.setActions(actions);
        state.setInboxCount(count);
        QCOMPARE(state.inboxBadge(), button);
        const QVariantList toolbarActions = state.toolbarActions();
        // The inbox comes first only because no search callback is set; with one, search would
        // precede it.
        const QVariantMap inbox = toolbarActions.first().toMap();
        QCOMPARE(inbox.value("id").toString(), QStringLiteral("inbox"));
        // Compared as a variant on purpose: toInt() would turn a missing badge into 0 and hide the
        // difference.
        QCOMPARE(inbox.value("badge"), toolbar);
    }

    void toolbarDescription()
    {
        FakeClock clock;
        LauncherScreenState state(clock);
        QStringList ids;
        // With no actions set, profile and logout are still listed, so those two do not depend on
        // a callback being given.
        for (const QVariant& action : state.toolbarActions())
            ids << action.toMap().value("id").toString();
        QCOMPARE(ids, QStringList({"profile", "logout"})); // neither search nor inbox given

        int searched = 0;
        int loggedOut = 0;
        LauncherActions actions;
        actions.search = [&] { ++searched; };
        actions.inbox = [] {};
        actions.logOut = [&] { ++loggedOut; };
        // Setting the actions again changes which entries are listed. The profile callback is
        // still unset here, yet its entry stays between inbox and logout.
        state.setActions(actions);
        ids.clear();
        QStringList symbols;
        for (const QVariant& action : state.toolbarActions()) {
            ids << action.toMap().value("id").toString();
            symbols << action.toMap().value("symbol").toString();
        }
        QCOMPARE(ids, QStringList({"search", "inbox", "profile", "logout"}));
        QCOMPARE(symbols,
                 QStringList({"magnifyingglass", "bell", "person.crop.circle", "rectangle.portrait.and.arrow.right"}));
        QVERIFY(state.toolbarActions().last().toMap().value("destructive").toBool());
        state.activateToolbarAction(QStringLiteral("search"));
        state.activateToolbarAction(QStringLiteral("logout"));
        // An id that matches no entry must be ignored: both counters still stand at 1 afterwards.
        state.activateToolbarAction(QStringLiteral("unknown"));
        QCOMPARE(searched, 1);
        QCOMPARE(loggedOut, 1);
    }

    void optionCards_data()
    {
        QTest::addColumn<bool>("assetControl");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QStringList>("keys");
        // The gated cards have a fixed place between the live map and the apps card. When one is
        // absent the others close up and keep their order.
        QTest::newRow("neither gated workspace") << false << false
                                                 << QStringList{"launcher-option-dashboard", "launcher-option-live-map",
                                                                "launcher-option-apps", "launcher-option-prestarts"};
        QTest::newRow("both gated workspaces")
            << true << true
            << QStringList{"launcher-option-dashboard",   "launcher-option-live-map", "launcher-option-asset-control",
                           "launcher-option-maintenance", "launcher-option-apps",     "launcher-option-prestarts"};
        QTest::newRow("maintenance only")
            << false << true
            << QStringList{"launcher-option-dashboard", "launcher-option-live-map", "launcher-option-maintenance",
                           "launcher-option-apps", "launcher-option-prestarts"};
    }

    void optionCards()
    {
        QFETCH(bool, assetControl);
        QFETCH(bool, maintenance);
        QFETCH(QStringList, keys);
        FakeClock clock;
        LauncherScreenState state(clock);
        QString opened;
        LauncherActions actions;
        actions.openLiveMap = [&] { opened = QStringLiteral("map"); };
        // The area cards are shown in the order they are appended, so asset control has to be
        // added before maintenance to match the expected keys.
        if (assetControl)
            actions.areaCards.append({QStringLiteral("launcher-option-asset-control"), QStringLiteral("Asset Control"),
                                      QStringLiteral("Browse"), QStringLiteral("precision_manufacturing"),
                                      [&] { opened = QStringLiteral("asset control"); }});
        if (maintenance)
            actions.areaCards.append({QStringLiteral("launcher-option-maintenance"), QStringLiteral("Maintenance"),
                                      QStringLiteral("Servicing"), QStringLiteral("build_circle"),
                                      [&] { opened = QStringLiteral("maintenance"); }});
        state.setActions(actions);
        QCOMPARE(keysOf(state.options()), keys);
        // The title is built from the configured app name, so the test holds for a build with
        // another name.
        QCOMPARE(cardWithKey(state.options(), "launcher-option-apps").value("title").toString(),
                 VantorelConfig::appName() + QStringLiteral(" Apps"));

        QVERIFY(state.activateOption(QStringLiteral("launcher-option-live-map")));
        QCOMPARE(opened, QStringLiteral("map"));
        // The return value tells whether a card handled the key. The maintenance card exists only
        // when that column is true, so the same flag is the expected result; with false the key is
        // as unknown as the made-up one below.
        QCOMPARE(state.activateOption(QStringLiteral("launcher-option-maintenance")), maintenance);
        QVERIFY(!state.activateOption(QStringLiteral("launcher-option-nothing")));
    }

    void extraOptions()
    {
        FakeClock clock;
        LauncherScreenState state(clock);
        // The install tracker is offered without any callback, while saved tabs appears only once
        // its callback is set, and then goes ahead of the tracker.
        QCOMPARE(keysOf(state.extraOptions()), QStringList{"launcher-option-install-tracker"});
        LauncherActions actions;
        actions.openSavedTabs = [] {};
        state.setActions(actions);
        QCOMPARE(keysOf(state.extraOptions()),
                 QStringList({"launcher-option-saved-tabs", "launcher-option-install-tracker"}));
    }

    void sidebar_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("tooltip");
        // These rows sit on either side of the limit: 760 already counts as wide enough to open
        // the sidebar, 759 does not.
        QTest::newRow("759 wide") << 759.0 << false << "Show menu";
        QTest::newRow("760 wide") << 760.0 << true << "Hide menu";
    }

    void sidebar()
    {
        QFETCH(double, width);
        QFETCH(bool, open);
        QFETCH(QString, tooltip);
        FakeClock clock;
        LauncherScreenState state(clock);
        state.setWindowWidth(width);
        QCOMPARE(state.sidebarOpen(), open);
        QCOMPARE(state.sidebarToggleTooltip(), tooltip);
        // On a fresh state this equals the current open state, since one width has been set and
        // nothing toggled. It separates "never opened" from "closed again".
        QCOMPARE(state.sidebarEverOpen(), open);
    }

    void aClosedSidebarStaysClosedWhenTheWindowWidens()
    {
        FakeClock clock;
        LauncherScreenState state(clock);
        state.setWindowWidth(900);
        QVERIFY(state.sidebarOpen());
        // Toggling counts as the user's choice and outranks the width from then on: 1400 is far
        // above 760 and would otherwise open the sidebar again.
        state.toggleSidebar();
        QVERIFY(!state.sidebarOpen());
        state.setWindowWidth(1400);
        QVERIFY(!state.sidebarOpen());
        // Closing does not take this back; once the sidebar has been open, the flag stays true.
        QVERIFY(state.sidebarEverOpen());
    }

    void untilTheUserChoosesResizingDecides()
    {
        FakeClock clock;
        LauncherScreenState state(clock);
        // No toggle is made in this test, so the width alone decides each time: 700 closes, 800
        // opens and 700 closes again.
        state.setWindowWidth(700);
        QVERIFY(!state.sidebarOpen());
        state.setWindowWidth(800);
        QVERIFY(state.sidebarOpen());
        state.setWindowWidth(700);
        QVERIFY(!state.sidebarOpen());
    }

    void choosingInANarrowWindowClosesTheSidebarFirst_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("narrow") << 600.0 << false;
        QTest::newRow("wide") << 1000.0 << true;
    }

    void choosingInANarrowWindowClosesTheSidebarFirst()
    {
        QFETCH(double, width);
        QFETCH(bool, openAfter);
        FakeClock clock;
        LauncherScreenState state(clock);
        state.setWindowWidth(width);
        // Both cases must start with the sidebar open. At 600 it starts closed and needs the
        // toggle; at 1000 it is open already and a toggle would close it.
        if (!state.sidebarOpen())
            state.toggleSidebar();
        bool openWhenActed = false;
        int dashboards = 0;
        LauncherActions actions;
        actions.openDashboard = [&] {
            // The state is read inside the callback because the final state cannot show the order:
            // a sidebar closed just after the action would look the same in the end.
            openWhenActed = state.sidebarOpen();
            ++dashboards;
        };
        state.setActions(actions);
        state.activateQuickAction(QStringLiteral("dash"));
        QCOMPARE(dashboards, 1);
        QCOMPARE(openWhenActed, openAfter);
        QCOMPARE(state.sidebarOpen(), openAfter);
    }

    void homeQuickActionScrollsToTop()
    {
        FakeClock clock;
        LauncherScreenState state(clock);
        // The spy must exist before the action is activated, since it records only signals emitted
        // after it was attached.
        QSignalSpy scrolled(&state, &LauncherScreenState::scrollToTopRequested);
        state.activateQuickAction(QStringLiteral("home"));
        QCOMPARE(scrolled.size(), 1);
        // The three quick actions are there without any callbacks, and their order is fixed: Home
        // at 0, marked as selected, and All apps at 2.
        const QVariantList quick = state.quickActions();
        QCOMPARE(quick.size(), 3);
        QCOMPARE(quick[0].toMap().value("label").toString(), QStringLiteral("Home"));
        QVERIFY(quick[0].toMap().value("selected").toBool());
        QCOMPARE(quick[2].toMap().value("tooltip").toString(), QStringLiteral("All apps"));
    }

    void sidebarMenuRows_data()
    {
        QTest::addColumn<QVariantList>("apps");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("each app's heading before its pages")
            << QVariantList{menuApp("Fleet", {{"Assets", "/assets/"}, {"Drivers", "/drivers/"}}),
                            menuApp("Safety", {{"Pre-starts", "/prestarts/"}})}
            << QStringList{"# Fleet", "Assets /assets/", "Drivers /drivers/", "# Safety", "Pre-starts /prestarts/"};
        // Within one app a page is identified by its url, and the first title wins, so "Assets
        // again" is dropped.
        QTest::newRow("a page listed twice in one app is shown once")
            << QVariantList{menuApp("Fleet", {{"Assets", "/assets/"}, {"Assets again", "/assets/"}})}
            << QStringList{"# Fleet", "Assets /assets/"};
        // The url counts as a duplicate only inside its own app; the second heading still gets its
        // page.
        QTest::newRow("one page under two apps is shown under both")
            << QVariantList{menuApp("Fleet", {{"Assets", "/assets/"}}), menuApp("Safety", {{"Assets", "/assets/"}})}
            << QStringList{"# Fleet", "Assets /assets/", "# Safety", "Assets /assets/"};
        // Neither the app's name nor name and url together identify a row, as both apps match in
        // full here. Treating either as unique would merge the two blocks.
        QTest::newRow("two apps of one name keep their own pages")
            << QVariantList{menuApp("Reports", {{"Daily", "/daily/"}}), menuApp("Reports", {{"Daily", "/daily/"}})}
            << QStringList{"# Reports", "Daily /daily/", "# Reports", "Daily /daily/"};
        // An app without pages keeps its heading, while an empty catalogue gives no rows at all.
        QTest::newRow("an app without pages") << QVariantList{menuApp("Fleet", {})} << QStringList{"# Fleet"};
        QTest::newRow("no menu") << QVariantList() << QStringList();
    }

    void sidebarMenuRows()
    {
        QFETCH(QVariantList, apps);
        QFETCH(QStringList, rows);
        FakeClock clock;
        LauncherScreenState state(clock);
        LauncherScreenState::Inputs inputs;
        inputs.catalogueApps = apps;
        state.setInputs(inputs);
        QCOMPARE(shownRows(*state.catalogueRowModel()), rows);
    }

    void aNewMenuKeepsTheRowsThatStay()
    {
        FakeClock clock;
        LauncherScreenState state(clock);
        LauncherScreenState::Inputs inputs;
        inputs.catalogueApps = {menuApp("Fleet", {{"Assets", "/assets/"}, {"Drivers", "/drivers/"}}),
                                menuApp("Safety", {{"Pre-starts", "/prestarts/"}})};
        // Gives five rows: Fleet 0, Assets 1, Drivers 2, Safety 3, Pre-starts 4. The spies are
        // attached after this first fill so that its own signals are not counted.
        state.setInputs(inputs);
        QAbstractItemModel& model = *state.catalogueRowModel();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counted(state.catalogueRows(), &KeyedListModelBase::countChanged);

        // A renamed page and a page gone: one row changes and one leaves, nothing is rebuilt.
        inputs.catalogueApps = {menuApp("Fleet", {{"All assets", "/assets/"}}),
                                menuApp("Safety", {{"Pre-starts", "/prestarts/"}})};
        // The url "/assets/" stays the same, so row 1 is recognised and only its title changes.
        // Drivers leaves from row 2, taking the count from five to four.
        state.setInputs(inputs);
        QCOMPARE(shownRows(model),
                 (QStringList{"# Fleet", "All assets /assets/", "# Safety", "Pre-starts /prestarts/"}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 1);
        // Argument 1 of rowsRemoved is the first removed row; argument 0 is the parent index.
        QCOMPARE(removed.first().at(1).toInt(), 2);
        QCOMPARE(changedRows.size(), 1);
        QCOMPARE(changedRows.first().at(0).toModelIndex().row(), 1);
        // One net change of the count gives one signal; the renamed row adds none.
        QCOMPARE(counted.size(), 1);

        // The same menu again changes nothing.
        state.setInputs(inputs);
        // The spies are not cleared, so totals that still stand at 1 prove that the second call
        // emitted nothing.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(changedRows.size(), 1);
        QCOMPARE(counted.size(), 1);
    }

    void gridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::newRow("556 wide at scale 1") << 556.0 << 1.0 << 2;
        // 324 is the narrowest width for two columns at scale 1, and one pixel less falls back to
        // a single column.
        QTest::newRow("exactly two cards and the gap") << 324.0 << 1.0 << 2;
        QTest::newRow("one pixel short") << 323.0 << 1.0 << 1;
        // A larger scale needs more width per card: 556 holds two columns at scale 1 but one at
        // scale 2.
        QTest::newRow("556 wide at scale 2") << 556.0 << 2.0 << 1;
        // Same width and result as at scale 1, so a scale below 1 must not make the cards
        // narrower.
        QTest::newRow("a scale below 1 counts as 1") << 324.0 << 0.5 << 2;
    }

    void gridColumns()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QCOMPARE(launcher_texts::gridColumns(width, scale), columns);
    }

    void logoutConfirmation_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        // The app name passed in appears only in this text; the two warnings do not mention it.
        // Any pending count above zero changes the button to "Log out anyway".
        QTest::newRow("nothing pending") << 0 << "You will need to sign in again to use Vantorel on this device."
                                         << "Log out";
        QTest::newRow("one pending")
            << 1
            << "One completed pre-start is still saved on this device and has not uploaded yet. It stays on the "
               "device and will upload once there is signal, but nobody can see it until then."
            << "Log out anyway";
        // The plural changes more than the number: the verbs and pronouns follow it too, so the
        // singular text cannot be reused with another count.
        QTest::newRow("three pending")
            << 3
            << "3 completed pre-starts are still saved on this device and have not uploaded yet. They stay on the "
               "device and will upload once there is signal, but nobody can see them until then."
            << "Log out anyway";
    }

    void logoutConfirmation()
    {
        QFETCH(int, pending);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QCOMPARE(launcher_texts::logoutText(pending, QStringLiteral("Vantorel")), text);
        QCOMPARE(launcher_texts::logoutConfirmLabel(pending), button);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
