// The platform's app and page menu: the mobile drawer that the apps page carries, and the lazy
// menus of its apps at "/nav/menu/<key>/", each in the three layouts' row markup.
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

namespace vantorel::sim {
namespace {

// One link row of an app's menu, which rows() turns into markup. The fields stay raw text here,
// because rows(), icon() and badge() escape them as they build the HTML.
struct MenuPage
{
    const char* title;
    const char* path;
    const char* icon;
    // Null means no badge, and badge() then gives an empty string.
    const char* badge = nullptr;
};

struct MenuApp
{
    const char* key;
    const char* name;
    const char* path;
    const char* icon;
    // The drawer starts a new section whenever this differs from the app before, so apps of one
    // group must stand next to each other in menuApps().
    const char* group;
    const char* groupKey;
    // Shown in the drawer at once; the lazy menu gives these and more.
    QList<MenuPage> shown;
    // An empty list means the app has no lazy menu: the drawer then leaves out data-menu-url and
    // lazyMenu() answers 404. Both test this same condition, so change them together.
    QList<MenuPage> lazy;
    const char* lazySection = nullptr;
};

const QList<MenuApp>& menuApps()
{
    // Built on the first call and kept until the program ends, so references and pointers to its
    // entries stay valid for callers.
    static const QList<MenuApp> apps{
        {"safety",
         "Safety",
         "/pre-starts/",
         "fa-shield-halved",
         "Operations",
         "operations",
         {{"Inductions", "/inductions/", "fa-id-card"}},
         {{"Daily pre-starts", "/pre-starts/", "fa-list-check"},
          {"Site inductions", "/inductions/", "fa-id-card", "2"}},
         "Checks"},
        {"trackers",
         "Trackers",
         "/installer-page/",
         "fa-satellite-dish",
         "Devices",
         "devices",
         {{"Shipping logs", "/shipping-logs-2/", "fa-truck-ramp-box"}},
         {{"Shipping logs", "/shipping-logs-2/", "fa-truck-ramp-box"},
          {"Install a tracker", "/installer-page/", "fa-screwdriver-wrench"}},
         "Shipments"},
        {"help", "Help", "/guides/", "fa-book", "Devices", "devices", {}, {}},
    };
    return apps;
}

QString icon(const char* name)
{
    return QStringLiteral("<i class=\"fa-solid %1\"></i>").arg(e(name));
}

QString badge(const MenuPage& page)
{
    return page.badge ? QStringLiteral("<span class=\"vn-mob__badge\">%1</span>").arg(e(page.badge)) : QString();
}

// The rows of one layout: the heading row's class, then each page's link with the classes and
// label markup that layout gives it.
struct RowMarkup
{
    const char* headingClass;
    const char* linkClass;
    const char* labelClass; // none: the label is plain text after the icon
};

const RowMarkup mobileMarkup{"vn-mob__subheading", "vn-mob__sublink", "vn-mob__sublabel"};
const RowMarkup railMarkup{"vn-sb__heading", "vn-sb__link", "vn-sb__label"};
const RowMarkup switcherMarkup{"app-switcher-subheading", "dropdown-item", nullptr};

// A null section gives no heading row, and an empty page list adds no link rows, so the result can
// be an empty string.
QString rows(const RowMarkup& markup, const QList<MenuPage>& pages, const char* section)
{
    QString out =
        section ? QStringLiteral("<li class=\"%1\">%2</li>").arg(e(markup.headingClass), e(section)) : QString();
    for (const MenuPage& p : pages) {
        // The label class also decides the badge. With the switcher markup, "Site inductions"
        // becomes a space and the plain text, and its "2" is dropped; the mobile and rail rows
        // wrap the label in a span and keep the badge.
        const QString label = markup.labelClass
            ? QStringLiteral("<span class=\"%1\">%2</span>").arg(e(markup.labelClass), e(p.title))
            : QStringLiteral(" ") + e(p.title);
        out += QStringLiteral("<li><a class=\"%1\" href=\"%2\">%3%4%5</a></li>")
                   .arg(e(markup.linkClass), e(p.path), icon(p.icon), label, markup.labelClass ? badge(p) : QString());
    }
    return out;
}

SimResponse lazyMenu(RequestContext& ctx)
{
    const QString key = ctx.captures.value(0);
    for (const MenuApp& app : menuApps()) {
        // An app without lazy pages is passed over like a key that doesn't match, so "help" ends
        // in the same 404 as an unknown key.
        if (QLatin1String(app.key) != key || app.lazy.isEmpty())
            continue;
        // The count covers the page links and not the heading row: "safety" gives 2, though each
        // of its three markups has three rows.
        return SimResponse::json({{"count", app.lazy.size()},
                                  {"mobile", rows(mobileMarkup, app.lazy, app.lazySection).toStdString()},
                                  {"rail", rows(railMarkup, app.lazy, app.lazySection).toStdString()},
                                  {"switcher", rows(switcherMarkup, app.lazy, app.lazySection).toStdString()}});
    }
    return SimResponse::jsonError(404, QStringLiteral("Not found."));
}

} // namespace

QString mobileDrawerHtml()
{
    QString groups;
    QString currentGroup;
    QString appRows;
    // Ends the section that is open, if it has gathered any app rows, and opens the next one
    // unless next is null. On the first call appRows is empty, so no closing tags are written
    // before a section exists.
    const auto closeGroup = [&](const MenuApp* next) {
        if (!appRows.isEmpty())
            groups += QStringLiteral("<ul class=\"vn-mob__group-list\">%1</ul></section>").arg(appRows);
        appRows.clear();
        if (next)
            groups +=
                QStringLiteral("<section class=\"vn-mob__group\" data-group=\"%1\"><button type=\"button\""
                               " class=\"vn-mob__group-btn\"><span class=\"vn-mob__group-name\">%2</span></button>")
                    .arg(e(next->groupKey), e(next->group));
    };
    for (const MenuApp& app : menuApps()) {
        // With the present list, "safety" opens Operations, "trackers" closes it and opens
        // Devices, and "help" only adds its row to Devices.
        if (QLatin1String(app.group) != currentGroup) {
            closeGroup(&app);
            currentGroup = QLatin1String(app.group);
        }
        const QString menu =
            app.lazy.isEmpty() ? QString() : QStringLiteral(" data-menu-url=\"/nav/menu/%1/\"").arg(e(app.key));
        appRows +=
            QStringLiteral("<li class=\"vn-mob__app\"%1><a class=\"vn-mob__app-link\" href=\"%2\">"
                           "<span class=\"vn-mob__icon-tile\">%3</span><span class=\"vn-mob__app-label\">%4</span>"
                           "<i class=\"fa-solid fa-chevron-down vn-mob__app-chevron\"></i></a>"
                           "<ul class=\"vn-mob__sublist\">%5</ul></li>")
                .arg(menu, e(app.path), icon(app.icon), e(app.name), rows(mobileMarkup, app.shown, nullptr));
    }
    // The loop closes a section only when another group follows, so the last one must be closed
    // here.
    closeGroup(nullptr);
    return QStringLiteral("<nav id=\"vn_mobile_drawer\" class=\"vn-mob\" aria-label=\"Menu\">"
                          "<a class=\"vn-mob__all-link\" href=\"/apps/\">All apps</a>"
                          "<section class=\"vn-mob__group\" data-group=\"favourites\"><ul class=\"vn-mob__group-list\">"
                          "<li><a class=\"vn-mob__app-link\" href=\"/guides/\">%1<span class=\"vn-mob__app-label\">"
                          "Guides</span></a></li></ul></section>%2</nav>")
        .arg(icon("fa-star"), groups);
}

void addNavigationRoutes(Router& router)
{
    // The single capture group is the key that lazyMenu() looks up. A new app key must keep to
    // letters, digits, "_" and "-", or its menu can't be reached.
    router.addPattern(QStringLiteral("^/nav/menu/([a-zA-Z0-9_-]+)/$"), {"GET"}, RouteKind::Json, lazyMenu);
}

} // namespace vantorel::sim
