/*
 * Keeps gauge layouts in four tiers (one user on one asset, one user, one asset, one client) and
 * works out which layout a user sees on an asset. Three tiers hold complete layouts, while the
 * user-and-asset tier holds a delta that is laid over the best complete one each time document()
 * runs. save() checks neither rights nor shape, so mayWrite() and invalidLayout() have to pass
 * first: resolving reads members such as "order" and "hidden" without testing that they exist.
 */
#include "sim/gauge_layouts.h"

#include <set>

namespace vantorel::sim {
namespace {

using nlohmann::json;

// The error texts below repeat the first two limits as plain numbers, so change both together.
constexpr std::size_t maxPins = 200;
constexpr std::size_t maxHidden = 500;
constexpr std::size_t maxKeyLength = 200;

// The length is counted in UTF-8 bytes, so a key with accented letters reaches the limit sooner.
bool isKey(const json& value)
{
    return value.is_string() && !value.get<std::string>().empty() && value.get<std::string>().size() <= maxKeyLength;
}

// A JSON value that is not a string compares unequal to all three, so no type test is needed
// first.
bool isSizeCode(const json& value)
{
    return value == "sm" || value == "md" || value == "lg";
}

// Returns the reason for refusal, or nothing when the list is valid. Each presence test must come
// before the lookup it guards, because indexing a const object by a missing key is undefined.
std::optional<QString> invalidPins(const json& order)
{
    if (!order.is_array() || order.size() > maxPins)
        return QStringLiteral("order must list at most 200 pins.");
    std::set<std::string> keys;
    for (const json& pin : order) {
        if (!pin.is_object() || !pin.contains("k") || !isKey(pin["k"]) || !pin.contains("s") || !isSizeCode(pin["s"]))
            return QStringLiteral("Each pin needs a gauge key \"k\" and a size \"s\" of sm, md or lg.");
        if (!keys.insert(pin["k"].get<std::string>()).second)
            return QStringLiteral("A gauge is pinned twice.");
    }
    return std::nullopt;
}

std::optional<QString> invalidKeys(const json& keys)
{
    if (!keys.is_array() || keys.size() > maxHidden)
        return QStringLiteral("Hidden gauges must be a list of at most 500 keys.");
    for (const json& key : keys)
        if (!isKey(key))
            return QStringLiteral("Hidden gauges must be gauge keys.");
    return std::nullopt;
}

// The pointer leads into the hash itself, so it holds only until that hash is next changed.
const json* tierOf(const QHash<int, json>& tiers, int id)
{
    const auto it = tiers.constFind(id);
    return it == tiers.constEnd() ? nullptr : &*it;
}

json emptyLayout()
{
    return {{"v", 1}, {"order", json::array()}, {"hidden", json::array()}};
}

bool contains(const json& list, const json& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

/// A user's own per-asset delta laid over the layout it was measured against.
json applyDelta(const json& delta, const json& baseline)
{
    // An order in the delta replaces the baseline's order whole; without one, pins added to the
    // baseline later still appear.
    json order = delta.contains("order") ? delta["order"] : baseline["order"];
    // Resizes single pins and keeps their places: with a:sm and b:md pinned, a size of b:lg
    // changes only b. Sizes for gauges that are not pinned have no effect.
    if (delta.contains("size"))
        for (json& pin : order)
            if (const auto size = delta["size"].find(pin["k"].get<std::string>()); size != delta["size"].end())
                pin["s"] = *size;
    // With x and y hidden below, removing x and adding z gives y, z. Additions come last, so a key
    // in both lists ends up hidden.
    json hidden = json::array();
    // Needs a name because removed is a reference and must have something to refer to when the
    // delta has no such list.
    const json none = json::array();
    const json& removed = delta.contains("hide_remove") ? delta["hide_remove"] : none;
    for (const json& key : baseline["hidden"])
        if (!contains(removed, key))
            hidden.push_back(key);
    if (delta.contains("hide_add"))
        for (const json& key : delta["hide_add"])
            if (!contains(hidden, key))
                hidden.push_back(key);
    // Pinning wins over hiding: if y is in the final order, it drops out of the hidden list,
    // whichever tier hid it.
    json kept = json::array();
    for (const json& key : hidden) {
        const bool pinned = std::any_of(order.begin(), order.end(), [&](const json& pin) { return pin["k"] == key; });
        if (!pinned)
            kept.push_back(key);
    }
    return {{"v", 1}, {"order", order}, {"hidden", kept}};
}

} // namespace

std::optional<GaugeLayoutStore::Scope> GaugeLayoutStore::parseScope(const std::string& text)
{
    if (text == "user_asset")
        return Scope::UserAsset;
    if (text == "user")
        return Scope::User;
    if (text == "shared_asset")
        return Scope::SharedAsset;
    if (text == "client")
        return Scope::Client;
    return std::nullopt;
}

// Personal tiers are open to every account; the two tiers that others see need superuser rights or
// the matching permission.
bool GaugeLayoutStore::mayWrite(const Account& account, Scope scope)
{
    switch (scope) {
    case Scope::UserAsset:
    case Scope::User:
        return true;
    case Scope::SharedAsset:
        return account.isSuperuser || account.canWriteSharedGauges;
    case Scope::Client:
        return account.isSuperuser || account.canWriteClientGauges;
    }
    return false;
}

// Returns nothing when the layout is acceptable. Complete tiers must carry both lists, while for a
// delta every member but the version is optional, so {"v":1} is valid and changes nothing.
std::optional<QString> GaugeLayoutStore::invalidLayout(Scope scope, const json& layout)
{
    if (!layout.is_object() || !layout.contains("v") || layout["v"] != 1)
        return QStringLiteral("layout must be an object of version 1.");
    if (scope != Scope::UserAsset) {
        if (!layout.contains("order") || !layout.contains("hidden"))
            return QStringLiteral("layout needs \"order\" and \"hidden\".");
        if (auto why = invalidPins(layout["order"]))
            return why;
        return invalidKeys(layout["hidden"]);
    }
    if (layout.contains("order"))
        if (auto why = invalidPins(layout["order"]))
            return why;
    if (layout.contains("size")) {
        if (!layout["size"].is_object() || layout["size"].size() > maxPins)
            return QStringLiteral("size must map gauge keys to sm, md or lg.");
        for (const auto& [key, size] : layout["size"].items())
            if (key.empty() || key.size() > maxKeyLength || !isSizeCode(size))
                return QStringLiteral("size must map gauge keys to sm, md or lg.");
    }
    for (const char* member : {"hide_add", "hide_remove"})
        if (layout.contains(member))
            if (auto why = invalidKeys(layout[member]))
                return why;
    return std::nullopt;
}

json GaugeLayoutStore::document(const Account& account, int assetId, int clientId, const QString& clientName) const
{
    // A null pointer means that the tier has no entry; the choice of baseline and the reported
    // tiers both rely on that.
    const json* personal = tierOf(m_user, account.websiteUserId);
    const json* shared = tierOf(m_sharedAsset, assetId);
    const json* client = tierOf(m_client, clientId);
    const auto own = m_userAsset.constFind({account.websiteUserId, assetId});

    // The user's default, then the asset's shared layout, then the client's default.
    const json* baseline = personal ? personal : shared ? shared : client;
    const char* baselineSource = personal ? "user" : shared ? "shared_asset" : client ? "client" : "default";
    // The delta is laid over the baseline in force now, so saving or resetting a lower tier can
    // change what its owner sees. If only the client has a layout, a delta with just sizes keeps
    // the client's order.
    json resolved = own != m_userAsset.constEnd() ? applyDelta(*own, baseline ? *baseline : emptyLayout())
        : baseline ? *baseline
                                                  : emptyLayout();
    // resolved is a copy, so the source label never gets into a stored layout.
    resolved["source"] = own != m_userAsset.constEnd() ? "user_asset" : baselineSource;

    // Empty tiers are sent as null, which keeps them distinct from a saved layout with no pins.
    const auto tier = [](const json* layout) { return layout ? *layout : json(nullptr); };
    return {{"resolved", resolved},
            {"tiers",
             {{"user_asset", own != m_userAsset.constEnd() ? *own : json(nullptr)},
              {"personal_default", tier(personal)},
              {"shared_asset", tier(shared)},
              {"client_default", tier(client)}}},
            {"can_write_shared", mayWrite(account, Scope::SharedAsset)},
            {"can_write_client", mayWrite(account, Scope::Client)},
            {"client_name", clientName.toStdString()}};
}

// Replaces any earlier layout under the same key. Only the ids that belong to the scope are used:
// a client layout ignores userId and assetId.
void GaugeLayoutStore::save(Scope scope, int userId, int assetId, int clientId, json layout)
{
    switch (scope) {
    case Scope::UserAsset:
        m_userAsset.insert({userId, assetId}, std::move(layout));
        break;
    case Scope::User:
        m_user.insert(userId, std::move(layout));
        break;
    case Scope::SharedAsset:
        m_sharedAsset.insert(assetId, std::move(layout));
        break;
    case Scope::Client:
        m_client.insert(clientId, std::move(layout));
        break;
    }
}

// Removing an entry that does not exist does nothing. Afterwards document() falls back to the next
// tier that has a layout, or to the empty default.
void GaugeLayoutStore::reset(Scope scope, int userId, int assetId, int clientId)
{
    switch (scope) {
    case Scope::UserAsset:
        m_userAsset.remove({userId, assetId});
        break;
    case Scope::User:
        m_user.remove(userId);
        break;
    case Scope::SharedAsset:
        m_sharedAsset.remove(assetId);
        break;
    case Scope::Client:
        m_client.remove(clientId);
        break;
    }
}

} // namespace vantorel::sim
