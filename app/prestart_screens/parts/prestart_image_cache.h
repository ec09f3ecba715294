#pragma once

#include "prestart/cache/question_image_cache.h"

#include <QObject>

#include <memory>

namespace vantorel {

struct PrestartScreenServices;

/// The question image cache of one screen as its image views hold it: the checklist and the
/// home each make one for as long as they are open and hand it to every reference image and
/// asset photo. The cache closes with it; a fetch still under way keeps the cache alive but
/// keeps nothing it downloads.
class PrestartImageCache : public QObject
{
    Q_OBJECT

public:
    explicit PrestartImageCache(std::shared_ptr<QuestionImageCache> cache, QObject* parent = nullptr);
    /// A cache over the services' documents directory, network and clock.
    explicit PrestartImageCache(const PrestartScreenServices& services, QObject* parent = nullptr);
    ~PrestartImageCache() override;

    std::shared_ptr<QuestionImageCache> cache() const { return m_cache; }

private:
    std::shared_ptr<QuestionImageCache> m_cache;
};

} // namespace vantorel
