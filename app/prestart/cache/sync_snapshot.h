#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace vantorel {

/// A sync snapshot, eligibility answer or record in it that breaks its types; nothing of it is used.
class SnapshotTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One asset the handset may pre-start, as the snapshot, an eligibility answer or an online
/// preparation carries it.
struct SnapshotAsset
{
    qint64 id = 0;
    QString reference;
    QString name;
    std::optional<QString> imageUrl;
    std::optional<QString> siteName;
    std::optional<QString> customerName;
    std::optional<qint64> clientId;
    /// The client id's decimal text.
    std::optional<QString> client;
    std::optional<qint64> siteId;
    std::optional<qint64> customerId;
    QList<qint64> guideIds;
    QList<QString> serials;
    QList<QString> trackerSerials;
    QList<qint64> qualificationIds;
    bool includeLinkedQualifications = false;
    bool offlineEligible = true;
    std::optional<QString> preStartStatus;
    std::optional<double> hourMeter;
    std::optional<qint64> meters;

    static SnapshotAsset fromJson(const Json& object);
};

struct SnapshotQuestion
{
    qint64 id = 0;
    QString title;
    qint64 order = 0;
    std::optional<QString> context;
    std::optional<QString> imageUrl;
    bool requiredToBeYes = false;
    bool noStillOperates = false;
    bool imageRequiredForYesResponse = false;
    bool generateWorkOrderOnFailure = false;
    std::optional<QDateTime> updatedAt;

    static SnapshotQuestion fromJson(const Json& object);
};

/// A document the operator reads or signs with a checklist.
struct SnapshotDocument
{
    qint64 id = 0;
    QString url;
    std::optional<QString> title;
    std::optional<QString> context;
    bool requiredToBeYes = false;

    static SnapshotDocument fromJson(const Json& object);
};

/// One checklist.
struct SnapshotGuide
{
    qint64 id = 0;
    std::optional<QString> title;
    bool signatureRequired = false;
    bool nominateObserver = false;
    bool randomiseQuestions = false;
    bool allowHoursUpdate = false;
    bool requireHoursUpdate = false;
    bool requireKilometersUpdate = false;
    bool isOnHireChecklist = false;
    QString meterTypeToUpdateKms = QStringLiteral("none");
    QList<SnapshotQuestion> questions;
    QList<SnapshotDocument> documents;

    static SnapshotGuide fromJson(const Json& object);
};

struct SnapshotQualification
{
    qint64 id = 0;
    std::optional<QString> name;
    QList<qint64> subQualificationIds;
    /// Absent when the platform did not say which are direct, which differs from an empty list.
    std::optional<QList<qint64>> directSubQualificationIds;

    static SnapshotQualification fromJson(const Json& object);
};

struct SnapshotHeldQualification
{
    qint64 websiteUserId = 0;
    qint64 qualificationId = 0;
    std::optional<QDateTime> expiry;

    static SnapshotHeldQualification fromJson(const Json& object);
};

struct SnapshotInduction
{
    qint64 id = 0;
    std::optional<QString> name;

    static SnapshotInduction fromJson(const Json& object);
};

/// An induction one operator needs, with the places where it applies.
struct SnapshotInductionRequirement
{
    qint64 websiteUserId = 0;
    qint64 inductionId = 0;
    std::optional<QDateTime> nextDue;
    QList<qint64> clientIds;
    QList<qint64> customerIds;
    QList<qint64> siteIds;
    QList<qint64> assetIds;

    static SnapshotInductionRequirement fromJson(const Json& object);
};

struct SnapshotObserver
{
    qint64 id = 0;
    QString fullName;

    static SnapshotObserver fromJson(const Json& object);
};

/// An operator of a kiosk screen. Its text form names the user id alone, never the PIN hash.
struct SnapshotOperator
{
    qint64 websiteUserId = 0;
    QString fullName;
    std::optional<QString> pinHash;
    qint64 pinLength = 6;
    std::optional<QDateTime> lockedUntil;
    std::optional<QList<qint64>> assetIds;

    static SnapshotOperator fromJson(const Json& object);
    QString toString() const;
};

/// The handset sync answer: everything this handset needs to run pre-starts offline.
struct SyncSnapshot
{
    QString serverTime;
    qint64 staleSyncWarningDays = 3;
    std::optional<qint64> websiteUserId;
    /// The "handset" object has the key "kiosk_asset_id" at all, even with null.
    bool kioskAssetNamed = false;
    std::optional<qint64> kioskAssetId;
    qint64 nativeLivePrestarts = 0;
    QList<SnapshotAsset> assets;
    QList<SnapshotGuide> guides;
    QList<SnapshotQualification> qualifications;
    QList<SnapshotHeldQualification> heldQualifications;
    QList<SnapshotInduction> inductions;
    QList<SnapshotInductionRequirement> inductionRequirements;
    QList<SnapshotObserver> observers;
    QList<SnapshotOperator> operators;
    QList<SnapshotOperator> onlineOperators;

    /// Throws SnapshotTypeError when `object` breaks the snapshot's types.
    static SyncSnapshot fromJson(const Json& object);
    /// Strict JSON bytes to a snapshot; bytes that are no JSON object throw SnapshotTypeError too.
    static SyncSnapshot decode(QByteArrayView bytes);
};

/// The answer of an eligibility call about one asset.
struct EligibilityResult
{
    qint64 id = 0;
    std::optional<SnapshotAsset> asset;
    QList<SnapshotGuide> guides;

    static EligibilityResult fromJson(const Json& object);
};

} // namespace vantorel
