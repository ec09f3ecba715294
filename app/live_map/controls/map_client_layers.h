#pragma once

#include "live_map/screen/live_map_screen_parts.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vantorel {

/// The three layers whose data the tool service loads for the client shown, in load order.
enum class MapClientLayer {
    geofences,
    sites,
    deliveries
};

QString mapClientLayerName(MapClientLayer layer);
const QList<MapClientLayer>& mapClientLayers();

/// What one client layer's switch in the layers panel shows.
struct MapLayerStatus
{
    bool available = false;
    bool loading = false;
    std::optional<QString> message;
    std::optional<QString> unavailableReason;
    std::optional<QString> error;

    bool operator==(const MapLayerStatus&) const = default;
};

/// Whether loads may start now, read from the screen, the controller and the tool service.
struct MapClientLayerConditions
{
    bool supportsClientLayers = false;
    bool toolsScopeUnavailable = false;
    bool active = false;
    bool controllerLoading = false;
    bool switchingClient = false;
    bool preparedBootstrap = false;
    bool contextLoading = false;
    /// The scope last given to the tool service is the one the screen expects.
    bool toolsScopeCurrent = false;
    bool toolsBusy = false;
    bool sitesCapable = false;
    bool deliveriesCapable = false;

    bool loadsAllowed() const;
};

/// What a layer's status line reads besides the switches.
struct MapClientLayerFacts
{
    /// The favourites-only scope with account-wide favourites, or an asset selection.
    bool outsideClientFleet = false;
    bool searchClient = false;
    /// Items of the layer the tool service holds.
    int itemCount = 0;
    QDate deliveryDate;
};

/// The tool service's three visibility flags.
struct MapClientLayerVisibility
{
    bool geofences = false;
    bool sites = false;
    bool deliveries = false;

    bool operator==(const MapClientLayerVisibility&) const = default;
};

/// The layer switches and the client layers' loads for the current scope: one layer loads at a
/// time, in the order geofences, sites, deliveries; a failed layer keeps its switch and its error
/// until it is switched on again, retried or the scope is reset; a load that ends after a reset
/// is dropped.
class MapClientLayerLoads
{
public:
    static constexpr const char* defaultError = "Could not load this layer. Try again.";

    const MapLayerSettings& settings() const { return m_settings; }
    /// Replaces the switches without the user (an applied view); the next reconcile checks them.
    void restore(const MapLayerSettings& settings);
    /// Switches the user chose: a client layer switched on again forgets its error.
    void choose(const MapLayerSettings& settings);

    /// The next layer to start, after reconciling pending switches with the capabilities; none
    /// when loads may not start, one is running or nothing is due. The caller starts it and
    /// reports with `finish` under `generation()`.
    std::optional<MapClientLayer> next(const MapClientLayerConditions& conditions);
    /// A load ended; false when it is stale and was dropped.
    bool finish(MapClientLayer layer, quint64 generation, bool ok, const std::optional<QString>& error);
    /// New data for a layer arrived under the current scope.
    void markLoaded(MapClientLayer layer);
    /// Forgets the error so the layer loads again at the next `next`.
    void retry(MapClientLayer layer);
    /// Forgets every client layer's data; the switches go off unless kept.
    void resetScope(bool keepVisibility = true);

    quint64 generation() const { return m_generation; }
    std::optional<MapClientLayer> loadingLayer() const { return m_loading; }
    bool loaded(MapClientLayer layer) const { return m_loaded.contains(layer); }
    std::optional<QString> error(MapClientLayer layer) const;
    bool switchesPending() const { return m_switchesPending; }

    MapLayerStatus status(MapClientLayer layer, const MapClientLayerConditions& conditions,
                          const MapClientLayerFacts& facts) const;
    MapClientLayerVisibility visibility(const MapClientLayerConditions& conditions) const;

    bool switchedOn(MapClientLayer layer) const;

private:
    MapLayerSettings m_settings;
    bool m_switchesPending = false;
    QSet<MapClientLayer> m_loaded;
    QHash<MapClientLayer, QString> m_errors;
    std::optional<MapClientLayer> m_loading;
    quint64 m_generation = 0;
};

/// A day as year, month and day with four, two and two digits.
QString mapDeliveryDay(const QDate& date);

} // namespace vantorel
