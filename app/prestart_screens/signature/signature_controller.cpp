#include "prestart_screens/signature/signature_controller.h"

#include "core/pool_task.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// The strokes as paths, for a painter that is turned or sheared.
void signaturePaths(QPainter& painter, const QList<SignatureController::Stroke>& strokes)
{
    QPen pen(signatureInk(), signatureInkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const SignatureController::Stroke& stroke : strokes) {
        if (stroke.size() < 2)
            continue;
        QPainterPath path(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            path.lineTo(stroke.at(i));
        painter.drawPath(path);
    }
    painter.restore();
}

// The strokes of an upright painter drawn as one picture of the ink's coverage in device pixels:
// each segment is a capsule of the pen's radius (a stroke with round caps and joins is their
// union), its edge anti-aliased over one pixel, overlaps kept at the stronger coverage so
// crossings do not darken. Far cheaper than stroking a wide anti-aliased path, which a long
// signature repaints on every move. False when there was nothing to draw it on.
bool signatureCoverage(QPainter& painter, const QList<SignatureController::Stroke>& strokes, const QTransform& toDevice)
{
    const qreal radius = signatureInkWidth * toDevice.m11() / 2;
    const QRect device(0, 0, painter.device()->width(), painter.device()->height());
    qreal left = qInf(), top = qInf(), right = -qInf(), bottom = -qInf();
    for (const SignatureController::Stroke& stroke : strokes) {
        if (stroke.size() < 2)
            continue;
        for (const QPointF& point : stroke) {
            const QPointF at = toDevice.map(point);
            left = std::min(left, at.x());
            right = std::max(right, at.x());
            top = std::min(top, at.y());
            bottom = std::max(bottom, at.y());
        }
    }
    if (left > right)
        return true;
    const QRect area = QRectF(QPointF(left, top), QPointF(right, bottom))
                           .adjusted(-radius - 2, -radius - 2, radius + 2, radius + 2)
                           .toAlignedRect() &
                       device;
    if (area.isEmpty())
        return true;
    QImage ink(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (ink.isNull())
        return false;
    ink.fill(Qt::transparent);
    // Full ink within half a pixel inside the edge, none half a pixel outside, a ramp between.
    const float outer = float(radius) + 0.5f;
    // The ink by squared distance from the segment, read from a table so no pixel needs a
    // square root: the colour premultiplied by its coverage there.
    constexpr int coverageBins = 1024;
    const float binsPerSquare = coverageBins / (outer * outer);
    const QColor colour = signatureInk();
    std::array<QRgb, coverageBins + 1> shadeAt{};
    for (int bin = 0; bin < coverageBins; ++bin) {
        const float distance = std::sqrt((float(bin) + 0.5f) / binsPerSquare);
        const int level = int(std::clamp(outer - distance, 0.0f, 1.0f) * 255.0f + 0.5f);
        shadeAt[size_t(bin)] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), level));
    }
    const QPointF shift(area.topLeft());
    constexpr float unbounded = std::numeric_limits<float>::infinity();
    for (const SignatureController::Stroke& stroke : strokes) {
        if (stroke.size() < 2)
            continue;
        QPointF from = toDevice.map(stroke.first()) - shift;
        for (qsizetype i = 1; i < stroke.size(); ++i) {
            const QPointF to = toDevice.map(stroke.at(i)) - shift;
            const float fx = float(from.x()), fy = float(from.y());
            const float ax = float(to.x() - from.x()), ay = float(to.y() - from.y());
            const float lengthSquared = ax * ax + ay * ay;
            const float inverse = lengthSquared > 0 ? 1.0f / lengthSquared : 0.0f;
            const float length = std::sqrt(lengthSquared);
            const int y0 = std::max(0, int(std::floor(std::min(from.y(), to.y()) - outer)));
            const int y1 = std::min(area.height() - 1, int(std::ceil(std::max(from.y(), to.y()) + outer)));
            for (int y = y0; y <= y1; ++y) {
                // The capsule is convex: its part of this row is one run, the hull of what its
                // two end discs and its straight middle give.
                const float py = float(y) + 0.5f - fy;
                float low = unbounded, high = -unbounded;
                const auto take = [&low, &high](float start, float end) {
                    low = std::min(low, std::min(start, end));
                    high = std::max(high, std::max(start, end));
                };
                for (const float end : {0.0f, 1.0f}) {
                    const float rise = py - ay * end;
                    if (std::abs(rise) < outer) {
                        const float half = std::sqrt(outer * outer - rise * rise);
                        take(ax * end - half, ax * end + half);
                    }
                }
                if (lengthSquared > 0 && ay != 0) {
                    float sideLow = (py * ax - outer * length) / ay, sideHigh = (py * ax + outer * length) / ay;
                    if (sideLow > sideHigh)
                        std::swap(sideLow, sideHigh);
                    float alongLow = -unbounded, alongHigh = unbounded;
                    if (ax != 0) {
                        alongLow = -py * ay / ax;
                        alongHigh = (lengthSquared - py * ay) / ax;
                        if (alongLow > alongHigh)
                            std::swap(alongLow, alongHigh);
                    } else if (py * ay < 0 || py * ay > lengthSquared) {
                        alongLow = unbounded;
                    }
                    const float stripLow = std::max(sideLow, alongLow), stripHigh = std::min(sideHigh, alongHigh);
                    if (stripLow <= stripHigh)
                        take(stripLow, stripHigh);
                }
                if (low > high)
                    continue;
                const int x0 = std::max(0, int(std::ceil(low + fx - 0.5f)));
                const int x1 = std::min(area.width() - 1, int(std::floor(high + fx - 0.5f)));
                auto* row = reinterpret_cast<QRgb*>(ink.scanLine(y));
                for (int x = x0; x <= x1; ++x) {
                    const float px = float(x) + 0.5f - fx;
                    const float t = std::min(1.0f, std::max(0.0f, (px * ax + py * ay) * inverse));
                    const float dx = px - ax * t, dy = py - ay * t;
                    const int bin = std::min(coverageBins, int((dx * dx + dy * dy) * binsPerSquare));
                    const QRgb shade = shadeAt[size_t(bin)];
                    if (qAlpha(shade) > qAlpha(row[x]))
                        row[x] = shade;
                }
            }
            from = to;
        }
    }
    bool invertible = false;
    const QTransform fromDevice = toDevice.inverted(&invertible);
    if (!invertible)
        return false;
    painter.save();
    // Device pixels: undo what the painter would do to the picture, keeping its clip.
    painter.setWorldTransform(fromDevice * painter.worldTransform(), false);
    painter.drawImage(area.topLeft(), ink);
    painter.restore();
    return true;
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
    const QTransform toDevice = painter.deviceTransform();
    const bool upright = toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 &&
                         qFuzzyCompare(toDevice.m11(), toDevice.m22()) && painter.device();
    if (!upright || !signatureCoverage(painter, strokes, toDevice)) {
        signaturePaths(painter, strokes);
    }
}

} // namespace vantorel
