/*
 * Sends the layout requests and turns scopes into their wire names and back. Each request checks
 * the asset id, awaits the reply, then parses it or tests its "ok" member. A caller first builds
 * the layout with savedForm and passes the result to save, which does not check that its form fits
 * the scope.
 */
#include "live_map/gauges/gauge_layout_api.h"

#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

const QString layoutPath = QStringLiteral("/gauges/layout/");

QString checkedAssetId(QString assetId)
{
    static const QRegularExpression digits = validation::wholeStringPattern(QStringLiteral("\\d+"));
    // The pattern needs at least one digit, so an empty id is refused too.
    if (!digits.match(assetId).hasMatch())
        throw LiveMapArgumentError(QStringLiteral("assetId"), live_map_text::invalidAssetId.toString());
    return assetId;
}

bool isOk(const Json& reply)
{
    const Json* ok = jsonMember(reply, "ok");
    // Strictly a boolean true: "ok" as 1 or "true" counts as a failure.
    return ok && ok->is_boolean() && ok->get<bool>();
}

Json writeBody(GaugeLayoutScope scope, const QString& assetId)
{
    return Json{{"scope", gaugeLayoutScopeWire(scope).toStdString()}, {"asset_id", assetId.toStdString()}};
}

} // namespace

QString gaugeLayoutScopeWire(GaugeLayoutScope scope)
{
    switch (scope) {
    case GaugeLayoutScope::userAsset:
        return QStringLiteral("user_asset");
    case GaugeLayoutScope::user:
        return QStringLiteral("user");
    case GaugeLayoutScope::sharedAsset:
        return QStringLiteral("shared_asset");
    case GaugeLayoutScope::client:
        return QStringLiteral("client");
    }
    return {};
}

std::optional<GaugeLayoutScope> parseGaugeLayoutScope(const QString& wire)
{
    // Searches by wire name, so the names live only in the switch above; a new scope must be added
    // to both that switch and this list, or it will not parse.
    for (const GaugeLayoutScope scope :
         {GaugeLayoutScope::userAsset, GaugeLayoutScope::user, GaugeLayoutScope::sharedAsset, GaugeLayoutScope::client})
        if (gaugeLayoutScopeWire(scope) == wire)
            return scope;
    return std::nullopt;
}

namespace gauge_layout_api {

// The api is held by reference across the co_await, so it must outlive the task; the id and
// context are taken by value and live in the coroutine. A refused id surfaces when the task is
// awaited.
QCoro::Task<GaugeLayoutDocument> fetch(LiveMapApi& api, RequestContext context, QString assetId)
{
    const QString id = checkedAssetId(std::move(assetId));
    auto read = api.getJson(std::move(context), layoutPath, {{QStringLiteral("asset_id"), id}});
    const Json reply = co_await read;
    co_return GaugeLayoutDocument::fromJson(reply);
}

QCoro::Task<> save(LiveMapApi& api, RequestContext context, GaugeLayoutScope scope, QString assetId, OrderedJson layout)
{
    const QString id = checkedAssetId(std::move(assetId));
    Json body = writeBody(scope, id);
    body["layout"] = Json(layout);
    auto sent = api.postJson(std::move(context), QStringLiteral("/gauges/layout/save/"), std::move(body));
    const Json reply = co_await sent;
    if (!isOk(reply))
        throw LiveMapException(QStringLiteral("Could not save gauge settings."));
}

QCoro::Task<> reset(LiveMapApi& api, RequestContext context, GaugeLayoutScope scope, QString assetId)
{
    const QString id = checkedAssetId(std::move(assetId));
    auto sent = api.postJson(std::move(context), QStringLiteral("/gauges/layout/reset/"), writeBody(scope, id));
    const Json reply = co_await sent;
    if (!isOk(reply))
        throw LiveMapException(QStringLiteral("Could not reset gauge settings."));
}

OrderedJson savedForm(const GaugeLayout& draft, const GaugeLayoutDocument& document, GaugeLayoutScope scope)
{
    // The delta is measured against the tiers' baseline, not document.resolved. A draft equal to
    // that baseline is sent as "v" alone for userAsset, but with its full "order" and "hidden" for
    // the other scopes.
    return scope == GaugeLayoutScope::userAsset ? draft.deltaFrom(document.assetBaseline()) : draft.toJson();
}

} // namespace gauge_layout_api
} // namespace vantorel
