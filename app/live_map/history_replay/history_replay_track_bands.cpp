/*
 * Draws the toolbar's bands as rectangles over the item's full height. A new toolbar or its
 * bandsChanged signal leads to takeBands, which stores the list and asks for a repaint, so paint
 * works from the stored list without reading the toolbar.
 */
#include "live_map/history_replay/history_replay_track_bands.h"

#include <QPainter>

namespace vantorel {

HistoryReplayTrackBands::HistoryReplayTrackBands(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void HistoryReplayTrackBands::setToolbar(HistoryReplayToolbarState* toolbar)
{
    if (m_toolbar == toolbar)
        return;
    // The old toolbar must be let go first, or its later band changes would still call takeBands.
    disconnect(m_bandsConnection);
    m_toolbar = toolbar;
    if (toolbar)
        m_bandsConnection =
            connect(toolbar, &HistoryReplayToolbarState::bandsChanged, this, &HistoryReplayTrackBands::takeBands);
    takeBands();
    emit toolbarChanged();
}

void HistoryReplayTrackBands::setMirrored(bool mirrored)
{
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    update();
    emit mirroredChanged();
}

void HistoryReplayTrackBands::takeBands()
{
    m_bands = m_toolbar ? m_toolbar->trackBands() : QList<HistoryReplayTrackBand>();
    update();
}

void HistoryReplayTrackBands::paint(QPainter* painter)
{
    const double w = width();
    for (const HistoryReplayTrackBand& band : std::as_const(m_bands)) {
        // Mirroring swaps the edges to keep the width positive: a band from 0.2 to 0.5 is drawn
        // from 0.5 to 0.8.
        const double left = m_mirrored ? 1 - band.right : band.left;
        const double right = m_mirrored ? 1 - band.left : band.right;
        painter->fillRect(QRectF(left * w, 0, (right - left) * w, height()), band.colour);
    }
}

} // namespace vantorel
