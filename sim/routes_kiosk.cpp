// The platform's kiosk screens: the enrolment page where a signed-in user makes this browser
// the shared screen of one asset, the screen's start page (its lock page, gone once the screen
// is retired), the screen's state asked with its token as the "vn_kiosk" cookie, and the
// provisioning bundle. A screen syncs under a shared handset credential whose token is the
// kiosk token itself, so its snapshot carries the operators' PIN hashes.

#include "sim/kiosk_ledger.h"
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/prestart_ledger.h"
#include "sim/request_context.h"
#include "sim/routes.h"

namespace vantorel::sim {
namespace {

using nlohmann::json;

// The enrolment page lists this many assets at most.
constexpr int kioskEnrolAssetLimit = 20;

// The first assets in fleet order whose client the account sees, up to the limit. The pointers
// lead into the fleet's own list. The enrolment page and its post both use this list, so an asset
// beyond the limit is neither offered nor accepted.
QList<const FleetAsset*> kioskAssetsOf(PlatformSimulator& sim, const Account& account)
{
    QList<const FleetAsset*> assets;
    for (const FleetAsset& a : sim.fleet().assets()) {
        if (account.seesClient(a.clientId))
            assets.append(&a);
        if (assets.size() == kioskEnrolAssetLimit)
            break;
    }
    return assets;
}

SimResponse kioskEnrolPage(RequestContext& ctx)
{
    const QList<const FleetAsset*> assets = kioskAssetsOf(ctx.sim, *ctx.account());
    QString body = QStringLiteral("<h1>Set up a kiosk screen</h1>");
    if (assets.isEmpty()) {
        body += QStringLiteral("<p class=\"lead\">You have no assets to show on a kiosk screen.</p>");
    } else {
        QString options;
        for (const FleetAsset* a : assets)
            options += QStringLiteral("<option value=\"%1\">%2 · %3</option>")
                           .arg(a->id)
                           .arg(e(ctx.sim.fleet().assetReference(*a)), e(ctx.sim.fleet().assetName(*a)));
        // Token and options are filled in by one arg call, so a percent sign in an asset's name is
        // not taken for a place to fill.
        body += QStringLiteral("<p class=\"lead\">This screen becomes the shared screen of one asset. Operators sign"
                               " in on it with their PIN.</p>"
                               "<form id=\"kiosk-enrol\" method=\"post\" action=\"/kiosk/enrol/\">"
                               "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"%1\">"
                               "<label for=\"kiosk-asset\">Asset</label>"
                               "<select id=\"kiosk-asset\" name=\"asset_id\">%2</select>"
                               "<button id=\"kiosk-enrol-submit\" type=\"submit\">Make this the asset's screen</button>"
                               "</form>")
                    .arg(e(ctx.formToken()), options);
    }
    PageContent content;
    content.title = QStringLiteral("Kiosk screen");
    content.currentApp = QStringLiteral("Kiosk");
    content.mainHtml = body;
    return SimResponse::html(PageLayout::signedIn(ctx, content));
}

SimResponse kioskEnrol(RequestContext& ctx)
{
    bool ok = false;
    const int assetId = ctx.request.form().queryItemValue(QStringLiteral("asset_id")).toInt(&ok);
    const QList<const FleetAsset*> assets = kioskAssetsOf(ctx.sim, *ctx.account());
    // The posted id is looked up in the list the page offered, so an asset the account does not
    // see is refused just like a text that is no number.
    const bool known = ok && std::any_of(assets.cbegin(), assets.cend(), [assetId](const FleetAsset* a) {
        return a->id == assetId;
    });
    if (!known)
        return SimResponse::htmlError(400, QStringLiteral("Kiosk screen"), QStringLiteral("Choose one of your assets."));
    const SimKioskScreen& screen = enrolKioskScreen(ctx.sim, assetId, ctx.account()->websiteUserId);
    // The token becomes part of the path, so it has to fit the pattern in addKioskRoutes: at least
    // 40 letters, digits, underscores or hyphens. Otherwise the redirect would find no start page.
    return SimResponse::redirect(QStringLiteral("/kiosk/") + screen.token + QLatin1Char('/'));
}

SimResponse kioskStartPage(RequestContext& ctx)
{
    const SimKioskScreen* screen = ctx.sim.kiosks().screenOfToken(ctx.captures.value(0));
    if (!screen)
        return SimResponse::htmlError(404, QStringLiteral("Kiosk screen"), QStringLiteral("This screen is not known."));
    // A retired screen answers 410 and an unknown token 404, so a screen can tell that it has to
    // be set up again.
    if (screen->retired)
        return SimResponse::htmlError(410, QStringLiteral("Kiosk screen"),
                                      QStringLiteral("This screen was retired. Set it up again to use it."));
    const FleetAsset* asset = ctx.sim.fleet().asset(screen->assetId);
    // If the asset is gone from the fleet the lock page still opens, under a general title.
    const QString title = asset ? ctx.sim.fleet().assetName(*asset) : QStringLiteral("Kiosk screen");
    return SimResponse::html(PageLayout::bare(
        title, QStringLiteral("<section class=\"kiosk-lock\" data-screen=\"%1\"><h1>%2</h1>"
                              "<p class=\"lead\">Sign in with your PIN to start a pre-start.</p></section>")
                   .arg(screen->screenId)
                   .arg(e(title))));
}

SimResponse kioskState(RequestContext& ctx)
{
    const QString token = ctx.request.cookie(QStringLiteral("vn_kiosk"));
    // A request without the cookie is refused without a lookup.
    const SimKioskScreen* screen = token.isEmpty() ? nullptr : ctx.sim.kiosks().screenOfToken(token);
    if (!screen)
        return SimResponse::jsonError(403, QStringLiteral("This is not a kiosk screen."));
    if (screen->retired)
        return SimResponse::jsonError(410, QStringLiteral("This screen was retired."));
    // A screen with no asset, stored as an id of 0 or below, reports null instead of that number.
    return SimResponse::json({{"ok", true}, {"asset_id", screen->assetId > 0 ? json(screen->assetId) : json(nullptr)}});
}

SimResponse kioskProvision(RequestContext& ctx)
{
    const SimKioskScreen* screen = ctx.sim.kiosks().screenOfToken(ctx.captures.value(0));
    if (!screen)
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    if (screen->retired)
        return SimResponse::jsonError(410, QStringLiteral("This screen was retired."));
    const KioskLedger& ledger = ctx.sim.kiosks();
    const FleetAsset* asset = ctx.sim.fleet().asset(screen->assetId);
    // Two switches in the ledger shape the bundle: screenIdAsText turns 7 into "7", and
    // bundleWithoutHandset leaves out the handset and reports offline_enabled as false. An asset
    // that is not found gives null for both its id and its reference.
    json bundle = {{"screen_id", ledger.screenIdAsText ? json(std::to_string(screen->screenId)) : json(screen->screenId)},
                   {"asset_id", asset ? json(asset->id) : json(nullptr)},
                   {"asset_reference", asset ? json(ctx.sim.fleet().assetReference(*asset).toStdString()) : json(nullptr)},
                   {"unbind_code_hash", nullptr},
                   {"offline_enabled", !ledger.bundleWithoutHandset}};
    if (!ledger.bundleWithoutHandset) {
        const SimHandset* handset = ctx.sim.prestart().handset(screen->handsetId);
        // For a screen set up by enrolKioskScreen this token is the kiosk token itself. A handset
        // that is not found gives a null token but keeps its id.
        bundle["handset"] = {{"token", handset ? json(handset->token.toStdString()) : json(nullptr)},
                             {"handset_id", screen->handsetId.toStdString()}};
    }
    return SimResponse::json(bundle);
}

} // namespace

// Enters the screen in two ledgers, first as a kiosk and then as a pre-start handset under the
// handset id the kiosk ledger gave it. The reference returned is to the kiosk ledger's own entry,
// not to a copy.
const SimKioskScreen& enrolKioskScreen(PlatformSimulator& sim, int assetId, int websiteUserId)
{
    const SimKioskScreen& screen = sim.kiosks().enrol(assetId, websiteUserId);
    // The screen's kiosk token is its handset credential too: a shared one, given PIN hashes.
    sim.prestart().enrol(screen.handsetId, websiteUserId, true);
    // The handset must be enrolled by now, because the result of the lookup is used without a
    // test. This replaces whatever token the enrolment left there.
    sim.prestart().handset(screen.handsetId)->token = screen.token;
    return screen;
}

// Returns false only for a token that no screen has; retiring the same screen again returns true.
bool retireKioskScreen(PlatformSimulator& sim, const QString& token)
{
    SimKioskScreen* screen = sim.kiosks().screenOfToken(token);
    if (!screen)
        return false;
    // The screen is marked, not removed, so its token is still found and answered with 410. The
    // handset has to be retired along with it, as it carries the same token.
    screen->retired = true;
    sim.prestart().retire(screen->handsetId);
    return true;
}

void addKioskRoutes(Router& router)
{
    // The page and its form's post; the router checks the session and the post's CSRF token.
    router.add(QStringLiteral("/kiosk/enrol/"), {"GET", "POST"}, RouteKind::Page, [](RequestContext& ctx) {
        // One route serves both methods: a post enrols the asset, a get draws the form.
        return ctx.request.method == "POST" ? kioskEnrol(ctx) : kioskEnrolPage(ctx);
    });
    // The screen has no session of its own: its token is its credential.
    router.add(QStringLiteral("/kiosk/state/"), {"GET"}, RouteKind::Public, kioskState);
    // The call is a post from a screen without a session, so there is no form token to check. The
    // group in the pattern is what the handler reads as captures.value(0).
    router.addPattern(QStringLiteral("^/kiosk/([A-Za-z0-9_-]{40,})/provision/$"), {"POST"}, RouteKind::Public,
                      kioskProvision)
        .csrfExempt = true;
    // The minimum of 40 characters also keeps this pattern off /kiosk/enrol/ and /kiosk/state/,
    // whose names are far shorter.
    router.addPattern(QStringLiteral("^/kiosk/([A-Za-z0-9_-]{40,})/$"), {"GET"}, RouteKind::Public, kioskStartPage);
}

} // namespace vantorel::sim
