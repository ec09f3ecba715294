#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace vantorel::testing {

/// The relative luminance of an opaque colour (0 for black to 1 for white).
inline double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

/// The contrast ratio of two opaque colours, as accessibility checks read it (1 to 21).
inline double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// `colour` drawn over `ground` at its own opacity.
inline QColor over(const QColor& colour, const QColor& ground)
{
    const double a = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * a + ground.redF() * (1 - a), colour.greenF() * a + ground.greenF() * (1 - a),
                            colour.blueF() * a + ground.blueF() * (1 - a));
}

} // namespace vantorel::testing
