#pragma once

#include <QPainter>
#include <QQuickWindow>
#include <QRectF>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QTransform>

namespace vantorel {

/// A render node that paints straight onto the window where the scene graph draws in software,
/// within `area` of its item.
class SoftwarePainterNode : public QSGRenderNode
{
public:
    explicit SoftwarePainterNode(QQuickWindow* window)
        : m_window(window)
    { }

    QRectF area;

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return area; }

protected:
    /// The window's painter; null where the scene graph draws on a GPU.
    QPainter* windowPainter() const
    {
        return static_cast<QPainter*>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    }

    /// Runs `draw(QPainter&)` on the window's painter, placed as place() does, and gives the
    /// painter back as it was. Does nothing where the scene graph draws on a GPU.
    template <typename Draw>
    void paintPlaced(const RenderState* state, Draw&& draw, const QTransform& inner = {}) const
    {
        QPainter* painter = windowPainter();
        if (!painter)
            return;
        painter->save();
        place(painter, state, inner);
        draw(*painter);
        painter->restore();
    }

    /// Clips `painter` to the node's clip and places it by `inner`, then the node's matrix.
    void place(QPainter* painter, const RenderState* state, const QTransform& inner = {}) const
    {
        // The clip region is in the window's pixels: it goes in before the transform.
        painter->resetTransform();
        if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(inner * matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
    }

private:
    QQuickWindow* m_window;
};

} // namespace vantorel
