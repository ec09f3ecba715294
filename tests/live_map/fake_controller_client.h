#pragma once

#include "core/one_shot.h"
#include "live_map/client/live_map_controller_client.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vantorel::testing {

/// A live socket the test drives: it sends frames, errors and the end itself.
class FakeLiveSocket final : public LiveMapSocket
{
public:
    bool closed = false;

    void send(const Json& message) { deliverMessage(message); }
    void sendText(const QByteArray& text) { deliverFrame(text); }
    void end() { markEnded(); }

    QCoro::Task<> close() override
    {
        closed = true;
        markEnded();
        co_return;
    }
};

/// The controller's platform client, scripted: each call takes the next answer queued for it
/// (a value, a failure, or a held answer the test releases later) and is recorded.
class FakeControllerClient final : public LiveMapControllerClient
{
public:
    template <typename T>
    struct Answer
    {
        std::function<T()> make;
        std::optional<OneShot<>> gate;
    };

    std::deque<Answer<LiveMapBootstrap>> bootstraps;
    std::deque<Answer<LiveMapBootstrap>> selections;
    std::deque<Answer<QList<LiveMapAsset>>> fleets;
    std::function<LiveMapAsset(const MapFavouriteRef&)> assetReader;
    std::deque<Answer<MapFavouritesSnapshot>> favourites;
    std::function<Json(const QString& path, const LiveMapQueryItems& query)> jsonReader;
    std::function<Json(const QString& path, const Json& body)> jsonWriter;
    /// Answers tile reads ("native" or "web" as `source`) and bucket reads ("bucket", with the
    /// metric in `ids`); each call waits for `statsGate` while it is set.
    std::function<Json(const QString& source, const QString& tile, const QStringList& ids, bool refresh)> statsReader;
    std::optional<OneShot<>> statsGate;
    /// "source tile" of every statistics read, in order.
    QStringList statsReads;

    /// When set, bootstraps with no queued answer repeat this one.
    std::optional<LiveMapBootstrap> standingBootstrap;
    /// When set, fleet reads with no queued answer repeat this one.
    std::optional<QList<LiveMapAsset>> standingFleet;

    QList<bool> bootstrapForces;
    QStringList selectedClients;
    int fleetReads = 0;
    QList<MapFavouriteRef> assetReads;
    QList<QList<MapFavouriteRef>> favouriteReads;
    QList<std::optional<QString>> jsonClients;
    QList<LiveMapQueryItems> jsonQueries;
    QStringList jsonPaths;
    QStringList postPaths;
    QList<std::optional<QString>> scopes;
    QList<bool> allClientsModes;
    QList<QPointer<FakeLiveSocket>> sockets;
    /// Asset reads wait for this gate while it is set; the counters show how many overlap.
    std::optional<OneShot<>> assetGate;
    int assetReadsInFlight = 0;
    int mostAssetReadsInFlight = 0;
    int socketOpens = 0;
    /// Every open fails with this while set.
    std::function<void()> socketFailure;

    template <typename T>
    static Answer<T> value(T v)
    {
        return {[v] { return v; }, std::nullopt};
    }

    template <typename T, typename E>
    static Answer<T> failing(E error)
    {
        return {[error]() -> T { throw error; }, std::nullopt};
    }

    template <typename T>
    static Answer<T> held(T v, OneShot<> gate)
    {
        return {[v] { return v; }, std::move(gate)};
    }

    QCoro::Task<LiveMapBootstrap> bootstrap(bool force) override;
    QCoro::Task<LiveMapBootstrap> selectClient(QString clientId) override;
    QCoro::Task<QList<LiveMapAsset>> fetchAssets() override;
    QCoro::Task<LiveMapAsset> fetchAsset(MapFavouriteRef ref) override;
    QCoro::Task<MapFavouritesSnapshot> fetchFavourites(QList<MapFavouriteRef> refs) override;
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectFleet() override;
    QCoro::Task<Json> getJson(QString path, LiveMapQueryItems query, std::optional<QString> mapClient) override;
    QCoro::Task<Json> postJson(QString path, Json body, std::optional<QString> mapClient) override;
    QCoro::Task<Json> fetchStatsTile(QString tile, QStringList ids, bool refresh, bool web,
                                     std::optional<QString> mapClient) override;
    QCoro::Task<Json> resolveStatsBucket(QString tile, QString metric, std::optional<QString> mapClient) override;
    void setMapClientScope(std::optional<QString> clientId) override { scopes.append(clientId); }
    void setAllClients(bool on) override { allClientsModes.append(on); }

    FakeLiveSocket* lastSocket() const { return sockets.isEmpty() ? nullptr : sockets.last(); }
};

} // namespace vantorel::testing
