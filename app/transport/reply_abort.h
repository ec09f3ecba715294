#pragma once

#include <QNetworkReply>

namespace vantorel {

// Stops a reply that is still running and says whether it was. A reply whose error has already
// come in, with its finish still on the way, is left to finish by itself: aborting it reports a
// second error, which Qt warns about. An error the network thread has sent but this thread has
// not yet read cannot be seen here; endReply() also covers that one.
inline bool abortRunningReply(QNetworkReply* reply)
{
    if (!reply || !reply->isRunning())
        return false;
    if (reply->error() == QNetworkReply::NoError)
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
    if (reply->isRunning() && reply->error() == QNetworkReply::NoError) {
        reply->abort();
        delete reply;
        return;
    }
    reply->deleteLater();
}

} // namespace vantorel
