/*
 * Keeps one function-local set, created on first use, behind three static calls; a UUID opened
 * twice is held once, so a single close removes it.
 */
#include "prestart/api/online_checklists.h"

#include <QSet>

namespace vantorel {

namespace {

QSet<QString>& openOnlineChecklists()
{
    static QSet<QString> open;
    return open;
}

} // namespace

void OnlineChecklists::opened(const QString& clientUuid)
{
    openOnlineChecklists().insert(clientUuid);
}

void OnlineChecklists::closed(const QString& clientUuid)
{
    openOnlineChecklists().remove(clientUuid);
}

bool OnlineChecklists::contains(const QString& clientUuid)
{
    return openOnlineChecklists().contains(clientUuid);
}

} // namespace vantorel
