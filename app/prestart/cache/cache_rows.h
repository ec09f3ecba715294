#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantorel {

// The rows of the pre-start cache, one immutable value per table row, fields in column order.
// The online preparation builds the same values from its replies without touching the file.

struct CachedAsset
{
    qint64 id = 0;
    QString reference;
    QString name;
    std::optional<QString> imageUrl;
    std::optional<QString> site;
    std::optional<QString> customer;
    std::optional<QString> client;
    bool includeLinkedQualifications = false;
    bool offlineEligible = true;
    std::optional<QString> preStartStatus;
    std::optional<double> hourMeter;
    std::optional<qint64> meters;
    std::optional<qint64> siteId;
    std::optional<qint64> customerId;
    std::optional<qint64> clientId;

    bool operator==(const CachedAsset&) const = default;
    QString toString() const;
};

struct CachedSerial
{
    QString serial;
    qint64 assetId = 0;

    bool operator==(const CachedSerial&) const = default;
    QString toString() const;
};

struct CachedTrackerSerial
{
    QString serial;
    qint64 assetId = 0;

    bool operator==(const CachedTrackerSerial&) const = default;
    QString toString() const;
};

struct CachedAssetGuide
{
    qint64 assetId = 0;
    qint64 guideId = 0;

    bool operator==(const CachedAssetGuide&) const = default;
    QString toString() const;
};

struct CachedAssetQualification
{
    qint64 assetId = 0;
    qint64 qualificationId = 0;

    bool operator==(const CachedAssetQualification&) const = default;
    QString toString() const;
};

struct CachedGuide
{
    qint64 id = 0;
    std::optional<QString> name;
    bool signatureRequired = false;
    bool nominateObserver = false;
    bool randomiseQuestions = false;
    bool allowHoursUpdate = false;
    bool requireHoursUpdate = false;
    bool requireKilometersUpdate = false;
    QString meterTypeToUpdateKms = QStringLiteral("none");
    bool isOnHireChecklist = false;

    bool operator==(const CachedGuide&) const = default;
    QString toString() const;
    /// Keys in field order; the draft's checklist version is a digest over it.
    OrderedJson toJson() const;
};

struct CachedQuestion
{
    qint64 id = 0;
    qint64 guideId = 0;
    qint64 order = 0;
    QString title;
    std::optional<QString> context;
    std::optional<QString> imageUrl;
    bool requiredToBeYes = false;
    bool noStillOperates = false;
    bool imageRequiredForYesResponse = false;
    bool generateWorkOrderOnFailure = false;
    std::optional<QDateTime> updatedAt;

    bool operator==(const CachedQuestion&) const = default;
    QString toString() const;
    OrderedJson toJson() const;
};

struct CachedDocument
{
    qint64 id = 0;
    qint64 guideId = 0;
    std::optional<QString> title;
    std::optional<QString> context;
    QString url;
    bool requiredToBeYes = false;

    bool operator==(const CachedDocument&) const = default;
    QString toString() const;
    OrderedJson toJson() const;
};

struct CachedQualification
{
    qint64 id = 0;
    std::optional<QString> name;

    bool operator==(const CachedQualification&) const = default;
    QString toString() const;
};

struct CachedSubQualification
{
    qint64 qualificationId = 0;
    qint64 subQualificationId = 0;
    /// Absent when the snapshot did not say which sub-qualifications are direct.
    std::optional<bool> direct;

    bool operator==(const CachedSubQualification&) const = default;
    QString toString() const;
};

struct CachedHeldQualification
{
    qint64 websiteUserId = 0;
    qint64 qualificationId = 0;
    std::optional<QDateTime> expiry;

    bool operator==(const CachedHeldQualification&) const = default;
    QString toString() const;
};

struct CachedInduction
{
    qint64 id = 0;
    std::optional<QString> name;

    bool operator==(const CachedInduction&) const = default;
    QString toString() const;
};

struct CachedInductionRequirement
{
    qint64 websiteUserId = 0;
    qint64 inductionId = 0;
    QString level;
    qint64 placeId = 0;
    std::optional<QDateTime> nextDue;

    bool operator==(const CachedInductionRequirement&) const = default;
    QString toString() const;
};

struct CachedObserver
{
    qint64 id = 0;
    QString name;

    bool operator==(const CachedObserver&) const = default;
    QString toString() const;
};

struct SyncMetaRow
{
    qint64 id = 0;
    std::optional<QString> serverTime;
    std::optional<QString> etag;
    std::optional<QDateTime> lastSyncAt;
    qint64 staleSyncWarningDays = 3;
    std::optional<qint64> websiteUserId;
    bool kioskAssetNamed = false;
    std::optional<qint64> kioskAssetId;

    bool operator==(const SyncMetaRow&) const = default;
    QString toString() const;
};

} // namespace vantorel
