#include "live_map/controls/map_controls_state.h"

#include "live_map/canvas/map_markers.h"

namespace vantorel {

namespace {

QString toolbarControlName(MapToolbarControl control)
{
    switch (control) {
    case MapToolbarControl::fleetStatus:
        return QStringLiteral("fleetStatus");
    case MapToolbarControl::mapOptions:
        return QStringLiteral("mapOptions");
    case MapToolbarControl::searchFleet:
        return QStringLiteral("search");
    case MapToolbarControl::savedViews:
        return QStringLiteral("savedViews");
    case MapToolbarControl::connection:
        return QStringLiteral("connection");
    case MapToolbarControl::refresh:
        return QStringLiteral("refresh");
    case MapToolbarControl::syncIndicator:
        return QStringLiteral("syncIndicator");
    }
    return {};
}

QString controlActionName(MapControlAction action)
{
    static const char* const names[] = {"focusMap",    "findMe", "goToPlace", "removePin", "layersPanel",
                                        "measurement", "fitAll", "zoomIn",    "zoomOut"};
    return QString::fromLatin1(names[int(action)]);
}

QString entryKindName(MapMenuEntryKind kind)
{
    switch (kind) {
    case MapMenuEntryKind::heading:
        return QStringLiteral("heading");
    case MapMenuEntryKind::separator:
        return QStringLiteral("separator");
    case MapMenuEntryKind::choice:
        return QStringLiteral("choice");
    case MapMenuEntryKind::item:
        return QStringLiteral("item");
    }
    return {};
}

QVariantList chipsOf(const QList<MapBasemapChip>& chips)
{
    QVariantList out;
    for (const MapBasemapChip& chip : chips)
        out.append(QVariantMap{{"key", chip.key},
                               {"label", chip.label},
                               {"selected", chip.selected},
                               {"action", mapMenuActionName(chip.action)},
                               {"value", chip.value}});
    return out;
}

} // namespace

void MapControlsState::setToolbar(const MapToolbarInputs& inputs)
{
    m_toolbar = inputs;
    emit changed();
}

void MapControlsState::setOptions(const MapOptionsInputs& inputs)
{
    m_options = inputs;
    emit changed();
}

void MapControlsState::setControls(const MapControlsInputs& inputs)
{
    m_controls = inputs;
    emit changed();
}

void MapControlsState::setLegend(QList<LiveMapStatus> present, const MapLayerSettings& layers, bool favouritesScope)
{
    m_legendStatuses = std::move(present);
    m_legendLayers = layers;
    m_legendFavourites = favouritesScope;
    emit changed();
}

void MapControlsState::setMenuOpen(bool open)
{
    if (m_menuOpen == open)
        return;
    m_menuOpen = open;
    emit changed();
    emit menuOpenChanged(open);
}

void MapControlsState::setLayersPanel(QList<MapLayersPanelRow> rows)
{
    if (rows == m_layersPanel)
        return;
    m_layersPanel = std::move(rows);
    emit changed();
}

QVariantList MapControlsState::layersPanelRows() const
{
    QVariantList out;
    for (const MapLayersPanelRow& row : m_layersPanel) {
        const char* block = row.block == MapLayerRowBlock::loading ? "loading"
            : row.block == MapLayerRowBlock::error                 ? "error"
            : row.block == MapLayerRowBlock::message               ? "message"
                                                                   : "none";
        out.append(QVariantMap{{"name", row.name},
                               {"label", row.label},
                               {"section", row.section},
                               {"value", row.value},
                               {"enabled", row.enabled},
                               {"subtitle", row.subtitle},
                               {"block", QString::fromLatin1(block)},
                               {"blockText", row.blockText},
                               {"retry", row.retry}});
    }
    return out;
}

QVariantList MapControlsState::toolbarButtons() const
{
    QVariantList out;
    for (const MapToolbarButton& button : mapToolbarButtons(m_toolbar))
        out.append(QVariantMap{{"control", toolbarControlName(button.control)},
                               {"key", button.key},
                               {"icon", button.icon},
                               {"tooltip", button.tooltip},
                               {"enabled", button.enabled},
                               {"badge", button.badge}});
    return out;
}

QVariantList MapControlsState::menuEntries() const
{
    QVariantList out;
    for (const MapMenuEntry& entry : mapOptionsEntries(m_options))
        out.append(QVariantMap{{"kind", entryKindName(entry.kind)},
                               {"label", entry.label},
                               {"key", entry.key},
                               {"icon", entry.icon},
                               {"enabled", entry.enabled},
                               {"checked", entry.checked},
                               {"action", mapMenuActionName(entry.action)},
                               {"value", entry.value}});
    return out;
}

QVariantList MapControlsState::controlButtons() const
{
    QVariantList out;
    for (const MapControlButton& button : mapControlButtons(m_controls))
        out.append(QVariantMap{{"action", controlActionName(button.action)},
                               {"key", button.key},
                               {"icon", button.icon},
                               {"text", button.text},
                               {"tooltip", button.tooltip},
                               {"enabled", button.enabled},
                               {"selected", button.selected},
                               {"busy", button.busy}});
    return out;
}

QVariantList MapControlsState::legendRows() const
{
    QVariantList out;
    for (const MapLegendRow& row : mapLegendRows(m_legendStatuses, m_legendLayers, m_legendFavourites)) {
        const char* kind = row.kind == MapLegendRowKind::status ? "status"
            : row.kind == MapLegendRowKind::flashingNote        ? "note"
            : row.kind == MapLegendRowKind::overlay             ? "overlay"
                                                                : "empty";
        out.append(QVariantMap{{"kind", QString::fromLatin1(kind)},
                               {"text", row.text},
                               {"icon", row.icon},
                               {"colour", row.kind == MapLegendRowKind::status ? mapColour(row.icon) : QColor()},
                               {"overlay", row.overlay}});
    }
    return out;
}

QVariantList MapControlsState::providerChips() const
{
    return chipsOf(mapBasemapProviderChips(m_options.basemap, m_options.googleConfigured));
}

QVariantList MapControlsState::viewChips() const
{
    return chipsOf(mapBasemapViewChips(m_options.basemap));
}

QVariantList MapControlsState::shortcuts() const
{
    QVariantList out;
    for (const MapKeyboardShortcut& shortcut : mapKeyboardShortcuts())
        out.append(QVariantMap{{"keys", shortcut.keys}, {"description", shortcut.description}});
    return out;
}

QVariantMap MapControlsState::toolbarMetrics(bool docked) const
{
    const MapToolbarMetrics m = mapToolbarMetrics(docked);
    return {{"buttonSize", m.buttonSize},           {"iconSize", m.iconSize},
            {"dotBoxWidth", m.dotBoxWidth},         {"dotBoxHeight", m.dotBoxHeight},
            {"dotDiameter", mapToolbarDotDiameter}, {"spacing", docked ? mapToolbarDockedSpacing : 0}};
}

QColor MapControlsState::toolbarForeground(bool docked, bool dark, const QColor& themeInk) const
{
    return mapToolbarForeground(docked, dark, themeInk);
}

QColor MapControlsState::badgeInk(bool docked, bool dark, bool lightTheme) const
{
    return mapToolbarBadgeInk(docked, dark, lightTheme);
}

QVariantMap MapControlsState::menuSize(double screenWidth, double screenHeight, double verticalSafeArea,
                                       double headerBottom) const
{
    const MapOptionsMenuSize size = mapOptionsMenuSize(screenWidth, screenHeight, verticalSafeArea, headerBottom);
    return {{"width", size.width},
            {"maxHeight", size.maxHeight},
            {"entryHeight", mapMenuEntryMinHeight(m_options.density)}};
}

void MapControlsState::activate(const QString& action, const QString& value)
{
    if (action == QLatin1String("mapOptions")) {
        toggleMenu();
        return;
    }
    setMenuOpen(false);
    emit actionRequested(action, value);
}

void MapControlsState::toggleMenu()
{
    setMenuOpen(!m_menuOpen);
}

} // namespace vantorel
