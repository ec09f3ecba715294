/*
 * Plays back scripted answers in place of the live map's platform client. A call first records its
 * arguments, then takes its result from a queue through answerFrom or from a reader callback set
 * by the test, and a gate can hold it in between until the test opens it. QCoro tasks start
 * running when called, so records and queue order follow the order of the calls even while earlier
 * ones are held. A call with nothing scripted throws std::logic_error into its task.
 */
#include "fake_controller_client.h"

#include <stdexcept>

namespace vantorel::testing {

namespace {

// A queued answer goes before the standing one. The standing answer is read only before the first
// suspension, which lets callers pass a temporary; reading it after the wait would use a destroyed
// object.
template <typename T>
QCoro::Task<T> answerFrom(std::deque<FakeControllerClient::Answer<T>>& queue, const std::optional<T>& standing,
                          const char* what)
{
    if (queue.empty()) {
        if (standing)
            co_return T(*standing);
        throw std::logic_error(std::string("no scripted answer for ") + what);
    }
    // Taken off the queue before waiting, so an overlapping call gets the next answer and not this
    // one.
    FakeControllerClient::Answer<T> answer = std::move(queue.front());
    queue.pop_front();
    if (answer.gate) {
        OneShot<> opened = *answer.gate;
        co_await opened;
    }
    // Runs after the gate opens, so a scripted failure is thrown here and reaches the awaiting
    // caller.
    co_return answer.make();
}

} // namespace

QCoro::Task<LiveMapBootstrap> FakeControllerClient::bootstrap(bool force)
{
    bootstrapForces.append(force);
    auto answer = answerFrom(bootstraps, standingBootstrap, "bootstrap");
    co_return co_await answer;
}

QCoro::Task<LiveMapBootstrap> FakeControllerClient::selectClient(QString clientId)
{
    selectedClients.append(clientId);
    // The empty standing answer means each selection needs its own queued one.
    auto answer = answerFrom(selections, std::optional<LiveMapBootstrap>(), "selectClient");
    co_return co_await answer;
}

QCoro::Task<QList<LiveMapAsset>> FakeControllerClient::fetchAssets()
{
    ++fleetReads;
    auto answer = answerFrom(fleets, standingFleet, "fetchAssets");
    co_return co_await answer;
}

QCoro::Task<LiveMapAsset> FakeControllerClient::fetchAsset(MapFavouriteRef ref)
{
    assetReads.append(ref);
    ++assetReadsInFlight;
    // The peak is taken before the gate: three calls held together leave it at 3 even after all
    // have finished.
    mostAssetReadsInFlight = std::max(mostAssetReadsInFlight, assetReadsInFlight);
    if (const std::optional<OneShot<>> gate = assetGate) {
        OneShot<> opened = *gate;
        co_await opened;
    }
    // Lowered before the reader runs, so a reader that throws does not leave the count too high.
    --assetReadsInFlight;
    if (!assetReader)
        throw std::logic_error("no scripted asset reader");
    co_return assetReader(ref);
}

QCoro::Task<MapFavouritesSnapshot> FakeControllerClient::fetchFavourites(QList<MapFavouriteRef> refs)
{
    favouriteReads.append(refs);
    auto answer = answerFrom(favourites, std::optional<MapFavouritesSnapshot>(), "fetchFavourites");
    co_return co_await answer;
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> FakeControllerClient::connectFleet()
{
    ++socketOpens;
    // The callback is expected to throw; if it returns, the open goes on. The attempt is counted
    // either way.
    if (socketFailure)
        socketFailure();
    auto socket = std::make_unique<FakeLiveSocket>();
    // The caller owns the socket; the list keeps a QPointer, which turns null once the socket is
    // destroyed.
    sockets.append(socket.get());
    co_return std::unique_ptr<LiveMapSocket>(std::move(socket));
}

QCoro::Task<Json> FakeControllerClient::getJson(QString path, LiveMapQueryItems query, std::optional<QString> mapClient)
{
    // Posts and statistics calls add to this list too, so its indexes match jsonPaths only when no
    // such calls are mixed in.
    jsonClients.append(mapClient);
    jsonQueries.append(query);
    jsonPaths.append(path);
    if (!jsonReader)
        throw std::logic_error("no scripted JSON reader");
    co_return jsonReader(path, query);
}

QCoro::Task<Json> FakeControllerClient::postJson(QString path, Json body, std::optional<QString> mapClient)
{
    jsonClients.append(mapClient);
    postPaths.append(path);
    if (!jsonWriter)
        throw std::logic_error("no scripted JSON writer");
    co_return jsonWriter(path, body);
}

QCoro::Task<Json> FakeControllerClient::fetchStatsTile(QString tile, QStringList ids, bool refresh, bool web,
                                                       std::optional<QString> mapClient)
{
    jsonClients.append(mapClient);
    const QString source = web ? QStringLiteral("web") : QStringLiteral("native");
    statsReads.append(source + u' ' + tile);
    if (const std::optional<OneShot<>> gate = statsGate) {
        OneShot<> opened = *gate;
        co_await opened;
    }
    // Checked after the gate, so the reader may still be set while the call is held.
    if (!statsReader)
        throw std::logic_error("no scripted statistics reader");
    co_return statsReader(source, tile, ids, refresh);
}

QCoro::Task<Json> FakeControllerClient::resolveStatsBucket(QString tile, QString metric,
                                                           std::optional<QString> mapClient)
{
    jsonClients.append(mapClient);
    statsReads.append(QStringLiteral("bucket ") + tile);
    if (const std::optional<OneShot<>> gate = statsGate) {
        OneShot<> opened = *gate;
        co_await opened;
    }
    if (!statsReader)
        throw std::logic_error("no scripted statistics reader");
    // A bucket read has no refresh option, so the reader is given false.
    co_return statsReader(QStringLiteral("bucket"), tile, QStringList{metric}, false);
}

} // namespace vantorel::testing
