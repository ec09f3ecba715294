#pragma once

#include "core/account_document.h"
#include "saved_tabs/saved_tabs_account.h"
#include "saved_tabs/saved_tabs_document.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace vantorel {

/// The saved tab sets of each platform account, one file per account in "saved_tabs" under
/// the application-support directory. Failures are SavedTabsAccountException sentences (and
/// the format errors of the document's readers). Reads and writes of one file run one after
/// another, across every store of the process.
///
/// Keeping the sets in step with the account's synchronised "tabset" entries belongs to the
/// account sync; until it serves an account, the file is the only copy.
class SavedTabsStore
{
public:
    using SupportDirectory = std::function<QString()>;

    explicit SavedTabsStore(SupportDirectory supportDirectory);

    /// The account's document; the empty document when there is no file.
    QCoro::Task<SavedTabsDocument> load(SavedTabsAccount account);
    /// Validates (limits and page addresses) and stores the document.
    QCoro::Task<> save(SavedTabsAccount account, SavedTabsDocument document);

    /// The account's file.
    QString filePath(const SavedTabsAccount& account) const;

private:
    static DocumentAccount documentAccount(const SavedTabsAccount& account);
    static void checkAddresses(const SavedTabsDocument& document, const QUrl& origin);

    AccountDocumentStore m_documents;
};

} // namespace vantorel
