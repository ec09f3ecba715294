#include "prestart/queue/outbound_queue.h"

#include <QSqlQuery>
#include <QVariant>

namespace vantorel {

namespace {
QString stateName(OutboundQueue::State state)
{
    switch (state) {
    case OutboundQueue::State::pending:
        return QStringLiteral("pending");
    case OutboundQueue::State::inFlight:
        return QStringLiteral("in_flight");
    case OutboundQueue::State::uploaded:
        return QStringLiteral("uploaded");
    case OutboundQueue::State::deadLettered:
        return QStringLiteral("dead_lettered");
    case OutboundQueue::State::awaitingConfirmation:
        return QStringLiteral("awaiting_confirmation");
    }
    return QStringLiteral("pending");
}
} // namespace

OutboundQueue::OutboundQueue(QueueDatabase& database)
    : m_db(database)
{ }

int OutboundQueue::count(const QString& sql)
{
    QSqlQuery row = runOfflineStatement(m_db.connection(), sql);
    return row.next() ? row.value(0).toInt() : 0;
}

int OutboundQueue::pendingCount()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state <> 'uploaded'"));
}

QueueSummary OutboundQueue::uiSummary()
{
    QueueSummary summary;
    summary.waiting = count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state IN ('pending', 'in_flight')"));
    summary.rejected =
        count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state = 'dead_lettered' AND acknowledged = 0"));
    summary.awaitingConfirmation =
        count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state = 'awaiting_confirmation'"));
    return summary;
}

bool OutboundQueue::hasUnsentWork()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM submissions WHERE state IN ('pending', 'in_flight', "
                                "'awaiting_confirmation')"))
        > 0
        || count(QStringLiteral("SELECT COUNT(*) FROM sign_outs WHERE pending = 1")) > 0
        || count(QStringLiteral("SELECT COUNT(*) FROM photos p JOIN submissions s ON s.id = p.submission_id WHERE "
                                "p.state IN ('pending', 'in_flight') AND s.state <> 'dead_lettered'"))
        > 0;
}

void OutboundQueue::abandonUnsent(const QString& sentence)
{
    runOfflineStatement(m_db.connection(),
         QStringLiteral("UPDATE submissions SET state = 'dead_lettered', acknowledged = 0, failure = ? WHERE state IN "
                        "('pending', 'in_flight', 'awaiting_confirmation')"),
         {sentence});
    runOfflineStatement(m_db.connection(), QStringLiteral("UPDATE sign_outs SET pending = 0"));
}

qint64 OutboundQueue::add(State state, qint64 ownerWebsiteUserId, const QString& ownerOrigin)
{
    runOfflineStatement(m_db.connection(),
         QStringLiteral("INSERT INTO submissions (state, owner_website_user_id, owner_origin) VALUES (?, ?, ?)"),
         {stateName(state), ownerWebsiteUserId, ownerOrigin});
    QSqlQuery row = runOfflineStatement(m_db.connection(), QStringLiteral("SELECT last_insert_rowid()"));
    return row.next() ? row.value(0).toLongLong() : 0;
}

void OutboundQueue::addPhoto(qint64 submissionId, State state)
{
    runOfflineStatement(m_db.connection(), QStringLiteral("INSERT INTO photos (submission_id, state) VALUES (?, ?)"),
         {submissionId, stateName(state)});
}

void OutboundQueue::addSignOut(qint64 submissionId, bool pending)
{
    runOfflineStatement(m_db.connection(), QStringLiteral("INSERT INTO sign_outs (submission_id, pending) VALUES (?, ?)"),
         {submissionId, pending ? 1 : 0});
}

} // namespace vantorel
