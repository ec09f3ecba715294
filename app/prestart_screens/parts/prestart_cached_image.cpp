/*
 * Holds the inputs of a cached image and decides when a load runs. Until start(), the setters only
 * store and announce, so setting link, base and cache in turn leads to one load and not three.
 * After that each real change calls the subclass's load(), which gets its address and cache from
 * the helpers here.
 */
#include "prestart_screens/parts/prestart_cached_image.h"

namespace vantorel {

PrestartCachedImage::PrestartCachedImage(QObject* parent)
    : QObject(parent)
{
}

PrestartCachedImage::~PrestartCachedImage()
{
    // Late results, reports and removals find a newer generation (and a gone view).
    ++m_generation;
}

void PrestartCachedImage::setImageUrl(const QString& url)
{
    if (url == m_imageUrl)
        return;
    m_imageUrl = url;
    inputChanged();
}

void PrestartCachedImage::setBaseUrl(const QUrl& base)
{
    if (base == m_baseUrl)
        return;
    m_baseUrl = base;
    inputChanged();
}

void PrestartCachedImage::setCache(PrestartImageCache* cache)
{
    if (cache == m_cache)
        return;
    m_cache = cache;
    inputChanged();
}

QUrl PrestartCachedImage::fileUrl() const
{
    return m_file ? QUrl::fromLocalFile(*m_file) : QUrl();
}

void PrestartCachedImage::start()
{
    if (m_started)
        return;
    // Set before load(), so an input changed during the first load starts another one.
    m_started = true;
    load();
}

void PrestartCachedImage::inputChanged()
{
    emit inputsChanged();
    if (m_started)
        load();
}

std::optional<QUrl> PrestartCachedImage::address() const
{
    // A link of nothing but spaces counts as no image and is not resolved against the base.
    if (m_imageUrl.trimmed().isEmpty())
        return std::nullopt;
    return QuestionImageCache::resolve(m_imageUrl, m_baseUrl);
}

std::shared_ptr<QuestionImageCache> PrestartCachedImage::sharedCache() const
{
    return m_cache ? m_cache->cache() : nullptr;
}

} // namespace vantorel
