/*
 * Reads the platform's HTML navigation and gives back apps with their pages, favourites, an
 * optional link to all apps, and a queue of lazy menus still to fetch. parseDocument() first makes
 * sure the page has the signed-in navbar, then has a Reader take the apps from the drawer, or from
 * the rail or switcher when the drawer gave none. Links go through pageOf() and safeUrl(), and
 * lists are joined by mergePages(), which treats the address as a page's identity. Jobs share
 * their App object with the result, so applyMenu() on a job's app later changes the app in the
 * result.
 */
#include "webview/navigation/navigation_menu_rules.h"

#include "core/validation.h"
#include "webview/navigation/navigation_catalog.h"

#include <QRegularExpression>

namespace vantorel::navigation_menu {

namespace {

[[noreturn]] void failMenu(const char* sentence)
{
    throw NavigationCatalogApiException(QString::fromLatin1(sentence));
}

// Cuts by UTF-16 units; a text shorter than `n` comes back whole.
QString clip(const QString& text, qsizetype n)
{
    return text.left(n);
}

// A tag name, ".class", or "tag.class": what the structural steps need and nothing more.
bool matchesSimple(const HtmlElement& element, QStringView selector)
{
    if (!element)
        return false;
    // For "a.nav-link" the dot is at 1, so both tag and class must match; for ".vn-sb__item" it is
    // at 0 and any tag will do. A second dot would be taken as part of the class name.
    const qsizetype dot = selector.indexOf(u'.');
    if (dot < 0)
        return element.tagName() == selector;
    if (dot > 0 && element.tagName() != selector.left(dot))
        return false;
    return element.hasClass(selector.mid(dot + 1));
}

// The search begins with the element itself, then climbs; a null element is returned when nothing
// matches.
HtmlElement closest(HtmlElement element, QStringView selector)
{
    for (; element; element = element.parent())
        if (matchesSimple(element, selector))
            return element;
    return {};
}

// An element counts as containing itself.
bool contains(const HtmlElement& a, HtmlElement b)
{
    for (; b; b = b.parent())
        if (b == a)
            return true;
    return false;
}

bool hasAnyClass(const HtmlElement& element, std::initializer_list<QStringView> classes)
{
    for (QStringView name : classes)
        if (element.hasClass(name))
            return true;
    return false;
}

QString textOf(const HtmlElement& element)
{
    return element ? clip(element.text(), 180) : QString();
}

// Tries a dedicated label, then the link's text without its decoration, then its title. A label
// that is found settles the name even if it is empty, and pageOf() then drops the link.
QString nameOf(const HtmlElement& link)
{
    if (!link)
        return {};
    static const HtmlSelector label(u".vn-sb__label, .vn-mob__app-label, .vn-mob__sublabel, .card-text");
    if (const HtmlElement found = link.selectFirst(label))
        return textOf(found);
    // Without this, badge counts and the text of lock or caret elements would run into the name.
    static const HtmlSelector decoration(u"i, svg, .badge, .vn-mob__badge, .vn-mob__lock, .vn-mob__app-chevron, "
                                         u".app-switcher-flyout__caret, .app-switcher-lock");
    const QString text = clip(HtmlDocument::collapseWhitespace(link.textContentExcept(decoration)), 180);
    if (!text.isEmpty())
        return text;
    return clip(link.attributeOr(u"title").trimmed(), 180);
}

QString iconOf(const HtmlElement& element)
{
    if (!element)
        return {};
    // An icon tile is preferred, since the first `i` of the whole element could be another mark. A
    // chevron or lock found there means the entry has no icon of its own.
    const HtmlElement tile = element.selectFirst(u".vn-mob__icon-tile");
    const HtmlElement icon = (tile ? tile : element).selectFirst(u"i");
    if (!icon || icon.hasClass(u"vn-mob__app-chevron") || icon.hasClass(u"vn-mob__lock"))
        return {};
    // From "fas fa-home fa-fw text-muted" this keeps "fas fa-home": the last class is no icon
    // name, and fa-fw is a modifier that changes size or motion and not the symbol.
    static const QRegularExpression iconClass =
        validation::wholeStringPattern(QStringLiteral("fa[a-z]*|fa-[a-z0-9-]+"));
    static const QRegularExpression modifier =
        validation::wholeStringPattern(QStringLiteral("fa-(?:2x|[0-9]+x|spin|fw)"));
    QStringList kept;
    for (const QString& name : icon.classes())
        if (iconClass.match(name).hasMatch() && !modifier.match(name).hasMatch())
            kept << name;
    return clip(kept.join(QLatin1Char(' ')), 160);
}

bool sameOrigin(const QUrl& url, const QUrl& origin)
{
    return (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && url.scheme() == origin.scheme() && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
        == origin.port(origin.scheme() == QLatin1String("https") ? 443 : 80)
        && url.userInfo().isEmpty();
}

// Turns a link into a page, or into nothing when it acts as a button, is disabled or locked, has
// no name, or has an address safeUrl() refuses. Callers treat nothing as "skip this entry", not as
// an error.
std::optional<Page> pageOf(const HtmlElement& link, const QString& section, const QUrl& origin, const QUrl& base)
{
    if (!link || link.hasAttribute(u"onclick") || link.hasAttribute(u"download")
        || link.hasAttribute(u"data-nav-layout") || link.attributeOr(u"role") == QLatin1String("button")
        || link.attributeOr(u"aria-disabled") == QLatin1String("true")
        || hasAnyClass(link, {u"disabled", u"vn-sb__edit", u"is-locked", u"is-fav-edit"}))
        return std::nullopt;
    // The lock class sits on a surrounding row, so the ancestors are searched and every link
    // inside a locked row is dropped.
    for (HtmlElement up = link; up; up = up.parent())
        if (hasAnyClass(up, {u"vn-sb__app--locked", u"app-switcher-locked"}))
            return std::nullopt;
    Page page;
    page.title = nameOf(link);
    const std::optional<QUrl> url = safeUrl(link.attribute(u"href"), origin, base);
    if (page.title.isEmpty() || !url)
        return std::nullopt;
    page.url = *url;
    page.badge = clip(textOf(link.selectFirst(u".vn-mob__badge")), 40);
    page.icon = iconOf(link);
    page.active = hasAnyClass(link, {u"is-active", u"active"});
    page.section = section;
    return page;
}

// The drawer and rail mark their page links with a class, whereas switcher and flyout rows are
// read through a plain `a`.
QStringView linkSelector(Mode mode)
{
    switch (mode) {
    case Mode::mobile:
        return u"a.vn-mob__sublink";
    case Mode::rail:
        return u"a.vn-sb__link";
    case Mode::switcher:
    case Mode::flyout:
        break;
    }
    return u"a";
}

std::optional<QUrl> menuUrl(const HtmlElement& row, const QUrl& origin, const QUrl& base)
{
    const QString raw = row.attributeOr(u"data-menu-url").trimmed();
    if (raw.isEmpty())
        return std::nullopt;
    const QUrl reference(raw, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    // Resolved before it is checked, so the origin and path tests see the address that would be
    // requested.
    const QUrl url = base.resolved(reference);
    // Exactly one name may follow the prefix: "/nav/menu/sales_1/" passes, while "/nav/menu/a/b/"
    // and a path without the closing slash do not. A query is not examined.
    static const QRegularExpression menuPath =
        validation::wholeStringPattern(QStringLiteral("/nav/menu/[a-zA-Z0-9_-]+/"));
    if (!sameOrigin(url, origin) || url.hasFragment() || !menuPath.match(url.path(QUrl::FullyEncoded)).hasMatch())
        return std::nullopt;
    return url;
}

// What a menu row says about its app: the page it opens and the two flags that addApp() carries
// over.
struct Landing
{
    Page page;
    bool isOverview = false;
    bool isCurrent = false;
};

std::optional<Landing> appLanding(const HtmlElement& row, const HtmlElement& trigger, Mode mode, const QUrl& origin,
                                  const QUrl& base)
{
    if (!trigger)
        return std::nullopt;
    const bool currentRow = row.attributeOr(u"data-current-app") == QLatin1String("1");
    // A drawer button has no href; its address is in `data-app-url`. pageOf() cannot read it, so
    // the refusals for scripts, disabled and locked entries are repeated here.
    if (mode == Mode::mobile && matchesSimple(trigger, u"button.vn-mob__app-btn")) {
        if (trigger.hasAttribute(u"onclick") || trigger.attributeOr(u"aria-disabled") == QLatin1String("true")
            || hasAnyClass(trigger, {u"disabled", u"is-locked"}))
            return std::nullopt;
        Landing landing;
        landing.page.title = nameOf(trigger);
        if (landing.page.title.isEmpty())
            landing.page.title = clip(trigger.attributeOr(u"data-app-name").trimmed(), 180);
        const std::optional<QUrl> url = safeUrl(trigger.attribute(u"data-app-url"), origin, base);
        if (landing.page.title.isEmpty() || !url)
            return std::nullopt;
        landing.page.url = *url;
        landing.page.icon = iconOf(trigger);
        landing.isCurrent = trigger.hasClass(u"is-current") || currentRow;
        return landing;
    }
    const std::optional<Page> page = pageOf(trigger, QString(), origin, base);
    if (!page)
        return std::nullopt;
    // An active landing link also marks its app as current, as do the trigger's classes and the
    // row's own attribute.
    Landing landing{*page, trigger.hasClass(u"is-overview"),
                    page->active || hasAnyClass(trigger, {u"is-current", u"is-active"}) || currentRow};
    return landing;
}

// Builds an id from the landing path: "/sales/orders/" gives "sales-orders" and "/" gives "home".
// The query is left out, so two landing addresses that differ only there share a base and the
// second becomes "sales-orders-2".
QString appIdFor(const QUrl& landing, const QList<std::shared_ptr<App>>& apps)
{
    const QString path = landing.path();
    QString base = path == QLatin1String("/") ? QStringLiteral("home") : path;
    while (base.startsWith(QLatin1Char('/')))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (base.isEmpty())
        base = QStringLiteral("home");
    const auto taken = [&](const QString& id) {
        return std::any_of(apps.begin(), apps.end(), [&](const std::shared_ptr<App>& app) { return app->id == id; });
    };
    QString id = base;
    for (int n = 2; taken(id); ++n)
        id = base + QLatin1Char('-') + QString::number(n);
    return id;
}

// Gathers the apps, favourites and jobs of one document. The read methods know the markup of one
// menu each and leave it to addApp() to join entries that lead to the same landing address.
class Reader
{
public:
    Reader(const QUrl& origin, const QUrl& base)
        : m_origin(origin)
        , m_base(base)
    { }

    ParsedDocument result;

    void addApp(const HtmlElement& row, const HtmlElement& trigger, const QString& group, Mode mode,
                const QString& groupKey)
    {
        const std::optional<Landing> landing = appLanding(row, trigger, mode, m_origin, m_base);
        if (!landing)
            return;
        std::shared_ptr<App> app;
        // The full landing address identifies an app, so one listed in two groups stays a single
        // entry. It keeps the id, name, icon and group of its first appearance.
        for (const std::shared_ptr<App>& known : result.apps)
            if (known->url == landing->page.url) {
                app = known;
                break;
            }
        if (!app) {
            app = std::make_shared<App>();
            app->id = appIdFor(landing->page.url, result.apps);
            app->name = landing->page.title;
            app->icon = landing->page.icon;
            app->url = landing->page.url;
            app->group = group;
            app->groupKey = groupKey;
            app->isOverview = landing->isOverview;
            app->isCurrent = landing->isCurrent;
            result.apps.append(app);
        } else {
            // A later appearance may fill in a missing group key and raise the flags, but never
            // clears them.
            if (app->groupKey.isEmpty())
                app->groupKey = groupKey;
            app->isOverview = app->isOverview || landing->isOverview;
            app->isCurrent = app->isCurrent || landing->isCurrent;
        }
        // Merged before the lists, which puts the landing page first in a new app.
        mergePages(app->pages, {landing->page});
        const QStringView listSelector = mode == Mode::mobile ? u"ul.vn-mob__sublist"
            : mode == Mode::rail                              ? u".vn-sb__children"
                                                              : u".app-switcher-submenu";
        if (const HtmlElement list = row.selectFirst(listSelector))
            mergePages(app->pages, pagesFrom(list, mode, m_origin, m_base));
        // A rail row can hold its pages in a flyout as well as in the children list. Both are
        // read, and pages present in both are merged by address.
        if (mode == Mode::rail)
            if (const HtmlElement flyout = row.selectFirst(u".vn-sb__flyout"))
                mergePages(app->pages, pagesFrom(flyout, Mode::flyout, m_origin, m_base));
        // The job keeps a shared pointer to the app, so the fetched menu ends up in the app
        // already in `result`. A row repeated in the markup queues its menu once.
        if (const std::optional<QUrl> menu = menuUrl(row, m_origin, m_base)) {
            const bool known = std::any_of(result.jobs.begin(), result.jobs.end(),
                                           [&](const Job& job) { return job.app == app && job.url == *menu; });
            if (!known)
                result.jobs.append(Job{app, *menu});
        }
    }

    void readDrawer(const HtmlElement& drawer)
    {
        result.allApps = pageOf(drawer.selectFirst(u"a.vn-mob__all-link"), QString(), m_origin, m_base);
        for (const HtmlElement& section : drawer.select(u"section.vn-mob__group")) {
            const QString groupKey = clip(section.attributeOr(u"data-group").trimmed(), 80);
            const HtmlElement list = direct(section, u"ul.vn-mob__group-list");
            if (!list)
                continue;
            // This group lists links the account has marked, not apps, so they go to the
            // favourites and create no app entry.
            if (groupKey == QLatin1String("favourites")) {
                for (const HtmlElement& child : list.children())
                    if (const std::optional<Page> page =
                            pageOf(direct(child, u"a.vn-mob__app-link"), QString(), m_origin, m_base))
                        mergePages(result.favourites, {*page});
                continue;
            }
            const HtmlElement button = direct(section, u"button.vn-mob__group-btn");
            const QString group = button ? textOf(button.selectFirst(u".vn-mob__group-name")) : QString();
            for (const HtmlElement& child : list.children()) {
                if (!matchesSimple(child, u"li.vn-mob__app"))
                    continue;
                // The link form of a row is preferred; the button form is used when the row has no
                // such link. If both are missing, appLanding() turns the null trigger into a
                // skipped row.
                HtmlElement trigger = direct(child, u"a.vn-mob__app-link");
                if (!trigger)
                    trigger = direct(child, u"button.vn-mob__app-btn");
                addApp(child, trigger, group, Mode::mobile, groupKey);
            }
        }
    }

    void readRail(const HtmlElement& rail)
    {
        for (const HtmlElement& row : rail.select(u".vn-sb__app")) {
            if (row.hasClass(u"vn-sb__app--locked"))
                continue;
            const HtmlElement trigger = direct(direct(row, u".vn-sb__item"), u"a.vn-sb__link");
            const HtmlElement group = closest(row, u".vn-sb__group");
            addApp(row, trigger, group ? textOf(direct(group, u".vn-sb__group-label")) : QString(), Mode::rail,
                   group ? clip(group.attributeOr(u"data-group").trimmed(), 80) : QString());
        }
        // The two kinds of list mark their links differently, so the mode is chosen per list.
        for (const HtmlElement& list : rail.select(u".vn-sb__fav .vn-sb__children, .vn-sb__fav .vn-sb__flyout"))
            mergePages(
                result.favourites,
                pagesFrom(list, list.hasClass(u"vn-sb__children") ? Mode::rail : Mode::flyout, m_origin, m_base));
    }

    // Reads the apps from the switcher, then the current app's pages from the navbar, because the
    // switcher does not say what the navbar shows.
    void readSwitcher(const HtmlElement& switcher, const HtmlElement& navbar)
    {
        QString group;
        for (const HtmlElement& child : switcher.children()) {
            // Headings are siblings of the app rows, so a group name holds until the next heading.
            if (child.hasClass(u"app-switcher-group")) {
                group = textOf(child);
                continue;
            }
            if (hasAnyClass(child, {u"app-switcher-locked", u"app-switcher-navlayout"}))
                continue;
            addApp(child, direct(child, u"a.dropdown-item"), group, Mode::switcher, QString());
        }
        QList<Page> current;
        const HtmlElement items = navbar.selectFirst(u"#navbarNav");
        for (const HtmlElement& item : items ? items.select(u".nav-item") : QList<HtmlElement>()) {
            const HtmlElement top = direct(item, u"a.nav-link");
            const HtmlElement nested = direct(item, u".dropdown-menu");
            if (!nested) {
                if (const std::optional<Page> page = pageOf(top, QString(), m_origin, m_base))
                    mergePages(current, {*page});
                continue;
            }
            const QString parent = nameOf(top);
            QList<Page> pages = pagesFrom(nested, Mode::switcher, m_origin, m_base);
            for (Page& page : pages) {
                // Under the top entry "Reports", a page in section "Monthly" gets "Reports ·
                // Monthly", one without a section gets "Reports", and one whose section is already
                // "Reports" is left alone.
                if (!parent.isEmpty() && !page.section.isEmpty() && parent != page.section)
                    page.section = parent + QStringLiteral(" \u00B7 ") + page.section;
                else if (page.section.isEmpty())
                    page.section = parent;
            }
            mergePages(current, pages);
        }
        if (current.isEmpty())
            return;
        const HtmlElement toggle = navbar.selectFirst(u"#appSwitcherDropdown");
        const QString currentName = toggle ? toggle.attributeOr(u"title") : QString();
        // The toggle's title names the current app. If a listed app has that name, the navbar
        // pages join it and no extra app is made.
        if (!currentName.isEmpty())
            for (const std::shared_ptr<App>& app : result.apps)
                if (app->name == currentName) {
                    mergePages(app->pages, current);
                    return;
                }
        // No listed app matched, so the pages get an app of their own at the front, with the first
        // page as its address.
        auto app = std::make_shared<App>();
        static const QRegularExpression notLetterOrDigit(QStringLiteral("[^a-z0-9]+"));
        // Lower case comes first because the pattern keeps only a to z and digits: "Sales & Stock"
        // becomes "current-sales-stock".
        app->id = QStringLiteral("current-")
            + (currentName.isEmpty() ? QStringLiteral("pages")
                                     : currentName.toLower().replace(notLetterOrDigit, QStringLiteral("-")));
        app->name =
            currentName.isEmpty() || currentName == QLatin1String("Apps") ? QStringLiteral("Current app") : currentName;
        app->icon = iconOf(toggle);
        app->url = current.first().url;
        app->pages = current;
        result.apps.prepend(app);
    }

private:
    QUrl m_origin;
    QUrl m_base;
};

} // namespace

Json Page::toJson() const
{
    Json json{{"title", jsonText(title)},
              {"url", jsonText(url.toString(QUrl::FullyEncoded))},
              {"icon", jsonText(icon)},
              {"section", jsonText(section)}};
    // Badge and active state are written only when set; title, url, icon and section are there
    // even if empty.
    if (!badge.isEmpty())
        json["badge"] = jsonText(badge);
    if (active)
        json["active"] = true;
    return json;
}

Json App::toJson() const
{
    Json list = Json::array();
    for (const Page& page : pages)
        list.push_back(page.toJson());
    Json json{{"id", jsonText(id)},       {"name", jsonText(name)},
              {"icon", jsonText(icon)},   {"url", jsonText(url.toString(QUrl::FullyEncoded))},
              {"group", jsonText(group)}, {"pages", std::move(list)}};
    if (!groupKey.isEmpty())
        json["groupKey"] = jsonText(groupKey);
    if (isOverview)
        json["isOverview"] = true;
    if (isCurrent)
        json["isCurrent"] = true;
    return json;
}

// Looks at children only, so a link deeper in a nested submenu is not mistaken for the row's own.
HtmlElement direct(const HtmlElement& element, QStringView selector)
{
    for (const HtmlElement& child : element.children())
        if (matchesSimple(child, selector))
            return child;
    return {};
}

// Decides whether a link from the markup may become a page: it has to stay on the origin, avoid
// closed areas and commands, and finally pass navigationPageUri(). The order matters, as the path
// and query tests need the resolved address.
std::optional<QUrl> safeUrl(const std::optional<QString>& raw, const QUrl& origin, const QUrl& base)
{
    static const QRegularExpression notAPage(QStringLiteral("\\A\\s*(?:#|javascript:|data:|mailto:|tel:)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // A fragment anywhere refuses the link, so "/sales/#top" is dropped as well as a bare "#".
    if (!raw || raw->trimmed().isEmpty() || notAPage.match(*raw).hasMatch() || raw->contains(QLatin1Char('#')))
        return std::nullopt;
    const QUrl reference(*raw, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    const QUrl url = base.resolved(reference);
    if (!sameOrigin(url, origin))
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    // Matches a whole path segment at any depth: "/x/api/y" is closed, while "/apps/" is not,
    // because "app" must be followed by a slash or the end.
    static const QRegularExpression closedArea(QStringLiteral("/(?:api|app|kiosk)(?:/|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Here a dash or underscore may also end the word, so "/orders/delete-all" is refused, but
    // "/exports/" is not.
    static const QRegularExpression command(
        QStringLiteral("/(?:login|logout|sign-?in|sign-?out|log-?out|session|switch[-_]?client|set[-_]?client|delete"
                       "|remove|destroy|activate|deactivate|reset|toggle|export|download)(?:[/_-]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    // These two paths are let through the closed-area test alone; the command and query tests
    // still apply to them.
    const bool exempt = path == QLatin1String("/api/docs/") || path == QLatin1String("/kiosk/screens/");
    if ((!exempt && closedArea.match(path).hasMatch()) || command.match(path).hasMatch()
        || path.startsWith(QLatin1String("/nav/menu/")))
        return std::nullopt;
    static const QRegularExpression commandName =
        validation::wholeStringPattern(QStringLiteral("action|logout|delete|download|export|nav_layout|switch_client"),
                                       QRegularExpression::CaseInsensitiveOption);
    if (url.hasQuery())
        for (const QString& piece : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            // Without "=" indexOf() gives -1 and left() returns the whole piece, so a bare
            // "?export" is tested too. Only names are compared: "?sort=action" passes this test.
            QString name = piece.left(piece.indexOf(QLatin1Char('=')));
            // The plus is replaced before decoding, so that an encoded %2B remains a real plus.
            name.replace(QLatin1Char('+'), QLatin1Char(' '));
            const std::optional<QString> decoded = validation::percentDecodedUtf8(name);
            if (!decoded || commandName.match(*decoded).hasMatch())
                return std::nullopt;
        }
    return navigationPageUri(url.toString(QUrl::FullyEncoded), origin);
}

QList<Page> pagesFrom(const HtmlElement& root, Mode mode, const QUrl& origin, const QUrl& base)
{
    QList<Page> pages;
    QString section;
    for (const HtmlElement& child : root.children()) {
        // A heading sets the section for the rows after it; rows before the first heading have an
        // empty one.
        if (hasAnyClass(child, {u"vn-sb__heading", u"app-switcher-subheading", u"vn-mob__subheading"})) {
            section = textOf(child);
            continue;
        }
        if (const std::optional<Page> page = pageOf(direct(child, linkSelector(mode)), section, origin, base))
            pages.append(*page);
    }
    return pages;
}

// Adds `values` to `into` with one entry per address, including duplicates within `values`. The
// entry already there keeps its title, icon and place, takes a section or badge it lacks, and
// becomes active if either is.
void mergePages(QList<Page>& into, const QList<Page>& values)
{
    for (const Page& value : values) {
        const auto known =
            std::find_if(into.begin(), into.end(), [&](const Page& page) { return page.url == value.url; });
        if (known == into.end()) {
            into.append(value);
            continue;
        }
        if (known->section.isEmpty())
            known->section = value.section;
        if (known->badge.isEmpty())
            known->badge = value.badge;
        known->active = known->active || value.active;
    }
    // Checked after merging, so `into` already holds the surplus when this throws.
    if (into.size() > maxPages)
        failMenu("Navigation catalog exceeds the page limit.");
}

// Puts the fetched pages first, then those the document gave and the menu lacks, then moves the
// landing page to the front. With pages L, A, B and fetched B, C the order becomes B, C, L, A and
// finally L, B, C, A.
void applyMenu(App& app, const QList<Page>& fetched)
{
    QList<Page> ordered;
    mergePages(ordered, fetched);
    QList<Page> fallback;
    for (const Page& page : app.pages)
        if (std::none_of(ordered.begin(), ordered.end(), [&](const Page& known) { return known.url == page.url; }))
            fallback.append(page);
    mergePages(ordered, fallback);
    const auto own =
        std::find_if(ordered.begin(), ordered.end(), [&](const Page& page) { return page.url == app.url; });
    if (own != ordered.end() && own != ordered.begin()) {
        // Copied first, because erase() invalidates the iterator.
        Page first = *own;
        ordered.erase(own);
        ordered.prepend(first);
    }
    app.pages = ordered;
}

ParsedDocument parseDocument(const QString& html, const QUrl& origin, const QUrl& page)
{
    static const QRegularExpression signInPath(QStringLiteral("/(?:login|logout|sign-?in|kiosk)(?:[/_-]|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (signInPath.match(page.path()).hasMatch())
        failMenu("Navigation requires an authenticated platform page.");
    std::optional<HtmlDocument> document;
    try {
        document.emplace(html);
    } catch (const HtmlRefused&) {
        failMenu("Unrecognised platform navigation.");
    }
    const HtmlElement account = document->elementById(u"userDropdown");
    const HtmlElement navbar = closest(account, u"nav.navbar");
    const HtmlElement bell = document->elementById(u"bellNotificationsDropdown");
    // The account menu and the notification bell in the same navbar stand for a signed-in page;
    // without them the HTML is not read as a menu.
    if (!account || !navbar || !bell || !contains(navbar, bell))
        failMenu("Authenticated platform navigation is unavailable.");

    const HtmlElement drawer = document->elementById(u"vn_mobile_drawer");
    const HtmlElement rail = document->selectFirst(u".vn-sb");
    HtmlElement switcher;
    for (const HtmlElement& menu : navbar.select(u".dropdown-menu"))
        if (menu.attributeOr(u"aria-labelledby") == QLatin1String("appSwitcherDropdown")) {
            switcher = menu;
            break;
        }

    Reader reader(origin, page);
    if (drawer)
        reader.readDrawer(drawer);
    // At most one of rail and switcher is read, and the rail takes precedence: if it exists but
    // yields no app, the switcher is still left out. Favourites and the all-apps link found in the
    // drawer are kept either way.
    if (reader.result.apps.isEmpty() && rail)
        reader.readRail(rail);
    else if (reader.result.apps.isEmpty() && switcher)
        reader.readSwitcher(switcher, navbar);
    // Tells a page without any known menu from one whose menu held nothing usable, which fails
    // further down.
    if (reader.result.apps.isEmpty() && !rail && !switcher && !drawer)
        failMenu("Unrecognised platform navigation.");
    for (const HtmlElement& tile : document->select(u"#qa_tiles a.card-link"))
        if (const std::optional<Page> found = pageOf(tile, QString(), origin, page))
            mergePages(reader.result.favourites, {*found});
    if (reader.result.apps.isEmpty())
        failMenu("No recognised platform pages are available.");
    qsizetype total = 0;
    for (const std::shared_ptr<App>& app : reader.result.apps)
        total += app->pages.size();
    // The sum counts a page once for each app that lists it. Lazy menus are not in it yet, so
    // load() repeats the page check after fetching them.
    if (reader.result.apps.size() > maxApps || total > maxPages)
        failMenu("Navigation catalog exceeds its limits.");
    // A member of a local object is not moved on return by itself, so without std::move the whole
    // result would be copied.
    return std::move(reader.result);
}

} // namespace vantorel::navigation_menu
