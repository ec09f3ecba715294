/*
 * Checks the rules behind the asset details header by passing plain values to functions and
 * comparing what they return; no panels host takes part. Most slots come in pairs: Qt Test calls
 * the `_data` slot first, then runs the slot of the same name once for each row, and QFETCH has to
 * match the columns by name and type. The action tests start from one baseline tracker, change a
 * few inputs and look at the resulting action list. The others pin the width, address, day, label,
 * navigation, sheet and selection rules, largely at their limits.
 */
#include "details_tests.h"

#include "live_map/details/asset_details_header.h"

#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

namespace vantorel::testing {

namespace {

// Keeps the order of the list, so a comparison with expected ids also checks the order in which
// the actions are offered.
QStringList ids(const QList<AssetDetailsAction>& actions)
{
    QStringList out;
    for (const AssetDetailsAction& a : actions)
        out.append(a.id);
    return out;
}

// The result points into `actions` and is valid only while that list lives unchanged. It is null
// when no action has the id.
const AssetDetailsAction* find(const QList<AssetDetailsAction>& actions, const QString& id)
{
    for (const AssetDetailsAction& a : actions)
        if (a.id == id)
            return &a;
    return nullptr;
}

// The baseline for the action tests: asset 42 of client 7, with a position and editable
// favourites. The expected keys and labels below use these numbers, so changing them here breaks
// those rows.
AssetDetailsHeaderInputs tracker()
{
    AssetDetailsHeaderInputs in;
    in.assetId = QStringLiteral("42");
    in.clientId = QStringLiteral("7");
    in.hasMapPosition = true;
    in.canEditFavourites = true;
    return in;
}

} // namespace

// Declared in a .cpp with Q_OBJECT, so the .moc file has to be included at the end, after the
// class is complete.
class AssetDetailsHeaderTest : public QObject
{
    Q_OBJECT

private slots:
    void actionsByAsset_data()
    {
        QTest::addColumn<AssetDetailsHeaderInputs>("inputs");
        QTest::addColumn<QStringList>("expected");
        // These six are offered for the baseline tracker, in this order. The fuller phone row
        // appends to them.
        const QStringList base{"favourite", "follow", "details", "history", "movement", "directions"};
        QTest::newRow("a tracker in the sidebar") << tracker() << base;
        AssetDetailsHeaderInputs every = tracker();
        every.shareAvailable = true;
        every.immobilisationOffered = true;
        // Close appears in the expected list only once the details are outside the sidebar.
        every.usesSidebar = false;
        QTest::newRow("share, immobilisation and close on a phone")
            << every << base + QStringList{"share", "immobilisation", "close"};
        // Copied from `every`, so immobilisation is still offered in the inputs. Its absence from
        // the expected ids, like that of movement, comes from `bluetoothOnly` alone.
        AssetDetailsHeaderInputs tag = every;
        tag.bluetoothOnly = true;
        QTest::newRow("a Bluetooth-only asset has no movement menu and no immobiliser")
            << tag << QStringList{"favourite", "follow", "details", "history", "directions", "share", "close"};
    }
    void actionsByAsset()
    {
        QFETCH(AssetDetailsHeaderInputs, inputs);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(assetDetailsActions(inputs)), expected);
    }

    void historyTooltip_data()
    {
        QTest::addColumn<bool>("bluetoothOnly");
        QTest::addColumn<bool>("historyTabs");
        QTest::addColumn<QString>("tooltip");
        // Both flags are set here, which fixes the precedence: the Bluetooth wording wins over the
        // new tab wording.
        QTest::newRow("Bluetooth-only, even with tabs") << true << true << "Bluetooth location history";
        QTest::newRow("inside a workspace with history tabs") << false << true << "Open history in new tab";
        QTest::newRow("pushed page") << false << false << "Location history";
    }
    void historyTooltip()
    {
        QFETCH(bool, bluetoothOnly);
        QFETCH(bool, historyTabs);
        QFETCH(QString, tooltip);
        AssetDetailsHeaderInputs in = tracker();
        in.bluetoothOnly = bluetoothOnly;
        in.historyTabs = historyTabs;
        QCOMPARE(find(assetDetailsActions(in), QStringLiteral("history"))->tooltip, tooltip);
    }

    void withoutAPositionDirectionsAndFollowAreOff()
    {
        AssetDetailsHeaderInputs in = tracker();
        // The position is the one input taken away, so both actions going off can be put down to
        // it.
        in.hasMapPosition = false;
        QList<AssetDetailsAction> actions = assetDetailsActions(in);
        QVERIFY(!find(actions, QStringLiteral("directions"))->enabled);
        QVERIFY(!find(actions, QStringLiteral("follow"))->enabled);
        // Already followed: it can still be stopped.
        in.followed = true;
        // The list is built anew from the changed inputs, and `follow` is looked up only
        // afterwards, because assigning to `actions` ends the life of the items it held before.
        actions = assetDetailsActions(in);
        const AssetDetailsAction* follow = find(actions, QStringLiteral("follow"));
        QVERIFY(follow->enabled);
        QVERIFY(follow->selected);
        QCOMPARE(follow->tooltip, QStringLiteral("Stop following asset"));
        QCOMPARE(follow->key, QStringLiteral("asset-follow-toggle"));
    }

    void favouriteStarFollowsTheSave()
    {
        AssetDetailsHeaderInputs in = tracker();
        in.favourite = true;
        in.savingFavourite = true;
        const AssetDetailsAction* star = find(assetDetailsActions(in), QStringLiteral("favourite"));
        QCOMPARE(star->tooltip, QStringLiteral("Remove from favourites"));
        QVERIFY(!star->enabled);
    }

    void movementKeyNamesClientAndAsset_data()
    {
        QTest::addColumn<std::optional<QString>>("client");
        QTest::addColumn<QString>("key");
        // The key joins client and asset, so asset 42 under client 7 gives asset-movement-7-42.
        // Without a client the word "account" takes the client's place and the key keeps its
        // shape.
        QTest::newRow("client") << std::optional<QString>(QStringLiteral("7")) << "asset-movement-7-42";
        QTest::newRow("no client") << std::optional<QString>() << "asset-movement-account-42";
    }
    void movementKeyNamesClientAndAsset()
    {
        QFETCH(std::optional<QString>, client);
        QFETCH(QString, key);
        AssetDetailsHeaderInputs in = tracker();
        in.clientId = client;
        QCOMPARE(find(assetDetailsActions(in), QStringLiteral("movement"))->key, key);
    }

    void oneRowWidthRule_data()
    {
        QTest::addColumn<std::optional<double>>("available");
        QTest::addColumn<int>("actions");
        QTest::addColumn<double>("extent");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("oneRow");
        // 9 × 44 is 396, and 20 + 84 brings it to 500. An available width equal to the sum still
        // counts as fitting, and one unit less wraps.
        QTest::newRow("9 × 44 + 20 + 84 fits at 500") << std::optional<double>(500) << 9 << 44.0 << 1.0 << true;
        QTest::newRow("and wraps at 499") << std::optional<double>(499) << 9 << 44.0 << 1.0 << false;
        // With 36 a button the sum is 324 + 104 = 428, so this row too sits exactly on the limit.
        QTest::newRow("compact buttons fit") << std::optional<double>(428) << 9 << 36.0 << 1.0 << true;
        // The width that was just enough at scale 1.0 no longer is. If the 84 grows with the scale
        // it becomes 126, and the sum is 542.
        QTest::newRow("a larger text scale grows the title's room")
            << std::optional<double>(500) << 9 << 44.0 << 1.5 << false;
        // No width at all and an infinite width both mean that nothing limits the row, so the
        // buttons stay on one line.
        QTest::newRow("unbounded") << std::optional<double>() << 9 << 44.0 << 1.0 << true;
        QTest::newRow("infinite") << std::optional<double>(qInf()) << 9 << 44.0 << 1.0 << true;
    }
    void oneRowWidthRule()
    {
        QFETCH(std::optional<double>, available);
        QFETCH(int, actions);
        QFETCH(double, extent);
        QFETCH(double, scale);
        QFETCH(bool, oneRow);
        QCOMPARE(assetDetailsHeaderOneRow(available, actions, extent, scale), oneRow);
    }

    void directionsAddress_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("destination");
        // A plain conversion would give "-27" and "153"; the address is expected to keep a decimal
        // part even for whole numbers.
        QTest::newRow("whole numbers get .0") << -27.0 << 153.0 << "-27.0,153.0";
        QTest::newRow("shortest text that reads back") << -27.4698 << 153.0251 << "-27.4698,153.0251";
        // The sum is not exactly 0.3 as a double, so the shortest text that reads back needs 17
        // significant digits. Rounding to fewer would move the value.
        QTest::newRow("0.1 + 0.2 keeps its digits") << 0.1 + 0.2 << 1.0 / 3 << "0.30000000000000004,0.3333333333333333";
        QTest::newRow("zero") << 0.0 << -0.5 << "0.0,-0.5";
        // Exponents have a sign and at least two digits, so 1e-7 is written as 1e-07.
        QTest::newRow("tiny values in exponent form") << 1e-7 << 1e21 << "1e-07,1e+21";
    }
    void directionsAddress()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, destination);
        const QUrl url = mapDirectionsUrl(QStringLiteral("maps.example.test"), latitude, longitude);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("maps.example.test"));
        QCOMPARE(url.path(), QStringLiteral("/maps/dir/"));
        const QUrlQuery query(url);
        // Exactly two query items are expected, so a further parameter in the address fails here
        // even if both known ones are right.
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("api")), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("destination")), destination);
        // Each number reads back as the same double.
        const QStringList parts = destination.split(u',');
        QCOMPARE(parts.at(0).toDouble(), latitude);
        QCOMPARE(parts.at(1).toDouble(), longitude);
    }

    void directionsRefuseHostsThatAreNotHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("empty") << "";
        QTest::newRow("a path smuggled in") << "evil.test/phish?";
        QTest::newRow("user information") << "user@maps.example.test";
        // Worth its own row because a regular expression ending in `$` also matches just before a
        // final line feed.
        QTest::newRow("a trailing line feed") << "maps.example.test\n";
    }
    void directionsRefuseHostsThatAreNotHosts()
    {
        QFETCH(QString, host);
        // The coordinates are ordinary numbers, so the exception can only come from the host.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, mapDirectionsUrl(host, 1, 2));
    }

    void historyDay_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("time");
        QTest::addColumn<std::optional<QString>>("recordTime");
        QTest::addColumn<QDate>("day");
        // Now: 16 Dec 2026 08:00 in UTC+10 (15 Dec 22:00 UTC).
        using T = std::optional<QDateTime>;
        using R = std::optional<QString>;
        // QTimeZone takes an offset in seconds, and 36000 is ten hours. Both times are in the past
        // here, so the row shows that the record's 10 December is not consulted when a time is
        // given.
        QTest::newRow("the time given wins") << T(QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone(36000)))
                                             << R(QStringLiteral("2026-12-10T00:00:00Z")) << QDate(2026, 12, 1);
        // Read as UTC, 15:00 is 01:00 on the 11th at UTC+10. Read as local time it would have
        // stayed on the 10th.
        QTest::newRow("a record time without a zone is UTC")
            << T() << R(QStringLiteral("2026-12-10T15:00:00")) << QDate(2026, 12, 11);
        // One minute before the day turns: 13:59 UTC is 23:59 on the 10th at UTC+10.
        QTest::newRow("Z keeps UTC") << T() << R(QStringLiteral("2026-12-10T13:59:00Z")) << QDate(2026, 12, 10);
        // 23:30 at -05:00 is 04:30 UTC on the 11th, which is 14:30 on the 11th at UTC+10.
        QTest::newRow("an offset with a colon keeps its zone")
            << T() << R(QStringLiteral("2026-12-10T23:30:00-05:00")) << QDate(2026, 12, 11);
        // 01:00 at +13:00 is 12:00 UTC on the 9th and 22:00 on the 9th at UTC+10, so the day moves
        // back.
        QTest::newRow("an offset without a colon keeps its zone")
            << T() << R(QStringLiteral("2026-12-10T01:00:00+1300")) << QDate(2026, 12, 9);
        QTest::newRow("unparseable text counts as absent")
            << T() << R(QStringLiteral("yesterday")) << QDate(2026, 12, 16);
        QTest::newRow("a future record time is today")
            << T() << R(QStringLiteral("2027-01-05T00:00:00Z")) << QDate(2026, 12, 16);
        QTest::newRow("nothing: today") << T() << R() << QDate(2026, 12, 16);
        // The limit at today holds for a given time as well as for a record's time: 20 December
        // becomes the 16th.
        QTest::newRow("a future time given is today")
            << T(QDateTime(QDate(2026, 12, 20), QTime(9, 0), QTimeZone(36000))) << R() << QDate(2026, 12, 16);
    }
    void historyDay()
    {
        QFETCH(std::optional<QDateTime>, time);
        QFETCH(std::optional<QString>, recordTime);
        QFETCH(QDate, day);
        // A fixed moment keeps the rows independent of the day and the time zone of the machine
        // that runs them. Its zone is also the one in which the resulting day is counted.
        const QDateTime now(QDate(2026, 12, 16), QTime(8, 0), QTimeZone(36000));
        QCOMPARE(assetHistoryDay(time, recordTime, now), day);
    }

    void prestartLabel_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        // One character outside the basic plane, which QString stores as two UTF-16 units, a high
        // and a low surrogate.
        const QString pair = QString::fromUtf16(u"\U0001F69A");
        QTest::newRow("the reference first") << "TRK-1"
                                             << "Truck"
                                             << "TRK-1";
        QTest::newRow("the name without a reference") << ""
                                                      << "Truck"
                                                      << "Truck";
        // The literal is split after \x7f because a hex escape takes every hex digit that follows,
        // and the "1" would become part of it. The tab, the delete and the line feed turn into
        // spaces; the outer two are trimmed and the inner one stays.
        QTest::newRow("controls become spaces, then trimmed") << "\tTRK\x7f"
                                                                 "1\n"
                                                              << ""
                                                              << "TRK 1";
        // The reference is not empty, so it is picked over "Truck" before the controls are
        // removed. Nothing is left after trimming, and the label falls back to the asset id.
        QTest::newRow("only controls") << "\x01\x02\x1f"
                                       << "Truck"
                                       << "Asset #42";
        QTest::newRow("600 characters are cut to 512") << QString(600, u'a') << "" << QString(512, u'a');
        // The pair takes units 512 and 513. Cutting at 512 would leave its first half alone, so
        // the whole pair is dropped and 511 units remain.
        QTest::newRow("a pair across the cut goes whole")
            << QString(511, u'a') + pair + u'b' << "" << QString(511, u'a');
        // With 510 letters the pair ends exactly at unit 512, so it stays and only the "b" is
        // lost.
        QTest::newRow("a pair that ends at the cut stays")
            << QString(510, u'a') + pair + u'b' << "" << QString(510, u'a') + pair;
    }
    void prestartLabel()
    {
        QFETCH(QString, reference);
        QFETCH(QString, name);
        QFETCH(QString, label);
        const QString made = prestartAnswersLabel(reference, name, QStringLiteral("42"));
        QCOMPARE(made, label);
        QVERIFY(made.size() <= 512);
        // The emptiness check has to come first, because `back()` may not be called on an empty
        // string.
        QVERIFY(!made.isEmpty() && !made.back().isHighSurrogate());
        // The label survives a round trip through UTF-8, as the workspace file stores it.
        QCOMPARE(QString::fromUtf8(made.toUtf8()), made);
    }

    void navigation_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("stepBack");
        QTest::addColumn<QString>("stepOn");
        const QStringList three{"1", "2", "3"};
        // An empty text in the last two columns stands for no neighbour. The list does not wrap
        // round: there is nothing before the first asset.
        QTest::newRow("first") << three << "1" << false << true << ""
                               << "2";
        QTest::newRow("middle") << three << "2" << true << true << "1"
                                << "3";
        QTest::newRow("last") << three << "3" << true << false << "2"
                              << "";
        // An asset that is open but not in the list can still step into it: back leads to the last
        // entry and on to the first.
        QTest::newRow("filtered out: both on, last and first") << three << "9" << true << true << "3"
                                                               << "1";
        QTest::newRow("empty list") << QStringList() << "1" << false << false << ""
                                    << "";
    }
    void navigation()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, asset);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        QFETCH(QString, stepBack);
        QFETCH(QString, stepOn);
        const AssetNavigationState state = assetNavigation(list, asset);
        QCOMPARE(state.previousEnabled, previous);
        QCOMPARE(state.nextEnabled, next);
        // The total counts the list as given, so it is 3 even for asset 9, which is not in it.
        QCOMPARE(state.total, int(list.size()));
        QCOMPARE(adjacentAssetId(list, asset, -1).value_or(QString()), stepBack);
        QCOMPARE(adjacentAssetId(list, asset, 1).value_or(QString()), stepOn);
    }

    void sheetExpandControl_data()
    {
        QTest::addColumn<double>("extent");
        QTest::addColumn<double>("headerBottom");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<double>("target");
        // The limit itself belongs to the unexpanded side. With the header ending at 180 of 1000
        // the target is 0.80, which lies between the two clamps.
        QTest::newRow("at 0.59 it is not expanded yet") << 0.59 << 180.0 << 1000.0 << false << 0.80;
        // Same header and height as the row above, yet the target is 0.54: once expanded, the
        // control leads back down instead of up to the header.
        QTest::newRow("just above 0.59 it is") << 0.5900001 << 180.0 << 1000.0 << true << 0.54;
        // A header ending at 10 leaves about 0.99 of the height, which is held at 0.92. One ending
        // at 700 leaves about 0.3, which is raised to 0.54.
        QTest::newRow("a low header is clamped to 0.92") << 0.54 << 10.0 << 1000.0 << false << 0.92;
        QTest::newRow("a tall header is clamped to 0.54") << 0.54 << 700.0 << 1000.0 << false << 0.54;
    }
    void sheetExpandControl()
    {
        QFETCH(double, extent);
        QFETCH(double, headerBottom);
        QFETCH(double, height);
        QFETCH(bool, expanded);
        QFETCH(double, target);
        QCOMPARE(assetSheetExpanded(extent), expanded);
        QCOMPARE(assetSheetExpandTarget(extent, headerBottom, height), target);
    }

    void selectionActions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tooltip");
        const QString set = QStringLiteral("Set categories or site for selected assets");
        QTest::newRow("none selected") << 0 << true << false << false << set;
        QTest::newRow("one") << 1 << true << false << true << set;
        QTest::newRow("100") << 100 << true << false << true << set;
        // Too many selected is the one case here with its own tooltip. With none selected, while
        // busy or without category actions the button is off but keeps its usual text.
        QTest::newRow("101") << 101 << true << false << false
                             << QStringLiteral("Select up to 100 assets to set categories or a site.");
        QTest::newRow("busy") << 3 << true << true << false << set;
        QTest::newRow("no category actions") << 3 << false << false << false << set;
    }
    void selectionActions()
    {
        QFETCH(int, count);
        QFETCH(bool, available);
        QFETCH(bool, busy);
        QFETCH(bool, enabled);
        QFETCH(QString, tooltip);
        const SelectedAssetActionsState state = selectedAssetActions(count, available, busy);
        QCOMPARE(state.enabled, enabled);
        QCOMPARE(state.tooltip, tooltip);
    }
};

// The class is defined only in this file, so this function is how other files obtain it.
std::unique_ptr<QObject> makeAssetDetailsHeaderTest()
{
    return std::make_unique<AssetDetailsHeaderTest>();
}

} // namespace vantorel::testing

#include "test_asset_details_header.moc"
