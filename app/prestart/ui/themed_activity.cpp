#include "prestart/ui/themed_activity.h"

namespace vantorel {

namespace {
ThemedActivity::Reporter& currentReporter()
{
    static ThemedActivity::Reporter reporter;
    return reporter;
}
} // namespace

void ThemedActivity::setReporter(Reporter reporter)
{
    currentReporter() = std::move(reporter);
}

void ThemedActivity::report()
{
    // Copied: the reporter may replace itself while it runs.
    if (const Reporter reporter = currentReporter())
        reporter();
}

} // namespace vantorel
