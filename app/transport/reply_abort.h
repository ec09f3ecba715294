#pragma once

#include <QNetworkReply>

namespace vantorel {

// Stops a reply that is still running and says whether it was. A reply whose error has already
// come in, with its finish still on the way, is left to finish by itself: aborting it reports a
// second error, which Qt warns about.
inline bool abortRunningReply(QNetworkReply* reply)
{
    if (!reply || !reply->isRunning())
        return false;
    if (reply->error() == QNetworkReply::NoError)
        reply->abort();
    return true;
}

} // namespace vantorel
