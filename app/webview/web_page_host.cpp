/*
 * Linearises the sRGB channels and weighs them into one luminance, which decides whether a page's
 * top edge counts as dark.
 */
#include "webview/web_page_host.h"

#include <QColor>

#include <cmath>

namespace vantorel {

namespace {

double linearChannel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double colourLuminance(QRgb colour)
{
    return 0.2126 * linearChannel(qRed(colour)) + 0.7152 * linearChannel(qGreen(colour))
        + 0.0722 * linearChannel(qBlue(colour));
}

bool WebviewPageStatus::isDark() const
{
    // Mid grey (128 per channel) gives about 0.22, so it is dark.
    return !failed && colourLuminance(topColour) < 0.5;
}

} // namespace vantorel
