#pragma once

#include "sim/http_message.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <optional>
#include <vector>

namespace vantorel::sim {

class PlatformSimulator;

/// The live pre-start sockets, "/ws/prestart/online/asset/<id>/": opened by an enrolled handset
/// ("Authorization: Handset <token>") for a person allowed on the asset (the signed-in user's
/// live web session in "X-Prestart-Web-Session", or a kiosk operator of the handset's account in
/// "X-Prestart-Operator"). Each sends what the OnlinePrestartBoard says of its asset: the status
/// at once, then every change, and the status again after 15 s of simulator time without one.
class OnlinePrestartStreams : public QObject
{
    Q_OBJECT

public:
    explicit OnlinePrestartStreams(PlatformSimulator& sim);
    ~OnlinePrestartStreams() override;

    /// Whether a path is one of these sockets' (well formed or not).
    static bool handles(const QString& path);
    /// The asset of a well-formed socket path.
    static std::optional<int> assetOf(const QString& path);

    /// Why the platform refuses this upgrade (401 without a valid handset credential, 403 for a
    /// person not allowed, 404 for an asset the handset may not pre-start), or none.
    std::optional<SimResponse> checkUpgrade(const SimRequest& request);
    /// Takes a socket whose upgrade went through and sends it the asset's status.
    void accept(std::unique_ptr<QWebSocket> socket);

    /// Open sockets of an asset; of every asset with none.
    int count(std::optional<int> assetId = std::nullopt) const;
    /// Messages sent to the asset's sockets so far: statuses and chosen frames.
    int sentCount(int assetId) const { return m_sent.value(assetId); }
    /// Breaks every socket without a close frame.
    void dropAll();

private:
    struct Stream
    {
        std::unique_ptr<QWebSocket> socket;
        int assetId = 0;
        qint64 lastStatusMs = 0; // on the simulator clock
    };

    void sendStatus(Stream& stream, const QByteArray& message);
    void beat();
    void remove(QWebSocket* socket);

    PlatformSimulator& m_sim;
    std::vector<std::unique_ptr<Stream>> m_streams;
    QHash<int, int> m_sent;
    // Simulator time may be a test's clock, which moves without timers: look at it often.
    QTimer m_beat;
};

} // namespace vantorel::sim
