#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// The size a pinned gauge is drawn at; small for anything not pinned.
enum class GaugeSize {
    small,
    medium,
    large,
};

/// The wire code of a size: "sm", "md" or "lg".
QString gaugeSizeWire(GaugeSize size);
/// The label of a size: "Small", "Medium" or "Large".
QString gaugeSizeLabel(GaugeSize size);
/// The size whose wire code equals the value; anything else is small.
GaugeSize parseGaugeSize(const Json* value);

/// One pinned gauge.
struct GaugePin
{
    QString key;
    GaugeSize size = GaugeSize::small;

    OrderedJson toJson() const;
    bool operator==(const GaugePin&) const = default;
};

/// Which gauges come first, in which order and size, and which never appear; the empty
/// layout lets every gauge follow the automatic order.
struct GaugeLayout
{
    QList<GaugePin> order;
    /// In insertion order, without duplicates.
    QStringList hidden;

    /// Any value in: a value that is not an object is the empty layout. Keys are canonical,
    /// the first pin of a key wins and a pinned key is never hidden. Throws LiveMapFormatError
    /// when "order" or "hidden" is present but not a list.
    static GaugeLayout fromJson(const Json& json);
    OrderedJson toJson() const;
    /// What a personal per-asset layout is saved as: only what differs from the baseline.
    OrderedJson deltaFrom(const GaugeLayout& baseline) const;

    bool isPinned(const QString& key) const { return pinPosition(key).has_value(); }
    GaugeSize sizeFor(const QString& key) const;
    /// The place of a key among the pins, or none when it is not pinned.
    std::optional<qsizetype> pinPosition(const QString& key) const;

    bool operator==(const GaugeLayout&) const = default;
};

/// What the platform says of one asset's layouts for the signed-in user.
struct GaugeLayoutDocument
{
    GaugeLayout resolved;
    /// The raw layouts of the tiers, by tier name.
    Json tiers = Json::object();
    bool canWriteShared = false;
    bool canWriteClient = false;
    std::optional<QString> clientName;

    /// Throws LiveMapFormatError when "resolved" or "tiers" is present but not an object, or
    /// a layout's "order" or "hidden" is present but not a list.
    static GaugeLayoutDocument fromJson(const Json& reply);
    /// The layout a personal per-asset layout is measured against: the first present tier
    /// of "personal_default", "shared_asset" and "client_default".
    GaugeLayout assetBaseline() const;
};

} // namespace vantorel
