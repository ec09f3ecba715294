// A full repaint of the signature pad as a person sees it after a long signature: the pad laid
// out about 600 wide, 2,000 points over a few strokes, every stroke drawn again.
#include "prestart_screens/parts/ui/signature_pad_surface.h"
#include "prestart_screens/signature/signature_controller.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A looping scribble across the pad, as a hand signs: `strokes` strokes of `points` points.
void signatureBenchScribble(vantorel::SignatureController& controller, int strokes, int points, qreal width)
{
    for (int s = 0; s < strokes; ++s) {
        const qreal left = 20 + (width - 40) * s / strokes;
        const qreal span = (width - 40) / strokes;
        for (int p = 0; p < points; ++p) {
            const qreal t = qreal(p) / (points - 1);
            const QPointF point(left + span * t + 12 * std::sin(t * 31), 85 + 55 * std::sin(t * 17 + s));
            if (p == 0)
                controller.startStroke(point);
            else
                controller.extendStroke(point);
        }
    }
}

void signatureRepaint(benchmark::State& state)
{
    vantorel::SignatureController controller;
    vantorel::SignaturePadSurface pad;
    pad.setSize(QSizeF(600, vantorel::SignatureController::padHeight));
    pad.setController(&controller);
    signatureBenchScribble(controller, 8, 250, pad.width());
    // The painted item's image at a device pixel ratio of 1, cleared before each paint as the
    // item clears it.
    QImage image(pad.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        pad.paint(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = 2000;
}

} // namespace

BENCHMARK(signatureRepaint)->Name("signatureRepaint/2000")->Unit(benchmark::kMillisecond);
