#pragma once

#include "core/function_ref.h"
#include "core/json.h"
#include "core/wire_json.h"
#include "live_map/history_data/asset_history_record.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vantorel {

struct AssetHistoryCanStore;
class AssetHistoryCanStoreBuilder;

/// One decoded field of a CAN record, read from the compact store: its members as JSON, each
/// null when absent. Valid only during the visit that hands it over (the next field reuses it);
/// not to be kept or copied.
class AssetHistoryCanField
{
public:
    AssetHistoryCanField(const AssetHistoryCanField&) = delete;
    AssetHistoryCanField& operator=(const AssetHistoryCanField&) = delete;

    std::string_view name() const { return m_name; }
    const Json* value() const { return m_value; }
    const Json* measure() const { return m_measure; }
    const Json* raw() const { return m_raw; }
    const Json* fault() const { return m_fault; }
    /// The whole entry as the platform sent it.
    Json entry() const;

private:
    friend class AssetHistoryCanRecord;
    AssetHistoryCanField() = default;

    std::string_view m_name;
    const Json* m_value = nullptr;
    const Json* m_measure = nullptr;
    const Json* m_raw = nullptr;
    const Json* m_fault = nullptr;
    Json m_valueHeld;
    Json m_rawHeld;
    Json m_faultHeld;
    Json m_whole; // an entry kept as text, decoded
    bool m_isWhole = false;
};

/// One CAN bus record. A long history holds hundreds of thousands with dozens of decoded fields
/// each, so the fields are not kept as trees: names, measures and texts are held once per
/// history, each field is one small typed entry, and only an entry of another shape is kept as
/// compact text.
class AssetHistoryCanRecord
{
public:
    /// A typed value of an entry, or where it is kept.
    union Scalar
    {
        double decimal;
        qint64 integer;
        quint64 unsignedInteger;
        quint64 index; // of a text in the store, or of an entry kept as text
        bool truth;
    };
    struct Entry
    {
        Scalar value{};
        Scalar raw{};
        quint32 shape = 0;
    };

    QString id;
    HistoryTimeUs time = 0;

    /// The record as the platform sent it (a decoded part that came as text comes back as the
    /// same JSON, written compactly).
    Json raw() const;
    /// The decoded "fields" object, or an empty object.
    Json fields() const;
    /// The number of decoded fields.
    qsizetype fieldCount() const { return qsizetype(m_fields.size()); }
    /// Each decoded field in name order, as fields() has them.
    void forEachField(FunctionRef<void(const AssetHistoryCanField&)> visit) const;
    /// The entry of the decoded field `name` as fields() has it, or none.
    std::optional<Json> field(std::string_view name) const;
    /// Hands the decoded field `name` to `visit`; false without one.
    bool visitField(std::string_view name, FunctionRef<void(const AssetHistoryCanField&)> visit) const;

    /// A one-entry map from id to the raw record: one CAN payload for the gauge state.
    Json asGaugePayload() const;
    /// None when "record_time" does not read.
    static std::optional<AssetHistoryCanRecord> fromJson(const Json& object, const QString& fallbackId);
    /// The same into a history's shared store (`builder` may be used from several threads).
    static std::optional<AssetHistoryCanRecord> fromWire(const WireValue& object, const QString& fallbackId,
                                                         AssetHistoryCanStoreBuilder& builder);

private:
    void read(const Entry& entry, AssetHistoryCanField& out) const;

    std::shared_ptr<const AssetHistoryCanStore> m_store;
    std::vector<Entry> m_fields;
    QByteArray m_rest; // the record without its decoded fields (or whole, when none were read)
    QByteArray m_decodedRest; // "can_data_decoded" without "fields"
    bool m_hasFields = false;
    bool m_decodedAsText = false;
};

/// Interns the texts and shapes of a history's CAN fields while its records are read; one per
/// history, shared by every thread reading its records.
class AssetHistoryCanStoreBuilder
{
public:
    AssetHistoryCanStoreBuilder();
    ~AssetHistoryCanStoreBuilder();
    AssetHistoryCanStoreBuilder(const AssetHistoryCanStoreBuilder&) = delete;
    AssetHistoryCanStoreBuilder& operator=(const AssetHistoryCanStoreBuilder&) = delete;

    struct Impl;

private:
    friend class AssetHistoryCanRecord;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vantorel
