// How an asset is named, dated and coloured on the cards and in the fleet table: titles, age
// texts, meter numbers, the operating status and its ring, the sort a heading asks for, the
// empty list's actions and the bulk changes a selection allows.
#include "asset_control_views_tests.h"

#include "asset_control/ui/asset_control_asset_marks.h"
#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "prestart/ui/prestart_theme.h"

#include <QTest>

#include <limits>

namespace vantorel {

namespace {

// 5 March 2025 09:07:00 local time.
const QDateTime base(QDate(2025, 3, 5), QTime(9, 7));

// Only these three fields are set. A test sets whatever else it needs, and several rely on the
// rest keeping their defaults: noReport needs an asset without a tracker record, allocations one
// without client, customer or site.
AssetControlAsset assetOf(const QString& id, const QString& reference, const QString& name)
{
    AssetControlAsset asset;
    asset.id = id;
    asset.reference = reference;
    asset.name = name;
    return asset;
}

/// An asset whose tracker last reported `status` at `reported`.
AssetControlAsset reporting(AssetControlStatus subscription, const char* status, const QDateTime& reported)
{
    // The id and reference are fixed because no test looks at them here; the operation, the ring
    // and the tracker state depend on the subscription, the record and the time passed in.
    AssetControlAsset asset = assetOf(QStringLiteral("7"), QStringLiteral("R-7"), QString());
    asset.status = subscription;
    // Qt::ISODate writes whole seconds, so the record can be up to 999 ms older than `reported`.
    // Expected ages therefore have to hold for a second more than the nominal age. Converting to
    // UTC first puts a Z on the text, so it reads back as the same instant in every time zone.
    const std::string at = reported.toUTC().toString(Qt::ISODate).toStdString();
    // The record goes through the JSON parser instead of being filled in by hand, so an unknown
    // status code takes the same path here as any other. Both times are equal, which leaves the
    // expected age the same whichever of them is read.
    asset.record = LiveMapAsset::fromJson(
        QStringLiteral("7"),
        Json{{"status", status},
             {"location", {{"latitude", -27.47}, {"longitude", 153.02}, {"receive_time", at}, {"record_time", at}}}});
    return asset;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The column names and types there must match the QFETCH lines exactly, or
// the run aborts. The slots share no state, so they can be run singly or in any order.
class TestAssetControlAssetMarks : public QObject
{
    Q_OBJECT

private slots:
    void titles_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        // Both texts are present here, so the row fails if the name is ever preferred to the
        // reference.
        QTest::newRow("the reference first") << "R-1"
                                             << "Loader 7"
                                             << "R-1";
        QTest::newRow("no reference: the name") << ""
                                                << "Loader 7"
                                                << "Loader 7";
        // The number comes from the id 42 that titles() gives every row.
        QTest::newRow("neither: the id") << ""
                                         << ""
                                         << "Asset 42";
    }
    void titles()
    {
        QFETCH(QString, reference);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(acmarks::title(assetOf(QStringLiteral("42"), reference, name)), title);
    }

    void elapsedTexts_data()
    {
        // The column is a qint64, so each row wraps its number in qint64(); a plain int would be
        // stored as another type and rejected when the row is added.
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // Minutes are cut off, not rounded: 59.9 s is still less than a minute, though rounding
        // would make it 1 min.
        QTest::newRow("59.9 s") << qint64(59'900) << "less than a minute";
        QTest::newRow("60 s") << qint64(60'000) << "1 min";
        // 3,599 s is 59.98 minutes, which must stay 59 and not tip over into an hour.
        QTest::newRow("59 min 59 s") << qint64(3'599'000) << "59 min";
        // From one hour on the minutes are written even when they are zero.
        QTest::newRow("2 h exactly") << qint64(7'200'000) << "2 h 0 min";
        // 11,100 s is 185 minutes, that is 3 × 60 + 5.
        QTest::newRow("3 h 5 min") << qint64(11'100'000) << "3 h 5 min";
        QTest::newRow("23 h 59 min") << qint64(86'340'000) << "23 h 59 min";
        // At 1,440 minutes the text changes to days and drops the hours and minutes. One day is
        // singular.
        QTest::newRow("24 h") << qint64(86'400'000) << "1 day";
        // 49 h is two days and one hour; the odd hour is not shown, and the word becomes plural.
        QTest::newRow("49 h") << qint64(176'400'000) << "2 days";
        // The second time lies an hour before the first, as when the tracker's clock runs ahead.
        // The negative difference must not show up as a negative number.
        QTest::newRow("in the future") << qint64(-3'600'000) << "less than a minute";
    }
    void elapsedTexts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        // The earlier moment comes first and the current one second, so a positive `ms` means that
        // much time has passed since `base`.
        QCOMPARE(acmarks::elapsed(base, base.addMSecs(ms)), text);
        // age() is the same text with " ago" after it for every row, including the ones that read
        // "less than a minute".
        QCOMPARE(acmarks::age(base, base.addMSecs(ms)), text + QStringLiteral(" ago"));
    }

    // The table has its own shorter wording with a single unit, so these limits are checked apart
    // from those of elapsed().
    void tableAges_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // A report from slightly in the future counts as just now, the same as one less than a
        // minute old.
        QTest::newRow("30 s ahead") << qint64(-30'000) << "just now";
        QTest::newRow("59 s") << qint64(59'999) << "just now";
        QTest::newRow("1 min") << qint64(60'000) << "1 min ago";
        QTest::newRow("59 min") << qint64(3'540'000) << "59 min ago";
        QTest::newRow("1 h") << qint64(3'600'000) << "1 h ago";
        // 1,439 minutes divided by 60 gives 23 and the 59 left over are dropped; elapsed() writes
        // "23 h 59 min" for the same span.
        QTest::newRow("23 h 59 min") << qint64(86'340'000) << "23 h ago";
        QTest::newRow("24 h") << qint64(86'400'000) << "1 d ago";
        // The LL suffix makes the product 64 bits wide, which gives 259,200,000 ms.
        QTest::newRow("3 days") << qint64(3 * 86'400'000LL) << "3 d ago";
    }
    void tableAges()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(acmarks::tableAge(base, base.addMSecs(ms)), text);
    }

    void tableDates()
    {
        // The day comes first and is padded to two digits, as are the month and the hour: 5 March
        // must not read as 3 May.
        QCOMPARE(acmarks::tableDate(base), QStringLiteral("05/03/2025 09:07"));
        // Seconds are dropped, not rounded. Rounding 23:59:59 up would move the date into the next
        // year.
        QCOMPARE(acmarks::tableDate(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))),
                 QStringLiteral("31/12/2025 23:59"));
    }

    void meterNumbers_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("text");
        // A missing reading shows a dash, so it can't be taken for a meter that stands at zero,
        // which the "zero" row expects as 0.
        QTest::newRow("none") << std::optional<double>() << "—";
        // Infinity and NaN are values an optional can hold, so testing for a missing value alone
        // would let them through to the formatting.
        QTest::newRow("not finite") << std::optional(std::numeric_limits<double>::infinity()) << "—";
        QTest::newRow("not a number") << std::optional(std::numeric_limits<double>::quiet_NaN()) << "—";
        // One decimal is kept and rounded: 12345.67 becomes 12,345.7, with a comma between the
        // thousands.
        QTest::newRow("grouped with its digit") << std::optional(12345.67) << "12,345.7";
        QTest::newRow("a whole value") << std::optional(812.0) << "812";
        // Whether the decimal is shown is settled after rounding: 99.96 rounds to 100.0 and must
        // then read 100, just as 812.0 reads 812.
        QTest::newRow("rounds to whole") << std::optional(99.96) << "100";
        QTest::newRow("zero") << std::optional(0.0) << "0";
        // The sign stays in front and takes no part in the grouping.
        QTest::newRow("negative") << std::optional(-1234.5) << "-1,234.5";
        // This is below 2^53, so a double holds it exactly and every digit shown is real.
        QTest::newRow("just under 10^15") << std::optional(999999999999999.0) << "999,999,999,999,999";
        // From 10^15 the number is written with an exponent and two decimals, which keeps the text
        // short.
        QTest::newRow("10^15 and more") << std::optional(2e15) << "2.00e+15";
    }
    void meterNumbers()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, text);
        QCOMPARE(acmarks::meterNumber(value), text);
    }

    void locations_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("text");
        // The separator appears only between two texts. The next two rows would show a stray dot
        // if it were always added.
        QTest::newRow("both") << "North"
                              << "Depot"
                              << "North · Depot";
        QTest::newRow("customer only") << "North"
                                       << ""
                                       << "North";
        QTest::newRow("site only") << ""
                                   << "Depot"
                                   << "Depot";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "No site allocated";
    }
    void locations()
    {
        QFETCH(QString, customer);
        QFETCH(QString, site);
        QFETCH(QString, text);
        // The reference is set to show that it does not stand in for a missing customer or site.
        AssetControlAsset asset = assetOf(QStringLiteral("1"), QStringLiteral("R"), QString());
        asset.customerName = customer;
        asset.siteName = site;
        QCOMPARE(acmarks::location(asset), text);
    }

    void allocations()
    {
        AssetControlAsset asset = assetOf(QStringLiteral("1"), QStringLiteral("R"), QString());
        // The first text is the site or its placeholder, the second the client and customer. With
        // nothing allocated the second is empty and not another placeholder.
        QCOMPARE(acmarks::allocation(asset), std::pair(QStringLiteral("No site allocated"), QString()));
        asset.clientName = QStringLiteral("Acme");
        asset.customerName = QStringLiteral("North");
        asset.siteName = QStringLiteral("Depot");
        QCOMPARE(acmarks::allocation(asset), std::pair(QStringLiteral("Depot"), QStringLiteral("Acme / North")));
        // With the client gone the slash must go too, leaving "North" and not " / North".
        asset.clientName.clear();
        QCOMPARE(acmarks::allocation(asset).second, QStringLiteral("North"));
    }

    void operatingStatus_data()
    {
        // The subscription is carried as an int and cast back to AssetControlStatus in the test.
        QTest::addColumn<int>("subscription");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("ring");
        // The expected wording is taken from LiveMapStatus, so these rows follow a change of label
        // there. What they check is that operation() passes that label on.
        const auto label = [](const char* code) { return LiveMapStatus::fromCode(std::string_view(code)).label(); };
        const int active = int(AssetControlStatus::active);
        QTest::newRow("active, immobilised") << active << "immobilised" << label("immobilised") << "red"
                                             << "red";
        // A deactivated subscription shows no ring; its dot keeps the live colour.
        QTest::newRow("deactivated, immobilised") << int(AssetControlStatus::deactivated) << "immobilised"
                                                  << "Last known state"
                                                  << "red"
                                                  << "";
        QTest::newRow("active, normal: no ring") << active << "normal" << label("normal") << "muted"
                                                 << "";
        // The report is only a minute old in every row, so amber here can only come from the
        // status code and not from the age of the report.
        QTest::newRow("active, no comms") << active << "no_comms_24_hours" << label("no_comms_24_hours") << "amber"
                                          << "amber";
        // A code nobody knows must not be painted as an alarm or as a healthy state: it gets its
        // own text, a muted tone and no ring.
        QTest::newRow("active, unknown") << active << "bogus"
                                         << "Tracker status unavailable"
                                         << "muted"
                                         << "";
    }
    void operatingStatus()
    {
        QFETCH(int, subscription);
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        QFETCH(QString, ring);
        // An empty label from LiveMapStatus would match an empty text from operation(), and the
        // row would pass without checking anything.
        QVERIFY(!text.isEmpty());
        // One `now` serves the report and both calls, so the test can't straddle a tick of the
        // clock.
        const QDateTime now = QDateTime::currentDateTime();
        const AssetControlAsset asset =
            reporting(AssetControlStatus(subscription), status.toUtf8().constData(), now.addSecs(-60));
        const acmarks::Operation operation = acmarks::operation(asset, now);
        QCOMPARE(operation.text, text);
        QCOMPARE(acmarks::toneName(operation.tone), tone);
        const std::optional<AssetControlTone> drawn = acmarks::ring(asset, now);
        // No ring is compared as an empty string, the value the rows use for it.
        QCOMPARE(drawn ? acmarks::toneName(*drawn) : QString(), ring);
    }

    void noReport()
    {
        AssetControlAsset asset = assetOf(QStringLiteral("1"), QStringLiteral("R"), QString());
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(acmarks::operation(asset, now).text, QStringLiteral("No tracker report"));
        // Without a report there is nothing to colour, whatever the subscription.
        QVERIFY(!acmarks::ring(asset, now));
        const acmarks::TrackerState active = acmarks::trackerState(asset, now);
        QCOMPARE(active.label, QStringLiteral("No tracker report"));
        QCOMPARE(active.detail, QStringLiteral("—"));
        QCOMPARE(active.tooltip, QStringLiteral("Report timestamp unavailable"));
        // The subscription is looked at before the missing record: a deactivated asset reads "Last
        // known state" even though it never reported.
        asset.status = AssetControlStatus::deactivated;
        const acmarks::TrackerState past = acmarks::trackerState(asset, now);
        QCOMPARE(past.label, QStringLiteral("Last known state"));
        QCOMPARE(past.detail, QStringLiteral("Historical telemetry"));
        QCOMPARE(past.tone, AssetControlTone::muted);
    }

    void trackerStateReceived()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime reported = now.addSecs(-5 * 60);
        const acmarks::TrackerState state =
            acmarks::trackerState(reporting(AssetControlStatus::active, "immobilised", reported), now);
        // Here the label is spelled out, unlike in the operatingStatus rows, so a change of the
        // wording itself shows up.
        QCOMPARE(state.label, QStringLiteral("Immobilised"));
        QCOMPARE(state.tone, AssetControlTone::red);
        // The record loses its milliseconds, so the age lies between 5:00 and just under 5:01, and
        // both ends read 5 min.
        QCOMPARE(state.detail, QStringLiteral("Received 5 min ago"));
        // The tooltip is cut to the minute, so the milliseconds lost in the record can't change
        // it.
        QCOMPARE(state.tooltip, QStringLiteral("Received ") + acmarks::tableDate(reported));
    }

    void pillAndSubscriptionTones()
    {
        QCOMPARE(acmarks::pillTone(AssetControlStatus::active), AssetControlTone::green);
        QCOMPARE(acmarks::pillTone(AssetControlStatus::activationReady), AssetControlTone::amber);
        QCOMPARE(acmarks::pillTone(AssetControlStatus::deactivated), AssetControlTone::red);
        // `all` is a filter choice and not the state of any one asset, so it has no signal colour.
        QCOMPARE(acmarks::pillTone(AssetControlStatus::all), AssetControlTone::muted);
        // The table mutes a deactivated subscription, unlike the cards' pill.
        QCOMPARE(acmarks::subscriptionTone(AssetControlStatus::deactivated), AssetControlTone::muted);
        QCOMPARE(acmarks::subscriptionTone(AssetControlStatus::activationReady), AssetControlTone::amber);
    }

    void readableColours()
    {
        // The second argument is the colour that `muted` stands for. Red has a fixed value and
        // ignores the gray passed here; two lines down the gray itself comes back.
        const QColor red = acmarks::colour(AssetControlTone::red, Qt::gray);
        QCOMPARE(red, QColor::fromRgba(0xFFC0392B));
        QCOMPARE(acmarks::colour(AssetControlTone::muted, Qt::gray), QColor(Qt::gray));
        // With both flags set the status colour is dropped for white.
        QCOMPARE(acmarks::readable(red, true, true), QColor(Qt::white));
        // On light grounds a status colour is darkened until it reads on its own pale tint; an
        // ink that reads already stays as it is.
        for (const QColor& status : {red, acmarks::colour(AssetControlTone::green, Qt::gray),
                                     acmarks::colour(AssetControlTone::amber, Qt::gray), QColor(Qt::gray)}) {
            const QColor ink = acmarks::readable(status, false, false);
            // The ground is white with 12 % of the status colour in it. For red, whose first
            // channel is 0xC0 (192), that channel becomes about 247.
            const QColor ground = mixColours(QColor(Qt::white), status, 0.12);
            // This is the WCAG contrast ratio. The ground goes on top because it is the lighter of
            // the two, and 4.5 is the least that standard's AA level asks of normal text.
            const double contrast = (relativeLuminance(ground) + 0.05) / (relativeLuminance(ink) + 0.05);
            QVERIFY2(contrast >= 4.5,
                     qPrintable(QStringLiteral("%1 on its tint: %2:1").arg(status.name()).arg(contrast)));
            // Equal lightness is allowed, because a colour that already reads is handed back
            // untouched.
            QVERIFY(ink.lightness() <= status.lightness());
        }
        // A near-black ink is far above the required contrast, so any change to it would be
        // needless darkening.
        const QColor ink(0x1C, 0x27, 0x33);
        QCOMPARE(acmarks::readable(ink, false, false), ink);
        // 40 % of the way to white: 0xC0 -> 0xD9, 0x39 -> 0x88, 0x2B -> 0x80.
        QCOMPARE(acmarks::readable(red, false, true), QColor(0xD9, 0x88, 0x80));
    }

    void headingSorts_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("next");
        // 0 stands for no arrow, 1 for up and 2 for down. The arrow describes the sort in force,
        // `current`, and not the one the tap leads to: "device" sorted ascending shows 1 while the
        // next sort is already "-device".
        QTest::addColumn<int>("arrow");
        QTest::newRow("another heading sorts it ascending") << "reference"
                                                            << "device"
                                                            << "device" << 0;
        QTest::newRow("the second tap descending") << "device"
                                                   << "device"
                                                   << "-device" << 1;
        // There is no third state without a sort: the taps only swap between ascending and
        // descending.
        QTest::newRow("a third ascending again") << "-device"
                                                 << "device"
                                                 << "device" << 2;
        // The minus sign belongs to the old key and must not carry over to a newly tapped heading.
        QTest::newRow("back to the reference") << "-device"
                                               << "reference"
                                               << "reference" << 0;
        // The keys have to match as a whole. If "sitename" counted as "site", the tap would give
        // "-site" and draw an arrow over the wrong column.
        QTest::newRow("a key that only starts alike") << "sitename"
                                                      << "site"
                                                      << "site" << 0;
    }
    void headingSorts()
    {
        QFETCH(QString, current);
        QFETCH(QString, key);
        QFETCH(QString, next);
        QFETCH(int, arrow);
        QCOMPARE(acmarks::nextSort(current, key), next);
        const std::optional<bool> down = acmarks::sortArrowDown(current, key);
        // Folds the optional into the same 0, 1 and 2 as the column: empty, false for up, true for
        // down.
        QCOMPARE(!down ? 0 : (*down ? 2 : 1), arrow);
    }

    void identifiers()
    {
        // Item 2 has a reference of blanks only, item 3 one with a leading blank, and item 4 is
        // never ticked, so it must stay out of each result.
        QList<AssetControlAsset> items{assetOf(QStringLiteral("1"), QStringLiteral("R-1"), QStringLiteral("One")),
                                       assetOf(QStringLiteral("2"), QStringLiteral("  "), QStringLiteral("Two")),
                                       assetOf(QStringLiteral("3"), QStringLiteral(" R-3"), QStringLiteral("Three")),
                                       assetOf(QStringLiteral("4"), QStringLiteral("R-4"), QStringLiteral("Four"))};
        // A QSet has no order of its own, so the result has to be built by walking the items. The
        // ids are written backwards to make the point.
        const QSet<QString> ticked{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")};
        // List order, blank ones left out, the others untrimmed; no fallback to the name.
        QCOMPARE(acmarks::identifiers(items, ticked, QStringLiteral("reference")),
                 QStringList({QStringLiteral("R-1"), QStringLiteral(" R-3")}));
        // None of the items has a serial number yet, and the answer is an empty list, not the
        // references.
        QCOMPARE(acmarks::identifiers(items, ticked, QStringLiteral("serial")), QStringList());
        // Index 1 is the asset with id 2, which the reference run left out. Each kind of
        // identifier is judged by its own field.
        items[1].serialNumber = QStringLiteral("SN-2");
        QCOMPARE(acmarks::identifiers(items, ticked, QStringLiteral("serial")), QStringList(QStringLiteral("SN-2")));
    }

    void emptyStates_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("favourites");
        // The category "all" means that no category is chosen; any other text, such as "5", is a
        // filter that can be cleared.
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("site");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("actions");
        const int all = int(AssetControlStatus::all);
        const int active = int(AssetControlStatus::active);
        QTest::newRow("nothing filtered: no actions")
            << "" << false << "all" << all << false << "No assets in this view" << QStringList();
        // Every filter but favourites is set, which pins the order of the actions: search,
        // category, status, scope. The search also decides the title, although the other filters
        // could have emptied the list just as well.
        QTest::newRow("a search with the filters in force")
            << " xk " << false << "5" << active << true << "No matching assets"
            << QStringList{"asset-control-empty-clear-search", "asset-control-empty-clear-category",
                           "asset-control-empty-all-statuses", "asset-control-empty-all-assets"};
        // With the category and status at "all" there is nothing to offer between the favourites
        // and the scope, so only two actions remain.
        QTest::newRow("favourites first, the scope after")
            << "" << true << "all" << all << true << "No favourites in this view"
            << QStringList{"asset-control-empty-clear-favourites", "asset-control-empty-all-assets"};
        // Three blanks trim to nothing: the title stays the plain one, no clear-search action
        // appears, and the active status alone brings one.
        QTest::newRow("a blank search is no search")
            << "   " << false << "all" << active << false << "No assets in this view"
            << QStringList{"asset-control-empty-all-statuses"};
    }
    void emptyStates()
    {
        QFETCH(QString, search);
        QFETCH(bool, favourites);
        QFETCH(QString, category);
        QFETCH(int, status);
        QFETCH(bool, site);
        QFETCH(QString, title);
        QFETCH(QStringList, actions);
        acmarks::Filters filters;
        filters.search = search;
        filters.favouritesOnly = favourites;
        filters.category = category;
        filters.status = AssetControlStatus(status);
        // Without a site the scope keeps its default, which brings no "all assets" action.
        if (site) {
            AssetControlScope::Fields fields;
            fields.type = QStringLiteral("site");
            fields.id = QStringLiteral("12");
            fields.name = QStringLiteral("Depot");
            filters.scope = AssetControlScope(fields);
        }
        const acmarks::EmptyState state = acmarks::emptyState(filters);
        QCOMPARE(state.title, title);
        QStringList keys;
        // Only the keys are collected, since their order is what the rows describe.
        for (const acmarks::EmptyAction& action : state.actions)
            keys.append(action.key);
        QCOMPARE(keys, actions);
    }

    void searchMessage()
    {
        acmarks::Filters filters;
        // The blanks around the text are trimmed before it is quoted, so the message shows “xk”
        // and not “  xk ”.
        filters.search = QStringLiteral("  xk ");
        const acmarks::EmptyState state = acmarks::emptyState(filters);
        QCOMPARE(state.message,
                 QStringLiteral("Nothing matches “xk” here. Check the spelling or search by reference, "
                                "name, serial or category."));
        QCOMPARE(state.icon, QStringLiteral("search_off"));
        // The search must be gone first, or its own action would come first in the list.
        filters.search.clear();
        filters.favouritesOnly = true;
        QCOMPARE(acmarks::emptyState(filters).actions.first().label, QStringLiteral("Show all assets"));
    }

    void bulkOffers()
    {
        AssetControlAsset a = assetOf(QStringLiteral("1"), QStringLiteral("A"), QString());
        AssetControlAsset b = assetOf(QStringLiteral("2"), QStringLiteral("B"), QString());
        // Only `a` may move and be deactivated, while both may be activated and share an editable
        // field. A pair can therefore be offered no more than what the two have in common.
        a.capabilities.move = true;
        a.capabilities.activate = b.capabilities.activate = true;
        a.capabilities.deactivate = true;
        a.capabilities.editableFields = b.capabilities.editableFields = QStringList{QStringLiteral("name")};
        const acmarks::BulkOffer both = acmarks::bulkOffer(true, {a, b});
        // One asset that can't be moved is enough to withdraw the move from the whole selection.
        QVERIFY(!both.move);
        QVERIFY(both.edit);
        QCOMPARE(both.subscription, QStringList(QStringLiteral("activate")));
        // The first argument overrides the assets: when it is false the offer is empty, whatever
        // their capabilities say.
        QCOMPARE(acmarks::bulkOffer(false, {a, b}), acmarks::BulkOffer());
        // "Every asset allows it" is trivially true of no assets, so an empty selection has to be
        // turned away expressly or it would be offered everything.
        QCOMPARE(acmarks::bulkOffer(true, {}), acmarks::BulkOffer());
        const acmarks::BulkOffer one = acmarks::bulkOffer(true, {a});
        QVERIFY(one.move);
        // Alone, `a` gets back what `b` had ruled out, with activate listed before deactivate.
        QCOMPARE(one.subscription, QStringList({QStringLiteral("activate"), QStringLiteral("deactivate")}));
    }
};

// The class is defined in this source alone, so the caller gets it as a plain QObject, which is
// all Qt Test needs to run it.
std::unique_ptr<QObject> makeAssetControlAssetMarksTest()
{
    return std::make_unique<TestAssetControlAssetMarks>();
}

} // namespace vantorel

#include "test_asset_control_asset_marks.moc"
