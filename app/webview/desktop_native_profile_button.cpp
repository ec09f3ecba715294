#include "webview/desktop_native_profile_button.h"

#include <QVariantMap>

namespace vantorel {

using namespace desktop_profile_menu;

DesktopNativeProfileButton::DesktopNativeProfileButton(QObject* parent)
    : WorkspaceViewState(parent)
{ }

void DesktopNativeProfileButton::setWindowId(int windowId)
{
    setInput(m_windowId, windowId);
}

void DesktopNativeProfileButton::setWindowWidth(double width)
{
    setInput(m_windowWidth, width);
}

void DesktopNativeProfileButton::setWindowHeight(double height)
{
    setInput(m_windowHeight, height);
}

void DesktopNativeProfileButton::setOnScreen(bool onScreen)
{
    setInput(m_onScreen, onScreen);
}

QString DesktopNativeProfileButton::actionName(DesktopNativeProfileAction action)
{
    switch (action) {
    case DesktopNativeProfileAction::client:
        return QStringLiteral("client");
    case DesktopNativeProfileAction::theme:
        return QStringLiteral("theme");
    case DesktopNativeProfileAction::profile:
        return QStringLiteral("profile");
    case DesktopNativeProfileAction::usersPermissions:
        return QStringLiteral("usersPermissions");
    case DesktopNativeProfileAction::systemSettings:
        return QStringLiteral("systemSettings");
    case DesktopNativeProfileAction::help:
        return QStringLiteral("help");
    case DesktopNativeProfileAction::trainingVideos:
        return QStringLiteral("training");
    case DesktopNativeProfileAction::sendFeedback:
        return QStringLiteral("feedback");
    case DesktopNativeProfileAction::logout:
        return QStringLiteral("logout");
    }
    return {};
}

QVariantList DesktopNativeProfileButton::rowsForView() const
{
    QVariantList out;
    for (const Row& row : m_rows)
        out.append(QVariantMap{{QStringLiteral("key"), row.key},
                               {QStringLiteral("label"), row.label},
                               {QStringLiteral("icon"), row.icon},
                               {QStringLiteral("heading"), row.heading},
                               {QStringLiteral("selector"), row.selector},
                               {QStringLiteral("dividerBefore"), row.dividerBefore}});
    return out;
}

void DesktopNativeProfileButton::open(const QRectF& anchor)
{
    WebviewShellState* shell = workspace();
    if (m_menuOpen || !m_shown || !m_onScreen || !shell)
        return;
    shell->profileMenuAction(m_windowId, QStringLiteral("open"));
    m_placement = place(m_windowWidth, m_windowHeight, anchor.isEmpty() ? fallbackAnchor(m_windowWidth) : anchor);
    m_menuOpen = true;
    emit buttonChanged();
}

void DesktopNativeProfileButton::choose(const QString& key)
{
    if (!m_menuOpen)
        return;
    const auto row =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.key == key && !r.heading; });
    const std::optional<DesktopNativeProfileAction> action =
        row != m_rows.end() ? std::optional(row->action) : std::nullopt;
    m_menuOpen = false;
    emit buttonChanged();
    if (action)
        if (WebviewShellState* shell = workspace())
            shell->profileMenuAction(m_windowId, actionName(*action));
}

void DesktopNativeProfileButton::dismiss()
{
    if (!m_menuOpen)
        return;
    m_menuOpen = false;
    emit buttonChanged();
}

void DesktopNativeProfileButton::refresh()
{
    WebviewShellState* shell = workspace();
    const std::optional<TitleBarDescription> bar = shell ? shell->describeTitleBar(m_windowId) : std::nullopt;
    const bool shown = bar && bar->nativeControls;
    QString name;
    QList<Row> rows;
    if (bar) {
        name = resolvedName(bar->profileName);
        Offers offers;
        offers.selectClient = true;
        offers.usersPermissions = bar->usersPermissions;
        offers.systemSettings = bar->systemSettings;
        offers.trainingVideos = bar->trainingVideos;
        offers.sendFeedback = bar->sendFeedback;
        offers.logout = bar->logout;
        rows = desktop_profile_menu::rows(bar->profileName, compact(), bar->clientLabel, bar->canSelectClient,
                                          bar->theme, offers);
    }
    // A card whose button went away, or whose screen was replaced, closes without an action.
    const bool menuOpen = m_menuOpen && shown && m_onScreen;
    if (shown == m_shown && name == m_name && rows == m_rows && menuOpen == m_menuOpen)
        return;
    m_shown = shown;
    m_name = name;
    m_rows = rows;
    m_menuOpen = menuOpen;
    emit buttonChanged();
}

} // namespace vantorel
