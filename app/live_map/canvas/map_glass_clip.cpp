/*
 * Paints a layered item's image with rounded corners when the scene graph renders in software.
 * updatePaintNode() hands the item's source, size and radius to the node while the two threads are
 * in step. Before a frame, preprocess() lets the layer render and, if anything changed, mask()
 * cuts the rounded shape out of a copy of its image. render() then only draws that cached copy, so
 * frames without a change skip the masking.
 */
#include "live_map/canvas/map_glass_clip.h"

#include "live_map/canvas/software_painter_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTextureProvider>

#include <private/qsgadaptationlayer_p.h>

#include <algorithm>

namespace vantorel {

namespace {

class SoftwareClipNode final : public SoftwarePainterNode
{
public:
    explicit SoftwareClipNode(QQuickWindow* window)
        : SoftwarePainterNode(window)
    {
        // The renderer calls preprocess() only on nodes with this flag; without it the layer would
        // not be updated here and no masked image would be made.
        setFlag(UsePreprocess);
    }

    QPointer<QSGTextureProvider> provider;
    double radius = 0;

    // Nothing else renders the layer: its effect source is not drawn itself.
    void preprocess() override
    {
        // Null when the provider has been destroyed, as the QPointer then clears, or when its
        // texture is not a layer; the last masked image stays in both cases.
        auto* layer = provider ? qobject_cast<QSGLayer*>(provider->texture()) : nullptr;
        if (!layer)
            return;
        // The layer paints into the same image each time, so only this call tells it rendered.
        const bool rendered = layer->updateTexture();
        // The cached image is reused only if the layer did not render and the radius and size are
        // those it was masked with; a new radius alone calls for a new mask.
        if (!rendered && !m_masked.isNull() && radius == m_maskedRadius && area.size() == m_maskedSize)
            return;
        m_maskedRadius = radius;
        m_maskedSize = area.size();
        mask(layer->toImage());
        markDirty(DirtyMaterial);
    }

    void render(const RenderState* state) override
    {
        if (m_masked.isNull())
            return;
        paintPlaced(state, [&](QPainter& painter) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(area, m_masked);
        });
    }

private:
    void mask(const QImage& image)
    {
        if (image.isNull() || area.isEmpty()) {
            m_masked = QImage();
            return;
        }
        m_masked = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The shape in the image's pixels: the layer may be rendered at the screen's pixel ratio.
        const double sx = m_masked.width() / area.width();
        // For an area of 200 by 100 and an image of 400 by 200 both scales are 2, and a radius of
        // 60 is limited to 50, half the shorter side.
        const double sy = m_masked.height() / area.height();
        const double r = std::min({radius, area.width() / 2, area.height() / 2});
        QImage shape(m_masked.size(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            // Scoped so that this painter has finished before the shape is read as an image below.
            QPainter painter(&shape);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(sx, sy);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRoundedRect(QRectF(0, 0, area.width(), area.height()), r, r);
        }
        QPainter painter(&m_masked);
        // Multiplies the image by the shape's alpha: unchanged inside, faded along the smoothed
        // edge, clear outside. Only the alpha of the black brush matters.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, shape);
    }

    double m_maskedRadius = -1;
    QSizeF m_maskedSize;
    QImage m_masked;
};

} // namespace

MapGlassClip::MapGlassClip(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void MapGlassClip::setSource(QObject* source)
{
    // An object that is not an item becomes null, which counts as having no source.
    auto* item = qobject_cast<QQuickItem*>(source);
    if (m_source == item)
        return;
    m_source = item;
    emit sourceChanged();
    update();
}

void MapGlassClip::setRadius(double radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

QSGNode* MapGlassClip::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // A texture provider may be asked for only on the rendering thread, where this method runs
    // while the GUI thread waits.
    QSGTextureProvider* provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (!provider || !software || width() <= 0 || height() <= 0) {
        // The old node belongs to this method once null is returned, so it is deleted here; the
        // item then draws nothing, as it does with any graphics API but software.
        delete old;
        return nullptr;
    }
    auto* node = static_cast<SoftwareClipNode*>(old);
    if (!node)
        node = new SoftwareClipNode(window());
    node->provider = provider;
    node->area = boundingRect();
    node->radius = m_radius;
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

} // namespace vantorel
