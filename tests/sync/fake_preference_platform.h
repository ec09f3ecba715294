#pragma once

#include "core/json.h"
#include "core/one_shot.h"
#include "live_map/sync/native_preferences_sync.h"

#include <QString>

#include <map>
#include <optional>
#include <string>

namespace vantorel::testing {

/// The platform's side of the preference exchange, in memory: revisions, conflicts by base
/// revision, paging, repeated op ids answered as the first time, and switches for the cases
/// the engine must survive. Replies are built from the rules the platform keeps, not from what
/// the engine expects.
class FakePreferencePlatform
{
public:
    /// Items a client wrote are left out of its own pulls when false.
    bool echo = true;
    int pageSize = 500;
    /// While set and unsettled, uploads wait for it before they are answered.
    std::optional<OneShot<>> uploadGate;
    /// Every exchange fails while set.
    bool down = false;
    int uploads = 0;
    /// Uploads that arrived and wait at the gate.
    int waitingUploads = 0;
    int pulls = 0;
    /// Operation counts of each upload, in order.
    std::vector<int> batchSizes;
    /// Base revisions of the uploaded operations, by key.
    std::map<std::string, std::vector<std::string>> baseRevisions;

    /// An exchange callback for one device of the account.
    NativePreferencesSync::Transport transport(const QString& device, qint64 websiteUserId = 7);

    /// Stores an item as if another device wrote it, without checking its value.
    void storeFromElsewhere(const std::string& kind, const std::string& key, const Json& value);
    /// The revision the platform holds for an item (0 without one).
    qint64 revisionOf(const std::string& kind, const std::string& key) const;
    std::size_t itemCount() const { return m_items.size(); }

private:
    struct Item
    {
        Json entry;
        qint64 revision = 0;
        QString writer;
    };

    Json answer(const QString& device, qint64 websiteUserId, qint64 cursor, const std::optional<Json>& operations);
    void page(Json& reply, const QString& device, qint64 cursor) const;

    std::map<std::string, Item> m_items;
    std::map<std::string, Json> m_outcomes;
    qint64 m_revision = 0;
};

} // namespace vantorel::testing
