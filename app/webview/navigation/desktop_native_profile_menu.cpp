/*
 * Computes the text, rows and position of a profile menu from the values passed in and keeps no
 * state between calls. The row list is built top to bottom in one pass, where dividers are decided
 * by a flag that the next added row takes up. The placement clamps the card to the window,
 * whatever the anchor rectangle is.
 */
#include "webview/navigation/desktop_native_profile_menu.h"

#include <algorithm>

namespace vantorel::desktop_profile_menu {

QString resolvedName(const QString& displayName)
{
    const QString trimmed = displayName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Account") : trimmed;
}

bool isCompact(double windowWidth)
{
    return windowWidth < compactBelow;
}

QString themeLabel(const QString& theme)
{
    if (theme == QLatin1String("dark"))
        return QStringLiteral("Dark");
    if (theme == QLatin1String("glass"))
        return QStringLiteral("Glass");
    return QStringLiteral("Light");
}

QList<Row> rows(const QString& displayName, bool compact, const QString& clientLabel, bool canSelectClient,
                const QString& theme, const Offers& offers)
{
    using Action = DesktopNativeProfileAction;
    QList<Row> out;
    // A divider that is due but not yet drawn. The next row added through `add` takes it and
    // clears it, so a section with no offered entries leaves neither a doubled line nor one at the
    // end.
    bool divide = false;
    const auto add = [&](const char* key, const QString& label, const char* icon, Action action,
                         bool selector = false) {
        out.append({QString::fromLatin1(key), label, QString::fromLatin1(icon), action, false, selector, divide});
        divide = false;
    };
    const QString name = displayName.trimmed();
    // The name is tested directly and not through resolvedName(), so a blank name gives no heading
    // instead of one that reads "Account".
    if (compact && !name.isEmpty()) {
        out.append({QStringLiteral("desktop-profile-name"), name, QString(), Action::profile, true, false, false});
        divide = true;
    }
    if (canSelectClient && offers.selectClient) {
        const QString client = clientLabel.trimmed();
        add("desktop-profile-client", client.isEmpty() ? QStringLiteral("Select client") : client, "business",
            Action::client, true);
        divide = true;
    }
    add("desktop-profile-theme", themeLabel(theme), "palette", Action::theme, true);
    divide = true;
    add("desktop-profile-account", QStringLiteral("Profile"), "person", Action::profile);
    if (offers.usersPermissions)
        add("desktop-profile-users", QStringLiteral("Users & permissions"), "groups", Action::usersPermissions);
    if (offers.systemSettings)
        add("desktop-profile-settings", QStringLiteral("System settings"), "settings", Action::systemSettings);
    divide = true;
    add("desktop-profile-help", QStringLiteral("Help"), "help", Action::help);
    if (offers.trainingVideos)
        add("desktop-profile-training", QStringLiteral("Training videos"), "school", Action::trainingVideos);
    if (offers.sendFeedback)
        add("desktop-profile-feedback", QStringLiteral("Send Feedback"), "chat_bubble", Action::sendFeedback);
    if (offers.logout) {
        divide = true;
        add("desktop-profile-logout", QStringLiteral("Logout"), "logout", Action::logout);
    }
    return out;
}

QRectF fallbackAnchor(double windowWidth)
{
    // For a window 1200 wide this gives 1068 to 1188, which leaves 12 at the right edge. Below 132
    // the left side stays at 0.
    const double left = std::max(windowWidth - 132, 0.0);
    return QRectF(QPointF(left, 8), QPointF(left + 120, 44));
}

Placement place(double windowWidth, double windowHeight, const QRectF& anchor)
{
    Placement placement;
    placement.width = std::clamp(windowWidth - 24, 200.0, 320.0);
    // The 136 is the least height of 120 plus the margin of 16 used for maxHeight. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    placement.top = std::clamp(anchor.bottom() + 8, 8.0, std::max(windowHeight - 136, 8.0));
    // With a window of 1200 by 800 and the fallback anchor, the card is 320 wide, its top is 44 +
    // 8 = 52, its right inset is 1200 - 1188 = 12 and its height limit is 800 - 52 - 16 = 732.
    placement.rightInset =
        std::clamp(windowWidth - anchor.right(), 12.0, std::max(windowWidth - placement.width - 12, 12.0));
    placement.maxHeight = std::max(windowHeight - placement.top - 16, 120.0);
    return placement;
}

} // namespace vantorel::desktop_profile_menu
