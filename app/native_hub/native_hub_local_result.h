#pragma once

#include <QString>

#include <functional>

namespace vantorel {

/// An entry of the account search found on the device rather than on the platform (an open web
/// tab, a saved map view); its opener runs `open` when it is chosen.
struct NativeHubLocalResult
{
    QString title;
    QString subtitle;
    /// The icon's name in the app's icon set.
    QString icon;
    std::function<void()> open;
};

} // namespace vantorel
