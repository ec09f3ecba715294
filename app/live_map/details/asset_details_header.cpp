/*
 * Works out what the header of a selected asset shows and where its controls lead, as functions
 * that keep no state between calls. One part turns the asset's conditions into an ordered button
 * list; another weighs a button count, button side and text scale against the available width to
 * choose one row or not. The rest settle the targets of actions: the day a history opens on, a
 * label, the neighbouring asset and the height of the phone sheet.
 */
#include "live_map/details/asset_details_header.h"

#include "core/iso_date_time.h"
#include "core/validation.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>

#include <cmath>
#include <stdexcept>

namespace vantorel {

namespace {

// The room the title needs beside the buttons, before text scaling, and the gaps around them.
constexpr double titleAllowance = 84;
constexpr double headerGaps = 20;
constexpr double sheetCollapsedExtent = 0.54;
constexpr double sheetMaxExtent = 0.92;
constexpr qsizetype labelUnits = 512;

} // namespace

// Five buttons are present for any asset; movement, share, immobilisation and close join when
// their conditions hold, so the list has five to nine entries. Order here is order in the header.
QList<AssetDetailsAction> assetDetailsActions(const AssetDetailsHeaderInputs& in)
{
    QList<AssetDetailsAction> actions;
    actions.append({QStringLiteral("favourite"), QString(),
                    in.favourite ? QStringLiteral("Remove from favourites") : QStringLiteral("Add to favourites"),
                    in.favourite ? QStringLiteral("star") : QStringLiteral("star_border"),
                    in.canEditFavourites && !in.savingFavourite, in.favourite});
    // A followed asset that has lost its map position keeps the button enabled, as otherwise
    // following could not be stopped here.
    actions.append({QStringLiteral("follow"), QStringLiteral("asset-follow-toggle"),
                    in.followed ? QStringLiteral("Stop following asset") : QStringLiteral("Follow asset"),
                    in.followed ? QStringLiteral("gps_fixed") : QStringLiteral("gps_not_fixed"),
                    in.hasMapPosition || in.followed, in.followed});
    actions.append({QStringLiteral("details"), QStringLiteral("asset-open-details"), QStringLiteral("Asset details"),
                    QStringLiteral("open_in_new")});
    // Bluetooth-only wins over history tabs: with both set the tip is the Bluetooth one.
    QString historyTip = in.bluetoothOnly ? QStringLiteral("Bluetooth location history")
        : in.historyTabs                  ? QStringLiteral("Open history in new tab")
                                          : QStringLiteral("Location history");
    actions.append({QStringLiteral("history"), QStringLiteral("asset-history"), historyTip, QStringLiteral("history")});
    // Client "7" and asset "42" give the key "asset-movement-7-42". Both values go into one arg()
    // call, so a percent sign in the first is not taken as a placeholder for the second.
    if (!in.bluetoothOnly)
        actions.append(
            {QStringLiteral("movement"),
             QStringLiteral("asset-movement-%1-%2").arg(in.clientId.value_or(QStringLiteral("account")), in.assetId),
             QString(), QStringLiteral("route"), in.movementEnabled});
    actions.append({QStringLiteral("directions"), QString(), QStringLiteral("Directions"), QStringLiteral("directions"),
                    in.hasMapPosition});
    if (in.shareAvailable)
        actions.append({QStringLiteral("share"), QStringLiteral("asset-share-link"), QStringLiteral("Share link"),
                        QStringLiteral("share")});
    if (!in.bluetoothOnly && in.immobilisationOffered)
        actions.append({QStringLiteral("immobilisation"), QStringLiteral("asset-immobiliser"),
                        QStringLiteral("Immobilisation"), QStringLiteral("lock")});
    if (!in.usesSidebar)
        actions.append(
            {QStringLiteral("close"), QString(), QStringLiteral("Close asset details"), QStringLiteral("close")});
    return actions;
}

double assetDetailsButtonExtent(bool compact)
{
    return compact ? 36 : 44;
}

// Only the title's share grows with the text scale. Nine buttons of 44 at scale 1 need 396 + 20 +
// 84 = 500; at scale 1.5 they need 542.
double assetDetailsHeaderRequiredWidth(int actionCount, double extent, double textScale)
{
    return actionCount * extent + headerGaps + textScale * titleAllowance;
}

bool assetDetailsHeaderOneRow(std::optional<double> availableWidth, int actionCount, double extent, double textScale)
{
    if (!availableWidth || !std::isfinite(*availableWidth))
        return true;
    return *availableWidth >= assetDetailsHeaderRequiredWidth(actionCount, extent, textScale);
}

QString assetDetailsTitle(const QString& reference, const QString& name)
{
    return reference.isEmpty() ? name : reference;
}

QDate assetHistoryDay(const std::optional<QDateTime>& time, const std::optional<QString>& recordTimeText,
                      const QDateTime& now)
{
    std::optional<QDateTime> day = time;
    if (!day && recordTimeText) {
        // Matches "Z", "+10:00" or "+1000" at the end. Text without one gets a "Z", so that it is
        // not read as local time.
        static const QRegularExpression zoned(QStringLiteral("(Z|[+-]\\d\\d:?\\d\\d)$"));
        QString text = *recordTimeText;
        if (!zoned.match(text).hasMatch())
            text += u'Z';
        if (const std::optional<IsoDateTime> parsed = parseIsoDateTime(text); parsed && parsed->time.isValid())
            day = parsed->time;
    }
    // Compared as instants, so differing time zones do not matter.
    if (!day || *day > now)
        day = now;
    // The zone is converted before the date is taken: 20:00 UTC on 9 May is already 10 May where
    // now is at +10:00.
    return day->toTimeZone(now.timeZone()).date();
}

QString prestartAnswersLabel(const QString& reference, const QString& name, const QString& assetId)
{
    // Control characters become spaces before trimming, so those at the ends go too, and trimming
    // precedes the cut, so leading blanks use up none of the 512 units.
    const QString label = validation::leadingUtf16Units(
        validation::controlCharactersAsSpaces(reference.isEmpty() ? name : reference).trimmed(), labelUnits);
    return label.isEmpty() ? QStringLiteral("Asset #") + assetId : label;
}

std::optional<QString> adjacentAssetId(const QStringList& assetIds, const QString& assetId, int step)
{
    if (assetIds.isEmpty())
        return std::nullopt;
    // The first match counts if an id occurs twice. In a list of three, stepping 1 from index 2
    // gives 3, which is past the end, so the result is none rather than a wrap to the start.
    const qsizetype index = assetIds.indexOf(assetId);
    if (index < 0)
        return step < 0 ? assetIds.last() : assetIds.first();
    const qsizetype next = index + step;
    if (next < 0 || next >= assetIds.size())
        return std::nullopt;
    return assetIds.at(next);
}

bool assetSheetExpanded(double extent)
{
    // The margin of 0.05 keeps a sheet resting at or just above 0.54 from counting as expanded;
    // the limit is 0.59.
    return extent > sheetCollapsedExtent + 0.05;
}

double assetSheetExpandTarget(double extent, double headerBottom, double screenHeight)
{
    if (assetSheetExpanded(extent))
        return sheetCollapsedExtent;
    // A header ending at 100 on a screen of 800 gives 1 - 0.125 - 0.02 = 0.855. One ending at 400
    // gives 0.48, raised to 0.54. A height of zero would divide by zero, so it takes the maximum
    // instead.
    const double target = screenHeight > 0 ? 1 - headerBottom / screenHeight - 0.02 : sheetMaxExtent;
    return std::clamp(target, sheetCollapsedExtent, sheetMaxExtent);
}

} // namespace vantorel
