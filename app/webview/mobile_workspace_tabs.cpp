#include "webview/mobile_workspace_tabs.h"

#include "core/isolated_text.h"
#include "navigation/frame_source.h"
#include "prestart/ui/prestart_theme.h"

#include <QTimer>
#include <QVariantMap>

#include <algorithm>

namespace vantorel {

namespace mobile_workspace {

QString openTabsText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" open ")
        + (count == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"));
}

bool tabMatches(const WebviewTabInfo& tab, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    const QString haystack =
        (tab.title + QLatin1Char(' ') + tab.sessionLabel + QLatin1Char(' ') + tab.sessionEmail.value_or(QString()))
            .toLower();
    return haystack.contains(needle);
}

int actionColumns(double availableWidth, double widestLabel)
{
    // Icon 20, gap 8, inner margins 2 x 12 per button; 8 between the columns.
    return availableWidth >= (widestLabel + 20 + 8 + 24) * 2 + 8 ? 2 : 1;
}

bool narrowCards(double screenWidth, double textScale)
{
    return screenWidth < 480 || 14 * textScale > 21;
}

QString actionBadge(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace mobile_workspace

namespace {

QVariantMap entry(const char* key, const char* label, const char* tooltip, const char* icon, bool enabled)
{
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("tooltip"), QString::fromLatin1(tooltip)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("enabled"), enabled}};
}

bool asks(const std::function<bool()>& question)
{
    return question && question();
}

} // namespace

// --- tab switcher ---

MobileWorkspaceTabsState::MobileWorkspaceTabsState(MobileTabSwitcher switcher, MobileTabSwitcherCommands commands,
                                                   PostFrameCallbacks* frames, QObject* parent)
    : QObject(parent)
    , m_switcher(std::move(switcher))
    , m_commands(std::move(commands))
    , m_frames(frames)
    , m_tabs(m_switcher.tabs)
{ }

void MobileWorkspaceTabsState::setSwitcher(MobileTabSwitcher switcher, MobileTabSwitcherCommands commands)
{
    m_switcher = std::move(switcher);
    m_commands = std::move(commands);
    m_tabs = m_switcher.tabs;
    emit tabsChanged();
    emit cardsChanged();
    emit layoutChanged();
}

void MobileWorkspaceTabsState::setViewport(double width, double height, double keyboardInset, double textScale,
                                           double widestLabel)
{
    m_width = width;
    m_height = height;
    m_keyboardInset = std::max(0.0, keyboardInset);
    m_textScale = textScale > 0 ? textScale : 1;
    m_widestLabel = widestLabel;
    emit layoutChanged();
    emit cardsChanged();
}

QString MobileWorkspaceTabsState::headerText() const
{
    return mobile_workspace::openTabsText(m_tabs.size());
}

void MobileWorkspaceTabsState::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    emit cardsChanged();
}

QVariantList MobileWorkspaceTabsState::cards() const
{
    QVariantList list;
    for (const WebviewTabInfo& tab : m_tabs) {
        if (!mobile_workspace::tabMatches(tab, m_query))
            continue;
        const QString email = tab.sessionEmail.value_or(QString());
        list.append(QVariantMap{
            {QStringLiteral("id"), tab.id},
            {QStringLiteral("title"), tab.title},
            {QStringLiteral("subtitle"),
             email.isEmpty() ? tab.sessionLabel : isolatedText(tab.sessionLabel) + QStringLiteral(" · ") + email},
            {QStringLiteral("icon"), tab.icon.isEmpty() ? QStringLiteral("language") : tab.icon},
            {QStringLiteral("colour"), QColor::fromRgba(tab.sessionColour)},
            {QStringLiteral("selected"), tab.id == m_switcher.selectedId},
        });
    }
    return list;
}

QString MobileWorkspaceTabsState::emptyText() const
{
    if (m_tabs.isEmpty())
        return QStringLiteral("No open tabs yet");
    for (const WebviewTabInfo& tab : m_tabs) {
        if (mobile_workspace::tabMatches(tab, m_query))
            return {};
    }
    return QStringLiteral("No matching tabs");
}

QVariantList MobileWorkspaceTabsState::actions() const
{
    const MobileTabSwitcherCommands& c = m_commands;
    const bool idle = !m_busy;
    QVariantList list{
        entry("mobile-tabs-reopen", "Reopen tab", "Reopen closed tab", "restore", idle && asks(c.canReopenClosedTab)),
        entry("mobile-tabs-saved", "Saved tabs", "Open saved tabs", "bookmarks", idle && bool(c.onOpenSaved)),
        entry("mobile-tabs-save-set", "Save tab set", "Save all tabs as a set", "library_add",
              idle && bool(c.onSaveSet)),
        entry("mobile-tabs-save-tab", "Save tab", "Save current tab", "bookmark_add",
              idle && asks(c.canSaveCurrentTab)),
    };
    if (c.onMergePanes)
        list.append(entry("mobile-tabs-merge", "Merge panes", "Merge panes", "call_merge", idle));
    return list;
}

int MobileWorkspaceTabsState::actionColumns() const
{
    return mobile_workspace::actionColumns(m_width - 32, m_widestLabel);
}

bool MobileWorkspaceTabsState::compact() const
{
    // At least 120 stay above the keyboard; the content sits 12 from the top and the bottom.
    const double inset = std::min(m_keyboardInset, std::max(0.0, m_height - 120));
    return m_height - inset - 24 < 220;
}

bool MobileWorkspaceTabsState::narrow() const
{
    return mobile_workspace::narrowCards(m_width, m_textScale);
}

bool MobileWorkspaceTabsState::canSplit() const
{
    bool value = m_switcher.canSplit;
    if (m_commands.canSplitNow) {
        if (const std::optional<bool> now = m_commands.canSplitNow())
            value = *now;
    }
    return value && m_width >= mobile_workspace::splitScreenWidth;
}

QVariantList MobileWorkspaceTabsState::paneActions() const
{
    QVariantList list;
    const auto add = [&](const char* value, const char* text) {
        list.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                                {QStringLiteral("text"), QString::fromLatin1(text)},
                                {QStringLiteral("icon"), QString()},
                                {QStringLiteral("enabled"), !m_busy},
                                {QStringLiteral("divider"), false}});
    };
    if (canSplit()) {
        add("splitLeft", "Split left");
        add("splitRight", "Split right");
        add("splitAbove", "Split above");
        add("splitBelow", "Split below");
    }
    if (m_switcher.hasSplit) {
        add("moveToOtherPane", "Move to other pane");
        add("mergePanes", "Merge panes");
    }
    return list;
}

void MobileWorkspaceTabsState::finish(std::optional<QString> chosen)
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(std::move(chosen));
}

void MobileWorkspaceTabsState::chooseTab(const QString& id)
{
    if (m_busy)
        return;
    finish(id);
}

void MobileWorkspaceTabsState::closeCard(const QString& id)
{
    if (m_busy)
        return;
    const qsizetype before = m_tabs.size();
    m_tabs.removeIf([&](const WebviewTabInfo& tab) { return tab.id == id; });
    if (m_tabs.size() == before)
        return;
    emit tabsChanged();
    emit cardsChanged();
    // Copied first: closing the sheet may take this object away.
    const std::function<void(const QString&)> onClose = m_commands.onClose;
    if (m_tabs.isEmpty())
        finish(std::nullopt);
    if (onClose)
        onClose(id);
}

void MobileWorkspaceTabsState::dismiss()
{
    finish(std::nullopt);
}

void MobileWorkspaceTabsState::closeAndDispatch(std::function<void()> action)
{
    if (m_busy)
        return;
    m_busy = true;
    emit busyChanged();
    emit layoutChanged();
    finish(std::nullopt);
    if (!action)
        return;
    // Runs after the sheet has started closing, once, whatever happens to this object.
    if (m_frames) {
        m_frames->add(m_frames, std::move(action));
        if (FrameSource* source = m_frames->frameSource())
            source->requestFrame();
    } else {
        QTimer::singleShot(0, std::move(action));
    }
}

void MobileWorkspaceTabsState::runAction(const QString& key)
{
    const MobileTabSwitcherCommands& c = m_commands;
    std::function<void()> action;
    if (key == QStringLiteral("mobile-tabs-reopen") && asks(c.canReopenClosedTab))
        action = c.onReopenClosedTab;
    else if (key == QStringLiteral("mobile-tabs-saved"))
        action = c.onOpenSaved;
    else if (key == QStringLiteral("mobile-tabs-save-set"))
        action = c.onSaveSet;
    else if (key == QStringLiteral("mobile-tabs-save-tab") && asks(c.canSaveCurrentTab))
        action = c.onSaveTab;
    else if (key == QStringLiteral("mobile-tabs-merge"))
        action = c.onMergePanes;
    if (action)
        closeAndDispatch(std::move(action));
}

void MobileWorkspaceTabsState::runTabAction(const QString& id, const QString& action)
{
    bool offered = false;
    for (const QVariant& item : paneActions())
        offered = offered || item.toMap().value(QStringLiteral("value")).toString() == action;
    if (!offered || !m_commands.onTabAction)
        return;
    closeAndDispatch([run = m_commands.onTabAction, id, action] { run(id, action); });
}

void MobileWorkspaceTabsState::newTab()
{
    closeAndDispatch(m_commands.onNewTab);
}

// --- bottom bar ---

MobileWorkspaceBottomBarState::MobileWorkspaceBottomBarState(QObject* parent)
    : QObject(parent)
{ }

void MobileWorkspaceBottomBarState::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    emit changed();
}

QVariantList MobileWorkspaceBottomBarState::items() const
{
    QVariantList list;
    const auto add = [&](const QString& key, const QString& label, const QString& tooltip, const QString& icon,
                         bool selected, bool enabled, const QString& badge, bool opensMenu) {
        list.append(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("tooltip"), tooltip.isEmpty() ? label : tooltip},
                                {QStringLiteral("icon"), icon},
                                {QStringLiteral("selected"), selected},
                                {QStringLiteral("enabled"), enabled},
                                {QStringLiteral("badge"), badge},
                                {QStringLiteral("opensMenu"), opensMenu},
                                {QStringLiteral("divider"), false}});
    };
    const std::optional<Item> selected = m_inputs.selectedItem;
    if (m_inputs.onHome) {
        const bool home = selected == Item::Home;
        add(QStringLiteral("mobile-workspace-home"), QStringLiteral("Home"), {}, QStringLiteral("home"), home, true, {},
            false);
    }
    const int count = m_inputs.openTabCount;
    add(QStringLiteral("mobile-workspace-tabs"), QStringLiteral("Tabs"), QStringLiteral("Open tabs (%1)").arg(count),
        QStringLiteral("tab"), selected == Item::Tabs, bool(m_inputs.onTabs),
        count > 0 ? QString::number(count) : QString(), false);
    add(QStringLiteral("mobile-workspace-menu"), QStringLiteral("Menu"), {}, QStringLiteral("menu"),
        selected == Item::Menu, bool(m_inputs.onMenu), {}, false);
    if (compact()) {
        list.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("mobile-workspace-bottom-divider")},
                                {QStringLiteral("divider"), true}});
        for (const NativeBottomBarAction& action : m_inputs.nativeActions) {
            const bool enabled = bool(action.onPressed);
            add(action.key, action.label, action.tooltip, action.icon, enabled && action.selected, enabled,
                mobile_workspace::actionBadge(action.badgeCount), action.opensMenu);
        }
    }
    return list;
}

QColor MobileWorkspaceBottomBarState::accent() const
{
    return dark() ? QColor(Qt::white) : VNBrandColours::current().brandAccent;
}

QColor MobileWorkspaceBottomBarState::foreground() const
{
    return dark() ? QColor::fromRgbF(1, 1, 1, 0.82f) : QColor(0x1c, 0x25, 0x2c, qRound(0.78 * 255));
}

QColor MobileWorkspaceBottomBarState::disabledColour() const
{
    return dark() ? QColor::fromRgbF(1, 1, 1, 0.42f) : QColor(0x1c, 0x25, 0x2c, qRound(0.42 * 255));
}

QColor MobileWorkspaceBottomBarState::selectedFill() const
{
    return dark() ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(0, 0, 0, 0.07f);
}

QColor MobileWorkspaceBottomBarState::selectedBorder() const
{
    return dark() ? QColor::fromRgbF(1, 1, 1, 0.14f) : QColor::fromRgbF(1, 1, 1, 0.55f);
}

QColor MobileWorkspaceBottomBarState::dividerColour() const
{
    return dark() ? QColor::fromRgbF(1, 1, 1, 0.18f) : QColor::fromRgbF(0, 0, 0, 0.12f);
}

void MobileWorkspaceBottomBarState::press(const QString& key) const
{
    if (key == QStringLiteral("mobile-workspace-home")) {
        if (m_inputs.onHome)
            m_inputs.onHome();
        return;
    }
    if (key == QStringLiteral("mobile-workspace-tabs")) {
        if (m_inputs.onTabs)
            m_inputs.onTabs();
        return;
    }
    if (key == QStringLiteral("mobile-workspace-menu")) {
        if (m_inputs.onMenu)
            m_inputs.onMenu();
        return;
    }
    for (const NativeBottomBarAction& action : m_inputs.nativeActions) {
        if (action.key == key && action.onPressed) {
            const std::function<void()> run = action.onPressed;
            run();
            return;
        }
    }
}

} // namespace vantorel
