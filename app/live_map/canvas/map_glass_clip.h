#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The rounded clip of a glass surface's content where the scene graph draws in software (no
/// shaders there, and clip nodes are rectangles): a layer effect that paints the content's
/// layer image inside the rounded shape. The image is masked once each time the layer
/// renders, so a frame that only moves the map underneath repaints it as a plain image.
class MapGlassClip : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// The layer to draw (an item that provides a texture: a layered item's effect source).
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit MapGlassClip(QQuickItem* parent = nullptr);

    QObject* source() const { return m_source; }
    void setSource(QObject* source);
    double radius() const { return m_radius; }
    void setRadius(double radius);

signals:
    void sourceChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QPointer<QQuickItem> m_source;
    double m_radius = 0;
};

} // namespace vantorel
