#pragma once

#include "core/json.h"

#include <QByteArrayView>

#include <functional>
#include <span>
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

/// A member of a root object read by decodeWireRecords().
struct WireRecord
{
    std::string_view name;
    /// The value's own text, inside the buffer decodeWireRecords() filled.
    std::string_view text;
    bool isObject = false;
    /// The asked-for members of the value, when it is an object, decoded (an object).
    Json picked;
};

/// Reads `bytes` as decodeWireMembers() does for a root object whose members are kept as text
/// (a fleet's records): each member's text is a span of `buffer`, which gets one copy of the
/// whole text and is shared by whoever keeps the spans; only the members named in `pick` are
/// decoded. Returns false when the root is not an object.
bool decodeWireRecords(QByteArrayView bytes, std::span<const std::string_view> pick, QByteArray& buffer,
                       const std::function<void(WireRecord&&)>& take);

} // namespace vantorel
