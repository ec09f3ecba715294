/*
 * Turns what is held of one asset (its live record, its worded readings and its latest pre-start)
 * into six display cards, and flattens those into maps for the view. The card builder does no
 * lookups of its own: the caller passes in the readings, the pre-start and the current time, so
 * the same inputs give the same cards. Readings come through a replaceable function kept for the
 * whole process, which has to be installed before they can be fetched; until then the result is
 * empty and the cards fall back to placeholder texts.
 */
#include "asset_control/ui/asset_stats_summary.h"

#include "asset_control/ui/asset_control_asset_marks.h"

#include <QVariantMap>

namespace vantorel {

namespace {

constexpr qint64 hourMs = 3600 * 1000;

// Holds the one shared source. It is created empty on first use and returned by reference, so the
// setter's assignment is what later reads see.
AssetStatsReadingsSource& readingsSource()
{
    static AssetStatsReadingsSource source;
    return source;
}

AssetStatsCard prestartCard(const AssetStatsPrestart& prestart, const QDateTime& now)
{
    AssetStatsCard card{QStringLiteral("prestart"),         QStringLiteral("Pre-starts"),
                        QStringLiteral("checklist"),        QString(),
                        QStringLiteral("Latest pre-start"), QStringLiteral("muted")};
    // Only the record phase goes on to the JSON below; the other three return early with the muted
    // tone and the default subtitle.
    switch (prestart.phase) {
    case AssetStatsPrestart::Phase::waiting:
        card.value = QStringLiteral("Checking…");
        return card;
    case AssetStatsPrestart::Phase::none:
        card.value = QStringLiteral("None recorded");
        return card;
    case AssetStatsPrestart::Phase::failed:
        card.value = QStringLiteral("Unavailable");
        return card;
    case AssetStatsPrestart::Phase::record:
        break;
    }
    const Json* outcome = jsonMember(prestart.record, "outcome");
    const std::optional<QString> outcomeText = outcome ? jsonString(*outcome) : std::nullopt;
    const Json* issues = jsonMember(prestart.record, "has_reported_issues");
    // The type is checked before the value is taken, so a missing or non-boolean member counts as
    // no issues reported.
    const bool reported = issues && issues->is_boolean() && issues->get<bool>();
    // Failure is tested first, so a failed pre-start that also reported issues shows red, not
    // amber. A missing outcome matches neither text.
    if (outcomeText == u"failed") {
        card.value = QStringLiteral("Failed");
        card.tone = QStringLiteral("red");
    } else if (outcomeText == u"success-no" || reported) {
        card.value = QStringLiteral("Issues reported");
        card.tone = QStringLiteral("amber");
    } else {
        card.value = QStringLiteral("Passed");
        card.tone = QStringLiteral("green");
    }
    const Json* start = jsonMember(prestart.record, "start_datetime");
    const std::optional<QString> startText = start ? jsonString(*start) : std::nullopt;
    const QDateTime started = startText ? QDateTime::fromString(*startText, Qt::ISODateWithMs) : QDateTime();
    // A missing or unparsable start time leaves the subtitle as "Latest pre-start" instead of
    // showing an age.
    if (started.isValid())
        card.subtitle = QStringLiteral("Latest · ") + acmarks::age(started, now);
    return card;
}

} // namespace

void setAssetStatsReadingsSource(AssetStatsReadingsSource source)
{
    readingsSource() = std::move(source);
}

AssetStatsReadings assetStatsReadings(const AssetControlAsset& asset)
{
    // Both checks guard the call below: the record is dereferenced, and calling an empty
    // std::function throws.
    if (!asset.record || !readingsSource())
        return {};
    return readingsSource()(*asset.record);
}

QList<AssetStatsCard> assetStatsSummary(const AssetControlAsset& asset, const AssetStatsReadings& readings,
                                        const AssetStatsPrestart& prestart, const QDateTime& now)
{
    const std::optional<QDateTime> last = asset.record ? asset.record->lastUpdated() : std::nullopt;
    QString comms = QStringLiteral("No reports yet");
    QString commsTone = QStringLiteral("muted");
    if (last) {
        const qint64 age = last->msecsTo(now);
        // The limits are exclusive: a report exactly 24 h old (86,400,000 ms) is already amber,
        // and one exactly 72 h old is red. A report stamped later than `now` gives a negative age
        // and counts as reporting.
        if (age < 24 * hourMs) {
            comms = QStringLiteral("Reporting (seen <24h)");
            commsTone = QStringLiteral("green");
        } else if (age < 72 * hourMs) {
            comms = QStringLiteral("No comms > 24h");
            commsTone = QStringLiteral("amber");
        } else {
            comms = QStringLiteral("No comms > 72h");
            commsTone = QStringLiteral("red");
        }
    }
    std::optional<LiveMapStatus> live;
    // `last` is set only when the record exists, so this test also protects the dereference.
    if (last)
        live = asset.record->effectiveStatus(now.toMSecsSinceEpoch());

    AssetStatsCard status{QStringLiteral("status"),        QStringLiteral("Fleet status now"),
                          QStringLiteral("monitor"),       QString(),
                          QStringLiteral("Current state"), QStringLiteral("muted")};
    // A subscription that is not active hides the live state and keeps the muted tone; the device
    // card still shows the report age.
    if (asset.status != AssetControlStatus::active) {
        status.value = QStringLiteral("Subscription ") + asset.statusLabel().toLower();
    } else {
        status.value = live ? live->label() : QStringLiteral("No tracker report");
        status.tone = acmarks::toneName(acmarks::liveTone(live));
    }

    // Returns a pointer into `readings`, or null when the key is absent; it stays valid because
    // the hash is not changed during this call.
    const auto find = [&readings](const char* key) -> const AssetStatsReading* {
        const auto found = readings.constFind(QLatin1String(key));
        return found == readings.constEnd() ? nullptr : &*found;
    };
    const AssetStatsReading* battery = find("battery");
    const AssetStatsReading* voltage = find("voltage");
    QStringList signal;
    // The order is fixed, signal before gps. A missing reading adds no entry, so the joined text
    // has no stray separator.
    for (const char* key : {"signal", "gps"})
        if (const AssetStatsReading* reading = find(key))
            signal.append(reading->text);

    const QString purple = QStringLiteral("purple");
    const QString muted = QStringLiteral("muted");
    // The list order is the card order. All six cards are returned even with no data.
    return {status,
            {QStringLiteral("device"), QStringLiteral("Device health"), QStringLiteral("shield"), comms,
             last ? QStringLiteral("Last report ") + acmarks::age(*last, now) : QStringLiteral("Tracker"), commsTone},
            {QStringLiteral("battery"), QStringLiteral("Battery health"), QStringLiteral("battery"),
             battery ? battery->text : QStringLiteral("No battery data"),
             battery ? battery->sentence : QStringLiteral("Internal battery"), battery ? purple : muted},
            {QStringLiteral("power"), QStringLiteral("Supply power"), QStringLiteral("bolt"),
             voltage ? voltage->text : QStringLiteral("No supply reading"), QStringLiteral("External voltage"),
             voltage ? purple : muted},
            {QStringLiteral("signal"), QStringLiteral("Signal & GPS"), QStringLiteral("signal"),
             signal.isEmpty() ? QStringLiteral("No signal data") : signal.join(QStringLiteral(" · ")),
             QStringLiteral("Cellular · satellites"), signal.isEmpty() ? muted : QStringLiteral("green")},
            prestartCard(prestart, now)};
}

QVariantList assetStatsSummaryView(const QList<AssetStatsCard>& cards)
{
    QVariantList list;
    // These map keys are the names by which the view reads a card, so renaming one means changing
    // the view too.
    for (const AssetStatsCard& card : cards)
        list.append(QVariantMap{{"key", card.key},
                                {"title", card.title},
                                {"icon", card.icon},
                                {"value", card.value},
                                {"subtitle", card.subtitle},
                                {"tone", card.tone}});
    return list;
}

int assetStatsSummaryColumns(double width)
{
    // The widest limit must be tested first. A width of 900 gives 3 columns (two rows of the six
    // cards), 899 gives 2, and 519 or a width of 0 before layout gives 1.
    if (width >= 900)
        return 3;
    if (width >= 520)
        return 2;
    return 1;
}

} // namespace vantorel
