/*
 * Builds a web directions link from a host and a position, refusing bad input before any of it
 * reaches the address.
 */
#include "live_map/screen/map_directions.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>
#include <stdexcept>

namespace vantorel {

QString shortestDecimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 52.0 prints as "52" and becomes "52.0"; "1e-07" has its exponent, and "nan" and "inf" are
    // caught by their "n", so these stay as they are.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n'))
        text += QStringLiteral(".0");
    return text;
}

QUrl mapDirectionsUrl(const QString& host, double latitude, double longitude)
{
    // The pattern has to match the whole text, so "maps.example:8080" passes while a scheme,
    // slash, space or user part is refused.
    static const QRegularExpression hostPattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?")));
    if (!hostPattern.match(host).hasMatch())
        throw std::invalid_argument("the web map host is not a host name");
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        throw std::invalid_argument("a directions position must be finite");
    QUrl url(QStringLiteral("https://") + host);
    url.setPath(QStringLiteral("/maps/dir/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("destination"),
                       shortestDecimalText(latitude) + u',' + shortestDecimalText(longitude));
    url.setQuery(query);
    return url;
}

QString webMapsHost()
{
    // A variable that is set but empty counts as unset.
    const QString configured = qEnvironmentVariable("VANTOREL_WEB_MAPS_HOST");
    return configured.isEmpty() ? QStringLiteral("www.google.com") : configured;
}

} // namespace vantorel
