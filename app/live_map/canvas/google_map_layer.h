#pragma once

#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_view.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class Timer;

/// The JSON text of what the Google page shows: the centre of the part of the map the Google
/// map covers (all but `bottomInset` at the bottom, limited to leave one pixel), the zoom, that
/// part's size and the two style flags.
QString googleMapCameraState(const MapCamera& camera, bool darkMode, bool satellite, double bottomInset);

/// The Google Maps script's address at `scriptOrigin` with the browser key and the page's callback.
QUrl googleMapScriptUrl(const QUrl& scriptOrigin, const QString& apiKey);
/// Whether `url` is the Google Maps script itself (its host and exactly its path).
bool isGoogleMapScript(const QUrl& url, const QUrl& scriptOrigin);

/// The page that shows the Google map and talks to the app through two handlers only.
QString googleMapLayerHtml(const QString& apiKey, const QString& cameraState, const QUrl& scriptOrigin);

/// Where the Google Maps script comes from: the Google host, or VANTOREL_MAP_SCRIPT_ORIGIN (the
/// demo and the tests point it at the simulator).
QUrl googleMapScriptOrigin();

/// The web view of one Google page. The real one is a Qt WebEngine view on a profile of its own;
/// tests use a scripted one.
class GoogleMapPage : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Loads `html` as if it came from `baseUrl`.
    virtual void load(const QString& html, const QUrl& baseUrl) = 0;
    /// Runs `script` in the page; false when it threw or the page could not run it.
    virtual QCoro::Task<bool> evaluate(QString script) = 0;
    /// The visual item (null for a scripted page).
    virtual QQuickItem* item() const = 0;

signals:
    /// The page called the app's handler `name` (only the readiness and failure handlers exist).
    void handlerCalled(const QString& name);
    /// A document or resource failed (an error or an HTTP error answer).
    void loadFailed(const QUrl& url, bool mainFrame);
    /// The page's web content process ended.
    void processEnded();
};

/// Makes the page of a layer; the item it shows goes under `parent`.
using GoogleMapPageFactory = std::function<std::unique_ptr<GoogleMapPage>(QQuickItem& parent)>;

/// The Google map under the map's own layers: a generated page in a web view that mirrors the
/// map's camera and ignores pointer input. It tells once per page whether the map became ready
/// or failed (a blank key, the page or its script failing, or no readiness within 25 s).
class GoogleMapLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY configurationChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY configurationChanged)
    Q_PROPERTY(QUrl origin READ origin WRITE setOrigin NOTIFY configurationChanged)
    Q_PROPERTY(bool satellite READ satellite WRITE setSatellite NOTIFY configurationChanged)
    Q_PROPERTY(bool darkMode READ darkMode WRITE setDarkMode NOTIFY configurationChanged)
    Q_PROPERTY(double bottomInset READ bottomInset WRITE setBottomInset NOTIFY configurationChanged)

public:
    static constexpr int readinessLimitMs = 25000;
    static constexpr auto readyHandler = "vantorelGoogleMapReady";
    static constexpr auto failureHandler = "vantorelGoogleMapFailure";

    explicit GoogleMapLayer(QQuickItem* parent = nullptr);
    ~GoogleMapLayer() override;

    MapView* map() const { return m_map; }
    void setMap(MapView* map);
    QString apiKey() const { return m_apiKey; }
    void setApiKey(const QString& key);
    QUrl origin() const { return m_origin; }
    void setOrigin(const QUrl& origin);
    bool satellite() const { return m_satellite; }
    void setSatellite(bool on);
    bool darkMode() const { return m_darkMode; }
    void setDarkMode(bool on);
    double bottomInset() const { return m_bottomInset; }
    void setBottomInset(double inset);

    /// For tests: where pages come from and the clock of the readiness limit. Set before the
    /// first page is made.
    void setPageFactory(GoogleMapPageFactory factory) { m_pageFactory = std::move(factory); }
    void setClock(Clock& clock) { m_clock = &clock; }
    void setScriptOrigin(const QUrl& origin) { m_scriptOrigin = origin; }

    GoogleMapPage* page() const { return m_page.get(); }
    int generation() const { return m_generation; }
    bool isReady() const { return m_ready; }
    bool hasFailed() const { return m_failed; }
    /// The camera text last handed to the page.
    const std::optional<QString>& sentCamera() const { return m_sentCamera; }

signals:
    void configurationChanged();
    void ready();
    void failed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void componentComplete() override;

private:
    void build();
    void newGeneration();
    void makePage();
    void notifyReady(int generation);
    void notifyFailure(int generation);
    void scheduleCamera();
    QCoro::Task<> flushCamera();
    void placePageItem();
    bool blankKey() const { return m_apiKey.trimmed().isEmpty(); }

    QPointer<MapView> m_map;
    QString m_apiKey;
    QUrl m_origin;
    bool m_satellite = false;
    bool m_darkMode = false;
    double m_bottomInset = 0;

    GoogleMapPageFactory m_pageFactory;
    Clock* m_clock = nullptr;
    QUrl m_scriptOrigin;

    std::unique_ptr<GoogleMapPage> m_page;
    std::optional<QString> m_html;
    std::optional<QString> m_pendingCamera;
    std::optional<QString> m_sentCamera;
    Timer* m_readyTimer = nullptr;
    bool m_ready = false;
    bool m_failed = false;
    bool m_cameraScheduled = false;
    bool m_flushing = false;
    bool m_blankFailureScheduled = false;
    bool m_complete = false;
    int m_generation = 0;
};

} // namespace vantorel
