/*
 * Blurs images on the CPU and paints the part of a blurred backdrop that lies behind an item.
 * Snapshots are children of the backdrop item, one per sigma, shared by the items counted as their
 * users. A change of backdrop, sigma or active state goes through attach(), which moves the item's
 * use to the matching snapshot. The first user queues a grab; its image is blurred, stored and
 * announced with updated(), which repaints the users. When an item or an ancestor moves, the same
 * image is simply painted again from another place.
 */
#include "prestart/ui/vn_backdrop_blur.h"

#include "prestart/ui/prestart_theme.h"
#include "prestart/ui/vn_painted_item.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vantorel {

namespace {

// Box widths whose three passes approximate a Gaussian of `sigma`.
std::array<int, 3> boxesForGauss(double sigma)
{
    constexpr int n = 3;
    // For sigma 5, ideal is sqrt(101), about 10.05, so the odd widths 9 and 11 lie around it.
    // mIdeal is 1.5, which rounds to two narrow boxes: 9, 9, 11. Widths stay odd so that a box has
    // a centre pixel and does not shift the image.
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double mIdeal = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[static_cast<std::size_t>(i)] = i < m ? lower : upper;
    return sizes;
}

// One box pass along a line of `count` pixels `stride` apart, edges clamped.
void boxLine(const QRgb* in, QRgb* out, int count, int stride, int radius)
{
    if (radius <= 0 || count <= 0) {
        // A small sigma can give boxes of width 1. The pixels must still be copied, because the
        // caller reads on from `out`.
        for (int i = 0; i < count; ++i)
            out[i * stride] = in[i * stride];
        return;
    }
    const int width = 2 * radius + 1;
    auto at = [&](int i) { return in[std::clamp(i, 0, count - 1) * stride]; };
    // Running sums keep the cost per pixel independent of the radius: each step adds the pixel
    // entering the window and subtracts the one leaving. `in` and `out` must be different buffers,
    // as a pixel is read again after its place in `out` was written.
    long sa = 0, sr = 0, sg = 0, sb = 0;
    for (int i = -radius; i <= radius; ++i) {
        const QRgb p = at(i);
        sa += qAlpha(p);
        sr += qRed(p);
        sg += qGreen(p);
        sb += qBlue(p);
    }
    for (int i = 0; i < count; ++i) {
        out[i * stride] = qRgba(static_cast<int>(sr / width), static_cast<int>(sg / width),
                                static_cast<int>(sb / width), static_cast<int>(sa / width));
        const QRgb add = at(i + radius + 1);
        const QRgb sub = at(i - radius);
        sa += qAlpha(add) - qAlpha(sub);
        sr += qRed(add) - qRed(sub);
        sg += qGreen(add) - qGreen(sub);
        sb += qBlue(add) - qBlue(sub);
    }
}

} // namespace

QImage vnBlurImage(const QImage& image, double sigma)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A sigma of 0 or less still gives the converted format, just unblurred.
    if (result.isNull() || sigma <= 0)
        return result;
    const int w = result.width();
    const int h = result.height();
    QImage scratch(w, h, QImage::Format_ARGB32_Premultiplied);
    // Rows go from result to scratch and columns back, so each round ends in result, ready for the
    // next box.
    for (int box : boxesForGauss(sigma)) {
        const int radius = (box - 1) / 2;
        for (int y = 0; y < h; ++y) {
            boxLine(reinterpret_cast<const QRgb*>(result.constScanLine(y)),
                    reinterpret_cast<QRgb*>(scratch.scanLine(y)), w, 1, radius);
        }
        // Steps down a column in both images, so their rows must be equally long.
        const int stride = static_cast<int>(result.bytesPerLine() / sizeof(QRgb));
        for (int x = 0; x < w; ++x) {
            boxLine(reinterpret_cast<const QRgb*>(scratch.constBits()) + x, reinterpret_cast<QRgb*>(result.bits()) + x,
                    h, stride, radius);
        }
    }
    return result;
}

int vnBlurReach(double sigma)
{
    if (sigma <= 0)
        return 0;
    int reach = 0;
    // The passes run one after another, so their radii add up: 9, 9 and 11 for sigma 5 give 4 + 4
    // + 5 = 13.
    for (int box : boxesForGauss(sigma))
        reach += (box - 1) / 2;
    return reach;
}

BlurredBackdrop::BlurredBackdrop(QQuickItem* backdrop, double sigma)
    : QObject(backdrop)
    , m_backdrop(backdrop)
    , m_sigma(sigma)
{
    connect(backdrop, &QQuickItem::widthChanged, this, &BlurredBackdrop::scheduleGrab);
    connect(backdrop, &QQuickItem::heightChanged, this, &BlurredBackdrop::scheduleGrab);
    connect(backdrop, &QQuickItem::windowChanged, this, &BlurredBackdrop::scheduleGrab);
    connect(&platformWallpaper(), &PlatformWallpaperValue::changed, this, &BlurredBackdrop::scheduleGrab);
}

BlurredBackdrop* BlurredBackdrop::of(QQuickItem* backdrop, double sigma)
{
    if (!backdrop)
        return nullptr;
    // A snapshot left without users stays among the children and is found again here.
    const auto existing = backdrop->findChildren<BlurredBackdrop*>(QString(), Qt::FindDirectChildrenOnly);
    for (BlurredBackdrop* snapshot : existing) {
        if (qFuzzyCompare(snapshot->m_sigma, sigma))
            return snapshot;
    }
    return new BlurredBackdrop(backdrop, sigma);
}

void BlurredBackdrop::addUser()
{
    // Later users share the image already there. An item that was the sole user and reattaches
    // takes the count from 1 to 0 and back, which also asks for a new grab.
    if (m_users++ == 0)
        scheduleGrab();
}

void BlurredBackdrop::removeUser()
{
    m_users = std::max(0, m_users - 1);
}

void BlurredBackdrop::scheduleGrab()
{
    // Coalesces a burst of changes (width, then height) into one snapshot.
    if (m_grabPending || m_users == 0)
        return;
    m_grabPending = true;
    QMetaObject::invokeMethod(this, &BlurredBackdrop::grab, Qt::QueuedConnection);
}

void BlurredBackdrop::grab()
{
    // Cleared before the early returns, or scheduleGrab() would refuse every later request.
    m_grabPending = false;
    // A snapshot in flight is rendered on the scene graph's thread, which then posts to it:
    // dropping it for a newer one would have that post reach a deleted object. The newer one
    // waits for it instead.
    if (m_grab) {
        m_grabAgain = true;
        return;
    }
    // The previous image stays. Gaining a window or a size schedules another try through the
    // constructor's connections.
    if (!m_backdrop || !m_backdrop->window() || m_backdrop->width() < 1 || m_backdrop->height() < 1)
        return;
    const QSize target(std::max(1, static_cast<int>(std::ceil(m_backdrop->width() / downscale))),
                       std::max(1, static_cast<int>(std::ceil(m_backdrop->height() / downscale))));
    m_grab = m_backdrop->grabToImage(target);
    if (!m_grab)
        return;
    QQuickItemGrabResult* pending = m_grab.data();
    // The raw pointer stays valid because m_grab holds the result until this handler runs;
    // capturing the shared pointer would make the result keep itself alive.
    connect(pending, &QQuickItemGrabResult::ready, this, [this, pending] {
        // The image is a quarter of the size, so the sigma shrinks too: 20 becomes 5. The exchange
        // below empties m_grab at once, so a following grab() is not held back.
        m_image = vnBlurImage(pending->image(), m_sigma / downscale);
        // Released after its own signal has returned.
        QMetaObject::invokeMethod(this, [done = std::exchange(m_grab, {})] { Q_UNUSED(done); }, Qt::QueuedConnection);
        emit updated();
        if (std::exchange(m_grabAgain, false))
            scheduleGrab();
    });
}

VNBackdropBlur::VNBackdropBlur(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

VNBackdropBlur::~VNBackdropBlur()
{
    // Gives up the use, so a snapshot that outlives this item does not count it any longer.
    detach();
}

void VNBackdropBlur::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    attach();
}

void VNBackdropBlur::setBackdrop(QQuickItem* backdrop)
{
    if (m_backdrop == backdrop)
        return;
    m_backdrop = backdrop;
    emit backdropChanged();
    attach();
}

void VNBackdropBlur::setSigma(qreal sigma)
{
    if (qFuzzyCompare(m_sigma, sigma))
        return;
    m_sigma = sigma;
    emit sigmaChanged();
    attach();
}

void VNBackdropBlur::setTopRadius(qreal radius)
{
    if (qFuzzyCompare(m_topRadius, radius))
        return;
    m_topRadius = radius;
    emit shapeChanged();
    update();
}

void VNBackdropBlur::setBottomRadius(qreal radius)
{
    if (qFuzzyCompare(m_bottomRadius, radius))
        return;
    m_bottomRadius = radius;
    emit shapeChanged();
    update();
}

bool VNBackdropBlur::ready() const
{
    // An image from an earlier use counts, so a reopened surface can paint before its new grab
    // arrives.
    return m_active && m_snapshot && !m_snapshot->image().isNull();
}

void VNBackdropBlur::detach()
{
    if (m_snapshot) {
        // Other items may still use the snapshot, so only the connections to this one are cut.
        disconnect(m_snapshot, nullptr, this, nullptr);
        m_snapshot->removeUser();
    }
    m_snapshot = nullptr;
}

void VNBackdropBlur::attach()
{
    detach();
    if (m_active && m_backdrop && m_sigma > 0) {
        m_snapshot = BlurredBackdrop::of(m_backdrop, m_sigma);
        connect(m_snapshot, &BlurredBackdrop::updated, this, [this] {
            update();
            if (ready() != m_wasReady) {
                m_wasReady = ready();
                emit readyChanged();
            }
        });
        m_snapshot->addUser();
    }
    watchPosition();
    update();
    // m_wasReady holds the last announced value, so the signal goes out only on a real flip,
    // whether it comes from here or from a finished grab.
    if (ready() != m_wasReady) {
        m_wasReady = ready();
        emit readyChanged();
    }
}

void VNBackdropBlur::watchPosition()
{
    // Reparenting changes the chain of ancestors, so the stored connections are dropped and built
    // anew.
    for (const auto& watch : m_watches)
        disconnect(watch);
    m_watches.clear();
    if (!m_active)
        return;
    // Any move of this item or of an ancestor shows another part of the backdrop.
    auto repaint = [this] { update(); };
    for (QQuickItem* item = this; item; item = item->parentItem()) {
        m_watches.push_back(connect(item, &QQuickItem::xChanged, this, repaint));
        m_watches.push_back(connect(item, &QQuickItem::yChanged, this, repaint));
        m_watches.push_back(connect(item, &QQuickItem::parentChanged, this, &VNBackdropBlur::watchPosition));
    }
}

void VNBackdropBlur::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged)
        watchPosition();
    if (change == ItemVisibleHasChanged)
        showPaintedContents(*this, value.boolValue);
}

void VNBackdropBlur::paint(QPainter* painter)
{
    if (!ready() || !m_backdrop)
        return;
    const QImage image = m_snapshot->image();
    const QRectF inBackdrop = mapRectToItem(m_backdrop, boundingRect());
    // Taken from the real image size, since rounding up makes it not exactly a quarter: a width of
    // 390 gives 98 pixels, not 97.5. An image from before a resize is stretched to fit until the
    // next one arrives.
    const double sx = image.width() / std::max<qreal>(1, m_backdrop->width());
    const double sy = image.height() / std::max<qreal>(1, m_backdrop->height());
    const QRectF source(inBackdrop.x() * sx, inBackdrop.y() * sy, inBackdrop.width() * sx, inBackdrop.height() * sy);

    QPainterPath shape;
    const QRectF r = boundingRect();
    // Half a side at most, so corners cannot overlap: radius 20 on a 100 by 30 item becomes 15.
    const qreal t = std::min({m_topRadius, r.width() / 2, r.height() / 2});
    const qreal b = std::min({m_bottomRadius, r.width() / 2, r.height() / 2});
    shape.moveTo(r.left() + t, r.top());
    shape.lineTo(r.right() - t, r.top());
    shape.quadTo(r.right(), r.top(), r.right(), r.top() + t);
    shape.lineTo(r.right(), r.bottom() - b);
    shape.quadTo(r.right(), r.bottom(), r.right() - b, r.bottom());
    shape.lineTo(r.left() + b, r.bottom());
    shape.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - b);
    shape.lineTo(r.left(), r.top() + t);
    shape.quadTo(r.left(), r.top(), r.left() + t, r.top());
    shape.closeSubpath();

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(shape);
    painter->drawImage(r, image, source);
}

} // namespace vantorel
