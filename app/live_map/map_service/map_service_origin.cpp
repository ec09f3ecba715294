/*
 * Chooses the map origins and the application identifier from environment variables with fixed
 * fallbacks, and tests the form of map tokens. The variables are read anew on each call. Since
 * mapServiceOrigin() falls back to mapTileServiceOrigin(), redirecting tiles also redirects
 * searches that have no address of their own.
 */
#include "live_map/map_service/map_service_origin.h"

#include <QRegularExpression>

namespace vantorel {

QUrl mapTileServiceOrigin()
{
    const QByteArray configured = qgetenv("VANTOREL_MAP_TILE_ORIGIN");
    if (!configured.isEmpty()) {
        const QUrl url(QString::fromUtf8(configured));
        if (url.isValid() && url.scheme() == u"https")
            return url;
    }
    return QUrl(QStringLiteral("https://api.mapbox.com"));
}

QUrl mapServiceOrigin()
{
    const QUrl url(qEnvironmentVariable("VANTOREL_MAP_SERVICE_ORIGIN").trimmed());
    // An unset variable gives an empty URL, which isValid() refuses, so the tile origin is used.
    if (url.isValid() && url.scheme() == u"https" && !url.host().isEmpty())
        return url;
    return mapTileServiceOrigin();
}

bool isPublicMapToken(const QString& token)
{
    // At least one character must follow the prefix: "pk.a" matches, "pk." does not.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("pk\\.[A-Za-z0-9._-]+")));
    return form.match(token).hasMatch();
}

QString mapApplicationId()
{
    // At least one dot is required, and the first character must be a letter: "com.example"
    // passes, "example" and "1a.b" do not.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_-]*(\\.[A-Za-z0-9_-]+)+")));
    const QString configured = qEnvironmentVariable("VANTOREL_MAP_APPLICATION_ID").trimmed();
    if (form.match(configured).hasMatch())
        return configured;
    return QStringLiteral("app.vantorel.desktop");
}

} // namespace vantorel
