#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <utility>

namespace vantorel {

/// Runs `work` on `pool`; its value, or the exception it threw, comes back through the future
/// (co_await it on the UI thread). `work` must touch no QObject of another thread.
template <typename Result, typename Work>
QFuture<Result> onPool(QThreadPool& pool, Work work)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

/// onPool() on the application's global thread pool.
template <typename Result, typename Work>
QFuture<Result> onPool(Work work)
{
    return onPool<Result>(*QThreadPool::globalInstance(), std::move(work));
}

} // namespace vantorel
