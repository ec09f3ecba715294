#pragma once

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <type_traits>

namespace vantorel {

/// Runs asynchronous steps keyed by a text (a file's path) one after another: a step starts
/// only when the step queued before it on the same key has finished, whether that one
/// succeeded or failed; steps on different keys run independently.
///
/// The caller of run() gets its own step's value or exception. A failed step never blocks or
/// fails later ones. The table holds a key only while steps are queued or running on it.
/// The next step is started from the event loop, after the finished step's caller has resumed.
/// Owners keep one chain per owning class in a function-local static, so every instance of the
/// class shares it. Single-threaded: use it on the UI thread only.
///
/// Inside a coroutine, keep the task in a named local before awaiting it when the action is a
/// capturing lambda written in the call: g++ 12 destroys a lambda temporary of a co_await
/// operand twice (`auto step = chain.run(path, [path] {...}); co_await step;`).
class SerialChain
{
public:
    SerialChain() = default;
    SerialChain(const SerialChain&) = delete;
    SerialChain& operator=(const SerialChain&) = delete;

    /// Queues `action` (a callable returning QCoro::Task<T>) on `key` and completes with its
    /// result once its turn has run.
    template <typename Action>
    auto run(QString key, Action action) -> std::invoke_result_t<Action&>
    {
        using StepTask = std::invoke_result_t<Action&>;
        return runStep<typename StepTask::value_type>(std::move(key), std::move(action));
    }

    /// True while steps are queued or running on `key`.
    bool contains(const QString& key) const { return m_tails.contains(key); }
    /// Keys with queued or running steps.
    int size() const { return int(m_tails.size()); }

private:
    struct Link
    {
        bool done = false;
        std::coroutine_handle<> waiter;
    };

    struct AfterPrevious
    {
        std::shared_ptr<Link> previous;
        bool await_ready() const noexcept { return !previous || previous->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { previous->waiter = handle; }
        void await_resume() const noexcept { }
    };

    // Ends a step however it leaves the coroutine: marks its link done and starts the next.
    struct StepEnd
    {
        SerialChain* chain;
        QString key;
        std::shared_ptr<Link> link;
        ~StepEnd() { chain->finish(key, link); }
    };

    template <typename T, typename Action>
    QCoro::Task<T> runStep(QString key, Action action)
    {
        std::shared_ptr<Link> previous = m_tails.value(key);
        auto link = std::make_shared<Link>();
        m_tails.insert(key, link);
        const StepEnd end{this, key, link};
        // Named awaitables only: g++ 12 destroys class-type temporaries of a co_await operand twice.
        AfterPrevious turn{std::move(previous)};
        co_await turn;
        auto step = action();
        co_return co_await step;
    }

    void finish(const QString& key, const std::shared_ptr<Link>& link);

    QHash<QString, std::shared_ptr<Link>> m_tails;
};

} // namespace vantorel
