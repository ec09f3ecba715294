/*
 * Shows one PDF page in a Qt Quick item, rendered at the pixel size it covers. Changes of
 * controller, page, size, pixel ratio or scene all end in scheduleRender(), which merges them into
 * one pass on the next turn of the event loop. That pass starts a render only when the wanted size
 * differs from the last one asked for. The finished image is kept for paint() unless a newer
 * render has begun or the controller has changed or gone.
 */
#include "prestart_screens/pages/ui/prestart_pdf_page.h"

#include <QPainter>
#include <QQuickWindow>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace vantorel {

PrestartPdfPage::PrestartPdfPage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PrestartPdfPage::setController(PrestartPdfController* controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    m_image = QImage();
    // Forgetting the wanted size forces a render even when the new document's page comes to the
    // same size as the old one.
    m_wanted = {};
    emit controllerChanged();
    emit renderedChanged();
    update();
    scheduleRender();
}

void PrestartPdfPage::setPage(int page)
{
    if (m_page == page)
        return;
    m_page = page;
    m_image = QImage();
    m_wanted = {};
    emit pageChanged();
    emit renderedChanged();
    update();
    scheduleRender();
}

void PrestartPdfPage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        scheduleRender();
}

void PrestartPdfPage::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The image is sized in physical pixels, so a new ratio, or a new window with its own ratio,
    // can make it too coarse or too large.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        scheduleRender();
}

// A resize comes in steps while the page is laid out: one render for the size it settles at.
void PrestartPdfPage::scheduleRender()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the early returns, so that a pass that does nothing does not block later
        // ones.
        m_scheduled = false;
        if (!m_controller || m_controller->isDisposed() || width() < 1 || height() < 1)
            return;
        const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // Rounded up so the box covers the item: a width of 300.5 at a ratio of 1.5 is 450.75,
        // which becomes 451.
        const QSize box(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
        const QSize wanted = m_controller->fittedSize(m_page, box);
        if (wanted.isEmpty() || wanted == m_wanted)
            return;
        m_wanted = wanted;
        auto rendering = render(++m_generation);
        Q_UNUSED(rendering)
    });
}

QCoro::Task<> PrestartPdfPage::render(int generation)
{
    QPointer<PrestartPdfPage> self(this);
    QPointer<PrestartPdfController> controller = m_controller;
    const int page = m_page;
    const QSize box = m_wanted;
    auto rendering = controller->renderPage(page, box);
    QImage image = co_await rendering;
    // The item itself is tested first, because the other tests read its members. The null test on
    // the controller is needed besides the comparison: when it was destroyed, both pointers are
    // null and compare equal.
    if (!self || generation != m_generation || controller != m_controller || !controller || controller->isDisposed())
        co_return;
    if (image.isNull()) {
        // Nothing retries by itself, but with the size forgotten the next scheduled pass may ask
        // for it again.
        m_wanted = {};
        emit failed();
        co_return;
    }
    m_image = std::move(image);
    emit renderedChanged();
    update();
}

void PrestartPdfPage::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    // During a resize the old image is fitted until the new one arrives: 400 x 600 in a 300 x 300
    // item is drawn at 200 x 300, 50 from the left.
    const QSizeF shown = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace vantorel
