#pragma once

#include "live_map/controls/map_client_layers.h"
#include "live_map/controls/map_controls_state.h"
#include "live_map/controls/map_external_links.h"
#include "live_map/controls/map_host_channel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class LiveMapScreenState;
class UrlLauncher;

/// The map's controls over one live map screen: what the toolbar, menu, map controls, legend
/// and picker show follows the screen, and what they choose is run on it. Actions whose tool is
/// not on this screen are handed on through `screenAction` for the screen's other parts.
class MapScreenControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* screen READ screenObject WRITE setScreenObject NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapControlsState* state READ state CONSTANT)
    Q_PROPERTY(bool syncIndicatorPresent READ syncIndicatorPresent WRITE setSyncIndicatorPresent NOTIFY
                   syncIndicatorPresentChanged)

public:
    explicit MapScreenControls(QObject* parent = nullptr);
    ~MapScreenControls() override;

    QObject* screenObject() const;
    void setScreenObject(QObject* screen);
    void setScreen(LiveMapScreenState* screen);
    MapControlsState* state() const { return m_state.get(); }
    bool syncIndicatorPresent() const { return m_syncIndicatorPresent; }
    void setSyncIndicatorPresent(bool present);
    /// Not owned; none opens links through the desktop.
    void setUrlLauncher(UrlLauncher* launcher) { m_launcher = launcher; }
    void setExternalHosts(const MapExternalHosts& hosts) { m_hosts = hosts; }
    void setHostChannel(const MapHostChannel& channel) { m_host = channel; }
    bool locating() const { return m_locating; }

    /// The attribution sheet's entries for the basemap shown: [{label, url}].
    Q_INVOKABLE QVariantList attributionLinks() const;
    /// Opens an attribution entry outside the app.
    Q_INVOKABLE void openLink(const QUrl& url);

signals:
    void screenChanged();
    void syncIndicatorPresentChanged();
    /// An action for another part of the screen (tools, panels, sheets, the fleet panel).
    void screenAction(const QString& action, const QString& value);
    void shortcutsRequested();
    void attributionRequested();

private:
    void read();
    void run(const QString& action, const QString& value);
    void zoomBy(bool in);
    void streetView();
    bool launch(const QUrl& url);
    QCoro::Task<> fullScreen();
    QCoro::Task<> findMe();

    std::unique_ptr<MapControlsState> m_state;
    QPointer<LiveMapScreenState> m_screen;
    QMetaObject::Connection m_screenConnection;
    UrlLauncher* m_launcher = nullptr;
    std::unique_ptr<UrlLauncher> m_desktopLauncher;
    MapExternalHosts m_hosts = MapExternalHosts::fromEnvironment();
    MapHostChannel m_host;
    bool m_syncIndicatorPresent = false;
    bool m_locating = false;
};

/// What the toolbar, menu and map controls read of a screen.
MapToolbarInputs mapToolbarInputsOf(const LiveMapScreenState& screen, bool syncIndicatorPresent);
MapOptionsInputs mapOptionsInputsOf(const LiveMapScreenState& screen);
MapControlsInputs mapControlsInputsOf(const LiveMapScreenState& screen);
MapBasemapChoice mapBasemapOf(const LiveMapScreenState& screen);

} // namespace vantorel
