#pragma once

#include "core/json.h"
#include "live_map/sync/native_preference_entry.h"
#include "live_map/sync/native_preference_rules.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

enum class NativePreferencesSyncState {
    /// Nothing learned yet.
    local,
    syncing,
    /// The last run ended with an empty outbox.
    synced,
    /// Changes wait in the outbox.
    pending,
    /// The last run or the state file failed.
    unavailable,
};

/// The engine's state as the indicator and the workspace show it.
struct NativePreferencesStatus
{
    NativePreferencesSyncState state = NativePreferencesSyncState::local;
    /// Operations in the outbox, sent or not.
    int pending = 0;
    /// Conflicts settled for the server since the state file was made; it only grows.
    qint64 conflicts = 0;
    std::optional<QString> message;

    bool operator==(const NativePreferencesStatus&) const = default;
};

/// "local", "syncing", "synced", "pending" or "unavailable".
QString nativePreferencesStateName(NativePreferencesSyncState state);

/// Keeps one account's synced items (of the kinds registered with it: favourites, bookmarks,
/// saved map views and tab sets) in step with the platform: stores hand it their changes, it queues them in its state file, uploads them in
/// batches, pulls what changed elsewhere page by page and lets the server win conflicts.
///
/// Every operation on the state file is one link of a process-wide chain per file; on a worker
/// thread a link takes the file's document (decoded afresh only when the file changed since
/// the last link), changes it and writes it back. One sync run per file is in flight at a
/// time; later refresh() calls join it.
class NativePreferencesSync : public QObject
{
    Q_OBJECT

public:
    /// The exchange: a pull without operations, an upload with them; the reply object or a
    /// failure.
    using Transport = std::function<QCoro::Task<Json>(QString cursor, std::optional<Json> operations)>;
    using SupportDirectory = std::function<QString()>;

    static constexpr int maxLocalItems = 20000;
    static constexpr int maxUploadsPerRun = 1000;
    static constexpr int maxOperationsPerUpload = 100;
    static constexpr qint64 maxUploadBytes = 2359296;
    static constexpr qint64 maxOperationBytes = 2097152;

    /// Throws NativePreferencesFormatError "Invalid map sync account." unless `origin` is an
    /// allowed platform origin with a host and no user info and the user id is above 0. `kinds`
    /// are the synced kinds with their rules, as the app registered them.
    NativePreferencesSync(const QUrl& origin, std::shared_ptr<const NativePreferenceKinds> kinds, Transport transport,
                          qint64 websiteUserId, SupportDirectory supportDirectory, QObject* parent = nullptr);
    ~NativePreferencesSync() override;

    /// Scheme, host and port (when not the default) of the account's platform.
    QString origin() const;
    /// What its items are checked against: the account's origin and the registered kinds.
    const NativePreferenceRules& rules() const;
    qint64 websiteUserId() const;
    /// The origin, "|" and the decimal user id.
    QString accountNamespace() const;
    bool isDisposed() const;
    const NativePreferencesStatus& status() const;

    /// Runs a sync run, or joins the one in flight for the same state file. A failure shows as
    /// the unavailable state, never to the caller; after dispose() it does nothing.
    QCoro::Task<> refresh();
    /// Queues local changes (the revision is ignored; no value means a deletion). Refuses the
    /// whole list when one item breaks a rule.
    QCoro::Task<> applyChanges(QList<NativePreferenceEntry> changes);
    /// Queues items that existed before sync, each at most once in the life of the state file
    /// and never when the server already knows it; deletions are refused.
    QCoro::Task<> importLegacyBatch(QList<NativePreferenceEntry> items);
    /// The account's items of one kind: the server's with the queued changes laid over them,
    /// without deletions and unavailable items. Empty after dispose().
    QCoro::Task<QList<NativePreferenceEntry>> entries(QString kind);
    /// Closes the engine: no further publications, changes or writes.
    void dispose();

signals:
    void statusChanged();
    /// Once, from the first dispose(): whoever shows this engine lets it go.
    void disposed();

private:
    // Runs and links hold the core, not the engine, so an engine destroyed mid-run is safe.
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace vantorel
