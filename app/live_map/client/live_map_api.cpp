/*
 * Turns live map calls into HTTP requests on one origin, and the replies into JSON, HTML text or
 * exceptions. The getters and posters fill a RequestOptions and go through request(), which
 * chooses the client headers, sends through PlatformTransport and passes its failures to raise().
 * postJson() first loads the bootstrap for its CSRF token, while the calls named for a session or
 * token take theirs from the caller. The closed and destroyed flags sit in a shared Lifetime,
 * which a reply check can still read once the object is gone. Closing is final.
 */
#include "live_map/client/live_map_api.h"

#include "core/json.h"
#include "live_map/client/live_map_api_private.h"

#include "config.h"
#include "core/clock.h"
#include "core/validation.h"
#include "live_map/client/page_text.h"

#include <QNetworkRequest>
#include <QRegularExpression>

#include <atomic>

namespace vantorel {

namespace {

constexpr std::chrono::seconds headTimeout{30};
constexpr std::chrono::seconds bodyTimeout{30};

// Each LiveMapApi takes its own number, under which a RequestContext stores a client override, so
// an override made through one instance is not picked up by another. Being atomic, it gives
// different numbers to instances made on different threads.
std::atomic<quint64> nextInstanceKey{1};

// Serves both query strings and form bodies. Names and values are encoded separately, so a
// separator inside a value cannot split it: the name "q" with the value "a&b c" gives q=a%26b%20c,
// with the space as %20 and not "+". Order and repeated names are kept.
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

// Exact paths, without a query, for which usesAllClientsHeader() may ask for all clients at once.
// A path left out here falls back to the single-client rules of requestMapClient().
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

// Paths whose requests may carry the map client header. Most are matched exactly; the two patterns
// cover paths with record numbers in them, which must not start with zero:
// /map-view/native-prestart/12/photos/3/ matches and /map-view/native-prestart/12/photos/0/ does
// not.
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
    static const QRegularExpression prestart = validation::wholeStringPattern(
        QStringLiteral("/map-view/native-prestart/[1-9]\\d*/(?:photos/[1-9]\\d*|signature)/"));
    static const QRegularExpression dashcam =
        validation::wholeStringPattern(QStringLiteral("/map-view/native-dashcam/media/[1-9]\\d*/"));
    return paths.contains(path) || prestart.match(path).hasMatch() || dashcam.match(path).hasMatch();
}

// A positive decimal number without leading zeros: "12" passes, while "", "0" and "012" do not.
// There is no upper bound, as the id is handled as text and never converted.
bool isMapClientId(const QString& id)
{
    // Anchored at the very end: "$" alone would let a trailing line feed into the header.
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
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

// Called before any request is built, so a malformed token fails as an argument error and nothing
// is sent.
void checkCsrf(const QString& csrf)
{
    if (!validation::isCsrfToken(csrf))
        throw LiveMapArgumentError(QStringLiteral("csrf"), live_map_text::invalidCsrfToken.toString());
}

} // namespace

QNetworkRequest platformRequest(const QUrl& url)
{
    return PlatformTransport::platformRequest(url);
}

LiveMapApi::LiveMapApi(const QUrl& origin, SessionReader sessionReader, Options options, QObject* parent)
    : QObject(parent)
    , m_origin(origin)
    , m_clock(options.clock ? options.clock : &Clock::system())
    , m_connector(options.socketConnector ? std::move(options.socketConnector)
                                          : nativeSocketConnector(VantorelConfig::sslConfiguration()))
    , m_life(std::make_shared<Lifetime>())
    , m_instanceKey(nextInstanceKey++)
{
    const QString scheme = origin.scheme();
    if ((scheme != u"https" && scheme != u"http") || origin.host().isEmpty() || !origin.userInfo().isEmpty())
        throw LiveMapArgumentError(QStringLiteral("origin"), live_map_text::invalidOrigin.toString());
    if (!sessionReader)
        throw std::invalid_argument("A platform client needs a session reader");
    m_origin.setPath(QStringLiteral("/"));
    m_origin.setQuery(QString());
    m_origin.setFragment(QString());
    // Made last, because it receives the reduced origin and takes over the session reader, which
    // must have passed its check by then.
    m_transport = std::make_unique<PlatformTransport>(m_origin, std::move(sessionReader), *m_clock, options.network);
    // A new session value drops the cached bootstrap.
    QObject::connect(m_transport.get(), &PlatformTransport::sessionChanged, this, [this] { invalidateBootstrap(); });
}

LiveMapApi::~LiveMapApi()
{
    // Set before close(), so that whatever closing() wakes already finds the object marked as
    // destroyed.
    m_life->destroyed = true;
    close();
}

// Takes the shared Lifetime as an argument, so that a coroutine which kept a copy can ask after
// the object has gone. It tests for destruction only; a closed but living object passes.
void LiveMapApi::ensureAlive(const std::shared_ptr<Lifetime>& life)
{
    if (life->destroyed)
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
}

void LiveMapApi::close()
{
    if (m_life->closed)
        return;
    // Set before the transport is closed, so a request or a second close() started from there is
    // turned away and closing() is emitted once.
    m_life->closed = true;
    m_transport->close();
    invalidateBootstrap();
    // Requests still waiting give up through the transport failure rules.
    emit closing();
}

bool LiveMapApi::isClosed() const
{
    return m_life->closed;
}

// The session value is dropped: what the caller learns is whether reading it threw.
QCoro::Task<> LiveMapApi::verifySession()
{
    auto read = readSession();
    co_await read;
}

QNetworkAccessManager& LiveMapApi::network()
{
    return m_transport->network();
}

// Clears the finished bootstrap and the one in flight together, so that neither is left here for a
// later caller after a session change or a close.
void LiveMapApi::invalidateBootstrap()
{
    m_bootstrapGeneration.invalidate();
    m_bootstrapCache.reset();
    m_bootstrapInFlight.reset();
}

QUrl LiveMapApi::url(const QString& path, const std::optional<QueryItems>& query) const
{
    QUrl resolved = m_origin.resolved(QUrl(path));
    // Resolving accepts more than plain paths: "//other/x" or a full URL would lead to another
    // host, and this check is what refuses them.
    if (!resolved.isValid() || !sameOrigin(resolved))
        throw LiveMapArgumentError(QStringLiteral("path"), live_map_text::mustRemainOnOrigin.toString());
    // A given query replaces the one in the path: "/a/?x=1" with y=2 becomes /a/?y=2. Without one
    // the path's own query stays. The text is encoded already, hence strict mode, which does not
    // try to correct it.
    if (query)
        resolved.setQuery(QString::fromLatin1(encodeFields(*query)), QUrl::StrictMode);
    return resolved;
}

bool LiveMapApi::sameOrigin(const QUrl& url) const
{
    return m_transport->sameOrigin(url);
}

std::optional<QUrl> LiveMapApi::locationOnOrigin(const std::optional<QByteArray>& location) const
{
    return m_transport->locationOnOrigin(location);
}

bool LiveMapApi::isLoginRedirect(const std::optional<QByteArray>& location) const
{
    return m_transport->isLoginRedirect(location);
}

// Only the bare map page on this origin counts; "/map/?a=1" or "/map/#a" is some other redirect.
bool LiveMapApi::isMapRedirect(const std::optional<QByteArray>& location) const
{
    const std::optional<QUrl> target = locationOnOrigin(location);
    return target && target->path() == u"/map/" && target->query().isEmpty() && target->fragment().isEmpty();
}

// The site's root on this origin without a query. Unlike in isMapRedirect(), a fragment makes no
// difference.
bool LiveMapApi::isImmobilisationDenial(const std::optional<QByteArray>& location) const
{
    const std::optional<QUrl> target = locationOnOrigin(location);
    return target && target->path() == u"/" && target->query().isEmpty();
}

QCoro::Task<QString> LiveMapApi::readSession()
{
    if (m_life->closed)
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
    try {
        auto read = m_transport->readSession();
        co_return co_await read;
    } catch (const TransportFailure& failure) {
        // raise() throws on every path, so the coroutine cannot run off its end without a value.
        raise(failure);
    }
}

// Checks the session handed in, where verifySession() reads the current one. Returning normally
// means that the check passed; a failure arrives as the exception raise() makes of it.
QCoro::Task<> LiveMapApi::verifyCredential(QString session)
{
    if (m_life->closed)
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
    try {
        auto check = m_transport->verifySession(std::move(session));
        co_await check;
    } catch (const TransportFailure& failure) {
        raise(failure);
    }
}

// Translates transport failures into what callers of this class catch, and never returns. A closed
// client is a logic_error, since it is a mistake in the calling code; the rest are
// LiveMapExceptions whose flags tell a cancelled request, a lost connection and a needed sign-in
// apart. An HTTP status falls through to the part below the switch.
void LiveMapApi::raise(const TransportFailure& failure)
{
    using Kind = TransportFailure::Kind;
    switch (failure.kind()) {
    case Kind::closed:
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
    case Kind::cancelled:
        throw cancelledFailure();
    case Kind::timedOut:
        throw connectionFailure(live_map_text::requestTimedOut);
    case Kind::noConnection:
        throw connectionFailure(live_map_text::noConnection);
    case Kind::couldNotConnect:
        throw connectionFailure(live_map_text::couldNotConnect);
    case Kind::tooLarge:
        throw LiveMapException(live_map_text::unexpectedMapData.toString());
    case Kind::noSession:
        throw LiveMapException(live_map_text::signInToOpenLiveMap.toString(), {.needsSignIn = true});
    case Kind::invalidSession:
        throw LiveMapException(live_map_text::invalidMapSession.toString());
    case Kind::sessionChanged:
        throw LiveMapException(live_map_text::accountChanged.toString());
    case Kind::sessionExpired:
        throw LiveMapException(live_map_text::sessionExpired.toString(),
                               {.statusCode = failure.reply().statusCode, .needsSignIn = true});
    case Kind::status:
        break;
    }
    const Reply& reply = failure.reply();
    const int status = reply.statusCode;
    LiveMapException::Details details{.statusCode = status};
    // The header is read for a 429 alone; on another status, such as 503, it is ignored and no
    // waiting time is reported.
    if (status == 429)
        details.retryAfterSeconds = boundedRetryAfter(reply.header("retry-after"));
    // Filled in before the 403 branch, so both exceptions below carry the server's own words when
    // there are any.
    details.serverMessage = serverError(reply);
    if (status == 403)
        throw LiveMapException(live_map_text::requestNotPermitted.toString(), details);
    throw LiveMapException(live_map_text::couldNotLoadStatus(status), details);
}

// Gives the reply's "error" member as one line of text, or nothing when the body is not JSON, the
// member is missing or not a string, or a size limit is passed. It does not throw for a malformed
// body, so the status failure being reported is not replaced by a decoding one.
std::optional<QString> LiveMapApi::serverError(const Reply& reply)
{
    // Tested before decoding, so a large error page is not parsed just to find a message.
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
    const QString text = jsonQString(error->get_ref<const std::string&>());
    // Measured before cleaning, so 301 characters are refused even if most of them are spaces. A
    // long message is left out, not cut.
    if (text.size() > 300)
        return std::nullopt;
    // Each run of white space and control characters becomes one space: "No", a line break, a tab
    // and "access" come out as "No access". A message of nothing else ends up empty and is dropped
    // below.
    static const QRegularExpression runs(QStringLiteral("[\\s\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QString cleaned = QString(text).replace(runs, QStringLiteral(" ")).trimmed();
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

// Accepts whole seconds from 1 to 3600. "120" gives 120, while "0", "0120", "3601" and the
// header's date form give nothing. At most four digits pass the pattern, so toInt() cannot
// overflow.
std::optional<int> LiveMapApi::boundedRetryAfter(const std::optional<QByteArray>& value)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9][0-9]{0,3}"));
    if (!value || !pattern.match(QString::fromLatin1(*value)).hasMatch())
        return std::nullopt;
    const int seconds = value->toInt();
    if (seconds > 3600)
        return std::nullopt;
    return seconds;
}

void LiveMapApi::refuseBody()
{
    throw LiveMapException(live_map_text::unexpectedMapData.toString());
}

Json LiveMapApi::decodeJson(const Reply& reply)
{
    Json root;
    try {
        root = vantorel::decodeJson(reply.body);
    } catch (const JsonDecodeError&) {
        // Throws, so a root that was never filled does not reach the test below.
        refuseBody();
    }
    // Callers look members up by name, so valid JSON with another root, such as [] or null, is
    // refused with the same sentence as broken text.
    if (!root.is_object())
        refuseBody();
    return root;
}

// Refuses the same bodies as decodeJson(), but the result keeps the members in the order of the
// text.
OrderedJson LiveMapApi::decodeOrderedJson(const Reply& reply)
{
    OrderedJson root;
    try {
        root = vantorel::decodeOrderedJson(reply.body);
    } catch (const JsonDecodeError&) {
        throw LiveMapException(live_map_text::unexpectedMapData.toString());
    }
    if (!root.is_object())
        throw LiveMapException(live_map_text::unexpectedMapData.toString());
    return root;
}

// Sets the client for requests whose context has no override; nullopt clears it. An invalid id
// throws before the assignment, so the previous scope stays.
void LiveMapApi::setMapClientScope(std::optional<QString> clientId)
{
    if (clientId && !isMapClientId(*clientId))
        throw LiveMapArgumentError(QStringLiteral("clientId"), live_map_text::invalidMapClient.toString());
    m_mapClientId = std::move(clientId);
}

// Returns a changed context and leaves this object's scope alone, so requests for different
// clients can run side by side. Passing nullopt is an override too: it means "no client", not "use
// the scope".
RequestContext LiveMapApi::withMapClient(const RequestContext& context, std::optional<QString> clientId) const
{
    if (clientId && !isMapClientId(*clientId))
        throw LiveMapArgumentError(QStringLiteral("clientId"), live_map_text::invalidMapClient.toString());
    return context.withMapClientOverride(m_instanceKey, std::move(clientId));
}

std::optional<QString> LiveMapApi::mapContextClient(const RequestContext& context) const
{
    // There are two layers of optional: the outer says whether an override exists, the inner
    // whether it names a client. With the scope at "7", a context without an override gives "7",
    // an override of "9" gives "9", and an override of nullopt gives none.
    if (const auto override = context.mapClientOverride(m_instanceKey))
        return *override;
    return m_mapClientId;
}

// An override that names a client wins over the all-clients mode; one of nullopt does not, so such
// a request still asks for all clients on the listed paths.
bool LiveMapApi::usesAllClientsHeader(const RequestContext& context, const QString& path) const
{
    const auto override = context.mapClientOverride(m_instanceKey);
    const bool namesClient = override && override->has_value();
    return m_allClients && !namesClient && isAllClientsPath(path);
}

// A path outside the list gets no client, even when the scope or the context names one.
std::optional<QString> LiveMapApi::requestMapClient(const RequestContext& context, const QString& path) const
{
    if (!isMapClientPath(path))
        return std::nullopt;
    return mapContextClient(context);
}

QCoro::Task<LiveMapApi::Reply> LiveMapApi::request(RequestContext context, QByteArray method, QString path,
                                                   RequestOptions options)
{
    if (m_life->closed)
        throw std::logic_error(live_map_text::apiClosed.toString().toStdString());
    const bool allClientsHeader = usesAllClientsHeader(context, path);
    // The two headers exclude each other: a request for all clients must not name a single one as
    // well.
    const std::optional<QString> mapClient = allClientsHeader ? std::nullopt : requestMapClient(context, path);

    PlatformTransport::Request request;
    request.method = method;
    request.url = url(path, options.query);
    // An explicit accept value wins over the html flag, and JSON is the default.
    request.accept = options.accept ? *options.accept
        : options.html              ? QByteArray("text/html, application/javascript")
                                    : QByteArray("application/json");
    request.session = std::move(options.session);
    request.csrf = std::move(options.csrf);
    request.headers.append({"Referer", url(QStringLiteral("/map/")).toString(QUrl::FullyEncoded).toUtf8()});
    if (mapClient)
        request.headers.append({"X-Vantorel-Map-Client", mapClient->toUtf8()});
    if (allClientsHeader)
        request.headers.append({QByteArray("X-Vantorel-Express"), QByteArray("1")});
    // When both are set, the JSON body is sent and the form ignored. With neither, no content type
    // is set.
    if (options.body) {
        request.contentType = "application/json";
        request.body = encodeJson(*options.body);
    } else if (options.form) {
        request.contentType = "application/x-www-form-urlencoded";
        request.body = encodeFields(*options.form);
    }
    request.sendOnce = options.sendOnce;
    request.maxBodyBytes = options.maxBodyBytes;
    request.bodyWatch = options.bodyWatch;
    request.headTimeout = headTimeout;
    request.bodyTimeout = bodyTimeout;
    // The option alone is not enough: it takes effect only for a POST to this one path, so the
    // same option on another request changes nothing.
    const bool dashcamConflict =
        options.allowDashcamRequestConflict && method == "POST" && path == u"/map-view/native-dashcam/request/";
    // Picks out the replies a caller has asked to receive itself: a 409 or 429 from the dashcam
    // request, a 302 to the map page after choosing a client, and a 403 or a 302 to the root for
    // an immobilisation. The flags are copied in because the check runs later, while the request
    // is under way.
    request.accepts = [this, life = m_life, dashcamConflict, selection = options.allowClientSelectionRedirect,
                       denial = options.allowImmobilisationDenial](const Reply& reply) {
        const int status = reply.statusCode;
        // The redirect tests below use this object's transport, so destruction is ruled out first,
        // through the captured Lifetime, which lives on without the object.
        if (life->destroyed)
            return false;
        if ((status == 409 || status == 429) && dashcamConflict)
            return true;
        const std::optional<QByteArray> location = reply.header("location");
        if (status == 302 && selection && isMapRedirect(location))
            return true;
        return denial && (status == 403 || (status == 302 && isImmobilisationDenial(location)));
    };

    Reply result;
    try {
        auto sent = m_transport->send(std::move(context), std::move(request));
        result = co_await sent;
    } catch (const TransportFailure& failure) {
        // A caller that expects large bodies can supply its own sentence for this case; without
        // one, raise() gives the general one.
        if (failure.kind() == TransportFailure::Kind::tooLarge && !options.tooLargeText.isEmpty())
            throw LiveMapException(options.tooLargeText.toString());
        raise(failure);
    }
    // A success must confirm that it covers all clients. Without that header the reply could hold
    // fewer clients and be taken for the full set, so it is refused. Replies outside 200 to 299
    // that the check above let through are not held to this.
    if (result.statusCode >= 200 && result.statusCode <= 299 && allClientsHeader
        && result.header("x-vantorel-express-scope") != QByteArray("all"))
        throw LiveMapException(live_map_text::allClientsNeedsUpdate.toString());
    co_return result;
}

QCoro::Task<Json> LiveMapApi::getJson(RequestContext context, QString path, QueryItems query)
{
    RequestOptions options;
    // An empty list leaves the option unset, so url() keeps a query already present in the path
    // instead of replacing it with an empty one.
    if (!query.isEmpty())
        options.query = std::move(query);
    auto sent = request(std::move(context), "GET", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

QCoro::Task<OrderedJson> LiveMapApi::getOrderedJson(RequestContext context, QString path, QueryItems query)
{
    RequestOptions options;
    if (!query.isEmpty())
        options.query = std::move(query);
    auto sent = request(std::move(context), "GET", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeOrderedJson(reply);
}

QCoro::Task<Json> LiveMapApi::postJson(RequestContext context, QString path, Json body)
{
    // The context is copied here and moved only into the second request, so both run under the
    // same one. If the bootstrap fails, nothing is posted.
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    RequestOptions options;
    options.body = std::move(body);
    options.csrf = current.csrf;
    auto sent = request(std::move(context), "POST", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

// For commands whose token the caller already holds: no bootstrap is loaded, and sendOnce is set,
// which postJson() does not do. Without an expected session the option stays unset.
QCoro::Task<Json> LiveMapApi::postJsonWithCsrf(RequestContext context, QString path, Json body, QString csrf,
                                               std::optional<QString> expectedSession)
{
    checkCsrf(csrf);
    RequestOptions options;
    options.body = std::move(body);
    options.csrf = std::move(csrf);
    options.session = std::move(expectedSession);
    options.sendOnce = true;
    auto sent = request(std::move(context), "POST", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

QCoro::Task<Json> LiveMapApi::getJsonWithSession(RequestContext context, QString path, QString session,
                                                 QueryItems query)
{
    auto sent = getBodyWithSession(std::move(context), std::move(path), std::move(session), std::move(query));
    Reply reply;
    // decodeJson() takes a Reply but reads only its body, so the bytes are wrapped in an otherwise
    // empty one.
    reply.body = co_await sent;
    co_return decodeJson(reply);
}

// Returns the raw bytes for a caller that decodes them itself. The body is moved out of the reply,
// which spares a copy of a large one.
QCoro::Task<QByteArray> LiveMapApi::getBodyWithSession(RequestContext context, QString path, QString session,
                                                       QueryItems query)
{
    RequestOptions options;
    options.session = std::move(session);
    if (!query.isEmpty())
        options.query = std::move(query);
    auto sent = request(std::move(context), "GET", std::move(path), std::move(options));
    Reply reply = co_await sent;
    co_return std::move(reply.body);
}

QCoro::Task<QString> LiveMapApi::getHtmlWithSession(RequestContext context, QString path, QString session,
                                                    QueryItems query)
{
    RequestOptions options;
    // Changes only the Accept header; the body's type is not checked, and its bytes are decoded as
    // text below.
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
    // The form travels in the body and the query in the URL, both written by encodeFields(), so a
    // name may occur in each without a clash.
    options.form = std::move(form);
    // A posted form is a command (a report e-mailed): sent once, like the JSON commands.
    options.sendOnce = true;
    if (!query.isEmpty())
        options.query = std::move(query);
    auto sent = request(std::move(context), "POST", std::move(path), std::move(options));
    const Reply reply = co_await sent;
    co_return page_text::decodeUtf8(reply.body);
}

} // namespace vantorel
