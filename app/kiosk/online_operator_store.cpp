/*
 * Keeps the online operators as one JSON array under a single key of the secure store. replace
 * writes the whole array, and forAsset reads and decodes it afresh on each call, keeps the entries
 * for one asset and sorts them. A list that cannot be read or decoded counts as empty, while a
 * wrongly typed name or PIN length throws.
 */
#include "kiosk/online_operator_store.h"

#include "core/json.h"
#include "kiosk/pin_identifier.h"
#include "platform/application_secure_store.h"
#include "platform/secure_store.h"

#include <exception>
#include <optional>

namespace vantorel {

namespace {

/// One stored element as an entry; none for an element that is skipped.
std::optional<PinEntry> onlineOperatorEntry(const Json& element)
{
    // An element that is no object, or has no readable id or no asset array, is skipped alone and
    // the rest of the list still counts.
    if (!element.is_object())
        return std::nullopt;
    const Json* id = jsonMember(element, "website_user_id");
    const std::optional<qint64> userId = id ? jsonInt64(*id) : std::nullopt;
    if (!userId)
        return std::nullopt;
    PinEntry entry;
    entry.websiteUserId = *userId;
    entry.pinHash = QString::fromLatin1(OnlineOperatorStore::platformHash);
    // A missing or null name keeps the entry's default. The type checks run before the assets are
    // looked at, so a wrongly typed name throws even when the operator belongs to another asset.
    if (const Json* name = jsonMember(element, "full_name"); name && !name->is_null()) {
        if (!name->is_string())
            throw OnlineOperatorListError("A stored online operator's name is not text.");
        entry.fullName = jsonQString(name->get_ref<const std::string&>());
    }
    if (const Json* length = jsonMember(element, "pin_length"); length && !length->is_null()) {
        const std::optional<qint64> digits = jsonInt64(*length);
        if (!digits)
            throw OnlineOperatorListError("A stored online operator's PIN length is not an integer.");
        entry.pinLength = *digits;
    }
    const Json* assets = jsonMember(element, "asset_ids");
    if (!assets || !assets->is_array())
        return std::nullopt;
    for (const Json& asset : *assets) {
        // An asset id that cannot be read as an integer is left out by itself; the operator keeps
        // the others.
        if (const std::optional<qint64> assetId = jsonInt64(asset))
            entry.assetIds.append(*assetId);
    }
    return entry;
}

} // namespace

OnlineOperatorStore& OnlineOperatorStore::current()
{
    static OnlineOperatorStore store(ApplicationSecureStore::instance());
    return store;
}

OnlineOperatorStore::OnlineOperatorStore(SecureStore& store)
    : m_store(store)
{ }

QCoro::Task<> OnlineOperatorStore::replace(QList<SnapshotOperator> operators)
{
    OrderedJson list = OrderedJson::array();
    for (const SnapshotOperator& person : operators) {
        // An operator without a list of assets may sign in nowhere online.
        if (!person.assetIds)
            continue;
        OrderedJson assets = OrderedJson::array();
        for (const qint64 assetId : *person.assetIds)
            assets.push_back(assetId);
        list.push_back({{"website_user_id", person.websiteUserId},
                        {"full_name", person.fullName.toStdString()},
                        {"pin_length", person.pinLength},
                        {"asset_ids", std::move(assets)}});
    }
    // With no operator left to store, an empty array is still written, so nobody from the earlier
    // list remains. A failed write reaches the caller.
    co_await m_store.write(QString::fromLatin1(key), QString::fromUtf8(encodeJson(list)));
}

QCoro::Task<QList<PinEntry>> OnlineOperatorStore::forAsset(qint64 assetId)
{
    std::optional<QString> text;
    try {
        auto read = m_store.read(QString::fromLatin1(key));
        text = co_await read;
    } catch (const std::exception&) {
        // An unreadable store holds nobody who could sign in online.
        co_return QList<PinEntry>{};
    }
    if (!text)
        co_return QList<PinEntry>{};
    Json list;
    try {
        list = decodeJson(text->toUtf8());
    } catch (const std::exception&) {
        co_return QList<PinEntry>{};
    }
    if (!list.is_array())
        co_return QList<PinEntry>{};
    QList<PinEntry> entries;
    for (const Json& element : list) {
        // This stands outside both try blocks on purpose of the contract: an
        // OnlineOperatorListError must reach the caller and not turn into an empty list.
        std::optional<PinEntry> entry = onlineOperatorEntry(element);
        if (entry && entry->signsInFor(assetId))
            entries.append(std::move(*entry));
    }
    // The same ordering as the on-device check uses, so a keypad lists people alike with either.
    sortPinEntriesForDisplay(entries);
    co_return entries;
}

QCoro::Task<> OnlineOperatorStore::clear()
{
    auto removed = m_store.remove(QString::fromLatin1(key));
    co_await removed;
}

} // namespace vantorel
