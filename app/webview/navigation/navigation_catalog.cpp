/*
 * Turns the JSON navigation catalogue into checked apps and pages, and writes it back as JSON or
 * as a plain menu. fromJson sorts trouble into two kinds: a malformed document throws through
 * fail() and yields nothing, while an entry that is merely refused is dropped and the rest kept.
 * Page and app addresses pass through navigationPageUri, which answers with an absolute address or
 * nothing. Drops from apps and favourites clear the complete flag, and those from apps also record
 * the app's name, so a reader can tell a partial menu from a full one.
 */
#include "webview/navigation/navigation_catalog.h"

#include "core/validation.h"
#include "desktop/saved_tab_entry.h"

#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

namespace vantorel {

namespace {

constexpr qsizetype maxListEntries = 100;
constexpr qsizetype maxAppPages = 400;
// Summed over all apps, so it can bite before the per-app limit does: six apps of 400 pages make
// 2400 and pass, a seventh makes 2800 and fails.
constexpr qsizetype maxCataloguePages = 2500;
constexpr qsizetype maxAddressLength = 8192;

// Abandons the whole parse; for an entry that should only be left out, return nullopt instead.
[[noreturn]] void fail(const char* message)
{
    throw NavigationCatalogFormatError(message);
}

// A label: a string of at most `limit` characters as given, not blank, without control
// characters; kept trimmed.
QString labelText(const Json& value, qsizetype limit)
{
    const std::optional<QString> text = jsonString(value);
    // Checked before trimming, so surrounding spaces count: 199 letters and two spaces are 201
    // characters and fail a limit of 200.
    if (!text || text->size() > limit || validation::hasControlCharacter(*text))
        fail("Invalid navigation catalogue label.");
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        fail("Invalid navigation catalogue label.");
    return trimmed;
}

// A missing key is handed on as a null value, so it fails with the same error as a value of the
// wrong type.
QString requiredText(const Json& object, const char* key, qsizetype limit)
{
    const Json* value = jsonMember(object, key);
    return labelText(value ? *value : Json(), limit);
}

// Absent, null and "" all mean no value, but a string of spaces is not empty here and still throws
// in labelText.
std::optional<QString> optionalText(const Json& object, const char* key, qsizetype limit)
{
    const Json* value = jsonMember(object, key);
    if (!value || value->is_null() || (value->is_string() && value->get_ref<const std::string&>().empty()))
        return std::nullopt;
    return labelText(*value, limit);
}

// Only a real boolean counts; 1 or "true" reads as false.
bool isTrue(const Json& object, const char* key)
{
    const Json* value = jsonMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Locked, disabled, or a command rather than a page.
bool unavailable(const Json& object)
{
    if (isTrue(object, "locked") || isTrue(object, "disabled"))
        return true;
    // Any value but null counts, even false or an empty string.
    if (const Json* action = jsonMember(object, "action"); action && !action->is_null())
        return true;
    // A method that is not a string, or is not exactly upper-case "GET", makes the entry
    // unavailable; leaving the key out does not.
    if (const Json* method = jsonMember(object, "method"))
        return !method->is_string() || method->get_ref<const std::string&>() != "GET";
    return false;
}

// An empty list is fine, a missing one is an error. The result refers into the caller's document,
// which must outlive it.
const Json& listOf(const Json& object, const char* key, qsizetype limit)
{
    const Json* value = jsonMember(object, key);
    if (!value || !value->is_array() || qsizetype(value->size()) > limit)
        fail("Invalid navigation catalogue list.");
    return *value;
}

// Returns nullopt for a page to drop and throws for a malformed one. The title is checked first,
// so even a locked page needs a valid one; icon, section and badge are read only once the page is
// accepted, so a bad badge on a dropped page does no harm.
std::optional<NavigationPage> readPage(const Json& value, const QUrl& origin)
{
    if (!value.is_object())
        fail("Invalid navigation catalogue entry.");
    NavigationPage page;
    page.title = requiredText(value, "title", 300);
    const Json* url = jsonMember(value, "url");
    const std::optional<QUrl> address = navigationPageUri(url ? *url : Json(), origin);
    if (!address || unavailable(value))
        return std::nullopt;
    page.url = *address;
    page.icon = optionalText(value, "icon", 200).value_or(QString());
    page.section = optionalText(value, "section", 300);
    page.badge = optionalText(value, "badge", 40);
    page.active = isTrue(value, "active");
    return page;
}

void addOnce(QStringList& list, const QString& text)
{
    if (!list.contains(text))
        list.append(text);
}

// Compares whole addresses, so "/tasks" and "/tasks/" count as two pages.
bool hasUrl(const QList<NavigationPage>& pages, const QUrl& url)
{
    return std::any_of(pages.begin(), pages.end(), [&](const NavigationPage& page) { return page.url == url; });
}

Json optionalJson(const std::optional<QString>& text)
{
    return text ? jsonText(*text) : Json();
}

// Server-rendered administration pages that the path rules would otherwise refuse.
bool isExemptPath(const QString& path)
{
    return path == QLatin1String("/api/docs/") || path == QLatin1String("/kiosk/screens/")
        || path == QLatin1String("/safety/actions/");
}

} // namespace

Json NavigationPage::toJson() const
{
    Json json{
        {"title", jsonText(title)}, {"url", jsonText(url.toString(QUrl::FullyEncoded))}, {"icon", jsonText(icon)}};
    if (section)
        json["section"] = jsonText(*section);
    if (badge)
        json["badge"] = jsonText(*badge);
    if (active)
        json["active"] = true;
    return json;
}

// The app's own address as a page, with its group as the section. It is active only if the app is
// current and no page at another address is: with an active sub-page the highlight belongs there,
// while an active page at the app's own address does not take it away. The initialiser is
// positional and must follow the field order of NavigationPage.
NavigationPage NavigationApp::landingPage() const
{
    const bool otherPageActive = std::any_of(
        pages.begin(), pages.end(), [&](const NavigationPage& page) { return page.active && page.url != url; });
    return NavigationPage{name, url, icon, group, std::nullopt, isCurrent && !otherPageActive};
}

Json NavigationApp::toJson() const
{
    Json list = Json::array();
    for (const NavigationPage& page : pages)
        list.push_back(page.toJson());
    Json json{{"id", jsonText(id)},
              {"name", jsonText(name)},
              {"icon", jsonText(icon)},
              {"url", jsonText(url.toString(QUrl::FullyEncoded))},
              {"pages", std::move(list)}};
    // Optional keys are left out rather than written as null or false; fromJson reads both forms
    // alike.
    if (group)
        json["group"] = optionalJson(group);
    if (groupKey)
        json["groupKey"] = optionalJson(groupKey);
    if (isOverview)
        json["isOverview"] = true;
    if (isCurrent)
        json["isCurrent"] = true;
    return json;
}

// Any failed app forces the catalogue to be incomplete, whatever the caller passed. That test
// reads the failedApps parameter, so m_complete must be declared, and thus initialised, before
// m_failedApps moves the list away.
NavigationCatalog::NavigationCatalog(QList<NavigationApp> apps, QList<NavigationPage> favourites,
                                     std::optional<NavigationPage> allApps, bool complete, QStringList failedApps)
    : m_apps(std::move(apps))
    , m_favourites(std::move(favourites))
    , m_allApps(std::move(allApps))
    , m_complete(complete && failedApps.isEmpty())
    , m_failedApps(std::move(failedApps))
{ }

NavigationCatalog NavigationCatalog::fromJson(const Json& document, const QUrl& origin)
{
    if (!document.is_object())
        fail("Invalid navigation catalogue entry.");
    const Json* version = jsonMember(document, "version");
    const Json* completeValue = jsonMember(document, "complete");
    // Compared as a double, so 1 and 1.0 are both accepted.
    if (!version || !version->is_number() || version->get<double>() != 1.0 || !completeValue
        || !completeValue->is_boolean())
        fail("Unsupported navigation catalogue.");
    const Json& appList = listOf(document, "apps", maxListEntries);
    const Json& favouriteList = listOf(document, "favourites", maxListEntries);
    const Json& failedList = listOf(document, "failedApps", maxListEntries);

    QStringList failed;
    for (const Json& entry : failedList)
        addOnce(failed, labelText(entry, 200));
    bool complete = completeValue->get<bool>();

    QList<NavigationApp> apps;
    QSet<QString> seenIds;
    qsizetype pageTotal = 0;
    for (const Json& entry : appList) {
        if (!entry.is_object())
            fail("Invalid navigation catalogue entry.");
        NavigationApp app;
        app.id = requiredText(entry, "id", 200);
        app.name = requiredText(entry, "name", 200);
        // Ids are claimed before the address is checked, so an app repeating the id of a dropped
        // one still fails the document.
        if (seenIds.contains(app.id))
            fail("Duplicate navigation application.");
        seenIds.insert(app.id);
        const Json& pageList = listOf(entry, "pages", maxAppPages);
        // Dropped apps count too: the limit is on what the document carries.
        pageTotal += qsizetype(pageList.size());
        if (pageTotal > maxCataloguePages)
            fail("Navigation catalogue is too large.");
        const Json* url = jsonMember(entry, "url");
        const std::optional<QUrl> address = navigationPageUri(url ? *url : Json(), origin);
        // The app is dropped before its pages and optional texts are read, so errors in those go
        // unnoticed.
        if (!address || unavailable(entry)) {
            addOnce(failed, app.name);
            complete = false;
            continue;
        }
        app.url = *address;
        for (const Json& value : pageList) {
            const std::optional<NavigationPage> page = readPage(value, origin);
            // The app stays in the menu with its remaining pages, yet is also listed as failed. A
            // repeated address is no failure: the first page wins and the flag is untouched.
            if (!page) {
                addOnce(failed, app.name);
                complete = false;
            } else if (!hasUrl(app.pages, page->url)) {
                app.pages.append(*page);
            }
        }
        app.icon = optionalText(entry, "icon", 200).value_or(QString());
        app.group = optionalText(entry, "group", 200);
        app.groupKey = optionalText(entry, "groupKey", 80);
        app.isOverview = isTrue(entry, "isOverview");
        app.isCurrent = isTrue(entry, "isCurrent");
        apps.append(std::move(app));
    }

    // A refused favourite belongs to no app here, so it only clears the flag and adds no failed
    // name.
    QList<NavigationPage> favourites;
    for (const Json& value : favouriteList) {
        const std::optional<NavigationPage> page = readPage(value, origin);
        if (!page)
            complete = false;
        else if (!hasUrl(favourites, page->url))
            favourites.append(*page);
    }

    // A refused entry simply leaves allApps empty without marking the catalogue incomplete; a
    // malformed one still throws.
    std::optional<NavigationPage> allApps;
    if (const Json* value = jsonMember(document, "allApps"); value && !value->is_null())
        allApps = readPage(*value, origin);

    return NavigationCatalog(std::move(apps), std::move(favourites), std::move(allApps), complete, std::move(failed));
}

Json NavigationCatalog::toJson() const
{
    Json apps = Json::array();
    for (const NavigationApp& app : m_apps)
        apps.push_back(app.toJson());
    Json favourites = Json::array();
    for (const NavigationPage& page : m_favourites)
        favourites.push_back(page.toJson());
    Json failed = Json::array();
    for (const QString& name : m_failedApps)
        failed.push_back(jsonText(name));
    Json json{{"version", 1},
              {"complete", m_complete},
              {"apps", std::move(apps)},
              {"favourites", std::move(favourites)},
              {"failedApps", std::move(failed)}};
    if (m_allApps)
        json["allApps"] = m_allApps->toJson();
    return json;
}

// Copies in order of precedence, duplicates included: a page that is both a favourite and in an
// app appears twice, the favourite first, so a search that stops at the first match finds that
// one.
QList<NavigationPage> NavigationCatalog::pagesInLookupOrder() const
{
    QList<NavigationPage> pages;
    if (m_allApps)
        pages.append(*m_allApps);
    pages.append(m_favourites);
    for (const NavigationApp& app : m_apps) {
        pages.append(app.landingPage());
        pages.append(app.pages);
    }
    return pages;
}

// Carries only names, titles and addresses as text; favourites, the all-apps page and the failure
// state are left out.
QVariantList navigationMenuForHome(const NavigationCatalog& catalogue)
{
    QVariantList apps;
    for (const NavigationApp& app : catalogue.apps()) {
        QVariantList pages;
        for (const NavigationPage& page : app.pages)
            pages.append(QVariantMap{{QStringLiteral("title"), page.title},
                                     {QStringLiteral("url"), page.url.toString(QUrl::FullyEncoded)}});
        apps.append(QVariantMap{{QStringLiteral("name"), app.name},
                                {QStringLiteral("url"), app.url.toString(QUrl::FullyEncoded)},
                                {QStringLiteral("pages"), pages}});
    }
    return apps;
}

// A missing or non-text address gives nullopt instead of throwing, so the caller drops the entry
// and keeps the catalogue.
std::optional<QUrl> navigationPageUri(const Json& raw, const QUrl& origin)
{
    if (!raw.is_string())
        return std::nullopt;
    return navigationPageUri(jsonQString(raw.get_ref<const std::string&>()), origin);
}

std::optional<QUrl> navigationPageUri(const QString& raw, const QUrl& origin)
{
    // Backslash, control characters, space and DEL are refused before QUrl parses the text.
    static const QRegularExpression refusedCharacter(QStringLiteral("[\\\\\\x00-\\x20\\x7f]"));
    if (raw.isEmpty() || raw.size() > maxAddressLength || refusedCharacter.match(raw).hasMatch())
        return std::nullopt;
    // A leading "//" would replace the host of the origin when resolved.
    if (raw.startsWith(QLatin1String("//")) || raw.contains(QLatin1Char('#')))
        return std::nullopt;
    const QUrl reference(raw, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    const QUrl resolved = origin.resolved(reference);
    if (!resolved.isValid())
        return std::nullopt;

    // The checks run on a copy. For an exempt path the copy gets a neutral path, otherwise
    // "/safety/actions/" would be refused below for its "actions" segment; the query stays. The
    // match is exact, so "/api/docs/x" gets no exemption.
    QUrl candidate = resolved;
    if (isExemptPath(resolved.path()))
        candidate.setPath(QStringLiteral("/navigation-page"));
    if (!savedTabUrlIsAllowed(candidate, origin))
        return std::nullopt;

    // A segment that names a command, a session or a change of the menu itself; "\z" so that
    // no line feed at the end slips past.
    static const QRegularExpression commandSegment(QStringLiteral(
        "(?:^|/)(?:actions?|sessions?|exchange|locked|nav[_-]?layout|(?:set|change|toggle)[_-]?(?:layout|navigation)"
        "|(?:delete|remove|save|update|unlock|lock)(?:[-_][^/]*)?)(?:/|\\z)"));
    // Tested on the decoded path, so an escaped letter does not hide a word. "/tasks/delete-all"
    // is refused, "/tasks/deleted" is not, as only "-" or "_" may continue the word. A path that
    // cannot be decoded is refused too.
    const std::optional<QString> path = validation::repeatedlyDecodedLowerCase(candidate.path(QUrl::FullyEncoded));
    if (!path || commandSegment.match(*path).hasMatch())
        return std::nullopt;

    static const QRegularExpression commandName = validation::wholeStringPattern(QStringLiteral(
        "action|method|command|operation|navlayout|navigationlayout|layout|locked|logout|login|delete|remove"));
    static const QRegularExpression notLetterOrDigit(QStringLiteral("[^a-z0-9]"));
    if (resolved.hasQuery()) {
        for (const QString& piece : resolved.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            // Without "=" indexOf gives -1 and left(-1) returns the whole piece, so a bare
            // "logout" is checked as a name. Values are not looked at.
            const QString encodedName = piece.left(piece.indexOf(QLatin1Char('=')));
            // One decoding as a query is read, then up to four more.
            std::optional<QString> name = validation::repeatedlyDecodedLowerCase(encodedName, 5);
            if (!name)
                return std::nullopt;
            // Dropping punctuation makes spellings equal: "_method" becomes "method" and
            // "nav-layout" becomes "navlayout", both refused, while "layout_id" becomes "layoutid"
            // and passes.
            name->remove(notLetterOrDigit);
            if (commandName.match(*name).hasMatch())
                return std::nullopt;
        }
    }
    // Returns the resolved address, not the copy, so an exempt page keeps its real path.
    return resolved;
}

} // namespace vantorel
