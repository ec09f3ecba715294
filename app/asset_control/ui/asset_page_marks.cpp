/*
 * Turns an asset, its detail and its column texts into what the asset page and the inspector show:
 * texts, rows, chips, buttons, menus, notices and sizes. The functions keep no state and take the
 * current time as `now`, so the same input gives the same age texts and notices. Values that are
 * absent are either left out or replaced by a dash or a phrase, and each function settles which.
 * Numbers and times pass through number() and timestamp(), so they look alike across cards and
 * rows.
 */
#include "asset_control/ui/asset_page_marks.h"

#include "core/en_au_format.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_status.h"

#include <QLatin1Char>

#include <algorithm>
#include <cmath>

namespace vantorel::acpage {

namespace {

constexpr double listMinimum = 260;
constexpr double listDefault = 340;
constexpr double listMaximum = 640;
// The resizer's 16 and the page's least 640.
constexpr double pageRoom = 656;
// Ten minutes; staleNotice counts a report exactly this old as stale.
constexpr qint64 staleSeconds = 600;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Empty both when the categories are unknown and when there are none, which callers test to leave
// the entry out.
QString categoryNames(const AssetControlAsset& asset)
{
    QStringList names;
    if (asset.categories)
        for (const AssetControlCategory& category : *asset.categories)
            names.append(category.name);
    return names.join(QStringLiteral(", "));
}

bool editable(const AssetControlAsset& asset)
{
    return !asset.capabilities.editableFields.isEmpty();
}

// A column that is missing gives the same dash as one that says so itself, which lets glance()
// drop both with one comparison.
QString column(const ColumnTexts& columns, const QString& key)
{
    return columns.value(key, QStringLiteral("—"));
}

struct ReadingKind
{
    const char* key;
    const char* label;
    const char* unit;
};

// The order here is the order of the keys readingKeys returns. A new kind needs only a line here
// to get its key, label and unit.
constexpr ReadingKind readingKinds[] = {
    {"engine_hours", "Engine hours", "h"},
    {"odometer_km", "Odometer", "km"},
    {"fuel_percent", "Fuel level", "%"},
    {"supply_voltage", "Supply voltage", "V"},
};

} // namespace

// Rounds to one decimal and drops it when it is zero: 12.04 is written "12.0" and gives 12, while
// 12.36 gives 12.4. The whole part goes through enau::integer, the decimal is added after it.
QString number(double value)
{
    // From 1e15 up the value is written with an exponent, 2.5e15 as "2.5e+15", so the whole part
    // parsed below fits a qint64.
    if (std::abs(value) >= 1e15)
        return QString::number(value, 'e', 1);
    const QString written = QString::number(value, 'f', 1);
    const qsizetype point = written.indexOf(QLatin1Char('.'));
    const bool negative = written.startsWith(QLatin1Char('-'));
    // The sign is cut off before parsing, since the whole part of -0.5 is 0 and would lose it. It
    // is put back only if a digit other than zero is left: -0.5 keeps it, -0.04 rounds to "-0.0"
    // and shows as plain 0.
    const qint64 whole = written.mid(negative ? 1 : 0, point - (negative ? 1 : 0)).toLongLong();
    const QChar fraction = written.at(point + 1);
    QString text = (negative && (whole != 0 || fraction != QLatin1Char('0')) ? QStringLiteral("-") : QString())
        + enau::integer(whole);
    if (fraction != QLatin1Char('0'))
        text += QLatin1Char('.') + fraction;
    return text;
}

// Day first, in the computer's time zone and on a 24-hour clock, whatever the system's locale: day
// 7 of month 3 at five past nine starts "07/03/" and ends "09:05". An invalid time isn't caught
// here, so prestartRecordCard tests for it before calling.
QString timestamp(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/')
        + QString::number(date.year()) + QLatin1Char(' ') + twoDigits(clock.hour()) + QLatin1Char(':')
        + twoDigits(clock.minute());
}

// The status is tested before the time, so an asset that isn't active says its readings are
// historical even when a report time is known.
QString reportAge(const AssetControlAsset& asset, const QDateTime& now)
{
    if (asset.status != AssetControlStatus::active)
        return QStringLiteral("Historical readings");
    const std::optional<QDateTime> received = acmarks::reportedAt(asset);
    if (!received)
        return QStringLiteral("Report time unavailable");
    return QStringLiteral("Received ") + acmarks::age(*received, now);
}

// Tests whether a value is present, not its size, so a meter at 0 is still shown.
QList<Metric> headerMetrics(const AssetControlAsset& asset)
{
    QList<Metric> metrics;
    if (asset.engineHours)
        metrics.append({QStringLiteral("engine_hours"), QStringLiteral("Engine hours"), number(*asset.engineHours),
                        QStringLiteral("hrs")});
    if (asset.odometerKm)
        metrics.append({QStringLiteral("odometer_km"), QStringLiteral("Odometer"), number(*asset.odometerKm),
                        QStringLiteral("km")});
    return metrics;
}

// At 600 wide the header has the large photo (72) and title (24) but its chips aren't beside them;
// that takes 720. Below 520 the photo is 56 and the title 20.
HeaderLayout headerLayout(double width)
{
    HeaderLayout layout;
    layout.roomy = width >= 520;
    layout.chipsBeside = width >= 720;
    layout.photo = layout.roomy ? 72 : 56;
    layout.titleSize = layout.roomy ? 24 : 20;
    return layout;
}

QString subtitle(const AssetControlAsset& asset)
{
    QStringList parts;
    // The name is left out when it already serves as the title, so it doesn't appear twice.
    if (!asset.name.isEmpty() && asset.name != acmarks::title(asset))
        parts.append(asset.name);
    for (const QString& part : {asset.siteName, asset.customerName})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" · "));
}

QList<Fact> headerFacts(const AssetControlAsset& asset)
{
    QList<Fact> facts;
    if (!asset.serialNumber.isEmpty())
        facts.append({QStringLiteral("memory"), asset.serialNumber, QStringLiteral("serial number")});
    if (!asset.trackerLabel.isEmpty())
        facts.append({QStringLiteral("sensors"), asset.trackerLabel, QString()});
    // Both the tracker and the categories leave the last text empty; only the serial number
    // carries a description.
    if (const QString names = categoryNames(asset); !names.isEmpty())
        facts.append({QStringLiteral("sell"), names, QString()});
    return facts;
}

QString copyTooltip(const QString& description)
{
    return QStringLiteral("Copy ") + description;
}

// Capitalises the first letter only: "serial number" gives "Copied Serial number."
QString copiedMessage(const QString& description)
{
    if (description.isEmpty())
        return QStringLiteral("Copied.");
    return QStringLiteral("Copied ") + description.left(1).toUpper() + description.mid(1) + QLatin1Char('.');
}

bool hasAction(const AssetControlDetail& detail, const QString& key)
{
    return std::any_of(detail.actions.begin(), detail.actions.end(),
                       [&](const AssetControlAction& action) { return action.key == key; });
}

// Buttons come in the order they are appended. The detail's "map" action yields two of them, the
// map and the history, because an asset's history is shown on the map too.
QList<HeaderAction> headerActions(const AssetControlDetail& detail, const HeaderContext& context)
{
    const bool map = hasAction(detail, QStringLiteral("map"));
    QList<HeaderAction> actions;
    if (map)
        actions.append({QStringLiteral("map"), QStringLiteral("View in map"), QStringLiteral("map")});
    if (context.management && editable(detail.item))
        actions.append({QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("edit")});
    if (hasAction(detail, QStringLiteral("prestart")))
        actions.append({QStringLiteral("prestart"), QStringLiteral("Pre-start"), QStringLiteral("checklist")});
    if (map)
        actions.append({QStringLiteral("history"), QStringLiteral("History"), QStringLiteral("history")});
    if (context.page) {
        // A permission that isn't known yet counts as refused. If both are allowed the button
        // reads Immobilise; Mobilise appears only when immobilising isn't allowed.
        const bool immobilise = context.immobiliseAllowed.value_or(false);
        if (immobilise || context.mobiliseAllowed.value_or(false))
            actions.append({QStringLiteral("immobilise"),
                            immobilise ? QStringLiteral("Immobilise") : QStringLiteral("Mobilise"),
                            QStringLiteral("block"), true});
        if (context.native)
            actions.append({QStringLiteral("share"), QStringLiteral("Share link"), QStringLiteral("share")});
        if (context.servicing)
            actions.append({QStringLiteral("servicing"), QStringLiteral("Servicing"), QStringLiteral("build")});
    } else {
        // Outside the full page the page-only buttons give way to one that opens it.
        actions.append({QStringLiteral("open-page"), QStringLiteral("Full page"), QStringLiteral("open_in_full")});
    }
    return actions;
}

QList<MenuEntry> assetMenu(const AssetControlDetail& detail, const HeaderContext& context)
{
    // Points into detail.actions, which stays unchanged for the whole call, so nothing is copied.
    QList<const AssetControlAction*> web;
    for (const AssetControlAction& action : detail.actions)
        if (action.key == u"web" || action.key == u"settings")
            web.append(&action);
    const AssetControlCapabilities& can = detail.item.capabilities;
    // Decides the divider alone: it appears between the web entries and the rest only if editing
    // or moving is offered. An asset that can only be activated gets its web entries without one.
    const bool changes = context.management && (editable(detail.item) || can.move);
    // Has to be true whenever one of the management entries below would be added. An entry with a
    // condition of its own must be added here as well, or the menu comes back empty when it is the
    // only one.
    const bool capabilities = context.management
        && (editable(detail.item) || can.move || can.activate || can.deactivate || can.activationReady);
    QList<MenuEntry> entries;
    if (!context.records && !capabilities && web.isEmpty())
        return entries;
    if (context.records)
        entries.append(
            {QStringLiteral("records"), QStringLiteral("Changes & device log"), QStringLiteral("receipt_long")});
    if (context.management && editable(detail.item))
        entries.append({QStringLiteral("edit"), QStringLiteral("Edit asset"), QStringLiteral("edit")});
    if (context.management && can.move)
        entries.append({QStringLiteral("move"), QStringLiteral("Move asset"), QStringLiteral("drive_file_move")});
    if (context.management && can.activate)
        entries.append({QStringLiteral("activate"), QStringLiteral("Activate subscription"), QString()});
    if (context.management && can.deactivate)
        entries.append({QStringLiteral("deactivate"), QStringLiteral("Deactivate subscription"), QString()});
    if (context.management && can.activationReady)
        entries.append({QStringLiteral("activation_ready"), QStringLiteral("Mark activation ready"), QString()});
    // An entry with no key stands for the divider.
    if (!web.isEmpty() && changes)
        entries.append(MenuEntry{});
    // Web entries keep the label they came with, except settings, which gets a fixed one.
    for (const AssetControlAction* action : web)
        entries.append(
            {action->key, action->key == u"settings" ? QStringLiteral("Asset settings") : action->label, QString()});
    return entries;
}

// What the row leaves after pageRoom, held between 260 and 640. A row of 1000 allows 344; one of
// 900 would leave 244 and gives 260, so the result is never below the minimum that std::clamp
// needs in the callers.
double pageListMaximum(double rowWidth)
{
    return std::clamp(rowWidth - pageRoom, listMinimum, listMaximum);
}

// Fits the saved width to the row without changing what is saved: 500 shows as 344 in a row of
// 1000 and as 500 again in one of 1200.
double pageListWidth(double saved, double rowWidth)
{
    return std::clamp(saved, listMinimum, pageListMaximum(rowWidth));
}

// `maximum` must not be below 260, or std::clamp is undefined.
double draggedPageListWidth(double current, double dx, double maximum)
{
    // Starts from the width that is visible, not the one passed in. With 500 saved and a maximum
    // of 344, a drag of -10 gives 334; starting from 500 would give 490, clamp to 344 and leave
    // the edge where it was.
    const double from = std::round(std::clamp(current, listMinimum, maximum));
    return std::round(std::clamp(from + dx, listMinimum, maximum));
}

// The order is the order of the tabs; Bluetooth comes second when the asset has it and otherwise
// leaves no gap.
QStringList pageTabs(bool bluetooth)
{
    QStringList tabs{QStringLiteral("overview")};
    if (bluetooth)
        tabs.append(QStringLiteral("bluetooth"));
    tabs << QStringLiteral("history") << QStringLiteral("activity") << QStringLiteral("stats") << QStringLiteral("log")
         << QStringLiteral("documents");
    return tabs;
}

// The label is the key with a capital: "documents" becomes "Documents".
QString pageTabLabel(const QString& tab)
{
    if (tab == u"insights")
        return QStringLiteral("Insights");
    if (tab.isEmpty())
        return tab;
    return tab.left(1).toUpper() + tab.mid(1);
}

// The shorter set for the inspector: history, stats, log and documents are on the page alone.
QStringList inspectorTabs(bool bluetooth)
{
    QStringList tabs{QStringLiteral("overview")};
    if (bluetooth)
        tabs.append(QStringLiteral("bluetooth"));
    tabs << QStringLiteral("activity") << QStringLiteral("insights");
    return tabs;
}

// One sign is enough: a beacon in the record, a reader that can do it or a reader with past data.
// Without a live record, or when not native, the answer is no.
bool hasBluetooth(const AssetControlAsset& asset, bool native)
{
    if (!native || !asset.record)
        return false;
    const LiveMapAsset& record = *asset.record;
    return !record.bluetoothBeacons().isEmpty() || record.bluetoothReaderCapable()
        || record.bluetoothReaderHasHistory();
}

// Only failed or breached pre-starts and due or overdue services give a notice. Each pair shares
// its key, icon and tone, and differs in the title.
std::optional<Notice> statusNotice(const AssetControlAsset& asset)
{
    if (!asset.record)
        return std::nullopt;
    const LiveMapStatus status = LiveMapStatus::fromCode(asset.record->statusCode());
    switch (status.value()) {
    case LiveMapStatus::preStartFailed:
    case LiveMapStatus::preStartBreach:
        return Notice{QStringLiteral("prestart"), QStringLiteral("gpp_bad"),
                      status == LiveMapStatus::preStartFailed ? QStringLiteral("Pre-start failed")
                                                              : QStringLiteral("Pre-start breach"),
                      QStringLiteral("Review the recorded pre-start before operating this asset."),
                      AssetControlTone::red};
    case LiveMapStatus::serviceDue:
    case LiveMapStatus::serviceOverdue:
        return Notice{QStringLiteral("service"), QStringLiteral("build"),
                      status == LiveMapStatus::serviceDue ? QStringLiteral("Service reminder due")
                                                          : QStringLiteral("Service reminder overdue"),
                      QStringLiteral("Review the service records before planning its next job."),
                      AssetControlTone::amber};
    default:
        return std::nullopt;
    }
}

std::optional<Notice> staleNotice(const AssetControlAsset& asset, const QDateTime& now)
{
    if (asset.status != AssetControlStatus::active)
        return std::nullopt;
    const std::optional<QDateTime> received = acmarks::reportedAt(asset);
    // No notice without a report time, as there is no age to give. A report 599 seconds old gives
    // none, one of 600 does, and one dated after `now` counts as negative and gives none.
    if (!received || received->secsTo(now) < staleSeconds)
        return std::nullopt;
    return Notice{QStringLiteral("stale"), QStringLiteral("wifi_off"), QStringLiteral("Last known tracker state"),
                  QStringLiteral("No report received for ") + acmarks::elapsed(*received, now)
                      + QStringLiteral(". Refresh to check for a newer report."),
                  AssetControlTone::amber};
}

// The page lists every kind, so a card without a value still has its place. The inspector lists
// only kinds with a value, and skips engine hours and odometer when the asset stores them, since
// headerMetrics shows those. With stored engine hours and a fuel reading, only "fuel_percent" is
// left.
QStringList readingKeys(const AssetControlDetail& detail, bool page)
{
    QStringList keys;
    for (const ReadingKind& kind : readingKinds) {
        const QString key = QString::fromLatin1(kind.key);
        if (!page) {
            const bool stored = (key == u"engine_hours" && detail.item.engineHours)
                || (key == u"odometer_km" && detail.item.odometerKm);
            const auto reading = detail.readings.constFind(key);
            // The end of the map is tested before the reading is dereferenced.
            if (stored || reading == detail.readings.cend() || !reading->value)
                continue;
        }
        keys.append(key);
    }
    return keys;
}

ReadingCard readingCard(const QString& key, const std::optional<AssetControlReading>& reading)
{
    ReadingCard card;
    card.key = key;
    // A key that isn't in the table leaves the label and unit as they were.
    for (const ReadingKind& kind : readingKinds)
        if (key == QLatin1String(kind.key)) {
            card.label = QString::fromLatin1(kind.label);
            card.unit = QString::fromLatin1(kind.unit);
        }
    // A reading can exist without a value, and that is treated like no reading. A value of 0
    // counts as one.
    card.hasValue = reading && reading->value;
    if (!card.hasValue) {
        card.value = QStringLiteral("—");
        card.bottom = QStringLiteral("Not available");
        return card;
    }
    card.value = number(*reading->value);
    card.bottom = reading->observedAt ? timestamp(*reading->observedAt) : QStringLiteral("Stored meter / reading");
    // Only fuel has a bar. 45 fills 0.45 of it; 120 fills it completely while the text still says
    // 120.
    if (key == u"fuel_percent")
        card.fill = std::clamp(*reading->value / 100.0, 0.0, 1.0);
    return card;
}

// Four across from 640, one for each kind; below that two rows of two.
int readingColumns(double innerWidth)
{
    return innerWidth >= 640 ? 4 : 2;
}

bool sideBySide(double width)
{
    return width >= 760;
}

// Chips describe the present, so an asset that isn't active gets none. For an active one, each is
// left out when its column is a dash or its report time is unknown.
QList<GlanceChip> glance(const AssetControlAsset& asset, const ColumnTexts& columns, const QDateTime& now)
{
    QList<GlanceChip> chips;
    if (asset.status != AssetControlStatus::active)
        return chips;
    const QString missing = QStringLiteral("—");
    // The chip repeats the column's own text; only "On" exactly makes it green.
    if (const QString ignition = column(columns, QStringLiteral("ignition")); ignition != missing)
        chips.append({QStringLiteral("ignition"), QStringLiteral("Ignition ") + ignition, QStringLiteral("key"),
                      ignition == u"On" ? QStringLiteral("green") : QStringLiteral("muted")});
    // Matches the column's text exactly: "Moving" is moving, and whatever else is known reads
    // Parked.
    if (const QString movement = column(columns, QStringLiteral("movement")); movement != missing) {
        const bool moving = movement == u"Moving";
        chips.append({QStringLiteral("movement"), moving ? QStringLiteral("Moving") : QStringLiteral("Parked"),
                      moving ? QStringLiteral("directions_car") : QStringLiteral("local_parking"),
                      moving ? QStringLiteral("brand") : QStringLiteral("muted")});
    }
    if (const QString speed = column(columns, QStringLiteral("speed")); speed != missing)
        chips.append({QStringLiteral("speed"), speed, QStringLiteral("speed"), QStringLiteral("indigo")});
    if (const std::optional<QDateTime> received = acmarks::reportedAt(asset))
        chips.append({QStringLiteral("heard"), acmarks::age(*received, now), QStringLiteral("schedule"),
                      QStringLiteral("muted")});
    return chips;
}

// The site row is always there, with a phrase when none is set. The rows after it appear only when
// they have something to say.
QList<Row> siteRows(const AssetControlAsset& asset)
{
    QList<Row> rows;
    rows.append({QStringLiteral("site"), QStringLiteral("Site"),
                 asset.siteName.isEmpty() ? QStringLiteral("No site allocated") : asset.siteName,
                 QStringLiteral("place")});
    if (!asset.customerName.isEmpty())
        rows.append(
            {QStringLiteral("customer"), QStringLiteral("Customer"), asset.customerName, QStringLiteral("folder")});
    if (!asset.clientName.isEmpty())
        rows.append({QStringLiteral("client"), QStringLiteral("Client"), asset.clientName, QStringLiteral("business")});
    const std::optional<QString> address = asset.record ? asset.record->address() : std::nullopt;
    if (address && !address->isEmpty())
        rows.append({QStringLiteral("address"), QStringLiteral("Last reported location"), *address,
                     QStringLiteral("location_on")});
    return rows;
}

// Tracker, serial and subscription are always listed, so a gap is visible as such; categories and
// times only when known.
QList<Row> trackerRows(const AssetControlAsset& asset)
{
    QList<Row> rows;
    rows.append({QStringLiteral("tracker"), QStringLiteral("Tracker"),
                 asset.trackerLabel.isEmpty() ? QStringLiteral("Not assigned") : asset.trackerLabel,
                 QStringLiteral("sensors")});
    const bool serial = !asset.serialNumber.isEmpty();
    // The description comes with a real serial number only, so "Not available" isn't offered as
    // one.
    rows.append({QStringLiteral("serial"), QStringLiteral("Serial"),
                 serial ? asset.serialNumber : QStringLiteral("Not available"), QStringLiteral("memory"),
                 serial ? QStringLiteral("serial number") : QString()});
    rows.append({QStringLiteral("subscription"), QStringLiteral("Subscription"), asset.statusLabel(), QString(),
                 QString(), QStringLiteral("subscription")});
    if (const QString names = categoryNames(asset); !names.isEmpty())
        rows.append({QStringLiteral("categories"), QStringLiteral("Categories"), names});
    if (const std::optional<QDateTime> received = acmarks::reportedAt(asset))
        rows.append({QStringLiteral("received"), QStringLiteral("Last report received"), timestamp(*received),
                     QStringLiteral("schedule")});
    // This time is taken from the live record itself and can differ from the report time above.
    if (const std::optional<QDateTime> recorded = asset.record ? asset.record->recordTime() : std::nullopt)
        rows.append({QStringLiteral("recorded"), QStringLiteral("Device record time"), timestamp(*recorded)});
    return rows;
}

// Always the same four rows, whatever the status; an unknown column shows its dash.
QList<Row> statusRows(const AssetControlAsset& asset, const ColumnTexts& columns)
{
    return {
        {QStringLiteral("live"), QStringLiteral("Live state"), asset.statusLabel(), QString(), QString(),
         QStringLiteral("operation")},
        {QStringLiteral("ignition"), QStringLiteral("Ignition"), column(columns, QStringLiteral("ignition"))},
        {QStringLiteral("movement"), QStringLiteral("Movement"), column(columns, QStringLiteral("movement"))},
        {QStringLiteral("voltage"), QStringLiteral("External voltage"), column(columns, QStringLiteral("voltage"))},
    };
}

// Always six rows. The keys are looked up as they stand in the column texts, so they have to match
// the names used there.
QList<Row> telematicsRows(const AssetControlAsset& asset, const ColumnTexts& columns)
{
    const std::optional<QDateTime> received = acmarks::reportedAt(asset);
    QList<Row> rows{{QStringLiteral("updated"), QStringLiteral("Last update"),
                     received ? timestamp(*received) : QStringLiteral("—")}};
    const std::pair<const char*, const char*> keys[] = {
        {"speed", "Speed"}, {"heading", "Heading"}, {"gps", "GPS"}, {"battery", "Battery"}, {"signal", "Signal"}};
    for (const auto& [key, label] : keys)
        rows.append({QString::fromLatin1(key), QString::fromLatin1(label), column(columns, QString::fromLatin1(key))});
    return rows;
}

QList<Row> specificationRows(const AssetControlAsset& asset)
{
    QList<Row> rows;
    // The label is also the row's key.
    for (const auto& [label, value] : asset.specifications())
        rows.append({label, label, value});
    return rows;
}

// Either part may be missing, and the dot is written only between two; with neither the caption is
// empty.
QString locationCaption(const AssetControlAsset& asset)
{
    QStringList parts;
    if (const std::optional<QDateTime> received = acmarks::reportedAt(asset))
        parts.append(QStringLiteral("Last fix ") + timestamp(*received));
    const std::optional<QString> address = asset.record ? asset.record->address() : std::nullopt;
    if (address && !address->isEmpty())
        parts.append(*address);
    return parts.join(QStringLiteral(" · "));
}

namespace {

// Strict on purpose of type: the number 1, the text "true", null and a missing member all count as
// no.
bool exactlyTrue(const Json& record, const char* key)
{
    const Json* value = jsonMember(record, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Text comes back as it is, numbers and booleans as JSON writes them (12 gives "12"). A missing
// member, null, an object or an array gives an empty text, so callers need only one test.
QString textOf(const Json& record, const char* key)
{
    const Json* value = jsonMember(record, key);
    if (!value || value->is_null())
        return {};
    if (const std::optional<QString> text = jsonString(*value))
        return *text;
    return value->is_number() || value->is_boolean() ? jsonQString(value->dump()) : QString();
}

} // namespace

PrestartCard prestartRecordCard(const Json& record, const QDateTime& now)
{
    PrestartCard card;
    const QString outcome = textOf(record, "outcome");
    // The order ranks the outcomes: a failure or a defect wins over reported issues. Any other
    // outcome, a missing one included, reads Passed unless issues are reported. Each branch
    // replaces the whole card, so the line and the chips must be filled in afterwards.
    if (outcome == u"failed")
        card = {QStringLiteral("Failed"), QStringLiteral("red"), QStringLiteral("gpp_bad")};
    else if (outcome == u"success-no")
        card = {QStringLiteral("Defect recorded · still operable"), QStringLiteral("amber"), QStringLiteral("warning")};
    else if (exactlyTrue(record, "has_reported_issues"))
        card = {QStringLiteral("Passed with issues reported"), QStringLiteral("amber"), QStringLiteral("warning")};
    else
        card = {QStringLiteral("Passed"), QStringLiteral("green"), QStringLiteral("verified")};
    QStringList line;
    if (const QString who = textOf(record, "operator_name").trimmed(); !who.isEmpty())
        line.append(who);
    // A start that is missing or can't be read as an ISO date is invalid, and the line then holds
    // the operator alone.
    const QDateTime start = QDateTime::fromString(textOf(record, "start_datetime"), Qt::ISODateWithMs);
    if (start.isValid())
        line.append(timestamp(start) + QStringLiteral(" (") + acmarks::age(start, now) + QStringLiteral(")"));
    card.line = line.join(QStringLiteral(" · "));
    if (exactlyTrue(record, "in_use"))
        card.chips.append(QStringLiteral("in_use"));
    if (exactlyTrue(record, "is_on_hire_checklist"))
        card.chips.append(QStringLiteral("on_hire"));
    return card;
}

// Used with a status code in place of a pre-start record, so it can say only what the status
// tells.
PrestartCard prestartStateCard(const QString& statusCode, const QString& note)
{
    PrestartCard card;
    const LiveMapStatus status = LiveMapStatus::fromCode(QStringView(statusCode));
    switch (status.value()) {
    case LiveMapStatus::preStartFailed:
        card = {QStringLiteral("Pre-start failed"), QStringLiteral("red"), QStringLiteral("gpp_bad")};
        break;
    case LiveMapStatus::preStartBreach:
        card = {QStringLiteral("Pre-start breach"), QStringLiteral("red"), QStringLiteral("error")};
        break;
    // These all count as done and differ only in the label, which the status supplies.
    case LiveMapStatus::preStarted:
    case LiveMapStatus::preStartedStd:
    case LiveMapStatus::preStartedInUse:
    case LiveMapStatus::preStartImbActive:
        card = {status.label(), QStringLiteral("green"), QStringLiteral("verified")};
        break;
    // Takes in every other status, including those that have nothing to do with pre-starts.
    default:
        card = {QStringLiteral("No pre-start recorded today"), QStringLiteral("muted"), QStringLiteral("checklist")};
        break;
    }
    // Set after the switch, because each case replaces the whole card.
    card.note = note;
    return card;
}

QString positionText(std::optional<double> latitude, std::optional<double> longitude)
{
    if (!latitude || !longitude)
        return QStringLiteral("No reported position");
    return QString::number(*latitude, 'f', 5) + QStringLiteral(", ") + QString::number(*longitude, 'f', 5);
}

} // namespace vantorel::acpage
