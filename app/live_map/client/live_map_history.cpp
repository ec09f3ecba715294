/*
 * Checks the arguments of history, analysis and statistics calls, turns them into requests and
 * decodes the replies. The coroutines fill in the request, await it, then return parsed JSON or
 * the raw bytes. Those that post, and the bucket lookup, first await bootstrap, whose result
 * supplies the CSRF value or the tiles and buckets on offer. Argument checks throw inside the
 * coroutine, so the caller meets the error when it awaits the task. The two statistics tile calls
 * share one remembered id text per thread.
 */
#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_api_private.h"
#include "live_map/client/page_text.h"
#include "live_map/client/stats_ids_text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

constexpr qsizetype maxStatsIds = 50000;

// A digit from 1 to 9 has to be present, so an empty string and "0" are refused. The id stays text
// throughout, so no integer type limits its length.
void checkAssetId(const QString& assetId)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
    if (!pattern.match(assetId).hasMatch())
        throw LiveMapArgumentError(QStringLiteral("assetId"), live_map_text::invalidAssetId.toString());
}

LiveMapApi::QueryItems windowQuery(const QString& assetId, const AssetHistoryWindow& window)
{
    LiveMapApi::QueryItems query{{QStringLiteral("asset_id"), assetId}};
    query.append(window.queryParameters());
    return query;
}

// Raised locally with status 403, before the statistic itself is asked for. Being noreturn, it
// lets callers go on to use what they have just checked.
[[noreturn]] void statisticNotAvailable()
{
    throw LiveMapException(live_map_text::statisticNotAvailable.toString(), 403);
}

} // namespace

// Builds one canonical text: the same ids in another order or with repeats give the same string.
// {"9", "10", "9"} becomes "10,9", and an empty list becomes an empty string. One malformed id
// rejects the whole list.
QString LiveMapApi::statsIdsText(const QStringList& ids)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
    QStringList unique;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!pattern.match(id).hasMatch())
            throw LiveMapArgumentError(QStringLiteral("ids"), live_map_text::invalidMapAssetIds.toString());
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.append(id);
        }
    }
    // The limit counts distinct ids: 60000 entries that name 40000 assets pass.
    if (unique.size() > maxStatsIds)
        throw LiveMapArgumentError(QStringLiteral("ids"), live_map_text::invalidMapAssetIds.toString());
    // Sorted as text, code unit by code unit: "10" comes before "9".
    std::sort(unique.begin(), unique.end());
    return unique.join(u',');
}

QString sharedStatsIdsText(const QStringList& ids)
{
    // The list is held so that a copy of it is known by its buffer: a change to either side
    // would have detached it.
    thread_local QStringList held;
    // Tells whether anything has been built on this thread yet. Without that test, an empty list
    // could match the initial empty held list and read a text that was never set.
    thread_local std::optional<QString> text;
    if (text && ids.isSharedWith(held))
        return *text;
    // Built before either variable changes, so when statsIdsText throws, the remembered list and
    // text still belong together.
    QString built = LiveMapApi::statsIdsText(ids);
    held = ids;
    text = built;
    return built;
}

QCoro::Task<Json> LiveMapApi::fetchHistoryJson(RequestContext context, QString assetId, AssetHistoryWindow window)
{
    auto fetch = fetchHistoryBytes(std::move(context), std::move(assetId), window);
    const QByteArray body = co_await fetch;
    // decodeJson takes a Reply, but fetchHistoryBytes hands back the body alone, so a plain 200
    // without headers is wrapped around it.
    co_return decodeJson(Reply{200, {}, body});
}

QCoro::Task<QByteArray> LiveMapApi::fetchHistoryBytes(RequestContext context, QString assetId,
                                                      AssetHistoryWindow window, std::shared_ptr<BodyWatch> watch)
{
    checkAssetId(assetId);
    RequestOptions options;
    options.bodyWatch = std::move(watch);
    options.query = windowQuery(assetId, window);
    options.maxBodyBytes = live_map_reply_bounds::history;
    options.tooLargeText = live_map_text::unexpectedHistoryData;
    auto sent = request(std::move(context), "GET", QStringLiteral("/map-view/trips/"), std::move(options));
    const Reply reply = co_await sent;
    co_return reply.body;
}

QCoro::Task<Json> LiveMapApi::fetchMapContext(RequestContext context, QString assetId)
{
    checkAssetId(assetId);
    auto fetch = getJson(std::move(context), QStringLiteral("/map-view/native-context/"),
                         {{QStringLiteral("asset_id"), assetId}});
    co_return co_await fetch;
}

QCoro::Task<Json> LiveMapApi::fetchMapAnalysis(RequestContext context, QString assetId, AssetHistoryWindow window,
                                               QStringList sections, std::optional<double> speedLimit)
{
    checkAssetId(assetId);
    // An absent limit is valid and leaves the parameter out. Otherwise it must be a whole number
    // from 1 to 300: 90.0 is sent as "90", while 80.5, 0 and NaN are refused. The range also keeps
    // the later cast to int exact.
    if (speedLimit
        && (!std::isfinite(*speedLimit) || *speedLimit != std::floor(*speedLimit) || *speedLimit < 1
            || *speedLimit > 300))
        throw LiveMapArgumentError(QStringLiteral("speedLimit"), live_map_text::invalidSpeedLimit.toString());
    QueryItems query = windowQuery(assetId, window);
    if (speedLimit)
        query.append({QStringLiteral("speed_limit"), QString::number(static_cast<int>(*speedLimit))});
    // Sent even for an empty list, then with an empty value.
    query.append({QStringLiteral("sections"), sections.join(u',')});
    RequestOptions options;
    options.query = std::move(query);
    options.maxBodyBytes = live_map_reply_bounds::report;
    options.tooLargeText = live_map_text::unexpectedHistoryData;
    auto sent = request(std::move(context), "GET", QStringLiteral("/map-view/native-analysis/"), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

QCoro::Task<QByteArray> LiveMapApi::exportHistoryReport(RequestContext context, Json body)
{
    // The context is copied here because the request below still needs it; only that last use may
    // move it.
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    RequestOptions options;
    options.body = std::move(body);
    options.csrf = current.csrf;
    options.maxBodyBytes = live_map_reply_bounds::report;
    auto sent = request(std::move(context), "POST", QStringLiteral("/map-view/trips-export/"), std::move(options));
    const Reply reply = co_await sent;
    co_return reply.body;
}

QCoro::Task<Json> LiveMapApi::fetchNativeMapStatsTile(RequestContext context, QString tile, QStringList ids,
                                                      bool refresh)
{
    // Tile and ids are both checked before the first await, so bad arguments cost no network
    // traffic.
    if (!web_map_stats::isTile(tile))
        statisticNotAvailable();
    const QString idsText = sharedStatsIdsText(ids);
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    RequestOptions options;
    options.form = QueryItems{{QStringLiteral("tile"), tile}, {QStringLiteral("ids"), idsText}};
    if (refresh)
        options.query = QueryItems{{QStringLiteral("refresh"), QStringLiteral("1")}};
    options.csrf = current.csrf;
    options.maxBodyBytes = live_map_reply_bounds::small;
    options.tooLargeText = live_map_text::couldNotLoadStatistic;
    auto sent = request(std::move(context), "POST", QStringLiteral("/map-view/native-stats/"), std::move(options));
    const Reply reply = co_await sent;
    co_return decodeJson(reply);
}

QCoro::Task<Json> LiveMapApi::fetchWebMapStatsTile(RequestContext context, QString tile, QStringList ids, bool refresh)
{
    // Unlike in the native call, a known tile is not enough: the page must offer it too, so
    // bootstrap has to run before the tile can be judged.
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    const auto pageTile = std::find_if(current.statsTiles.cbegin(), current.statsTiles.cend(),
                                       [&tile](const WebMapStatsTile& offered) { return offered.key == tile; });
    if (!web_map_stats::isTile(tile) || pageTile == current.statsTiles.cend())
        statisticNotAvailable();
    // The iterator cannot be the end here, since statisticNotAvailable does not return.
    const QString title = pageTile->title;
    const QString idsText = sharedStatsIdsText(ids);
    RequestOptions options;
    options.html = true;
    options.query = QueryItems{{QStringLiteral("tile"), tile}};
    // The query was filled just above, so it can be appended to. The native call has no other
    // query items and leaves it unset without a refresh.
    if (refresh)
        options.query->append({QStringLiteral("refresh"), QStringLiteral("1")});
    options.form = QueryItems{{QStringLiteral("ids"), idsText}};
    options.csrf = current.csrf;
    options.maxBodyBytes = live_map_reply_bounds::small;
    options.tooLargeText = live_map_text::couldNotLoadStatistic;
    auto sent = request(std::move(context), "POST", QStringLiteral("/map-view/stats/tile/"), std::move(options));
    const Reply reply = co_await sent;
    // A page that cannot be parsed is reported with the same text as an oversized reply; other
    // exceptions pass through unchanged. A missing content-type header is handed on as an empty
    // value.
    try {
        const QString html = page_text::decodeDeclared(reply.body, reply.header("content-type").value_or(QByteArray()));
        co_return parseWebMapStatsTile(tile, title, html);
    } catch (const LiveMapFormatError&) {
        throw LiveMapException(live_map_text::couldNotLoadStatistic.toString());
    }
}

QCoro::Task<Json> LiveMapApi::resolveWebMapStatsBucket(RequestContext context, QString tile, QString metric)
{
    auto load = bootstrap(context);
    const LiveMapBootstrap current = co_await load;
    // Tile and metric must match within one bucket. A tile from one bucket paired with the metric
    // of another is refused with 403, and the lookup is not sent.
    const bool offered =
        std::any_of(current.statsBuckets.cbegin(), current.statsBuckets.cend(),
                    [&](const WebMapStatsBucket& bucket) { return bucket.tile == tile && bucket.metric == metric; });
    if (!offered)
        throw LiveMapException(live_map_text::filterNotAvailable.toString(), 403);
    auto fetch = getJson(std::move(context), QStringLiteral("/map-view/stats/bucket-ids/"),
                         {{QStringLiteral("tile"), tile}, {QStringLiteral("metric"), metric}});
    co_return co_await fetch;
}

} // namespace vantorel
