#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

namespace vantorel {

/// A one-shot "this has finished" that any number of coroutines can wait for, before or
/// after it completes (a shared load, a chain of socket closes).
class Completion : public QObject
{
    Q_OBJECT

public:
    bool isDone() const { return m_done; }
    void complete();

    /// Completes when `completion` has (at once when it already has).
    static QCoro::Task<> wait(std::shared_ptr<Completion> completion);

signals:
    void completed();

private:
    bool m_done = false;
};

} // namespace vantorel
