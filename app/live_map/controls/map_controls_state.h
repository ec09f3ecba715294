#pragma once

#include "live_map/controls/map_controls_bar.h"
#include "live_map/controls/map_controls_rows.h"
#include "live_map/controls/map_layers_panel.h"
#include "live_map/controls/map_legend.h"
#include "live_map/controls/map_options_menu.h"
#include "live_map/controls/map_toolbar.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// What the map's toolbar, options menu, map controls, legend and basemap picker show, as QML
/// reads it: the screen hands in what it reads of itself and hears back the chosen actions.
class MapControlsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen makes the map controls' state")
    /// The toolbar's controls and the menu's entries as keyed rows: a row changes in place, so the
    /// delegate under a press is kept while the screen changes.
    Q_PROPERTY(QAbstractItemModel* toolbarRows READ toolbarRowModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* menuRows READ menuRowModel CONSTANT)
    Q_PROPERTY(QString connectionText READ connectionText NOTIFY changed)
    Q_PROPERTY(QString connectionAccessibleName READ connectionAccessibleName NOTIFY changed)
    Q_PROPERTY(QColor connectionDot READ connectionDot NOTIFY changed)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY changed)
    Q_PROPERTY(QString density READ density NOTIFY changed)
    Q_PROPERTY(QVariantList controlButtons READ controlButtons NOTIFY changed)
    Q_PROPERTY(QVariantList legendRows READ legendRows NOTIFY changed)
    Q_PROPERTY(QVariantList providerChips READ providerChips NOTIFY changed)
    Q_PROPERTY(QVariantList viewChips READ viewChips NOTIFY changed)
    Q_PROPERTY(QVariantList shortcuts READ shortcuts CONSTANT)
    Q_PROPERTY(QVariantList layersPanelRows READ layersPanelRows NOTIFY changed)
    Q_PROPERTY(bool legendShown READ legendShown NOTIFY changed)

public:
    explicit MapControlsState(QObject* parent = nullptr);

    void setToolbar(const MapToolbarInputs& inputs);
    void setOptions(const MapOptionsInputs& inputs);
    void setControls(const MapControlsInputs& inputs);
    void setLegend(QList<LiveMapStatus> present, const MapLayerSettings& layers, bool favouritesScope);
    void setMenuOpen(bool open);
    /// The layers panel's switches with the overlays' statuses.
    void setLayersPanel(QList<MapLayersPanelRow> rows);

    const MapToolbarInputs& toolbar() const { return m_toolbar; }
    const MapOptionsInputs& options() const { return m_options; }
    const MapControlsInputs& controls() const { return m_controls; }

    const QList<MapToolbarRow>& toolbarRows() const { return m_toolbarRows->rows(); }
    QAbstractItemModel* toolbarRowModel() const { return m_toolbarRows; }
    QString connectionText() const { return mapConnectionText(m_toolbar); }
    QString connectionAccessibleName() const { return mapConnectionAccessibleName(connectionText()); }
    QColor connectionDot() const { return mapConnectionDotColour(m_toolbar.connected); }
    const QList<MapMenuRow>& menuRows() const { return m_menuRows->rows(); }
    QAbstractItemModel* menuRowModel() const { return m_menuRows; }
    bool menuOpen() const { return m_menuOpen; }
    QString density() const { return m_options.density; }
    QVariantList controlButtons() const;
    QVariantList legendRows() const;
    QVariantList providerChips() const;
    QVariantList viewChips() const;
    QVariantList shortcuts() const;
    /// [{name, label, section, value, enabled, subtitle, block, blockText, retry}]; block is
    /// "none", "loading", "error" or "message".
    QVariantList layersPanelRows() const;
    bool legendShown() const { return m_legendLayers.showLegend; }

    /// Sizes of the docked (tab strip) or header presentation of the toolbar.
    Q_INVOKABLE QVariantMap toolbarMetrics(bool docked) const;
    Q_INVOKABLE QColor toolbarForeground(bool docked, bool dark, const QColor& themeInk) const;
    Q_INVOKABLE QColor badgeInk(bool docked, bool dark, bool lightTheme) const;
    /// {width, maxHeight, entryHeight} of the options menu on a screen.
    Q_INVOKABLE QVariantMap menuSize(double screenWidth, double screenHeight, double verticalSafeArea,
                                     double headerBottom) const;

    /// A control, menu entry or chip was used: the menu closes first, then the screen hears it.
    Q_INVOKABLE void activate(const QString& action, const QString& value = {});
    /// The Map options button: closes an open menu, else opens it.
    Q_INVOKABLE void toggleMenu();
    Q_INVOKABLE void closeMenu() { setMenuOpen(false); }

signals:
    void changed();
    /// The screen runs it: an action name of the menu, the toolbar ("fleetStatus", "search",
    /// "refresh"), the map controls ("removePin", "fitAll", "zoomIn", "zoomOut", …) or the layers
    /// panel ("layerOn", "layerOff" and "layerRetry" with the layer's name, "layersClose").
    void actionRequested(const QString& action, const QString& value);
    /// The menu was opened or closed; on opening the fleet search gives up the keyboard focus.
    void menuOpenChanged(bool open);

private:
    MapToolbarInputs m_toolbar;
    MapOptionsInputs m_options;
    MapControlsInputs m_controls;
    QList<LiveMapStatus> m_legendStatuses;
    MapLayerSettings m_legendLayers;
    bool m_legendFavourites = false;
    bool m_menuOpen = false;
    QList<MapLayersPanelRow> m_layersPanel;
    MapToolbarRowModel* m_toolbarRows;
    MapMenuRowModel* m_menuRows;
};

} // namespace vantorel
