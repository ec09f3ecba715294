#pragma once

#include "prestart/queue/outbound_queue.h"

#include <QDateTime>
#include <QString>

namespace vantorel::prestart_home_queue {

/// Fills `queue` as the pre-start home's notices count it: refused online pre-starts not yet
/// seen, online ones awaiting their receipt, and offline ones waiting to upload.
inline void fillHomeQueue(OutboundQueue& queue, int rejected, int awaiting, int waiting)
{
    int uuid = 0;
    const auto submission = [&uuid] {
        SubmissionToStore stored;
        stored.assetId = 1;
        stored.clientUuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuid, 12, 10, QLatin1Char('0'));
        stored.completedAt = QDateTime::currentDateTimeUtc();
        stored.payload = OrderedJson{{"client_uuid", stored.clientUuid.toStdString()}};
        return stored;
    };
    for (int i = 0; i < rejected; ++i) {
        const SubmissionToStore stored = submission();
        queue.stageOnlineSubmission(stored);
        queue.markOnlineRejected(stored.clientUuid, QStringLiteral("refused"));
    }
    for (int i = 0; i < awaiting; ++i)
        queue.stageOnlineSubmission(submission());
    for (int i = 0; i < waiting; ++i)
        queue.enqueueSubmission(submission());
}

} // namespace vantorel::prestart_home_queue
