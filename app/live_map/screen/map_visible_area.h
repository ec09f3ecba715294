#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace vantorel {

/// The largest part of `bounds` that none of `obstacles` covers, for fitting and centring the
/// camera where the map can be seen. When no free part is at least `minimumSize` (each side
/// capped by the bounds), the largest free part is widened round its centre to that size and
/// kept inside the bounds, even if it then overlaps an obstacle. Unusable bounds give the empty
/// rectangle at the origin; unusable obstacles are ignored.
QRectF largestUnobscuredMapRect(const QRectF& bounds, const QList<QRectF>& obstacles,
                                QSizeF minimumSize = QSizeF(120, 120));

} // namespace vantorel
