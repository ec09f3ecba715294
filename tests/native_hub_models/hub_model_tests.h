#pragma once

#include "support/json_changes.h"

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

using Change = testing::JsonChange;
using testing::changed;
using testing::erase;
using testing::set;

} // namespace hub_tests

} // namespace vantorel

// Declared once for every test class of the binary.
Q_DECLARE_METATYPE(vantorel::Json)
Q_DECLARE_METATYPE(QList<vantorel::NativeInboxMutation>)
