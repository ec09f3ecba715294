/*
 * Answers preference exchanges from an in-memory item map. The callback from transport() passes
 * the upload gate and the down switch, then calls answer(), which applies the operations of an
 * upload and lets page() add the newer items to the reply. One revision counter numbers the writes
 * of devices and of storeFromElsewhere(), so a cursor is the revision up to which a device has
 * read. The callbacks keep a pointer to this object, which must outlive them.
 */
#include "fake_preference_platform.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vantorel::testing {

NativePreferencesSync::Transport FakePreferencePlatform::transport(const QString& device, qint64 websiteUserId)
{
    return [this, device, websiteUserId](QString cursor, std::optional<Json> operations) -> QCoro::Task<Json> {
        // Pulls pass without waiting. The local copy of the gate stays valid if the test replaces
        // or clears uploadGate during the wait.
        if (operations && uploadGate) {
            const OneShot<> gate = *uploadGate;
            ++waitingUploads;
            co_await gate;
            --waitingUploads;
        }
        // Tested after the gate, so a test can set the switch while an upload waits and have it
        // fail before anything is stored.
        if (down)
            throw std::runtime_error("the platform cannot be reached");
        co_return answer(device, websiteUserId, cursor.toLongLong(), operations);
    };
}

void FakePreferencePlatform::storeFromElsewhere(const std::string& kind, const std::string& key, const Json& value)
{
    const qint64 revision = ++m_revision;
    // A null value marks the item as deleted but keeps it in the map, so that later pulls can
    // carry the deletion.
    m_items[kind + "|" + key] = Item{Json{{"kind", kind},
                                          {"key", key},
                                          {"revision", std::to_string(revision)},
                                          {"deleted", value.is_null()},
                                          {"value", value}},
                                     revision, QStringLiteral("elsewhere")};
}

qint64 FakePreferencePlatform::revisionOf(const std::string& kind, const std::string& key) const
{
    const auto found = m_items.find(kind + "|" + key);
    return found == m_items.end() ? 0 : found->second.revision;
}

void FakePreferencePlatform::page(Json& reply, const QString& device, qint64 cursor) const
{
    std::vector<const Item*> newer;
    for (const auto& [identity, item] : m_items)
        if (item.revision > cursor)
            newer.push_back(&item);
    // The map is ordered by identity, but a cursor can only cut the list cleanly in revision
    // order.
    std::sort(newer.begin(), newer.end(), [](const Item* a, const Item* b) { return a->revision < b->revision; });
    Json entries = Json::array();
    qint64 reached = std::max(cursor, m_revision);
    bool more = false;
    int taken = 0;
    for (const Item* item : newer) {
        // With a page size of 2 and revisions 4, 6 and 9 above cursor 3, the reply stops at cursor
        // 6 with has_more set, and the next pull starts at 9.
        if (taken == pageSize) {
            more = true;
            break;
        }
        ++taken;
        // The cursor and the page count move on even for an item left out below, so a page may
        // hold fewer entries than pageSize, or none, and still have more to follow.
        reached = item->revision;
        if (!echo && item->writer == device)
            continue;
        entries.push_back(item->entry);
    }
    if (!more)
        reached = std::max(cursor, m_revision);
    reply["cursor"] = std::to_string(reached);
    reply["has_more"] = more;
    reply["entries"] = entries;
    reply["unavailable"] = Json::array();
}

Json FakePreferencePlatform::answer(const QString& device, qint64 websiteUserId, qint64 cursor,
                                    const std::optional<Json>& operations)
{
    Json reply{{"version", 1}, {"website_user_id", std::to_string(websiteUserId)}};
    // An empty operations array still counts as an upload; only an absent one is a pull.
    if (!operations) {
        ++pulls;
        page(reply, device, cursor);
        return reply;
    }
    ++uploads;
    batchSizes.push_back(int(operations->size()));
    Json acknowledged = Json::array();
    Json revisions = Json::object();
    Json conflicts = Json::array();
    for (const Json& op : *operations) {
        const std::string opId = op["op_id"];
        const std::string kind = op["kind"];
        const std::string key = op["key"];
        baseRevisions[key].push_back(op["base_revision"]);
        // This comes before the base revision check: the first run of the operation raised the
        // item's revision, so a repeat would otherwise be answered as a conflict.
        if (const auto seen = m_outcomes.find(opId); seen != m_outcomes.end()) {
            acknowledged.push_back(opId);
            revisions[opId] = seen->second;
            continue;
        }
        const std::string identity = kind + "|" + key;
        const auto current = m_items.find(identity);
        const qint64 currentRevision = current == m_items.end() ? 0 : current->second.revision;
        // An unknown item counts as revision 0. An operation based on 4 for an item at 5 stores
        // nothing and gets the current entry back. Conflicts are not kept in m_outcomes, so the
        // same op id is checked afresh next time.
        if (std::stoll(std::string(op["base_revision"])) != currentRevision) {
            const Json entry = current != m_items.end()
                ? current->second.entry
                : Json{{"kind", kind}, {"key", key}, {"revision", "0"}, {"deleted", true}, {"value", nullptr}};
            conflicts.push_back({{"op_id", opId}, {"entry", entry}});
            continue;
        }
        const qint64 revision = ++m_revision;
        m_items[identity] = Item{Json{{"kind", kind},
                                      {"key", key},
                                      {"revision", std::to_string(revision)},
                                      {"deleted", op["deleted"]},
                                      {"value", op["value"]}},
                                 revision, device};
        acknowledged.push_back(opId);
        revisions[opId] = std::to_string(revision);
        m_outcomes[opId] = std::to_string(revision);
    }
    // Built after the writes, so the page already takes this upload's own revisions into account.
    page(reply, device, cursor);
    reply["acknowledged_op_ids"] = acknowledged;
    reply["acknowledged_revisions"] = revisions;
    reply["conflicts"] = conflicts;
    reply["rejected"] = Json::array();
    return reply;
}

} // namespace vantorel::testing
