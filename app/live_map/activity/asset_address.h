#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

class Clock;
class MapServiceClient;

/// One line for an asset's current position: the street address the map service gives for it,
/// or the coordinates until one is known, with a button to look again. The line owns its map
/// service client and looks up one address at a time; a result for an asset, position or token
/// that changed meanwhile is dropped, its request already aborted.
class AssetAddressState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the asset's details.")
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    /// The address, else the coordinates to five decimals; "GPS position unavailable" without a
    /// position.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// "Retry address lookup", "Update address" or "Refresh address".
    Q_PROPERTY(QString buttonTooltip READ buttonTooltip NOTIFY changed)

public:
    /// `service` is the map service's origin; `client` is the network the line's map service
    /// client uses when given, else it makes its own.
    AssetAddressState(Clock& clock, QUrl service, QNetworkAccessManager* client = nullptr, QObject* parent = nullptr);
    ~AssetAddressState() override;

    /// What the line shows: a new asset or token looks up at once; a moved position only drops
    /// the address found, until the button is pressed.
    void configure(const QString& assetId, std::optional<QPointF> latitudeLongitude, const QString& accessToken);

    bool hasPosition() const { return m_position.has_value(); }
    QString text() const;
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QString buttonTooltip() const;
    std::optional<QString> address() const { return m_address; }

    Q_INVOKABLE void lookup();

signals:
    void changed();

private:
    void invalidate();
    QCoro::Task<> run(quint64 generation, QString assetId, QPointF position, QString token);

    std::unique_ptr<MapServiceClient> m_service;
    bool m_configured = false;
    QString m_assetId;
    /// Latitude in x, longitude in y.
    std::optional<QPointF> m_position;
    QString m_token;
    quint64 m_generation = 0;
    std::optional<QString> m_address;
    bool m_loading = false;
    bool m_failed = false;
};

/// The address line of a bare coordinate: an asset line whose id is made of the coordinate to
/// six decimals, so a coordinate that moves within the sixth decimal keeps its line (and, like
/// any move, drops the address found), and one that moves further gets a new line.
namespace coordinate_address {
/// The element key of the line: "coord-" + latitude + "," + longitude, six decimals each.
QString key(double latitude, double longitude);
/// The line's asset id: "coord-" + latitude + "-" + longitude, six decimals each.
QString assetId(double latitude, double longitude);
/// Configures `line` for the coordinate.
void configure(AssetAddressState& line, double latitude, double longitude, const QString& accessToken);
} // namespace coordinate_address

} // namespace vantorel
