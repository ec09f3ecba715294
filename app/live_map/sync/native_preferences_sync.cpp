/*
 * Keeps one account's map preferences in step between a local state file and a server reached
 * through a transport callback. Each step on the file goes through link(), which queues on a chain
 * per path, takes the document on a pool thread, runs an action and writes when the action asks.
 * refresh() lets one run at a time work on a path; the run pulls pages, then uploads batches, and
 * applyReply() merges each reply. Local changes are checked and queued by takeChanges(), which
 * leaves sending to a later refresh(). The coroutines share ownership of the Core, so they can
 * outlive the QObject, and they poll the flag that dispose() sets.
 */
#include "live_map/sync/native_preferences_sync.h"

#include "config.h"
#include "core/account_document.h"
#include "core/debug_log.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "core/pool_task.h"
#include "core/serial_chain.h"
#include "core/uuid.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_state.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <atomic>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantorel {

namespace rules = native_preference_rules;

namespace {

const QString closedMessage = QStringLiteral("Map sync account is closed.");
const QString unavailableMessage = QStringLiteral("Account sync is unavailable. Saved local changes will retry.");
const QString conflictMessage = QStringLiteral("Another device changed a saved item. Its latest version was kept.");

// Inside a run the exception ends in runOnce(), which turns it into the unavailable status; from
// takeChanges(), entries() and the constructor it reaches the caller.
[[noreturn]] void failSync(const char* message)
{
    throw NativePreferencesFormatError(QString::fromUtf8(message));
}

// Every engine of the process shares these: one chain of links and one run per state file.
// Never destroyed: a run still waiting when the app quits must not outlive its chain.
SerialChain& diskTails()
{
    static SerialChain* const chain = new SerialChain;
    return *chain;
}

// Shared by the refresh() that does the work and those that wait for it; `done` is set once, after
// the run has left networkTails().
struct Run
{
    OneShot<> done;
};

// The map has no lock, so refresh() must be called and resumed on one thread.
QHash<QString, std::shared_ptr<Run>>& networkTails()
{
    static auto* const runs = new QHash<QString, std::shared_ptr<Run>>;
    return *runs;
}

// The threads that read, check and write state files. Jobs still running when the
// application object goes are waited for, so none outlives the code it runs.
QThreadPool& statePool()
{
    // The post routine is registered on first use. When it runs the static is already set, so the
    // inner statePool() call returns this same pool.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        qAddPostRoutine([] { statePool().waitForDone(); });
        return made;
    }();
    return *pool;
}

// Plain numbers copied out on the worker thread, so a status can be published without holding the
// document.
struct Counts
{
    int pending = 0;
    qint64 conflicts = 0;
};

Counts countsOf(const NativePreferencesDocument& document)
{
    return {int(document.outbox.size()), document.conflicts};
}

// What accept() needs after the merge: whether another page waits, and the items that were
// skipped, by identity with the reason for the log.
struct Accepted
{
    bool hasMore = false;
    QHash<QString, QString> unusable;
};

// A refusal is returned and not thrown, so link() still hands the unchanged document back with
// keep(). `any` false without a refusal means there was nothing to do, such as a legacy import
// whose items are all known.
struct Queued
{
    bool any = false;
    Counts counts;
    // Why nothing was queued; the document is then as it was.
    std::optional<QString> refusal;
};

// A store of the item unless a newer revision is already there.
void storeUnlessNewer(NativePreferencesDocument& document, NativePreferenceEntry entry)
{
    const QString identity = entry.identity();
    // Revisions are compared by value, because as text "10" sorts before "9". An equal revision
    // replaces the stored item; with 7 stored, an incoming 7 is written and a 6 is ignored.
    if (const NativePreferenceEntry* stored = document.entries.find(identity);
        stored && *rules::revisionValue(stored->revision) > *rules::revisionValue(entry.revision))
        return;
    document.entries.insert(identity, std::move(entry));
}

// Merges one parsed reply: items first, then the outcomes of the sent operations, then the outbox
// and the cursor. It may throw half-way through its changes; that is harmless only because link()
// then neither writes the document nor keeps it.
Accepted applyReply(NativePreferencesDocument& document, const NativePreferencesReply& reply,
                    const QList<OrderedJson>& sent)
{
    // An equal cursor passes here, since a reply need not bring anything new; it is an error only
    // together with hasMore, which is checked at the end.
    if (*rules::revisionValue(reply.cursor) < *rules::revisionValue(document.cursor))
        failSync("Map sync cursor moved backwards.");

    for (const NativePreferenceEntry& entry : reply.entries) {
        // An item the server delivers can be used again, so its mark goes even when the stored
        // revision is newer and stays.
        document.unavailable.remove(entry.identity());
        storeUnlessNewer(document, entry);
    }

    // Identities the account lost with this reply. They are also marked as imported, so a later
    // legacy import does not bring them back, and their queued operations are discarded below.
    QSet<QString> dropped;
    for (const QString& identity : reply.unavailable) {
        document.unavailable.insert(identity);
        document.entries.remove(identity);
        document.imported.insert(identity);
        dropped.insert(identity);
    }

    // Identities whose outcome the reply has decided against the local edit. The outbox loop tests
    // the identity and not just the operation id, so later edits queued on top of the losing one
    // go with it.
    QSet<QString> settled;
    for (auto it = reply.conflicts.cbegin(); it != reply.conflicts.cend(); ++it) {
        // The winning version is stored without comparing revisions, unlike the ordinary entries
        // above.
        document.entries.insert(it->identity(), *it);
        settled.insert(it->identity());
        ++document.conflicts;
    }

    // Holds pointers into `sent`, which must stay unchanged while the map is used. Ids in
    // `rejected` and `revisions` must belong to `sent`: value() gives a null pointer for any other
    // id, and the loops below dereference it.
    QHash<QString, const OrderedJson*> sentById;
    for (const OrderedJson& operation : sent)
        sentById.insert(*jsonString(operation["op_id"]), &operation);
    for (const QString& id : reply.rejected) {
        const OrderedJson& operation = *sentById.value(id);
        const QString identity = *jsonString(operation["kind"]) + u'|' + *jsonString(operation["key"]);
        settled.insert(identity);
        // A rejected item is treated like an unavailable one: hidden from itemsOf() and skipped by
        // legacy imports.
        document.entries.remove(identity);
        document.unavailable.insert(identity);
        document.imported.insert(identity);
    }

    // An acknowledged write is the account's item now, whether or not the reply echoes it.
    for (auto it = reply.revisions.cbegin(); it != reply.revisions.cend(); ++it) {
        const OrderedJson& operation = *sentById.value(it.key());
        NativePreferenceEntry entry;
        entry.kind = *jsonString(operation["kind"]);
        entry.key = *jsonString(operation["key"]);
        // A conflict, rejection or loss in the same reply outweighs the acknowledgement; storing
        // the sent value here would undo it.
        if (settled.contains(entry.identity()) || dropped.contains(entry.identity()))
            continue;
        entry.revision = it.value();
        entry.deleted = operation["deleted"].get<bool>();
        if (!entry.deleted)
            entry.value = operation["value"];
        // The reply may already have delivered a later version. If the write was acknowledged as
        // revision 12 and the entries held 14, then 14 stays.
        storeUnlessNewer(document, std::move(entry));
    }

    QList<NativePreferencesPending> kept;
    kept.reserve(document.outbox.size());
    for (NativePreferencesPending& pending : document.outbox) {
        const QString id = pending.opId();
        const QString identity = pending.itemKey();
        // Operations that the reply does not mention stay queued with their `sent` mark, and
        // takeBatch() offers them again under the same id.
        if (reply.acknowledged.contains(id) || reply.conflicts.contains(id) || settled.contains(identity)
            || dropped.contains(identity))
            continue;
        // The operation this one waited for is done, so it moves on top of the new revision. With
        // A sent on revision 5 and B queued after A, acknowledging A as 6 gives B the base 6 and
        // clears `after`, which lets takeBatch() pick it.
        if (pending.after && reply.acknowledged.contains(*pending.after)) {
            const auto revision = reply.revisions.constFind(*pending.after);
            // takeBatch() passes over operations that still have `after`, so a dependent marked as
            // sent contradicts the queue's own rule.
            if (pending.sent || revision == reply.revisions.cend())
                failSync("Invalid dependent map edit.");
            pending.setBaseRevision(*revision);
            pending.after.reset();
        }
        kept.append(std::move(pending));
    }
    document.outbox = std::move(kept);

    // Must be worked out before the cursor is overwritten on the next line.
    const bool unchanged = *rules::revisionValue(reply.cursor) == *rules::revisionValue(document.cursor);
    document.cursor = reply.cursor;
    // Without this check pullWhile() would ask for the same page again and again.
    if (reply.hasMore && unchanged)
        failSync("Map sync page did not advance.");
    return {reply.hasMore, reply.unusable};
}

} // namespace

QString nativePreferencesStateName(NativePreferencesSyncState state)
{
    switch (state) {
    case NativePreferencesSyncState::local:
        return QStringLiteral("local");
    case NativePreferencesSyncState::syncing:
        return QStringLiteral("syncing");
    case NativePreferencesSyncState::synced:
        return QStringLiteral("synced");
    case NativePreferencesSyncState::pending:
        return QStringLiteral("pending");
    case NativePreferencesSyncState::unavailable:
        return QStringLiteral("unavailable");
    }
    // Reached only by a value outside the cases above. Leaving out a default lets the compiler
    // warn when a state is added without a name.
    return {};
}

// The state behind the QObject. The coroutines are static and take the shared pointer by value, so
// their frames keep the Core alive across every suspension, even once the QObject is gone.
struct NativePreferencesSync::Core
{
    DocumentAccount account;
    NativePreferenceRules rules;
    Transport transport;
    SupportDirectory supportDirectory;
    NativePreferencesStatus status;
    // Held by its own shared pointer so pool jobs can watch it without owning the Core, and atomic
    // because they read it from other threads.
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
    // Cleared when the QObject goes; publish() then still updates the status but emits nothing.
    QPointer<NativePreferencesSync> owner;

    bool isClosed() const { return closed->load(); }

    NativePreferencesStateFile stateFile() const
    {
        // The directory callback is asked anew for each step, on the coroutine's side and not in
        // the pool job; without a callback the directory is an empty string.
        return NativePreferencesStateFile(account, rules, supportDirectory ? supportDirectory() : QString());
    }

    void publish(NativePreferencesSyncState state, Counts counts, std::optional<QString> message)
    {
        // After dispose() the status stays at its last published value.
        if (isClosed())
            return;
        status = NativePreferencesStatus{state, counts.pending, counts.conflicts, std::move(message)};
        if (owner)
            emit owner->statusChanged();
    }

    void publishUnavailable()
    {
        // Repeats the last known counts, because the failure may be that the document itself could
        // not be read.
        publish(NativePreferencesSyncState::unavailable, {status.pending, status.conflicts}, unavailableMessage);
    }

    /// One link of the file's chain: read, `action`, write when it asks, all on a worker thread.
    template <typename Result, typename Action>
    static QCoro::Task<Result> link(std::shared_ptr<Core> core, Action action)
    {
        const NativePreferencesStateFile file = core->stateFile();
        const std::shared_ptr<std::atomic<bool>> closed = core->closed;
        // The job works on copies of the file description, the flag and the action. Actions must
        // follow suit and capture values, not the Core, whose status changes on the calling side.
        auto step = diskTails().run(file.path(), [file, closed, action]() -> QCoro::Task<Result> {
            QFuture<Result> work = onPool<Result>(statePool(), [file, closed, action]() {
                // An action that fails may have changed the document half-way: it is not kept.
                NativePreferencesDocument document = file.take();
                // Stays false for actions that only look, so reading counts, cursor or items never
                // rewrites the file.
                bool write = false;
                Result result = action(document, write);
                if (write) {
                    // Done on the document itself before the write, so the encoded texts are still
                    // there for the next step once keep() has taken it back.
                    document.encodeOperations();
                    file.write(document, [closed] { return !closed->load(); });
                }
                // Comes after the write, so that a failed write also skips it. take() has moved
                // the document out by then, so the next step decodes the file again and sees the
                // last state that was really saved.
                file.keep(std::move(document));
                return result;
            });
            co_return co_await work;
        });
        co_return co_await step;
    }

    // One request to the server: a cursor without operations asks for a page, with operations it
    // uploads them.
    static QCoro::Task<Json> exchange(std::shared_ptr<Core> core, QString cursor, std::optional<Json> operations)
    {
        // A closed engine's platform client may be gone already.
        if (core->isClosed())
            throw NativePreferencesStateError(closedMessage);
        auto call = core->transport(std::move(cursor), std::move(operations));
        co_return co_await call;
    }

    // Parses and merges a reply on the worker thread; true when another page should be fetched.
    // `sent` must be the batch that was uploaded, or empty for a plain pull.
    static QCoro::Task<bool> accept(std::shared_ptr<Core> core, Json reply, QList<OrderedJson> sent)
    {
        const qint64 userId = core->account.websiteUserId();
        const NativePreferenceRules rules = core->rules;
        const std::shared_ptr<std::atomic<bool>> closed = core->closed;
        auto step = link<Accepted>(
            core,
            [reply = std::move(reply), sent, userId, rules, closed](NativePreferencesDocument& document, bool& write) {
                const NativePreferencesReply parsed =
                    NativePreferencesReply::parse(OrderedJson(reply), userId, sent, rules);
                // dispose() may have come while the reply was being parsed. Nothing is merged or
                // written then, and the empty result has hasMore false, which ends the pull loop.
                if (closed->load())
                    return Accepted{};
                Accepted accepted = applyReply(document, parsed, sent);
                write = true;
                return accepted;
            });
        const Accepted accepted = co_await step;
        // Such items do not fail the page. The log gets only the part of the identity before "|",
        // the kind, and not the item's key.
        for (auto it = accepted.unusable.cbegin(); it != accepted.unusable.cend(); ++it)
            vnLog(logtag::sync,
                  QStringLiteral("skipped a synced item that breaks its kind's rules (%1): %2")
                      .arg(it.key().section(u'|', 0, 0), it.value()));
        co_return accepted.hasMore && !core->isClosed();
    }

    // Read from the document before each request instead of being carried along: accept() moves
    // it, and so may another engine working on the same file.
    static QCoro::Task<QString> cursorOf(std::shared_ptr<Core> core)
    {
        auto step = link<QString>(core, [](NativePreferencesDocument& document, bool&) { return document.cursor; });
        co_return co_await step;
    }

    // Fetches pages until the server has no more or the engine closes. It ends because
    // applyReply() throws when a page promises more without moving the cursor.
    static QCoro::Task<> pullWhile(std::shared_ptr<Core> core, bool more)
    {
        while (more && !core->isClosed()) {
            const QString cursor = co_await cursorOf(core);
            Json reply = co_await exchange(core, cursor, std::nullopt);
            more = co_await accept(core, std::move(reply), {});
        }
    }

    // Picks operations from the front of the queue that wait for no other, within the limits on
    // count and size. Those marked as sent are taken too: they are still queued because no reply
    // has settled them.
    static QList<OrderedJson> takeBatch(NativePreferencesDocument& document, bool& write)
    {
        QList<OrderedJson> batch;
        // The total starts at 512 and grows by each text plus one byte: operations of 300 and 200
        // bytes bring it to 512 + 301 + 201 = 1014.
        qint64 size = 512;
        for (NativePreferencesPending& pending : document.outbox) {
            if (pending.after)
                continue;
            if (batch.size() == maxOperationsPerUpload)
                break;
            size += pending.encodeOperation().size() + 1;
            if (size > maxUploadBytes)
                break;
            // link() saves this mark before the upload starts. From then on queueAll() no longer
            // replaces the operation but queues a newer edit behind it, so an id that may have
            // reached the server keeps its content.
            pending.sent = true;
            batch.append(pending.operation());
        }
        write = !batch.isEmpty();
        return batch;
    }

    // One run; false when it failed (the status then says so).
    static QCoro::Task<bool> runOnce(std::shared_ptr<Core> core)
    {
        try {
            const Counts start = co_await link<Counts>(
                core, [](NativePreferencesDocument& document, bool&) { return countsOf(document); });
            core->publish(NativePreferencesSyncState::syncing, start, std::nullopt);
            // Pulling first uploads against the newest cursor and stored revisions.
            co_await pullWhile(core, true);
            // The bound stops a queue that keeps refilling from holding the run forever; what is
            // left shows up as pending in the final status.
            for (int upload = 0; upload < maxUploadsPerRun && !core->isClosed(); ++upload) {
                const QList<OrderedJson> batch = co_await link<QList<OrderedJson>>(core, &Core::takeBatch);
                if (batch.isEmpty())
                    break;
                const QString cursor = co_await cursorOf(core);
                Json operations = Json::array();
                for (const OrderedJson& operation : batch)
                    operations.push_back(Json(operation));
                Json reply = co_await exchange(core, cursor, std::move(operations));
                const bool more = co_await accept(core, std::move(reply), batch);
                // An uploaded batch's reply may itself be the first of several pages; they are
                // fetched before the next batch is chosen.
                co_await pullWhile(core, more);
            }
            const Counts end = co_await link<Counts>(
                core, [](NativePreferencesDocument& document, bool&) { return countsOf(document); });
            // `conflicts` is the document's running total and not the count of this run, so the
            // message also accompanies later runs.
            core->publish(end.pending > 0 ? NativePreferencesSyncState::pending : NativePreferencesSyncState::synced,
                          end, end.conflicts >= 1 ? std::optional<QString>(conflictMessage) : std::nullopt);
            co_return true;
        } catch (const std::exception& error) {
            vnLog(logtag::sync, QStringLiteral("a sync run failed: %1").arg(QString::fromUtf8(error.what())));
        } catch (...) {
            vnLog(logtag::sync, QStringLiteral("a sync run failed"));
        }
        // Both handlers end here, since a coroutine cannot suspend inside a catch block and needs
        // nothing else from it. When the failure is just the engine having been closed, publish()
        // ignores the call.
        core->publishUnavailable();
        co_return false;
    }

    // Starts a run for the state file, or waits for the one already going. Failures end up in the
    // status and are not thrown to the caller.
    static QCoro::Task<> refresh(std::shared_ptr<Core> core)
    {
        if (core->isClosed())
            co_return;
        QString path;
        try {
            // Asking for the path calls the directory callback, which may throw.
            path = core->stateFile().path();
        } catch (...) {
            core->publishUnavailable();
            co_return;
        }
        QHash<QString, std::shared_ptr<Run>>& runs = networkTails();
        // The run may belong to another engine with the same file; it publishes to the status of
        // the engine that started it.
        if (const std::shared_ptr<Run> running = runs.value(path)) {
            const OneShot<> done = running->done;
            co_await done;
            co_return;
        }
        const auto run = std::make_shared<Run>();
        // No suspension lies between the look-up and this line, so two callers on the thread
        // cannot both start a run.
        runs.insert(path, run);
        bool again = true;
        while (again) {
            const bool succeeded = co_await runOnce(core);
            again = false;
            // A change queued while the run was uploading still waits: send it now.
            if (succeeded && !core->isClosed()) {
                // Looks for operations that were never part of an upload. Counting sent ones as
                // well would loop without end against a server that leaves them unanswered.
                auto unsent = link<bool>(core, [](NativePreferencesDocument& document, bool&) {
                    for (const NativePreferencesPending& pending : std::as_const(document.outbox))
                        if (!pending.sent)
                            return true;
                    return false;
                });
                try {
                    again = co_await unsent;
                } catch (...) {
                    core->publishUnavailable();
                }
            }
        }
        // Removed before `done` is set, so a waiter that calls refresh() as soon as it resumes
        // starts a new run and does not join this finished one.
        if (runs.value(path) == run)
            runs.remove(path);
        run->done.set();
    }

    // Builds the JSON in which an operation is queued and uploaded. An item that is not deleted
    // must have a value, as it is dereferenced; a deletion carries null.
    static OrderedJson operationOf(const QString& opId, const NativePreferenceEntry& item, const QString& baseRevision)
    {
        return OrderedJson{{"op_id", opId.toStdString()},   {"kind", item.kind.toStdString()},
                           {"key", item.key.toStdString()}, {"base_revision", baseRevision.toStdString()},
                           {"deleted", item.deleted},       {"value", item.deleted ? OrderedJson() : *item.value}};
    }

    // The id follows from account, kind, key and value, so importing the same item again gives the
    // same operation id, where uuidV4() would give a new one each time.
    static QString legacyOpId(const QString& accountNamespace, const NativePreferenceEntry& item)
    {
        return uuidV5Url(accountNamespace + QStringLiteral("|legacy|") + item.kind + u'|' + item.key + u'|'
                         + canonicalHash(Json(*item.value)));
    }

    // A text member of a validated operation, without decoding it.
    static const std::string& textOf(const OrderedJson& operation, const char* member)
    {
        // The reference points into `operation` and lasts only as long as that stays unchanged;
        // get_ref() throws if the member is not text.
        return operation[member].get_ref<const std::string&>();
    }

    // The position of the last queued operation of each item's identity that has one.
    static QHash<QString, qsizetype> lastOperations(const QList<NativePreferencesPending>& outbox,
                                                    const QList<NativePreferenceEntry>& items)
    {
        // The wanted identities are turned into UTF-8 once, so the scan compares the queue's raw
        // text and need not build a QString for each queued operation.
        std::unordered_map<std::string, QString> wanted;
        for (const NativePreferenceEntry& item : items)
            wanted.emplace(item.identity().toStdString(), item.identity());
        QHash<QString, qsizetype> last;
        std::string identity;
        // Goes from oldest to newest, so insert() overwrites earlier hits and leaves the last
        // position.
        for (qsizetype i = 0; i < outbox.size(); ++i) {
            identity.assign(textOf(outbox[i].operation(), "kind"));
            identity += '|';
            identity += textOf(outbox[i].operation(), "key");
            if (const auto found = wanted.find(identity); found != wanted.end())
                last.insert(found->second, i);
        }
        return last;
    }

    // Every item is checked before the document changes, so a refused list leaves it as read.
    static Queued queueAll(NativePreferencesDocument& document, const QList<NativePreferenceEntry>& items, bool legacy,
                           const QString& accountNamespace)
    {
        // One new operation, ready to append, with the outbox position of the unsent one it takes
        // over, if any.
        struct Planned
        {
            QString identity;
            NativePreferencesPending pending;
            std::optional<qsizetype> replaces;
        };
        const QHash<QString, qsizetype> last = lastOperations(document.outbox, items);
        // Identities do not repeat within the list, so no item depends on another's plan.
        std::vector<Planned> plan;
        // The length the queue will have once the plan is carried out. With 3 queued and one of
        // them replaced, it goes 3, 2, 3.
        qsizetype live = document.outbox.size();
        for (const NativePreferenceEntry& item : items) {
            const QString identity = item.identity();
            // A legacy import only fills gaps: anything already imported, stored, lost or queued
            // wins over the old value.
            if (legacy
                && (document.imported.contains(identity) || document.entries.contains(identity)
                    || document.unavailable.contains(identity) || last.contains(identity)))
                continue;
            if (live >= maxLocalItems)
                return {false, countsOf(document), QStringLiteral("Too many pending map changes.")};
            const NativePreferenceEntry* stored = document.entries.find(identity);
            // "0" is the base of an item with no stored revision.
            QString base = stored ? stored->revision : QStringLiteral("0");
            Planned planned{identity, {}, std::nullopt};
            if (const auto previous = last.constFind(identity); previous != last.constEnd()) {
                const NativePreferencesPending& earlier = document.outbox[*previous];
                // A sent operation must stay as it is, so the new one waits for it. An unsent one
                // is replaced, and its base and dependency are inherited: with A sent and B
                // waiting for A, a new C takes B's place and also waits for A.
                if (earlier.sent) {
                    planned.pending.after = earlier.opId();
                } else {
                    base = *jsonString(earlier.operation()["base_revision"]);
                    planned.pending.after = earlier.after;
                    planned.replaces = *previous;
                    --live;
                }
            }
            planned.pending.setOperation(
                operationOf(legacy ? legacyOpId(accountNamespace, item) : uuidV4(), item, base));
            // The text made for measuring is kept in the operation, so the upload and the file
            // write use it again.
            if (planned.pending.encodeOperation().size() > maxOperationBytes)
                return {false, countsOf(document), QStringLiteral("This saved map preference is too large to sync.")};
            plan.push_back(std::move(planned));
            ++live;
        }
        if (plan.empty())
            return {false, countsOf(document), std::nullopt};

        // From here on operations are moved out of the document, so every refusal has to happen
        // above.
        std::vector<bool> replaced(size_t(document.outbox.size()), false);
        for (const Planned& planned : plan)
            if (planned.replaces)
                replaced[size_t(*planned.replaces)] = true;
        QList<NativePreferencesPending> outbox;
        outbox.reserve(live);
        for (qsizetype i = 0; i < document.outbox.size(); ++i)
            if (!replaced[size_t(i)])
                outbox.append(std::move(document.outbox[i]));
        // Replacements join the end, not the old position, which keeps each of them behind the
        // operation it waits for.
        for (Planned& planned : plan) {
            if (legacy)
                document.imported.insert(planned.identity);
            // A new local edit makes the item visible again in itemsOf() until the server decides
            // otherwise.
            document.unavailable.remove(planned.identity);
            outbox.append(std::move(planned.pending));
        }
        document.outbox = std::move(outbox);
        return {true, countsOf(document), std::nullopt};
    }

    // Checks a list of local items and queues it as a whole; one bad item refuses all. The checks
    // that need no document run first, before any file access.
    static QCoro::Task<> takeChanges(std::shared_ptr<Core> core, QList<NativePreferenceEntry> items, bool legacy)
    {
        if (core->isClosed())
            throw NativePreferencesStateError(closedMessage);
        if (items.size() > maxLocalItems)
            failSync("Too many legacy map preferences.");
        QSet<QString> seen;
        for (const NativePreferenceEntry& item : std::as_const(items)) {
            // Called for its check alone; the result is not used.
            rules::identity(*core->rules.kinds, item.kind, item.key);
            if (seen.contains(item.identity()))
                failSync("Duplicate local map change.");
            seen.insert(item.identity());
            if (legacy && item.deleted)
                failSync("Legacy imports cannot contain deletions.");
            rules::validateValue(core->rules, item.kind, item.key, item.deleted, item.value ? &*item.value : nullptr);
        }
        const std::shared_ptr<std::atomic<bool>> closed = core->closed;
        const QString accountNamespace = core->account.accountNamespace();
        auto step = link<Queued>(core,
                                 [items = std::move(items), legacy, closed,
                                  accountNamespace](NativePreferencesDocument& document, bool& write) {
                                     // The engine may have been closed while this link waited its
                                     // turn. Throwing before queueAll() leaves the file untouched.
                                     if (closed->load())
                                         throw NativePreferencesStateError(closedMessage);
                                     const Queued queued = queueAll(document, items, legacy, accountNamespace);
                                     write = queued.any;
                                     return queued;
                                 });
        const Queued queued = co_await step;
        // Thrown only now, after link() has kept the document, so a refused list does not cost a
        // new read of the file.
        if (queued.refusal)
            throw NativePreferencesFormatError(*queued.refusal);
        // Announces the queued work and clears any earlier message; uploading it takes a
        // refresh().
        if (queued.any)
            core->publish(NativePreferencesSyncState::pending, queued.counts, std::nullopt);
    }

    // The items of one kind as the user should see them: stored ones with queued edits laid over
    // them, then those that exist only in the queue. With a, b and c stored, and an edit of a, a
    // deletion of b and a new d queued, the result is the edited a, c, d.
    static QList<NativePreferenceEntry> itemsOf(const NativePreferencesDocument& document, const QString& kind)
    {
        // The last queued operation of each key of the kind, and the keys in the order they
        // were first queued; operations of other kinds are passed over without decoding them.
        const std::string kindText = kind.toStdString();
        // The pointers refer to the document's outbox, which must not change while they are in
        // use.
        QHash<QString, const NativePreferencesPending*> overlay;
        overlay.reserve(document.outbox.size());
        QStringList queuedKeys;
        for (const NativePreferencesPending& pending : document.outbox) {
            if (textOf(pending.operation(), "kind") != kindText)
                continue;
            const QString key = jsonQString(textOf(pending.operation(), "key"));
            if (!overlay.contains(key))
                queuedKeys.append(key);
            overlay.insert(key, &pending);
        }
        const auto fromOperation = [&kind](const NativePreferencesPending& pending, const QString& key) {
            NativePreferenceEntry entry;
            entry.kind = kind;
            entry.key = key;
            entry.revision = jsonQString(textOf(pending.operation(), "base_revision"));
            entry.deleted = pending.operation()["deleted"].get<bool>();
            if (!entry.deleted)
                entry.value = pending.operation()["value"];
            return entry;
        };
        QList<NativePreferenceEntry> result;
        result.reserve(document.entries.size() + overlay.size());
        const bool anyUnavailable = document.unavailable.size() > 0;
        // Hides deletions and items the account cannot use. The flag saves building an identity
        // for each item when nothing is unavailable.
        const auto keep = [&](NativePreferenceEntry entry) {
            if (!entry.deleted && !(anyUnavailable && document.unavailable.contains(entry.identity())))
                result.append(std::move(entry));
        };
        document.entries.forEach([&](const QString&, const NativePreferenceEntry& stored) {
            if (stored.kind != kind)
                return;
            const auto found = overlay.find(stored.key);
            if (found == overlay.end()) {
                keep(stored);
                return;
            }
            // Laid over the stored item in its place; not appended again below.
            keep(fromOperation(**found, stored.key));
            // Erased even when keep() hid the item, so the loop below finds no operation for this
            // key and does not list it a second time.
            overlay.erase(found);
        });
        for (const QString& key : std::as_const(queuedKeys))
            if (const NativePreferencesPending* pending = overlay.value(key))
                keep(fromOperation(*pending, key));
        return result;
    }

    static QCoro::Task<QList<NativePreferenceEntry>> entries(std::shared_ptr<Core> core, QString kind)
    {
        // A closed engine answers with an empty list, while an unknown kind throws.
        if (core->isClosed())
            co_return {};
        if (!core->rules.kinds->find(kind))
            failSync("Invalid map preference kind.");
        auto step = link<QList<NativePreferenceEntry>>(
            core, [kind](NativePreferencesDocument& document, bool&) { return itemsOf(document, kind); });
        QList<NativePreferenceEntry> items = co_await step;
        // Checked again because dispose() may have come during the wait; the items read are then
        // withheld.
        if (core->isClosed())
            co_return {};
        co_return items;
    }
};

NativePreferencesSync::NativePreferencesSync(const QUrl& origin, std::shared_ptr<const NativePreferenceKinds> kinds,
                                             Transport transport, qint64 websiteUserId,
                                             SupportDirectory supportDirectory, QObject* parent)
    : QObject(parent)
{
    // Refuses an origin without a host or with user information in it, and user ids below 1,
    // before any state exists.
    if (!VantorelConfig::isAllowedPlatformOrigin(origin) || origin.host().isEmpty() || !origin.userInfo().isEmpty()
        || websiteUserId < 1)
        failSync("Invalid map sync account.");
    if (!kinds)
        throw std::invalid_argument("the account sync needs its kinds");
    const QString serialised = serialisedOrigin(origin);
    // Account and rules both use the serialised origin, not the URL as given. The members not
    // listed keep their default initialisers, including the fresh closed flag.
    m_core = std::make_shared<Core>(Core{DocumentAccount(serialised, websiteUserId),
                                         NativePreferenceRules{QUrl(serialised), std::move(kinds)},
                                         std::move(transport),
                                         std::move(supportDirectory),
                                         {}});
    m_core->owner = this;
}

NativePreferencesSync::~NativePreferencesSync()
{
    // Only stops the signals. Coroutines still under way hold the Core and go on until they finish
    // or see the closed flag.
    m_core->owner = nullptr;
}

const NativePreferenceRules& NativePreferencesSync::rules() const
{
    return m_core->rules;
}

QString NativePreferencesSync::origin() const
{
    return m_core->account.origin();
}

qint64 NativePreferencesSync::websiteUserId() const
{
    return m_core->account.websiteUserId();
}

QString NativePreferencesSync::accountNamespace() const
{
    return m_core->account.accountNamespace();
}

bool NativePreferencesSync::isDisposed() const
{
    return m_core->isClosed();
}

const NativePreferencesStatus& NativePreferencesSync::status() const
{
    // A reference to the live value, which the next publish() overwrites; copy it to compare
    // states.
    return m_core->status;
}

QCoro::Task<> NativePreferencesSync::refresh()
{
    return Core::refresh(m_core);
}

QCoro::Task<> NativePreferencesSync::applyChanges(QList<NativePreferenceEntry> changes)
{
    return Core::takeChanges(m_core, std::move(changes), false);
}

QCoro::Task<> NativePreferencesSync::importLegacyBatch(QList<NativePreferenceEntry> items)
{
    return Core::takeChanges(m_core, std::move(items), true);
}

QCoro::Task<QList<NativePreferenceEntry>> NativePreferencesSync::entries(QString kind)
{
    return Core::entries(m_core, std::move(kind));
}

void NativePreferencesSync::dispose()
{
    // exchange() returns the earlier value, so a second call does nothing and disposed() is
    // emitted once. Work under way is not cancelled: it stops at its next look at the flag, which
    // file.write() also consults before replacing the file.
    if (m_core->closed->exchange(true))
        return;
    emit disposed();
}

} // namespace vantorel
