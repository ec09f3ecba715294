/*
 * Keeps the latest inputs of the toolbar, options menu, controls bar, legend and layers panel, and
 * presents them to the view as models and lists of maps. Toolbar and menu rows are pushed into
 * keyed models when their inputs are set; the other lists are built on each read, and `changed`
 * announces that they may differ. Presses enter through `activate`, which handles the menu's own
 * toggle here and passes on other actions as a signal.
 */
#include "live_map/controls/map_controls_state.h"

#include "live_map/canvas/map_markers.h"

namespace vantorel {

namespace {

QString controlActionName(MapControlAction action)
{
    // The enum value is the index, so the names must stay in the order of `MapControlAction`, one
    // for each enumerator. Some differ from the enumerator: `layers` is value 4 and gives
    // "layersPanel", `myLocation` gives "findMe" and `measure` gives "measurement".
    static const char* const names[] = {"focusMap",    "findMe", "goToPlace", "removePin", "layersPanel",
                                        "measurement", "fitAll", "zoomIn",    "zoomOut"};
    return QString::fromLatin1(names[int(action)]);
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

MapControlsState::MapControlsState(QObject* parent)
    : QObject(parent)
    , m_toolbarRows(new MapToolbarRowModel(this))
    , m_menuRows(new MapMenuRowModel(this))
{
    // Both models are filled from the default inputs, so they match the stored state before the
    // first setter call. They are children of this object, which deletes them.
    m_toolbarRows->setRows(mapToolbarRows(mapToolbarButtons(m_toolbar)));
    m_menuRows->setRows(mapMenuRows(mapOptionsEntries(m_options)));
}

void MapControlsState::setToolbar(const MapToolbarInputs& inputs)
{
    m_toolbar = inputs;
    m_toolbarRows->setRows(mapToolbarRows(mapToolbarButtons(m_toolbar)));
    emit changed();
}

void MapControlsState::setOptions(const MapOptionsInputs& inputs)
{
    m_options = inputs;
    // The model covers only the menu's rows. The provider and view chips and the menu's entry
    // height also read `m_options`, so `changed` is needed as well.
    m_menuRows->setRows(mapMenuRows(mapOptionsEntries(m_options)));
    emit changed();
}

void MapControlsState::setControls(const MapControlsInputs& inputs)
{
    // No model is kept for these buttons; `controlButtons` builds them from the stored inputs.
    m_controls = inputs;
    emit changed();
}

void MapControlsState::setLegend(QList<LiveMapStatus> present, const MapLayerSettings& layers, bool favouritesScope)
{
    // Only the inputs are stored; `legendRows` derives the rows from all three together.
    m_legendStatuses = std::move(present);
    m_legendLayers = layers;
    m_legendFavourites = favouritesScope;
    emit changed();
}

void MapControlsState::setMenuOpen(bool open)
{
    // Setting the same state again is silent, which lets `activate` close the menu without first
    // asking whether it is open.
    if (m_menuOpen == open)
        return;
    m_menuOpen = open;
    emit changed();
    // Sent after the new state is stored, so a receiver that reads it back gets the same value as
    // the argument.
    emit menuOpenChanged(open);
}

void MapControlsState::setLayersPanel(QList<MapLayersPanelRow> rows)
{
    // Equal rows are dropped without a signal, so repeated updates do not make readers rebuild
    // their lists.
    if (rows == m_layersPanel)
        return;
    m_layersPanel = std::move(rows);
    emit changed();
}

QVariantList MapControlsState::layersPanelRows() const
{
    QVariantList out;
    for (const MapLayersPanelRow& row : m_layersPanel) {
        // The strings are what the view gets in place of the enum; a block other than the three
        // tested becomes "none".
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

QVariantList MapControlsState::controlButtons() const
{
    QVariantList out;
    // The action is passed as its name, not as a number, so the view does not depend on the order
    // of the enum.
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
    // A flashing note is passed on as "note", and a kind other than the three tested becomes
    // "empty".
    for (const MapLegendRow& row : mapLegendRows(m_legendStatuses, m_legendLayers, m_legendFavourites)) {
        const char* kind = row.kind == MapLegendRowKind::status ? "status"
            : row.kind == MapLegendRowKind::flashingNote        ? "note"
            : row.kind == MapLegendRowKind::overlay             ? "overlay"
                                                                : "empty";
        // Only a status row's icon is looked up as a colour; the other rows carry an invalid
        // `QColor`, which a reader must not take for a real one.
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
    // The chips read the same options as the menu, so one `setOptions` call keeps the two in step.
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
    // Spacing is 0 unless docked, and the dot's diameter is the same in both layouts.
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
    // The entry height comes from the stored density and not from the arguments, so a size read
    // earlier can be out of date after `setOptions`.
    return {{"width", size.width},
            {"maxHeight", size.maxHeight},
            {"entryHeight", mapMenuEntryMinHeight(m_options.density)}};
}

void MapControlsState::activate(const QString& action, const QString& value)
{
    // This is the name `mapToolbarControlName` gives the options button, so a toolbar row's
    // `control` can be passed here as it is. This action does not reach `actionRequested`.
    if (action == QLatin1String("mapOptions")) {
        toggleMenu();
        return;
    }
    // The menu closes before the request goes out, so a receiver finds it closed and may open
    // something else. This holds for an action from outside the menu too.
    setMenuOpen(false);
    emit actionRequested(action, value);
}

void MapControlsState::toggleMenu()
{
    setMenuOpen(!m_menuOpen);
}

} // namespace vantorel
