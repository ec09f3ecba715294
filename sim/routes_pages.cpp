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

QString e(const QString& t)
{
    return htmlEscape(t);
}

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
    return SimResponse::html(
        PageLayout::signedIn(
            ctx,
            PageContent{QStringLiteral("Permission denied"),
                        QStringLiteral("<h1>403 Forbidden</h1><p>You do not have permission to view this page.</p>")}),
        403);
}

SimResponse home(RequestContext& ctx)
{
    const Account* a = ctx.account();
    QString tiles;
    struct Tile
    {
        const char* title;
        const char* href;
        const char* icon;
    };
    static const Tile list[] = {{"Live Map", "/map/", "fa-map-location-dot"},
                                {"Apps", "/apps/", "fa-table-cells"},
                                {"My profile", "/profile/", "fa-user"},
                                {"Guides", "/guides/", "fa-book"},
                                {"Install a tracker", "/installer-page/", "fa-screwdriver-wrench"}};
    for (const Tile& t : list)
        tiles += QStringLiteral("<a class=\"card-link\" href=\"%1\"><i class=\"fa-solid %2\"></i><span>%3</span></a>")
                     .arg(QLatin1String(t.href), QLatin1String(t.icon), QLatin1String(t.title));
    int assets = 0;
    for (const FleetAsset& asset : ctx.sim.fleet().assets())
        if (a->seesClient(asset.clientId))
            ++assets;
    return page(ctx, QStringLiteral("Dashboard"), QStringLiteral("Dashboard"),
                QStringLiteral("<h1>Good day, %1</h1><p class=\"lead\">%2 assets in your fleet.</p>"
                               "<section id=\"qa_tiles\" class=\"quick-access\">%3</section>")
                    .arg(e(a->name))
                    .arg(assets)
                    .arg(tiles));
}

SimResponse simplePage(RequestContext& ctx, const QString& title, const QString& text)
{
    return page(ctx, title, title, QStringLiteral("<h1>%1</h1><p>%2</p>").arg(e(title), e(text)));
}

SimResponse profile(RequestContext& ctx)
{
    const Account* a = ctx.account();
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
    const int id = ctx.request.query.queryItemValue(QStringLiteral("website_user_id")).toInt(&ok);
    if (!ok || id <= 0)
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("A user id is required."));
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
    QString theme = ctx.request.form().queryItemValue(QStringLiteral("theme"), QUrl::FullyDecoded);
    if (theme.isEmpty() && ctx.request.header("content-type").startsWith("application/json")) {
        const auto j = nlohmann::json::parse(ctx.request.body.toStdString(), nullptr, false);
        if (j.is_object() && j.contains("theme") && j["theme"].is_string())
            theme = QString::fromStdString(j["theme"].get<std::string>());
    }
    if (theme != QLatin1String("light") && theme != QLatin1String("dark") && theme != QLatin1String("glass"))
        return SimResponse::json({{"error", "Choose light, dark or glass."}}, 400);
    ctx.account()->theme = theme;
    return SimResponse::json({{"ok", true}, {"theme", theme.toStdString()}});
}

QByteArray wallpaperJpeg()
{
    static const QByteArray bytes = [] {
        QImage image(1280, 720, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const double t = double(x + y) / double(image.width() + image.height());
                line[x] = qRgb(int(18 + 30 * t), int(46 + 60 * (1 - t)), int(92 + 90 * t));
            }
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 80);
        return out;
    }();
    return bytes;
}

RouteHandler resourceFile(const QString& resource, const QByteArray& contentType)
{
    return [resource, contentType](RequestContext&) {
        QFile f(resource);
        if (!f.open(QIODevice::ReadOnly))
            return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("No such file."));
        return SimResponse::text(f.readAll(), contentType).header("Cache-Control", "max-age=3600");
    };
}

} // namespace

void addPageRoutes(Router& router)
{
    router.add(QStringLiteral("/"), {"GET"}, RouteKind::Page, home);
    router.add(QStringLiteral("/apps/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return simplePage(ctx, QStringLiteral("Apps"), QStringLiteral("Every app of the platform in one place."));
    });
    router.add(QStringLiteral("/guides/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return simplePage(ctx, QStringLiteral("Guides"), QStringLiteral("How-to guides for the platform."));
    });
    router.add(QStringLiteral("/inductions/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return simplePage(ctx, QStringLiteral("Inductions"), QStringLiteral("Site inductions."));
    });
    router.add(QStringLiteral("/installer-page/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return simplePage(ctx, QStringLiteral("Install a tracker"), QStringLiteral("Link a tracker to an asset."));
    });
    router.add(QStringLiteral("/shipping-logs-2/"), {"GET"}, RouteKind::Page, [](RequestContext& ctx) {
        return simplePage(ctx, QStringLiteral("Shipping logs"), QStringLiteral("Tracker shipments."));
    });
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
