#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include <QtQml/qqmlregistration.h>

namespace vantorel {

class MapView;

/// The containment mask of an item placed under the map's asset markers: the item's box less
/// what a drawn marker covers, so a press on a marker above the item reaches the marker.
class MapUncoveredMask : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapView* map MEMBER m_map NOTIFY changed)
    Q_PROPERTY(QQuickItem* item MEMBER m_item NOTIFY changed)

public:
    explicit MapUncoveredMask(QObject* parent = nullptr);

    /// `point` is in the item's coordinates.
    Q_INVOKABLE bool contains(const QPointF& point) const;

signals:
    void changed();

private:
    QPointer<MapView> m_map;
    QPointer<QQuickItem> m_item;
};

} // namespace vantorel
