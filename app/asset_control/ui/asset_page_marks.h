#pragma once

#include "asset_control/asset_control_models.h"
#include "asset_control/ui/asset_control_asset_marks.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// The rules of one asset's inspector and page: the header's texts and actions, the page's
/// frame (tabs, list column) and the overview's blocks, each worked out from the detail alone.
namespace acpage {

// ---- header ----------------------------------------------------------------------------------

/// A meter total or reading: one fraction digit, dropped when 0, en_AU grouping; exponential
/// with one digit from 10^15. Not the fleet table's format, which keeps two in exponential form.
QString number(double value);
/// Local DD/MM/YYYY HH:MM.
QString timestamp(const QDateTime& time);
/// "Historical readings", "Report time unavailable" or "Received 12 min ago".
QString reportAge(const AssetControlAsset& asset, const QDateTime& now);

struct Metric
{
    QString key;
    QString label;
    QString value;
    QString unit;
    bool operator==(const Metric&) const = default;
};
/// The stored meter totals, engine hours first.
QList<Metric> headerMetrics(const AssetControlAsset& asset);

/// What the header's width allows.
struct HeaderLayout
{
    bool roomy = false;
    bool chipsBeside = false;
    int photo = 56;
    int titleSize = 20;
    bool operator==(const HeaderLayout&) const = default;
};
HeaderLayout headerLayout(double width);

/// The name (when not the title), site and customer, joined by " · ".
QString subtitle(const AssetControlAsset& asset);

struct Fact
{
    QString icon;
    QString text;
    /// The copy button's description, empty when the fact is not copied.
    QString copy;
    bool operator==(const Fact&) const = default;
};
/// Serial number, tracker, categories: those that are not empty.
QList<Fact> headerFacts(const AssetControlAsset& asset);
/// "Copy serial number" / "Copied Serial number.".
QString copyTooltip(const QString& description);
QString copiedMessage(const QString& description);

/// What the header's actions depend on beyond the detail.
struct HeaderContext
{
    bool page = false;
    bool management = false;
    /// The repository is a NativeAssetControlApi.
    bool native = false;
    /// The stored immobilisation state allows each command; none without a state.
    std::optional<bool> immobiliseAllowed;
    std::optional<bool> mobiliseAllowed;
    bool servicing = false;
    /// The bootstrap offers history and a history client exists.
    bool records = false;
};

struct HeaderAction
{
    QString key;
    QString label;
    QString icon;
    /// Drawn in the fault colour.
    bool danger = false;
    bool operator==(const HeaderAction&) const = default;
};
QList<HeaderAction> headerActions(const AssetControlDetail& detail, const HeaderContext& context);

struct MenuEntry
{
    /// The chosen value; empty for the divider.
    QString value;
    QString label;
    QString icon;
    bool operator==(const MenuEntry&) const = default;
};
/// The action menu's entries; empty when there is no menu.
QList<MenuEntry> assetMenu(const AssetControlDetail& detail, const HeaderContext& context);

// ---- frame -----------------------------------------------------------------------------------

/// The list column's bounds beside the page in a row `rowWidth` wide.
double pageListMaximum(double rowWidth);
/// The column's width for the saved width, within the row's bounds.
double pageListWidth(double saved, double rowWidth);
/// One drag step of the column's resizer: a whole width within 260 and `maximum`.
double draggedPageListWidth(double current, double dx, double maximum);
/// The page's tabs in strip order; Bluetooth only when it applies.
QStringList pageTabs(bool bluetooth);
QString pageTabLabel(const QString& tab);
/// The inspector's tabs.
QStringList inspectorTabs(bool bluetooth);
/// Beacons, a reader, or a reader with Bluetooth history, over the asset-control client.
bool hasBluetooth(const AssetControlAsset& asset, bool native);

// ---- overview --------------------------------------------------------------------------------

struct Notice
{
    QString key;
    QString icon;
    QString title;
    QString message;
    AssetControlTone tone = AssetControlTone::muted;
    bool operator==(const Notice&) const = default;
};
/// A failed or breached pre-start, else a service reminder due or overdue.
std::optional<Notice> statusNotice(const AssetControlAsset& asset);
/// An active asset whose last report is at least 10 minutes old.
std::optional<Notice> staleNotice(const AssetControlAsset& asset, const QDateTime& now);

/// The reading kinds shown: every kind on the page; in the inspector those with a value and
/// without a stored total standing in the header.
QStringList readingKeys(const AssetControlDetail& detail, bool page);

struct ReadingCard
{
    QString key;
    QString label;
    QString unit;
    /// "—" without a value.
    QString value;
    QString bottom;
    bool hasValue = false;
    /// The fuel bar's share, 0 to 1; none for other kinds or without a value.
    std::optional<double> fill;
    bool operator==(const ReadingCard&) const = default;
};
ReadingCard readingCard(const QString& key, const std::optional<AssetControlReading>& reading);

int readingColumns(double innerWidth);
/// Two blocks stand side by side from 760 wide.
bool sideBySide(double width);

/// The fleet column texts the overview reads ("ignition", "movement", "speed", ...), "—" missing.
using ColumnTexts = QMap<QString, QString>;

struct GlanceChip
{
    QString key;
    QString text;
    QString icon;
    /// "green", "brand", "indigo" or "muted".
    QString colour;
    bool operator==(const GlanceChip&) const = default;
};
QList<GlanceChip> glance(const AssetControlAsset& asset, const ColumnTexts& columns, const QDateTime& now);

struct Row
{
    QString key;
    QString label;
    QString value;
    QString icon;
    /// The copy description, empty when not copied.
    QString copy;
    /// "operation" or "subscription" when a pill stands for the value.
    QString pill;
    bool operator==(const Row&) const = default;
};
QList<Row> siteRows(const AssetControlAsset& asset);
QList<Row> trackerRows(const AssetControlAsset& asset);
QList<Row> statusRows(const AssetControlAsset& asset, const ColumnTexts& columns);
QList<Row> telematicsRows(const AssetControlAsset& asset, const ColumnTexts& columns);
QList<Row> specificationRows(const AssetControlAsset& asset);
/// "Last fix " and the time, and the address, joined by " · ".
QString locationCaption(const AssetControlAsset& asset);
/// The "Latest pre-start" card: its title, tone ("red", "amber", "green" or "muted"), icon, the
/// line under the title, its chips ("in_use", "on_hire") and the note under a tracker's state.
struct PrestartCard
{
    QString title;
    QString tone;
    QString icon;
    QString line;
    QStringList chips;
    QString note;
};
inline constexpr auto prestartUnavailable =
    "Pre-start history is unavailable right now; showing what the tracker reports.";
/// A recorded pre-start: the outcome, who did it and when.
PrestartCard prestartRecordCard(const Json& record, const QDateTime& now);
/// Without a record: what the tracker's status (its wire code) says about pre-starts.
PrestartCard prestartStateCard(const QString& statusCode, const QString& note);

/// The location card without its map: the latitude and longitude with five decimals each, or
/// "No reported position".
QString positionText(std::optional<double> latitude, std::optional<double> longitude);
bool hasAction(const AssetControlDetail& detail, const QString& key);

} // namespace acpage

} // namespace vantorel
