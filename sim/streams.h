#pragma once

#include "sim/http_message.h"
#include "sim/routes_asset_control_feed.h"
#include "sim/streams_prestart_online.h"

#include <QHash>
#include <QList>
#include <QTimer>
#include <QObject>
#include <QWebSocket>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel::sim {

class PlatformSimulator;
struct FleetAsset;

/// One CAN record of an asset as the platform sends it live and in histories.
nlohmann::json canRecordOf(const FleetAsset& asset, qint64 id, qint64 recordMs, qint64 receiveMs);

/// The platform's WebSockets: the fleet stream of the live map ("/ws/map/asset/data-stream/"),
/// the CAN stream of one asset ("/ws/asset-view/canbus-stream/<id>/") and, through
/// OnlinePrestartStreams, the live pre-start sockets. Each open socket is
/// tied to the session it was opened with and closes when that session ends.
class StreamHub : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        Fleet,
        Can
    };

    explicit StreamHub(PlatformSimulator& sim);
    ~StreamHub() override;

    /// Why the platform refuses this upgrade (bad origin, no session, unknown asset), or none.
    std::optional<SimResponse> checkUpgrade(const SimRequest& request);
    /// Takes a socket whose upgrade went through.
    void accept(std::unique_ptr<QWebSocket> socket);

    /// Sends the changes of one interval to every socket that may see them.
    void broadcast(const QList<int>& changedAssetIds);
    /// Sends a chosen text frame to every fleet stream; returns how many got it.
    int pushFleetMessage(const QByteArray& text);
    /// Sends a chosen text frame to the CAN streams of one asset; returns how many got it.
    int pushCanMessage(int assetId, const QByteArray& text);
    /// Sends the asset's live CAN message `perSecond` times a second to its CAN streams, each
    /// with at least `fields` signals (more bus signals beside the usual ones); 0 stops.
    void setCanRate(int assetId, int perSecond, int fields = 0);
    /// Closes the asset's CAN streams with a normal close frame; returns how many closed.
    int closeCanStreams(int assetId);
    /// Closes the sockets of a session with a policy close (session over).
    void closeSession(const QString& sessionId);
    /// Breaks every socket without a close frame, as a lost connection does.
    void dropAll();
    int count(Kind kind) const;
    /// The live pre-start sockets ("/ws/prestart/online/asset/<id>/").
    OnlinePrestartStreams& prestartOnline() { return *m_prestartOnline; }
    /// The change feed of asset control ("/ws/asset-control-2/nav/").
    AssetControlFeedStreams& assetControlFeed() { return *m_assetControlFeed; }

    /// A request path of a stream: its kind and, for CAN streams, the asset id.
    static std::optional<std::pair<Kind, int>> classify(const QString& path);

private:
    struct Stream
    {
        std::unique_ptr<QWebSocket> socket;
        Kind kind = Kind::Fleet;
        int assetId = 0;
        QString sessionId;
    };
    void remove(QWebSocket* socket);
    QByteArray canMessage(int assetId, int fields = 0);

    PlatformSimulator& m_sim;
    std::vector<std::unique_ptr<Stream>> m_streams;
    QHash<int, QTimer*> m_canRates;
    QList<QString> m_dropOnAccept; // paths whose next accepted socket is broken at once
    std::unique_ptr<OnlinePrestartStreams> m_prestartOnline;
    std::unique_ptr<AssetControlFeedStreams> m_assetControlFeed;
    qint64 m_canRecordId = 900000;
};

} // namespace vantorel::sim
