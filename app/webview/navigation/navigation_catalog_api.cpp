/*
 * Fetches the platform's apps page over one shared transport, hands its HTML to the menu rules,
 * then lets a few coroutines fill in the lazy menus those rules queued. The workers share a job
 * index, the parsed apps and a list of failed names, so a menu that fails costs its app some pages
 * and not the whole load. After the last worker the session is verified once more and the page
 * total is counted again. The result is written as a version-1 document and passed through
 * NavigationCatalog::fromJson, which applies the catalogue's own checks.
 */
#include "webview/navigation/navigation_catalog_api.h"

#include "config.h"
#include "core/validation.h"

#include <QRegularExpression>

#include <memory>
#include <vector>

namespace vantorel {

namespace {

using navigation_menu::Mode;
using navigation_menu::Page;

[[noreturn]] void failReply(const char* sentence)
{
    throw NavigationCatalogApiException(QString::fromLatin1(sentence));
}

// Hands the status over with the sentence, because load() looks for 404 to choose its second
// address.
[[noreturn]] void failWithStatus(int status)
{
    throw NavigationCatalogApiException(QStringLiteral("Menu request failed (%1).").arg(status), status);
}

// The transport's failures in the reader's sentences; a time-out or a broken connection stays
// the transport's own.
[[noreturn]] void raise(const TransportFailure& failure)
{
    using Kind = TransportFailure::Kind;
    // An expired session is reported like a plain status, from the reply the failure carries. The
    // kinds that break out of the switch reach the rethrow below with their type unchanged.
    switch (failure.kind()) {
    case Kind::noSession:
    case Kind::invalidSession:
        failReply("Sign in to load your navigation menu.");
    case Kind::sessionChanged:
        failReply("Your account changed.");
    case Kind::tooLarge:
        failReply("Menu response is too large.");
    case Kind::sessionExpired:
    case Kind::status:
        failWithStatus(failure.reply().statusCode);
    case Kind::closed:
    case Kind::cancelled:
    case Kind::timedOut:
    case Kind::noConnection:
    case Kind::couldNotConnect:
        break;
    }
    throw failure;
}

// Closes the load's transport on every way out.
struct ClosingTransport
{
    // The destructor body runs before this member is destroyed, so the transport still exists when
    // it is closed.
    std::unique_ptr<PlatformTransport> transport;
    ~ClosingTransport() { transport->close(); }
};

} // namespace

NavigationCatalogApi::NavigationCatalogApi(QUrl origin, PlatformTransport::SessionReader sessionCookie, Clock& clock,
                                           QNetworkAccessManager* network)
    : m_origin(std::move(origin))
    , m_sessionCookie(std::move(sessionCookie))
    , m_clock(&clock)
    , m_network(network)
{ }

// The coroutine keeps `transport` by reference, so the caller must hold it until the task has
// finished; the other arguments are owned by the coroutine.
QCoro::Task<std::pair<QString, QByteArray>> NavigationCatalogApi::get(PlatformTransport& transport, QUrl url,
                                                                      QByteArray accept, qint64 maxBytes,
                                                                      QString cookie, bool ajax)
{
    PlatformTransport::Request request;
    request.url = std::move(url);
    request.accept = std::move(accept);
    request.session = std::move(cookie);
    request.noStore = true;
    if (ajax)
        request.headers.append(std::pair<QByteArray, QByteArray>("X-Requested-With", "XMLHttpRequest"));
    request.headTimeout = timeout;
    request.bodyTimeout = timeout;
    request.maxBodyBytes = maxBytes;
    request.piecewise = true;
    TransportReply reply;
    try {
        auto sending = transport.send(RequestContext(), std::move(request));
        reply = co_await sending;
    } catch (const TransportFailure& failure) {
        // raise() does not return, so the code after the handler runs with a reply that was really
        // received.
        raise(failure);
    }
    // Other success codes and redirects fail too: a 302 becomes "Menu request failed (302)."
    if (reply.statusCode != 200)
        failWithStatus(reply.statusCode);
    co_return std::pair{QString::fromUtf8(reply.body), reply.header("content-type").value_or(QByteArray())};
}

// Fetches one app's menu and turns its HTML fragment into pages. Each broken expectation throws,
// and the worker in load() then records the app as failed.
QCoro::Task<QList<Page>> NavigationCatalogApi::loadLazyMenu(PlatformTransport& transport, QUrl url, QString cookie)
{
    auto getting = get(transport, url, "application/json", maxMenuBytes, std::move(cookie), true);
    const auto [body, contentType] = co_await getting;
    // Accepts "application/json; charset=utf-8" and "application/problem+json", but not
    // "text/json" or "application/jsonp", since a semicolon or the end must follow the type.
    static const QRegularExpression jsonType(QStringLiteral("\\Aapplication/(?:json|[a-z0-9.+-]+\\+json)(?:\\s*;|\\z)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (!jsonType.match(QString::fromLatin1(contentType)).hasMatch())
        failReply("Invalid menu content type.");
    const Json reply = decodeJson(body.toUtf8());
    if (!reply.is_object())
        failReply("Invalid menu JSON.");
    // The count is required and must be a whole number from 0 to 2000; it serves below to tell an
    // empty menu from markup that is not understood.
    const Json* countValue = jsonMember(reply, "count");
    const std::optional<qint64> count = countValue ? jsonInt64(*countValue) : std::nullopt;
    if (!count || *count < 0 || *count > 2000)
        failReply("Invalid menu page count.");

    const Json* mobile = jsonMember(reply, "mobile");
    const Json* rail = jsonMember(reply, "rail");
    const bool mobileText = mobile && mobile->is_string();
    const bool railText = rail && rail->is_string();
    Mode mode = Mode::switcher;
    const Json* chosen = jsonMember(reply, "switcher");
    // The mobile text wins unless it is empty while a rail text exists. With mobile "" and rail
    // "<li>…" the rail is read; with mobile "" and no rail the empty mobile text stands, and the
    // switcher is consulted when neither is a string.
    if (mobileText && (!mobile->get_ref<const std::string&>().empty() || !railText)) {
        mode = Mode::mobile;
        chosen = mobile;
    } else if (railText) {
        mode = Mode::rail;
        chosen = rail;
    }
    const std::optional<QString> fragment = chosen ? jsonString(*chosen) : std::nullopt;
    if (!fragment || fragment->size() > 262144)
        failReply("Invalid menu fragment.");

    std::optional<HtmlDocument> document;
    try {
        // The fragment is a run of rows without a common parent, so it gets a list around it whose
        // id finds the root again.
        document.emplace(QStringLiteral("<ul id=\"vantorel-catalog-fragment\">") + *fragment + QStringLiteral("</ul>"));
    } catch (const HtmlRefused&) {
        failReply("Unsafe menu fragment.");
    }
    const HtmlElement root = document->elementById(u"vantorel-catalog-fragment");
    if (!root || root.select(u"*").size() > 6000 || root.selectFirst(u"script, iframe, form, base"))
        failReply("Unsafe menu fragment.");
    // Relative links resolve against the menu's own address, not against the apps page.
    QList<Page> pages = navigation_menu::pagesFrom(root, mode, m_origin, url);
    // Rows are tested for links, not for accepted pages. A menu of 3 locked entries therefore
    // gives an empty list without failing, while 3 announced pages and no link of the expected
    // kind is an error.
    if (*count >= 1) {
        const QStringView link = mode == Mode::mobile ? u"a.vn-mob__sublink"
            : mode == Mode::rail                      ? u"a.vn-sb__link"
                                                      : u"a";
        const QList<HtmlElement> rows = root.children();
        if (std::none_of(rows.begin(), rows.end(),
                         [&](const HtmlElement& row) { return bool(navigation_menu::direct(row, link)); }))
            failReply("Unrecognised menu fragment.");
    }
    co_return pages;
}

QCoro::Task<NavigationCatalog> NavigationCatalogApi::load()
{
    if (!VantorelConfig::isAllowedPlatformOrigin(m_origin) || m_origin.host().isEmpty()
        || !m_origin.userInfo().isEmpty())
        failReply("Platform address is invalid.");
    auto reading = m_sessionCookie();
    const std::optional<QString> cookie = co_await reading;
    if (!cookie || cookie->isEmpty())
        failReply("Sign in to load your navigation menu.");

    // Declared before the workers, and so destroyed after them: their coroutines hold a reference
    // to this transport.
    ClosingTransport closing{std::make_unique<PlatformTransport>(m_origin, m_sessionCookie, *m_clock, m_network)};
    PlatformTransport& transport = *closing.transport;

    // Each request checks the session again after it; a change fails it as "Your account changed.".
    QUrl pageUrl = m_origin.resolved(QUrl(QStringLiteral("/apps/")));
    QString html;
    bool notFound = false;
    try {
        auto getting = get(transport, pageUrl, "text/html,application/xhtml+xml", maxPageBytes, *cookie, false);
        html = (co_await getting).first;
    } catch (const NavigationCatalogApiException& error) {
        if (error.statusCode() != 404)
            throw;
        // A coroutine may not await inside a catch handler, so the handler sets a flag and the
        // second request is made after it.
        notFound = true;
    }
    if (notFound) {
        // `pageUrl` is replaced as well, because the parser resolves the page's relative links
        // against it.
        pageUrl = m_origin.resolved(QUrl(QStringLiteral("/")));
        auto getting = get(transport, pageUrl, "text/html,application/xhtml+xml", maxPageBytes, *cookie, false);
        html = (co_await getting).first;
    }
    navigation_menu::ParsedDocument parsed = navigation_menu::parseDocument(html, m_origin, pageUrl);

    QStringList failed;
    // Shared by all workers. No await lies between the bounds check and the increment, so
    // interleaved workers do not take the same job twice.
    qsizetype next = 0;
    // The captures live in this lambda object, not in the coroutines it starts, so it has to
    // outlive the tasks in `running`.
    const auto worker = [&]() -> QCoro::Task<> {
        while (next < parsed.jobs.size()) {
            const navigation_menu::Job job = parsed.jobs.at(next++);
            try {
                auto loading = loadLazyMenu(transport, job.url, *cookie);
                const QList<Page> pages = co_await loading;
                // applyMenu() replaces the app's pages as its last step, so a failure before that
                // leaves them as they were.
                navigation_menu::applyMenu(*job.app, pages);
            } catch (const std::exception&) {
                // The app keeps the pages the page gave.
                if (!failed.contains(job.app->name))
                    failed.append(job.app->name);
            }
        }
    };
    // The workers start at once and run interleaved; waiting for each in turn waits for all.
    std::vector<QCoro::Task<>> running;
    // Starts no more workers than there are jobs: 2 jobs start 2, and none start when the page
    // queued no menu.
    for (qsizetype i = 0; i < std::min<qsizetype>(workers, parsed.jobs.size()); ++i)
        running.push_back(worker());
    for (QCoro::Task<>& task : running)
        co_await task;

    try {
        // The workers swallow their errors, a changed account among them, so the session is
        // checked here where a failure still ends the load.
        auto checking = transport.verifySession(*cookie, TransportFailure::Stage::recheck);
        co_await checking;
    } catch (const TransportFailure& failure) {
        raise(failure);
    }
    // parseDocument() counted before the lazy menus were merged in, and they can have pushed the
    // sum over the limit since.
    qsizetype total = 0;
    for (const std::shared_ptr<navigation_menu::App>& app : parsed.apps)
        total += app->pages.size();
    if (total > navigation_menu::maxPages)
        failReply("Navigation catalog exceeds the page limit.");

    Json apps = Json::array();
    for (const std::shared_ptr<navigation_menu::App>& app : parsed.apps)
        apps.push_back(app->toJson());
    Json favourites = Json::array();
    for (const Page& page : parsed.favourites)
        favourites.push_back(page.toJson());
    Json failedApps = Json::array();
    for (const QString& name : failed)
        failedApps.push_back(jsonText(name));
    // One failed menu is enough to write `complete` as false.
    Json document{{"version", 1},
                  {"apps", std::move(apps)},
                  {"favourites", std::move(favourites)},
                  {"complete", failed.isEmpty()},
                  {"failedApps", std::move(failedApps)}};
    if (parsed.allApps)
        document["allApps"] = parsed.allApps->toJson();
    co_return NavigationCatalog::fromJson(document, m_origin);
}

} // namespace vantorel
