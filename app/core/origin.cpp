/*
 * Compares web origins, filling in a missing port from the scheme first.
 */
#include "core/origin.h"

namespace vantorel::web_origin {

int defaultPort(QStringView scheme)
{
    if (scheme == u"https" || scheme == u"wss")
        return 443;
    if (scheme == u"http" || scheme == u"ws")
        return 80;
    return -1;
}

int effectivePort(const QUrl& url)
{
    return url.port(defaultPort(url.scheme()));
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // Two portless URLs of any other scheme both give -1, which counts as equal ports.
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && effectivePort(a) == effectivePort(b);
}

} // namespace vantorel::web_origin
