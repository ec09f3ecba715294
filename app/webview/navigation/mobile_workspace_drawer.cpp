/*
 * Flattens a navigation catalogue into the rows of a list model: the grouped menu while the search
 * is empty, the search matches otherwise. A setter that sees a change, and both toggles, end in
 * rebuild(), which makes a full new row list and lets applyRows() merge it into the one the view
 * shows. What is open is kept in sets of ids that appendMenu() and appendApp() read, so
 * syncDefaultExpansion() has to run before rebuild(). The search index points into the catalogue
 * and is therefore replaced together with it. Rows hold copies of their pages and don't depend on
 * the catalogue.
 */
#include "webview/navigation/mobile_workspace_drawer.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <array>
#include <vector>

namespace vantorel::workspace_drawer {

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

// Makes an empty path equal to "/" and drops one trailing slash, so "/jobs/" and "/jobs" compare
// equal. The root keeps its slash.
QString normalisedPath(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("/");
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        return path.chopped(1);
    return path;
}

struct IconRow
{
    // An initializer_list is only a view of its words, so copying a row doesn't copy them. The
    // table in pageIcon() is static and initialised directly with braces, which keeps the words
    // alive as long as the table.
    std::initializer_list<const char*> words;
    const char* icon;
};

} // namespace

// A non-blank key decides by itself: it is trimmed, lowercased and, apart from two respelt ones,
// returned as it is, even if accentFor() has no colour for it. Without a key the name is searched
// for words and the first test that fits wins, so the order matters: "Driver Safety" gives
// "dun_marel" because "safety" is tested before "driver".
QString resolveGroupKey(const std::optional<QString>& groupKey, const std::optional<QString>& groupName)
{
    const QString key = groupKey.value_or(QString()).trimmed().toLower();
    if (!key.isEmpty()) {
        if (key == QLatin1String("dunmarel"))
            return QStringLiteral("dun_marel");
        if (key == QLatin1String("tolquine"))
            return QStringLiteral("tol_quine");
        return key;
    }
    const QString name = groupName.value_or(QString()).trimmed().toLower();
    if (name.isEmpty())
        return QStringLiteral("default");
    if (name.contains(QLatin1String("fav")))
        return QStringLiteral("favourites");
    if (containsAny(name, {"telematics", "fleet", "tracking"}))
        return QStringLiteral("telematics");
    if ((name.contains(QLatin1String("dun")) && name.contains(QLatin1String("marel")))
        || containsAny(name, {"prestart", "pre-start", "safety"}))
        return QStringLiteral("dun_marel");
    if (containsAny(name, {"workforce", "staff", "people", "driver"}))
        return QStringLiteral("workforce");
    if (containsAny(name, {"customer", "crm", "hub", "business"}))
        return QStringLiteral("tol_quine");
    if (containsAny(name, {"schedul", "dispatch", "transport"}))
        return QStringLiteral("scheduling");
    if (name.contains(QLatin1String("admin")))
        return QStringLiteral("vantorel_admin");
    return QStringLiteral("default");
}

// The match is one-sided: `current` may carry more query items than `candidate`, but not fewer. A
// current "/jobs?tab=open&page=2" matches the candidate "/jobs?tab=open", while the reverse fails.
// After the exact comparison only path and query count.
bool urlsMatch(const QUrl& current, const QUrl& candidate)
{
    if (current == candidate)
        return true;
    if (normalisedPath(current.path()) != normalisedPath(candidate.path()))
        return false;
    const QUrlQuery wanted(candidate);
    // A candidate without a query matches on its path alone, whatever query the current URL has.
    if (wanted.isEmpty())
        return true;
    const QUrlQuery shown(current);
    for (const auto& [key, value] : wanted.queryItems(QUrl::FullyDecoded)) {
        // These two items of the candidate are passed over, so a current URL that lacks them or
        // has other values still matches.
        if (key == QLatin1String("ctx") || key == QLatin1String("group_id"))
            continue;
        if (!shown.hasQueryItem(key) || shown.queryItemValue(key, QUrl::FullyDecoded) != value)
            return false;
    }
    return true;
}

// Finds words anywhere in the lowercased text, and the first row with a hit decides. Text that
// fits nothing, including empty text, gets "apps".
QString pageIcon(const QString& iconText)
{
    const QString text = iconText.toLower();
    // Words that hold a shorter word of an earlier row are tested first.
    if (text.contains(QLatin1String("id-card")))
        return QStringLiteral("people_outline");
    if (text.contains(QLatin1String("bookmark")))
        return QStringLiteral("star_outline");
    // Row order is part of the logic: "map-marker" also contains "map", so the "place" row must
    // stay above the "map" row. The array size has to follow the number of rows: too small doesn't
    // compile, too large adds empty rows that match nothing.
    static const std::array<IconRow, 35> rows{{
        {{"grid", "th-large", "squares"}, "grid_view"},
        {{"sparkle", "wand", "magic", "robot", "brain"}, "auto_awesome"},
        {{"fuel", "gas-pump", "droplet"}, "local_gas_station"},
        {{"route", "directions", "road"}, "route"},
        {{"map-marker", "location-dot", "pin"}, "place"},
        {{"map", "location", "globe", "compass"}, "map"},
        {{"gauge", "tachometer", "speed", "meter"}, "speed"},
        {{"truck", "vehicle", "car", "fleet", "tractor", "forklift", "bus", "van", "trailer"}, "local_shipping"},
        {{"wrench", "screwdriver", "tool", "maint", "service", "hammer"}, "build"},
        {{"cog", "gear", "sliders", "settings"}, "settings"},
        {{"shield", "helmet", "hard-hat", "safety", "hazard"}, "shield"},
        {{"chart", "report", "analytics", "graph", "signal"}, "bar_chart"},
        {{"dashboard", "overview"}, "dashboard"},
        {{"check", "clipboard", "list", "task", "prestart", "inspect", "audit"}, "fact_check"},
        {{"history"}, "history"},
        {{"clock", "time", "stopwatch", "hourglass"}, "schedule"},
        {{"calendar", "schedule", "event"}, "calendar_month"},
        {{"user", "people", "person", "team", "group", "address-book", "contact", "id-card"}, "people_outline"},
        {{"building", "warehouse", "industry", "factory", "store", "site"}, "business"},
        {{"invoice", "receipt", "dollar", "money", "credit", "wallet", "bill", "coin", "cash", "calculator"},
         "receipt_long"},
        {{"bullhorn", "megaphone", "campaign"}, "campaign"},
        {{"envelope", "mail", "message", "comment", "chat", "inbox", "paper-plane"}, "mail"},
        {{"bell", "alert", "notification", "alarm", "siren"}, "notifications"},
        {{"box", "cube", "package", "pallet", "inventory", "archive"}, "inventory_2"},
        {{"bolt", "plug", "battery", "charging", "power"}, "bolt"},
        {{"camera", "video", "monitor", "desktop", "screen", "tv", "kiosk"}, "monitor"},
        {{"tag", "barcode", "qrcode", "scan"}, "qr_code_2"},
        {{"briefcase", "suitcase", "handshake", "work"}, "work_outline"},
        {{"code", "terminal", "webhook", "api"}, "code"},
        {{"database", "server", "cloud"}, "storage"},
        {{"lock", "key", "admin", "fingerprint"}, "admin_panel_settings"},
        {{"phone", "headset", "support", "life-ring", "question", "help"}, "support_agent"},
        {{"pen", "edit", "pencil"}, "edit"},
        {{"home", "house"}, "home"},
        {{"file", "document", "folder", "book", "note", "award", "certificate"}, "description"},
    }};
    for (const IconRow& row : rows)
        if (containsAny(text, row.words))
            return QString::fromLatin1(row.icon);
    if (containsAny(text, {"star", "favourite", "favorite", "bookmark"}))
        return QStringLiteral("star_outline");
    return QStringLiteral("apps");
}

// Used on both the indexed text and the typed terms, so either spelling finds the other.
// Lowercasing comes first because the replacement is case-sensitive.
QString normalizeSearchTerm(const QString& text)
{
    return text.toLower().replace(QLatin1String("favorite"), QLatin1String("favourite"));
}

// The tint is the accent colour with a low alpha, for example 0x29 of 0xFF, about 16 percent.
// QColor::fromRgba is needed for that, since building a QColor straight from a QRgb ignores the
// alpha. Keys without a colour of their own share the last pair.
Accent accentFor(const QString& key, bool dark)
{
    const auto pair = [](QRgb accent, QRgb tint) { return Accent{QColor::fromRgba(accent), QColor::fromRgba(tint)}; };
    if (key == QLatin1String("favourites") || key == QLatin1String("dun_marel"))
        return dark ? pair(0xFFFBBF24, 0x29FBBF24) : pair(0xFFD97706, 0x1FD97706);
    if (key == QLatin1String("telematics"))
        return dark ? pair(0xFF93C5FD, 0x2993C5FD) : pair(0xFF2563EB, 0x1A2563EB);
    if (key == QLatin1String("workforce"))
        return dark ? pair(0xFF5EEAD4, 0x265EEAD4) : pair(0xFF0D9488, 0x1A0D9488);
    if (key == QLatin1String("tol_quine"))
        return dark ? pair(0xFFC4B5FD, 0x29C4B5FD) : pair(0xFF7C3AED, 0x1A7C3AED);
    if (key == QLatin1String("scheduling"))
        return dark ? pair(0xFFF9A8D4, 0x29F9A8D4) : pair(0xFFDB2777, 0x1ADB2777);
    return dark ? pair(0xFFCBD5E1, 0x24CBD5E1) : pair(0xFF64748B, 0x1A64748B);
}

// Groups come out in the order in which their first app appears, and apps of one group are
// gathered even when others stand between them. The result points to the catalogue's apps, so it
// must not outlive the catalogue.
QList<PackageGroup> groupedApps(const NavigationCatalog& catalogue)
{
    QList<PackageGroup> groups;
    // Runs parallel to `groups`: entry i holds the first non-empty group key found among the apps
    // of group i.
    QList<std::optional<QString>> keys;
    for (const NavigationApp& app : catalogue.apps()) {
        // Two empty optionals compare equal, so apps without a group end up together in one
        // unnamed group.
        const auto same = [&](const PackageGroup& g) { return g.name == app.group; };
        auto it = std::find_if(groups.begin(), groups.end(), same);
        if (it == groups.end()) {
            PackageGroup group;
            // The prefix keeps a group's id apart from "ungrouped:0" and from the "favourites" id,
            // even if a group has one of these as its name.
            group.id = app.group ? QStringLiteral("group:") + *app.group : QStringLiteral("ungrouped:0");
            group.name = app.group;
            groups.append(group);
            keys.append(std::nullopt);
            it = groups.end() - 1;
        }
        std::optional<QString>& key = keys[it - groups.begin()];
        if (!key && app.groupKey && !app.groupKey->isEmpty())
            key = app.groupKey;
        it->apps.append(&app);
    }
    // Done after the loop because the key may come from a later app of the group than the one that
    // created it.
    for (qsizetype i = 0; i < groups.size(); ++i)
        groups[i].accentKey = resolveGroupKey(keys[i], groups[i].name);
    return groups;
}

// Leaves out pages with exactly the app's own URL, since the app's row already stands for them.
// The pointers lead into `app` and are valid only as long as it is.
QList<const NavigationPage*> subpagesOf(const NavigationApp& app)
{
    QList<const NavigationPage*> out;
    for (const NavigationPage& page : app.pages)
        if (page.url != app.url)
            out.append(&page);
    return out;
}

// The order of the candidates matters: matches() keeps the first fitting one for each URL, so an
// app's landing page and pages come before favourites, and the entry for all apps is last.
SearchIndex::SearchIndex(const NavigationCatalog& catalogue)
{
    QHash<QUrl, int> urlIds;
    const auto add = [this, &urlIds](const NavigationPage* page, std::shared_ptr<NavigationPage> owned,
                                     std::initializer_list<std::optional<QString>> context, QString accentKey,
                                     QLatin1String keyword) {
        // Repeated parts are dropped, so an app "Fleet" in a group "Fleet" gets the caption
        // "Fleet" once.
        QStringList parts;
        for (const std::optional<QString>& part : context)
            if (part && !part->isEmpty() && !parts.contains(*part))
                parts.append(*part);
        Candidate c;
        c.page = page;
        c.owned = std::move(owned);
        c.caption = parts.join(QStringLiteral(" \u00B7 "));
        c.accentKey = std::move(accentKey);
        // Group, app and section are searched along with the title, so "fleet map" finds a page
        // "Map" in an app "Fleet". The spaces between the parts stop a term from matching across
        // the end of one and the start of the next.
        c.searched = normalizeSearchTerm(page->title + QLatin1Char(' ') + c.caption + QLatin1Char(' ') + keyword);
        c.icon = pageIcon(page->icon);
        c.key = page->url.toString();
        // A known URL gets its old id back and a new one gets the next number: the third distinct
        // URL gets 2, and a repeat of the first gets 0 again. The ids stay below m_urlCount, which
        // matches() relies on.
        c.urlId = *urlIds.insert(page->url, urlIds.value(page->url, int(urlIds.size())));
        m_candidates.append(std::move(c));
    };
    for (const NavigationApp& app : catalogue.apps()) {
        const QString accent = resolveGroupKey(app.groupKey, app.group);
        // The landing page is a temporary made by the app, so the candidate has to own it; the
        // other pages are pointed to in the catalogue.
        auto landing = std::make_shared<NavigationPage>(app.landingPage());
        // Taken before the move below, after which `landing` is null.
        const NavigationPage* landingPage = landing.get();
        add(landingPage, std::move(landing), {app.group}, accent, QLatin1String());
        for (const NavigationPage& page : app.pages)
            add(&page, nullptr, {app.group, app.name, page.section}, accent, QLatin1String());
    }
    // The keyword isn't part of the caption but makes a search for "fav" or "favorites" find these
    // entries.
    for (const NavigationPage& page : catalogue.favourites())
        add(&page, nullptr, {page.section}, QStringLiteral("favourites"), QLatin1String("favourites"));
    if (const auto& all = catalogue.allApps())
        add(&*all, nullptr, {}, QStringLiteral("default"), QLatin1String());
    m_urlCount = int(urlIds.size());
}

// Splits at any run of white space, so terms hold no blanks and aren't empty. A blank query gives
// an empty list, which matches() treats as fitting everything.
QStringList SearchIndex::terms(const QString& query)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList out = query.split(space, Qt::SkipEmptyParts);
    for (QString& term : out)
        term = normalizeSearchTerm(term);
    return out;
}

// A candidate fits when it contains every term, in any order and anywhere in a word. The pointers
// returned belong to the index and go with it.
QList<const SearchIndex::Candidate*> SearchIndex::matches(const QStringList& terms) const
{
    QList<const Candidate*> out;
    std::vector<bool> shown(size_t(m_urlCount), false);
    for (const Candidate& c : m_candidates) {
        if (shown[size_t(c.urlId)])
            continue;
        const bool all =
            std::all_of(terms.begin(), terms.end(), [&](const QString& t) { return c.searched.contains(t); });
        if (!all)
            continue;
        // Marked only on a match, so when an app's page doesn't fit, a favourite with the same URL
        // can still be found by its keyword.
        shown[size_t(c.urlId)] = true;
        out.append(&c);
    }
    return out;
}

} // namespace vantorel::workspace_drawer

namespace vantorel {

using namespace workspace_drawer;

MobileWorkspaceDrawer::MobileWorkspaceDrawer(QObject* parent)
    : QAbstractListModel(parent)
{ }

MobileWorkspaceDrawer::~MobileWorkspaceDrawer() = default;

int MobileWorkspaceDrawer::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MobileWorkspaceDrawer::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.kind;
    case KeyRole:
        return row.key;
    case TitleRole:
        return row.title;
    case CaptionRole:
        return row.caption;
    case IconRole:
        return row.icon;
    case AccentRole:
        return row.accent;
    case TintRole:
        return row.tint;
    case BadgeRole:
        return row.badge;
    case CurrentRole:
        return row.current;
    case SubActiveRole:
        return row.subActive;
    case OverviewRole:
        return row.overview;
    case ExpandedRole:
        return row.expanded;
    case CountRole:
        return row.count;
    case DividerRole:
        return row.divider;
    default:
        return {};
    }
}

QHash<int, QByteArray> MobileWorkspaceDrawer::roleNames() const
{
    // QML delegates read the roles by these names, so renaming one here means changing the
    // delegates too.
    return {{KindRole, "kind"},           {KeyRole, "key"},           {TitleRole, "title"},
            {CaptionRole, "caption"},     {IconRole, "icon"},         {AccentRole, "accent"},
            {TintRole, "tint"},           {BadgeRole, "badge"},       {CurrentRole, "current"},
            {SubActiveRole, "subActive"}, {OverviewRole, "overview"}, {ExpandedRole, "expanded"},
            {CountRole, "count"},         {DividerRole, "divider"}};
}

// Compares the pointers, not the contents: a new catalogue object counts as a change even if it
// holds the same pages.
void MobileWorkspaceDrawer::setCatalogue(std::shared_ptr<const NavigationCatalog> catalogue)
{
    if (catalogue == m_catalogue)
        return;
    m_catalogue = std::move(catalogue);
    // The index keeps pointers into the catalogue, so it is made anew for each one and is null
    // when there is none.
    m_index = m_catalogue ? std::make_unique<SearchIndex>(*m_catalogue) : nullptr;
    syncDefaultExpansion();
    rebuild();
}

void MobileWorkspaceDrawer::setCurrentUrl(const std::optional<QUrl>& url)
{
    if (url == m_currentUrl)
        return;
    m_currentUrl = url;
    // Has to come before rebuild(), so that the group and app of the new page are already open
    // when the rows are made.
    syncDefaultExpansion();
    rebuild();
}

void MobileWorkspaceDrawer::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    rebuild();
}

void MobileWorkspaceDrawer::setErrorMessage(const std::optional<QString>& message)
{
    if (message == m_error)
        return;
    m_error = message;
    rebuild();
}

void MobileWorkspaceDrawer::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    rebuild();
}

// An empty title means there is no message: while loading, or when a complete catalogue is there
// without an error. Otherwise the text depends on whether there is a catalogue to show at all.
QString MobileWorkspaceDrawer::messageTitle() const
{
    if (m_loading || (!m_error && m_catalogue && m_catalogue->complete()))
        return {};
    return m_catalogue ? QStringLiteral("Some pages are unavailable") : QStringLiteral("Menu unavailable");
}

// A given error text goes first, then the names of the apps that failed. With "Fleet" and "Jobs"
// failed it reads "Could not load all pages for Fleet, Jobs."
QString MobileWorkspaceDrawer::messageDetail() const
{
    if (messageTitle().isEmpty())
        return {};
    if (m_error)
        return *m_error;
    if (m_catalogue && !m_catalogue->failedApps().isEmpty())
        return QStringLiteral("Could not load all pages for ") + m_catalogue->failedApps().join(QStringLiteral(", "))
            + QLatin1Char('.');
    return QStringLiteral("Your menu could not be loaded.");
}

// Empty without a catalogue, where the message speaks instead. Outside a search the text needs a
// complete catalogue and no error, so that a failed load isn't reported as an account without
// items.
QString MobileWorkspaceDrawer::emptyText() const
{
    if (!m_catalogue || !m_rows.isEmpty())
        return {};
    if (!m_query.isEmpty())
        return m_loading ? QString() : QStringLiteral("No matching menu items");
    if (!m_loading && m_catalogue->complete() && !m_error)
        return QStringLiteral("No menu items for this account");
    return {};
}

bool MobileWorkspaceDrawer::allAppsShown() const
{
    // Hidden during a search, where the same page can turn up among the results because the index
    // includes it.
    return m_query.isEmpty() && m_catalogue && m_catalogue->allApps().has_value();
}

QString MobileWorkspaceDrawer::allAppsTitle() const
{
    return m_catalogue && m_catalogue->allApps() ? m_catalogue->allApps()->title : QString();
}

bool MobileWorkspaceDrawer::allAppsCurrent() const
{
    return m_catalogue && m_catalogue->allApps() && isPageActive(*m_catalogue->allApps());
}

void MobileWorkspaceDrawer::updateSearch(const QString& text)
{
    // Trimmed and lowercased before the comparison, so a change of case or outer blanks costs no
    // rebuild, and a text of blanks alone shows the menu again.
    const QString query = text.trimmed().toLower();
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

// An id is in at most one of the two sets. The collapsed set remembers what was closed by hand, so
// syncDefaultExpansion() doesn't open it again; an id in neither set counts as closed, and its
// first toggle opens it.
void MobileWorkspaceDrawer::toggleGroup(const QString& id)
{
    if (m_expandedGroups.remove(id)) {
        m_collapsedGroups.insert(id);
    } else {
        m_expandedGroups.insert(id);
        m_collapsedGroups.remove(id);
    }
    rebuild();
}

// Works like toggleGroup(), with the app's id and the sets for apps.
void MobileWorkspaceDrawer::toggleApp(const QString& id)
{
    if (m_expandedApps.remove(id)) {
        m_collapsedApps.insert(id);
    } else {
        m_expandedApps.insert(id);
        m_collapsedApps.remove(id);
    }
    rebuild();
}

void MobileWorkspaceDrawer::choose(int row)
{
    // Group rows and section headings have no page, so choosing one does nothing.
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).page)
        return;
    // Copied first, because a slot may change the search or the catalogue and so replace the rows
    // while the signal is still being handled.
    const NavigationPage page = *m_rows.at(row).page;
    emit pageChosen(page);
}

void MobileWorkspaceDrawer::chooseAllApps()
{
    if (m_catalogue && m_catalogue->allApps()) {
        // Copied for the same reason as in choose(): a slot may put another catalogue in place.
        const NavigationPage page = *m_catalogue->allApps();
        emit pageChosen(page);
    }
}

// A known current URL decides alone; the flag that came with the catalogue counts only while there
// is none.
bool MobileWorkspaceDrawer::isPageActive(const NavigationPage& page) const
{
    return m_currentUrl ? urlsMatch(*m_currentUrl, page.url) : page.active;
}

bool MobileWorkspaceDrawer::isAppActive(const NavigationApp& app) const
{
    // Without a current URL, either the app's own flag or that of its landing page is enough.
    return m_currentUrl ? urlsMatch(*m_currentUrl, app.url) : app.isCurrent || app.landingPage().active;
}

bool MobileWorkspaceDrawer::hasActiveSubpage(const NavigationApp& app) const
{
    const QList<const NavigationPage*> pages = subpagesOf(app);
    return std::any_of(pages.begin(), pages.end(), [&](const NavigationPage* p) { return isPageActive(*p); });
}

// Opens what leads to the current page, once per pair of catalogue and URL. It only adds to the
// expanded sets and skips ids in the collapsed ones, so groups opened earlier stay open and those
// closed by hand stay closed.
void MobileWorkspaceDrawer::syncDefaultExpansion()
{
    if (m_catalogue.get() == m_syncedCatalogue && m_currentUrl == m_syncedUrl)
        return;
    m_syncedCatalogue = m_catalogue.get();
    m_syncedUrl = m_currentUrl;
    if (!m_catalogue)
        return;
    const QString favourites = QStringLiteral("favourites");
    if (!m_catalogue->favourites().isEmpty() && !m_collapsedGroups.contains(favourites))
        m_expandedGroups.insert(favourites);
    bool anyActive = false;
    const QList<PackageGroup> groups = groupedApps(*m_catalogue);
    for (const PackageGroup& group : groups) {
        const bool active = std::any_of(group.apps.begin(), group.apps.end(), [&](const NavigationApp* app) {
            return isAppActive(*app) || hasActiveSubpage(*app);
        });
        if (!active)
            continue;
        anyActive = true;
        // An unnamed group has no header row to open; its apps are listed at all times.
        if (group.name && !m_collapsedGroups.contains(group.id))
            m_expandedGroups.insert(group.id);
        for (const NavigationApp* app : group.apps)
            if (!subpagesOf(*app).isEmpty() && (isAppActive(*app) || hasActiveSubpage(*app))
                && !m_collapsedApps.contains(app->id))
                m_expandedApps.insert(app->id);
    }
    // With nothing active, the first named group is opened instead, unless it was closed by hand.
    if (anyActive)
        return;
    const auto named =
        std::find_if(groups.begin(), groups.end(), [](const PackageGroup& g) { return g.name.has_value(); });
    if (named != groups.end() && !m_collapsedGroups.contains(named->id))
        m_expandedGroups.insert(named->id);
}

// The signal is sent even if no row changed, because the message and the empty text also depend on
// the loading and error state. Without a catalogue the list is emptied.
void MobileWorkspaceDrawer::rebuild()
{
    QList<Row> rows;
    if (m_catalogue) {
        if (m_query.isEmpty())
            appendMenu(rows);
        else
            appendResults(rows);
    }
    applyRows(std::move(rows));
    emit drawerChanged();
}

void MobileWorkspaceDrawer::applyRows(QList<Row> rows)
{
    // Rows that stay keep their place in the view (and its scroll position): only the run that
    // differs between the rows that agree at both ends is removed and inserted.
    const auto same = [](const Row& a, const Row& b) { return a.kind == b.kind && a.key == b.key; };
    const qsizetype before = m_rows.size();
    const qsizetype after = rows.size();
    // Example: old rows A B C D and new rows A X D give head 1 and tail 1, so B and C are removed
    // at 1 to 2 and X is inserted at 1.
    qsizetype head = 0;
    while (head < before && head < after && same(m_rows[head], rows[head]))
        ++head;
    qsizetype tail = 0;
    // The limits less `head` keep both runs from claiming the same row, as when a single row A
    // becomes two equal rows A.
    while (tail < before - head && tail < after - head && same(m_rows[before - 1 - tail], rows[after - 1 - tail]))
        ++tail;
    // What a row shows; the page behind it is taken over without a change to tell.
    const auto sameShown = [](const Row& a, const Row& b) {
        // Kind and key are left out because they already agree for the rows compared here.
        return a.current == b.current && a.expanded == b.expanded && a.subActive == b.subActive
            && a.overview == b.overview && a.divider == b.divider && a.title == b.title && a.caption == b.caption
            && a.icon == b.icon && a.badge == b.badge && a.count == b.count && a.accent == b.accent && a.tint == b.tint;
    };
    const auto update = [&](qsizetype from, qsizetype to, qsizetype shift) {
        for (qsizetype i = from; i < to; ++i) {
            const bool shown = sameShown(m_rows[i], rows[i + shift]);
            // Compared before this move, which empties the new row, and announced after it, so
            // that a view reading the row on the signal gets the new values.
            m_rows[i] = std::move(rows[i + shift]);
            if (!shown)
                emit dataChanged(index(int(i)), index(int(i)));
        }
    };
    // Both runs are updated before anything is removed or inserted, so the row numbers in the
    // signals are still the old ones. The shift leads from an old place to the new one: in the
    // example D goes from 3 to 3 - 1 = 2.
    update(0, head, 0);
    update(before - tail, before, after - before);
    if (before - tail > head) {
        // Qt takes the last row inclusively, hence the - 1; the condition above rules out an empty
        // range.
        beginRemoveRows({}, int(head), int(before - tail - 1));
        m_rows.remove(head, before - tail - head);
        endRemoveRows();
    }
    if (after - tail > head) {
        beginInsertRows({}, int(head), int(after - tail - 1));
        // Blank rows make the room and are filled before endInsertRows(), when views start to read
        // them.
        m_rows.insert(head, after - tail - head, Row());
        for (qsizetype i = head; i < after - tail; ++i)
            m_rows[i] = std::move(rows[i]);
        endInsertRows();
    }
}

// Puts favourites first and then the groups in catalogue order. A closed group contributes its
// header alone, so opening or closing one changes a single run of rows for applyRows().
void MobileWorkspaceDrawer::appendMenu(QList<Row>& out) const
{
    // True until something has been listed, so that the topmost group header gets no divider.
    bool first = true;
    // Gives "1 link" but "3 links"; zero takes the plural too.
    const auto countText = [](qsizetype n, const char* one, const char* many) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    const auto link = [&](const NavigationPage& page, const Accent& accent, bool current, bool overview) {
        Row row;
        row.kind = QStringLiteral("link");
        row.key = page.url.toString();
        row.title = page.title;
        row.icon = pageIcon(page.icon);
        row.accent = accent.accent;
        row.tint = accent.tint;
        row.badge = page.badge.value_or(QString());
        row.current = current;
        row.overview = overview;
        row.page = page;
        return row;
    };
    const QList<NavigationPage>& favourites = m_catalogue->favourites();
    if (!favourites.isEmpty()) {
        const Accent accent = accentFor(QStringLiteral("favourites"), m_dark);
        Row group;
        group.kind = QStringLiteral("group");
        group.key = QStringLiteral("favourites");
        group.title = QStringLiteral("Favourites");
        group.icon = QStringLiteral("star_outline");
        group.accent = accent.accent;
        group.tint = accent.tint;
        group.count = countText(favourites.size(), "link", "links");
        group.expanded = m_expandedGroups.contains(group.key);
        out.append(group);
        first = false;
        if (group.expanded)
            for (const NavigationPage& page : favourites)
                out.append(link(page, accent, isPageActive(page), false));
    }
    for (const PackageGroup& group : groupedApps(*m_catalogue)) {
        const Accent accent = accentFor(group.accentKey, m_dark);
        if (group.name) {
            // Overview apps aren't counted unless the group has nothing else: one overview and
            // three others read "3 apps", a lone overview reads "1 app".
            const qsizetype plain = std::count_if(group.apps.begin(), group.apps.end(),
                                                  [](const NavigationApp* app) { return !app->isOverview; });
            Row header;
            header.kind = QStringLiteral("group");
            header.key = group.id;
            header.title = *group.name;
            header.accent = accent.accent;
            header.tint = accent.tint;
            header.count = countText(plain == 0 ? group.apps.size() : plain, "app", "apps");
            header.expanded = m_expandedGroups.contains(group.id);
            header.divider = !first;
            out.append(header);
            first = false;
            if (!header.expanded)
                continue;
        }
        // Also needed for the unnamed group, which adds no header but still has rows that the next
        // header must be divided from.
        first = false;
        for (const NavigationApp* app : group.apps)
            appendApp(out, *app, accent);
    }
}

void MobileWorkspaceDrawer::appendApp(QList<Row>& out, const NavigationApp& app, const Accent& accent) const
{
    const QList<const NavigationPage*> subpages = subpagesOf(app);
    const bool subActive =
        std::any_of(subpages.begin(), subpages.end(), [&](const NavigationPage* p) { return isPageActive(*p); });
    // An active subpage takes the highlight from its app, which is marked through `subActive`
    // instead.
    const bool current = !subActive && isAppActive(app);
    Row row;
    // An app without subpages is a plain link; one with subpages can be opened, and its row still
    // carries the landing page.
    row.kind = subpages.isEmpty() ? QStringLiteral("link") : QStringLiteral("app");
    row.key = app.id;
    row.title = app.name;
    row.icon = pageIcon(app.icon);
    row.accent = accent.accent;
    row.tint = accent.tint;
    row.current = current;
    row.subActive = subActive;
    row.overview = app.isOverview;
    row.expanded = !subpages.isEmpty() && m_expandedApps.contains(app.id);
    row.page = app.landingPage();
    // An app that has subpages shows no badge of its own; the subpage rows below carry theirs.
    row.badge = subpages.isEmpty() ? row.page->badge.value_or(QString()) : QString();
    out.append(row);
    if (!row.expanded)
        return;
    // The section of the previous page. A heading appears where the section changes, so pages in
    // sections A, A, none, A get one before the first and one before the last.
    std::optional<QString> section;
    for (const NavigationPage* page : subpages) {
        if (page->section && page->section != section) {
            Row heading;
            heading.kind = QStringLiteral("heading");
            heading.key = app.id + QLatin1Char('/') + *page->section;
            heading.title = *page->section;
            out.append(heading);
        }
        section = page->section;
        Row sub;
        sub.kind = QStringLiteral("subpage");
        sub.key = page->url.toString();
        sub.title = page->title;
        sub.icon = pageIcon(page->icon);
        sub.accent = accent.accent;
        sub.tint = accent.tint;
        sub.badge = page->badge.value_or(QString());
        sub.current = isPageActive(*page);
        sub.page = *page;
        out.append(sub);
    }
}

// Results are a flat list of links without groups, so what is open plays no part. matches()
// returns one candidate per URL, which makes the URL a unique key here.
void MobileWorkspaceDrawer::appendResults(QList<Row>& out) const
{
    if (!m_index)
        return;
    for (const SearchIndex::Candidate* c : m_index->matches(SearchIndex::terms(m_query))) {
        const Accent accent = accentFor(c->accentKey, m_dark);
        Row row;
        row.kind = QStringLiteral("link");
        row.key = c->key;
        row.title = c->page->title;
        row.caption = c->caption;
        row.icon = c->icon;
        row.accent = accent.accent;
        row.tint = accent.tint;
        row.badge = c->page->badge.value_or(QString());
        row.current = isPageActive(*c->page);
        // A copy, so the row stays valid after the index and its catalogue are replaced.
        row.page = *c->page;
        out.append(row);
    }
}

} // namespace vantorel
