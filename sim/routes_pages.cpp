/*
 * Serves the simulator's ordinary pages, a few small endpoints and the static files they load.
 * Handlers build an HTML body from the signed-in account and the simulated fleet, and most pass it
 * through page() into the signed-in layout. The apps page also carries the drawer from
 * mobileDrawerHtml(), and the profile page embeds the user history page in a frame. The account is
 * the shared state: pages read it, and saveTheme() writes its theme. addPageRoutes() ties each
 * path to its method, route kind and handler.
 */
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>

namespace vantorel::sim {
namespace {

// The body goes in as finished HTML, so callers must escape account and fleet text with e() before
// they pass it. The drawer markup isn't set here, which is why apps() fills its own PageContent.
SimResponse page(RequestContext& ctx, const QString& title, const QString& app, const QString& body)
{
    PageContent c;
    c.title = title;
    c.currentApp = app;
    c.mainHtml = body;
    return SimResponse::html(PageLayout::signedIn(ctx, c));
}

SimResponse superuserOnly(RequestContext& ctx)
{
    // The denial is shown inside the normal signed-in layout, with status 403 passed separately.
    // PageContent is filled by position here, so the order of its first two members matters.
    return SimResponse::html(
        PageLayout::signedIn(
            ctx,
            PageContent{QStringLiteral("Permission denied"),
                        QStringLiteral("<h1>403 Forbidden</h1><p>You do not have permission to view this page.</p>")}),
        403);
}

// Unlike the menu rows, these strings go into the markup unescaped by tiles(), so they must be
// literals that are already valid HTML.
struct Tile
{
    const char* title;
    const char* href;
    const char* icon;
    const char* text = nullptr;
};

// Taking the array by reference lets the compiler deduce its length, so a list can grow without a
// separate count. A plain pointer would not compile here.
template <std::size_t N>
QString tiles(const Tile (&list)[N])
{
    QString out;
    for (const Tile& t : list) {
        // A tile without text gets no small element at all. The dashboard tiles leave it out, and
        // those of the apps page set it.
        const QString text = t.text ? QStringLiteral("<small>%1</small>").arg(QLatin1String(t.text)) : QString();
        out += QStringLiteral("<a class=\"card-link\" href=\"%1\"><i class=\"fa-solid %2\"></i><span>%3</span>%4</a>")
                   .arg(QLatin1String(t.href), QLatin1String(t.icon), QLatin1String(t.title), text);
    }
    return out;
}

SimResponse home(RequestContext& ctx)
{
    // Used without a null check, so this handler must run only for a request that has an account.
    const Account* a = ctx.account();
    static const Tile list[] = {{"Live Map", "/map/", "fa-map-location-dot"},
                                {"Apps", "/apps/", "fa-table-cells"},
                                {"My profile", "/profile/", "fa-user"},
                                {"Guides", "/guides/", "fa-book"},
                                {"Install a tracker", "/installer-page/", "fa-screwdriver-wrench"}};
    int assets = 0;
    // Counts only assets whose client the account may see, so two accounts can get different
    // totals from the same fleet.
    for (const FleetAsset& asset : ctx.sim.fleet().assets())
        if (a->seesClient(asset.clientId))
            ++assets;
    return page(ctx, QStringLiteral("Dashboard"), QStringLiteral("Dashboard"),
                QStringLiteral("<h1>Good day, %1</h1><p class=\"lead\">%2 assets in your fleet.</p>"
                               "<section id=\"qa_tiles\" class=\"quick-access\">%3</section>")
                    .arg(e(a->name))
                    .arg(assets)
                    .arg(tiles(list)));
}

SimResponse apps(RequestContext& ctx)
{
    static const Tile list[] = {
        {"Live Map", "/map/", "fa-map-location-dot", "Where every asset is now, and where it has been"},
        {"Pre-starts", "/pre-starts/", "fa-list-check", "Daily checks before a machine starts work"},
        {"Inductions", "/inductions/", "fa-id-card", "Site inductions and who has completed them"},
        {"Install a tracker", "/installer-page/", "fa-screwdriver-wrench", "Fit a tracker and link it to an asset"},
        {"Shipping logs", "/shipping-logs-2/", "fa-truck", "Trackers sent out and received"},
        {"Guides", "/guides/", "fa-book", "Step-by-step help for every app"}};
    PageContent c;
    c.title = QStringLiteral("Apps");
    c.currentApp = QStringLiteral("Apps");
    c.mainHtml = QStringLiteral("<h1>Apps</h1><p class=\"lead\">Every app of the platform in one place.</p>"
                                "<section class=\"quick-access app-grid\">%1</section>")
                     .arg(tiles(list));
    // Of the handlers here, only this one sets the drawer markup.
    c.menuHtml = mobileDrawerHtml();
    return SimResponse::html(PageLayout::signedIn(ctx, c));
}

SimResponse guides(RequestContext& ctx)
{
    return page(
        ctx, QStringLiteral("Guides"), QStringLiteral("Guides"),
        QStringLiteral(
            "<h1>Guides</h1><p class=\"lead\">How-to guides for the platform.</p>"
            "<ul class=\"guide-list\">"
            "<li><a href=\"/guides/getting-started/\">Getting started</a><p>Sign in, choose a client and find your "
            "fleet on the map.</p></li>"
            "<li><a href=\"/installer-page/\">Installing a tracker</a><p>Fit the unit, power it and link it to the "
            "asset it rides on.</p></li>"
            "<li><a href=\"/pre-starts/\">Running pre-starts</a><p>Complete the daily check, with or without "
            "signal.</p></li>"
            "</ul>"
            "<p class=\"link-row\"><a href=\"/apps/\">All apps</a><a href=\"/profile/\">My profile</a></p>"));
}

SimResponse installer(RequestContext& ctx)
{
    return page(
        ctx, QStringLiteral("Install a tracker"), QStringLiteral("Install a tracker"),
        QStringLiteral("<h1>Install a tracker</h1><p class=\"lead\">Link a tracker to an asset.</p>"
                       "<ol class=\"steps\">"
                       "<li>Fit the tracker where it sees the sky and connect power and ignition.</li>"
                       "<li>Wait for the green light: the unit has a GPS fix and a mobile signal.</li>"
                       "<li>Enter the tracker's serial number and choose the asset it is fitted to.</li>"
                       "<li>Start the engine and check that the asset moves on the live map.</li>"
                       "</ol>"
                       "<p class=\"link-row\"><a class=\"button\" href=\"/installer-page/link/\">Link a tracker</a>"
                       "<a href=\"/guides/\">Installation guide</a><a href=\"/map/\">Live map</a></p>"));
}

SimResponse prestarts(RequestContext& ctx)
{
    const Account* a = ctx.account();
    QString rows;
    int shown = 0;
    // Sample outcomes dealt out in turn by row number: rows 0, 1 and 3 pass and row 2 fails, then
    // the pattern repeats, so row 6 fails too.
    static const char* const results[] = {"Passed", "Passed", "Failed: left mirror cracked", "Passed"};
    for (const FleetAsset& asset : ctx.sim.fleet().assets()) {
        if (!a->seesClient(asset.clientId))
            continue;
        // The times are made up from the row number, before it is incremented. Row 0 reads 6:00,
        // row 1 reads 7:07 and row 7 reads 13:49; the minutes are padded to two digits and the
        // hour is not.
        rows += QStringLiteral("<tr><td>%1</td><td>Today, %2:%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(e(ctx.sim.fleet().assetName(asset)))
                    .arg(6 + shown)
                    .arg(shown * 7 % 60, 2, 10, QLatin1Char('0'))
                    .arg(e(a->name), QLatin1String(results[shown % 4]));
        // Incremented only for rows that were added, so hidden assets neither use up the limit of
        // eight nor leave gaps in the times. An account that sees no assets gets a table with an
        // empty body.
        if (++shown == 8)
            break;
    }
    return page(ctx, QStringLiteral("Pre-starts"), QStringLiteral("Pre-starts"),
                QStringLiteral("<h1>Pre-starts</h1><p class=\"lead\">Checks completed before work started.</p>"
                               "<p class=\"link-row\"><a class=\"button\" href=\"/app/offline-prestarts/\">Start "
                               "a pre-start</a><a href=\"/guides/\">How pre-starts work</a></p>"
                               "<table class=\"log-table\"><thead><tr><th>Asset</th><th>When</th><th>By</th>"
                               "<th>Result</th></tr></thead><tbody>%1</tbody></table>")
                    .arg(rows));
}

// Takes plain text and escapes it for the body, so "Users & permissions" is safe to pass as it
// stands. The same title, unescaped, also serves as the page title and the current app.
SimResponse simplePage(RequestContext& ctx, const QString& title, const QString& text)
{
    return page(ctx, title, title, QStringLiteral("<h1>%1</h1><p>%2</p>").arg(e(title), e(text)));
}

SimResponse profile(RequestContext& ctx)
{
    const Account* a = ctx.account();
    // The tab comes from the address and only ends up, escaped, in the data-tab attribute; a
    // missing or empty one becomes "details". The markup is otherwise the same for each tab.
    const QString tab = ctx.request.query.queryItemValue(QStringLiteral("tab"));
    const QString body =
        QStringLiteral(
            "<h1>My profile</h1><nav class=\"profile-tabs\"><a href=\"/profile/\">Details</a>"
            "<a href=\"/profile/?tab=security\">Security</a><a href=\"/profile/?tab=devices\">Devices</a></nav>"
            "<section class=\"profile-details\" data-tab=\"%1\"><dl><dt>Name</dt><dd>%2</dd>"
            "<dt>E-mail</dt><dd>%3</dd><dt>Username</dt><dd>%4</dd></dl></section>"
            "<h2>Recent activity</h2><iframe class=\"user-history\" title=\"Recent activity\""
            " src=\"/website-user-history/?website_user_id=%5\"></iframe>")
            .arg(e(tab.isEmpty() ? QStringLiteral("details") : tab), e(a->name), e(a->email.value_or(QString())),
                 e(a->username))
            .arg(a->websiteUserId);
    return page(ctx, QStringLiteral("My profile"), QStringLiteral("My profile"), body);
}

SimResponse userHistory(RequestContext& ctx)
{
    bool ok = false;
    // A missing or non-numeric value leaves ok false and gives 400, as do zero and negative ids.
    const int id = ctx.request.query.queryItemValue(QStringLiteral("website_user_id")).toInt(&ok);
    if (!ok || id <= 0)
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("A user id is required."));
    // Checked before the lookup, so an ordinary user gets 403 for any id but their own, whether or
    // not it exists. Only a superuser can reach the 404 below for somebody else's id.
    if (id != ctx.account()->websiteUserId && !ctx.account()->isSuperuser)
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"),
                                      QStringLiteral("You may not view this history."));
    const Account* user = ctx.sim.accounts().byId(id);
    if (!user)
        return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("No such user."));
    return SimResponse::html(PageLayout::bare(
        QStringLiteral("User history"),
        QStringLiteral("<table class=\"history\"><thead><tr><th>When</th><th>What</th></tr></thead><tbody>"
                       "<tr><td>Today</td><td>Signed in</td></tr></tbody></table><p>%1</p>")
            .arg(e(user->name))));
}

SimResponse saveTheme(RequestContext& ctx)
{
    // A form field comes first; the JSON body is read only when the form gives no theme.
    QString theme = ctx.request.form().queryItemValue(QStringLiteral("theme"), QUrl::FullyDecoded);
    // A prefix test, so a content type with a charset after it still counts as JSON.
    if (theme.isEmpty() && ctx.request.header("content-type").startsWith("application/json")) {
        // The last argument turns exceptions off: malformed JSON gives a discarded value, which is
        // not an object, so theme stays empty and the request ends in the 400 below.
        const auto j = nlohmann::json::parse(ctx.request.body.toStdString(), nullptr, false);
        if (j.is_object() && j.contains("theme") && j["theme"].is_string())
            theme = QString::fromStdString(j["theme"].get<std::string>());
    }
    // Exact, case-sensitive names only: "Dark" or an empty value is refused, and the account keeps
    // its present theme.
    if (theme != QLatin1String("light") && theme != QLatin1String("dark") && theme != QLatin1String("glass"))
        return SimResponse::json({{"error", "Choose light, dark or glass."}}, 400);
    ctx.account()->theme = theme;
    return SimResponse::json({{"ok", true}, {"theme", theme.toStdString()}});
}

QByteArray wallpaperJpeg()
{
    // The lambda runs once, on the first request for the picture; later calls return the same
    // bytes without drawing or encoding again.
    static const QByteArray bytes = [] {
        QImage image(1280, 720, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            // Format_RGB32 stores one 32-bit QRgb per pixel, which is what makes this cast valid.
            // Another image format would need different access.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Grows along the diagonal from 0 at the top left to 1998/2000 = 0.999 at the
                // bottom right. The colour thus runs from (18, 106, 92) through (33, 76, 137) at
                // the middle to (47, 46, 181).
                const double t = double(x + y) / double(image.width() + image.height());
                line[x] = qRgb(int(18 + 30 * t), int(46 + 60 * (1 - t)), int(92 + 90 * t));
            }
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        // A buffer has no file name to take the format from, so it is named here; 80 is the JPEG
        // quality out of 100.
        image.save(&buffer, "JPG", 80);
        return out;
    }();
    return bytes;
}

// Returns a handler instead of a response. It captures both arguments by value because it runs
// long after this call has returned.
RouteHandler resourceFile(const QString& resource, const QByteArray& contentType)
{
    return [resource, contentType](RequestContext&) {
        QFile f(resource);
        // Opened anew on each request, so a resource missing from the build shows up as a 404 when
        // it is asked for, not when the routes are added. Only a successful answer is given the
        // one-hour cache header.
        if (!f.open(QIODevice::ReadOnly))
            return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("No such file."));
        return SimResponse::text(f.readAll(), contentType).header("Cache-Control", "max-age=3600");
    };
}

} // namespace

void addPageRoutes(Router& router)
{
    router.add(QStringLiteral("/"), {"GET"}, RouteKind::Page, home);
    router.add(QStringLiteral("/apps/"), {"GET"}, RouteKind::Page, apps);
    router.add(QStringLiteral("/guides/"), {"GET"}, RouteKind::Page, guides);
    router.add(QStringLiteral("/inductions/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return simplePage(ctx, QStringLiteral("Inductions"), QStringLiteral("Site inductions."));
    });
    router.add(QStringLiteral("/installer-page/"), {"GET"}, RouteKind::Page, installer);
    router.add(QStringLiteral("/pre-starts/"), {"GET"}, RouteKind::Page, prestarts);
    router.add(QStringLiteral("/shipping-logs-2/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return simplePage(ctx, QStringLiteral("Shipping logs"), QStringLiteral("Tracker shipments."));
    });
    // The route kind is the same as for the other pages, so the superuser check has to sit in the
    // handler. Without it, any account that reaches this route would see the page; "/users-2/"
    // follows the same pattern.
    router.add(QStringLiteral("/settings/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return ctx.account()->isSuperuser
            ? simplePage(ctx, QStringLiteral("System settings"), QStringLiteral("Platform-wide settings."))
            : superuserOnly(ctx);
    });
    router.add(QStringLiteral("/users-2/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return ctx.account()->isSuperuser
            ? simplePage(ctx, QStringLiteral("Users & permissions"), QStringLiteral("Every user of the platform."))
            : superuserOnly(ctx);
    });
    router.add(QStringLiteral("/profile/"), {"GET"}, RouteKind::Page, profile);
    router.add(QStringLiteral("/website-user-history/"), {"GET"}, RouteKind::Page, userHistory);
    router.add(QStringLiteral("/ajax/save-theme/"), {"POST"}, RouteKind::Json, saveTheme);

    // The static files and the wallpaper are registered as Public, unlike the pages, and their
    // handlers never touch the account.
    router.add(QStringLiteral("/static/js/jquery.min.js"), {"GET"}, RouteKind::Public,
               resourceFile(QStringLiteral(":/sim/static/js/jquery.min.js"), "application/javascript; charset=utf-8"));
    router.add(QStringLiteral("/static/js/platform.js"), {"GET"}, RouteKind::Public,
               resourceFile(QStringLiteral(":/sim/static/js/platform.js"), "application/javascript; charset=utf-8"));
    router.add(QStringLiteral("/static/css/platform.css"), {"GET"}, RouteKind::Public,
               resourceFile(QStringLiteral(":/sim/static/css/platform.css"), "text/css; charset=utf-8"));
    router.add(QStringLiteral("/static/background_images/vantorel/vantorel_default_background.jpg"), {"GET"},
               RouteKind::Public, [](RequestContext&) {
                   return SimResponse::text(wallpaperJpeg(), "image/jpeg").header("Cache-Control", "max-age=3600");
               });
}

} // namespace vantorel::sim
