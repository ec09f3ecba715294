#pragma once

#include "core/json.h"
#include "native_hub/native_hub_models.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel {

std::unique_ptr<QObject> makeNativeHubActionTest();
std::unique_ptr<QObject> makeNativeHubReadersTest();
std::unique_ptr<QObject> makeNativeStatisticsTest();
std::unique_ptr<QObject> makeNativeHubPiecesTest();
std::unique_ptr<QObject> makeNativeHubArgumentsTest();

namespace hub_tests {

/// The sentence of the LiveMapFormatError that `read` throws; empty when it throws nothing.
/// Any other exception is named as such, so a row never passes on the wrong kind of failure.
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

} // namespace hub_tests

} // namespace vantorel

// Declared once for every test class of the binary.
Q_DECLARE_METATYPE(vantorel::Json)
Q_DECLARE_METATYPE(std::vector<vantorel::hub_tests::Change>)
Q_DECLARE_METATYPE(QList<vantorel::NativeInboxMutation>)
