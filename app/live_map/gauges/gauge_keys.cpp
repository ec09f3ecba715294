/*
 * Folds alternative signal names onto one key through a fixed table, so that two names of one
 * signal compare equal, and hands the reading of numbers to asset_values.
 */
#include "live_map/gauges/gauge_keys.h"

#include "live_map/client/asset_values.h"

#include <QHash>

namespace vantorel {

QString canonicalGaugeKey(const QString& name)
{
    // Exact, case-sensitive: the same words in another case are another signal.
    static const QHash<QString, QString> aliases{
        {QStringLiteral("Engine Speed"), QStringLiteral("Engine RPM")},
        {QStringLiteral("Coolant Temperature"), QStringLiteral("Engine Temperature")},
        {QStringLiteral("Engine Current Load"), QStringLiteral("Engine Load")},
        {QStringLiteral("Acceleration Pedal Position"), QStringLiteral("Accelerator Pedal")},
        {QStringLiteral("Brake Pedal Position"), QStringLiteral("Brake Pedal")},
        {QStringLiteral("Control Module Voltage"), QStringLiteral("Battery Voltage (ECU)")},
        {QStringLiteral("Total Mileage (Counted)"), QStringLiteral("GPS Distance (since install)")},
        {QStringLiteral("Total Odometer (Counted)"), QStringLiteral("GPS Distance (since install)")},
        {QStringLiteral("Vehicle Mileage"), QStringLiteral("Vehicle Odometer")},
        {QStringLiteral("Vehicle Mileage (OEM)"), QStringLiteral("Vehicle Odometer")},
        {QStringLiteral("Total Vehicle Distance"), QStringLiteral("Vehicle Odometer")},
    };
    // One lookup is enough because no target in the table is itself an alias, so applying the
    // function twice changes nothing; a new entry must keep that. "Vehicle Mileage" gives "Vehicle
    // Odometer", while "vehicle mileage" matches no entry and comes back as it is.
    return aliases.value(name, name);
}

std::optional<double> gaugeNumber(const Json* value)
{
    return asset_values::number(value);
}

} // namespace vantorel
