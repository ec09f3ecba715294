#pragma once

#include "webview/mobile_workspace.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vantorel {

class PostFrameCallbacks;

/// An action a native screen offers for the bottom bar of narrow layouts.
struct NativeBottomBarAction
{
    QString key;
    QString label;
    QString tooltip;
    QString icon;
    /// None: the action is shown disabled.
    std::function<void()> onPressed;
    int badgeCount = 0;
    /// Drawn with a drop-down mark.
    bool opensMenu = false;
    bool selected = false;
};

/// The shell's commands a tab switcher runs; an unset optional one is not offered.
struct MobileTabSwitcherCommands
{
    std::function<void(const QString& id)> onClose;
    std::function<void()> onNewTab;
    /// A pane action by its value ("splitLeft", "moveToOtherPane", "mergePanes", ...).
    std::function<void(const QString& id, const QString& action)> onTabAction;
    std::function<void()> onReopenClosedTab;
    std::function<void()> onOpenSaved;
    std::function<void()> onSaveSet;
    std::function<void()> onSaveTab;
    std::function<void()> onMergePanes;
    std::function<bool()> canReopenClosedTab;
    std::function<bool()> canSaveCurrentTab;
    /// Asks afresh whether splitting is possible; none (or no answer) leaves `canSplit`.
    std::function<std::optional<bool>()> canSplitNow;
};

namespace mobile_workspace {

/// "3 open tabs", "1 open tab".
QString openTabsText(qsizetype count);
/// Whether `tab` matches the switcher's search text.
bool tabMatches(const WebviewTabInfo& tab, const QString& query);
/// The action block's columns for the width available and the widest label.
int actionColumns(double availableWidth, double widestLabel);
/// A card's pane actions sit under the row (labelled) on a narrow screen or large text.
bool narrowCards(double screenWidth, double textScale);
/// Splitting is offered only from this screen width.
inline constexpr double splitScreenWidth = 840;
/// A native action's badge: the count up to 99, then "99+"; empty for none.
QString actionBadge(int count);

} // namespace mobile_workspace

/// The tab switcher sheet of narrow layouts: its own list of tabs, the search text, the action
/// block and the cards. It only reports: the chosen tab id when it closes, or one command run
/// after the frame that follows its closing.
class MobileWorkspaceTabsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the sheet host.")
    Q_PROPERTY(QString headerText READ headerText NOTIFY tabsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    /// The cards that match the query: maps of id, title, subtitle, icon, colour, selected.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    /// Shown in place of the cards when none matches; empty when some do.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY cardsChanged)
    /// The action block's buttons: maps of key, label, tooltip, icon, enabled.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY layoutChanged)
    Q_PROPERTY(int actionColumns READ actionColumns NOTIFY layoutChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY layoutChanged)
    Q_PROPERTY(bool cardsHaveActions READ cardsHaveActions NOTIFY layoutChanged)

public:
    MobileWorkspaceTabsState(MobileTabSwitcher switcher, MobileTabSwitcherCommands commands, PostFrameCallbacks* frames,
                             QObject* parent = nullptr);

    /// New parameters from the shell: the working list becomes a fresh copy.
    void setSwitcher(MobileTabSwitcher switcher, MobileTabSwitcherCommands commands);

    /// The sheet's size, the keyboard's inset, the text scale and the widest action label as
    /// the view lays them out.
    Q_INVOKABLE void setViewport(double width, double height, double keyboardInset, double textScale,
                                 double widestLabel);

    QString headerText() const;
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool busy() const { return m_busy; }
    QVariantList cards() const;
    QString emptyText() const;
    QVariantList actions() const;
    int actionColumns() const;
    bool compact() const;
    bool narrow() const;
    bool cardsHaveActions() const { return canSplit() || m_switcher.hasSplit; }
    bool canSplit() const;
    qsizetype tabCount() const { return m_tabs.size(); }

    /// The pane actions of a card: maps of value and text.
    Q_INVOKABLE QVariantList paneActions() const;

    Q_INVOKABLE void chooseTab(const QString& id);
    Q_INVOKABLE void closeCard(const QString& id);
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void runAction(const QString& key);
    Q_INVOKABLE void runTabAction(const QString& id, const QString& action);
    Q_INVOKABLE void newTab();

signals:
    void tabsChanged();
    void queryChanged();
    void busyChanged();
    void cardsChanged();
    void layoutChanged();
    /// The sheet closes: with the chosen tab id, or with none.
    void finished(std::optional<QString> chosen);

private:
    void closeAndDispatch(std::function<void()> action);
    void finish(std::optional<QString> chosen);

    MobileTabSwitcher m_switcher;
    MobileTabSwitcherCommands m_commands;
    QPointer<PostFrameCallbacks> m_frames;
    QList<WebviewTabInfo> m_tabs;
    QString m_query;
    bool m_busy = false;
    bool m_finished = false;
    double m_width = 400;
    double m_height = 700;
    double m_keyboardInset = 0;
    double m_textScale = 1;
    double m_widestLabel = 0;
};

/// The floating navigation capsule of narrow layouts: Home, Tabs, Menu and the native screen's
/// actions after a divider. Holds no state of its own; it calls its callbacks.
class MobileWorkspaceBottomBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its host.")
    /// Maps of key, label, tooltip, icon, selected, enabled, badge, opensMenu, divider.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(double capsuleMaxWidth READ capsuleMaxWidth NOTIFY changed)
    Q_PROPERTY(double sideMargin READ sideMargin NOTIFY changed)
    Q_PROPERTY(double itemMinWidth READ itemMinWidth NOTIFY changed)
    Q_PROPERTY(double labelSize READ labelSize NOTIFY changed)
    Q_PROPERTY(double iconSize READ iconSize NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor disabledColour READ disabledColour NOTIFY changed)
    Q_PROPERTY(QColor selectedFill READ selectedFill NOTIFY changed)
    Q_PROPERTY(QColor selectedBorder READ selectedBorder NOTIFY changed)
    Q_PROPERTY(QColor dividerColour READ dividerColour NOTIFY changed)

public:
    enum class Item {
        Home,
        Tabs,
        Menu
    };

    struct Inputs
    {
        int openTabCount = 0;
        std::function<void()> onMenu;
        std::function<void()> onTabs;
        std::function<void()> onHome;
        std::optional<Item> selectedItem;
        bool dark = false;
        QList<NativeBottomBarAction> nativeActions;
    };

    explicit MobileWorkspaceBottomBarState(QObject* parent = nullptr);

    void setInputs(Inputs inputs);

    QVariantList items() const;
    bool compact() const { return !m_inputs.nativeActions.isEmpty(); }
    double capsuleMaxWidth() const { return compact() ? 520 : 380; }
    double sideMargin() const { return compact() ? 10 : 16; }
    double itemMinWidth() const { return compact() ? 44 : 48; }
    double labelSize() const { return compact() ? 10.5 : 11.5; }
    double iconSize() const { return compact() ? 20 : 21; }
    bool dark() const { return m_inputs.dark; }
    QColor accent() const;
    QColor foreground() const;
    QColor disabledColour() const;
    QColor selectedFill() const;
    QColor selectedBorder() const;
    QColor dividerColour() const;

    Q_INVOKABLE void press(const QString& key) const;

signals:
    void changed();

private:
    Inputs m_inputs;
};

} // namespace vantorel
