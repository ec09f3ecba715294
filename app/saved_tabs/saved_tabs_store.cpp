/*
 * Keeps an account's tab sets in that account's JSON file and, when a sync serves the account,
 * merges the two. Loading reads the file, exchanges sets with the sync, then merges inside an
 * update of the file; saving validates the document, then compares it with the file inside such an
 * update, queues the differences and writes. Both paths turn the account into a file owner through
 * documentAccount, pass what the file held through readStored and translate file errors with
 * rethrowStorage. Because the account can change while a coroutine waits, checkSync is repeated
 * along the way and again before writing.
 */
#include "saved_tabs/saved_tabs_store.h"

#include "config.h"
#include "core/uuid.h"
#include "desktop/workspace_format_exception.h"

#include <QHash>
#include <QSet>

namespace vantorel {

namespace {

SerialChain& chain()
{
    // Function-local, so it exists as soon as the first store's constructor asks for it; later
    // stores get the same chain.
    static SerialChain shared;
    return shared;
}

const QString unreadable = QStringLiteral("Your saved tabs file could not be read. The existing file has been kept.");
const QString accountChanged = QStringLiteral("Your saved tabs account changed. Open saved tabs again.");

[[noreturn]] void rethrowStorage(const AccountDocumentError& error)
{
    switch (error.kind()) {
    case AccountDocumentError::Kind::Unreadable:
        throw SavedTabsStorageException(unreadable);
    case AccountDocumentError::Kind::ReadFailed:
        throw SavedTabsStorageException(QStringLiteral("Your saved tabs could not be read."));
    case AccountDocumentError::Kind::TooLarge:
        throw SavedTabsStorageException(QStringLiteral("The saved tabs file is too large."));
    case AccountDocumentError::Kind::WriteFailed:
        break;
    }
    throw SavedTabsStorageException(QStringLiteral("Your saved tabs could not be saved."));
}

Json plain(const OrderedJson& payload)
{
    return Json::parse(payload.dump());
}

OrderedJson ordered(const Json& value)
{
    return OrderedJson::parse(value.dump());
}

bool isSyncId(const QString& id)
{
    return isUuidText(id) && id == id.toLower();
}

/// Per set id, the changes that make `before` into `after`: changed and new sets, and
/// deletions of the sets `after` lacks. The order of sets is the device's own.
QList<SavedTabsSync::Entry> changesOf(const SavedTabsDocument& before, const SavedTabsDocument& after)
{
    // Sets are compared by their dumped JSON. With A and B before, and an edited B and a new C
    // after, the result is B, C, then a deletion of A; a pure reordering gives an empty list.
    QHash<QString, std::string> previous;
    for (const SavedTabSet& set : before.sets)
        previous.insert(set.id, set.toJson().dump());
    QList<SavedTabsSync::Entry> changes;
    QSet<QString> kept;
    for (const SavedTabSet& set : after.sets) {
        kept.insert(set.id);
        Json value = set.toJson();
        const auto found = previous.constFind(set.id);
        if (found == previous.constEnd() || *found != value.dump())
            changes.append({set.id, false, std::move(value)});
    }
    for (const SavedTabSet& set : before.sets)
        if (!kept.contains(set.id))
            changes.append({set.id, true, std::nullopt});
    return changes;
}

} // namespace

SavedTabsStore::SavedTabsStore(SupportDirectory supportDirectory, SyncFor syncFor)
    : m_syncFor(std::move(syncFor))
    , m_documents(AccountDocumentKind::savedTabs(), chain(),
                  [ask = std::move(supportDirectory), known = std::make_shared<std::optional<QString>>()] {
                      // The shared holder lets copies of this callable see one cached answer. An
                      // empty path counts as an answer too, while a throwing ask leaves nothing
                      // cached and is tried again on the next call.
                      if (!*known)
                          *known = ask();
                      return **known;
                  })
{ }

DocumentAccount SavedTabsStore::documentAccount(const SavedTabsAccount& account)
{
    const QUrl& origin = account.origin;
    // Ids start at 1, and an origin carrying a user name or password is refused before a file
    // owner is made from it. filePath, load and save all get their owner here.
    if (account.websiteUserId < 1 || !VantorelConfig::isAllowedPlatformOrigin(origin) || origin.host().isEmpty()
        || !origin.userInfo().isEmpty())
        throw SavedTabsStorageException(QStringLiteral("Invalid saved tabs account."));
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

SavedTabsDocument SavedTabsStore::readStored(const OrderedJson& payload, const SavedTabsAccount& account)
{
    // Callers use an empty document for a missing file, so reaching this point means content
    // exists. A refused format and a refused address end in the same sentence, and inside load's
    // merge or saveStep the throw comes before new content is returned.
    try {
        SavedTabsDocument document = SavedTabsDocument::fromJson(plain(payload));
        checkAddresses(document, account.origin);
        return document;
    } catch (const WorkspaceFormatException&) {
        // A file this reader refuses is kept as it is for a later version to read.
        throw SavedTabsStorageException(unreadable);
    } catch (const std::invalid_argument&) {
        throw SavedTabsStorageException(unreadable);
    }
}

SavedTabsDocument SavedTabsStore::withSyncIds(const SavedTabsDocument& document, const SavedTabsAccount& account)
{
    const QString owner = account.accountNamespace();
    SavedTabsDocument result = document;
    QHash<QString, QString> setIds;
    for (SavedTabSet& set : result.sets) {
        const QString oldSetId = set.id;
        if (!isSyncId(oldSetId))
            set.id = uuidV5Url(owner + QStringLiteral("|legacy-tabset|") + oldSetId);
        setIds.insert(oldSetId, set.id);
        QHash<QString, QString> tabIds;
        for (SavedTabEntry& tab : set.tabs) {
            const QString oldTabId = tab.id;
            // The old set id is part of the hashed name: tab 1 in sets work and home hashes work|1
            // and home|1 after the owner prefix, and so gets two different UUIDs.
            if (!isSyncId(oldTabId))
                tab.id = uuidV5Url(owner + QStringLiteral("|legacy-tab|") + oldSetId + u'|' + oldTabId);
            tabIds.insert(oldTabId, tab.id);
        }
        // The selection follows the renamed ids; one that matches no tab of this set keeps its old
        // text through the default value.
        if (set.selectedTabId)
            set.selectedTabId = tabIds.value(*set.selectedTabId, *set.selectedTabId);
    }
    if (result.startupSetId)
        result.startupSetId = setIds.value(*result.startupSetId, *result.startupSetId);
    return result;
}

void SavedTabsStore::checkSync(const std::shared_ptr<SavedTabsSync>& sync, const SavedTabsAccount& account)
{
    if (!sync || sync->isClosed() || sync->accountNamespace() != account.accountNamespace())
        throw SavedTabsStorageException(accountChanged);
}

AccountDocumentStore::WriteCheck SavedTabsStore::syncCheck(std::shared_ptr<SavedTabsSync> sync,
                                                           SavedTabsAccount account)
{
    if (!sync)
        return {};
    // Before the encoding and again just before the rename, so a sign-out or an account switch
    // in between never leaves one account's sets in another's file.
    return [sync = std::move(sync), account = std::move(account)](DocumentWriteStage stage) {
        if (stage == DocumentWriteStage::BeforeEncoding || stage == DocumentWriteStage::BeforeRename)
            checkSync(sync, account);
    };
}

std::shared_ptr<SavedTabsSync> SavedTabsStore::syncFor(const SavedTabsAccount& account) const
{
    // A null sync means the account is stored in the file alone. A closed sync or one of another
    // account throws instead, so it is not mistaken for that case.
    std::shared_ptr<SavedTabsSync> sync = m_syncFor ? m_syncFor(account) : nullptr;
    if (sync)
        checkSync(sync, account);
    return sync;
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
    const SavedTabsDocument file = payload ? readStored(*payload, account) : SavedTabsDocument{};
    const std::shared_ptr<SavedTabsSync> sync = syncFor(account);
    if (!sync)
        co_return file;

    // The talk with the sync runs outside the file's chain; only the merge runs inside it, so
    // a save that lands meanwhile is read again there.
    const SavedTabsDocument local = withSyncIds(file, account);
    // Sets from the file are offered before the round and before the entries are read; a file
    // without sets skips the import.
    if (!local.sets.isEmpty()) {
        QList<SavedTabsSync::Entry> legacy;
        for (const SavedTabSet& set : local.sets)
            legacy.append({set.id, false, set.toJson()});
        auto import = sync->importLegacyBatch(std::move(legacy));
        co_await import;
    }
    auto round = sync->refresh();
    co_await round;
    checkSync(sync, account);
    auto read = sync->entries();
    const QList<SavedTabsSync::Entry> entries = co_await read;
    QList<std::pair<QString, SavedTabSet>> synced;
    for (const SavedTabsSync::Entry& entry : entries)
        if (!entry.deleted && entry.value)
            synced.append({entry.key, SavedTabSet::fromJson(*entry.value)});

    auto merge = [account, sync, synced](const std::optional<OrderedJson>& current) -> std::optional<OrderedJson> {
        checkSync(sync, account);
        const SavedTabsDocument again =
            withSyncIds(current ? readStored(*current, account) : SavedTabsDocument{}, account);
        // The file supplies the order and the sync supplies the content. With B, A, X in the file
        // and A, B, C synced, the result is B, A, C in the synced versions; X is dropped because
        // the sync does not list it.
        QHash<QString, SavedTabSet> byKey;
        for (const auto& [key, set] : synced)
            byKey.insert(key, set);
        SavedTabsDocument merged;
        QSet<QString> placed;
        // The device's order first; sets made elsewhere follow in the sync's order.
        for (const SavedTabSet& set : again.sets)
            if (const auto found = byKey.constFind(set.id); found != byKey.constEnd()) {
                merged.sets.append(*found);
                placed.insert(set.id);
            }
        for (const auto& [key, set] : synced)
            if (!placed.contains(key)) {
                merged.sets.append(set);
                placed.insert(key);
            }
        // The start-up choice comes from the file and survives only if its set did; in the example
        // above, X as start-up set would leave none.
        if (again.startupSetId && merged.set(*again.startupSetId))
            merged.startupSetId = again.startupSetId;
        checkAddresses(merged, account.origin);
        // Nothing the reader would refuse is written: a merge over the limits fails the load.
        return ordered(SavedTabsDocument::fromJson(merged.toJson()).toJson());
    };
    std::optional<OrderedJson> stored;
    try {
        auto update = m_documents.update(owner, merge, syncCheck(sync, account));
        stored = co_await update;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
    co_return stored ? SavedTabsDocument::fromJson(plain(*stored)) : SavedTabsDocument{};
}

// Runs as the update's callback with the file's current content. Parameters are taken by value
// because the lambda's own copy of the content is gone once it has returned the task, while this
// coroutine may still be suspended.
QCoro::Task<std::optional<OrderedJson>> SavedTabsStore::saveStep(std::optional<OrderedJson> current,
                                                                 SavedTabsAccount account, SavedTabsDocument next,
                                                                 std::shared_ptr<SavedTabsSync> sync,
                                                                 std::shared_ptr<bool> queued)
{
    // A file that cannot be read fails the save and stays as it is.
    const SavedTabsDocument stored = current ? readStored(*current, account) : SavedTabsDocument{};
    if (sync) {
        checkSync(sync, account);
        // Stored ids are converted first, as those of next were in save; otherwise a set stored
        // under an old id would appear as one deletion and one new set.
        QList<SavedTabsSync::Entry> changes = changesOf(withSyncIds(stored, account), next);
        if (!changes.isEmpty()) {
            // The sync takes the changes before the content is returned for writing, so a failure
            // here ends the step with nothing to write and the flag still false.
            auto apply = sync->applyChanges(std::move(changes));
            co_await apply;
            *queued = true;
        }
    }
    co_return ordered(next.toJson());
}

QCoro::Task<> SavedTabsStore::save(SavedTabsAccount account, SavedTabsDocument document)
{
    // The round trip applies every limit of the readers to what is written.
    SavedTabsDocument checked = SavedTabsDocument::fromJson(document.toJson());
    checkAddresses(checked, account.origin);
    const std::shared_ptr<SavedTabsSync> sync = syncFor(account);
    if (sync)
        checked = SavedTabsDocument::fromJson(withSyncIds(checked, account).toJson());
    const DocumentAccount owner = documentAccount(account);
    // Shared so saveStep can report back across the update; it stays false without a sync or
    // without changes.
    const auto queued = std::make_shared<bool>(false);
    try {
        // Checked before the update, so a document refused here queues nothing for the sync.
        m_documents.checkFits(owner, ordered(checked.toJson()));
        auto update = m_documents.updateAsync(
            owner,
            [account, checked, sync, queued](std::optional<OrderedJson> current) {
                return saveStep(std::move(current), account, checked, sync, queued);
            },
            syncCheck(sync, account));
        co_await update;
    } catch (const AccountDocumentError& error) {
        rethrowStorage(error);
    }
    if (*queued) {
        // The round is started without co_await, so save finishes without waiting for it.
        auto round = sync->refresh();
        Q_UNUSED(round)
    }
}

} // namespace vantorel
