/*
 * Turns typed text into places on the map, either by reading it as a coordinate pair or by asking
 * the geocoding service. Coordinates are tried first and answered without a request, so they need
 * no access token. Anything else is checked, sent, and its reply reduced to labelled points. Each
 * search cancels the one before it, and failures reach the caller as errors with a sentence for
 * the user, while an empty list means that nothing matched.
 */
#include "live_map/tools/map_place_search.h"

#include "live_map/map_service/map_service_client.h"
#include "live_map/map_service/map_service_origin.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace vantorel {

namespace {

const QString couldNotLoad = QStringLiteral("Address search could not load. Try again.");

// The type is tested first because converting a JSON value that is not a number throws; here it
// costs one feature, not the whole reply.
std::optional<double> finiteNumber(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

} // namespace

std::optional<GeoPoint> parseMapCoordinates(const QString& text)
{
    // The whole text must be a pair, split by a comma or a space: "52.1, 4.3" and "52.1 4.3"
    // match, while "12, 34 Main Street" does not and is searched as an address.
    static const QRegularExpression pair(QRegularExpression::anchoredPattern(
        QStringLiteral("\\s*([+-]?\\d+(?:\\.\\d+)?)\\s*[, ]\\s*([+-]?\\d+(?:\\.\\d+)?)\\s*")));
    const QRegularExpressionMatch match = pair.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double latitude = match.captured(1).toDouble();
    const double longitude = match.captured(2).toDouble();
    // Throws instead of returning none, so "95, 10" gets the range message and is not sent off as
    // an address.
    if (std::abs(latitude) > 90 || std::abs(longitude) > 180)
        throw MapPlaceSearchError(QStringLiteral("Latitude must be \u221290 to 90 and longitude \u2212180 to 180."));
    return GeoPoint{latitude, longitude};
}

QList<MapPlace> mapPlacesFromGeocoding(const Json& reply)
{
    QList<MapPlace> places;
    const Json* features = jsonMember(reply, "features");
    if (!features || !features->is_array())
        return places;
    for (const Json& feature : *features) {
        const Json* geometry = jsonMember(feature, "geometry");
        const Json* coordinates = geometry ? jsonMember(*geometry, "coordinates") : nullptr;
        const Json* properties = jsonMember(feature, "properties");
        if (!coordinates || !coordinates->is_array() || coordinates->size() < 2 || !properties
            || !properties->is_object())
            continue;
        // GeoJSON puts the longitude first, while GeoPoint takes the latitude first.
        const auto longitude = finiteNumber((*coordinates)[0]);
        const auto latitude = finiteNumber((*coordinates)[1]);
        // The name stands in only when the full address is missing or null; a blank full address
        // drops the feature.
        const Json* label = jsonMember(*properties, "full_address");
        if (!label || label->is_null())
            label = jsonMember(*properties, "name");
        if (!longitude || !latitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180 || !label
            || !label->is_string())
            continue;
        const QString text = jsonQString(label->get_ref<const std::string&>()).trimmed();
        if (!text.isEmpty())
            places.append({text, {*latitude, *longitude}});
    }
    return places;
}

MapPlaceSearch::MapPlaceSearch(QNetworkAccessManager& network, Clock& clock, QUrl service)
    : m_service(std::make_unique<MapServiceClient>(clock, std::move(service), &network))
{ }

MapPlaceSearch::~MapPlaceSearch()
{
    *m_alive = false;
    // The alive flag is cleared before this cancels the request, so a search that resumes from
    // then on sees that the object is going.
    dispose();
}

void MapPlaceSearch::cancel()
{
    m_service->cancel();
}

void MapPlaceSearch::dispose()
{
    cancel();
    m_disposed = true;
}

// The text and token are taken by value because the coroutine may outlive the caller's strings.
QCoro::Task<QList<MapPlace>> MapPlaceSearch::search(QString query, QString accessToken)
{
    cancel();
    if (const auto point = parseMapCoordinates(query))
        co_return QList<MapPlace>{{query.trimmed(), *point}};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 256 || trimmed.contains(u';')
        || trimmed.split(blanks, Qt::SkipEmptyParts).size() > 20)
        throw MapPlaceSearchError(QStringLiteral("Enter coordinates or an address of up to 20 words."));
    if (!isPublicMapToken(accessToken))
        throw MapPlaceSearchError(QStringLiteral("Address search is unavailable. You can still enter coordinates."));
    // Tested after the coordinate branch, so coordinates are still answered when the service is
    // unavailable or the search is disposed.
    if (m_disposed || !m_service->available())
        throw MapPlaceSearchError(couldNotLoad);

    QUrlQuery items;
    // QUrlQuery expects values already percent-encoded: unencoded, a typed "%20" would be read as
    // a space and a "+" would stay bare; encoded, "A+B" goes out as "A%2BB".
    items.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    items.addQueryItem(QStringLiteral("autocomplete"), QStringLiteral("false"));
    items.addQueryItem(QStringLiteral("limit"), QStringLiteral("5"));
    // Copied before the wait, since the member itself cannot be read once the object is gone.
    const std::shared_ptr<bool> alive = m_alive;
    // A new search or cancel() aborts this one's request, which then answers none.
    const std::optional<Json> reply = co_await m_service->get(QString::fromLatin1(geocodingPath), items, accessToken);
    if (!*alive || !reply)
        throw MapPlaceSearchError(couldNotLoad);
    co_return mapPlacesFromGeocoding(*reply);
}

} // namespace vantorel
