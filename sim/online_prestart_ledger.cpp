/*
 * Keeps online pre-starts, capture tokens, PIN passes and wrong-PIN times in memory and finds them
 * again by scanning lists or by hash look-up. Callers pass in the time, so this code reads no
 * clock, and capture() finds an expired token too: comparing its expiry is left to the caller.
 * References and pointers returned here point into the lists, so a later append may leave them
 * dangling.
 */
#include "sim/online_prestart_ledger.h"

#include <QUuid>

#include <algorithm>

namespace vantorel::sim {

// One "no" is enough; without any answers the result is false.
bool SimOnlinePrestart::hasReportedIssues() const
{
    return std::any_of(answers.cbegin(), answers.cend(), [](const SimOnlinePrestartAnswer& a) { return !a.answer; });
}

const SimCaptureToken& OnlinePrestartLedger::issueCapture(int assetId, int websiteUserId, qint64 nowMs)
{
    m_captures.append(SimCaptureToken{QStringLiteral("cap-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                                      assetId, websiteUserId, nowMs + captureLifetimeMs});
    return m_captures.constLast();
}

const SimCaptureToken* OnlinePrestartLedger::capture(const QString& token) const
{
    for (const SimCaptureToken& capture : m_captures) {
        if (capture.token == token)
            return &capture;
    }
    return nullptr;
}

QString OnlinePrestartLedger::issuePinPass(int websiteUserId)
{
    const QString pass = QStringLiteral("pass-") + QUuid::createUuid().toString(QUuid::Id128);
    m_pinPasses.insert(pass, websiteUserId);
    return pass;
}

std::optional<int> OnlinePrestartLedger::operatorOfPinPass(const QString& pass) const
{
    const auto found = m_pinPasses.constFind(pass);
    return found == m_pinPasses.cend() ? std::nullopt : std::optional<int>(*found);
}

void OnlinePrestartLedger::noteWrongPin(int assetId, qint64 nowMs)
{
    QList<qint64>& times = m_wrongPinsMs[assetId];
    // Times that have left the window are dropped, so the list stays short. A wrong PIN at 0 s
    // still counts at 59.999 s and is gone at 60 s, the same boundary as in pinSignInThrottled().
    times.removeIf([nowMs](qint64 at) { return nowMs - at >= pinSignInWindowMs; });
    times.append(nowMs);
}

bool OnlinePrestartLedger::pinSignInThrottled(int assetId, qint64 nowMs) const
{
    const QList<qint64> times = m_wrongPinsMs.value(assetId);
    const auto recent = std::count_if(times.cbegin(), times.cend(),
                                      [nowMs](qint64 at) { return nowMs - at < pinSignInWindowMs; });
    return recent >= pinSignInWrongLimit;
}

SimOnlinePrestart& OnlinePrestartLedger::add(SimOnlinePrestart prestart)
{
    // The counter is raised before use, so the first pre-start gets 7001. Answer and photo ids
    // that are already set are kept below.
    prestart.id = ++m_lastId;
    for (SimOnlinePrestartAnswer& answer : prestart.answers) {
        if (answer.answerId == 0)
            answer.answerId = ++m_lastAnswerId;
        for (SimOnlinePrestartImage& photo : answer.photos) {
            if (photo.id == 0)
                photo.id = ++m_lastImageId;
        }
    }
    m_prestarts.append(std::move(prestart));
    return m_prestarts.last();
}

SimOnlinePrestart* OnlinePrestartLedger::byUuid(const QString& clientUuid)
{
    // Seeded pre-starts have an empty UUID, so an empty key would match one of them.
    if (clientUuid.isEmpty())
        return nullptr;
    for (SimOnlinePrestart& prestart : m_prestarts) {
        if (prestart.clientUuid.compare(clientUuid, Qt::CaseInsensitive) == 0)
            return &prestart;
    }
    return nullptr;
}

SimOnlinePrestart* OnlinePrestartLedger::byId(int id)
{
    for (SimOnlinePrestart& prestart : m_prestarts) {
        if (prestart.id == id)
            return &prestart;
    }
    return nullptr;
}

SimOnlinePrestart* OnlinePrestartLedger::openOfPerson(int websiteUserId)
{
    // If several are open, the one added first is returned.
    for (SimOnlinePrestart& prestart : m_prestarts) {
        if (prestart.websiteUserId == websiteUserId && prestart.inUse())
            return &prestart;
    }
    return nullptr;
}

SimOnlinePrestart* OnlinePrestartLedger::openOfAsset(int assetId)
{
    for (SimOnlinePrestart& prestart : m_prestarts) {
        if (prestart.assetId == assetId && prestart.inUse())
            return &prestart;
    }
    return nullptr;
}

} // namespace vantorel::sim
