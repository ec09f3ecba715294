#pragma once

#include "live_map/screen/live_map_screen_state.h"
#include "live_map/screen/map_asset_navigation.h"
#include "live_map/screen/map_floating_controls_bar.h"
#include "live_map/screen/map_floating_panel_frame_state.h"

#include <QObject>
#include <QSizeF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vantorel {

/// The fleet panel's title detail: the number of assets shown and " here" while a cluster or a
/// tag group is listed.
QString fleetPanelTitleDetail(qsizetype visibleAssets, bool listed);

/// The frames of the live map screen's wide layouts: the fleet panel's, the asset details' and the
/// tool panels' (measurement, map layers, legend) floating frames and the floating controls bar, kept in step with the screen over its panels'
/// controller. Below 720 px nothing floats and the frames are left as they were.
class LiveMapScreenPanels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::LiveMapScreenState* screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapFloatingPanelFrame* fleet READ fleet NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapFloatingPanelFrame* details READ details NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapFloatingControlsBar* controls READ controls NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapFloatingPanelFrame* measurementFrame READ measurementFrame NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapFloatingPanelFrame* layersFrame READ layersFrame NOTIFY screenChanged)
    Q_PROPERTY(vantorel::MapFloatingPanelFrame* legendFrame READ legendFrame NOTIFY screenChanged)
    /// The previous/next control in the details frame's header.
    Q_PROPERTY(vantorel::MapAssetNavigation* navigation READ navigation NOTIFY screenChanged)
    /// The place search's temporary pin is shown: the controls bar holds one more button.
    Q_PROPERTY(bool pinShown READ pinShown WRITE setPinShown NOTIFY pinShownChanged)

public:
    explicit LiveMapScreenPanels(QObject* parent = nullptr);
    ~LiveMapScreenPanels() override;

    LiveMapScreenState* screen() const { return m_screen; }
    void setScreen(LiveMapScreenState* screen);
    MapFloatingPanelFrame* fleet() const { return m_fleet.get(); }
    MapFloatingPanelFrame* details() const { return m_details.get(); }
    MapFloatingControlsBar* controls() const { return m_controls.get(); }
    MapAssetNavigation* navigation() const { return m_navigation.get(); }
    MapFloatingPanelFrame* measurementFrame() const { return m_measurement.get(); }
    MapFloatingPanelFrame* layersFrame() const { return m_layers.get(); }
    MapFloatingPanelFrame* legendFrame() const { return m_legend.get(); }
    bool pinShown() const { return m_pinShown; }
    void setPinShown(bool shown);

signals:
    void screenChanged();
    void pinShownChanged();

private:
    void sync();

    QPointer<LiveMapScreenState> m_screen;
    QMetaObject::Connection m_connection;
    std::unique_ptr<MapFloatingPanelFrame> m_fleet;
    std::unique_ptr<MapFloatingPanelFrame> m_details;
    std::unique_ptr<MapFloatingControlsBar> m_controls;
    std::unique_ptr<MapAssetNavigation> m_navigation;
    std::unique_ptr<MapFloatingPanelFrame> m_measurement;
    std::unique_ptr<MapFloatingPanelFrame> m_layers;
    std::unique_ptr<MapFloatingPanelFrame> m_legend;
    bool m_pinShown = false;
    /// The bar's measured size the free map was last looked for with.
    std::optional<QSizeF> m_barSizeUsed;
};

} // namespace vantorel
