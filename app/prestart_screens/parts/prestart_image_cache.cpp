/*
 * Ties a QuestionImageCache to the life of a Qt object: construction fails when what the cache
 * needs is absent, and destruction closes it.
 */
#include "prestart_screens/parts/prestart_image_cache.h"

#include "prestart_screens/prestart_screen_services.h"

#include <QNetworkAccessManager>

#include <stdexcept>

namespace vantorel {

PrestartImageCache::PrestartImageCache(std::shared_ptr<QuestionImageCache> cache, QObject* parent)
    : QObject(parent)
    , m_cache(std::move(cache))
{
    if (!m_cache)
        throw std::invalid_argument("PrestartImageCache needs a cache");
}

PrestartImageCache::PrestartImageCache(const PrestartScreenServices& services, QObject* parent)
    : QObject(parent)
{
    // Both are checked before the network is dereferenced. A constructor that throws runs no
    // destructor, so close() never meets a null cache.
    if (!services.network || !services.documentsDirectory)
        throw std::invalid_argument("PrestartImageCache needs a network and a documents directory");
    m_cache = std::make_shared<QuestionImageCache>(services.documentsDirectory, *services.network,
                                                   services.clockOrSystem());
}

PrestartImageCache::~PrestartImageCache()
{
    m_cache->close();
}

} // namespace vantorel
