#pragma once

#include "core/json.h"

#include <QMetaType>

// Declared once for the whole binary: its files are compiled together in a unity build.
Q_DECLARE_METATYPE(vantorel::Json)

namespace vantorel::testing {

/// The test classes of the other files of this binary.
int runHistoryChartSeriesTests(int argc, char** argv);
int runHistoryDataListTests(int argc, char** argv);
int runHistoryUsageGraphTests(int argc, char** argv);
int runHistoryGraphScreenTests(int argc, char** argv);

} // namespace vantorel::testing
