#pragma once

#include "live_map/client/live_map_asset.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// The five orders of the fleet list, stored in the map view by name.
class MapAssetSort
{
public:
    enum Value {
        reference,
        name,
        updated,
        status,
        site,
    };

    constexpr MapAssetSort(Value value = reference)
        : m_value(value)
    { }

    /// Every order, in menu order.
    static const QList<MapAssetSort>& all();
    /// The order whose name is `name`, or none.
    static std::optional<MapAssetSort> fromName(QStringView name);

    constexpr Value value() const { return m_value; }
    /// The wire name, which the map view stores.
    QString wireName() const;
    /// The text the sort menus show.
    QString label() const;

    /// The list order of two assets; ties are ordered by asset id. `nowMs` judges the status.
    int compare(const LiveMapAsset& a, const LiveMapAsset& b, qint64 nowMs) const;

    constexpr bool operator==(const MapAssetSort&) const = default;

private:
    Value m_value;
};

} // namespace vantorel
