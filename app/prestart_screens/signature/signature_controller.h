#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <QCoro/QCoroTask>

#include <optional>

class QPainter;

namespace vantorel {

/// A signature as strokes on a pad, and its export as PNG bytes at twice the pad's size on
/// white. The checklist's signature card and the maintenance editor each hold one per screen.
class SignatureController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool empty READ isEmpty NOTIFY changed)

public:
    using Stroke = QList<QPointF>;

    static constexpr qreal padHeight = 170;

    using QObject::QObject;

    const QList<Stroke>& strokes() const { return m_strokes; }
    /// The pad's size at its last layout; zero until a pad has laid out.
    QSizeF canvasSize() const { return m_canvasSize; }
    /// Set by the pad on every layout; notifies nobody.
    void setCanvasSize(QSizeF size) { m_canvasSize = size; }

    Q_INVOKABLE void startStroke(QPointF point);
    /// Nothing (and no notification) before the first stroke.
    Q_INVOKABLE void extendStroke(QPointF point);
    Q_INVOKABLE void clear();

    /// No stroke of two or more points.
    bool isEmpty() const;
    bool isNotEmpty() const { return !isEmpty(); }

    /// The PNG, or none when empty or never laid out. Reads the strokes before its first wait.
    QCoro::Task<std::optional<QByteArray>> toPngBytes() const;

    /// Paints `strokes` in the signature's ink; the pad's painter and the export share it.
    static void paintStrokes(QPainter& painter, const QList<Stroke>& strokes);

signals:
    void changed();

private:
    QList<Stroke> m_strokes;
    QSizeF m_canvasSize;
};

} // namespace vantorel
