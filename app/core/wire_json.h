#pragma once

#include "core/json.h"

#include <QByteArrayView>

#include <functional>
#include <string_view>

namespace vantorel {

/// decodeJson() for the large wire payloads (the fleet, stream frames, histories): the same
/// strict rules, results and errors, read by a SIMD parser that is many times faster.
Json decodeWireJson(QByteArrayView bytes);

/// Decodes `bytes` as decodeWireJson() does and, when the root is an object, hands each of its
/// members to `take` in the order the text has them, without building the root object; returns
/// false (having checked the whole text) when the root is something else. A member handed over
/// before a later fault is found stays handed over: the caller drops what it built on a throw.
bool decodeWireMembers(QByteArrayView bytes, const std::function<void(std::string_view name, Json value)>& take);

} // namespace vantorel
