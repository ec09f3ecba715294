#include "saved_tabs/saved_tabs_store.h"

#include "config.h"
#include "desktop/workspace_format_exception.h"

namespace vantorel {

namespace {

SerialChain& chain()
{
    static SerialChain shared;
    return shared;
}

const QString unreadable = QStringLiteral("Your saved tabs file could not be read. The existing file has been kept.");

[[noreturn]] void rethrowStorage(const AccountDocumentError& error)
{
    switch (error.kind()) {
    case AccountDocumentError::Kind::Unreadable:
        throw SavedTabsAccountException(unreadable);
    case AccountDocumentError::Kind::ReadFailed:
        throw SavedTabsAccountException(QStringLiteral("Your saved tabs could not be read."));
    case AccountDocumentError::Kind::TooLarge:
        throw SavedTabsAccountException(QStringLiteral("The saved tabs file is too large."));
    case AccountDocumentError::Kind::WriteFailed:
        break;
    }
    throw SavedTabsAccountException(QStringLiteral("Your saved tabs could not be saved."));
}

Json plain(const OrderedJson& payload)
{
    return Json::parse(payload.dump());
}

OrderedJson ordered(const Json& value)
{
    return OrderedJson::parse(value.dump());
}

} // namespace

SavedTabsStore::SavedTabsStore(SupportDirectory supportDirectory)
    : m_documents(AccountDocumentKind::savedTabs(), chain(), std::move(supportDirectory))
{ }

DocumentAccount SavedTabsStore::documentAccount(const SavedTabsAccount& account)
{
    const QUrl& origin = account.origin;
    if (account.websiteUserId < 1 || !VantorelConfig::isAllowedPlatformOrigin(origin) || origin.host().isEmpty()
        || !origin.userInfo().isEmpty())
        throw SavedTabsAccountException(QStringLiteral("Invalid saved tabs account."));
    return DocumentAccount::fromAddress(origin, account.websiteUserId);
}

QString SavedTabsStore::filePath(const SavedTabsAccount& account) const
{
    return m_documents.filePath(documentAccount(account));
}

void SavedTabsStore::checkAddresses(const SavedTabsDocument& document, const QUrl& origin)
{
    for (const SavedTabSet& set : document.sets)
        for (const SavedTabEntry& tab : set.tabs)
            if (!savedTabUrlIsAllowed(tab.url, origin))
                throw WorkspaceFormatException("This page cannot be saved as a tab.");
}

QCoro::Task<SavedTabsDocument> SavedTabsStore::load(SavedTabsAccount account)
{
    const DocumentAccount owner = documentAccount(account);
    std::optional<OrderedJson> payload;
    try {
        auto read = m_documents.read(owner);
        payload = co_await read;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
    if (!payload)
        co_return SavedTabsDocument{};
    try {
        SavedTabsDocument document = SavedTabsDocument::fromJson(plain(*payload));
        checkAddresses(document, account.origin);
        co_return document;
    } catch (const WorkspaceFormatException&) {
        // A file this reader refuses is kept as it is for a later version to read.
        throw SavedTabsAccountException(unreadable);
    } catch (const std::invalid_argument&) {
        throw SavedTabsAccountException(unreadable);
    }
}

QCoro::Task<> SavedTabsStore::save(SavedTabsAccount account, SavedTabsDocument document)
{
    // The round trip applies every limit of the readers to what is written.
    const SavedTabsDocument checked = SavedTabsDocument::fromJson(document.toJson());
    checkAddresses(checked, account.origin);
    const DocumentAccount owner = documentAccount(account);
    try {
        auto write = m_documents.write(owner, ordered(checked.toJson()));
        co_await write;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
}

} // namespace vantorel
