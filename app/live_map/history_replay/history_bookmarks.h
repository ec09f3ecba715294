#pragma once

#include "core/account_document.h"
#include "core/json.h"
#include "live_map/history_data/asset_history_record.h"
#include "live_map/sync/native_preference_entry.h"
#include "live_map/sync/native_preference_rules.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vantorel {

class NativePreferencesSync;

/// One instant marked on an asset's history, with a short name and an optional note.
/// Construction refuses a value that breaks a rule with LiveMapFormatError
/// "Invalid history bookmark.".
class HistoryBookmark
{
public:
    static constexpr int maxIdLength = 128;
    static constexpr int maxAssetLabelLength = 300;
    static constexpr int maxTitleLength = 120;
    static constexpr int maxNoteLength = 2000;

    /// `time` is in microseconds since the epoch (UTC); its year must be 1970 to 3000.
    HistoryBookmark(QString id, QString assetId, QString assetLabel, HistoryTimeUs time, QString title, QString note);

    /// Reads {"id", "asset_id", "asset_label", "time", "title", "note"} (other members ignored).
    static HistoryBookmark fromJson(const OrderedJson& json);
    /// The members in that order; "time" in UTC with milliseconds, microseconds only when set.
    OrderedJson toJson() const;

    const QString& id() const { return m_id; }
    const QString& assetId() const { return m_assetId; }
    const QString& assetLabel() const { return m_assetLabel; }
    HistoryTimeUs time() const { return m_time; }
    const QString& title() const { return m_title; }
    const QString& note() const { return m_note; }

    bool operator==(const HistoryBookmark&) const = default;

private:
    QString m_id;
    QString m_assetId;
    QString m_assetLabel;
    HistoryTimeUs m_time = 0;
    QString m_title;
    QString m_note;
};

/// A failure of the bookmarks store; the message is the sentence for the user.
class HistoryBookmarksStorageException : public std::runtime_error
{
public:
    explicit HistoryBookmarksStorageException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

namespace history_bookmarks {

/// The text rule of every bookmark field: at most `max` UTF-16 units, not blank unless
/// `empty`, and no control character other than tab, line feed and carriage return.
bool isText(QStringView text, int max, bool empty = false);
/// The asset's reference, else its name, else "Asset " and the id.
QString assetLabel(const QString& assetId, const QString& reference, const QString& name);
/// "own" without a client id, else "client:" and the SHA-256 hex digest of the id.
QString groupKey(const std::optional<QString>& clientId);
/// The bookmark's id towards the account sync: its own when it is a lower-case UUID, else the
/// version-5 UUID of the namespace, "|legacy-bookmark|", the client id (or null), "|", the
/// asset id, "|" and the id.
QString syncId(const QString& accountNamespace, const HistoryBookmark& bookmark,
               const std::optional<QString>& clientId);
/// "account" or "client:" and the client id, then ":", the asset id, ":" and `itemId`.
QString syncKey(const std::optional<QString>& clientId, const QString& assetId, const QString& itemId);
/// The bookmarks' synced kind ("bookmark", keyed by the asset's scope and the bookmark's
/// UUID), as the boot wiring registers it with the account sync.
NativePreferenceKind syncKind();
/// The synced item of a live bookmark: kind "bookmark", its key, revision "0" and the JSON form
/// with the sync id and "client_id".
NativePreferenceEntry syncItem(const QString& accountNamespace, const HistoryBookmark& bookmark,
                               const std::optional<QString>& clientId);

} // namespace history_bookmarks

/// Keeps each account's history bookmarks in "history_bookmarks" under the application-support
/// directory, grouped by the client a history was opened under, and, when the account has a
/// sync engine, as account-synced items of which the file is a mirror for each asset loaded.
/// It holds nothing in memory: every operation reads the file in its turn on the file's chain,
/// which all stores of the process share.
class HistoryBookmarksStore
{
public:
    static constexpr int maxPerGroup = 5000;

    using SupportDirectory = std::function<QString()>;
    /// The engine of an account namespace, or null when the account has none.
    using SyncFor = std::function<NativePreferencesSync*(const QString& accountNamespace)>;

    HistoryBookmarksStore(SupportDirectory supportDirectory, SyncFor syncFor = {});

    /// The bookmarks of the asset under the client, by time. With an engine the local ones are
    /// handed to it once (those its rules refuse stay in the file only), and the list is the
    /// engine's after a sync run, written back into the file.
    QCoro::Task<QList<HistoryBookmark>> load(QString accountNamespace, QString assetId,
                                             std::optional<QString> clientId);
    /// Adds the bookmark, or replaces the one with its id (moving it to the end of its group).
    QCoro::Task<> put(QString accountNamespace, HistoryBookmark bookmark, std::optional<QString> clientId);
    /// Removes the bookmark with that id; an id that is not there still goes to the engine as
    /// a deletion and the file is written.
    QCoro::Task<> remove(QString accountNamespace, QString bookmarkId, QString assetId,
                         std::optional<QString> clientId);

    /// The account's file; throws HistoryBookmarksStorageException for a namespace it refuses.
    QString filePath(const QString& accountNamespace) const;

private:
    AccountDocumentStore m_documents;
    SyncFor m_syncFor;
};

} // namespace vantorel
