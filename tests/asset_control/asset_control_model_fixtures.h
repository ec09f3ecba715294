#pragma once

#include "core/json.h"
#include "support/json_changes.h"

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

/// The sentences of the value rules every reader shares.
inline const QString badText = QStringLiteral("Invalid asset control response text.");
inline const QString badList = QStringLiteral("Invalid asset control response list.");
inline const QString badId = QStringLiteral("Invalid asset control identifier.");

using Change = testing::JsonChange;
using testing::changed;
using testing::erase;
using testing::set;

/// A list of `count` copies of `item`.
Json repeated(const Json& item, std::size_t count);

/// One asset row as the platform sends it: id 12 of client 2, customer 3, site 4, active.
extern const char* const assetRow;

} // namespace vantorel::model_tests

Q_DECLARE_METATYPE(vantorel::Json)
