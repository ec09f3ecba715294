#pragma once

#include "prestart/offline_databases.h"

#include <memory>

namespace vantorel {

/// The outbound queue: completed pre-starts, their photos and sign-out updates waiting to upload.
class QueueDatabase : public OfflineDatabase
{
public:
    static constexpr const char* fileName = "vantorel_queue.db";
    static std::unique_ptr<QueueDatabase> open(const QString& documentsDirectory);

private:
    explicit QueueDatabase(const QString& path);
};

} // namespace vantorel
