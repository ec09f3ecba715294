/*
 * Orders fleet assets by one of five keys and converts each key to and from its stored name.
 * compare() reads the key from both assets, reduces the outcome to -1, 0 or 1 and turns to the
 * asset ids on a tie, so assets with different ids never compare equal. fromName() searches all()
 * by wireName(), so an order missing from that list could not be read back.
 */
#include "live_map/fleet/map_asset_sort.h"

#include "live_map/client/asset_values.h"

#include <QDateTime>
#include <QTimeZone>

namespace vantorel {

namespace {

int sign(int result)
{
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// An asset that never reported counts as reporting at the start of 1970, local time.
qint64 updatedOrEpoch(const LiveMapAsset& asset)
{
    if (const std::optional<qint64> updated = asset.lastUpdatedMs())
        return *updated;
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// A site name that is present and not null wins over the site id. An asset with neither yields an
// empty text and sorts ahead of those that have one.
QString siteText(const LiveMapAsset& asset)
{
    const Json* name = asset.field("site_name");
    if (name && !name->is_null())
        return asset_values::text(name);
    return asset.siteId().value_or(QString());
}

} // namespace

const QList<MapAssetSort>& MapAssetSort::all()
{
    static const QList<MapAssetSort> values{reference, name, updated, status, site};
    return values;
}

std::optional<MapAssetSort> MapAssetSort::fromName(QStringView text)
{
    for (const MapAssetSort sort : all()) {
        if (sort.wireName() == text)
            return sort;
    }
    return std::nullopt;
}

QString MapAssetSort::wireName() const
{
    switch (m_value) {
    case reference:
        return QStringLiteral("reference");
    case name:
        return QStringLiteral("name");
    case updated:
        return QStringLiteral("updated");
    case status:
        return QStringLiteral("status");
    case site:
        return QStringLiteral("site");
    }
    return {};
}

QString MapAssetSort::label() const
{
    switch (m_value) {
    case reference:
        return QStringLiteral("Reference");
    case name:
        return QStringLiteral("Name");
    case updated:
        return QStringLiteral("Last updated");
    case status:
        return QStringLiteral("Status");
    case site:
        return QStringLiteral("Site");
    }
    return {};
}

int MapAssetSort::compare(const LiveMapAsset& a, const LiveMapAsset& b, qint64 nowMs) const
{
    int result = 0;
    switch (m_value) {
    case reference:
        result = a.reference().toLower().compare(b.reference().toLower());
        break;
    case name:
        result = a.name().toLower().compare(b.name().toLower());
        break;
    case updated: {
        const qint64 first = updatedOrEpoch(a);
        const qint64 second = updatedOrEpoch(b);
        // With a at 2000 and b at 1000, second < first gives -1 and a comes first. Comparing
        // avoids squeezing a 64-bit difference into an int.
        result = second < first ? -1 : (second > first ? 1 : 0); // newest first
        break;
    }
    case status:
        // Statuses sort by their label text, and both are judged at the same moment.
        result = a.effectiveStatus(nowMs).label().compare(b.effectiveStatus(nowMs).label());
        break;
    case site:
        result = siteText(a).compare(siteText(b));
        break;
    }
    if (result != 0)
        return sign(result);
    return sign(a.assetId().compare(b.assetId()));
}

} // namespace vantorel
