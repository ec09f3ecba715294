#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include <atomic>

namespace vantorel::testing {

/// Counts the images asked of it. Markup loads such images while the text is laid out, so once
/// a frame is drawn every image the text would ever ask for has been asked for.
class ImageProbe final : public QQuickImageProvider
{
public:
    ImageProbe()
        : QQuickImageProvider(QQuickImageProvider::Image)
    { }

    QImage requestImage(const QString&, QSize* size, const QSize&) override
    {
        ++requests;
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (size)
            *size = image.size();
        return image;
    }

    std::atomic<int> requests = 0;
};

} // namespace vantorel::testing
