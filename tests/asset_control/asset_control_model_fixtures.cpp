/*
 * Shared pieces for the asset-control model tests: a wrapper that turns a thrown refusal into text
 * a test can compare, a builder of long lists, and a sample asset row as JSON text.
 */
#include "asset_control_model_fixtures.h"

#include "asset_control/asset_control_scope.h"

#include <stdexcept>

namespace vantorel::model_tests {

QString refusalOf(const std::function<void()>& read)
{
    try {
        // Handlers are tried in order, so the specific ones must stay above std::exception, which
        // would also catch std::invalid_argument and give its text the prefix.
        read();
    } catch (const AssetControlFormatError& error) {
        return error.message();
    } catch (const std::invalid_argument& error) {
        // assetControlId() and the request writers' argument checks.
        return QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        return QStringLiteral("another error: ") + QString::fromUtf8(error.what());
    }
    return {};
}

Json repeated(const Json& item, std::size_t count)
{
    return Json(std::vector<Json>(count, item));
}

// The row also carries uneven values: an odometer reading with a unit but no value, a padded make,
// a model with a line break, a blank serial number, and a snapshot id that is a number while the
// outer id is text.
const char* const assetRow = R"({"id": "12", "reference": "TIP-07", "name": "Tipper 7",
    "client_id": "2", "client_name": "Redgum Earthmoving", "customer_id": "3", "customer_name": "Redgum North",
    "site_id": "4", "site_name": "Acacia Ridge yard",
    "subscription_status": {"code": "active", "label": "Active"},
    "serial_number": "SN-1", "imei": "356938035643809", "tracker_label": "Tracker SN-1",
    "revision": "r:17", "capabilities": {"editable_fields": ["name", "site_id"], "move": true,
        "activate": false, "deactivate": true, "activation_ready": false},
    "categories": [{"id": "5", "name": "Tippers"}],
    "readings": {"engine_hours": {"value": 1520.5, "unit": "h"}, "odometer_km": {"unit": "km"}},
    "snapshot": {"id": 12, "client_id": "2", "site_id": "4", "name": "Tipper 7",
        "location": {"latitude": -27.58, "longitude": 153.02},
        "manufacturer_details": {"make": "  Volvo ", "model": "FM\n500", "manufacture_date": "2019",
            "serial_number": "   "}}})";

} // namespace vantorel::model_tests
