#include "platform/environment_storage.h"

#include "config.h"
#include "platform/standard_directories.h"

namespace vantorel {

namespace {

// A local-development build would keep its data apart per environment; the delivered build
// (isLocalDevelopment false) uses the directory as it is.
QString environmentDirectory(const QString& base)
{
    static_assert(!VantorelConfig::isLocalDevelopment,
                  "a local-development build needs its own per-environment folder here");
    return base;
}

} // namespace

QCoro::Task<QString> environmentDocumentsDirectory()
{
    co_return environmentDirectory(StandardDirectories::documents());
}

QCoro::Task<QString> environmentSupportDirectory()
{
    co_return environmentDirectory(StandardDirectories::applicationSupport());
}

} // namespace vantorel
