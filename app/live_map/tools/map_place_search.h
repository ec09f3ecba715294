#pragma once

#include "core/json.h"
#include "live_map/client/tagged_tool.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace vantorel {

class Clock;
class MapServiceClient;

/// A labelled point: a place found by the search, or another temporary pin.
struct MapPlace
{
    QString label;
    GeoPoint point;

    bool operator==(const MapPlace&) const = default;
};

/// A place search that could not give places, with the sentence for the user.
class MapPlaceSearchError : public std::runtime_error
{
public:
    explicit MapPlaceSearchError(const QString& sentence)
        : std::runtime_error(sentence.toStdString())
        , m_sentence(sentence)
    { }
    const QString& sentence() const { return m_sentence; }

private:
    QString m_sentence;
};

/// A decimal latitude and longitude pair ("-33.8688, 151.2093" or with a blank between); none
/// for any other text. Throws MapPlaceSearchError for a pair out of range.
std::optional<GeoPoint> parseMapCoordinates(const QString& text);

/// The places of a forward-geocoding reply, in its order; unusable features are skipped.
QList<MapPlace> mapPlacesFromGeocoding(const Json& reply);

/// Goes to a place: coordinates at once, an address through the map service's forward
/// geocoding (at most five matches, within the map-service client's limits). One request in
/// flight at a time.
class MapPlaceSearch
{
public:
    static constexpr const char* geocodingPath = "/search/geocode/v6/forward";

    /// `network` and `clock` must outlive the search; `service` is the map service's origin.
    MapPlaceSearch(QNetworkAccessManager& network, Clock& clock, QUrl service);
    ~MapPlaceSearch();

    /// Throws MapPlaceSearchError with the user's sentence.
    QCoro::Task<QList<MapPlace>> search(QString query, QString accessToken);
    /// Aborts the request in flight, if any.
    void cancel();
    /// Cancels, and refuses every later search.
    void dispose();

private:
    std::unique_ptr<MapServiceClient> m_service;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
