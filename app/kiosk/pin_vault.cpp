/*
 * Keeps PIN entries and attempt counters in one JSON document in the secure store and runs each
 * operation on it as a step of a shared chain. pinVaultContents and pinVaultText turn the document
 * into a struct and back. Methods that edit counters or times hand a change function to
 * pinVaultRewrite, which reads, edits and writes within one step; the others queue a step of their
 * own. No contents are cached between steps, so what counts is what the store holds when a step
 * runs.
 */
#include "kiosk/pin_vault.h"

#include "core/json.h"
#include "core/serial_chain.h"
#include "platform/secure_store.h"

#include <algorithm>
#include <functional>

namespace vantorel {

namespace {

// The static is local to the function, so all vaults in the process queue on the same object. With
// a chain per vault, two failures could both read a count of 3 and both write 4, losing one.
SerialChain& pinVaultChain()
{
    static SerialChain shared;
    return shared;
}

QString pinVaultKey()
{
    return QString::fromLatin1(PinVault::key);
}

/// The stored contents; a missing, empty or unreadable document reads as empty.
PinVaultContents pinVaultContents(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return {};
    // Contents are built in a local and returned only at the end, so a failure halfway gives an
    // empty result, not a half-filled one.
    try {
        const Json root = decodeJson(text->toUtf8());
        if (!root.is_object())
            return {};
        PinVaultContents contents;
        // A missing or null snapshot leaves the id unset, while one of another type discards the
        // whole document.
        if (const Json* snapshot = jsonMember(root, "snapshot"); snapshot && !snapshot->is_null()) {
            if (!snapshot->is_string())
                return {};
            contents.snapshotId = jsonString(*snapshot);
        }
        if (const Json* entries = jsonMember(root, "entries"); entries && !entries->is_null()) {
            if (!entries->is_array())
                return {};
            // An element that yields no entry is skipped and its neighbours are kept; only an
            // exception gives up the list.
            for (const Json& element : *entries) {
                if (std::optional<PinEntry> entry = PinEntry::fromJson(element))
                    contents.entries.append(std::move(*entry));
            }
        }
        contents.attempts = PinAttempts::fromJson(jsonMember(root, "attempts"));
        return contents;
    } catch (const JsonDecodeError&) {
        return {};
    } catch (const PinVaultUnreadable&) {
        return {};
    }
}

QString pinVaultText(const PinVaultContents& contents)
{
    OrderedJson entries = OrderedJson::array();
    for (const PinEntry& entry : contents.entries)
        entries.push_back(entry.toJson());
    OrderedJson root = OrderedJson::object();
    root["v"] = 1;
    // An unset id is written as an explicit null, which pinVaultContents reads back as unset.
    root["snapshot"] = contents.snapshotId ? OrderedJson(contents.snapshotId->toStdString()) : OrderedJson(nullptr);
    root["entries"] = std::move(entries);
    root["attempts"] = contents.attempts.toJson();
    return QString::fromUtf8(encodeJson(root));
}

/// One read-modify-write of the document on the vaults' chain: `change` edits the stored contents
/// and tells whether they are to be written. Answers the contents as they stand afterwards.
QCoro::Task<PinVaultContents> pinVaultRewrite(SecureStore& store, std::function<bool(PinVaultContents&)> change)
{
    auto rewrite = [&store, change = std::move(change)]() -> QCoro::Task<PinVaultContents> {
        auto reading = store.read(pinVaultKey());
        const std::optional<QString> stored = co_await reading;
        // Parsed inside the step, so `change` works on what the previous step left behind, not on
        // a copy read before waiting.
        PinVaultContents contents = pinVaultContents(stored);
        // `change` must leave the contents untouched when it returns false: they are answered
        // either way, and an unwritten edit would be reported as stored.
        if (change(contents)) {
            auto writing = store.write(pinVaultKey(), pinVaultText(contents));
            // Awaited before the step ends, so the next step on the chain cannot read the old
            // document.
            co_await writing;
        }
        co_return contents;
    };
    auto step = pinVaultChain().run(pinVaultKey(), std::move(rewrite));
    co_return co_await step;
}

} // namespace

PinVault::PinVault(SecureStore& store)
    : m_store(store)
{ }

QCoro::Task<bool> PinVault::filledFrom(std::optional<QString> snapshotId)
{
    // Without an id there is nothing to compare, and an unset stored id must not count as a match
    // for an unset request.
    if (!snapshotId)
        co_return false;
    auto step = pinVaultChain().run(pinVaultKey(), [this, id = *snapshotId]() -> QCoro::Task<bool> {
        auto reading = m_store.read(pinVaultKey());
        const std::optional<QString> stored = co_await reading;
        // A missing document or one erased by a wipe has no snapshot id, and an unset optional
        // equals no string, so the answer is false.
        co_return pinVaultContents(stored).snapshotId == id;
    });
    co_return co_await step;
}

// Queues its own step instead of using pinVaultRewrite because it can refuse before reading and
// answers whether it wrote. An empty `isCurrent` counts as no longer current.
QCoro::Task<bool> PinVault::replaceEntries(QList<PinEntry> entries, std::function<bool()> isCurrent,
                                           QString snapshotId)
{
    auto step = pinVaultChain().run(
        pinVaultKey(),
        [this, entries = std::move(entries), isCurrent = std::move(isCurrent),
         snapshotId = std::move(snapshotId)]() -> QCoro::Task<bool> {
            // Asked inside the chain, so an owner that moved on while waiting writes nothing.
            if (!isCurrent || !isCurrent())
                co_return false;
            auto reading = m_store.read(pinVaultKey());
            const std::optional<QString> stored = co_await reading;
            // The old document is read only to carry its attempts over; the id and the entries are
            // replaced whole.
            PinVaultContents contents = pinVaultContents(stored);
            contents.snapshotId = snapshotId;
            contents.entries = entries;
            // New entries lift the stop of a wiped vault; the counters and times stay.
            contents.attempts.wiped = false;
            auto writing = m_store.write(pinVaultKey(), pinVaultText(contents));
            co_await writing;
            co_return true;
        });
    co_return co_await step;
}

QCoro::Task<PinVaultContents> PinVault::read()
{
    auto step = pinVaultChain().run(pinVaultKey(), [this]() -> QCoro::Task<PinVaultContents> {
        auto reading = m_store.read(pinVaultKey());
        const std::optional<QString> stored = co_await reading;
        co_return pinVaultContents(stored);
    });
    co_return co_await step;
}

QCoro::Task<> PinVault::markReported(qint64 count)
{
    auto step = pinVaultRewrite(m_store, [count](PinVaultContents& contents) {
        // Subtracts the reported number instead of zeroing, so failures counted while the report
        // was under way stay: 7 unreported with 5 reported leaves 2. A count above the total stops
        // at 0, and a negative one changes nothing.
        const qint64 left = std::max<qint64>(0, contents.attempts.unreported - std::max<qint64>(0, count));
        if (left == contents.attempts.unreported)
            return false;
        contents.attempts.unreported = left;
        return true;
    });
    co_await step;
}

// Removal waits its turn too; otherwise a rewrite already past its read could write the document
// back after it was deleted.
QCoro::Task<> PinVault::clear()
{
    auto step = pinVaultChain().run(pinVaultKey(), [this]() -> QCoro::Task<> {
        auto removing = m_store.remove(pinVaultKey());
        co_await removing;
    });
    co_await step;
}

QCoro::Task<PinVaultContents> PinVault::settle(QDateTime now, std::chrono::microseconds shift)
{
    auto step = pinVaultRewrite(m_store, [now, shift](PinVaultContents& contents) {
        // Works on a copy, so the stored times are still there to compare with and stay as they
        // are when nothing moved.
        const PinAttempts settled = contents.attempts.settledAt(now, shift);
        if (settled.softSince == contents.attempts.softSince && settled.hardSince == contents.attempts.hardSince
            && settled.coolUntil == contents.attempts.coolUntil)
            return false;
        contents.attempts = settled;
        return true;
    });
    co_return co_await step;
}

QCoro::Task<> PinVault::recordSuccess()
{
    auto step = pinVaultRewrite(m_store, [](PinVaultContents& contents) {
        // The whole attempts value is compared, so a right PIN with nothing to clear costs no
        // write.
        const PinAttempts cleared = contents.attempts.succeeded();
        if (cleared == contents.attempts)
            return false;
        contents.attempts = cleared;
        return true;
    });
    co_await step;
}

QCoro::Task<PinAttempts> PinVault::recordFailure(QDateTime now, std::chrono::microseconds shift)
{
    // The rewrite answers once the write has finished: the count is on the device before the
    // keypad hears of it.
    auto step = pinVaultRewrite(m_store, [now, shift](PinVaultContents& contents) {
        // Times are settled before the failure is added, so the new failure is counted against
        // corrected windows.
        const PinAttempts next = contents.attempts.settledAt(now, shift).failed(now);
        // Must run before the assignment below, which would make both flags equal. Only the change
        // from not wiped to wiped erases; replaceEntries lowers the flag, so a later stop erases
        // again.
        if (next.wiped && !contents.attempts.wiped) {
            // The stop forgets every PIN hash in the same write that counts the failure.
            contents.snapshotId.reset();
            contents.entries.clear();
        }
        contents.attempts = next;
        return true;
    });
    const PinVaultContents written = co_await step;
    co_return written.attempts;
}

} // namespace vantorel
