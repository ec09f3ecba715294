#include "live_map/tools/map_place_search.h"

#include "config.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "transport/reply_abort.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrlQuery>

#include <cmath>

namespace vantorel {

namespace {

const QString couldNotLoad = QStringLiteral("Address search could not load. Try again.");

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
    static const QRegularExpression pair(QRegularExpression::anchoredPattern(
        QStringLiteral("\\s*([+-]?\\d+(?:\\.\\d+)?)\\s*[, ]\\s*([+-]?\\d+(?:\\.\\d+)?)\\s*")));
    const QRegularExpressionMatch match = pair.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double latitude = match.captured(1).toDouble();
    const double longitude = match.captured(2).toDouble();
    if (std::abs(latitude) > 90 || std::abs(longitude) > 180)
        throw MapPlaceSearchError(QStringLiteral("Latitude must be \u221290 to 90 and longitude \u2212180 to 180."));
    return GeoPoint{latitude, longitude};
}

QList<MapPlace> mapPlacesFromGeocoding(const QByteArray& body)
{
    QList<MapPlace> places;
    const Json reply = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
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
        const auto longitude = finiteNumber((*coordinates)[0]);
        const auto latitude = finiteNumber((*coordinates)[1]);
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
    : m_network(&network)
    , m_clock(clock)
    , m_service(std::move(service))
{ }

MapPlaceSearch::~MapPlaceSearch()
{
    *m_alive = false;
    dispose();
}

void MapPlaceSearch::cancel()
{
    if (QNetworkReply* reply = m_inFlight.data()) {
        m_inFlight.clear();
        endReply(reply);
    }
}

void MapPlaceSearch::dispose()
{
    cancel();
    m_disposed = true;
}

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
    static const QRegularExpression publicToken(
        QRegularExpression::anchoredPattern(QStringLiteral("pk\\.[A-Za-z0-9._-]+")));
    if (!publicToken.match(accessToken).hasMatch())
        throw MapPlaceSearchError(QStringLiteral("Address search is unavailable. You can still enter coordinates."));
    if (m_disposed || !m_network)
        throw MapPlaceSearchError(couldNotLoad);

    QUrl url = m_service;
    url.setPath(QString::fromLatin1(geocodingPath));
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    items.addQueryItem(QStringLiteral("access_token"), QString::fromLatin1(QUrl::toPercentEncoding(accessToken)));
    items.addQueryItem(QStringLiteral("autocomplete"), QStringLiteral("false"));
    items.addQueryItem(QStringLiteral("limit"), QStringLiteral("5"));
    url.setQuery(items.query(QUrl::FullyEncoded), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setSslConfiguration(VantorelConfig::sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    // However the search ends, a request still running is aborted.
    const QPointer<QNetworkReply> guarded(reply);
    const auto done = qScopeGuard([guarded] {
        if (guarded)
            endReply(guarded);
    });
    m_inFlight = reply;
    const std::shared_ptr<bool> alive = m_alive;

    // The whole reply within the time-out, on the injected clock.
    OneShot<bool> finished;
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished] { finished.set(true); });
    finished.expireAfter(m_clock, timeout, false);
    const bool arrived = co_await finished;
    if (!*alive || !guarded)
        throw MapPlaceSearchError(couldNotLoad);
    if (m_inFlight == reply)
        m_inFlight.clear();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!arrived || reply->error() == QNetworkReply::OperationCanceledError || !status.isValid()
        || status.toInt() != 200)
        throw MapPlaceSearchError(couldNotLoad);
    const QByteArray body = reply->readAll();
    if (Json::parse(body.constBegin(), body.constEnd(), nullptr, false).is_discarded())
        throw MapPlaceSearchError(couldNotLoad);
    co_return mapPlacesFromGeocoding(body);
}

} // namespace vantorel
