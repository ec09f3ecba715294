#pragma once

#include "core/account_document.h"
#include "saved_tabs/saved_tabs_account.h"
#include "saved_tabs/saved_tabs_document.h"
#include "saved_tabs/saved_tabs_sync.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace vantorel {

/// A failure of the saved tabs store: one sentence for the user.
class SavedTabsStorageException : public std::runtime_error
{
public:
    explicit SavedTabsStorageException(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

/// The saved tab sets of each platform account, one file per account in "saved_tabs" under
/// the application-support directory, kept in step with the account's synchronised "tabset"
/// entries when an account sync serves the account. Reads and writes of one file run one after
/// another, across every store of the process.
///
/// Failures are SavedTabsStorageException sentences, the format errors of the document's
/// readers (WorkspaceFormatException) and the failures of the account sync.
class SavedTabsStore
{
public:
    using SupportDirectory = std::function<QString()>;
    /// The account's sync, or none when no sync serves it.
    using SyncFor = std::function<std::shared_ptr<SavedTabsSync>(const SavedTabsAccount&)>;

    /// The directory is asked for once, on first use.
    explicit SavedTabsStore(SupportDirectory supportDirectory, SyncFor syncFor = {});

    /// The account's document; the empty document when there is no file. With a sync, the
    /// file is first brought in step with the account's synchronised sets.
    QCoro::Task<SavedTabsDocument> load(SavedTabsAccount account);
    /// Validates (limits and page addresses) and stores the document; with a sync, the sets
    /// that changed are queued for it and a sync round starts.
    QCoro::Task<> save(SavedTabsAccount account, SavedTabsDocument document);

    /// The account's file.
    QString filePath(const SavedTabsAccount& account) const;

    /// Synchronised sets and tabs are keyed by lower-case UUIDs: any other id becomes the
    /// version-5 UUID of the account and the old id, the same on every device.
    static SavedTabsDocument withSyncIds(const SavedTabsDocument& document, const SavedTabsAccount& account);

private:
    static DocumentAccount documentAccount(const SavedTabsAccount& account);
    static void checkAddresses(const SavedTabsDocument& document, const QUrl& origin);
    static SavedTabsDocument readStored(const OrderedJson& payload, const SavedTabsAccount& account);
    static void checkSync(const std::shared_ptr<SavedTabsSync>& sync, const SavedTabsAccount& account);
    static AccountDocumentStore::WriteCheck syncCheck(std::shared_ptr<SavedTabsSync> sync, SavedTabsAccount account);
    static QCoro::Task<std::optional<OrderedJson>> saveStep(std::optional<OrderedJson> current,
                                                            SavedTabsAccount account, SavedTabsDocument next,
                                                            std::shared_ptr<SavedTabsSync> sync,
                                                            std::shared_ptr<bool> queued);
    std::shared_ptr<SavedTabsSync> syncFor(const SavedTabsAccount& account) const;

    SyncFor m_syncFor;
    AccountDocumentStore m_documents;
};

} // namespace vantorel
