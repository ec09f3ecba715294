// Draws the six brand logos (<key>_logo.png, 512x512 with transparency) from the brands'
// own colours: a rounded square in the brand colour with the brand's initial in white and an
// accent bar beneath it. Build and run once from this folder, then commit the PNGs:
//   g++ -std=c++20 -fPIC draw_logos.cpp ../../app/branding/brand.cpp -I../../app \
//       $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_logos
//   QT_QPA_PLATFORM=offscreen /tmp/draw_logos .
#include "branding/brand.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

using vantorel::Brand;

namespace {

QColor lighter(const QColor& c, double t)
{
    return QColor(c.red() + (255 - c.red()) * t, c.green() + (255 - c.green()) * t, c.blue() + (255 - c.blue()) * t);
}

QImage drawLogo(const Brand& brand)
{
    constexpr int size = 512;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF tile(24, 24, size - 48, size - 48);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, lighter(brand.brandColour(), 0.18));
    fill.setColorAt(1, brand.brandColour());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, 112, 112);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(300);
    QPainterPath letter;
    letter.addText(0, 0, font, brand.displayName().left(1).toUpper());
    const QRectF bounds = letter.boundingRect();
    letter.translate(size / 2.0 - bounds.center().x(), size / 2.0 - 22 - bounds.center().y());
    p.setBrush(Qt::white);
    p.drawPath(letter);

    p.setBrush(brand.accentColour());
    p.drawRoundedRect(QRectF(size / 2.0 - 96, 382, 192, 34), 17, 17);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    for (const Brand& brand : Brand::all()) {
        const QString path = out.filePath(brand.key() + QStringLiteral("_logo.png"));
        if (!drawLogo(brand).save(path, "PNG")) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
