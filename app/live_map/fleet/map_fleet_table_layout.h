#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantorel {

/// The widest a fleet table column may be, in logical pixels at text scale 1.
constexpr double mapFleetMaximumColumnWidth = 640;

/// A column's minimum width in logical pixels: 112 for reference and name, 150 for address,
/// 130 for status and every gauge column, 88 for the others.
double mapFleetMinimumColumnWidth(const QString& id);
/// A column's width when none is stored.
double mapFleetColumnWidth(const QString& id);
/// The columns a table shows when it is given no valid one.
const QStringList& mapFleetDefaultColumns();
/// True for "reference" and "name", which lead the table and may stay at its left edge.
bool isMapFleetIdentityColumn(const QString& id);

/// Valid ids without repeats, "reference" and "name" first; the default list when none is valid.
QStringList normaliseMapFleetTableColumns(const QStringList& ids);
/// Entries of valid ids with finite widths, clamped to the column's range.
QMap<QString, double> normaliseMapFleetColumnWidths(const QMap<QString, double>& widths);
/// `width` within the column's range; a width that is not finite is the default width.
double constrainMapFleetColumnWidth(const QString& id, double width);
/// `ids` (normalised) with `moved` placed before or after `target`; unchanged when either is
/// missing, they are the same, or either is an identity column.
QStringList reorderMapFleetColumn(const QStringList& ids, const QString& moved, const QString& target, bool after);
/// The identity columns that stay at the left edge of a viewport `viewportWidth` wide.
QStringList pinnedMapFleetColumns(const QStringList& ids, const std::function<double(const QString&)>& width,
                                  double viewportWidth);

/// The table's scale for a text scaler that makes a 14 px font `scaledFourteen` px: never below 1.
double mapFleetTableScale(double scaledFourteen);
/// The height of the header and of every row at `scale`.
double mapFleetTableRowHeight(double scale);

} // namespace vantorel
