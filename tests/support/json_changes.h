#pragma once

// Fixtures made from a valid reply by a few changes, as the readers' table tests write their rows.

#include "core/json.h"

#include <QByteArray>
#include <QMetaType>

#include <string>
#include <utility>
#include <vector>

namespace vantorel::testing {

/// A change to a fixture: the value at a JSON pointer, or the member (or list item) there
/// removed when `erase`.
struct JsonChange
{
    std::string pointer;
    Json value;
    bool erase = false;
};

inline JsonChange set(std::string pointer, Json value)
{
    return {std::move(pointer), std::move(value), false};
}

inline JsonChange erase(std::string pointer)
{
    return {std::move(pointer), Json(), true};
}

/// `base` with `changes` applied in order.
inline Json changed(Json base, const std::vector<JsonChange>& changes)
{
    for (const JsonChange& change : changes) {
        const Json::json_pointer pointer(change.pointer);
        if (!change.erase) {
            base[pointer] = change.value;
            continue;
        }
        Json& parent = base[pointer.parent_pointer()];
        if (parent.is_array())
            parent.erase(std::stoul(pointer.back()));
        else
            parent.erase(pointer.back());
    }
    return base;
}

/// The same over a JSON text.
inline Json changed(const char* base, const std::vector<JsonChange>& changes = {})
{
    return changed(decodeJson(QByteArray(base)), changes);
}

} // namespace vantorel::testing

Q_DECLARE_METATYPE(std::vector<vantorel::testing::JsonChange>)
