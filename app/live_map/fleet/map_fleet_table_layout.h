#pragma once

#include <QString>

namespace vantorel {

/// A column's minimum width in logical pixels: 112 for reference and name, 150 for address,
/// 130 for status and every gauge column, 88 for the others.
double mapFleetMinimumColumnWidth(const QString& id);

} // namespace vantorel
