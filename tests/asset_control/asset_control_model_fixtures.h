#pragma once

#include "core/json.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::model_tests {

/// The sentence of the AssetControlFormatError (or the argument error) that `read` throws;
/// empty when it throws nothing. Any other exception is named as such, so a row never passes on
/// the wrong kind of failure.
QString refusalOf(const std::function<void()>& read);

/// A change to a fixture: the value at a JSON pointer, or the member removed when `erase`.
struct Change
{
    std::string pointer;
    Json value;
    bool erase = false;
};

inline Change set(std::string pointer, Json value)
{
    return {std::move(pointer), std::move(value), false};
}

inline Change erase(std::string pointer)
{
    return {std::move(pointer), Json(), true};
}

/// `base` (a JSON text) with `changes` applied in order.
Json changed(const char* base, const std::vector<Change>& changes = {});
Json changed(Json base, const std::vector<Change>& changes);

/// A list of `count` copies of `item`.
Json repeated(const Json& item, std::size_t count);

/// One asset row as the platform sends it: id 12 of client 2, customer 3, site 4, active.
extern const char* const assetRow;

} // namespace vantorel::model_tests

Q_DECLARE_METATYPE(vantorel::Json)
Q_DECLARE_METATYPE(std::vector<vantorel::model_tests::Change>)
