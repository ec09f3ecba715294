#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// A soft shadow of a rounded box, painted on the CPU so it looks the same with every
/// scene-graph backend. The item covers the box plus `spread` on every side (place it with
/// margins of -spread around the box); the shadow is the box moved down by `offsetY`, blurred.
class VNBoxShadow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shadowChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shadowChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shadowChanged)
    Q_PROPERTY(qreal spread READ spread NOTIFY shadowChanged)

public:
    explicit VNBoxShadow(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offset);

    /// The usual conversion of a shadow's blur radius to a Gaussian sigma.
    static double sigmaForBlurRadius(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

    /// How far the blur reaches beyond the box.
    qreal spread() const;

    void paint(QPainter* painter) override;

    /// The blurred corners a shadow is stretched from, kept across resizes.
    struct Corners
    {
        QImage image;
        QSizeF box;
    };

    /// The shadow as paint() draws it for an item of `size`: the same as blurring the whole box,
    /// but blurred only at the smallest size that holds the corners and stretched along the
    /// straight edges. With `corners`, a resize reuses the blur made for an earlier size.
    static QImage shadowImage(QSizeF size, const QColor& color, qreal radius, qreal blurRadius, qreal offsetY,
                              Corners* corners = nullptr);

signals:
    void shadowChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void changed();

    QColor m_color = Qt::transparent;
    qreal m_radius = 0;
    qreal m_blurRadius = 0;
    qreal m_offsetY = 0;
    QImage m_cache;
    QSize m_cacheSize;
    Corners m_corners;
};

} // namespace vantorel
