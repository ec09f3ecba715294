#pragma once

#include <QThreadPool>

#include <memory>
#include <ranges>
#include <utility>

namespace vantorel {

/// Lets go of `records` (a container, or a buffer of tens of megabytes) on the thread pool.
/// Freeing ten thousand records touches each one again, which is no work for the UI thread;
/// records nobody else holds can no longer be reached from it, so another thread may drop them.
template <typename Records>
void releaseOffThread(Records records)
{
    if (std::ranges::empty(records))
        return;
    QThreadPool::globalInstance()->start(
        [held = std::make_shared<Records>(std::move(records))]() mutable { held.reset(); });
}

} // namespace vantorel
