#pragma once

#include "core/json.h"
#include "live_map/gauges/gauge_layout.h"
#include "transport/request_context.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

class LiveMapApi;

/// Where a gauge layout is saved; the platform decides which one applies.
enum class GaugeLayoutScope {
    userAsset,   ///< the user's own layout of this asset, saved as a delta
    user,        ///< the user's default for all assets
    sharedAsset, ///< the layout everyone sees for this asset
    client,      ///< the client's default layout
};

/// "user_asset", "user", "shared_asset" or "client".
QString gaugeLayoutScopeWire(GaugeLayoutScope scope);
std::optional<GaugeLayoutScope> parseGaugeLayoutScope(const QString& wire);

/// The platform's gauge layouts of one asset, read, saved and reset through its LiveMapApi.
/// The asset id must be digits alone (LiveMapArgumentError "assetId" before any request).
namespace gauge_layout_api {

/// The document of the asset for the signed-in user; a reply of another form is a
/// LiveMapFormatError.
QCoro::Task<GaugeLayoutDocument> fetch(LiveMapApi& api, RequestContext context, QString assetId);
/// The layout sent as it is: a delta for the user's own per-asset scope, the whole layout
/// otherwise. A reply without "ok": true is LiveMapException "Could not save gauge settings.".
QCoro::Task<> save(LiveMapApi& api, RequestContext context, GaugeLayoutScope scope, QString assetId,
                   OrderedJson layout);
/// A reply without "ok": true is LiveMapException "Could not reset gauge settings.".
QCoro::Task<> reset(LiveMapApi& api, RequestContext context, GaugeLayoutScope scope, QString assetId);

/// The layout a save of `draft` sends for `scope`.
OrderedJson savedForm(const GaugeLayout& draft, const GaugeLayoutDocument& document, GaugeLayoutScope scope);

} // namespace gauge_layout_api
} // namespace vantorel
