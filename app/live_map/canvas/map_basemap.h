#pragma once

#include "live_map/canvas/apple_map_layer.h"
#include "live_map/canvas/map_view.h"
#include "live_map/map_service/map_service_origin.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class Clock;
class DiskCachedTileProvider;
class MapTileClient;
class Timer;

/// The Mapbox style a map shows: satellite streets with satellite on, whatever was chosen; else
/// the chosen style key; else dark or streets by the theme.
QString mapboxStyleFor(bool satellite, const QString& chosenStyle, bool darkTheme);
/// The raster tile address template of a style at the tile service `origin`, with the map token.
QString mapboxTileTemplate(const QUrl& origin, const QString& style, const QString& token);

/// The map's basemap by provider: for Mapbox a raster tile layer on the map (512-pixel tiles, a
/// zoom offset of -1, native up to 19, faded in over 100 ms) through a disk-cached provider that
/// lives as long as this object; for Google, the owner shows a GoogleMapLayer while
/// `googleShown`. It keeps the provider choice with its fallbacks, the Google loading flag, the
/// one tile failure notice and the map message of 4 seconds.
class MapBasemap : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY configurationChanged)
    Q_PROPERTY(QString provider READ provider NOTIFY providerChanged)
    Q_PROPERTY(bool satellite READ satellite WRITE setSatellite NOTIFY configurationChanged)
    Q_PROPERTY(bool darkTheme READ darkTheme WRITE setDarkTheme NOTIFY configurationChanged)
    Q_PROPERTY(QString mapboxStyle READ mapboxStyle WRITE setMapboxStyle NOTIFY configurationChanged)
    Q_PROPERTY(QString tileToken READ tileToken WRITE setTileToken NOTIFY configurationChanged)
    Q_PROPERTY(QUrl platformOrigin READ platformOrigin WRITE setPlatformOrigin NOTIFY configurationChanged)
    /// The package identifier the tile requests name the application by; none leaves the
    /// network's own.
    Q_PROPERTY(QString applicationId READ applicationId WRITE setApplicationId NOTIFY configurationChanged)
    Q_PROPERTY(QString googleApiKey READ googleApiKey WRITE setGoogleApiKey NOTIFY configurationChanged)
    Q_PROPERTY(QString style READ style NOTIFY configurationChanged)
    Q_PROPERTY(bool googleShown READ googleShown NOTIFY providerChanged)
    Q_PROPERTY(bool googleLoading READ googleLoading NOTIFY providerChanged)
    Q_PROPERTY(bool tileFailureShown READ tileFailureShown NOTIFY tileFailureShownChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static constexpr int messageMs = 4000;
    static constexpr auto googleFailureMessage = "Google Maps could not load. Please try again.";

    explicit MapBasemap(QObject* parent = nullptr);
    ~MapBasemap() override;

    MapView* map() const { return m_map; }
    void setMap(MapView* map);
    QString provider() const { return mapProviderName(m_provider); }
    MapProvider providerValue() const { return m_provider; }
    bool satellite() const { return m_satellite; }
    void setSatellite(bool on);
    bool darkTheme() const { return m_darkTheme; }
    void setDarkTheme(bool on);
    QString mapboxStyle() const { return m_mapboxStyle; }
    void setMapboxStyle(const QString& style);
    QString tileToken() const { return m_tileToken; }
    void setTileToken(const QString& token);
    QUrl platformOrigin() const { return m_platformOrigin; }
    void setPlatformOrigin(const QUrl& origin);
    QString applicationId() const { return m_applicationId; }
    void setApplicationId(const QString& id);
    QString googleApiKey() const { return m_googleApiKey; }
    void setGoogleApiKey(const QString& key);
    QString style() const { return mapboxStyleFor(m_satellite, m_mapboxStyle, m_darkTheme); }
    bool googleShown() const { return m_provider == MapProvider::google; }
    bool googleLoading() const { return m_googleLoading; }
    bool tileFailureShown() const { return m_tileFailureShown; }
    QString message() const { return m_message; }

    /// For tests, before anything is shown: the clock of the message, and where tiles come from.
    void setClock(Clock& clock) { m_clock = &clock; }
    void setTileOrigin(const QUrl& origin) { m_tileOrigin = origin; }
    /// The disk cache root of the tile provider (tests use a folder of their own).
    void setCacheRoot(std::function<std::optional<QString>()> root) { m_cacheRoot = std::move(root); }

    /// Shows `name` ("mapbox", "google"; "apple" falls back to Mapbox here, as Google does without
    /// a key); the provider shown before is remembered for the Google fallback.
    Q_INVOKABLE void selectProvider(const QString& name);
    /// The Google layer's reports.
    Q_INVOKABLE void googleReady();
    Q_INVOKABLE void googleFailed();
    /// Drops and reloads the tiles (a refresh) and clears the tile failure notice.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void clearTileFailure();

signals:
    void configurationChanged();
    void providerChanged();
    void tileFailureShownChanged();
    void messageChanged();

private:
    void applyTiles();
    void showMessage(const QString& text);
    void onTileFailed();
    /// Drops the tile provider, whose request headers are fixed when it is made.
    void dropProvider();

    QPointer<MapView> m_map;
    MapProvider m_provider = MapProvider::mapbox;
    MapProvider m_previousProvider = MapProvider::mapbox;
    bool m_satellite = false;
    bool m_darkTheme = false;
    QString m_mapboxStyle;
    QString m_tileToken;
    QUrl m_platformOrigin;
    QString m_applicationId;
    QString m_googleApiKey;
    bool m_googleLoading = false;
    bool m_tileFailureShown = false;
    QString m_message;

    Clock* m_clock = nullptr;
    Timer* m_messageTimer = nullptr;
    QUrl m_tileOrigin;
    std::function<std::optional<QString>()> m_cacheRoot;
    QNetworkAccessManager m_network;
    std::shared_ptr<MapTileClient> m_client;
    std::unique_ptr<DiskCachedTileProvider> m_tiles;
    QString m_installedTemplate;
};

} // namespace vantorel
