/*
 * Keeps the routes in one list and finds the first that fits a path. Exact paths and patterns are
 * tried in the order they were added, so an early pattern can hide a later exact path. match()
 * looks at the path alone; the method is a separate question for Route::allows(). Mistakes in the
 * route table throw while it is being built.
 */
#include "sim/router.h"

#include <stdexcept>

namespace vantorel::sim {

bool Route::allows(const QByteArray& method) const
{
    return methods.contains(method) || (method == "HEAD" && methods.contains("GET"));
}

// The path must not be empty, because match() takes a route with an empty path for a pattern.
Route& Router::add(const QString& path, QByteArrayList methods, RouteKind kind, RouteHandler handler)
{
    for (const Route& r : std::as_const(m_routes))
        if (r.path == path)
            throw std::logic_error("route added twice: " + path.toStdString());
    Route r;
    r.path = path;
    r.methods = std::move(methods);
    r.kind = kind;
    r.handler = std::move(handler);
    m_routes.append(r);
    // The reference points into the list, and a later add can move the elements, so it should be
    // used at once.
    return m_routes.last();
}

Route& Router::addPattern(const QString& pattern, QByteArrayList methods, RouteKind kind, RouteHandler handler)
{
    Route r;
    if (!pattern.startsWith(QLatin1Char('^')) || !pattern.endsWith(QLatin1Char('$')))
        throw std::logic_error("route pattern must be written anchored: " + pattern.toStdString());
    // "$" would also match before a final line feed: the path must match as a whole.
    r.pattern = QRegularExpression(QRegularExpression::anchoredPattern(pattern.mid(1, pattern.size() - 2)));
    if (!r.pattern.isValid())
        throw std::logic_error("route pattern must be valid: " + pattern.toStdString());
    r.methods = std::move(methods);
    r.kind = kind;
    r.handler = std::move(handler);
    m_routes.append(r);
    return m_routes.last();
}

const Route* Router::match(const QString& path, QStringList* captures) const
{
    for (const Route& r : m_routes) {
        if (!r.path.isEmpty()) {
            if (r.path == path)
                return &r;
            continue;
        }
        const auto m = r.pattern.match(path);
        if (m.hasMatch()) {
            // The first captured text is the whole match and is dropped: "^/a/([0-9]+)/$" on
            // "/a/12/" leaves just "12". An exact route leaves the captures untouched.
            if (captures)
                *captures = m.capturedTexts().mid(1);
            return &r;
        }
    }
    return nullptr;
}

} // namespace vantorel::sim
