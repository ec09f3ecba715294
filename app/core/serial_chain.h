#pragma once

#include "core/one_shot.h"

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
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
    // Ends a step however it leaves the coroutine: settles its turn and lets the next start.
    struct StepEnd
    {
        SerialChain* chain;
        QString key;
        OneShot<> done;
        ~StepEnd() { chain->finish(key, done); }
    };

    template <typename T, typename Action>
    QCoro::Task<T> runStep(QString key, Action action)
    {
        std::optional<OneShot<>> previous;
        if (const auto found = m_tails.constFind(key); found != m_tails.constEnd())
            previous = found.value();
        const OneShot<> done;
        m_tails.insert(key, done);
        const StepEnd end{this, key, done};
        // Named awaitables only: g++ 12 destroys class-type temporaries of a co_await operand twice.
        if (previous) {
            const OneShot<> turn = *previous;
            co_await turn;
        }
        auto step = action();
        co_return co_await step;
    }

    void finish(const QString& key, const OneShot<>& done);

    QHash<QString, OneShot<>> m_tails;
};

} // namespace vantorel
