#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

namespace vantorel {

/// A barrier that test stores put in front of each operation: while held, operations wait
/// in call order until release(), which lets a test interleave callers at a chosen point.
class OperationHold : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void hold() { held_ = true; }
    /// Lets every waiting operation go on, in the order they came.
    void release();
    bool isHeld() const { return held_; }
    /// Operations waiting now.
    int waitingCount() const { return waiting_; }

    /// Completes at once when not held, else on the next release().
    QCoro::Task<> pass();

signals:
    void released();
    void waitingChanged(int waiting);

private:
    bool held_ = false;
    int waiting_ = 0;
};

} // namespace vantorel
