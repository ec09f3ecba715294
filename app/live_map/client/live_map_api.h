#pragma once

#include "core/generation.h"
#include "core/json.h"
#include "core/pool_task.h"
// The history window stays: the history reads below are templates written here.
#include "live_map/client/asset_history_window.h"
#include "live_map/client/live_map_bootstrap.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/live_map_socket_connector.h"
#include "transport/platform_transport.h"
#include "transport/request_context.h"
#include "transport/transport_failure.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace vantorel {

class Clock;
class HttpExchange;
class LiveMapAsset;
class LiveMapSocket;
class MapFavouriteRef;
class MapFavouritesSnapshot;
struct LiveMapImmobilisation;
enum class LiveMapImmobilisationAction;

/// Query or form fields in order.
using LiveMapQueryItems = QList<std::pair<QString, QString>>;

/// How a LiveMapApi is made beside its origin and session reader.
struct LiveMapApiOptions
{
    /// The clock of every time-out and wait; the system clock when none.
    Clock* clock = nullptr;
    /// Opens live sockets; the QWebSocket connector when empty.
    SocketConnector socketConnector;
    /// The app's network manager, not owned; the client makes its own when none is given.
    QNetworkAccessManager* network = nullptr;
};

/// A platform reply of LiveMapApi::request(): status, headers with lower-case names, the body's bytes.
using LiveMapReply = TransportReply;

/// The options of LiveMapApi::request(); see the pipeline for each one's effect.
struct LiveMapRequestOptions
{
    /// The Accept header; when absent, chosen by `html`.
    std::optional<QByteArray> accept;
    /// Accept "text/html, application/javascript" instead of "application/json".
    bool html = false;
    /// A JSON body; wins over `form`.
    std::optional<Json> body;
    /// Form fields sent URL-encoded.
    std::optional<LiveMapQueryItems> form;
    /// Sent as the csrftoken cookie and the X-CSRFToken header.
    std::optional<QString> csrf;
    /// Replaces the URL's query.
    std::optional<LiveMapQueryItems> query;
    /// The session to send, which must still be the reader's session.
    std::optional<QString> session;
    bool allowClientSelectionRedirect = false;
    bool allowDashcamRequestConflict = false;
    bool allowImmobilisationDenial = false;
    /// A state-changing request that must reach the platform at most once: sent on a
    /// connection of its own by a single-request HTTP/1.1 client that never resends (Qt's
    /// stack sends a request again when its connection drops before the reply), with
    /// "Cache-Control: no-store".
    bool sendOnce = false;
    /// The most the reply's body may hold; none: the transport's bound for a reply that names none.
    std::optional<qint64> maxBodyBytes;
    /// What a reply beyond maxBodyBytes says; "The platform returned unexpected map data." when empty.
    QStringView tooLargeText;
    /// Told of the body while it comes in (see BodyWatch).
    std::shared_ptr<BodyWatch> bodyWatch;
};

/// The bounds of the map client's replies, from what each carries.
namespace live_map_reply_bounds {
/// The whole fleet: about 116 MB at 100,000 assets.
inline constexpr qint64 fleet = qint64(256) << 20;
/// A history window: about 292 MB for 92 days of records.
inline constexpr qint64 history = qint64(512) << 20;
/// A history's analysis and its exported report.
inline constexpr qint64 report = qint64(64) << 20;
/// The map page and its script.
inline constexpr qint64 page = qint64(8) << 20;
/// One asset's record, a profile page, a client selection, the category names, a statistic.
inline constexpr qint64 small = qint64(2) << 20;
} // namespace live_map_reply_bounds

/// The client of the web platform for every native area: one instance per workspace, bound
/// to the platform origin and the workspace's session reader, closed by its owner.
///
/// Every request goes through one pipeline, request(): the session cookie written by hand
/// (there is no cookie jar) and the CSRF token where a write needs one, the fixed headers,
/// no automatic redirects, the client-scope headers, 30-second time-outs for the head and the
/// body on the injected clock, cancellation, a session check after every network wait, and
/// one LiveMapException sentence for every status and transport failure. Programming errors
/// (a malformed id, a path off the origin, use after close) are LiveMapArgumentError and
/// std::logic_error instead.
///
/// The request context. Each public operation takes a RequestContext by value as its first
/// argument and captures it when it starts; every request the operation makes, however
/// deeply nested, is made with that context:
/// - its abort trigger cancels those requests and waits ("Map request cancelled.");
/// - its map-client override, made by withMapClient() for this instance, replaces the scope
///   of setMapClientScope() for them: withMapClient(ctx, "42") sends client 42,
///   withMapClient(ctx, std::nullopt) sends explicitly no client.
/// Callers pass RequestContext{} when neither applies. Live sockets take no context: they
/// carry no client scope and are closed by their owner rather than cancelled.
///
/// Everything runs on the thread that made the client. Destroying the client closes it; a
/// coroutine still waiting fails at its next step.
class LiveMapApi : public QObject
{
    Q_OBJECT

public:
    /// Gives the current value of the session cookie, or none.
    using SessionReader = std::function<QCoro::Task<std::optional<QString>>()>;
    using QueryItems = LiveMapQueryItems;
    /// Answers false once a camera viewer has gone away.
    using StillActive = std::function<bool()>;

    using Options = LiveMapApiOptions;
    using Reply = LiveMapReply;
    using RequestOptions = LiveMapRequestOptions;

    /// Refuses an origin whose scheme is not https or http, without host or with user info
    /// (LiveMapArgumentError "origin", "Invalid platform origin"). Keeps it with the path "/".
    LiveMapApi(const QUrl& origin, SessionReader sessionReader, Options options = {}, QObject* parent = nullptr);
    ~LiveMapApi() override;

    const QUrl& origin() const { return m_origin; }
    Clock& clock() const { return *m_clock; }
    /// The pipeline under this client, for requests of an area that wraps it.
    PlatformTransport& transport() const { return *m_transport; }

    /// Forgets the session and the bootstrap and stops the HTTP client; for good.
    void close();
    bool isClosed() const;
    /// Reads the session and checks it as every request does.
    QCoro::Task<> verifySession();

    // ---- requests ----------------------------------------------------------------------
    QCoro::Task<Json> getJson(RequestContext context, QString path, QueryItems query = {});
    /// getJson() keeping the members of each object in the reply's order.
    QCoro::Task<OrderedJson> getOrderedJson(RequestContext context, QString path, QueryItems query = {});
    /// With the CSRF token of the current bootstrap (loaded first when not cached).
    QCoro::Task<Json> postJson(RequestContext context, QString path, Json body);
    /// A command to the platform, sent once (`RequestOptions::sendOnce`): a change applied
    /// whose reply was lost must not be applied again, nor refused as a conflict with itself.
    QCoro::Task<Json> postJsonWithCsrf(RequestContext context, QString path, Json body, QString csrf,
                                       std::optional<QString> expectedSession = std::nullopt);
    QCoro::Task<Json> getJsonWithSession(RequestContext context, QString path, QString session, QueryItems query = {});
    /// getJsonWithSession() handing over the reply's body undecoded, for a caller that reads
    /// it in one pass of its own; a body that does not read fails through refuseBody().
    QCoro::Task<QByteArray> getBodyWithSession(RequestContext context, QString path, QString session,
                                               QueryItems query = {});
    QCoro::Task<QString> getHtmlWithSession(RequestContext context, QString path, QString session,
                                            QueryItems query = {});
    QCoro::Task<QString> postHtmlFormWithSession(RequestContext context, QString path, QString csrf, QString session,
                                                 QueryItems form, QueryItems query = {});
    /// The pipeline itself, for area clients that need its options.
    QCoro::Task<Reply> request(RequestContext context, QByteArray method, QString path, RequestOptions options = {});

    // ---- map bootstrap and client scope --------------------------------------------------
    /// The cached bootstrap, or a new one read from the map page (shared by concurrent callers).
    QCoro::Task<LiveMapBootstrap> bootstrap(RequestContext context, bool force = false);
    /// Selects the client on the platform and returns the bootstrap that confirms it.
    /// Selections of one client instance run one after another.
    QCoro::Task<LiveMapBootstrap> selectClient(RequestContext context, QString clientId);
    void setMapClientScope(std::optional<QString> clientId);
    std::optional<QString> mapClientScope() const { return m_mapClientId; }
    /// `context` with this instance's map client replaced by `clientId` (none: explicitly no
    /// client). Refuses a malformed id (LiveMapArgumentError "clientId", "Invalid map client").
    RequestContext withMapClient(const RequestContext& context, std::optional<QString> clientId) const;
    bool allClients() const { return m_allClients; }
    void setAllClients(bool on) { m_allClients = on; }
    /// The map client in force for `context`.
    std::optional<QString> mapContextClient(const RequestContext& context) const;
    /// The X-Vantorel-Map-Client value a request to `path` carries under `context`.
    std::optional<QString> requestMapClient(const RequestContext& context, const QString& path) const;
    bool usesAllClientsHeader(const RequestContext& context, const QString& path) const;
    bool isMapRedirect(const std::optional<QByteArray>& location) const;

    // ---- live sockets --------------------------------------------------------------------
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectFleet();
    /// `assetId` must be digits (leading zeros kept), else LiveMapArgumentError "assetId".
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectCan(QString assetId);
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectAssetControlChanges();

    // ---- fleet, favourites and account ---------------------------------------------------
    QCoro::Task<QList<LiveMapAsset>> fetchAssets(RequestContext context);
    /// The records of a "/map-view/last-location/" reply, in reply order.
    static QList<LiveMapAsset> decodeFleet(const QByteArray& body);
    QCoro::Task<LiveMapAsset> fetchAsset(RequestContext context, MapFavouriteRef ref);
    QCoro::Task<MapFavouritesSnapshot> fetchFavourites(RequestContext context, QList<MapFavouriteRef> refs);
    /// Category id to {"name": name}, as a JSON object.
    QCoro::Task<Json> fetchCategoryCatalog(RequestContext context);
    QCoro::Task<qint64> fetchOwnProfileId(RequestContext context);
    /// A read (no operations) or a write of the account preference sync; the reply unchanged.
    QCoro::Task<Json> nativePreferences(RequestContext context, QString cursor, std::optional<Json> operations);

    // ---- history, analysis, statistics and export ----------------------------------------
    /// The "/map-view/trips/" reply for a window; fetchHistoryRange() reads it as a history.
    QCoro::Task<Json> fetchHistoryJson(RequestContext context, QString assetId, AssetHistoryWindow window);
    /// The history of `window`, read by History::fromJson (which throws LiveMapFormatError on
    /// data of another form, turned into "The platform returned unexpected asset history data.").
    template <typename History>
    QCoro::Task<History> fetchHistoryRange(RequestContext context, QString assetId, AssetHistoryWindow window);
    template <typename History>
    QCoro::Task<History> fetchHistory(RequestContext context, QString assetId, QDate date);
    /// The reply's bytes of "/map-view/trips/" for a window; `watch` is told of them as they come.
    QCoro::Task<QByteArray> fetchHistoryBytes(RequestContext context, QString assetId, AssetHistoryWindow window,
                                              std::shared_ptr<BodyWatch> watch = nullptr);
    /// fetchHistoryRange() for histories of many days: the bytes are read by History::fromBytes
    /// on the thread pool (LiveMapFormatError, and JsonDecodeError for text that is not one JSON
    /// object, become the same sentences). `bodyRead` is told the reply's size on this thread
    /// once the bytes are in, before the pool reads them. A History with an Ahead reads its
    /// records while the reply still comes in.
    template <typename History>
    QCoro::Task<History> fetchHistoryRangeOnPool(RequestContext context, QString assetId, AssetHistoryWindow window,
                                                 std::function<void(qsizetype)> bodyRead = {});
    QCoro::Task<Json> fetchMapContext(RequestContext context, QString assetId);
    QCoro::Task<Json> fetchMapAnalysis(RequestContext context, QString assetId, AssetHistoryWindow window,
                                       QStringList sections, std::optional<double> speedLimit = std::nullopt);
    QCoro::Task<QByteArray> exportHistoryReport(RequestContext context, Json body);
    QCoro::Task<Json> fetchNativeMapStatsTile(RequestContext context, QString tile, QStringList ids, bool refresh);
    QCoro::Task<Json> fetchWebMapStatsTile(RequestContext context, QString tile, QStringList ids, bool refresh);
    QCoro::Task<Json> resolveWebMapStatsBucket(RequestContext context, QString tile, QString metric);
    /// The ids sorted as text and joined by ","; LiveMapArgumentError "ids" when one is not
    /// "^[1-9]\d*$" or there are more than 50,000.
    static QString statsIdsText(const QStringList& ids);

    // ---- immobilisation ------------------------------------------------------------------
    /// The asset's immobilisation page, or none when the user may not control the asset.
    QCoro::Task<std::optional<LiveMapImmobilisation>> fetchImmobilisation(RequestContext context, QString assetId);
    /// Sends one command; refuses a second one until the first's outcome has been read.
    QCoro::Task<LiveMapImmobilisation> setImmobilisation(RequestContext context, QString assetId,
                                                         LiveMapImmobilisationAction action);
    bool immobilisationNeedsRefresh(const QString& assetId) const;
    bool isImmobilisationDenial(const std::optional<QByteArray>& location) const;

    // ---- camera media and pre-start images -----------------------------------------------
    /// Downloads one dashcam file into a new "vantorel-camera-" folder of the temporary
    /// directory and returns the file's path; the caller owns the file and its folder.
    QCoro::Task<QString> downloadDashcamMedia(QString assetId, QString clientId, QString session, QString websiteUserId,
                                              StillActive stillActive, QString mediaId);
    /// Posts a capture request; the reply object with "_status_code" added (2xx, 409 or 429).
    QCoro::Task<Json> postDashcamRequest(RequestContext context, Json body, QString csrf, QString session);
    /// The bytes of a protected pre-start photo or signature.
    QCoro::Task<QByteArray> nativePrestartMedia(RequestContext context, QString path, QString session);

    // ---- pieces of the pipeline ------------------------------------------------------------
    /// An absolute URL on the origin; LiveMapArgumentError "path" when it would leave it.
    QUrl url(const QString& path, const std::optional<QueryItems>& query = std::nullopt) const;
    bool sameOrigin(const QUrl& url) const;
    bool isLoginRedirect(const std::optional<QByteArray>& location) const;
    /// The session from the reader, checked; a new value drops the cached bootstrap.
    QCoro::Task<QString> readSession();
    /// Fails with "Your account changed. Reopen this history tab." unless the reader still
    /// gives `session`.
    QCoro::Task<> verifyCredential(QString session);
    static std::optional<QString> serverError(const Reply& reply);
    static std::optional<int> boundedRetryAfter(const std::optional<QByteArray>& value);
    /// The body as a JSON object (LiveMapException "The platform returned unexpected map data.").
    static Json decodeJson(const Reply& reply);
    /// The failure of a JSON body that does not decode or is no object, as decodeJson() tells it.
    [[noreturn]] static void refuseBody();
    static OrderedJson decodeOrderedJson(const Reply& reply);
    /// Throws the LiveMapException of a transport failure (std::logic_error once closed).
    [[noreturn]] static void raise(const TransportFailure& failure);

signals:
    void closing();

private:
    struct Lifetime;
    struct PendingBootstrap;

    /// A reply, or the LiveMapException the request failed with, for reads that go on after
    /// a failure (a session check, a fallback path) before deciding.
    struct RequestOutcome
    {
        Reply reply;
        std::optional<LiveMapException> failure;
    };
    QCoro::Task<RequestOutcome> requestOutcome(RequestContext context, QByteArray method, QString path,
                                               RequestOptions options);

    static void ensureAlive(const std::shared_ptr<Lifetime>& life);
    /// A reply's Location resolved against the origin, when it parses and stays on it.
    std::optional<QUrl> locationOnOrigin(const std::optional<QByteArray>& location) const;
    const std::optional<QString>& currentSession() const { return m_transport->currentSession(); }
    void invalidateBootstrap();
    QCoro::Task<LiveMapBootstrap> loadBootstrap(RequestContext context, QString session);
    QCoro::Task<LiveMapBootstrap> selectClientStep(RequestContext context, QString clientId,
                                                   std::optional<QString> expectedSession);
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connect(QString path);
    QCoro::Task<LiveMapAsset> fetchNativeAsset(RequestContext context, QString assetId);
    QCoro::Task<LiveMapAsset> legacyAssetRead(RequestContext context, MapFavouriteRef ref, QString session, int status);
    QCoro::Task<MapFavouritesSnapshot> grantedFavourites(RequestContext context, QList<MapFavouriteRef> refs,
                                                         QString session);
    QCoro::Task<std::optional<LiveMapAsset>> grantedFavouriteRead(RequestContext context, QString assetId,
                                                                  QString session);
    QCoro::Task<LiveMapImmobilisation> sendImmobilisationCommand(RequestContext context, QString assetId,
                                                                 LiveMapImmobilisationAction action);
    QNetworkAccessManager& network();

    QUrl m_origin;
    Clock* m_clock;
    SocketConnector m_connector;
    std::unique_ptr<PlatformTransport> m_transport;
    std::shared_ptr<Lifetime> m_life;
    quint64 m_instanceKey;

    std::optional<LiveMapBootstrap> m_bootstrapCache;
    std::shared_ptr<PendingBootstrap> m_bootstrapInFlight;
    Generation m_bootstrapGeneration;

    std::optional<QString> m_mapClientId;
    bool m_allClients = false;

    QSet<QString> m_commandsInFlight;
    QSet<QString> m_commandsToReadAgain;
};

template <typename History>
QCoro::Task<History> LiveMapApi::fetchHistoryRange(RequestContext context, QString assetId, AssetHistoryWindow window)
{
    auto fetch = fetchHistoryJson(std::move(context), std::move(assetId), std::move(window));
    const Json json = co_await fetch;
    try {
        co_return History::fromJson(json);
    } catch (const LiveMapFormatError&) {
        throw LiveMapException(live_map_text::unexpectedHistoryData.toString());
    }
}

template <typename History>
QCoro::Task<History> LiveMapApi::fetchHistoryRangeOnPool(RequestContext context, QString assetId,
                                                         AssetHistoryWindow window,
                                                         std::function<void(qsizetype)> bodyRead)
{
    constexpr bool readsAhead = requires
    {
        typename History::Ahead;
    };
    std::shared_ptr<BodyWatch> watch;
    if constexpr (readsAhead)
        watch = std::make_shared<typename History::Ahead>();
    auto fetch = fetchHistoryBytes(std::move(context), std::move(assetId), std::move(window), watch);
    const QByteArray body = co_await fetch;
    if (bodyRead)
        bodyRead(body.size());
    // Nothing on the pool touches this client; the caller re-checks its own state afterwards.
    QFuture<std::optional<History>> decoded = onPool<std::optional<History>>([body, watch]() -> std::optional<History> {
        try {
            if constexpr (readsAhead)
                return History::fromBytes(body, static_cast<typename History::Ahead&>(*watch));
            else
                return History::fromBytes(body);
        } catch (const JsonDecodeError&) {
            return std::nullopt;
        }
    });
    // The reader ahead ends with the read on the pool: it waits for its threads.
    watch.reset();
    std::optional<History> history;
    try {
        history = co_await decoded;
    } catch (const LiveMapFormatError&) {
        throw LiveMapException(live_map_text::unexpectedHistoryData.toString());
    }
    if (!history)
        throw LiveMapException(live_map_text::unexpectedMapData.toString());
    co_return std::move(*history);
}

template <typename History>
QCoro::Task<History> LiveMapApi::fetchHistory(RequestContext context, QString assetId, QDate date)
{
    auto fetch = fetchHistoryRange<History>(std::move(context), std::move(assetId), AssetHistoryWindow::forDay(date));
    co_return co_await fetch;
}

} // namespace vantorel
