/*
 * Decides which client layer of the map to load next and keeps the outcome of each load, without
 * doing any loading itself. The caller asks next() for a layer, loads it and reports back through
 * finish(), one layer at a time. Switches, loaded layers and errors are shared by these methods
 * and by the status and visibility worked out from them. A generation number ties each result to
 * the scope it was requested for.
 */
#include "live_map/controls/map_client_layers.h"

namespace vantorel {

QString mapClientLayerName(MapClientLayer layer)
{
    switch (layer) {
    case MapClientLayer::geofences:
        return QStringLiteral("geofences");
    case MapClientLayer::sites:
        return QStringLiteral("sites");
    case MapClientLayer::deliveries:
        return QStringLiteral("deliveries");
    }
    return {};
}

const QList<MapClientLayer>& mapClientLayers()
{
    static const QList<MapClientLayer> layers{MapClientLayer::geofences, MapClientLayer::sites,
                                              MapClientLayer::deliveries};
    return layers;
}

bool MapClientLayerConditions::loadsAllowed() const
{
    return supportsClientLayers && !toolsScopeUnavailable && active && !controllerLoading && !switchingClient
        && preparedBootstrap && !contextLoading && toolsScopeCurrent;
}

namespace {

bool layerOn(const MapLayerSettings& settings, MapClientLayer layer)
{
    switch (layer) {
    case MapClientLayer::geofences:
        return settings.showGeofences;
    case MapClientLayer::sites:
        return settings.showSites;
    case MapClientLayer::deliveries:
        return settings.showDeliveries;
    }
    return false;
}

} // namespace

bool MapClientLayerLoads::switchedOn(MapClientLayer layer) const
{
    return layerOn(m_settings, layer);
}

// Takes the settings without touching errors, unlike choose(). The switches stay unchecked against
// the capabilities until next() is allowed to load.
void MapClientLayerLoads::restore(const MapLayerSettings& settings)
{
    m_settings = settings;
    m_switchesPending = true;
}

void MapClientLayerLoads::choose(const MapLayerSettings& settings)
{
    const MapLayerSettings before = m_settings;
    m_settings = settings;
    for (const MapClientLayer layer : mapClientLayers()) {
        // Turning a layer off and on again clears its error, which makes next() try it once more.
        if (!layerOn(before, layer) && switchedOn(layer))
            m_errors.remove(layer);
    }
    m_switchesPending = true;
}

std::optional<MapClientLayer> MapClientLayerLoads::next(const MapClientLayerConditions& conditions)
{
    if (!conditions.loadsAllowed())
        return std::nullopt;
    // Runs once after each change of the switches, and only when loads are allowed. It comes
    // before the busy test, so switches for layers the client lacks go off even while another load
    // is running.
    if (m_switchesPending) {
        m_settings.showSites = m_settings.showSites && conditions.sitesCapable;
        m_settings.showDeliveries = m_settings.showDeliveries && conditions.deliveriesCapable;
        m_switchesPending = false;
    }
    if (m_loading || conditions.toolsBusy)
        return std::nullopt;
    // The order of mapClientLayers() is the priority. A failed layer is skipped, so it is not
    // requested over and over; retry() or a new switch-on lifts that.
    for (const MapClientLayer layer : mapClientLayers())
        if (switchedOn(layer) && !m_loaded.contains(layer) && !m_errors.contains(layer)) {
            m_loading = layer;
            return layer;
        }
    return std::nullopt;
}

bool MapClientLayerLoads::finish(MapClientLayer layer, quint64 generation, bool ok, const std::optional<QString>& error)
{
    // A result from before resetScope() is dropped: a load begun in generation 3 means nothing
    // once the number is 4. m_loading is left alone, as it may already belong to a newer load.
    if (generation != m_generation)
        return false;
    m_loading.reset();
    if (ok) {
        m_loaded.insert(layer);
        m_errors.remove(layer);
    } else {
        m_errors.insert(layer, error.value_or(QString::fromLatin1(defaultError)));
    }
    return true;
}

void MapClientLayerLoads::markLoaded(MapClientLayer layer)
{
    m_loaded.insert(layer);
}

void MapClientLayerLoads::retry(MapClientLayer layer)
{
    m_errors.remove(layer);
}

void MapClientLayerLoads::resetScope(bool keepVisibility)
{
    // Raised first of all, so that a load still under way can no longer be recorded as belonging
    // to the new scope.
    ++m_generation;
    m_loading.reset();
    m_loaded.clear();
    m_errors.clear();
    // The kept switches must be checked again, since the new scope may have other capabilities.
    m_switchesPending = true;
    if (!keepVisibility) {
        m_settings.showGeofences = false;
        m_settings.showSites = false;
        m_settings.showDeliveries = false;
    }
}

std::optional<QString> MapClientLayerLoads::error(MapClientLayer layer) const
{
    const auto found = m_errors.constFind(layer);
    if (found == m_errors.constEnd())
        return std::nullopt;
    return *found;
}

MapLayerStatus MapClientLayerLoads::status(MapClientLayer layer, const MapClientLayerConditions& conditions,
                                           const MapClientLayerFacts& facts) const
{
    if (facts.outsideClientFleet)
        return {.unavailableReason = QStringLiteral("Open a client’s fleet to use this layer.")};

    const bool capable = layer == MapClientLayer::geofences
        || (layer == MapClientLayer::sites ? conditions.sitesCapable : conditions.deliveriesCapable);
    MapLayerStatus status;
    status.available =
        capable && conditions.supportsClientLayers && !conditions.controllerLoading && !conditions.switchingClient;
    // Also true for a layer that is switched on and still waiting its turn, so it shows as loading
    // before next() picks it.
    status.loading =
        m_loading == layer || (switchedOn(layer) && !m_loaded.contains(layer) && !m_errors.contains(layer));

    const QString day = mapDeliveryDay(facts.deliveryDate);
    // The first case that applies wins, so the count of a loaded layer is hidden while the context
    // is being checked. A layer not yet loaded gets no message.
    if (facts.searchClient) {
        status.message = QStringLiteral("Client layers are unavailable in this search view.");
    } else if (conditions.contextLoading) {
        status.message = QStringLiteral("Checking available layers…");
    } else if (m_loaded.contains(layer) && facts.itemCount > 0) {
        const QString noun = layer == MapClientLayer::geofences ? QStringLiteral("geofences")
            : layer == MapClientLayer::sites                    ? QStringLiteral("customer sites")
                                                                : QStringLiteral("delivery routes · ") + day;
        status.message = QString::number(facts.itemCount) + u' ' + noun;
    } else if (m_loaded.contains(layer)) {
        const QString noun = layer == MapClientLayer::geofences ? QStringLiteral("geofences")
            : layer == MapClientLayer::sites                    ? QStringLiteral("located customer sites")
                                                                : QStringLiteral("delivery routes for ") + day;
        status.message = QStringLiteral("No ") + noun + QStringLiteral(" in this scope.");
    }
    status.error = error(layer);
    return status;
}

// Checks the capabilities itself, because the stored switches may not have been through next()
// yet.
MapClientLayerVisibility MapClientLayerLoads::visibility(const MapClientLayerConditions& conditions) const
{
    const bool supported = conditions.supportsClientLayers;
    return {.geofences = supported && m_settings.showGeofences,
            .sites = supported && m_settings.showSites && conditions.sitesCapable,
            .deliveries = supported && m_settings.showDeliveries && conditions.deliveriesCapable};
}

// Pads with zeros to four, two and two digits, so March is written "03".
QString mapDeliveryDay(const QDate& date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace vantorel
