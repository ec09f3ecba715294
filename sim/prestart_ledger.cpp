/*
 * Keeps handsets and submissions in two plain lists and finds them by linear search. The
 * references and pointers handed out point into those lists, so a later append to the same list
 * may leave them dangling. Nothing here locks, so callers on several threads need a lock of their
 * own.
 */
#include "sim/prestart_ledger.h"

#include <QRandomGenerator>

namespace vantorel::sim {

const SimHandset& PrestartLedger::enrol(const QString& handsetId, int websiteUserId, bool shared)
{
    QByteArray secret(20, Qt::Uninitialized);
    QRandomGenerator::system()->generate(secret.begin(), secret.end());
    const QString token = QString::fromLatin1(secret.toHex());
    // Enrolling again overwrites the old token in place, so handsetOfToken no longer matches it,
    // and a retired handset goes live again.
    for (SimHandset& h : m_handsets) {
        if (h.handsetId == handsetId) {
            h.token = token;
            h.websiteUserId = websiteUserId;
            h.shared = shared;
            h.retired = false;
            return h;
        }
    }
    m_handsets.append(SimHandset{handsetId, token, websiteUserId, shared, false, std::nullopt});
    return m_handsets.last();
}

SimHandset* PrestartLedger::handsetOfToken(const QString& token)
{
    // Retired handsets are found too; the caller tells them by their retired flag.
    for (SimHandset& h : m_handsets) {
        if (h.token == token)
            return &h;
    }
    return nullptr;
}

SimHandset* PrestartLedger::handset(const QString& handsetId)
{
    for (SimHandset& h : m_handsets) {
        if (h.handsetId == handsetId)
            return &h;
    }
    return nullptr;
}

bool PrestartLedger::retire(const QString& handsetId)
{
    SimHandset* h = handset(handsetId);
    if (!h)
        return false;
    h->retired = true;
    return true;
}

SimPrestartSubmission* PrestartLedger::submission(const QString& clientUuid)
{
    for (SimPrestartSubmission& s : m_submissions) {
        if (s.clientUuid == clientUuid)
            return &s;
    }
    return nullptr;
}

SimPrestartSubmission& PrestartLedger::addSubmission(SimPrestartSubmission submission)
{
    // Counted up before use, so the first id is 7001.
    submission.id = ++m_lastSubmissionId;
    m_submissions.append(std::move(submission));
    return m_submissions.last();
}

} // namespace vantorel::sim
