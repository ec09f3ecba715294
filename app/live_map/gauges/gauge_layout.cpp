/*
 * Reads gauge layouts from JSON, writes them back whole or as a delta, and picks the baseline a
 * delta is measured against. Reading canonicalises and deduplicates keys, so the later steps can
 * compare keys as plain strings. Single bad entries are skipped, whereas a container of the wrong
 * kind throws LiveMapFormatError. The tiers of a document stay raw JSON until the baseline is
 * asked for, and only the chosen one is parsed.
 */
#include "live_map/gauges/gauge_layout.h"

#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/gauges/gauge_keys.h"

#include <QHash>
#include <QSet>

namespace vantorel {

namespace {

// A list member: none when absent or null; a member of another kind is a format error.
const Json* listMember(const Json& json, const char* key)
{
    const Json* value = jsonMember(json, key);
    if (!value || value->is_null())
        return nullptr;
    if (!value->is_array())
        throw LiveMapFormatError(QStringLiteral("Invalid gauge layout."));
    return value;
}

OrderedJson keyList(const QStringList& keys)
{
    OrderedJson list = OrderedJson::array();
    for (const QString& key : keys)
        list.push_back(key.toStdString());
    return list;
}

OrderedJson pinList(const QList<GaugePin>& pins)
{
    OrderedJson list = OrderedJson::array();
    for (const GaugePin& pin : pins)
        list.push_back(pin.toJson());
    return list;
}

} // namespace

QString gaugeSizeWire(GaugeSize size)
{
    switch (size) {
    case GaugeSize::small:
        return QStringLiteral("sm");
    case GaugeSize::medium:
        return QStringLiteral("md");
    case GaugeSize::large:
        return QStringLiteral("lg");
    }
    // Reached only by a value outside the enumerators; it falls back to small, as parsing does.
    return QStringLiteral("sm");
}

QString gaugeSizeLabel(GaugeSize size)
{
    switch (size) {
    case GaugeSize::small:
        return QStringLiteral("Small");
    case GaugeSize::medium:
        return QStringLiteral("Medium");
    case GaugeSize::large:
        return QStringLiteral("Large");
    }
    return QStringLiteral("Small");
}

GaugeSize parseGaugeSize(const Json* value)
{
    // The kind is checked first because get_ref throws when the value is not a string.
    if (!value || !value->is_string())
        return GaugeSize::small;
    const std::string& code = value->get_ref<const std::string&>();
    if (code == "md")
        return GaugeSize::medium;
    if (code == "lg")
        return GaugeSize::large;
    return GaugeSize::small;
}

OrderedJson GaugePin::toJson() const
{
    OrderedJson pin = OrderedJson::object();
    pin["k"] = key.toStdString();
    pin["s"] = gaugeSizeWire(size).toStdString();
    return pin;
}

GaugeLayout GaugeLayout::fromJson(const Json& json)
{
    GaugeLayout layout;
    if (!json.is_object())
        return layout;
    // Filled by the pin loop and read by the hidden loop, so "order" has to be read before
    // "hidden" for a pin to win over a hidden entry.
    QSet<QString> pinned;
    if (const Json* order = listMember(json, "order")) {
        for (const Json& element : *order) {
            const Json* key = element.is_object() ? jsonMember(element, "k") : nullptr;
            if (!key || !key->is_string())
                continue;
            // Duplicates are tested after canonicalising: pins "Engine Speed" at "lg" and then
            // "Engine RPM" at "sm" become one "Engine RPM" pin, which stays large.
            const QString canonical = canonicalGaugeKey(jsonQString(key->get_ref<const std::string&>()));
            if (pinned.contains(canonical))
                continue;
            pinned.insert(canonical);
            layout.order.append({canonical, parseGaugeSize(jsonMember(element, "s"))});
        }
    }
    if (const Json* hidden = listMember(json, "hidden")) {
        QSet<QString> seen;
        for (const Json& element : *hidden) {
            if (!element.is_string())
                continue;
            const QString canonical = canonicalGaugeKey(jsonQString(element.get_ref<const std::string&>()));
            if (pinned.contains(canonical) || seen.contains(canonical))
                continue;
            seen.insert(canonical);
            layout.hidden.append(canonical);
        }
    }
    return layout;
}

OrderedJson GaugeLayout::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["v"] = 1;
    json["order"] = pinList(order);
    json["hidden"] = keyList(hidden);
    return json;
}

// Pins are compared by key sequence and by size separately. From a baseline of A small, B medium
// to a draft of B medium, A large, the delta holds the whole new "order" and a "size" of A "lg"
// alone. Equal layouts give just "v".
OrderedJson GaugeLayout::deltaFrom(const GaugeLayout& baseline) const
{
    OrderedJson delta = OrderedJson::object();
    delta["v"] = 1;
    // Comparing the lengths first keeps the loop from indexing past the end of a shorter baseline.
    bool sameKeys = order.size() == baseline.order.size();
    for (qsizetype i = 0; sameKeys && i < order.size(); ++i)
        sameKeys = order[i].key == baseline.order[i].key;
    if (!sameKeys)
        delta["order"] = pinList(order);

    QHash<QString, GaugeSize> baselineSizes;
    for (const GaugePin& pin : baseline.order)
        baselineSizes.insert(pin.key, pin.size);
    OrderedJson sizes = OrderedJson::object();
    for (const GaugePin& pin : order) {
        const auto found = baselineSizes.constFind(pin.key);
        // A pin the baseline lacks is listed even when it is small. A pin the draft dropped gets
        // no entry here; it shows only by its absence from "order".
        if (found == baselineSizes.cend() || *found != pin.size)
            sizes[pin.key.toStdString()] = gaugeSizeWire(pin.size).toStdString();
    }
    if (!sizes.empty())
        delta["size"] = std::move(sizes);

    // Hidden keys are compared as sets, so the same keys in another order add nothing to the
    // delta.
    QStringList added;
    for (const QString& key : hidden) {
        if (!baseline.hidden.contains(key))
            added.append(key);
    }
    QStringList removed;
    for (const QString& key : baseline.hidden) {
        if (!hidden.contains(key))
            removed.append(key);
    }
    if (!added.isEmpty())
        delta["hide_add"] = keyList(added);
    if (!removed.isEmpty())
        delta["hide_remove"] = keyList(removed);
    return delta;
}

GaugeSize GaugeLayout::sizeFor(const QString& key) const
{
    const std::optional<qsizetype> position = pinPosition(key);
    return position ? order[*position].size : GaugeSize::small;
}

std::optional<qsizetype> GaugeLayout::pinPosition(const QString& key) const
{
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order[i].key == key)
            return i;
    }
    return std::nullopt;
}

GaugeLayoutDocument GaugeLayoutDocument::fromJson(const Json& reply)
{
    if (!reply.is_object())
        throw LiveMapFormatError(QStringLiteral("Invalid gauge layout."));
    const auto objectMember = [&reply](const char* key) -> const Json* {
        const Json* value = jsonMember(reply, key);
        if (!value || value->is_null())
            return nullptr;
        if (!value->is_object())
            throw LiveMapFormatError(QStringLiteral("Invalid gauge layout."));
        return value;
    };
    GaugeLayoutDocument document;
    if (const Json* resolved = objectMember("resolved"))
        document.resolved = GaugeLayout::fromJson(*resolved);
    // Copied without a look inside, so a malformed tier does not fail the read here.
    if (const Json* tiers = objectMember("tiers"))
        document.tiers = *tiers;
    const auto isTrue = [&reply](const char* key) {
        const Json* value = jsonMember(reply, key);
        // Only a JSON true grants the right; a missing member, 1 or "true" leaves it off.
        return value && value->is_boolean() && value->get<bool>();
    };
    document.canWriteShared = isTrue("can_write_shared");
    document.canWriteClient = isTrue("can_write_client");
    if (const Json* name = jsonMember(reply, "client_name"); name && !name->is_null())
        document.clientName = asset_values::text(name);
    return document;
}

// Throws LiveMapFormatError when the chosen tier has an "order" or "hidden" that is not a list.
GaugeLayout GaugeLayoutDocument::assetBaseline() const
{
    for (const char* tier : {"personal_default", "shared_asset", "client_default"}) {
        const Json* layout = jsonMember(tiers, tier);
        // Presence decides, not content: with "personal_default" null and "shared_asset" an empty
        // object, the result is the empty layout and "client_default" is not consulted.
        if (layout && !layout->is_null())
            return GaugeLayout::fromJson(*layout);
    }
    return {};
}

} // namespace vantorel
