#pragma once

#include "prestart_screens/parts/prestart_image_cache.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vantorel {

/// What the reference image and the asset photo share: an image link as the platform gave
/// it, the base address it resolves against and the screen's image cache, a generation that
/// every load and the view's end raise, and the file the last load found. Loads start once
/// the inputs are set (start(), or the end of the QML component) and again on every change.
class PrestartCachedImage : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY inputsChanged)
    Q_PROPERTY(QUrl baseUrl READ baseUrl WRITE setBaseUrl NOTIFY inputsChanged)
    Q_PROPERTY(vantorel::PrestartImageCache* cache READ cache WRITE setCache NOTIFY inputsChanged)
    Q_PROPERTY(QUrl file READ fileUrl NOTIFY changed)
    Q_PROPERTY(int generation READ generation NOTIFY changed)

public:
    ~PrestartCachedImage() override;

    QString imageUrl() const { return m_imageUrl; }
    void setImageUrl(const QString& url);
    QUrl baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QUrl& base);
    PrestartImageCache* cache() const { return m_cache; }
    void setCache(PrestartImageCache* cache);

    /// The local copy, or none.
    std::optional<QString> file() const { return m_file; }
    QUrl fileUrl() const;
    /// Raised by every load and by the view's end; work of an older one is dropped.
    int generation() const { return m_generation; }

    /// Runs the first load; later input changes load again by themselves.
    void start();
    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void inputsChanged();
    void changed();

protected:
    explicit PrestartCachedImage(QObject* parent);

    /// A load of the current inputs.
    virtual void load() = 0;
    /// An input changed: tells the views and loads again once started.
    void inputChanged();
    bool started() const { return m_started; }
    /// The link resolved against the base; none when it does not resolve.
    std::optional<QUrl> address() const;
    /// Held across a wait: the screen may drop its cache while a download runs.
    std::shared_ptr<QuestionImageCache> sharedCache() const;

    std::optional<QString> m_file;
    int m_generation = 0;

private:
    QString m_imageUrl;
    QUrl m_baseUrl;
    QPointer<PrestartImageCache> m_cache;
    bool m_started = false;
};

} // namespace vantorel
