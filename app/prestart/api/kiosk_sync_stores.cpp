/*
 * Converts kiosk PIN entries and wrong-PIN counters to and from JSON, and works out from the
 * counters whether the keypad is open, cooling down or stopped. The attempt methods change nothing
 * in place: they return a new value for the caller to keep, and the current time is passed in.
 * Reading forgives a damaged time but throws on a counter or flag of the wrong type.
 */
#include "prestart/api/kiosk_sync_stores.h"

#include "core/iso_date_time.h"

#include <algorithm>

namespace vantorel {

namespace {

/// A stored time: text that parses as a date-time, in UTC; anything else is none.
std::optional<QDateTime> pinStoreTime(const Json* value)
{
    // Missing, non-text and unparsable values all become none without a throw, so a damaged time
    // costs that time alone and not the whole vault.
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    const std::optional<IsoDateTime> parsed = text ? parseIsoDateTime(*text) : std::nullopt;
    if (!parsed)
        return std::nullopt;
    return parsed->time.toUTC();
}

OrderedJson pinStoreTimeJson(const std::optional<QDateTime>& time)
{
    return time ? OrderedJson(isoUtcText(*time).toStdString()) : OrderedJson(nullptr);
}

/// An integer member: null or missing reads as 0, another type breaks the document.
qint64 pinStoreCounter(const Json& object, const char* name)
{
    const Json* value = jsonMember(object, name);
    if (!value || value->is_null())
        return 0;
    const std::optional<qint64> number = jsonInt64(*value);
    if (!number)
        throw PinVaultUnreadable{};
    return *number;
}

/// Whether a window that began at `since` and lasts `length` still runs at `now`.
bool pinWindowRunning(const std::optional<QDateTime>& since, std::chrono::seconds length, const QDateTime& now)
{
    // The end is exclusive: with a length of 300 s, 299.999 s after `since` still counts and 300 s
    // does not. A `since` later than `now` gives a negative span and also counts as running;
    // settledAt rules that out by capping the starts at `now`.
    return since && since->msecsTo(now) < std::chrono::milliseconds(length).count();
}

std::optional<QDateTime> pinTimeShifted(const std::optional<QDateTime>& time, std::chrono::microseconds shift,
                                        const QDateTime& latest)
{
    if (!time)
        return std::nullopt;
    const QDateTime moved = time->addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(shift).count());
    return moved > latest ? latest : moved;
}

} // namespace

std::optional<PinEntry> PinEntry::fromSnapshot(const SnapshotOperator& person)
{
    if (!person.pinHash || person.pinHash->isEmpty())
        return std::nullopt;
    // An operator without an asset list gets an empty one, and signsInFor then answers false for
    // every asset.
    return PinEntry{person.websiteUserId, person.fullName,   *person.pinHash,
                    person.pinLength,     person.lockedUntil, person.assetIds.value_or(QList<qint64>{})};
}

QString PinEntry::displayName() const
{
    const QString name = fullName.trimmed();
    return name.isEmpty() ? QStringLiteral("Operator %1").arg(websiteUserId) : name;
}

std::optional<PinEntry> PinEntry::fromJson(const Json& element)
{
    if (!element.is_object())
        return std::nullopt;
    PinEntry entry;
    // Name and length are checked before id and hash, so a wrong type here throws even for an
    // element that would be skipped for lacking an id. Null or missing keeps the default, such as
    // 6 for the length.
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
    const Json* id = jsonMember(element, "website_user_id");
    const std::optional<qint64> websiteUserId = id ? jsonInt64(*id) : std::nullopt;
    const Json* hash = jsonMember(element, "pin_hash");
    const std::optional<QString> pinHash = hash ? jsonString(*hash) : std::nullopt;
    // An id or hash of the wrong type arrives here as none, so it drops this one element and
    // leaves the rest of the vault readable.
    if (!websiteUserId || !pinHash || pinHash->isEmpty())
        return std::nullopt;
    entry.websiteUserId = *websiteUserId;
    entry.pinHash = *pinHash;
    entry.lockedUntil = pinStoreTime(jsonMember(element, "locked_until"));
    if (const Json* assets = jsonMember(element, "asset_ids"); assets && assets->is_array()) {
        for (const Json& asset : *assets) {
            // Elements that are not integers are left out, which can only shrink the set of assets
            // the operator signs in for.
            if (const std::optional<qint64> assetId = jsonInt64(asset))
                entry.assetIds.append(*assetId);
        }
    }
    return entry;
}

OrderedJson PinEntry::toJson() const
{
    OrderedJson assets = OrderedJson::array();
    for (const qint64 assetId : assetIds)
        assets.push_back(assetId);
    OrderedJson object = OrderedJson::object();
    object["website_user_id"] = websiteUserId;
    object["full_name"] = fullName.toStdString();
    object["pin_hash"] = pinHash.toStdString();
    object["pin_length"] = pinLength;
    object["locked_until"] = pinStoreTimeJson(lockedUntil);
    object["asset_ids"] = std::move(assets);
    return object;
}

QString PinEntry::toString() const
{
    return QStringLiteral("PinEntry(%1)").arg(websiteUserId);
}

PinAttempts PinAttempts::failed(const QDateTime& now) const
{
    PinAttempts next = *this;
    // A window is counted from its first failure, not from the latest: with wrong PINs at 0 s and
    // 299 s `soft` is 2, and one at 300 s starts over at 1 with a new start time.
    const bool shortRunning = pinWindowRunning(softSince, shortWindow, now);
    next.soft = (shortRunning ? soft : 0) + 1;
    next.softSince = shortRunning ? softSince : std::optional<QDateTime>(now);
    const bool longRunning = pinWindowRunning(hardSince, longWindow, now);
    next.hard = (longRunning ? hard : 0) + 1;
    next.hardSince = longRunning ? hardSince : std::optional<QDateTime>(now);
    if (next.hard >= hardLimit) {
        // Stopped for the hour: no cool-down on top, and the short window keeps counting.
        next.wiped = true;
    } else if (next.soft >= softLimit) {
        // The fifth failure inside one short window lands here, for example at 240 s, and closes
        // the keypad until 300 s. Clearing the short window gives five fresh tries afterwards,
        // while `hard` keeps its count towards 20.
        next.coolUntil = now.addSecs(coolDown.count());
        next.soft = 0;
        next.softSince.reset();
    }
    next.unreported = unreported + 1;
    return next;
}

PinAttempts PinAttempts::succeeded() const
{
    // Starting from a default value clears `wiped` too, so a right PIN also lifts a stop.
    PinAttempts next;
    next.unreported = unreported;
    return next;
}

PinAttempts PinAttempts::settledAt(const QDateTime& now, std::chrono::microseconds shift) const
{
    PinAttempts next = *this;
    // The cool-down may end at most one full length after `now`, so a clock change cannot stretch
    // it, and the window starts are capped at `now` itself. With a shift of -3600 s, a start
    // stored as 10:00 becomes 09:00.
    next.coolUntil = pinTimeShifted(coolUntil, shift, now.addSecs(coolDown.count()));
    next.softSince = pinTimeShifted(softSince, shift, now);
    next.hardSince = pinTimeShifted(hardSince, shift, now);
    return next;
}

PinLockout PinAttempts::lockout(const QDateTime& now) const
{
    if (wiped)
        return PinLockout::pinStopped();
    // A re-sync lifts `wiped`, but the hour that stopped the keypad still runs.
    if (hard >= hardLimit && pinWindowRunning(hardSince, longWindow, now))
        return PinLockout::pinStopped();
    if (coolUntil && now < *coolUntil)
        return PinLockout::pinCoolingDown(*coolUntil);
    return PinLockout::pinOpen();
}

PinAttempts PinAttempts::fromJson(const Json* value)
{
    PinAttempts attempts;
    if (!value || !value->is_object())
        return attempts;
    attempts.soft = pinStoreCounter(*value, "soft");
    attempts.softSince = pinStoreTime(jsonMember(*value, "soft_since"));
    attempts.hard = pinStoreCounter(*value, "hard");
    attempts.hardSince = pinStoreTime(jsonMember(*value, "hard_since"));
    attempts.coolUntil = pinStoreTime(jsonMember(*value, "cool_until"));
    if (const Json* wiped = jsonMember(*value, "wiped"); wiped && !wiped->is_null()) {
        if (!wiped->is_boolean())
            throw PinVaultUnreadable{};
        attempts.wiped = wiped->get<bool>();
    }
    // A count below zero would report failures that never happened.
    attempts.unreported = std::max<qint64>(0, pinStoreCounter(*value, "unreported"));
    return attempts;
}

OrderedJson PinAttempts::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object["soft"] = soft;
    object["soft_since"] = pinStoreTimeJson(softSince);
    object["hard"] = hard;
    object["hard_since"] = pinStoreTimeJson(hardSince);
    object["cool_until"] = pinStoreTimeJson(coolUntil);
    object["wiped"] = wiped;
    object["unreported"] = unreported;
    return object;
}

} // namespace vantorel
