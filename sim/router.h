#pragma once

#include "sim/http_message.h"

#include <QByteArrayList>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace vantorel::sim {

class RequestContext;

/// How an endpoint answers a request that lacks what it needs.
enum class RouteKind {
    Page,  // HTML: no session redirects to the sign-in page, a failed CSRF check is a 403 page
    Json,  // JSON: no session is 401, a failed CSRF check is 403 {"detail": …}
    Public // no session needed (sign-in pages, static files)
};

using RouteHandler = std::function<SimResponse(RequestContext&)>;

/// One endpoint: its path (exact, or a pattern whose groups the handler reads), the methods it
/// takes and what it requires.
struct Route
{
    QString path;               // exact path, when `pattern` is not valid
    QRegularExpression pattern; // anchored pattern for paths with ids in them
    QByteArrayList methods;     // "GET", "POST"…; HEAD follows GET
    RouteKind kind = RouteKind::Page;
    bool mapAccess = false;  // the account needs map access
    bool csrfExempt = false; // writes that the platform takes without a CSRF token
    RouteHandler handler;

    bool allows(const QByteArray& method) const;
};

/// The simulator's table of endpoints. Each area of routes adds its own (see routes.h).
class Router
{
public:
    Route& add(const QString& path, QByteArrayList methods, RouteKind kind, RouteHandler handler);
    /// A path with variable parts, e.g. "^/ws/asset-view/canbus-stream/(\\d+)/$".
    Route& addPattern(const QString& pattern, QByteArrayList methods, RouteKind kind, RouteHandler handler);
    /// The route of a path, with the pattern's captured groups.
    const Route* match(const QString& path, QStringList* captures) const;

private:
    QList<Route> m_routes;
};

} // namespace vantorel::sim
