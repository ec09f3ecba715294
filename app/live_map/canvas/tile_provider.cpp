/*
 * Builds tile addresses in one pass over the template and supplies the fallback that serves a
 * cancellable request through the plain image().
 */
#include "live_map/canvas/tile_provider.h"

#include <QRegularExpression>

namespace vantorel {

// The token is dropped unread, so a load got this way runs on after cancel(), in line with the
// base supportsCancelLoading().
TileImageSource TileProvider::imageWithCancelLoading(const TileCoordinates& tile, const TileLayerOptions& options,
                                                     std::shared_ptr<TileCancel>)
{
    return image(tile, options);
}

QString TileProvider::tileUrl(const TileCoordinates& tile, const TileLayerOptions& options)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QString url;
    qsizetype from = 0;
    // Matches come from the template, not from `url`, so a value that itself holds "{x}" is
    // inserted as it stands.
    for (auto match = placeholder.globalMatch(options.urlTemplate); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        url += QStringView(options.urlTemplate).mid(from, found.capturedStart() - from);
        const QString name = found.captured(1);
        if (name == u"z")
            url += QString::number(tile.z);
        else if (name == u"x")
            url += QString::number(tile.x);
        else if (name == u"y")
            url += QString::number(tile.y);
        else if (name == u"r")
            ; // no high-density tiles
        else if (const auto value = options.templateValues.constFind(name); value != options.templateValues.cend())
            url += *value;
        else
            url += found.captured(0);
        // Text between matches is copied from here, so unmatched braces survive.
        from = found.capturedEnd();
    }
    url += QStringView(options.urlTemplate).mid(from);
    return url;
}

} // namespace vantorel
