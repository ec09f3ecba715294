#include "live_map/fleet/map_fleet_table_layout.h"

namespace vantorel {

double mapFleetMinimumColumnWidth(const QString& id)
{
    if (id == QLatin1String("reference") || id == QLatin1String("name"))
        return 112;
    if (id == QLatin1String("address"))
        return 150;
    if (id == QLatin1String("status") || id.startsWith(QLatin1String("gauge:")))
        return 130;
    return 88;
}

} // namespace vantorel
