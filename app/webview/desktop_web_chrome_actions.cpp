#include "webview/desktop_web_chrome_actions.h"

namespace vantorel {

namespace {

QString actionName(DesktopWebChromeAction action)
{
    switch (action) {
    case DesktopWebChromeAction::Ai:
        return QStringLiteral("ai");
    case DesktopWebChromeAction::Notifications:
        return QStringLiteral("notifications");
    case DesktopWebChromeAction::Account:
        return QStringLiteral("account");
    case DesktopWebChromeAction::Navigation:
        return QStringLiteral("navigation");
    case DesktopWebChromeAction::Feedback:
        return QStringLiteral("feedback");
    }
    return {};
}

DesktopWebChromeButton button(const DesktopWebChromeState& state, DesktopWebChromeAction action, QString tooltip)
{
    DesktopWebChromeButton b;
    b.action = action;
    b.key = QStringLiteral("desktop-web-") + actionName(action);
    b.tooltip = std::move(tooltip);
    b.selected = state.activeMenu == actionName(action);
    return b;
}

} // namespace

bool DesktopWebChromeActions::shown(const DesktopWebChromeState& state)
{
    return state.ready && (state.ai || state.notifications || state.account || state.navigation || state.feedback);
}

QList<DesktopWebChromeButton> DesktopWebChromeActions::buttons(const DesktopWebChromeState& state,
                                                               bool notificationsAllowed, bool assistantSelected)
{
    QList<DesktopWebChromeButton> out;
    if (!shown(state))
        return out;
    if (state.navigation)
        out.append(button(state, DesktopWebChromeAction::Navigation, QStringLiteral("Navigation")));
    if (state.ai) {
        DesktopWebChromeButton ai = button(state, DesktopWebChromeAction::Ai, QStringLiteral("Vantorel AI"));
        ai.selected = ai.selected || assistantSelected;
        out.append(ai);
    }
    if (state.notifications && notificationsAllowed) {
        const int n = state.notificationCount;
        DesktopWebChromeButton bell =
            button(state, DesktopWebChromeAction::Notifications,
                   n < 1 ? QStringLiteral("Notifications") : QStringLiteral("Notifications (%1)").arg(n));
        if (n > 0)
            bell.badge = n >= 100 ? QStringLiteral("99+") : QString::number(n);
        out.append(bell);
    }
    if (state.account) {
        DesktopWebChromeButton account = button(state, DesktopWebChromeAction::Account, QString());
        account.label = state.userName.isEmpty() ? QStringLiteral("Account") : state.userName;
        account.tooltip = account.label;
        out.append(account);
    }
    return out;
}

} // namespace vantorel
