#include "kiosk/pin_vault.h"

#include "core/iso_date_time.h"
#include "core/json.h"
#include "core/serial_chain.h"
#include "platform/secure_store.h"

#include <algorithm>

namespace vantorel {

namespace {

SerialChain& pinVaultChain()
{
    static SerialChain shared;
    return shared;
}

/// A stored document that breaks a type the vault relies on; it reads as empty.
struct PinVaultUnreadable
{ };

/// The vault document as stored: the attempts are kept as they were written, so that filling
/// the vault carries every counter over untouched.
struct PinVaultDocument
{
    std::optional<QString> snapshotId;
    QList<PinEntry> entries;
    OrderedJson attempts = OrderedJson::object();
    qint64 unreported = 0;
};

std::optional<QDateTime> pinVaultTime(const Json* value)
{
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    const std::optional<IsoDateTime> parsed = text ? parseIsoDateTime(*text) : std::nullopt;
    if (!parsed)
        return std::nullopt;
    return parsed->time.toUTC();
}

OrderedJson pinVaultTimeJson(const std::optional<QDateTime>& time)
{
    return time ? OrderedJson(isoUtcText(*time).toStdString()) : OrderedJson(nullptr);
}

std::optional<PinEntry> pinVaultEntry(const Json& element)
{
    if (!element.is_object())
        return std::nullopt;
    const Json* id = jsonMember(element, "website_user_id");
    const std::optional<qint64> websiteUserId = id ? jsonInt64(*id) : std::nullopt;
    PinEntry entry;
    if (const Json* name = jsonMember(element, "full_name"); name && !name->is_null()) {
        if (!name->is_string())
            throw PinVaultUnreadable{};
        entry.fullName = *jsonString(*name);
    }
    if (const Json* length = jsonMember(element, "pin_length"); length && !length->is_null()) {
        const std::optional<qint64> value = jsonInt64(*length);
        if (!value)
            throw PinVaultUnreadable{};
        entry.pinLength = *value;
    }
    const Json* hash = jsonMember(element, "pin_hash");
    const std::optional<QString> pinHash = hash ? jsonString(*hash) : std::nullopt;
    if (!websiteUserId || !pinHash || pinHash->isEmpty())
        return std::nullopt;
    entry.websiteUserId = *websiteUserId;
    entry.pinHash = *pinHash;
    entry.lockedUntil = pinVaultTime(jsonMember(element, "locked_until"));
    if (const Json* assets = jsonMember(element, "asset_ids"); assets && assets->is_array()) {
        for (const Json& asset : *assets) {
            if (const std::optional<qint64> assetId = jsonInt64(asset))
                entry.assetIds.append(*assetId);
        }
    }
    return entry;
}

/// The attempts in their written order; a value of the wrong type makes the document unreadable.
OrderedJson pinVaultAttempts(const Json* stored)
{
    const Json none(nullptr);
    const Json& attempts = stored && stored->is_object() ? *stored : none;
    auto counter = [&](const char* name) -> OrderedJson {
        const Json* value = jsonMember(attempts, name);
        if (!value || value->is_null())
            return 0;
        const std::optional<qint64> number = jsonInt64(*value);
        if (!number)
            throw PinVaultUnreadable{};
        return *number;
    };
    auto time = [&](const char* name) -> OrderedJson {
        return pinVaultTimeJson(pinVaultTime(jsonMember(attempts, name)));
    };
    bool wiped = false;
    if (const Json* value = jsonMember(attempts, "wiped"); value && !value->is_null()) {
        if (!value->is_boolean())
            throw PinVaultUnreadable{};
        wiped = value->get<bool>();
    }
    OrderedJson written = OrderedJson::object();
    written["soft"] = counter("soft");
    written["soft_since"] = time("soft_since");
    written["hard"] = counter("hard");
    written["hard_since"] = time("hard_since");
    written["cool_until"] = time("cool_until");
    written["wiped"] = wiped;
    written["unreported"] = counter("unreported");
    return written;
}

PinVaultDocument pinVaultDocument(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return {};
    try {
        const Json root = decodeJson(text->toUtf8());
        if (!root.is_object())
            return {};
        PinVaultDocument document;
        if (const Json* snapshot = jsonMember(root, "snapshot"); snapshot && !snapshot->is_null()) {
            if (!snapshot->is_string())
                return {};
            document.snapshotId = jsonString(*snapshot);
        }
        if (const Json* entries = jsonMember(root, "entries"); entries && !entries->is_null()) {
            if (!entries->is_array())
                return {};
            for (const Json& element : *entries) {
                if (std::optional<PinEntry> entry = pinVaultEntry(element))
                    document.entries.append(std::move(*entry));
            }
        }
        document.attempts = pinVaultAttempts(jsonMember(root, "attempts"));
        document.unreported = std::max<qint64>(0, document.attempts["unreported"].get<qint64>());
        return document;
    } catch (const JsonDecodeError&) {
        return {};
    } catch (const PinVaultUnreadable&) {
        return {};
    }
}

QString pinVaultText(const PinVaultDocument& document)
{
    OrderedJson entries = OrderedJson::array();
    for (const PinEntry& entry : document.entries) {
        OrderedJson assets = OrderedJson::array();
        for (const qint64 assetId : entry.assetIds)
            assets.push_back(assetId);
        entries.push_back({{"website_user_id", entry.websiteUserId},
                           {"full_name", entry.fullName.toStdString()},
                           {"pin_hash", entry.pinHash.toStdString()},
                           {"pin_length", entry.pinLength},
                           {"locked_until", pinVaultTimeJson(entry.lockedUntil)},
                           {"asset_ids", std::move(assets)}});
    }
    OrderedJson root = OrderedJson::object();
    root["v"] = 1;
    root["snapshot"] = document.snapshotId ? OrderedJson(document.snapshotId->toStdString()) : OrderedJson(nullptr);
    root["entries"] = std::move(entries);
    root["attempts"] = document.attempts.empty() ? pinVaultAttempts(nullptr) : document.attempts;
    return QString::fromUtf8(encodeJson(root));
}

} // namespace

PinVault::PinVault(SecureStore& store)
    : m_store(store)
{ }

QCoro::Task<bool> PinVault::filledFrom(std::optional<QString> snapshotId)
{
    if (!snapshotId)
        co_return false;
    auto step = pinVaultChain().run(QString::fromLatin1(key), [this, id = *snapshotId]() -> QCoro::Task<bool> {
        const std::optional<QString> stored = co_await m_store.read(QString::fromLatin1(key));
        co_return pinVaultDocument(stored).snapshotId == id;
    });
    co_return co_await step;
}

QCoro::Task<bool> PinVault::replaceEntries(QList<PinEntry> entries, std::function<bool()> isCurrent,
                                           QString snapshotId)
{
    auto step = pinVaultChain().run(
        QString::fromLatin1(key),
        [this, entries = std::move(entries), isCurrent = std::move(isCurrent),
         snapshotId = std::move(snapshotId)]() -> QCoro::Task<bool> {
            // Asked inside the chain, so an owner that moved on while waiting writes nothing.
            if (!isCurrent || !isCurrent())
                co_return false;
            const std::optional<QString> stored = co_await m_store.read(QString::fromLatin1(key));
            PinVaultDocument document = pinVaultDocument(stored);
            document.snapshotId = snapshotId;
            document.entries = entries;
            // New entries lift the stop of a wiped vault; the counters themselves stay.
            if (!document.attempts.empty())
                document.attempts["wiped"] = false;
            co_await m_store.write(QString::fromLatin1(key), pinVaultText(document));
            co_return true;
        });
    co_return co_await step;
}

QCoro::Task<PinVaultContents> PinVault::read()
{
    auto step = pinVaultChain().run(QString::fromLatin1(key), [this]() -> QCoro::Task<PinVaultContents> {
        const std::optional<QString> stored = co_await m_store.read(QString::fromLatin1(key));
        PinVaultDocument document = pinVaultDocument(stored);
        PinAttempts attempts;
        attempts.unreported = document.unreported;
        co_return PinVaultContents{std::move(document.snapshotId), std::move(document.entries), attempts};
    });
    co_return co_await step;
}

QCoro::Task<> PinVault::markReported(qint64 count)
{
    auto step = pinVaultChain().run(QString::fromLatin1(key), [this, count]() -> QCoro::Task<> {
        const std::optional<QString> stored = co_await m_store.read(QString::fromLatin1(key));
        PinVaultDocument document = pinVaultDocument(stored);
        const qint64 left = std::max<qint64>(0, document.unreported - std::max<qint64>(0, count));
        if (left == document.unreported)
            co_return;
        if (document.attempts.empty())
            document.attempts = pinVaultAttempts(nullptr);
        document.attempts["unreported"] = left;
        co_await m_store.write(QString::fromLatin1(key), pinVaultText(document));
    });
    co_await step;
}

} // namespace vantorel
