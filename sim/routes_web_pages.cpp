// Platform pages that the app's embedded web views meet and treat in their own way: pages whose
// addresses the app opens natively (the notification hub, the app home, offline pre-starts, the
// user switch), a guide with the kinds of links a platform page carries (a new window, another
// site, mail, an embedded video, the live map), and the tracker link page that asks the app for
// a code scan through the app's page bridge.
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QUrlQuery>

namespace vantorel::sim {
namespace {

// The body goes in as markup, so a caller that puts a stored value into it escapes it first, as
// switchUser does with the name.
SimResponse page(RequestContext& ctx, const QString& title, const QString& app, const QString& body)
{
    PageContent c;
    c.title = title;
    c.currentApp = app;
    c.mainHtml = body;
    return SimResponse::html(PageLayout::signedIn(ctx, c));
}

// The entries are made up from a counter; only their number comes from the account.
SimResponse notifications(RequestContext& ctx)
{
    const int unread = ctx.account()->unreadNotifications;
    QString items;
    // The list stops at 20 while the heading gives the full count: 35 unread shows "35 unread."
    // above assets 1001 to 1020. With none unread the list is empty.
    for (int i = 1; i <= qMin(unread, 20); ++i)
        items += QStringLiteral("<li class=\"notification unread\">Service due for asset %1</li>").arg(1000 + i);
    // Each chained arg fills the lowest marker left, so the count must come before the items.
    return page(
        ctx, QStringLiteral("Notifications"), QStringLiteral("Notifications"),
        QStringLiteral("<h1>Notifications</h1><p class=\"lead\">%1 unread.</p><ul class=\"notifications\">%2</ul>")
            .arg(unread)
            .arg(items));
}

// The text is fixed and takes nothing from the account or the query. Each link, the button and the
// frame has its own id, by which a script can find it.
SimResponse gettingStarted(RequestContext& ctx)
{
    // Two entries open windows in different ways: the "_blank" link opens a new one on each click,
    // while the button's script names its window, so a second click uses the same one again. The
    // video frame loads with the page; the other entries wait for a click.
    return page(
        ctx, QStringLiteral("Getting started"), QStringLiteral("Guides"),
        QStringLiteral(
            "<h1>Getting started</h1>"
            "<p>Your fleet at a glance, the apps of the platform and where to find help.</p>"
            "<ul class=\"guide-links\">"
            "<li><a id=\"guide-apps-window\" href=\"/apps/\" target=\"_blank\">Open every app in a new window</a></li>"
            "<li><button id=\"guide-open-window\" type=\"button\""
            " onclick=\"window.open('/guides/', 'vn-guides')\">Open the guides beside this page</button></li>"
            "<li><a id=\"guide-manual\" href=\"https://www.example.com/tracker-manual\">Tracker manual on the"
            " maker's site</a></li>"
            "<li><a id=\"guide-support\" href=\"mailto:support@example.com\">E-mail support</a></li>"
            "<li><a id=\"guide-live-map\" href=\"/map/\">Open the live map</a></li>"
            "<li><a id=\"guide-notifications\" href=\"/native-hub/notifications/\">Your notifications</a></li>"
            "</ul>"
            "<iframe id=\"guide-video\" class=\"guide-video\" title=\"Introduction video\""
            " src=\"https://video.example.com/embed/introduction\"></iframe>"));
}

// The scan only fills the input and does not send the form, because the button has type "button".
// Submitting the form passes the code to the installer page as the "sticker" query value.
SimResponse linkTracker(RequestContext& ctx)
{
    return page(
        ctx, QStringLiteral("Link a tracker"), QStringLiteral("Install a tracker"),
        QStringLiteral(
            "<h1>Link a tracker</h1>"
            "<form class=\"tracker-link\" method=\"get\" action=\"/installer-page/\">"
            "<label for=\"tracker-sticker\">Sticker code</label>"
            "<input id=\"tracker-sticker\" name=\"sticker\" autocomplete=\"off\">"
            "<button id=\"scan-sticker\" type=\"button\">Scan sticker</button>"
            "<p id=\"scan-status\" role=\"status\"></p></form>"
            "<script>(function () {"
            " var input = document.getElementById('tracker-sticker');"
            " var status = document.getElementById('scan-status');"
            " document.getElementById('scan-sticker').addEventListener('click', function () {"
            "  var bridge = window.__vantorelBridge;"
            "  if (!bridge) { status.textContent = 'Scanning works in the app.'; return; }"
            "  status.textContent = 'Scanning\\u2026';"
            "  bridge.callHandler('scan', { type: 'qr' }).then(function (reply) {"
            "   if (reply && typeof reply.value === 'string') { input.value = reply.value; status.textContent = "
            "'Scanned.'; }"
            "   else status.textContent = reply && reply.error ? 'The scanner is unavailable.' : 'Scan cancelled.';"
            "  }, function () { status.textContent = 'The scanner is unavailable.'; });"
            " });"
            "})();</script>"));
}

SimResponse switchUser(RequestContext& ctx)
{
    // Comes before the id is read, so other accounts get the same 403 whatever id they send.
    if (!ctx.account()->isSuperuser)
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"),
                                      QStringLiteral("Only superusers may sign in as another user."));
    bool ok = false;
    const int id = ctx.request.query.queryItemValue(QStringLiteral("website_user_id")).toInt(&ok);
    // A missing or non-numeric id leaves ok false and ends in the same 404 as an unknown user.
    const Account* user = ok ? ctx.sim.accounts().byId(id) : nullptr;
    if (!user)
        return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("No such user."));
    // The name comes from an account record, so it is escaped before it joins the markup.
    return page(ctx, QStringLiteral("Sign in as another user"), QStringLiteral("Users"),
                QStringLiteral("<h1>Sign in as %1</h1><p>This page signs this browser in as another user.</p>")
                    .arg(e(user->name)));
}

} // namespace

void addWebPageRoutes(Router& router)
{
    // The getting started guide links to this path, so the two have to change together.
    router.add(QStringLiteral("/native-hub/notifications/"), {"GET"}, RouteKind::Page, notifications);
    router.add(QStringLiteral("/guides/getting-started/"), {"GET"}, RouteKind::Page, gettingStarted);
    router.add(QStringLiteral("/installer-page/link/"), {"GET"}, RouteKind::Page, linkTracker);
    router.add(QStringLiteral("/super_user_switch_login/"), {"GET"}, RouteKind::Page, switchUser);
    // This page and the next are fixed text, so a lambda that calls page is enough; ctx is needed
    // only for the signed-in layout.
    router.add(QStringLiteral("/app/home/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return page(ctx, QStringLiteral("Home"), QStringLiteral("Dashboard"),
                    QStringLiteral("<h1>App home</h1><p>The app's own home screen.</p>"));
    });
    router.add(QStringLiteral("/app/offline-prestarts/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return page(ctx, QStringLiteral("Offline pre-starts"), QStringLiteral("Pre-starts"),
                    QStringLiteral("<h1>Offline pre-starts</h1><p>Pre-starts synced to this device.</p>"));
    });
}

} // namespace vantorel::sim
