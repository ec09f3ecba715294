#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vantorel::sim {

/// An enrolled handset: who enrolled it and the token it was issued.
struct SimHandset
{
    QString handsetId;
    QString token;
    int websiteUserId = 0;
    bool shared = false;
    bool retired = false;
    /// The "pending_upload_count" of its last sync, when it sent one.
    std::optional<int> lastPendingUploadCount;
};

/// A photo the platform took for one answer of a submission.
struct SimPrestartPhoto
{
    int id = 0;
    QString photoUuid;
    int answerId = 0;
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
    /// How many times it was sent, repeats included.
    int received = 0;
};

/// A finished pre-start as the platform keeps it: one per client UUID.
struct SimPrestartSubmission
{
    int id = 0;
    QString clientUuid;
    int assetId = 0;
    int websiteUserId = 0;
    QString handsetId;
    nlohmann::json payload;
    /// The reply's "answers", kept so a repeat answers the same.
    nlohmann::json answers = nlohmann::json::array();
    qint64 receivedMs = 0;
    /// How many times it was sent, repeats included.
    int received = 0;
    std::optional<QString> signedOutAt;
    QList<SimPrestartPhoto> photos;
};

/// What the platform holds of the handset API: handsets and their tokens, submissions with their
/// photos and sign-outs, reported PIN failures, and the switches that play older or odder
/// platforms.
class PrestartLedger
{
public:
    /// Enrols `handsetId` for the account: a new token each time; a handset enrolled again loses
    /// its old one.
    const SimHandset& enrol(const QString& handsetId, int websiteUserId, bool shared);
    /// The live handset of a token; none for an unknown one.
    SimHandset* handsetOfToken(const QString& token);
    SimHandset* handset(const QString& handsetId);
    /// Retires a handset: its token is then refused with 403.
    bool retire(const QString& handsetId);

    SimPrestartSubmission* submission(const QString& clientUuid);
    /// A new submission with its id and the ids of its answers.
    SimPrestartSubmission& addSubmission(SimPrestartSubmission submission);
    int nextAnswerId() { return ++m_lastAnswerId; }
    int nextPhotoId() { return ++m_lastPhotoId; }
    const QList<SimPrestartSubmission>& submissions() const { return m_submissions; }
    QList<SimPrestartSubmission>& submissions() { return m_submissions; }
    const QList<SimHandset>& handsets() const { return m_handsets; }

    int pinFailures() const { return m_pinFailures; }
    void addPinFailures(int count) { m_pinFailures += count; }

    // Switches of older platforms (off by default).
    /// Submission replies carry "id" as text.
    bool idAsText = false;
    /// Submission replies match answers by position only: "answer_index", no "question_id".
    bool answersByIndex = false;
    /// The snapshot lists one observer twice.
    bool repeatedObserver = false;

private:
    QList<SimHandset> m_handsets;
    QList<SimPrestartSubmission> m_submissions;
    int m_lastSubmissionId = 7000;
    int m_lastAnswerId = 50000;
    int m_lastPhotoId = 90000;
    int m_pinFailures = 0;
};

} // namespace vantorel::sim
