#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vantorel {

class Clock;
class Timer;

namespace one_shot_detail {

/// The part of a one-shot's shared state that does not depend on its value type.
class Core : public std::enable_shared_from_this<Core>
{
public:
    explicit Core(QObject* context);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    bool isSettled() const { return m_settled; }
    const std::exception_ptr& error() const { return m_error; }

    /// Marks the state settled and posts the resumption of its waiters; false when it already was.
    bool settle(std::exception_ptr error = {});
    void addWaiter(std::coroutine_handle<> waiter) { m_waiters.push_back(waiter); }
    void dropWaiter(std::coroutine_handle<> waiter);
    void armDeadline(Clock& clock, std::chrono::milliseconds timeout, std::function<void()> expire);

private:
    void resumeWaiters();

    QPointer<QObject> m_context;
    bool m_hasContext;
    bool m_settled = false;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
    std::unique_ptr<Timer> m_deadline;
};

template <typename T>
struct State final : Core
{
    using Core::Core;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
};

/// What OneShot<T> and OneShot<void> share: everything but set().
template <typename T>
class Handle
{
public:
    /// Fails every waiter with `error`; false when it was settled before.
    bool fail(std::exception_ptr error) const { return m_state->settle(std::move(error)); }
    bool isSettled() const { return m_state->isSettled(); }

    /// Settles with `expired` once `timeout` has passed on `clock`, unless settled before.
    template <typename U = T>
    requires(!std::is_void_v<U>) void expireAfter(Clock& clock, std::chrono::milliseconds timeout, U expired) const
    {
        std::weak_ptr<State<T>> weak = m_state;
        m_state->armDeadline(clock, timeout, [weak, expired = std::move(expired)] {
            if (const std::shared_ptr<State<T>> state = weak.lock(); state && !state->isSettled()) {
                state->value.emplace(expired);
                state->settle();
            }
        });
    }

    /// Two handles are equal when they share one state.
    bool operator==(const Handle& other) const { return m_state == other.m_state; }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<State<T>> state;
            std::coroutine_handle<> waiter;

            Awaiter(std::shared_ptr<State<T>> s)
                : state(std::move(s))
            { }
            Awaiter(const Awaiter&) = delete;
            Awaiter& operator=(const Awaiter&) = delete;
            // A waiter whose frame is destroyed unresumed must not stay listed.
            ~Awaiter()
            {
                if (waiter)
                    state->dropWaiter(waiter);
            }

            bool await_ready() const noexcept { return state->isSettled(); }
            void await_suspend(std::coroutine_handle<> handle)
            {
                waiter = handle;
                state->addWaiter(handle);
            }
            T await_resume()
            {
                waiter = {};
                if (state->error())
                    std::rethrow_exception(state->error());
                if constexpr (!std::is_void_v<T>)
                    return *state->value; // a copy: every waiter gets the value
            }
        };
        return Awaiter{m_state};
    }

protected:
    explicit Handle(QObject* context)
        : m_state(std::make_shared<State<T>>(context))
    { }

    std::shared_ptr<State<T>> m_state;
};

} // namespace one_shot_detail

/// A value set once and awaited by any number of coroutines, before or after it is set.
///
/// Copies share one state. The first set() or fail() wins; later ones are ignored and return
/// false. A coroutine that awaits a settled one-shot goes on at once; the others resume from the
/// event loop in the order they came, never from inside the call that settled it, so whoever
/// settles it (a signal handler, a destructor) is not re-entered. Made with a context object, the
/// one-shot resumes nobody once that object is gone, so a coroutine of a destroyed owner never
/// runs on. Single-threaded: use it on the UI thread only.
///
/// co_await a named one-shot, not a temporary: g++ 12 destroys class-type temporaries of a
/// co_await operand twice.
template <typename T = void>
class OneShot : public one_shot_detail::Handle<T>
{
public:
    OneShot()
        : OneShot(nullptr)
    { }
    explicit OneShot(QObject* context)
        : one_shot_detail::Handle<T>(context)
    { }

    /// Gives every waiter `value`; false when it was settled before.
    bool set(T value) const
    {
        if (this->m_state->isSettled())
            return false;
        this->m_state->value.emplace(std::move(value));
        return this->m_state->settle();
    }
};

template <>
class OneShot<void> : public one_shot_detail::Handle<void>
{
public:
    OneShot()
        : OneShot(nullptr)
    { }
    explicit OneShot(QObject* context)
        : Handle(context)
    { }

    /// Resumes every waiter; false when it was settled before.
    bool set() const { return m_state->settle(); }
};

namespace one_shot_detail {

template <typename T>
QCoro::Task<> settleFrom(QCoro::Task<T> run, OneShot<T> result)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await run;
            result.set();
        } else {
            result.set(co_await run);
        }
    } catch (...) {
        result.fail(std::current_exception());
    }
}

} // namespace one_shot_detail

/// A one-shot that `task` settles with its value or its exception once it has run.
template <typename T>
OneShot<T> settledBy(QCoro::Task<T> task)
{
    OneShot<T> shot;
    one_shot_detail::settleFrom(std::move(task), shot);
    return shot;
}

/// One run of an asynchronous step shared by every caller: while the run in `current` is in
/// flight a caller gets that run (its result or its failure) instead of starting a second one;
/// after it ended, `start()` begins a new run there.
template <typename T, typename Start>
OneShot<T> sharedRun(std::optional<OneShot<T>>& current, Start start)
{
    if (!current || current->isSettled())
        current = settledBy<T>(start());
    return *current;
}

} // namespace vantorel
