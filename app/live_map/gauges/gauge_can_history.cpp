#include "live_map/gauges/gauge_can_history.h"

#include "live_map/client/asset_values.h"
#include "live_map/gauges/gauge_definitions.h"

#include <algorithm>

namespace vantorel {

QString gaugeIdText(const Json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    return QString::fromStdString(value->dump());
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
            take(QString::fromStdString(it.key()), it.value());
    } else if (records->is_array()) {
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

} // namespace vantorel
