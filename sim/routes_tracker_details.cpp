/*
 * Serves one asset's tracker details, either as an HTML page with serials and action buttons or as
 * a JSON list holding its IMEI. Both handlers find the asset through the same lookup, which checks
 * the form of the id, then that the asset exists, then that the account sees its client. When a
 * check fails, the lookup returns null and fills the caller's refusal, which the handler must
 * return at once. The handlers only read the fleet.
 */
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QRegularExpression>

namespace vantorel::sim {
namespace {

/// The asset of an "asset_id" or "id" query value the account sees; the failure page otherwise.
const FleetAsset* visibleAsset(RequestContext& ctx, const QString& idText, SimResponse& refusal, bool json)
{
    // Refuses empty text, signs, spaces and leading zeros. At most ten digits pass, so toLongLong
    // cannot overflow; being static, the pattern is built once.
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
    // Writes the caller's refusal in the format the route speaks and yields the null that
    // visibleAsset returns, so the two go together.
    const auto refuse = [&](int status, const QString& title, const QString& sentence) {
        refusal = json ? SimResponse::jsonError(status, sentence) : SimResponse::htmlError(status, title, sentence);
        return nullptr;
    };
    // Ten digits can still exceed an int: 2147483648 fits the pattern but is refused here, which
    // keeps toInt below exact.
    if (!idPattern.match(idText).hasMatch() || idText.toLongLong() > 2147483647)
        return refuse(400, QStringLiteral("Bad request"), QStringLiteral("An asset id is required."));
    const FleetAsset* asset = ctx.sim.fleet().asset(idText.toInt());
    if (!asset)
        return refuse(404, QStringLiteral("Not found"), QStringLiteral("No such asset."));
    // The account is dereferenced here, so the lookup belongs in routes that have a signed-in
    // account.
    if (!ctx.account()->seesClient(asset->clientId))
        return refuse(403, QStringLiteral("Forbidden"), QStringLiteral("This asset is not in your fleet."));
    return asset;
}

// Both values are escaped. The two-argument arg replaces both markers in one pass, so a "%2"
// inside the label stays as text.
QString serialSpan(const QString& label, const QString& value)
{
    return QStringLiteral("<span class=\"ac2-asset__serial-item\"><i class=\"fa fa-microchip\"></i>"
                          "<span title=\"%1\">%2</span></span>")
        .arg(e(label), e(value));
}

// The asset-control asset page: the tracker's serial block and the hot bar of actions. A tracked
// asset offers sharing its history; a tag without a tracker has nothing to share.
SimResponse trackerAssetDetail(RequestContext& ctx)
{
    SimResponse refusal;
    const FleetAsset* asset =
        visibleAsset(ctx, ctx.request.query.queryItemValue(QStringLiteral("asset_id")), refusal, false);
    if (!asset)
        return refusal;
    const Fleet& fleet = ctx.sim.fleet();
    const QString id = QString::number(asset->id);
    QString serials;
    // Without a tracker the serial block is still in the page, but empty.
    if (asset->hasTracker) {
        serials += serialSpan(QStringLiteral("Tracker serial number"), fleet.trackerSerial(*asset));
        serials += serialSpan(QStringLiteral("Tracker type"), QStringLiteral("VT-4G"));
        // The product is taken in 64 bits because an int would overflow from id 271182. Padding to
        // 15 digits keeps the length at 19: id 1001 gives 7926919 and so 8961000000007926919.
        serials += serialSpan(QStringLiteral("SIM ICCID"),
                              QStringLiteral("8961%1").arg(qulonglong(asset->id) * 7919ULL % 1000000000000000ULL,
                                                           15, 10, QLatin1Char('0')));
        serials += serialSpan(QStringLiteral("SIM phone number"), QStringLiteral("No number"));
    }
    QString hotbar = QStringLiteral("<button class=\"ac2-hot\" onclick=\"ac2OpenEdit('%1')\">Edit</button>").arg(id);
    if (asset->hasTracker)
        hotbar += QStringLiteral("<button class=\"ac2-hot\" onclick=\"ac2OpenShare('%1', this)\">Share</button>").arg(id);
    // One arg call fills all four markers, so a percent sign in an asset name cannot pull in
    // another value.
    const QString body = QStringLiteral("<div class=\"ac2-asset\" data-asset-id=\"%1\"><h1>%2</h1>"
                                        "<div class=\"ac2-asset__serial\">%3</div>"
                                        "<div class=\"ac2-asset__hotbar\">%4</div></div>")
                             .arg(id, e(fleet.assetName(*asset)), serials, hotbar);
    PageContent content;
    content.title = fleet.assetName(*asset);
    content.mainHtml = body;
    content.currentApp = QStringLiteral("Asset Control");
    return SimResponse::html(PageLayout::signedIn(ctx, content));
}

// One field of the assets in a scope, as the asset list's "copy" action reads it.
SimResponse copyList(RequestContext& ctx)
{
    const QUrlQuery& q = ctx.request.query;
    // Other scopes and fields are refused before the asset is looked up.
    if (q.queryItemValue(QStringLiteral("scope")) != QLatin1String("asset")
        || q.queryItemValue(QStringLiteral("field")) != QLatin1String("imei"))
        return SimResponse::jsonError(400, QStringLiteral("Unsupported copy list."));
    SimResponse refusal;
    const FleetAsset* asset = visibleAsset(ctx, q.queryItemValue(QStringLiteral("id")), refusal, true);
    if (!asset)
        return refusal;
    const QString imei = ctx.sim.fleet().imei(*asset);
    nlohmann::json values = nlohmann::json::array();
    // An asset without an IMEI is not an error: the reply then has total 1, missing 1 and an empty
    // values list.
    if (!imei.isEmpty())
        values.push_back(imei.toStdString());
    return SimResponse::json(
        {{"field", "imei"}, {"total", 1}, {"missing", imei.isEmpty() ? 1 : 0}, {"values", std::move(values)}});
}

} // namespace

void addTrackerDetailRoutes(Router& router)
{
    router.add(QStringLiteral("/asset-control-2/asset-detail/"), {"GET"}, RouteKind::Page, trackerAssetDetail);
    router.add(QStringLiteral("/asset-control-2/copy-list/"), {"GET"}, RouteKind::Json, copyList);
}

} // namespace vantorel::sim
