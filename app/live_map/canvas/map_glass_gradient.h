#pragma once

#include <QColor>
#include <QQuickPaintedItem>

#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The gradient of a glass surface: a rounded rectangle shaded from its top left corner to its
/// bottom right one (a Rectangle's gradient only runs down or across).
class MapGlassGradient : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY appearanceChanged)

public:
    explicit MapGlassGradient(QQuickItem* parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double radius);
    QColor startColor() const { return m_start; }
    void setStartColor(const QColor& colour);
    QColor endColor() const { return m_end; }
    void setEndColor(const QColor& colour);

    void paint(QPainter* painter) override;

signals:
    void appearanceChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    double m_radius = 0;
    QColor m_start = Qt::transparent;
    QColor m_end = Qt::transparent;
};

} // namespace vantorel
