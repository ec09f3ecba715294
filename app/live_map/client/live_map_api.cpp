#include "live_map/client/live_map_api.h"

#include "live_map/client/live_map_api_private.h"

#include "config.h"
#include "core/clock.h"
#include "core/validation.h"
#include "live_map/client/http_exchange.h"
#include "live_map/client/page_text.h"
#include "live_map/client/single_shot_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <atomic>

namespace vantorel {

namespace {

constexpr std::chrono::seconds headTimeout{30};
constexpr std::chrono::seconds bodyTimeout{30};

std::atomic<quint64> nextInstanceKey{1};

int defaultPort(const QString& scheme)
{
    if (scheme == u"https" || scheme == u"wss")
        return 443;
    if (scheme == u"http" || scheme == u"ws")
        return 80;
    return -1;
}

int portOf(const QUrl& url)
{
    return url.port(defaultPort(url.scheme()));
}

QByteArray encodeFields(const LiveMapApi::QueryItems& items)
{
    QByteArray encoded;
    for (const auto& [name, value] : items) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

std::optional<QUrl> parseLocation(const std::optional<QByteArray>& location)
{
    if (!location)
        return std::nullopt;
    const QUrl url(QString::fromUtf8(*location), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool isAllClientsPath(const QString& path)
{
    static const QSet<QString> paths{
        QStringLiteral("/map-view/last-location/"),
        QStringLiteral("/map-view/all-other-data/"),
        QStringLiteral("/map-view/native-context/"),
        QStringLiteral("/map-view/native-stats/"),
        QStringLiteral("/map-view/stats/tile/"),
        QStringLiteral("/map-view/stats/bucket-ids/"),
        QStringLiteral("/map-view/beacons/"),
        QStringLiteral("/api/geo-fences-map/"),
        QStringLiteral("/scheduling/deliveries/map-data/"),
        QStringLiteral("/scheduling/deliveries/sites-data/"),
    };
    return paths.contains(path);
}

bool isMapClientPath(const QString& path)
{
    static const QSet<QString> paths{
        QStringLiteral("/map-view/last-location/"),          QStringLiteral("/map-view/trips/"),
        QStringLiteral("/map-view/trips-export/"),           QStringLiteral("/map-view/beacons/"),
        QStringLiteral("/beacons/onboarding/enroll/"),       QStringLiteral("/beacons/onboarding/options/"),
        QStringLiteral("/map-view/beacon-history/"),         QStringLiteral("/map-view/beacon-discoveries/"),
        QStringLiteral("/map-view/native-context/"),         QStringLiteral("/map-view/native-analysis/"),
        QStringLiteral("/map-view/native-stats/"),           QStringLiteral("/map-view/native-asset-activity/"),
        QStringLiteral("/map-view/native-dashcam/"),         QStringLiteral("/map-view/native-dashcam/request/"),
        QStringLiteral("/map-view/native-prestart/"),        QStringLiteral("/map-view/native-asset-insights/"),
        QStringLiteral("/map-view/native-watchlist-facts/"), QStringLiteral("/map-view/all-other-data/"),
        QStringLiteral("/map-view/records-since/"),
    };
    static const QRegularExpression prestart(
        QStringLiteral("^/map-view/native-prestart/[1-9]\\d*/(?:photos/[1-9]\\d*|signature)/$"));
    static const QRegularExpression dashcam(QStringLiteral("^/map-view/native-dashcam/media/[1-9]\\d*/$"));
    return paths.contains(path) || prestart.match(path).hasMatch() || dashcam.match(path).hasMatch();
}

bool isMapClientId(const QString& id)
{
    // Anchored at the very end: "$" alone would let a trailing line feed into the header.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9]\\d*")));
    return pattern.match(id).hasMatch();
}

LiveMapException cancelledFailure()
{
    return LiveMapException(live_map_text::requestCancelled.toString(), {.cancelled = true});
}

LiveMapException connectionFailure(QStringView sentence)
{
    return LiveMapException(sentence.toString(), {.connectionFailure = true});
}

void checkCsrf(const QString& csrf)
{
    if (!validation::isCsrfToken(csrf))
        throw LiveMapArgumentError(QStringLiteral("csrf"), live_map_text::invalidCsrfToken.toString());
}

} // namespace

QNetworkRequest platformRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(VantorelConfig::sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No cookie jar: the Cookie header each request writes is the whole of what is sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

std::optional<QByteArray> LiveMapApi::Reply::header(const QByteArray& lowerName) const
{
    const auto it = headers.constFind(lowerName);
    if (it == headers.cend())
        return std::nullopt;
    return *it;
}

LiveMapApi::LiveMapApi(const QUrl& origin, SessionReader sessionReader, Options options, QObject* parent)
    : QObject(parent)
    , m_origin(origin)
    , m_reader(std::move(sessionReader))
    , m_clock(options.clock ? options.clock : &Clock::system())
    , m_connector(options.socketConnector ? std::move(options.socketConnector)
                                          : nativeSocketConnector(VantorelConfig::sslConfiguration()))
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_life(std::make_shared<Lifetime>())
    , m_instanceKey(nextInstanceKey++)
{
    const QString scheme = origin.scheme();
    if ((scheme != u"https" && scheme != u"http") || origin.host().isEmpty() || !origin.userInfo().isEmpty())
        throw LiveMapArgumentError(QStringLiteral("origin"), live_map_text::invalidOrigin.toString());
    if (!m_reader)
        throw std::invalid_argument("A platform client needs a session reader");
    m_origin.setPath(QStringLiteral("/"));
    m_origin.setQuery(QString());
    m_origin.setFragment(QString());
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LiveMapApi::~LiveMapApi()
{
    m_life->destroyed = true;
    close();
}

void LiveMapApi::ensureAlive(const std::shared_ptr<Lifetime>& life)
{
    if (life->destroyed)
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
}

void LiveMapApi::close()
{
    if (m_life->closed)
        return;
    m_life->closed = true;
    m_currentSession.reset();
    invalidateBootstrap();
    // Requests still waiting give up through the transport failure rules.
    emit closing();
}

bool LiveMapApi::isClosed() const
{
    return m_life->closed;
}

QCoro::Task<> LiveMapApi::verifySession()
{
    auto read = readSession();
    co_await read;
}

QNetworkAccessManager& LiveMapApi::network()
{
    return *m_network;
}

void LiveMapApi::invalidateBootstrap()
{
    ++m_bootstrapGeneration;
    m_bootstrapCache.reset();
    m_bootstrapInFlight.reset();
}

QUrl LiveMapApi::url(const QString& path, const std::optional<QueryItems>& query) const
{
    QUrl resolved = m_origin.resolved(QUrl(path));
    if (!resolved.isValid() || !sameOrigin(resolved))
        throw LiveMapArgumentError(QStringLiteral("path"), live_map_text::mustRemainOnOrigin.toString());
    if (query)
        resolved.setQuery(QString::fromLatin1(encodeFields(*query)), QUrl::StrictMode);
    return resolved;
}

bool LiveMapApi::sameOrigin(const QUrl& url) const
{
    return url.scheme() == m_origin.scheme() && url.host() == m_origin.host() && portOf(url) == portOf(m_origin)
        && url.userInfo().isEmpty();
}

std::optional<QUrl> LiveMapApi::locationOnOrigin(const std::optional<QByteArray>& location) const
{
    const std::optional<QUrl> parsed = parseLocation(location);
    if (!parsed)
        return std::nullopt;
    const QUrl resolved = m_origin.resolved(*parsed);
    if (!sameOrigin(resolved))
        return std::nullopt;
    return resolved;
}

bool LiveMapApi::isLoginRedirect(const std::optional<QByteArray>& location) const
{
    const std::optional<QUrl> target = locationOnOrigin(location);
    return target && (target->path() == u"/login" || target->path().startsWith(u"/login/"));
}

bool LiveMapApi::isMapRedirect(const std::optional<QByteArray>& location) const
{
    const std::optional<QUrl> target = locationOnOrigin(location);
    return target && target->path() == u"/map/" && target->query().isEmpty() && target->fragment().isEmpty();
}

bool LiveMapApi::isImmobilisationDenial(const std::optional<QByteArray>& location) const
{
    const std::optional<QUrl> target = locationOnOrigin(location);
    return target && target->path() == u"/" && target->query().isEmpty();
}

QCoro::Task<QString> LiveMapApi::readSession()
{
    const auto life = m_life;
    if (life->closed)
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
    auto read = m_reader();
    const std::optional<QString> value = co_await read;
    ensureAlive(life);
    if (!value || value->isEmpty())
        throw LiveMapException(live_map_text::signInToOpenLiveMap.toString(), {.needsSignIn = true});
    if (value->contains(u';') || value->contains(u'\r') || value->contains(u'\n'))
        throw LiveMapException(live_map_text::invalidMapSession.toString());
    if (m_currentSession != value) {
        m_currentSession = value;
        invalidateBootstrap();
    }
    co_return *value;
}

QCoro::Task<> LiveMapApi::verifyCredential(QString session)
{
    auto read = readSession();
    const QString current = co_await read;
    if (current != session)
        throw LiveMapException(live_map_text::accountChanged.toString());
}

std::optional<QString> LiveMapApi::serverError(const Reply& reply)
{
    if (reply.body.size() > 8192)
        return std::nullopt;
    Json root;
    try {
        root = vantorel::decodeJson(reply.body);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
    const Json* error = jsonMember(root, "error");
    if (!error || !error->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(error->get_ref<const std::string&>());
    if (text.size() > 300)
        return std::nullopt;
    static const QRegularExpression runs(QStringLiteral("[\\s\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QString cleaned = QString(text).replace(runs, QStringLiteral(" ")).trimmed();
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

std::optional<int> LiveMapApi::boundedRetryAfter(const std::optional<QByteArray>& value)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,3}$"));
    if (!value || !pattern.match(QString::fromLatin1(*value)).hasMatch())
        return std::nullopt;
    const int seconds = value->toInt();
    if (seconds > 3600)
        return std::nullopt;
    return seconds;
}

Json LiveMapApi::decodeJson(const Reply& reply)
{
    Json root;
    try {
        root = vantorel::decodeJson(reply.body);
    } catch (const JsonDecodeError&) {
        throw LiveMapException(live_map_text::unexpectedMapData.toString());
    }
    if (!root.is_object())
        throw LiveMapException(live_map_text::unexpectedMapData.toString());
    return root;
}

void LiveMapApi::setMapClientScope(std::optional<QString> clientId)
{
    if (clientId && !isMapClientId(*clientId))
        throw LiveMapArgumentError(QStringLiteral("clientId"), live_map_text::invalidMapClient.toString());
    m_mapClientId = std::move(clientId);
}

RequestContext LiveMapApi::withMapClient(const RequestContext& context, std::optional<QString> clientId) const
{
    if (clientId && !isMapClientId(*clientId))
        throw LiveMapArgumentError(QStringLiteral("clientId"), live_map_text::invalidMapClient.toString());
    return context.withMapClientOverride(m_instanceKey, std::move(clientId));
}

std::optional<QString> LiveMapApi::mapContextClient(const RequestContext& context) const
{
    if (const auto override = context.mapClientOverride(m_instanceKey))
        return *override;
    return m_mapClientId;
}

bool LiveMapApi::usesAllClientsHeader(const RequestContext& context, const QString& path) const
{
    const auto override = context.mapClientOverride(m_instanceKey);
    const bool namesClient = override && override->has_value();
    return m_allClients && !namesClient && isAllClientsPath(path);
}

std::optional<QString> LiveMapApi::requestMapClient(const RequestContext& context, const QString& path) const
{
    if (!isMapClientPath(path))
        return std::nullopt;
    return mapContextClient(context);
}

QCoro::Task<LiveMapApi::Reply> LiveMapApi::request(RequestContext context, QByteArray method, QString path,
                                                   RequestOptions options)
{
    const auto life = m_life;
    if (life->closed)
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
    QString session;
    if (options.session) {
        session = *options.session;
    } else {
        auto read = readSession();
        session = co_await read;
    }
    if (context.isCancelled())
        throw cancelledFailure();
    if (options.session) {
        auto check = verifyCredential(session);
        co_await check;
        if (context.isCancelled())
            throw cancelledFailure();
    }
    ensureAlive(life);
    if (life->closed)
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());

    const bool allClientsHeader = usesAllClientsHeader(context, path);
    const std::optional<QString> mapClient = allClientsHeader ? std::nullopt : requestMapClient(context, path);

    QNetworkRequest request = platformRequest(url(path, options.query));
    request.setRawHeader("Accept",
                         options.accept     ? *options.accept
                             : options.html ? QByteArray("text/html, application/javascript")
                                            : QByteArray("application/json"));
    QByteArray cookie = "sessionid=" + session.toUtf8();
    if (options.csrf)
        cookie += "; csrftoken=" + options.csrf->toUtf8();
    request.setRawHeader("Cookie", cookie);
    request.setRawHeader("Referer", url(QStringLiteral("/map/")).toString(QUrl::FullyEncoded).toUtf8());
    if (options.csrf)
        request.setRawHeader("X-CSRFToken", options.csrf->toUtf8());
    if (mapClient)
        request.setRawHeader("X-Vantorel-Map-Client", mapClient->toUtf8());
    if (allClientsHeader)
        request.setRawHeader("X-Vantorel-Express", "1");
    QByteArray payload;
    if (options.body) {
        request.setRawHeader("Content-Type", "application/json");
        payload = encodeJson(*options.body);
    } else if (options.form) {
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        payload = encodeFields(*options.form);
    }

    HttpExchange::Failure failure = HttpExchange::Failure::none;
    Reply result;
    if (options.sendOnce) {
        // Qt's HTTP stack sends a request again when its connection drops while it waits for
        // the reply; a command goes on a connection of its own that never does.
        request.setRawHeader("Cache-Control", "no-store");
        QList<std::pair<QByteArray, QByteArray>> headers;
        for (const QByteArray& name : request.rawHeaderList())
            headers.append({name, request.rawHeader(name)});
        SingleShotRequest single(*m_clock, context.abortTrigger());
        QObject::connect(this, &LiveMapApi::closing, &single,
                         [&single] { single.abort(HttpExchange::Failure::other); });
        auto sent = single.send(method, request.url(), headers, payload, VantorelConfig::sslConfiguration(),
                                headTimeout, bodyTimeout);
        const SingleShotRequest::Result reply = co_await sent;
        failure = reply.failure;
        result = Reply{reply.statusCode, reply.headers, reply.body};
    } else {
        QNetworkReply* reply = nullptr;
        if (method == "GET")
            reply = network().get(request);
        else if (method == "POST")
            reply = network().post(request, payload);
        else
            reply = network().sendCustomRequest(request, method, payload);
        HttpExchange exchange(reply, *m_clock, context.abortTrigger(), headTimeout);
        QObject::connect(this, &LiveMapApi::closing, &exchange,
                         [&exchange] { exchange.abort(HttpExchange::Failure::other); });
        auto head = exchange.waitForHead();
        bool ok = co_await head;
        if (ok) {
            auto body = exchange.readBody(bodyTimeout);
            ok = co_await body;
        }
        failure = ok                                            ? HttpExchange::Failure::none
            : exchange.failure() == HttpExchange::Failure::none ? HttpExchange::Failure::other
                                                                : exchange.failure();
        result = Reply{exchange.statusCode(), exchange.headers(), exchange.body()};
    }
    ensureAlive(life);
    switch (failure) {
    case HttpExchange::Failure::none:
        break;
    case HttpExchange::Failure::timedOut:
        throw connectionFailure(live_map_text::requestTimedOut);
    case HttpExchange::Failure::socket:
        throw connectionFailure(live_map_text::noConnection);
    case HttpExchange::Failure::aborted:
        throw cancelledFailure();
    case HttpExchange::Failure::other:
        if (context.isCancelled())
            throw cancelledFailure();
        throw connectionFailure(live_map_text::couldNotConnect);
    }
    if (context.isCancelled())
        throw cancelledFailure();
    auto check = verifyCredential(session);
    co_await check;

    const int status = result.statusCode;
    const std::optional<QByteArray> location = result.header("location");
    if (status == 401 || (status >= 300 && status <= 399 && isLoginRedirect(location)))
        throw LiveMapException(live_map_text::sessionExpired.toString(), {.statusCode = status, .needsSignIn = true});
    if (status >= 200 && status <= 299) {
        if (allClientsHeader && result.header("x-vantorel-express-scope") != QByteArray("all"))
            throw LiveMapException(live_map_text::allClientsNeedsUpdate.toString());
        co_return result;
    }
    if ((status == 409 || status == 429) && options.allowDashcamRequestConflict && method == "POST"
        && path == u"/map-view/native-dashcam/request/")
        co_return result;
    if (status == 302 && options.allowClientSelectionRedirect && isMapRedirect(location))
        co_return result;
    if (options.allowImmobilisationDenial && (status == 403 || (status == 302 && isImmobilisationDenial(location))))
        co_return result;
    LiveMapException::Details details{.statusCode = status};
    if (status == 429)
        details.retryAfterSeconds = boundedRetryAfter(result.header("retry-after"));
    details.serverMessage = serverError(result);
    if (status == 403)
        throw LiveMapException(live_map_text::requestNotPermitted.toString(), details);
    throw LiveMapException(live_map_text::couldNotLoadStatus(status), details);
}

QCoro::Task<Json> LiveMapApi::getJson(RequestContext context, QString path, QueryItems query)
{
    RequestOptions options;
    if (!query.isEmpty())
        options.query = std::move(query);
    auto sent = request(std::move(context), "GET", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

QCoro::Task<Json> LiveMapApi::postJson(RequestContext context, QString path, Json body)
{
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    RequestOptions options;
    options.body = std::move(body);
    options.csrf = current.csrf;
    auto sent = request(std::move(context), "POST", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

QCoro::Task<Json> LiveMapApi::postJsonWithCsrf(RequestContext context, QString path, Json body, QString csrf,
                                               std::optional<QString> expectedSession)
{
    checkCsrf(csrf);
    RequestOptions options;
    options.body = std::move(body);
    options.csrf = std::move(csrf);
    options.session = std::move(expectedSession);
    auto sent = request(std::move(context), "POST", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

QCoro::Task<Json> LiveMapApi::getJsonWithSession(RequestContext context, QString path, QString session,
                                                 QueryItems query)
{
    RequestOptions options;
    options.session = std::move(session);
    if (!query.isEmpty())
        options.query = std::move(query);
    auto sent = request(std::move(context), "GET", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

QCoro::Task<QString> LiveMapApi::getHtmlWithSession(RequestContext context, QString path, QString session,
                                                    QueryItems query)
{
    RequestOptions options;
    options.html = true;
    options.session = std::move(session);
    if (!query.isEmpty())
        options.query = std::move(query);
    auto sent = request(std::move(context), "GET", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return page_text::decodeUtf8(reply.body);
}

QCoro::Task<QString> LiveMapApi::postHtmlFormWithSession(RequestContext context, QString path, QString csrf,
                                                         QString session, QueryItems form, QueryItems query)
{
    checkCsrf(csrf);
    RequestOptions options;
    options.html = true;
    options.csrf = std::move(csrf);
    options.session = std::move(session);
    options.form = std::move(form);
    if (!query.isEmpty())
        options.query = std::move(query);
    auto sent = request(std::move(context), "POST", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return page_text::decodeUtf8(reply.body);
}

} // namespace vantorel
