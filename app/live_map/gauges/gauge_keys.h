#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace vantorel {

/// The canonical key of a signal name: an alternative name of a signal maps to the one key
/// that readings, layouts and fleet columns store; any other name is returned unchanged.
QString canonicalGaugeKey(const QString& name);

/// A reading as a number: a number as a double, any other value's text form parsed as a
/// decimal number; none when that fails or the result is infinite or not a number.
std::optional<double> gaugeNumber(const Json* value);

} // namespace vantorel
