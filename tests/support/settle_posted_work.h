#pragma once

#include <QCoreApplication>
#include <QThreadPool>

namespace vantorel::testing {

/// Lets work already started finish before a test checks that something did not happen: the
/// global pool's jobs end and what they and earlier events posted back to this thread is
/// delivered, so a check after it cannot pass only because the work had not run yet.
inline void settlePostedWork()
{
    for (int round = 0; round < 4; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace vantorel::testing
