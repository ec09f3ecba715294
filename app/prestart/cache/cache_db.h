#pragma once

#include "prestart/offline_databases.h"

#include <memory>

namespace vantorel {

/// The pre-start cache: the assets, checklists and sync record a device needs offline.
class CacheDatabase : public OfflineDatabase
{
public:
    static constexpr const char* fileName = "vantorel_cache.db";
    /// Opens "vantorel_cache.db" in `documentsDirectory`.
    static std::unique_ptr<CacheDatabase> open(const QString& documentsDirectory);

private:
    explicit CacheDatabase(const QString& path);
};

} // namespace vantorel
