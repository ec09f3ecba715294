#pragma once

#include <QObject>

#include "core/one_shot.h"

#include <QCoro/QCoroTask>

namespace vantorel {

/// A barrier that test stores put in front of each operation: while held, operations wait
/// in call order until release(), which lets a test interleave callers at a chosen point.
class OperationHold : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void hold();
    /// Lets every waiting operation go on, in the order they came.
    void release();
    bool isHeld() const { return m_held; }
    /// Operations waiting now.
    int waitingCount() const { return m_waiting; }

    /// Completes at once when not held, else on the next release().
    QCoro::Task<> pass();

signals:
    void released();
    void waitingChanged(int waiting);

private:
    bool m_held = false;
    int m_waiting = 0;
    // One per hold: a waiter resumes once however often release() is called before it runs.
    OneShot<> m_release;
};

} // namespace vantorel
