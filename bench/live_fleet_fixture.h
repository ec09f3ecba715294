#pragma once

// What the live map benchmarks share: a fleet reply and stream messages shaped like the
// platform's, and a controller client that hands over a decoded fleet and a stream fed by hand.

#include "core/json.h"
#include "live_map/client/live_map_controller_client.h"
#include "live_map/client/live_map_socket.h"
#include "support/core/fake_clock.h"

#include <QByteArray>
#include <QList>

#include <QCoro/QCoroTask>

#include <random>
#include <string>

namespace vantorel {

inline constexpr qint64 startMs = FakeClock::defaultStartMs;

std::string isoAt(qint64 ms);
/// One asset as the fleet reply carries it: the members, nesting and sizes of the platform's.
Json assetJson(int id, std::mt19937& random);
QByteArray fleetReply(int count);
/// A stream message moving every tenth asset, newer than what the fleet reply said.
Json streamMessage(int count, int round);
/// streamMessage() as a socket's reader hands it over: written as a frame's text and read against
/// `index` on the thread pool, so that none of its memory comes from this thread's heap.
LiveFleetMessage streamMessageReadOffThread(int count, int round, std::shared_ptr<const LiveFleetIndex> index);
/// Runs a task to its end on this thread's event loop.
void runToEnd(QCoro::Task<> task);

/// A stream the benchmark feeds by hand, with messages read ahead as the socket reads them off
/// the UI thread.
class HandFedSocket final : public LiveMapSocket
{
public:
    /// Delivered as a real socket delivers a message it read.
    void send(LiveFleetMessage message) { deliverRead(std::move(message)); }
    QCoro::Task<> close() override
    {
        markEnded();
        co_return;
    }
};

/// The controller's platform client with the fleet already decoded.
class ReadyClient final : public LiveMapControllerClient
{
public:
    explicit ReadyClient(QList<LiveMapAsset> fleet)
        : m_fleet(std::move(fleet))
    { }

    HandFedSocket* socket = nullptr;

    QCoro::Task<LiveMapBootstrap> bootstrap(bool) override
    {
        LiveMapBootstrap bootstrap;
        bootstrap.csrf = QString(32, u'a');
        co_return bootstrap;
    }
    QCoro::Task<LiveMapBootstrap> selectClient(QString) override { co_return LiveMapBootstrap(); }
    // Handed over, as the decoded reply is: the controller alone holds the records.
    QCoro::Task<QList<LiveMapAsset>> fetchAssets() override { co_return std::exchange(m_fleet, {}); }
    QCoro::Task<LiveMapAsset> fetchAsset(MapFavouriteRef) override
    {
        co_return LiveMapAsset::fromJson(QStringLiteral("1"), Json::object());
    }
    QCoro::Task<MapFavouritesSnapshot> fetchFavourites(QList<MapFavouriteRef>) override
    {
        co_return MapFavouritesSnapshot();
    }
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectFleet() override
    {
        auto made = std::make_unique<HandFedSocket>();
        socket = made.get();
        co_return std::unique_ptr<LiveMapSocket>(std::move(made));
    }
    QCoro::Task<Json> getJson(QString, LiveMapQueryItems, std::optional<QString>) override { co_return Json::object(); }
    QCoro::Task<Json> postJson(QString, Json, std::optional<QString>) override { co_return Json::object(); }
    QCoro::Task<Json> fetchStatsTile(QString, QStringList, bool, bool, std::optional<QString>) override
    {
        co_return Json::object();
    }
    QCoro::Task<Json> resolveStatsBucket(QString, QString, std::optional<QString>) override { co_return Json::object(); }
    void setMapClientScope(std::optional<QString>) override { }
    void setAllClients(bool) override { }

private:
    QList<LiveMapAsset> m_fleet;
};

} // namespace vantorel
