#pragma once

#include <QStringList>

#include <optional>

namespace vantorel {

/// The launch form of a secondary web-view window's title bar: "web_view_title_bar", the
/// window id and an optional second number (0 when absent).
struct TitleBarLaunch
{
    qint64 windowId = 0;
    qint64 extra = 0;

    bool operator==(const TitleBarLaunch&) const = default;

    /// Reads the launch form from the arguments after the program name; nothing for any other
    /// command line, so the application proper starts.
    static std::optional<TitleBarLaunch> fromArguments(const QStringList& arguments);
};

} // namespace vantorel
