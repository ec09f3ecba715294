#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItemGrabResult>
#include <QQuickPaintedItem>
#include <QSharedPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vantorel {

/// A Gaussian blur of `sigma` pixels (three box passes), edges clamped; works on any image and
/// gives a premultiplied ARGB32 image of the same size.
QImage vnBlurImage(const QImage& image, double sigma);
/// How many pixels away a pixel of vnBlurImage() can still change another.
int vnBlurReach(double sigma);

/// A blurred snapshot of one backdrop item, shared by every frosted surface over it. It is
/// taken at a quarter of the item's size (the blur is scaled to match), again when the item's
/// size or the platform's wallpaper changes, and when a frosted surface starts using it after
/// none did, so a sheet blurs the screen as it was when the sheet opened.
class BlurredBackdrop : public QObject
{
    Q_OBJECT
public:
    static constexpr double downscale = 4.0;

    /// The snapshot of `backdrop` (made on first use, destroyed with the item).
    static BlurredBackdrop* of(QQuickItem* backdrop, double sigma);

    QImage image() const { return m_image; }
    QQuickItem* backdrop() const { return m_backdrop; }

    void addUser();
    void removeUser();

signals:
    void updated();

private:
    BlurredBackdrop(QQuickItem* backdrop, double sigma);
    void scheduleGrab();
    void grab();

    QPointer<QQuickItem> m_backdrop;
    double m_sigma;
    int m_users = 0;
    bool m_grabPending = false;
    // A change came while a snapshot was in flight: another follows it.
    bool m_grabAgain = false;
    QSharedPointer<QQuickItemGrabResult> m_grab;
    QImage m_image;
};

/// Paints the part of a blurred backdrop that lies behind this item, clipped to rounded
/// corners: the backdrop blur of frosted surfaces. Follows the item wherever it moves.
class VNBackdropBlur : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QQuickItem* backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY sigmaChanged)
    Q_PROPERTY(qreal topRadius READ topRadius WRITE setTopRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY shapeChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit VNBackdropBlur(QQuickItem* parent = nullptr);
    ~VNBackdropBlur() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    QQuickItem* backdrop() const { return m_backdrop; }
    void setBackdrop(QQuickItem* backdrop);
    qreal sigma() const { return m_sigma; }
    void setSigma(qreal sigma);
    qreal topRadius() const { return m_topRadius; }
    void setTopRadius(qreal radius);
    qreal bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(qreal radius);
    /// A blurred snapshot is there to paint.
    bool ready() const;

    void paint(QPainter* painter) override;

signals:
    void activeChanged();
    void backdropChanged();
    void sigmaChanged();
    void shapeChanged();
    void readyChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void attach();
    void detach();
    void watchPosition();

    bool m_active = false;
    QPointer<QQuickItem> m_backdrop;
    qreal m_sigma = 20;
    qreal m_topRadius = 0;
    qreal m_bottomRadius = 0;
    QPointer<BlurredBackdrop> m_snapshot;
    bool m_wasReady = false;
    std::vector<QMetaObject::Connection> m_watches;
};

} // namespace vantorel
