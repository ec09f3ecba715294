#pragma once

#include <functional>

namespace vantorel {

/// Where a pointer-down on any themed screen is reported. The kiosk session installs its
/// touch here, so any touch keeps a kiosk operator signed in; nothing is reported before that.
class ThemedActivity
{
public:
    using Reporter = std::function<void()>;

    ThemedActivity() = delete;

    /// Replaces the reporter; an empty function removes it.
    static void setReporter(Reporter reporter);
    static void report();
};

} // namespace vantorel
