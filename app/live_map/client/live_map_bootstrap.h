#pragma once

#include "live_map/client/web_map_stats.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace vantorel {

class HtmlDocument;

/// One client (customer account) a user may switch the map to: its id and display name.
struct LiveMapClient
{
    QString value;
    QString name;
    bool operator==(const LiveMapClient&) const = default;
};

/// What the platform's map page hands to native maps, read once per session: the CSRF token
/// for writes, the map-service token, the Google Maps key, the superuser flag, the client
/// choices with the platform's selection, and the statistics tiles and buckets.
struct LiveMapBootstrap
{
    QString mapboxToken;
    QString csrf;
    std::optional<QString> googleMapsKey;
    bool isSuperuser = false;
    QList<LiveMapClient> clients;
    std::optional<QString> selectedClientId;
    /// Always false from the map page: the page never offers the all-clients view.
    bool expressAllClients = false;
    QList<WebMapStatsTile> statsTiles;
    QList<WebMapStatsBucket> statsBuckets;

    bool hasClient(const QString& clientId) const;
};

/// Readers of the map page and the map script, each a step of the bootstrap.
namespace map_page {

/// The public host of the Google Maps JavaScript API loader.
inline constexpr QStringView googleMapsApiHost = u"maps.googleapis.com";
/// The map script that carries the map-service token when the page does not.
inline constexpr QStringView mapScriptPath = u"/static/js/vantorel/map_view/map_view_display.js";

struct MapScope
{
    bool isSuperuser = false;
    QList<LiveMapClient> clients;
    std::optional<QString> selectedClientId;
};

/// The superuser flag and the client selector of the page (throws LiveMapException).
MapScope readMapScope(const HtmlDocument& page, const QUrl& origin);

/// The "csrftoken" that the Set-Cookie lines (one a line) of the reply to `page` leave live in a
/// browser's store at `nowMs` and that a request to `page` carries first; none when there is
/// none or its value is not plain cookie text.
std::optional<QString> csrfFromSetCookie(QByteArrayView setCookie, const QUrl& page, qint64 nowMs);
/// The masked token of the first csrfmiddlewaretoken input of the page's source.
std::optional<QString> csrfFromForm(QStringView html);
/// The first accessToken assignment whose quoted value is a public map-service token.
std::optional<QString> mapboxToken(QStringView text);
/// The "src" of every script tag of the page's source, entities unescaped, in order.
QList<QString> scriptSources(QStringView html);
/// The key of the first script tag that loads the Google Maps JavaScript API.
std::optional<QString> googleMapsKeyFromScripts(QStringView html);
/// The first GoogleApiKey assignment of a script, when it has the form of a Google key.
std::optional<QString> googleApiKeyAssignment(QStringView script);

} // namespace map_page

} // namespace vantorel
