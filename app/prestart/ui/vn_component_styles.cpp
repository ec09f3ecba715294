/*
 * Holds the inputs for button, banner and sheet colours and signals their changes. Colours are
 * worked out on each read, so a setter only stores and notifies, and an unchanged value stays
 * silent. Only the sheet's overflow flag is stored, and both extent setters refresh it.
 */
#include "prestart/ui/vn_component_styles.h"

namespace vantorel {

void VNButtonStyle::setContext(const VNThemeContext& context)
{
    if (m_context == context)
        return;
    m_context = context;
    emit changed();
}

void VNButtonStyle::setFill(const QColor& fill)
{
    if (m_fill == fill)
        return;
    m_fill = fill;
    emit changed();
}

void VNButtonStyle::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

void VNBannerStyle::setContext(const VNThemeContext& context)
{
    if (m_context == context)
        return;
    m_context = context;
    emit changed();
}

void VNBannerStyle::setColour(const QColor& colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    emit changed();
}

void PinnedActionsSheetState::setContext(const VNThemeContext& context)
{
    if (m_context == context)
        return;
    m_context = context;
    emit borderColourChanged();
}

void PinnedActionsSheetState::setContentExtent(qreal extent)
{
    // qFuzzyCompare is relative and hardly ever matches against 0; adding 1 makes it usable for an
    // extent of 0.
    if (qFuzzyCompare(m_contentExtent + 1, extent + 1))
        return;
    m_contentExtent = extent;
    // Handlers of this signal still see the old overflow flag, which recompute() updates
    // afterwards.
    emit metricsChanged();
    recompute();
}

void PinnedActionsSheetState::setViewportExtent(qreal extent)
{
    if (qFuzzyCompare(m_viewportExtent + 1, extent + 1))
        return;
    m_viewportExtent = extent;
    emit metricsChanged();
    recompute();
}

void PinnedActionsSheetState::recompute()
{
    // Half a pixel of slack: fractional layouts must not make a fitting content "overflow".
    const bool overflowing = m_contentExtent - m_viewportExtent > 0.5;
    // Content of 600.4 in a viewport of 600 fits; 600.6 overflows.
    if (overflowing == m_overflowing)
        return;
    m_overflowing = overflowing;
    emit overflowingChanged();
    // The border colour depends on the flag as well as the context.
    emit borderColourChanged();
}

} // namespace vantorel
