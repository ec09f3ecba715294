#pragma once

#include "live_map/devices/ruptela_session.h"

namespace vantorel::testing {

/// A readable tracker of owner "owner-1": asset 12, "Prime mover 12".
inline RuptelaTarget primeMoverTracker()
{
    RuptelaTarget target;
    target.ownerKey = QStringLiteral("owner-1");
    target.assetId = QStringLiteral("12");
    target.assetName = QStringLiteral("Prime mover 12");
    target.imei = QStringLiteral("356307042441013");
    target.canRead = true;
    return target;
}

} // namespace vantorel::testing
