/*
 * Lets accounts list, create and revoke links to one asset's history window, and serves the page
 * behind a link without consulting an account. The links live in the simulator's ledger, which the
 * handlers read and change in place. The account handlers look up the asset through the same
 * visibility check, and expiry is judged by the simulator's clock.
 */
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"
#include "sim/share_link_ledger.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace vantorel::sim {

// The result points into the stored list, so callers can revoke a link or count a view in place.
// Use it before links are added or removed, since that can move or destroy the element.
SimShareLink* ShareLinkLedger::find(const QString& token)
{
    for (SimShareLink& link : m_links)
        if (link.token == token)
            return &link;
    return nullptr;
}

bool ShareLinkLedger::remove(const QString& token)
{
    return m_links.removeIf([&](const SimShareLink& link) { return link.token == token; }) > 0;
}

QString ShareLinkLedger::newToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // Without padding, 32 bytes encode to 43 characters of letters, digits, '-' and '_', which is
    // what the /share/ route pattern accepts. Changing the byte count means changing that pattern
    // too.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

namespace {

using nlohmann::json;
using namespace route_values;


std::string instant(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

std::string urlOf(const PlatformSimulator& sim, const QString& token)
{
    return (sim.origin() + QStringLiteral("/share/") + token + QLatin1Char('/')).toStdString();
}

/// The asset of a body's or query's asset id when the account sees its client.
const FleetAsset* visibleAsset(RequestContext& ctx, const QString& assetId)
{
    // A malformed id, an unknown asset and an asset of an unseen client all end as null, so
    // callers give one answer for the three and don't reveal which applied.
    const auto parsed = id(assetId);
    const FleetAsset* asset = parsed ? ctx.sim.fleet().asset(int(*parsed)) : nullptr;
    return asset && ctx.account()->seesClient(asset->clientId) ? asset : nullptr;
}

json linkJson(const PlatformSimulator& sim, const SimShareLink& link)
{
    // A link whose expiry equals the current time is already invalid, which agrees with the test
    // in sharedPage.
    const bool valid = !link.revoked && link.expiresMs > sim.clock().nowMs();
    return {{"token", link.token.toStdString()},
            {"url", urlOf(sim, link.token)},
            {"label", link.label.toStdString()},
            {"revoked", link.revoked},
            {"is_valid", valid},
            {"view_count", link.viewCount},
            {"window_start", instant(link.windowStartMs)},
            {"window_end", instant(link.windowEndMs)},
            {"expires_at", instant(link.expiresMs)}};
}

SimResponse listLinks(RequestContext& ctx)
{
    const FleetAsset* asset =
        visibleAsset(ctx, ctx.request.query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded));
    if (!asset)
        return refusal(404, "Asset not found.");
    json links = json::array();
    // Revoked and expired links are listed too, newest first because createLink prepends.
    for (const SimShareLink& link : ctx.sim.shareLinks().links())
        if (link.assetId == asset->id)
            links.push_back(linkJson(ctx.sim, link));
    return SimResponse::json({{"ok", true}, {"links", links}});
}

std::optional<qint64> instantIn(const json& body, const char* key)
{
    const auto found = body.find(key);
    // The type is tested first because get<std::string>() throws on any other JSON type.
    if (found == body.end() || !found->is_string())
        return std::nullopt;
    return utcTime(QString::fromStdString(found->get<std::string>()));
}

SimResponse createLink(RequestContext& ctx)
{
    const auto body = jsonBody(ctx);
    if (!body)
        return refusal(400, "The request body must be a JSON object.");
    const json& b = *body;
    const auto assetId = b.find("asset_id");
    const FleetAsset* asset = assetId != b.end() && assetId->is_string()
        ? visibleAsset(ctx, QString::fromStdString(assetId->get<std::string>()))
        : nullptr;
    if (!asset)
        return refusal(404, "Asset not found.");
    const auto start = instantIn(b, "window_start");
    const auto end = instantIn(b, "window_end");
    const auto days = b.find("expiry_days");
    const auto label = b.find("label");
    // Read once, so the window check and the expiry start from the same instant.
    const qint64 now = ctx.sim.clock().nowMs();
    // The window may end exactly now, but an empty or reversed one is refused.
    if (!start || !end || *end <= *start || *end > now)
        return refusal(400, "Choose a historical window ending now or earlier.");
    // The integer test comes before get, so 1.5 or "7" is refused instead of being truncated or
    // throwing.
    if (days == b.end() || !days->is_number_integer() || days->get<qint64>() < 1 || days->get<qint64>() > 365)
        return refusal(400, "Choose a link lifetime from 1 to 365 days.");
    // Counts code points, so an emoji stored as two UTF-16 units counts once. An empty label
    // passes.
    if (label == b.end() || !label->is_string()
        || QString::fromStdString(label->get<std::string>()).toUcs4().size() > 120)
        return refusal(400, "Use a label of up to 120 characters.");
    SimShareLink link;
    link.token = ShareLinkLedger::newToken();
    link.assetId = asset->id;
    link.createdBy = ctx.account()->websiteUserId;
    link.label = QString::fromStdString(label->get<std::string>());
    link.windowStartMs = *start;
    link.windowEndMs = *end;
    link.expiresMs = now + days->get<qint64>() * dayMs;
    ctx.sim.shareLinks().links().prepend(link);
    return SimResponse::json({{"ok", true}, {"token", link.token.toStdString()}, {"url", urlOf(ctx.sim, link.token)}});
}

SimResponse revokeLink(RequestContext& ctx)
{
    const auto body = jsonBody(ctx);
    const auto token = body ? body->find("token") : json::const_iterator();
    // Testing body first keeps the default-made iterator from being compared or read when there is
    // no body.
    if (!body || token == body->end() || !token->is_string())
        return refusal(400, "The request body must name a token.");
    SimShareLink* link = ctx.sim.shareLinks().find(QString::fromStdString(token->get<std::string>()));
    // The right to revoke comes from seeing the asset's client; createdBy isn't compared. An
    // unseen link is answered like an unknown token.
    if (!link || !visibleAsset(ctx, QString::number(link->assetId)))
        return refusal(404, "Share link not found.");
    // The entry stays in the ledger, so listings still show it, and revoking twice succeeds.
    link->revoked = true;
    return SimResponse::json({{"ok", true}});
}

/// The public page of a link: anyone holding it sees the window, and every visit counts.
SimResponse sharedPage(RequestContext& ctx)
{
    SimShareLink* link = ctx.sim.shareLinks().find(ctx.captures.value(0));
    if (!link || link->revoked || link->expiresMs <= ctx.sim.clock().nowMs())
        return SimResponse::htmlError(404, QStringLiteral("Link unavailable"),
                                      QStringLiteral("This share link has expired or was revoked."));
    // Reached only after the checks above, so refused visits leave the count alone.
    ++link->viewCount;
    return SimResponse::html(QStringLiteral("<!doctype html><title>Shared history</title><p>Shared history of asset %1.</p>")
                                 .arg(link->assetId));
}

} // namespace

void addShareLinkRoutes(Router& router)
{
    router.add(QStringLiteral("/share-link/list/"), {"GET"}, RouteKind::Json, listLinks).mapAccess = true;
    router.add(QStringLiteral("/share-link/create/"), {"POST"}, RouteKind::Json, createLink).mapAccess = true;
    router.add(QStringLiteral("/share-link/revoke/"), {"POST"}, RouteKind::Json, revokeLink).mapAccess = true;
    // The captured group is the token that sharedPage reads as capture 0.
    router.addPattern(QStringLiteral("^/share/([A-Za-z0-9_-]{43})/$"), {"GET"}, RouteKind::Public, sharedPage);
}

} // namespace vantorel::sim
