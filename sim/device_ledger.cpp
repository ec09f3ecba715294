#include "sim/device_ledger.h"

#include "sim/platform_simulator.h"

namespace vantorel::sim {

DeviceLedger& DeviceLedger::of(PlatformSimulator& sim)
{
    static const QString name = QStringLiteral("vantorel-device-ledger");
    QObject* ledger = sim.findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    if (!ledger) {
        ledger = new DeviceLedger;
        ledger->setObjectName(name);
        ledger->setParent(&sim);
    }
    return *static_cast<DeviceLedger*>(ledger);
}

} // namespace vantorel::sim
