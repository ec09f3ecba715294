#pragma once

namespace vantorel::testing {

/// The test classes of the other files of this binary.
int runHistoryChartSeriesTests(int argc, char** argv);
int runHistoryDataListTests(int argc, char** argv);
int runHistoryUsageGraphTests(int argc, char** argv);
int runHistoryGraphScreenTests(int argc, char** argv);

} // namespace vantorel::testing
