/*
 * Builds preference items with fixed contents, so that a test chooses only ids, names and
 * deletion; viewItem() wraps the value that viewValue() gives, so both describe the same view.
 */
#include "sync_fixtures.h"

namespace vantorel::testing {

QString itemUuid(int n)
{
    // Pads the number with zeros to twelve decimal digits, so 42 ends the id as 000000000042.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

Json viewValue(const QString& id, const QString& name)
{
    return Json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"preferences", Json{{"provider", "mapbox"}, {"zoom", 9}, {"center_lat", -27.5}, {"center_lng", 153}}}};
}

NativePreferenceEntry viewItem(const QString& id, const QString& name)
{
    NativePreferenceEntry entry;
    entry.kind = QStringLiteral("view");
    entry.key = id;
    entry.value = OrderedJson(viewValue(id, name));
    return entry;
}

NativePreferenceEntry favouriteItem(const QString& assetId, bool deleted)
{
    NativePreferenceEntry entry;
    entry.kind = QStringLiteral("favourite");
    entry.key = QStringLiteral("account:") + assetId;
    entry.deleted = deleted;
    // A deletion carries no value, so the field keeps its default.
    if (!deleted)
        entry.value = OrderedJson{{"asset_id", assetId.toStdString()}, {"client_id", nullptr}};
    return entry;
}

} // namespace vantorel::testing
