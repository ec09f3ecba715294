#pragma once

#include "sim/http_message.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWebSocket>

#include <memory>
#include <optional>
#include <vector>

namespace vantorel::sim {

class PlatformSimulator;

/// The change feed of the asset-control hierarchy, "/ws/asset-control-2/nav/": a signed-in
/// account on the platform's origin may listen. The platform sends a frame when a client,
/// customer, site or asset changes; here a test says what to send and when.
class AssetControlFeedStreams : public QObject
{
    Q_OBJECT

public:
    static const QString path;

    explicit AssetControlFeedStreams(PlatformSimulator& sim);
    ~AssetControlFeedStreams() override;

    /// Why the platform refuses this upgrade (another origin, no session, asset control not
    /// served), or none.
    std::optional<SimResponse> checkUpgrade(const SimRequest& request);
    void accept(std::unique_ptr<QWebSocket> socket);

    /// Sends `text` as one text frame to every open feed; returns how many got it.
    int send(const QByteArray& text);
    /// A change frame as the platform writes it: {"entity", "action", "id", "ancestors"}.
    int sendChange(const QString& entity, const QString& action, int id, const nlohmann::json& ancestors);
    /// Closes every feed with a normal close frame; returns how many closed.
    int closeAll();
    /// Closes the feeds opened with a session (its end).
    void closeSession(const QString& sessionId);
    /// Breaks every feed without a close frame.
    void dropAll();
    /// Feeds open now.
    int count() const { return int(m_streams.size()); }
    /// Feeds accepted since the simulator started.
    int accepted() const { return m_accepted; }

private:
    struct Stream
    {
        std::unique_ptr<QWebSocket> socket;
        QString sessionId;
    };

    void remove(QWebSocket* socket);

    PlatformSimulator& m_sim;
    std::vector<std::unique_ptr<Stream>> m_streams;
    int m_accepted = 0;
};

} // namespace vantorel::sim
