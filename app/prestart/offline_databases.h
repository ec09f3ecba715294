#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace vantorel {

/// A failure of one of the two local databases, with a sentence for the user.
class OfflineStorageException : public std::runtime_error
{
public:
    explicit OfflineStorageException(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// One local SQLite database of the pre-start data layer, open for the life of the object.
class OfflineDatabase
{
public:
    ~OfflineDatabase();
    OfflineDatabase(const OfflineDatabase&) = delete;
    OfflineDatabase& operator=(const OfflineDatabase&) = delete;

    QSqlDatabase& connection() { return m_db; }
    QString path() const { return m_path; }

protected:
    /// Opens (creating when needed) the file and runs `schema`; throws OfflineStorageException.
    OfflineDatabase(const QString& path, const QStringList& schema);

private:
    QString m_connectionName;
    QString m_path;
    QSqlDatabase m_db;
};

/// The pre-start cache: the assets, checklists and sync record a device needs offline.
class CacheDatabase : public OfflineDatabase
{
public:
    static constexpr const char* fileName = "vantorel_cache.db";
    /// Opens "vantorel_cache.db" in `documentsDirectory`.
    static std::unique_ptr<CacheDatabase> open(const QString& documentsDirectory);

private:
    explicit CacheDatabase(const QString& path);
};

/// The outbound queue: completed pre-starts, their photos and sign-out updates waiting to upload.
class QueueDatabase : public OfflineDatabase
{
public:
    static constexpr const char* fileName = "vantorel_queue.db";
    static std::unique_ptr<QueueDatabase> open(const QString& documentsDirectory);

private:
    explicit QueueDatabase(const QString& path);
};

/// One cached asset.
struct CachedAsset
{
    qint64 id = 0;
    QString reference;
    QString name;
    std::optional<QString> serial;
    bool linkedQualifications = false;
    bool offlineEligible = false;
};

/// The cache's sync record.
struct CacheSyncMeta
{
    std::optional<QDateTime> lastSyncAt;
    std::optional<qint64> websiteUserId;
    bool namesKioskAsset = false;
    std::optional<qint64> kioskAssetId;
};

/// The pre-start cache as the screens read it.
class AssetCache
{
public:
    /// `database` is not owned and must outlive the cache.
    explicit AssetCache(CacheDatabase& database);

    std::optional<CacheSyncMeta> meta();
    /// Assets whose reference, name or sticker code holds `text`; an empty text lists all.
    QList<CachedAsset> searchAssets(const QString& text);
    std::optional<CachedAsset> assetById(qint64 id);
    std::optional<CachedAsset> assetBySerial(const QString& stickerCode);
    QList<qint64> guideIdsFor(qint64 assetId);
    bool requiresQualifications(qint64 assetId);
    void upsertAsset(const CachedAsset& asset, const QList<qint64>& guideIds);
    void setMeta(const CacheSyncMeta& meta);
    /// Deletes every cached row.
    void clear();

private:
    CacheDatabase& m_db;
};

/// The counts of the outbound queue the home shows.
struct QueueSummary
{
    int waiting = 0;
    int rejected = 0;
    int awaitingConfirmation = 0;
};

/// The outbound queue as the screens and the drain see it.
class OutboundQueue
{
public:
    enum class State {
        pending,
        inFlight,
        uploaded,
        deadLettered,
        awaitingConfirmation
    };

    explicit OutboundQueue(QueueDatabase& database);

    /// Submissions in any state but uploaded.
    int pendingCount();
    QueueSummary uiSummary();
    /// A submission pending, in flight or awaiting confirmation, a pending sign-out update, or
    /// a pending or in-flight photo of a submission that is not dead-lettered.
    bool hasUnsentWork();
    /// Gives up every unsent submission with `sentence` (dead-lettered, not acknowledged).
    void abandonUnsent(const QString& sentence);

    /// Adds a submission in `state` (the pre-start screens queue through here).
    qint64 add(State state, qint64 ownerWebsiteUserId, const QString& ownerOrigin);
    void addPhoto(qint64 submissionId, State state);
    void addSignOut(qint64 submissionId, bool pending);

private:
    int count(const QString& sql);
    QueueDatabase& m_db;
};

} // namespace vantorel
