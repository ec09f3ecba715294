#pragma once

#include "core/one_shot.h"

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <deque>

namespace vantorel::testing {

/// The answers of a fake host call, given by the test: each call takes the next queued answer
/// (none left means `Answer{}`, the first value), and while `hold` is set it waits first until
/// the test releases it, so calls can be kept in flight one by one.
template <typename Answer>
class HeldAnswers
{
public:
    std::deque<Answer> answers; // used up in order
    bool hold = false;

    QCoro::Task<Answer> next()
    {
        if (hold) {
            OneShot<> gate;
            m_gates.push_back(gate);
            co_await gate;
        }
        const Answer answer = answers.empty() ? Answer{} : answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }

    /// Lets the oldest held call go on.
    void releaseOne()
    {
        m_gates.front().set();
        m_gates.pop_front();
    }
    qsizetype waiting() const { return qsizetype(m_gates.size()); }

private:
    std::deque<OneShot<>> m_gates;
};

} // namespace vantorel::testing
