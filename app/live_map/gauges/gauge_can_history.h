#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <functional>

namespace vantorel {

/// The text form of an id member: a text as it is, a whole number in digits, anything else as
/// JSON; empty when absent or null.
QString gaugeIdText(const Json* value);

/// The CAN records of one history reply, in reply order: what the gauges back-fill from.
struct GaugeCanHistory
{
    struct Record
    {
        /// The record's "id" as text, else the key it came under.
        QString id;
        qint64 timeMs = 0;
        /// The record's "asset_id" as text, empty when it has none.
        QString assetId;
        Json raw;

        /// {id: raw record}: what the gauge state merges.
        Json asGaugePayload() const;
    };

    QList<Record> records;

    /// Reads "data"."canbus_records" (an object of records or a list); records without a
    /// readable "record_time" are skipped.
    static GaugeCanHistory fromJson(const Json& reply);
    /// fromJson() of the reply's bytes, with the records put in time order (ties keep reply
    /// order), so that a merge on the UI thread only has to apply them. Safe on any thread;
    /// throws JsonDecodeError for text that is not one JSON object.
    static GaugeCanHistory fromBytes(QByteArrayView bytes);
    /// The records are in time order (fromBytes made them).
    bool sorted = false;
};

/// Time boxes for work done on the UI thread a step at a time. A slice ends before a step that,
/// at the cost of the longest step of this slice or the one before, would take it past the
/// budget less an eighth, which is kept for a step slower than any seen so far; a slice's first
/// step always runs. Times are nanoseconds on `nowNs`, a steady clock.
class SliceBudget
{
public:
    SliceBudget(qint64 budgetNs, std::function<qint64()> nowNs);

    /// A new slice starts now.
    void startSlice();
    /// Whether one more step fits in the slice.
    bool fits() const;
    /// A step has just ended.
    void stepDone();

    /// How long the current slice has run.
    qint64 elapsedNs() const;

    /// QElapsedTimer's clock.
    static std::function<qint64()> steadyClock();

private:
    qint64 m_budgetNs;
    std::function<qint64()> m_nowNs;
    qint64 m_sliceStart = 0;
    qint64 m_stepStart = 0;
    int m_steps = 0;
    qint64 m_longestNow = 0;
    qint64 m_longestBefore = 0;
};

} // namespace vantorel
