#pragma once

#include "asset_control/ui/asset_page_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class QQuickItem;

namespace vantorel {

class LiveMapApi;

/// The "Live location" card's map: whether it shows the map, a blank box while the map token is
/// on its way, or the coordinates in text, and the token, style and camera the map is given. The
/// token comes from the map bootstrap of the workspace's platform client; it is asked for once
/// the card is shown, again for another asset or another client, and a reply for a client the
/// card no longer has is dropped.
class AssetControlLocationMapState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetPageState* asset READ asset WRITE setAsset NOTIFY changed)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
    /// The light theme, whose basemap is the streets style; every other theme has the dark one.
    Q_PROPERTY(bool light READ light WRITE setLight NOTIFY changed)
    /// "map", "blank" (no token yet) or "fallback" (the coordinates, or no reported position).
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QString fallbackText READ fallbackText NOTIFY changed)
    Q_PROPERTY(QString tileToken READ tileToken NOTIFY changed)
    Q_PROPERTY(QString style READ style NOTIFY changed)
    Q_PROPERTY(QUrl platformOrigin READ platformOrigin NOTIFY changed)
    Q_PROPERTY(QString applicationId READ applicationId CONSTANT)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)

public:
    static constexpr double initialZoom = 14;
    static constexpr double minZoom = 3;
    static constexpr double maxZoom = 19;

    explicit AssetControlLocationMapState(QObject* parent = nullptr);
    ~AssetControlLocationMapState() override;

    AssetPageState* asset() const { return m_asset; }
    void setAsset(AssetPageState* asset);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    bool light() const { return m_light; }
    void setLight(bool light);

    QString mode() const;
    QString fallbackText() const;
    QString tileToken() const { return m_token.value_or(QString()); }
    QString style() const;
    QUrl platformOrigin() const;
    QString applicationId() const;
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    /// Bootstraps asked for, and their answers come back (kept or dropped), for tests.
    int tokenRequests() const { return m_requests; }
    int tokenReplies() const { return m_replies; }

    /// Puts the camera on the asset at the first zoom, within the zoom range, with the card's
    /// gestures and background; the map is a MapView.
    Q_INVOKABLE void attach(QQuickItem* map);

signals:
    void changed();

private:
    void read();
    QCoro::Task<> loadToken();

    QPointer<AssetPageState> m_asset;
    QPointer<LiveMapApi> m_client;
    QString m_assetId;
    bool m_positioned = false;
    double m_latitude = 0;
    double m_longitude = 0;
    bool m_shown = false;
    bool m_light = true;
    std::optional<QString> m_token;
    bool m_failed = false;
    bool m_asked = false;
    quint64 m_generation = 0;
    int m_requests = 0;
    int m_replies = 0;
};

} // namespace vantorel
