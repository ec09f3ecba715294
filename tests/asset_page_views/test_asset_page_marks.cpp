// The asset header's numbers, ages, widths, actions and menu; the page's list column and tabs;
// the overview's notices, readings, glance chips and rows.
#include "asset_control/ui/asset_page_marks.h"
#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "support/core/scoped_time_zone.h"
#include "support/test_classes.h"

#include <QTest>

namespace vantorel {

namespace {

// Feeds hand-built assets, details and JSON snapshots to the header, list, menu and overview
// functions and compares the texts, keys, widths and tones they return. The helpers ahead of the
// class make the inputs and flatten returned lists into strings, so that a whole menu or button
// row is compared at once, order included. Qt Test runs a slot once per row of its _data partner,
// and QFETCH finds a column by name and type, so both must agree. Ages count back from this fixed
// moment, and tests that print local times pin the time zone as well, which keeps the results
// independent of the machine.
const QDateTime pageNow(QDate(2025, 3, 5), QTime(9, 7), Qt::UTC);

// Fills in just the id, reference, status and record; a test adds the names, totals and
// capabilities it needs. The status given here is the asset's own and is separate from the
// "status" code inside the snapshot, which the notices read.
AssetControlAsset pageAsset(AssetControlStatus status = AssetControlStatus::active, Json snapshot = Json::object())
{
    AssetControlAsset asset;
    asset.id = QStringLiteral("42");
    asset.reference = QStringLiteral("R-42");
    asset.status = status;
    asset.record = LiveMapAsset::fromJson(asset.id, std::move(snapshot));
    return asset;
}

Json reportedAt(const QDateTime& time, const char* status = "normal")
{
    // Converted to UTC first, so the ISO text ends in Z and names the same moment whatever zone
    // the time was given in. Twelve minutes before pageNow becomes 2025-03-05T08:55:00Z.
    const std::string at = time.toUTC().toString(Qt::ISODate).toStdString();
    return Json{{"status", status}, {"location", {{"latitude", -27.47}, {"longitude", 153.02}, {"receive_time", at}}}};
}

// The link is the same for every action, because the tests compare keys and labels and not
// targets.
AssetControlAction pageAction(const char* key, const char* label)
{
    return {QString::fromLatin1(key), QString::fromLatin1(label), QStringLiteral("/asset-control-2/?asset_id=42")};
}

// An entry with an empty value is a divider and is written as "|"; the others become value=label.
QStringList valuesOf(const QList<acpage::MenuEntry>& entries)
{
    QStringList values;
    for (const acpage::MenuEntry& entry : entries)
        values.append(entry.value.isEmpty() ? QStringLiteral("|") : entry.value + QLatin1Char('=') + entry.label);
    return values;
}

// Joins key and label, since a button can keep its key while its label changes, as the immobilise
// button does.
QStringList keysOf(const QList<acpage::HeaderAction>& actions)
{
    QStringList keys;
    for (const acpage::HeaderAction& action : actions)
        keys.append(action.key + QLatin1Char('=') + action.label);
    return keys;
}

} // namespace

class TestAssetPageMarks : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // 12345.04 rounds to 12345.0 at one decimal, and a decimal of zero is dropped.
        QTest::newRow("rounds down to a whole") << 12345.04 << "12,345";
        QTest::newRow("rounds up one decimal") << 12345.06 << "12,345.1";
        QTest::newRow("a half stays") << 987.5 << "987.5";
        // Zero is a number like any other and gives "0", not an empty text.
        QTest::newRow("zero") << 0.0 << "0";
        // 1234.96 rounds to 1235.0, so the carry must reach the whole part before the zero decimal
        // is dropped.
        QTest::newRow("rounds into the next whole") << 1234.96 << "1,235";
        QTest::newRow("just under 10^15 keeps the grouped form") << 999999999999999.0 << "999,999,999,999,999";
        // From 10^15 on, the text changes to exponent form and has no thousands separators; the
        // row above holds the last whole number below that limit.
        QTest::newRow("10^15 and more: one exponent digit") << 1.5e15 << "1.5e+15";
        // 1000000.25 is exact in binary, so this is a true half: it goes up to .3, where rounding
        // to even would give .2.
        QTest::newRow("a million") << 1000000.25 << "1,000,000.3";
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(acpage::number(value), text);
    }

    void reportAges_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("text");
        // This row and the next carry a report 12 minutes old, so their text comes from the status
        // and not from a missing time.
        QTest::newRow("inactive whatever it reported")
            << int(AssetControlStatus::deactivated) << true << "Historical readings";
        QTest::newRow("activation ready") << int(AssetControlStatus::activationReady) << true << "Historical readings";
        // The snapshot is an empty object here, so there is no receive time to take an age from.
        QTest::newRow("active without a report")
            << int(AssetControlStatus::active) << false << "Report time unavailable";
        QTest::newRow("active: the age") << int(AssetControlStatus::active) << true << "Received 12 min ago";
    }
    // The status travels as an int column and is cast back to the enum before the asset is built.
    void reportAges()
    {
        QFETCH(int, status);
        QFETCH(bool, reported);
        QFETCH(QString, text);
        const Json snapshot = reported ? reportedAt(pageNow.addSecs(-12 * 60)) : Json::object();
        QCOMPARE(acpage::reportAge(pageAsset(AssetControlStatus(status), snapshot), pageNow), text);
    }

    // The rows stand on both sides of two limits, 520 and 720, and each limit belongs to the wider
    // layout. At 520 the photo grows from 56 to 72 and the title from 20 to 24; at 720 just the
    // place of the chips changes.
    void headerWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("roomy");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<int>("photo");
        QTest::addColumn<int>("title");
        QTest::newRow("519: small photo and title, compact chips") << 519.0 << false << false << 56 << 20;
        QTest::newRow("520: roomy") << 520.0 << true << false << 72 << 24;
        QTest::newRow("719: chips still below") << 719.0 << true << false << 72 << 24;
        QTest::newRow("720: chips beside the title") << 720.0 << true << true << 72 << 24;
    }
    void headerWidths()
    {
        QFETCH(double, width);
        QFETCH(bool, roomy);
        QFETCH(bool, beside);
        QFETCH(int, photo);
        QFETCH(int, title);
        QCOMPARE(acpage::headerLayout(width), (acpage::HeaderLayout{roomy, beside, photo, title}));
    }

    void metricsOnlyForStoredTotals()
    {
        AssetControlAsset asset = pageAsset();
        // With neither total stored the list is empty, so the header gets no metric with a
        // placeholder in it.
        QVERIFY(acpage::headerMetrics(asset).isEmpty());
        asset.odometerKm = 12345.06;
        // Zero hours is a stored total, so it must give a metric showing "0"; a test for a
        // non-zero value would lose it.
        asset.engineHours = 0;
        const QList<acpage::Metric> metrics = acpage::headerMetrics(asset);
        QCOMPARE(metrics.size(), 2);
        // Engine hours come first although the odometer was set first, so the order is the
        // function's own. The unit is kept apart from the value.
        QCOMPARE(metrics.at(0), (acpage::Metric{"engine_hours", "Engine hours", "0", "hrs"}));
        // The total goes through the same rounding and grouping as the plain numbers: 12345.06
        // becomes 12,345.1.
        QCOMPARE(metrics.at(1), (acpage::Metric{"odometer_km", "Odometer", "12,345.1", "km"}));
    }

    void subtitles_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("the name beside a reference") << "R-1"
                                                     << "Loader"
                                                     << "Loader · Depot · Acme";
        // Without a reference the name serves as the title, so repeating it in the subtitle would
        // show it twice.
        QTest::newRow("a name that is the title is left out") << ""
                                                              << "Loader"
                                                              << "Depot · Acme";
    }
    void subtitles()
    {
        QFETCH(QString, reference);
        QFETCH(QString, name);
        QFETCH(QString, subtitle);
        AssetControlAsset asset = pageAsset();
        // Replaces the reference that pageAsset() set; left in place, it would make the
        // empty-reference row meaningless.
        asset.reference = reference;
        asset.name = name;
        asset.siteName = QStringLiteral("Depot");
        asset.customerName = QStringLiteral("Acme");
        QCOMPARE(acpage::subtitle(asset), subtitle);
    }

    void untitledAssetCopiesItsIdTitle()
    {
        AssetControlAsset asset = pageAsset();
        // With no reference and no name, the title falls back to the id. The subtitle is empty, as
        // there is no name, site or customer to join.
        asset.reference.clear();
        QCOMPARE(acmarks::title(asset), QStringLiteral("Asset 42"));
        QCOMPARE(acpage::subtitle(asset), QString());
        // The message puts a capital on the first letter of the field name, while the tooltip
        // below uses the name as given.
        QCOMPARE(acpage::copiedMessage(QStringLiteral("serial number")), QStringLiteral("Copied Serial number."));
        QCOMPARE(acpage::copyTooltip(QStringLiteral("reference")), QStringLiteral("Copy reference"));
    }

    void menus_data()
    {
        QTest::addColumn<bool>("management");
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("web");
        QTest::addColumn<QStringList>("entries");
        // The "settings" action is labelled "Settings" in the detail but "Asset settings" in the
        // menu. The "map" action is offered too and has no menu entry.
        const QStringList web{"web=Open web page", "settings=Asset settings"};
        // The asset can be edited and moved in this row, yet neither entry appears, because
        // management is off.
        QTest::newRow("only web actions, no divider") << false << false << true << true << web;
        // The records entry alone brings no divider, so it is followed directly by the web
        // entries.
        QTest::newRow("records without management: straight to the web entries")
            << false << true << true << true << QStringList{"records=Changes & device log"} + web;
        // Edit and move appear together with the divider, which keeps them apart from the entries
        // that open web pages.
        QTest::newRow("management: the divider before the web entries")
            << true << true << true << true
            << QStringList{"records=Changes & device log", "edit=Edit asset", "move=Move asset", "|"} + web;
        QTest::newRow("nothing to offer: no menu") << false << false << true << false << QStringList();
    }
    void menus()
    {
        QFETCH(bool, management);
        QFETCH(bool, records);
        QFETCH(bool, editable);
        QFETCH(bool, web);
        QFETCH(QStringList, entries);
        AssetControlDetail detail;
        detail.item = pageAsset();
        if (editable)
            detail.item.capabilities.editableFields = {QStringLiteral("name")};
        // Set for every row, so the management flag is what decides whether "Move asset" appears.
        detail.item.capabilities.move = true;
        if (web)
            detail.actions = {pageAction("web", "Open web page"), pageAction("map", "Map"),
                              pageAction("settings", "Settings")};
        acpage::HeaderContext context;
        context.management = management;
        context.records = records;
        QCOMPARE(valuesOf(acpage::assetMenu(detail, context)), entries);
    }

    void actions_data()
    {
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("immobilise");
        QTest::addColumn<bool>("mobilise");
        QTest::addColumn<QStringList>("actions");
        // These four buttons open the row in this order in both the inspector and the page; what
        // follows them depends on the place.
        const QStringList common{"map=View in map", "edit=Edit", "prestart=Pre-start", "history=History"};
        // Both commands are allowed here, yet the inspector shows no immobilise button and offers
        // the full page instead.
        QTest::newRow("inspector: the full page")
            << false << true << true << common + QStringList{"open-page=Full page"};
        QTest::newRow("page: immobilise, share, servicing")
            << true << true << false
            << common + QStringList{"immobilise=Immobilise", "share=Share link", "servicing=Servicing"};
        // The button keeps the key "immobilise" and changes its label, so code that looks a button
        // up by key finds it in both cases.
        QTest::newRow("page: only mobilising allowed")
            << true << false << true
            << common + QStringList{"immobilise=Mobilise", "share=Share link", "servicing=Servicing"};
        QTest::newRow("page: neither command, no button")
            << true << false << false << common + QStringList{"share=Share link", "servicing=Servicing"};
    }
    void actions()
    {
        QFETCH(bool, page);
        QFETCH(bool, immobilise);
        QFETCH(bool, mobilise);
        QFETCH(QStringList, actions);
        AssetControlDetail detail;
        detail.item = pageAsset();
        detail.item.capabilities.editableFields = {QStringLiteral("name")};
        detail.actions = {pageAction("map", "Map"), pageAction("prestart", "Pre-start")};
        // Filled by position: the page flag comes first, the two command flags fourth and fifth.
        // All the values are bools, so a change in the order of the members could compile and
        // still mix them up.
        acpage::HeaderContext context{page, true, true, immobilise, mobilise, true, true};
        QCOMPARE(keysOf(acpage::headerActions(detail, context)), actions);
    }

    void withoutMapNorManagementFewerActions()
    {
        AssetControlDetail detail;
        detail.item = pageAsset();
        detail.item.capabilities.editableFields = {QStringLiteral("name")};
        // A default context is the inspector without management. The asset has an editable field,
        // but that alone brings no edit button, and the detail lists no map or pre-start action.
        acpage::HeaderContext context;
        QCOMPARE(keysOf(acpage::headerActions(detail, context)), QStringList{"open-page=Full page"});
    }

    // In these rows the maximum is the row width less 656, held between 260 and 640. The width
    // shown is the saved one cut to that maximum.
    void pageListWidths_data()
    {
        QTest::addColumn<double>("row");
        QTest::addColumn<double>("saved");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("width");
        // 1000 - 656 = 344, and the saved 500 is cut to it.
        QTest::newRow("1000: up to 344") << 1000.0 << 500.0 << 344.0 << 344.0;
        // 1296 - 656 = 640, the first row width at which the list reaches its upper limit.
        QTest::newRow("1296: the maximum reaches 640") << 1296.0 << 640.0 << 640.0 << 640.0;
        QTest::newRow("2000: still 640") << 2000.0 << 700.0 << 640.0 << 640.0;
        // 916 - 656 = 260, so from here down the maximum is also the least width.
        QTest::newRow("916: 260 only") << 916.0 << 340.0 << 260.0 << 260.0;
        // 800 - 656 = 144 is under the least width, so the list keeps 260 and the page is left
        // with 540.
        QTest::newRow("800: 260 and the page takes what is left") << 800.0 << 340.0 << 260.0 << 260.0;
        QTest::newRow("1100 with 500 saved: 444") << 1100.0 << 500.0 << 444.0 << 444.0;
        // The saved 300 is under the maximum of 640, so extra room does not widen the list.
        QTest::newRow("a narrow saved width holds") << 1296.0 << 300.0 << 640.0 << 300.0;
    }
    void pageListWidths()
    {
        QFETCH(double, row);
        QFETCH(double, saved);
        QFETCH(double, maximum);
        QFETCH(double, width);
        QCOMPARE(acpage::pageListMaximum(row), maximum);
        QCOMPARE(acpage::pageListWidth(saved, row), width);
    }

    void pageListDrags_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("width");
        // 340 + 12.4 = 352.4, rounded to a whole 352.
        QTest::newRow("a step") << 340.0 << 12.4 << 352.0;
        // 280 - 100 = 180, held at the least width of 260.
        QTest::newRow("past the least") << 280.0 << -100.0 << 260.0;
        QTest::newRow("past the maximum") << 400.0 << 100.0 << 444.0;
        // The saved 600 is first cut to the maximum of 444 and then moved by -10, giving 434.
        // Adding first would give 590, cut back to 444, and the drag would seem to do nothing.
        QTest::newRow("a saved width over the maximum drags from it") << 600.0 << -10.0 << 434.0;
        // Rounding applies even with no movement: 300.4 becomes 300.
        QTest::newRow("a fraction rounds") << 300.4 << 0.0 << 300.0;
    }
    void pageListDrags()
    {
        QFETCH(double, current);
        QFETCH(double, dx);
        QFETCH(double, width);
        // 444 is the maximum that a row of 1100 gives in the widths above.
        QCOMPARE(acpage::draggedPageListWidth(current, dx, 444), width);
    }

    void prestartRecords_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("chips");
        // Both conditions hold in this record, and the failed outcome decides title and tone.
        QTest::newRow("failed outranks reported issues")
            << QByteArray(R"({"outcome":"failed","has_reported_issues":true})") << "Failed"
            << "red"
            << "" << QStringList();
        // This outcome is amber by itself, with no issues flag in the record.
        QTest::newRow("a defect that still operates")
            << QByteArray(R"({"outcome":"success-no"})") << "Defect recorded · still operable"
            << "amber"
            << "" << QStringList();
        QTest::newRow("another outcome with issues reported")
            << QByteArray(R"({"outcome":"success","has_reported_issues":true})") << "Passed with issues reported"
            << "amber"
            << "" << QStringList();
        // The text "true" and the number 1 are not the JSON value true. The first would otherwise
        // turn the card amber, and the second would add the in_use chip.
        QTest::newRow("a flag counts only when exactly true")
            << QByteArray(R"({"outcome":"success","has_reported_issues":"true","in_use":1})") << "Passed"
            << "green"
            << "" << QStringList();
        // The record has no outcome and still reads "Passed". From 07:07 to 09:07 is exactly two
        // hours, and the zero minutes are written out.
        QTest::newRow("operator trimmed, start with its age, both chips")
            << QByteArray(R"({"operator_name":"  Sam Lee ","start_datetime":"2025-03-05T07:07:00Z",)"
                          R"("in_use":true,"is_on_hire_checklist":true})")
            << "Passed"
            << "green"
            << "Sam Lee · 05/03/2025 07:07 (2 h 0 min ago)" << QStringList{"in_use", "on_hire"};
        // A start that cannot be parsed drops the time, its age and the separator, and the card is
        // still made.
        QTest::newRow("an unreadable start leaves the operator alone")
            << QByteArray(R"({"operator_name":"Sam","start_datetime":"yesterday"})") << "Passed"
            << "green"
            << "Sam" << QStringList();
        // Under an hour the age is in minutes alone: 09:00 to 09:07 is 7 min. With no operator the
        // line starts at the date, without a separator.
        QTest::newRow("the start alone") << QByteArray(
            R"({"start_datetime":"2025-03-05T09:00:00Z","is_on_hire_checklist":true})")
                                         << "Passed"
                                         << "green"
                                         << "05/03/2025 09:00 (7 min ago)" << QStringList{"on_hire"};
    }
    void prestartRecords()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, tone);
        QFETCH(QString, line);
        QFETCH(QStringList, chips);
        // The line prints the start in local time, so the zone is pinned to UTC for 07:07Z to read
        // 07:07.
        const testing::ScopedTimeZone scoped("UTC0");
        const acpage::PrestartCard card = acpage::prestartRecordCard(decodeJson(record), pageNow);
        QCOMPARE(card.title, title);
        QCOMPARE(card.tone, tone);
        QCOMPARE(card.line, line);
        QCOMPARE(card.chips, chips);
        // The note belongs to the card made from the status alone; a card made from a record
        // leaves it empty.
        QVERIFY(card.note.isEmpty());
    }

    void prestartStates_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tone");
        QTest::newRow("failed") << "pre_start_failed"
                                << "Pre-start failed"
                                << "red";
        QTest::newRow("breach") << "pre_start_breach"
                                << "Pre-start breach"
                                << "red";
        // The title is the status's own label, where the two failures above have fixed titles.
        QTest::newRow("pre-started: its own label") << "pre_started_in_use"
                                                    << "Pre-started (in use)"
                                                    << "green";
        // Being immobilised does not take away the green tone, as the asset counts as ready.
        QTest::newRow("ready while immobilised") << "pre_start_imb_active"
                                                 << "Ready (immobilised)"
                                                 << "green";
        QTest::newRow("any other status") << "normal"
                                          << "No pre-start recorded today"
                                          << "muted";
        // An empty code ends in the same muted card as an unrelated status, so no separate
        // handling is needed for it.
        QTest::newRow("no status at all") << ""
                                          << "No pre-start recorded today"
                                          << "muted";
    }
    void prestartStates()
    {
        QFETCH(QString, code);
        QFETCH(QString, title);
        QFETCH(QString, tone);
        // The second argument comes back as the card's note. It tells the user why the card rests
        // on the tracker's status and not on a record.
        const acpage::PrestartCard card =
            acpage::prestartStateCard(code, QString::fromLatin1(acpage::prestartUnavailable));
        QCOMPARE(card.title, title);
        QCOMPARE(card.tone, tone);
        QCOMPARE(card.note,
                 QStringLiteral("Pre-start history is unavailable right now; showing what the tracker reports."));
        QVERIFY(card.line.isEmpty());
    }

    void positionTexts_data()
    {
        QTest::addColumn<std::optional<double>>("latitude");
        QTest::addColumn<std::optional<double>>("longitude");
        QTest::addColumn<QString>("text");
        // The latitude loses its sixth decimal, and the longitude 153.0251 is padded to 153.02510,
        // so both parts have five.
        QTest::newRow("five decimals each, rounded")
            << std::optional(-27.469771) << std::optional(153.0251) << "-27.46977, 153.02510";
        // Zero is a real coordinate; the function has to ask whether a value is present and not
        // whether it is non-zero.
        QTest::newRow("whole degrees keep their zeros")
            << std::optional(0.0) << std::optional(-180.0) << "0.00000, -180.00000";
        // One missing half replaces the whole text, so half a position is not shown.
        QTest::newRow("no latitude") << std::optional<double>() << std::optional(153.0) << "No reported position";
        QTest::newRow("no longitude") << std::optional(-27.0) << std::optional<double>() << "No reported position";
    }
    void positionTexts()
    {
        QFETCH(std::optional<double>, latitude);
        QFETCH(std::optional<double>, longitude);
        QFETCH(QString, text);
        QCOMPARE(acpage::positionText(latitude, longitude), text);
    }

    // The flag puts "bluetooth" straight after "overview" in both lists and leaves the order of
    // the rest alone. The inspector has its own shorter list, with "insights" in it.
    void tabs()
    {
        QCOMPARE(acpage::pageTabs(false),
                 (QStringList{"overview", "history", "activity", "stats", "log", "documents"}));
        QCOMPARE(acpage::pageTabs(true),
                 (QStringList{"overview", "bluetooth", "history", "activity", "stats", "log", "documents"}));
        QCOMPARE(acpage::inspectorTabs(false), (QStringList{"overview", "activity", "insights"}));
        QCOMPARE(acpage::inspectorTabs(true), (QStringList{"overview", "bluetooth", "activity", "insights"}));
    }

    void bluetooth_data()
    {
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a reader") << true << R"({"bluetooth_reader_capable": true})" << true;
        // Either key is enough: past readings keep the tab even where the snapshot does not say
        // the asset can read now.
        QTest::newRow("a reader with history") << true << R"({"bluetooth_reader_has_history": true})" << true;
        // The same snapshot as the first row; just the native flag differs, and without it the tab
        // is hidden.
        QTest::newRow("a reader, not over the asset-control client")
            << false << R"({"bluetooth_reader_capable": true})" << false;
        QTest::newRow("no beacons and no reader") << true << R"({"bluetooth_reader_capable": false})" << false;
    }
    void bluetooth()
    {
        QFETCH(bool, native);
        QFETCH(QString, snapshot);
        QFETCH(bool, shown);
        const AssetControlAsset asset = pageAsset(AssetControlStatus::active, decodeJson(snapshot.toUtf8()));
        QCOMPARE(acpage::hasBluetooth(asset, native), shown);
    }

    void staleNotices_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("age");
        QTest::addColumn<QString>("message");
        const QString none;
        // The limit is 600 seconds and belongs to the stale side; the next row, one second
        // younger, gives no notice.
        QTest::newRow("exactly 10 minutes") << int(AssetControlStatus::active) << 600
                                            << "No report received for 10 min. Refresh to check for a newer report.";
        QTest::newRow("9 min 59 s") << int(AssetControlStatus::active) << 599 << none;
        // A negative age puts the report an hour after pageNow. It counts as fresh, so a tracker
        // clock that runs ahead raises no notice.
        QTest::newRow("in the future") << int(AssetControlStatus::active) << -3600 << none;
        QTest::newRow("3 h 5 min") << int(AssetControlStatus::active) << 3 * 3600 + 5 * 60
                                   << "No report received for 3 h 5 min. Refresh to check for a newer report.";
        // 7200 seconds is well past the limit, so it is the deactivated status that holds the
        // notice back.
        QTest::newRow("inactive: none") << int(AssetControlStatus::deactivated) << 7200 << none;
    }
    void staleNotices()
    {
        QFETCH(int, status);
        QFETCH(int, age);
        QFETCH(QString, message);
        const std::optional<acpage::Notice> notice =
            acpage::staleNotice(pageAsset(AssetControlStatus(status), reportedAt(pageNow.addSecs(-age))), pageNow);
        // A missing notice is compared as an empty text, which lets one column cover both
        // outcomes.
        QCOMPARE(notice ? notice->message : QString(), message);
        if (notice)
            QCOMPARE(notice->title, QStringLiteral("Last known tracker state"));
    }

    void statusNotices_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("tone");
        QTest::newRow("failed") << "pre_start_failed"
                                << "Pre-start failed" << int(AssetControlTone::red);
        QTest::newRow("breach") << "pre_start_breach"
                                << "Pre-start breach" << int(AssetControlTone::red);
        QTest::newRow("service due") << "service_due"
                                     << "Service reminder due" << int(AssetControlTone::amber);
        QTest::newRow("service overdue") << "service_overdue"
                                         << "Service reminder overdue" << int(AssetControlTone::amber);
        // An ordinary code gives no notice; the empty title and the muted tone in this row stand
        // for that absence.
        QTest::newRow("a trip") << "active"
                                << "" << int(AssetControlTone::muted);
    }
    void statusNotices()
    {
        QFETCH(QString, code);
        QFETCH(QString, title);
        QFETCH(int, tone);
        Json snapshot = Json::object();
        // The code goes into the record, while the asset's own status stays active in every row.
        snapshot["status"] = code.toStdString();
        const std::optional<acpage::Notice> notice =
            acpage::statusNotice(pageAsset(AssetControlStatus::active, snapshot));
        QCOMPARE(notice ? notice->title : QString(), title);
        QCOMPARE(notice ? int(notice->tone) : int(AssetControlTone::muted), tone);
    }

    void readingSelection_data()
    {
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("values");
        QTest::addColumn<QStringList>("keys");
        const QStringList all{"engine_hours", "odometer_km", "fuel_percent", "supply_voltage"};
        // The page lists all four kinds even though none has a value, so its grid keeps the same
        // shape.
        QTest::newRow("page: every kind") << true << false << false << all;
        // In the inspector four empty readings with no stored total give an empty list, which
        // removes the whole block.
        QTest::newRow("inspector: no totals, no values: no block") << false << false << false << QStringList();
        // The stored odometer is already a metric in the header, so its reading is left out here.
        // Engine hours have no stored total and stay.
        QTest::newRow("inspector: the stored odometer stands in the header")
            << false << true << true << QStringList{"engine_hours", "fuel_percent", "supply_voltage"};
        QTest::newRow("inspector: values and no totals") << false << false << true << all;
    }
    void readingSelection()
    {
        QFETCH(bool, page);
        QFETCH(bool, stored);
        QFETCH(bool, values);
        QFETCH(QStringList, keys);
        AssetControlDetail detail;
        detail.item = pageAsset();
        if (stored)
            detail.item.odometerKm = 10;
        // All four readings are inserted in every row, with or without a value, so a key missing
        // from the result was left out by the rule and not by the input.
        for (const char* key : {"engine_hours", "odometer_km", "fuel_percent", "supply_voltage"}) {
            AssetControlReading reading;
            if (values)
                reading.value = 5;
            detail.readings.insert(QString::fromLatin1(key), reading);
        }
        QCOMPARE(acpage::readingKeys(detail, page), keys);
    }

    void readingCards_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("observed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bottom");
        QTest::addColumn<QVariant>("fill");
        // The fill is a fraction of the bar: 100 percent gives 1.0.
        QTest::newRow("full tank") << "fuel_percent" << QVariant(100.0) << true << "100"
                                   << "05/03/2025 09:07" << QVariant(1.0);
        // An empty tank has a fill of 0.0, which differs from having no fill at all, so the bar is
        // still drawn for it.
        QTest::newRow("empty tank shows 0") << "fuel_percent" << QVariant(0.0) << true << "0"
                                            << "05/03/2025 09:07" << QVariant(0.0);
        // Without an observation time the bottom line names the source instead. Engine hours are
        // not a percentage, so there is no fill.
        QTest::newRow("no observation time") << "engine_hours" << QVariant(12345.6) << false << "12,345.6"
                                             << "Stored meter / reading" << QVariant();
        // An observation time is set, but with no value the bottom line reads "Not available" and
        // does not show the time.
        QTest::newRow("no value") << "odometer_km" << QVariant() << true << "—"
                                  << "Not available" << QVariant();
    }
    void readingCards()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, observed);
        QFETCH(QString, text);
        QFETCH(QString, bottom);
        QFETCH(QVariant, fill);
        const testing::ScopedTimeZone zone("UTC0");
        AssetControlReading reading;
        if (value.isValid())
            reading.value = value.toDouble();
        if (observed)
            reading.observedAt = pageNow;
        const acpage::ReadingCard card = acpage::readingCard(key, reading);
        QCOMPARE(card.value, text);
        QCOMPARE(card.bottom, bottom);
        QCOMPARE(card.hasValue, value.isValid());
        QCOMPARE(card.fill.has_value(), fill.isValid());
        // A failed QCOMPARE returns from the slot, so the fill is read only after the check above
        // has found it present.
        if (fill.isValid())
            QCOMPARE(*card.fill, fill.toDouble());
    }

    void timestampsInLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        // In this notation the sign is reversed: -10:30 means ahead of UTC. 23:30 on 31 December
        // plus 10:30 is 10:00 on 1 January of the next year.
        QTest::newRow("UTC+10:30 crosses the year")
            << QByteArray("XXX-10:30") << QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC) << "01/01/2026 10:00";
        // The 59 seconds are cut off and not rounded, so the minute stays 07.
        QTest::newRow("padded day, month, hour and minute")
            << QByteArray("UTC0") << QDateTime(QDate(2025, 3, 5), QTime(9, 7, 59), Qt::UTC) << "05/03/2025 09:07";
        QTest::newRow("a year before 1000 is not padded")
            << QByteArray("UTC0") << QDateTime(QDate(999, 1, 2), QTime(0, 0), Qt::UTC) << "02/01/999 00:00";
    }
    void timestampsInLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        // The zone is set before the call and must outlive it, because the conversion to local
        // time happens inside timestamp().
        const testing::ScopedTimeZone scoped(zone.constData());
        QCOMPARE(acpage::timestamp(time), text);
    }

    // Both limits belong to the wider side: 640 already gives four columns and 760 already puts
    // the blocks side by side.
    void widthSwitches()
    {
        QCOMPARE(acpage::readingColumns(639), 2);
        QCOMPARE(acpage::readingColumns(640), 4);
        QVERIFY(!acpage::sideBySide(759));
        QVERIFY(acpage::sideBySide(760));
    }

    void glanceChips_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("ignition");
        QTest::addColumn<QString>("movement");
        QTest::addColumn<QStringList>("chips");
        // Both texts and a recent report are given, so the empty result comes from the status.
        QTest::newRow("inactive: none") << int(AssetControlStatus::deactivated) << "On"
                                        << "Moving" << QStringList();
        QTest::newRow("on and moving") << int(AssetControlStatus::active) << "On"
                                       << "Moving"
                                       << QStringList{"ignition:Ignition On:green", "movement:Moving:brand",
                                                      "heard:12 min ago:muted"};
        // "Stationary" becomes "Parked" together with an ignition that is off, and both chips are
        // muted.
        QTest::newRow("off and stationary reads parked")
            << int(AssetControlStatus::active) << "Off"
            << "Stationary"
            << QStringList{"ignition:Ignition Off:muted", "movement:Parked:muted", "heard:12 min ago:muted"};
        // The dash marks a missing text. The "heard" chip does not depend on the columns: its age
        // comes from the asset's report.
        QTest::newRow("missing texts leave their chips out") << int(AssetControlStatus::active) << "—"
                                                             << "—" << QStringList{"heard:12 min ago:muted"};
    }
    void glanceChips()
    {
        QFETCH(int, status);
        QFETCH(QString, ignition);
        QFETCH(QString, movement);
        QFETCH(QStringList, chips);
        // Ignition and movement are handed in as texts already made for the columns, so the chips
        // repeat the list's wording where they can.
        const acpage::ColumnTexts columns{{"ignition", ignition}, {"movement", movement}};
        QStringList shown;
        const AssetControlAsset asset = pageAsset(AssetControlStatus(status), reportedAt(pageNow.addSecs(-12 * 60)));
        for (const acpage::GlanceChip& chip : acpage::glance(asset, columns, pageNow))
            shown.append(chip.key + u':' + chip.text + u':' + chip.colour);
        QCOMPARE(shown, chips);
    }

    void siteAndTrackerRows()
    {
        AssetControlAsset asset = pageAsset();
        // Writes label=value and adds "+" with the copy name where the row can be copied, so the
        // comparison also covers which rows offer copying.
        auto texts = [](const QList<acpage::Row>& rows) {
            QStringList out;
            for (const acpage::Row& row : rows)
                out.append(row.label + u'=' + row.value + (row.copy.isEmpty() ? QString() : u'+' + row.copy));
            return out;
        };
        // With nothing set, the site row stays with a placeholder, but no client row is made.
        QCOMPARE(texts(acpage::siteRows(asset)), QStringList{"Site=No site allocated"});
        // The serial row offers no copying while its value is a placeholder. The categories row is
        // missing, not empty.
        QCOMPARE(texts(acpage::trackerRows(asset)),
                 (QStringList{"Tracker=Not assigned", "Serial=Not available", "Subscription=Active"}));
        asset.siteName = QStringLiteral("Depot");
        asset.clientName = QStringLiteral("Acme");
        asset.serialNumber = QStringLiteral("SN-1");
        asset.trackerLabel = QStringLiteral("FM-3");
        asset.categories = QList<AssetControlCategory>{{"1", "Loaders", {}}, {"2", "Hire", {}}};
        QCOMPARE(texts(acpage::siteRows(asset)), (QStringList{"Site=Depot", "Client=Acme"}));
        // Now that there is a serial number, its row can be copied. The two category names are
        // joined by a comma in the order given.
        QCOMPARE(texts(acpage::trackerRows(asset)),
                 (QStringList{"Tracker=FM-3", "Serial=SN-1+serial number", "Subscription=Active",
                              "Categories=Loaders, Hire"}));
    }
};

} // namespace vantorel

// Stands outside the namespace, so the class needs its full name. The moc include below is needed
// because a Q_OBJECT class is defined in a .cpp file.
VN_REGISTER_TEST_CLASS(vantorel::TestAssetPageMarks);
#include "test_asset_page_marks.moc"
