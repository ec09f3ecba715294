#pragma once

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>

namespace vantorel {

// A reply that an abort ends now: still running and without an error of its own. One whose
// error has come in, with its finish still on the way, finishes by itself; aborting it reports a
// second error, which Qt warns about.
inline bool isAbortable(const QNetworkReply* reply)
{
    return reply && reply->isRunning() && reply->error() == QNetworkReply::NoError;
}

// Stops a reply that is still running and says whether it was; see isAbortable(). An error the
// network thread has sent but this thread has not yet read cannot be seen here; endReply() also
// covers that one.
inline bool abortRunningReply(QNetworkReply* reply)
{
    if (!reply || !reply->isRunning())
        return false;
    if (isAbortable(reply))
        reply->abort();
    return true;
}

// Ends a reply nobody waits for any more. A running one is aborted, so its finished() comes now,
// and deleted in the same step: on Qt 6.4 a reply that lives on after the abort still takes the
// error the network thread had already sent, reports it as a second error and warns; deleted,
// it drops what was on its way. A reply that is over, or whose own error has come in, is deleted
// once its finish is in. Never call it from one of the reply's own signals.
inline void endReply(QNetworkReply* reply)
{
    if (!reply)
        return;
    if (isAbortable(reply)) {
        reply->abort();
        delete reply;
        return;
    }
    reply->deleteLater();
}

// endReply() for a caller inside one of the reply's own signals, where the reply cannot be
// deleted: it is ended once control is back in the event loop. Until then it runs on, and what
// arrives meanwhile (more data, its finish, its own error) is taken as usual. Asking again, or
// a reply deleted meanwhile, changes nothing.
inline void endReplyAfterSignal(QNetworkReply* reply)
{
    if (!reply)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [guard = QPointer<QNetworkReply>(reply)] { endReply(guard); },
        Qt::QueuedConnection);
}

} // namespace vantorel
