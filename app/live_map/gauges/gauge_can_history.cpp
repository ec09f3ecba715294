/*
 * Reads the CAN records out of a history reply, and separately measures time slices for work done
 * in steps. fromJson() collects the readable records; fromBytes() decodes the text first and sorts
 * the result. With SliceBudget a caller starts a slice, asks fits() before a step and calls
 * stepDone() after it, and the times recorded there steer the next answers.
 */
#include "live_map/gauges/gauge_can_history.h"

#include "core/json.h"
#include "live_map/client/asset_values.h"
#include "live_map/gauges/gauge_definitions.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace vantorel {

QString gaugeIdText(const Json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return jsonQString(value->get<std::string>());
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    return jsonQString(value->dump());
}

Json GaugeCanHistory::Record::asGaugePayload() const
{
    return Json{{id.toStdString(), raw}};
}

GaugeCanHistory GaugeCanHistory::fromJson(const Json& reply)
{
    GaugeCanHistory history;
    const Json* data = jsonMember(reply, "data");
    const Json* records = data && data->is_object() ? jsonMember(*data, "canbus_records") : nullptr;
    if (!records)
        return history;
    const auto take = [&](const QString& key, const Json& record) {
        if (!record.is_object())
            return;
        const std::optional<qint64> time = gaugeTime(jsonMember(record, "record_time"));
        if (!time)
            return;
        const QString id = gaugeIdText(jsonMember(record, "id"));
        history.records.append({id.isEmpty() ? key : id, *time, gaugeIdText(jsonMember(record, "asset_id")), record});
    };
    if (records->is_object()) {
        for (auto it = records->begin(); it != records->end(); ++it)
            take(jsonQString(it.key()), it.value());
    } else if (records->is_array()) {
        // A list has no keys, so the index stands in: a third record without an id gets "2".
        for (std::size_t i = 0; i < records->size(); ++i)
            take(QString::number(i), (*records)[i]);
    }
    return history;
}

GaugeCanHistory GaugeCanHistory::fromBytes(QByteArrayView bytes)
{
    const Json reply = decodeJson(bytes);
    if (!reply.is_object())
        throw JsonDecodeError("The history reply is not a JSON object.");
    GaugeCanHistory history = fromJson(reply);
    std::stable_sort(history.records.begin(), history.records.end(),
                     [](const Record& a, const Record& b) { return a.timeMs < b.timeMs; });
    history.sorted = true;
    return history;
}

SliceBudget::SliceBudget(qint64 budgetNs, std::function<qint64()> nowNs)
    : m_budgetNs(budgetNs)
    , m_nowNs(std::move(nowNs))
{
    startSlice();
}

void SliceBudget::startSlice()
{
    // Both marks take one clock reading, so the first step is measured from the very start of the
    // slice.
    m_sliceStart = m_stepStart = m_nowNs();
    m_steps = 0;
    // One slow step (the thread descheduled) shortens two slices at most, not the whole run.
    m_longestBefore = std::exchange(m_longestNow, 0);
}

// With a budget of 8000000 ns the limit is 7000000. If the longest step took 1500000, another fits
// after 5000000 but not after 6000000. The first step skips the test, since one longer than the
// budget would otherwise never run.
bool SliceBudget::fits() const
{
    // Planned against the longest step seen, a slice could still be taken over by a step a
    // little slower than all of them: the margin is for that one.
    return m_steps == 0 || elapsedNs() + std::max(m_longestNow, m_longestBefore) <= m_budgetNs - m_budgetNs / 8;
}

// A step is measured from the end of the one before, so time the caller spends between steps
// counts into the next.
void SliceBudget::stepDone()
{
    const qint64 now = m_nowNs();
    m_longestNow = std::max(m_longestNow, now - m_stepStart);
    m_stepStart = now;
    ++m_steps;
}

qint64 SliceBudget::elapsedNs() const
{
    return m_nowNs() - m_sliceStart;
}

std::function<qint64()> SliceBudget::steadyClock()
{
    // Copies of the returned function share this one timer, so they count from the same start.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->nsecsElapsed(); };
}

} // namespace vantorel
