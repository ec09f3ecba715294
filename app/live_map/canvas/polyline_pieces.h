#pragma once

#include <QPainter>
#include <QPen>
#include <QPointF>

#include <algorithm>

namespace vantorel {

/// Strokes `count` points with the painter's pen as one polyline would look. The stroker fills
/// one outline for the whole line, which for a long line crossing itself many times (a long
/// route, a graph's zigzag of each pixel's lowest and highest reading) costs far more than its
/// pieces do: seconds for a few thousand points. An opaque solid pen with round caps looks the
/// same drawn in pieces that share their ends; any other pen draws the line whole.
inline void drawPolylineInPieces(QPainter& painter, const QPointF* points, qsizetype count)
{
    constexpr qsizetype piece = 64;
    const QPen pen = painter.pen();
    if (count <= piece || pen.color().alpha() != 255 || pen.style() != Qt::SolidLine || pen.capStyle() != Qt::RoundCap) {
        painter.drawPolyline(points, int(count));
        return;
    }
    for (qsizetype first = 0; first + 1 < count; first += piece)
        painter.drawPolyline(points + first, int(std::min(piece + 1, count - first)));
}

} // namespace vantorel
