#include "core/clock.h"
#include "core/html/html_document.h"
#include "core/serial_chain.h"
#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_api_private.h"
#include "live_map/client/page_text.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

QCoro::Task<LiveMapBootstrap> refusedSelection()
{
    throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
    co_return {};
}

} // namespace

QCoro::Task<LiveMapBootstrap> LiveMapApi::bootstrap(RequestContext context, bool force)
{
    const auto life = m_life;
    auto read = readSession();
    const QString session = co_await read;
    if (force) {
        invalidateBootstrap();
    } else {
        // Copies: QCoro moves from an lvalue handed to co_return.
        if (m_bootstrapCache)
            co_return LiveMapBootstrap(*m_bootstrapCache);
        if (const std::shared_ptr<PendingBootstrap> pending = m_bootstrapInFlight) {
            OneShot<> finished = pending->done;
            co_await finished;
            if (pending->error)
                std::rethrow_exception(pending->error);
            co_return LiveMapBootstrap(*pending->result);
        }
    }
    auto pending = std::make_shared<PendingBootstrap>();
    m_bootstrapInFlight = pending;
    const Generation::Token generation = m_bootstrapGeneration.current();
    try {
        auto load = loadBootstrap(context, session);
        LiveMapBootstrap result = co_await load;
        ensureAlive(life);
        // A load that an invalidation overtook is returned to its caller but never cached.
        if (currentSession() == session && generation.isCurrent() && !life->closed)
            m_bootstrapCache = result;
        if (m_bootstrapInFlight == pending)
            m_bootstrapInFlight.reset();
        pending->result = result;
        pending->done.set();
        co_return result;
    } catch (...) {
        if (!life->destroyed && m_bootstrapInFlight == pending)
            m_bootstrapInFlight.reset();
        pending->error = std::current_exception();
        pending->done.set();
        throw;
    }
}

QCoro::Task<LiveMapBootstrap> LiveMapApi::loadBootstrap(RequestContext context, QString session)
{
    const auto life = m_life;
    RequestOptions pageOptions;
    pageOptions.html = true;
    pageOptions.session = session;
    pageOptions.maxBodyBytes = live_map_reply_bounds::page;
    pageOptions.tooLargeText = live_map_text::noMapConfiguration;
    auto pageRequest = request(context, "GET", QStringLiteral("/map/"), pageOptions);
    const Reply page = co_await pageRequest;
    ensureAlive(life);
    const QString html = page_text::decodeDeclared(page.body, page.header("content-type").value_or(QByteArray()));
    const HtmlDocument document = page_text::parsePage(html);
    const map_page::MapScope scope = map_page::readMapScope(document, m_origin);
    const WebMapStatsDescriptors stats = webMapStatsDescriptors(document);

    std::optional<QString> csrf =
        map_page::csrfFromSetCookie(page.header("set-cookie").value_or(QByteArray()),
                                    m_origin.resolved(QUrl(QStringLiteral("/map/"))), m_clock->nowMs());
    if (!csrf)
        csrf = map_page::csrfFromForm(html);
    if (!csrf || csrf->isEmpty())
        throw LiveMapException(live_map_text::noAuthenticatedRequests.toString());

    std::optional<QString> mapboxToken = map_page::mapboxToken(html);
    std::optional<QString> googleKey = map_page::googleMapsKeyFromScripts(html);
    if (!mapboxToken) {
        for (const QString& src : map_page::scriptSources(html)) {
            const QUrl parsed(src, QUrl::StrictMode);
            if (!parsed.isValid())
                throw LiveMapFormatError(QStringLiteral("A script address of the map page does not parse."));
            const QUrl resolved = m_origin.resolved(parsed);
            if (resolved.scheme() != u"http" && resolved.scheme() != u"https")
                throw std::logic_error("A script of the map page is not on the web");
            if (!sameOrigin(resolved) || resolved.path() != map_page::mapScriptPath)
                continue;
            RequestOptions scriptOptions;
            scriptOptions.html = true;
            scriptOptions.session = session;
            scriptOptions.maxBodyBytes = live_map_reply_bounds::page;
            scriptOptions.tooLargeText = live_map_text::noMapConfiguration;
            auto scriptRequest = request(context, "GET", resolved.toString(QUrl::FullyEncoded), scriptOptions);
            const Reply script = co_await scriptRequest;
            ensureAlive(life);
            const QString text =
                page_text::decodeDeclared(script.body, script.header("content-type").value_or(QByteArray()));
            mapboxToken = map_page::mapboxToken(text);
            if (!googleKey)
                googleKey = map_page::googleApiKeyAssignment(text);
            if (mapboxToken)
                break;
        }
    }
    if (!mapboxToken)
        throw LiveMapException(live_map_text::noMapConfiguration.toString());

    LiveMapBootstrap result;
    result.mapboxToken = *mapboxToken;
    result.csrf = *csrf;
    result.googleMapsKey = googleKey;
    result.isSuperuser = scope.isSuperuser;
    result.clients = scope.clients;
    result.selectedClientId = scope.selectedClientId;
    result.expressAllClients = false;
    result.statsTiles = stats.tiles;
    result.statsBuckets = stats.buckets;
    co_return result;
}

QCoro::Task<LiveMapBootstrap> LiveMapApi::selectClient(RequestContext context, QString clientId)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
    if (!pattern.match(clientId).hasMatch())
        throw LiveMapArgumentError(QStringLiteral("clientId"), live_map_text::invalidClientId.toString());
    const std::optional<QString> expected = currentSession();
    // Selections of one client instance never overlap; every instance has its own queue.
    static SerialChain selections;
    const auto life = m_life;
    auto turn = selections.run(QString::number(m_instanceKey), [this, life, context, clientId, expected]() {
        return life->destroyed ? refusedSelection() : selectClientStep(context, clientId, expected);
    });
    co_return co_await turn;
}

QCoro::Task<LiveMapBootstrap> LiveMapApi::selectClientStep(RequestContext context, QString clientId,
                                                           std::optional<QString> expectedSession)
{
    const auto life = m_life;
    auto firstRead = readSession();
    const QString first = co_await firstRead;
    const QString reference = expectedSession.value_or(first);
    const LiveMapException sessionChanged(live_map_text::sessionChangedReopen.toString(), {.needsSignIn = true});
    if (first != reference)
        throw sessionChanged;
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    if (!current.isSuperuser || !current.hasClient(clientId))
        throw LiveMapException(live_map_text::clientNotAvailable.toString(), 403);
    auto beforePost = readSession();
    const QString beforePostSession = co_await beforePost;
    if (beforePostSession != reference)
        throw sessionChanged;

    RequestOptions options;
    options.html = true;
    options.form = QueryItems{{QStringLiteral("client"), clientId}};
    options.csrf = current.csrf;
    options.session = reference;
    options.allowClientSelectionRedirect = true;
    options.maxBodyBytes = live_map_reply_bounds::small;
    options.tooLargeText = live_map_text::selectionNotConfirmed;
    auto post = request(context, "POST", QStringLiteral("/telematics/set-client/"), options);
    const Reply reply = co_await post;
    ensureAlive(life);
    if (reply.statusCode != 302)
        throw LiveMapException(live_map_text::selectionNotConfirmed.toString());
    auto afterPost = readSession();
    const QString afterPostSession = co_await afterPost;
    if (afterPostSession != reference)
        throw sessionChanged;
    auto reload = bootstrap(context, true);
    const LiveMapBootstrap confirmed = co_await reload;
    auto afterReload = readSession();
    const QString afterReloadSession = co_await afterReload;
    if (afterReloadSession != reference)
        throw sessionChanged;
    if (confirmed.isSuperuser && confirmed.selectedClientId == clientId)
        co_return confirmed;
    throw LiveMapException(live_map_text::selectionNotConfirmedChooseAgain.toString());
}

} // namespace vantorel
