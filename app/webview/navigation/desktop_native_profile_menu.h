#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace vantorel {

/// What a row of the desktop profile menu asks for; the title bar decides what each does.
enum class DesktopNativeProfileAction {
    client,
    theme,
    profile,
    usersPermissions,
    systemSettings,
    help,
    trainingVideos,
    sendFeedback,
    logout,
};

/// The profile button of a native tab's title bar and the menu card it opens: the button's
/// form, the card's rows and where the card goes.
namespace desktop_profile_menu {

/// Below this window width the button shows only its icon and the card names the account.
inline constexpr double compactBelow = 1000;

/// One line of the card: the account's name as a heading, or a row that reports an action.
struct Row
{
    QString key;
    QString label;
    /// Empty for the heading.
    QString icon;
    DesktopNativeProfileAction action = DesktopNativeProfileAction::profile;
    bool heading = false;
    /// A selector (client, theme) shows its value in a field with a chevron.
    bool selector = false;
    bool dividerBefore = false;

    friend bool operator==(const Row&, const Row&) = default;
};

/// The entries the title bar offers besides those every card has.
struct Offers
{
    bool selectClient = false;
    bool usersPermissions = false;
    bool systemSettings = false;
    bool trainingVideos = false;
    bool sendFeedback = false;
    bool logout = false;
};

/// The card's place for a window of `windowWidth` by `windowHeight` under the button at `anchor`.
struct Placement
{
    double width = 0;
    double top = 0;
    double rightInset = 0;
    double maxHeight = 0;

    friend bool operator==(const Placement&, const Placement&) = default;
};

/// `displayName` trimmed, or "Account"; also the button's tooltip.
QString resolvedName(const QString& displayName);
bool isCompact(double windowWidth);
/// "Light", "Dark" or "Glass".
QString themeLabel(const QString& theme);
/// The card's lines, top to bottom.
QList<Row> rows(const QString& displayName, bool compact, const QString& clientLabel, bool canSelectClient,
                const QString& theme, const Offers& offers);
/// Where the button is taken to be when it cannot be measured: the top right of the window.
QRectF fallbackAnchor(double windowWidth);
Placement place(double windowWidth, double windowHeight, const QRectF& anchor);

} // namespace desktop_profile_menu

} // namespace vantorel
