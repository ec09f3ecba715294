#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vantorel::sim {

/// A photo or signature the platform keeps with an online pre-start.
struct SimOnlinePrestartImage
{
    int id = 0;
    QByteArray contentType;
    QByteArray bytes;
};

/// One answer of an online pre-start as the history shows it.
struct SimOnlinePrestartAnswer
{
    int answerId = 0;
    std::optional<int> questionId;
    int answerIndex = 0;
    QString questionTitle;
    bool answer = true;
    bool answerNoOperates = false;
    QString description;
    QList<SimOnlinePrestartImage> photos;
};

/// An online pre-start as the platform keeps it: one per client UUID, from its submission to its
/// sign-out; finished ones make up the histories.
struct SimOnlinePrestart
{
    /// Its history id.
    int id = 0;
    /// Empty for a pre-start made by the platform's own pages (seeded histories).
    QString clientUuid;
    int assetId = 0;
    /// The person who did it.
    int websiteUserId = 0;
    /// "user" for a signed-in person, "guest" for a kiosk operator.
    QString operatorSource = QStringLiteral("user");
    QString handsetId;
    /// "success", "success-no" or "failed".
    QString outcome = QStringLiteral("success");
    int templateId = 0;
    QString templateTitle;
    qint64 startMs = 0;
    std::optional<qint64> endMs;
    bool signedOut = false;
    bool onHire = false;
    QList<SimOnlinePrestartAnswer> answers;
    std::optional<SimOnlinePrestartImage> signature;
    /// The submitted body, as it came.
    nlohmann::json payload;
    /// How many times it was sent, repeats included.
    int received = 0;

    bool hasReportedIssues() const;
    /// "2" while the asset is in use under it, "3" once it ended.
    QString preStartStatus() const { return signedOut || outcome == QLatin1String("failed") ? QStringLiteral("3") : QStringLiteral("2"); }
    bool inUse() const { return preStartStatus() == QLatin1String("2"); }
};

/// A capture token: what a submission must carry to show it was filled in against this
/// preparation.
struct SimCaptureToken
{
    QString token;
    int assetId = 0;
    int websiteUserId = 0;
    qint64 expiresMs = 0;
};

/// What the platform holds of online pre-starts besides their live status (OnlinePrestartBoard):
/// the pre-starts by client UUID and history id, capture tokens and operators' PIN passes, and
/// the generation that history cursors carry.
class OnlinePrestartLedger
{
public:
    /// How long a capture token is taken after its preparation.
    qint64 captureLifetimeMs = 10 * 60 * 1000;

    const SimCaptureToken& issueCapture(int assetId, int websiteUserId, qint64 nowMs);
    const SimCaptureToken* capture(const QString& token) const;

    /// A new PIN pass for the operator; earlier ones stay good.
    QString issuePinPass(int websiteUserId);
    std::optional<int> operatorOfPinPass(const QString& pass) const;

    /// Off, the platform predates the kiosk PIN sign-in: "pin-signin/" answers 404.
    bool pinSignInServed = true;
    /// This many wrong PINs on one asset within the window throttle its PIN sign-in (429).
    static constexpr int pinSignInWrongLimit = 5;
    static constexpr qint64 pinSignInWindowMs = 60 * 1000;
    /// Operators whose PIN an administrator locked, and assets whose screen is locked against
    /// PIN sign-in.
    QSet<int> lockedPinOperators;
    QSet<int> lockedPinScreens;
    /// Counts a wrong PIN on the asset at `nowMs`.
    void noteWrongPin(int assetId, qint64 nowMs);
    /// Whether the asset's wrong PINs of the last window reach the limit.
    bool pinSignInThrottled(int assetId, qint64 nowMs) const;

    /// Stores `prestart` under a new history id (and new answer and photo ids where they are 0).
    SimOnlinePrestart& add(SimOnlinePrestart prestart);
    SimOnlinePrestart* byUuid(const QString& clientUuid);
    SimOnlinePrestart* byId(int id);
    /// The person's pre-start still in use, on any asset.
    SimOnlinePrestart* openOfPerson(int websiteUserId);
    /// The asset's pre-start still in use.
    SimOnlinePrestart* openOfAsset(int assetId);
    const QList<SimOnlinePrestart>& prestarts() const { return m_prestarts; }

    /// Map-side records ("/map-view/native-prestart/") whose access is ending: their photos
    /// answer 404, and once one has, the record itself answers 403.
    QSet<qint64> nativeRecordsLosingAccess;
    QSet<qint64> nativeRecordsRefused;

    /// History cursors carry this; raising it makes every cursor handed out stale.
    int cursorGeneration() const { return m_cursorGeneration; }
    void expireCursors() { ++m_cursorGeneration; }

private:
    QList<SimOnlinePrestart> m_prestarts;
    QList<SimCaptureToken> m_captures;
    QHash<QString, int> m_pinPasses;
    QHash<int, QList<qint64>> m_wrongPinsMs;
    int m_lastId = 7000;
    int m_lastAnswerId = 70000;
    int m_lastImageId = 700;
    int m_cursorGeneration = 1;
};

} // namespace vantorel::sim
