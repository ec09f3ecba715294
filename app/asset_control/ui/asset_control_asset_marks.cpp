/*
 * Turns an asset's stored fields, its subscription status and its live record into the wording,
 * tones and offers that the views display. Tones travel as AssetControlTone and become real
 * colours only through colour(), whose result readable() can adapt to the theme. The live picture
 * comes from operation(), ring() and trackerState(), which share reportedAt() and liveTone() and
 * so agree when given the same `now`. The rest covers table text, sort keys, the empty list and
 * bulk offers. Nothing here keeps state or reads the clock; the caller supplies the time.
 */
#include "asset_control/ui/asset_control_asset_marks.h"

#include "core/en_au_format.h"
#include "live_map/client/live_map_asset.h"
#include "prestart/ui/prestart_theme.h"

#include <QChar>

#include <cmath>

namespace vantorel::acmarks {

namespace {

// QRgb is laid out as 0xAARRGGBB. The leading FF keeps these opaque, which matters because
// colour() reads them with fromRgba(), and that takes the alpha byte as given.
constexpr QRgb green = 0xFF1E8449;
constexpr QRgb amber = 0xFFB9770E;
constexpr QRgb red = 0xFFC0392B;

// Pads with a zero to at least two places, so 7 becomes "07" and 12 stays "12".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QColor colour(AssetControlTone tone, const QColor& muted)
{
    // The case labels need the enum's scope, while the bare names passed to fromRgba() are the
    // constants above. Muted leaves the switch and takes the caller's colour.
    switch (tone) {
    case AssetControlTone::green:
        return QColor::fromRgba(green);
    case AssetControlTone::amber:
        return QColor::fromRgba(amber);
    case AssetControlTone::red:
        return QColor::fromRgba(red);
    case AssetControlTone::muted:
        break;
    }
    return muted;
}

QString toneName(AssetControlTone tone)
{
    switch (tone) {
    case AssetControlTone::green:
        return QStringLiteral("green");
    case AssetControlTone::amber:
        return QStringLiteral("amber");
    case AssetControlTone::red:
        return QStringLiteral("red");
    case AssetControlTone::muted:
        break;
    }
    return QStringLiteral("muted");
}

QColor readable(const QColor& colour, bool glass, bool dark)
{
    // Glass wins over the light or dark theme, and the given colour, alpha included, is then
    // ignored.
    if (glass)
        return QColor(Qt::white);
    if (!dark) {
        // Darkened until it reads at 4.5:1 on its own pale tint, the darkest ground it is put on.
        const QColor ground = mixColours(QColor(Qt::white), colour, 0.12);
        // The WCAG contrast ratio, with the ground as the lighter of the two. It grows as the ink
        // darkens.
        const auto contrast = [&](const QColor& ink) {
            return (relativeLuminance(ground) + 0.05) / (relativeLuminance(ink) + 0.05);
        };
        QColor ink = colour;
        // Aims at 4.6, a little above the 4.5 that is required. A colour that already reaches it
        // comes back unchanged, and the step count bounds the loop, so after ten mixes the ink is
        // returned whatever its contrast.
        for (int step = 0; step < 10 && contrast(ink) < 4.6; ++step)
            ink = mixColours(ink, QColor(Qt::black), 0.1);
        return ink;
    }
    // Each channel moves 40 % of its distance to 255: 192 becomes 192 + 63 × 0.4 = 217.2, rounded
    // to 217, while 255 stays put. The result can't leave the 0 to 255 range, and alpha is passed
    // on unchanged.
    const auto toward = [](int channel) { return int(std::lround(channel + (255 - channel) * 0.4)); };
    return QColor(toward(colour.red()), toward(colour.green()), toward(colour.blue()), colour.alpha());
}

QString title(const AssetControlAsset& asset)
{
    if (!asset.reference.isEmpty())
        return asset.reference;
    if (!asset.name.isEmpty())
        return asset.name;
    return QStringLiteral("Asset ") + asset.id;
}

QString elapsed(const QDateTime& from, const QDateTime& to)
{
    // Whole units, each division cut toward zero; a time ahead of `to` is under a minute.
    const qint64 seconds = from.msecsTo(to) / 1000;
    // The units are tried from small to large, so each later step can rely on at least one whole
    // unit. 11,100 seconds give 185 minutes, then 3 hours, and 185 - 180 leaves "3 h 5 min".
    if (seconds < 60)
        return QStringLiteral("less than a minute");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral(" h ") + QString::number(minutes - hours * 60)
            + QStringLiteral(" min");
    // From a day upward the hours are dropped, so 47 hours still read "1 day".
    const qint64 days = hours / 24;
    return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

QString age(const QDateTime& from, const QDateTime& to)
{
    return elapsed(from, to) + QStringLiteral(" ago");
}

AssetControlTone liveTone(std::optional<LiveMapStatus> status)
{
    if (!status)
        return AssetControlTone::muted;
    // Statuses not listed, LiveMapStatus::unknown among them, fall to the default and are muted. A
    // new status therefore draws no ring until it is given a tone here.
    switch (status->value()) {
    case LiveMapStatus::preStartFailed:
    case LiveMapStatus::preStartBreach:
    case LiveMapStatus::immobilised:
        return AssetControlTone::red;
    case LiveMapStatus::noComms24Hours:
    case LiveMapStatus::noComms72Hours:
    case LiveMapStatus::serviceDue:
    case LiveMapStatus::serviceOverdue:
        return AssetControlTone::amber;
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
    case LiveMapStatus::preStartedInUse:
        return AssetControlTone::green;
    default:
        return AssetControlTone::muted;
    }
}

AssetControlTone pillTone(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::active:
        return AssetControlTone::green;
    case AssetControlStatus::activationReady:
        return AssetControlTone::amber;
    case AssetControlStatus::deactivated:
        return AssetControlTone::red;
    case AssetControlStatus::all:
        break;
    }
    return AssetControlTone::muted;
}

AssetControlTone subscriptionTone(AssetControlStatus status)
{
    // Differs from pillTone() only for a deactivated asset, which is red on the pill and muted
    // here.
    if (status == AssetControlStatus::active)
        return AssetControlTone::green;
    if (status == AssetControlStatus::activationReady)
        return AssetControlTone::amber;
    return AssetControlTone::muted;
}

std::optional<QDateTime> reportedAt(const AssetControlAsset& asset)
{
    // A result with a value implies that asset.record is set. ring() and trackerState() rely on
    // this when they dereference the record or the status taken from it.
    if (!asset.record)
        return std::nullopt;
    return asset.record->lastUpdated();
}

Operation operation(const AssetControlAsset& asset, const QDateTime& now)
{
    // The status is asked for at `now`, not read as a stored value, and stays empty without a
    // record.
    const std::optional<LiveMapStatus> live =
        asset.record ? std::optional(asset.record->effectiveStatus(now.toMSecsSinceEpoch())) : std::nullopt;
    Operation result;
    // The tone is set before the subscription is looked at, so an asset that isn't active keeps
    // the tone of its live status beside "Last known state". trackerState() leaves such an asset
    // muted instead.
    result.tone = liveTone(live);
    // The order decides the wording: subscription first, then a missing report, then an unknown
    // status. An active asset with a record but no report time thus reads "No tracker report",
    // whatever its status says.
    if (asset.status != AssetControlStatus::active)
        result.text = QStringLiteral("Last known state");
    else if (!reportedAt(asset))
        result.text = QStringLiteral("No tracker report");
    else if (!live || *live == LiveMapStatus::unknown)
        result.text = QStringLiteral("Tracker status unavailable");
    else
        result.text = live->label();
    return result;
}

std::optional<AssetControlTone> ring(const AssetControlAsset& asset, const QDateTime& now)
{
    if (asset.status != AssetControlStatus::active || !reportedAt(asset))
        return std::nullopt;
    // The record can be dereferenced because reportedAt() has just returned a time.
    const AssetControlTone tone = liveTone(asset.record->effectiveStatus(now.toMSecsSinceEpoch()));
    if (tone == AssetControlTone::muted)
        return std::nullopt;
    return tone;
}

QString location(const AssetControlAsset& asset)
{
    // Only filled names are joined, so a lone customer or site carries no stray separator. The
    // fallback needs both to be empty, whereas allocation() uses it as soon as the site is.
    QStringList parts;
    for (const QString& part : {asset.customerName, asset.siteName})
        if (!part.isEmpty())
            parts.append(part);
    return parts.isEmpty() ? QStringLiteral("No site allocated") : parts.join(QStringLiteral(" · "));
}

QString tableAge(const QDateTime& time, const QDateTime& now)
{
    // Cut toward zero like elapsed(), but with one unit only: 3,599 seconds give "59 min ago",
    // 3,600 give "1 h ago" and 172,799 give "1 d ago". A time ahead of `now` has negative seconds
    // and reads "just now".
    const qint64 seconds = time.msecsTo(now) / 1000;
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" min ago");
    // Days are tested before the hours below, which therefore run from 1 to 23.
    if (seconds >= 86400)
        return QString::number(seconds / 86400) + QStringLiteral(" d ago");
    return QString::number(seconds / 3600) + QStringLiteral(" h ago");
}

QString tableDate(const QDateTime& time)
{
    // The date and the clock are both taken from this one converted value, so they belong to the
    // same local moment even when the conversion crosses midnight.
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/')
        + QString::number(date.year()) + QLatin1Char(' ') + twoDigits(clock.hour()) + QLatin1Char(':')
        + twoDigits(clock.minute());
}

QString meterNumber(std::optional<double> value)
{
    // Infinity and NaN must leave here, since their text has no decimal point for the splitting
    // below.
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    // Below this bound the whole part fits a qint64, as toLongLong() requires.
    if (std::abs(*value) >= 1e15)
        return QString::number(*value, 'e', 2);
    // Rounding happens once, here, before the text is split, so a carry reaches the whole part:
    // 1234.56 becomes "1234.6", and 9.96 becomes "10.0" and then "10".
    const QString written = QString::number(*value, 'f', 1);
    const qsizetype point = written.indexOf(QLatin1Char('.'));
    // The sign is handled apart from the number because the whole part of -0.5 is 0, which would
    // lose it. For "-1234.6" the point is at index 5, and four characters are taken from index 1.
    const bool negative = written.startsWith(QLatin1Char('-'));
    const QString whole = written.mid(negative ? 1 : 0, point - (negative ? 1 : 0));
    QString text = (negative ? QStringLiteral("-") : QString()) + enau::integer(whole.toLongLong());
    const QChar fraction = written.at(point + 1);
    if (fraction != QLatin1Char('0'))
        text += QLatin1Char('.') + fraction;
    return text;
}

std::pair<QString, QString> allocation(const AssetControlAsset& asset)
{
    QStringList owners;
    for (const QString& owner : {asset.clientName, asset.customerName})
        if (!owner.isEmpty())
            owners.append(owner);
    return {asset.siteName.isEmpty() ? QStringLiteral("No site allocated") : asset.siteName,
            owners.join(QStringLiteral(" / "))};
}

TrackerState trackerState(const AssetControlAsset& asset, const QDateTime& now)
{
    const bool active = asset.status == AssetControlStatus::active;
    const std::optional<QDateTime> received = reportedAt(asset);
    TrackerState state;
    // Set before the early return, so an inactive asset still shows when its last report came in.
    state.tooltip =
        received ? QStringLiteral("Received ") + tableDate(*received) : QStringLiteral("Report timestamp unavailable");
    if (!active) {
        state.label = QStringLiteral("Last known state");
        state.detail = QStringLiteral("Historical telemetry");
        return state;
    }
    // The tone follows the record even when the report time is missing; only the label and detail
    // then say that there is no report.
    const std::optional<LiveMapStatus> live =
        asset.record ? std::optional(asset.record->effectiveStatus(now.toMSecsSinceEpoch())) : std::nullopt;
    state.tone = liveTone(live);
    if (!received) {
        state.label = QStringLiteral("No tracker report");
        state.detail = QStringLiteral("—");
    } else {
        // `live` holds a value here because a received time implies a record.
        state.label = *live == LiveMapStatus::unknown ? QStringLiteral("Status unavailable") : live->label();
        state.detail = QStringLiteral("Received ") + tableAge(*received, now);
    }
    return state;
}

QString nextSort(const QString& current, const QString& key)
{
    // With "name" in force a tap on that heading gives "-name". The next tap finds "-name" unequal
    // to "name" and returns to ascending. A different heading starts ascending.
    return current == key ? QStringLiteral("-") + key : key;
}

std::optional<bool> sortArrowDown(const QString& current, const QString& key)
{
    // The leading "-" is taken off before comparing, so "-name" and "name" both match the key
    // "name" and give true and false.
    const bool descending = current.startsWith(QLatin1Char('-'));
    if ((descending ? current.mid(1) : current) != key)
        return std::nullopt;
    return descending;
}

QStringList identifiers(const QList<AssetControlAsset>& items, const QSet<QString>& ticked, const QString& kind)
{
    const bool serial = kind == QLatin1String("serial");
    QStringList texts;
    for (const AssetControlAsset& asset : items) {
        // Walks the items rather than the set, because a QSet has no dependable order. A ticked id
        // that isn't among the items adds nothing.
        if (!ticked.contains(asset.id))
            continue;
        const QString& text = serial ? asset.serialNumber : asset.reference;
        if (!text.trimmed().isEmpty())
            texts.append(text);
    }
    return texts;
}

EmptyState emptyState(const Filters& filters)
{
    // A search of blanks alone counts as no search, both for the wording and for the clear action.
    const QString search = filters.search.trimmed();
    const bool searching = !search.isEmpty();
    EmptyState state;
    // One reason is named, with search ahead of favourites, while the actions below are tested one
    // by one and can pile up: a search among favourites offers to clear both.
    if (searching) {
        state.title = QStringLiteral("No matching assets");
        state.message = QStringLiteral("Nothing matches “") + search
            + QStringLiteral("” here. Check the spelling or search by reference, name, serial or category.");
        state.icon = QStringLiteral("search_off");
    } else if (filters.favouritesOnly) {
        state.title = QStringLiteral("No favourites in this view");
        state.message =
            QStringLiteral("Star assets here or in Live Map, or widen the filters to see your saved favourites.");
        state.icon = QStringLiteral("inventory_2");
    } else {
        state.title = QStringLiteral("No assets in this view");
        state.message = QStringLiteral("Try another client, customer or site, or widen the filters.");
        state.icon = QStringLiteral("inventory_2");
    }
    if (filters.favouritesOnly)
        state.actions.append({QStringLiteral("asset-control-empty-clear-favourites"), QStringLiteral("star_outline"),
                              QStringLiteral("Show all assets")});
    if (searching)
        state.actions.append({QStringLiteral("asset-control-empty-clear-search"), QStringLiteral("close"),
                              QStringLiteral("Clear search")});
    if (filters.category != QLatin1String("all"))
        state.actions.append({QStringLiteral("asset-control-empty-clear-category"), QStringLiteral("category"),
                              QStringLiteral("All categories")});
    // Filters starts with the active status, so this action is offered even under otherwise
    // default filters.
    if (filters.status != AssetControlStatus::all)
        state.actions.append({QStringLiteral("asset-control-empty-all-statuses"), QStringLiteral("visibility"),
                              QStringLiteral("All statuses")});
    if (filters.scope.type() != QLatin1String("all") || filters.scope.id())
        state.actions.append({QStringLiteral("asset-control-empty-all-assets"), QStringLiteral("layers"),
                              QStringLiteral("Show all assets")});
    return state;
}

BulkOffer bulkOffer(bool management, const QList<AssetControlAsset>& targets)
{
    BulkOffer offer;
    // The check for no targets can't be dropped: every() is true for an empty list and would offer
    // all the changes.
    if (!management || targets.isEmpty())
        return offer;
    const auto every = [&](auto allows) {
        for (const AssetControlAsset& asset : targets)
            if (!allows(asset.capabilities))
                return false;
        return true;
    };
    offer.move = every([](const AssetControlCapabilities& can) { return can.move; });
    offer.edit = every([](const AssetControlCapabilities& can) { return !can.editableFields.isEmpty(); });
    // A change is offered only if each target allows it; a single asset that can't be activated
    // removes "activate" for the whole selection.
    if (every([](const AssetControlCapabilities& can) { return can.activate; }))
        offer.subscription.append(QStringLiteral("activate"));
    if (every([](const AssetControlCapabilities& can) { return can.deactivate; }))
        offer.subscription.append(QStringLiteral("deactivate"));
    if (every([](const AssetControlCapabilities& can) { return can.activationReady; }))
        offer.subscription.append(QStringLiteral("activation_ready"));
    return offer;
}

QString subscriptionLabel(const QString& operation)
{
    if (operation == QLatin1String("activate"))
        return QStringLiteral("Activate subscriptions");
    if (operation == QLatin1String("deactivate"))
        return QStringLiteral("Deactivate subscriptions");
    // Any operation other than the two above gets this label, so a new one needs its own branch.
    return QStringLiteral("Mark activation ready");
}

} // namespace vantorel::acmarks
