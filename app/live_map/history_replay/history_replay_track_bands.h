#pragma once

#include "live_map/history_replay/history_replay_toolbar_state.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The replay track's activity bands as one painted item: a 92-day history has thousands of
/// bands, and one item a band made every frame walk them all. Painted again only when the
/// toolbar's bands, the size or the direction change.
class HistoryReplayTrackBands : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::HistoryReplayToolbarState* toolbar READ toolbar WRITE setToolbar NOTIFY toolbarChanged FINAL)
    /// Right to left: the track's start at its right edge.
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged FINAL)

public:
    explicit HistoryReplayTrackBands(QQuickItem* parent = nullptr);

    HistoryReplayToolbarState* toolbar() const { return m_toolbar; }
    void setToolbar(HistoryReplayToolbarState* toolbar);
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);

    void paint(QPainter* painter) override;

signals:
    void toolbarChanged();
    void mirroredChanged();

private:
    void takeBands();

    QPointer<HistoryReplayToolbarState> m_toolbar;
    QMetaObject::Connection m_bandsConnection;
    QList<HistoryReplayTrackBand> m_bands;
    bool m_mirrored = false;
};

} // namespace vantorel
