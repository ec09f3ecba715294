#include "prestart_screens/signature/signature_controller.h"

#include "core/pool_task.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace vantorel {

namespace {

constexpr qreal signatureInkWidth = 2.5;
constexpr qreal signatureExportScale = 2;

QColor signatureInk()
{
    return QColor(0x1C, 0x27, 0x33);
}

// Records the picture and encodes it; runs on a pool thread over copies only.
std::optional<QByteArray> encodeSignature(const QList<SignatureController::Stroke>& strokes, QSizeF size)
{
    const QSize pixels(int(std::lround(size.width() * signatureExportScale)),
                       int(std::lround(size.height() * signatureExportScale)));
    if (pixels.isEmpty())
        return std::nullopt;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    {
        QPainter painter(&image);
        painter.scale(signatureExportScale, signatureExportScale);
        painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
        SignatureController::paintStrokes(painter, strokes);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

void SignatureController::startStroke(QPointF point)
{
    m_strokes.append(Stroke{point});
    emit changed();
}

void SignatureController::extendStroke(QPointF point)
{
    if (m_strokes.isEmpty())
        return;
    m_strokes.last().append(point);
    emit changed();
}

void SignatureController::clear()
{
    m_strokes.clear();
    emit changed();
}

bool SignatureController::isEmpty() const
{
    for (const Stroke& stroke : m_strokes) {
        if (stroke.size() >= 2)
            return false;
    }
    return true;
}

QCoro::Task<std::optional<QByteArray>> SignatureController::toPngBytes() const
{
    if (isEmpty())
        co_return std::nullopt;
    const QSizeF size = m_canvasSize;
    if (!(size.width() > 0) || !(size.height() > 0))
        co_return std::nullopt;
    // Copies taken now: drawing on while the export runs does not change it.
    QList<Stroke> strokes = m_strokes;
    auto encoding = onPool<std::optional<QByteArray>>(
        [strokes = std::move(strokes), size] { return encodeSignature(strokes, size); });
    std::optional<QByteArray> bytes = co_await encoding;
    co_return bytes;
}

void SignatureController::paintStrokes(QPainter& painter, const QList<Stroke>& strokes)
{
    QPen pen(signatureInk(), signatureInkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const Stroke& stroke : strokes) {
        if (stroke.size() < 2)
            continue;
        QPainterPath path(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke.at(i));
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace vantorel
