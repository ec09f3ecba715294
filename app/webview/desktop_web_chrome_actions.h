#pragma once

#include "webview/web_page_host.h"

#include <QList>
#include <QString>

namespace vantorel {

/// One native button of a platform page's desktop header.
struct DesktopWebChromeButton
{
    /// "desktop-web-navigation", "desktop-web-ai", "desktop-web-notifications", "desktop-web-account".
    QString key;
    DesktopWebChromeAction action = DesktopWebChromeAction::Navigation;
    QString tooltip;
    /// The account button's label.
    QString label;
    /// The notifications badge text; empty when no badge shows.
    QString badge;
    bool selected = false;
};

/// Which header buttons a platform page gets from its header state.
struct DesktopWebChromeActions
{
    static constexpr double compactBelow = 1000;

    /// Empty when the state is not ready or offers no control; the account button is compact
    /// in a window narrower than 1000.
    static QList<DesktopWebChromeButton> buttons(const DesktopWebChromeState& state, bool notificationsAllowed,
                                                 bool assistantSelected);
    /// The header shows at all (the divider and the gap), even with "feedback" alone.
    static bool shown(const DesktopWebChromeState& state);
    static bool compact(double windowWidth) { return windowWidth < compactBelow; }
};

} // namespace vantorel
