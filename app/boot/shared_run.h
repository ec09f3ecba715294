#pragma once

#include <QObject>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// Tells the waiters of a shared run that it ended.
class SharedRunSignal : public QObject
{
    Q_OBJECT
signals:
    void done();
};

/// One run of an asynchronous step shared by every caller: a caller that comes while a run is
/// in flight waits for that run and gets its result (or its failure) instead of starting a
/// second one; a caller that comes after it ended starts a new run.
template <typename T>
class SharedRun
{
public:
    using Body = std::function<QCoro::Task<T>()>;

    QCoro::Task<T> join(Body body)
    {
        std::shared_ptr<State> state = m_current;
        if (!state || state->done) {
            state = std::make_shared<State>();
            m_current = state;
            auto driver = drive(state, std::move(body));
            Q_UNUSED(driver)
        }
        if (!state->done) {
            auto ended = qCoro(&state->signal, &SharedRunSignal::done);
            co_await ended;
        }
        if (state->failure)
            std::rethrow_exception(state->failure);
        // A copy: co_return of a non-local would move it away from the other waiters.
        T result = *state->value;
        co_return result;
    }

    bool running() const { return m_current && !m_current->done; }

private:
    struct State
    {
        SharedRunSignal signal;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr failure;
    };

    static QCoro::Task<> drive(std::shared_ptr<State> state, Body body)
    {
        try {
            auto run = body();
            state->value.emplace(co_await run);
        } catch (...) {
            state->failure = std::current_exception();
        }
        state->done = true;
        emit state->signal.done();
    }

    std::shared_ptr<State> m_current;
};

} // namespace vantorel
