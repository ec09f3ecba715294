#pragma once

#include "asset_control/asset_control_models.h"
#include "live_map/client/live_map_status.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// The colours an asset's state is drawn in across the asset-control views.
enum class AssetControlTone {
    muted,
    green,
    amber,
    red,
};

/// Helpers that name, date and colour an asset the same way on every view of it.
namespace acmarks {

/// The tone's colour; muted gives `muted`, the theme's own.
QColor colour(AssetControlTone tone, const QColor& muted);
/// "muted", "green", "amber" or "red", as the views hand tones around.
QString toneName(AssetControlTone tone);
/// A status colour that reads on the theme: white over glass, on the light theme darkened until
/// it reads on its own pale tint, else mixed 40 % toward white.
QColor readable(const QColor& colour, bool glass, bool dark);

/// The reference, else the name, else "Asset " and the id.
QString title(const AssetControlAsset& asset);
/// From `from` to `to`: "less than a minute", "12 min", "3 h 5 min", "1 day", "2 days".
QString elapsed(const QDateTime& from, const QDateTime& to);
/// elapsed() followed by " ago".
QString age(const QDateTime& from, const QDateTime& to);

/// The tone of a live status; none is muted.
AssetControlTone liveTone(std::optional<LiveMapStatus> status);
/// The status pill's tone: active green, activation ready amber, deactivated red.
AssetControlTone pillTone(AssetControlStatus status);
/// The table's subscription tone: a deactivated subscription is muted there.
AssetControlTone subscriptionTone(AssetControlStatus status);

/// The snapshot's last report time, when it has one.
std::optional<QDateTime> reportedAt(const AssetControlAsset& asset);

/// The operating status of an asset at `now` and its tone.
struct Operation
{
    QString text;
    AssetControlTone tone = AssetControlTone::muted;
    bool operator==(const Operation&) const = default;
};
Operation operation(const AssetControlAsset& asset, const QDateTime& now);
/// The tone of the ring around the asset's picture; none draws no ring (also for a muted one).
std::optional<AssetControlTone> ring(const AssetControlAsset& asset, const QDateTime& now);
/// The customer and site names joined by " · ", or "No site allocated".
QString location(const AssetControlAsset& asset);

// ---- the fleet table -----------------------------------------------------------------------

/// "just now", "5 min ago", "3 h ago", "2 d ago" from `time` to `now`.
QString tableAge(const QDateTime& time, const QDateTime& now);
/// Local DD/MM/YYYY HH:MM.
QString tableDate(const QDateTime& time);
/// A stored meter: "—" for none or not finite, exponential at 10^15 or more, else one fraction
/// digit dropped when it is 0, with en_AU grouping.
QString meterNumber(std::optional<double> value);
/// The site, or "No site allocated"; the client and customer joined by " / ".
std::pair<QString, QString> allocation(const AssetControlAsset& asset);

/// The tracker state cell of an asset at `now`.
struct TrackerState
{
    QString label;
    AssetControlTone tone = AssetControlTone::muted;
    QString detail;
    QString tooltip;
    bool operator==(const TrackerState&) const = default;
};
TrackerState trackerState(const AssetControlAsset& asset, const QDateTime& now);

/// The sort key a tap on the heading of `key` asks for while the list is sorted by `current`.
QString nextSort(const QString& current, const QString& key);
/// The heading's arrow: none unless the list is sorted by `key`; true points down (descending).
std::optional<bool> sortArrowDown(const QString& current, const QString& key);

/// The identifiers of `kind` ("serial", else references) of the ticked items, in list order,
/// blank ones left out and the others untrimmed.
QStringList identifiers(const QList<AssetControlAsset>& items, const QSet<QString>& ticked, const QString& kind);

// ---- the empty list ------------------------------------------------------------------------

struct EmptyAction
{
    QString key;
    QString icon;
    QString label;
    bool operator==(const EmptyAction&) const = default;
};

/// What an empty list says and offers under the filters in force.
struct EmptyState
{
    QString title;
    QString message;
    QString icon;
    QList<EmptyAction> actions;
};

struct Filters
{
    QString search;
    bool favouritesOnly = false;
    QString category = QStringLiteral("all");
    AssetControlStatus status = AssetControlStatus::active;
    AssetControlScope scope = AssetControlScope::all();
};
EmptyState emptyState(const Filters& filters);

// ---- bulk actions --------------------------------------------------------------------------

/// The bulk changes every one of the targets allows.
struct BulkOffer
{
    bool move = false;
    bool edit = false;
    /// "activate", "deactivate", "activation_ready", in that order.
    QStringList subscription;
    bool operator==(const BulkOffer&) const = default;
};
/// Nothing without management or without targets.
BulkOffer bulkOffer(bool management, const QList<AssetControlAsset>& targets);
/// The menu's label of a subscription change.
QString subscriptionLabel(const QString& operation);

} // namespace acmarks

} // namespace vantorel
