#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

namespace vantorel::testing {

/// `reply` with the member at the JSON pointer `pointer` set to the JSON text `value`, or
/// removed when `value` is empty: one broken rule on an otherwise valid reply.
inline Json patchedReply(Json reply, const QString& pointer, const QByteArray& value)
{
    const Json::json_pointer at(pointer.toStdString());
    if (value.isEmpty())
        reply[at.parent_pointer()].erase(at.back());
    else
        reply[at] = decodeJson(value);
    return reply;
}

} // namespace vantorel::testing
