#pragma once

#include "launcher/launcher_menu_list_model.h"
#include "launcher/offline_status.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vantorel {

class Clock;

/// The card of a native area on the home: its key, texts and icon, and what a tap does.
struct LauncherAreaCard
{
    QString key;
    QString title;
    QString subtitle;
    QString icon;
    std::function<void()> open;
};

/// What the native home can do, handed in by the boot screen. An empty function is an action
/// the home does not offer (resume web tabs, saved tabs…); the native areas it offers come as
/// their cards.
struct LauncherActions
{
    std::function<void()> openDashboard;
    std::function<void()> openLiveMap;
    std::function<void()> openApps;
    std::function<void()> openOfflinePrestarts;
    std::function<void()> openProfile;
    std::function<void()> logOut;
    std::function<void()> resumeWebTabs;
    std::function<void()> openSavedTabs;
    std::function<void()> installTracker;
    std::function<void()> search;
    std::function<void()> inbox;
    /// The offered native areas' cards, shown after the live map in this order.
    QList<LauncherAreaCard> areaCards;
    std::function<void()> reloadCatalogue;
    /// A page chosen in the sidebar, by its address as the menu gave it.
    std::function<void(const QString& url)> openSidebarPage;
};

/// The native home's state: the option cards, the quick buttons, the toolbar description and
/// the desktop sidebar, all from the inputs the boot screen gives on every rebuild. The view
/// binds to it and calls its invokables; the only things the home keeps itself are the
/// sidebar choice and whether the sidebar was ever open.
class LauncherScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The boot screen makes the home's state")

    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString logoUrl READ logoUrl CONSTANT)
    Q_PROPERTY(QAbstractItemModel* optionRows READ optionRowModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* extraOptionRows READ extraOptionRowModel CONSTANT)
    Q_PROPERTY(bool searchOffered READ searchOffered NOTIFY changed)
    Q_PROPERTY(bool inboxOffered READ inboxOffered NOTIFY changed)
    Q_PROPERTY(bool resumeOffered READ resumeOffered NOTIFY changed)
    Q_PROPERTY(int inboxCount READ inboxCount NOTIFY changed)
    Q_PROPERTY(QString inboxBadge READ inboxBadge NOTIFY changed)
    Q_PROPERTY(QVariantList toolbarActions READ toolbarActions NOTIFY changed)
    Q_PROPERTY(bool hostToolbarMirrors READ hostToolbarMirrors NOTIFY changed)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY sidebarChanged)
    Q_PROPERTY(bool sidebarOpen READ sidebarOpen NOTIFY sidebarChanged)
    Q_PROPERTY(bool sidebarEverOpen READ sidebarEverOpen NOTIFY sidebarChanged)
    Q_PROPERTY(bool sidebarOverlays READ sidebarOverlays NOTIFY sidebarChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidthValue CONSTANT)
    Q_PROPERTY(QString sidebarToggleTooltip READ sidebarToggleTooltip NOTIFY sidebarChanged)
    Q_PROPERTY(QVariantList quickActions READ quickActions CONSTANT)
    Q_PROPERTY(QAbstractItemModel* catalogueRows READ catalogueRowModel CONSTANT)
    Q_PROPERTY(bool catalogueLoading READ catalogueLoading NOTIFY changed)
    Q_PROPERTY(QString catalogueError READ catalogueError NOTIFY changed)

public:
    /// Below this window width the sidebar starts closed and lies over the content.
    static constexpr double wideWindow = 760;
    static constexpr double sidebarWidth = 264;

    /// `clock` gives "now" for the sync age; it must outlive the state.
    explicit LauncherScreenState(Clock& clock, QObject* parent = nullptr);

    /// The inputs of one rebuild.
    struct Inputs
    {
        bool active = false;
        OfflineStatus offlineStatus;
        int inboxCount = 0;
        /// The sidebar menu's apps as the view lists them (name, url, pages of title and url).
        QVariantList catalogueApps;
        bool catalogueLoading = false;
        QString catalogueError;
    };

    void setInputs(const Inputs& inputs);
    void setActions(LauncherActions actions);
    void setInboxCount(int count);
    const Inputs& inputs() const { return m_inputs; }

    bool active() const { return m_inputs.active; }
    QString appName() const;
    QString logoUrl() const;
    QVariantList options() const;
    QVariantList extraOptions() const;
    /// The cards of `options` and `extraOptions` as the view lists them.
    QAbstractItemModel* optionRowModel() const { return m_optionRows; }
    QAbstractItemModel* extraOptionRowModel() const { return m_extraOptionRows; }
    bool searchOffered() const { return bool(m_actions.search); }
    bool inboxOffered() const { return bool(m_actions.inbox); }
    bool resumeOffered() const { return bool(m_actions.resumeWebTabs); }
    int inboxCount() const { return m_inputs.inboxCount; }
    QString inboxBadge() const;
    QVariantList toolbarActions() const;
    /// Whether a host toolbar mirrors the home's actions; no host on this desktop does.
    bool hostToolbarMirrors() const { return false; }

    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    bool sidebarOpen() const;
    bool sidebarEverOpen() const { return m_sidebarEverOpen; }
    bool sidebarOverlays() const { return m_windowWidth < wideWindow; }
    double sidebarWidthValue() const { return sidebarWidth; }
    QString sidebarToggleTooltip() const;
    QVariantList quickActions() const;
    /// The menu of `Inputs::catalogueApps` as the sidebar lists it.
    LauncherMenuListModel* catalogueRows() const { return m_catalogueRows; }
    QAbstractItemModel* catalogueRowModel() const { return m_catalogueRows; }
    bool catalogueLoading() const { return m_inputs.catalogueLoading; }
    QString catalogueError() const { return m_inputs.catalogueError; }

    /// Runs the card's action by its key ("launcher-option-live-map"…); false for an unknown key.
    Q_INVOKABLE bool activateOption(const QString& key);
    /// Runs a toolbar action by its id; any other id does nothing.
    Q_INVOKABLE void activateToolbarAction(const QString& id);
    Q_INVOKABLE void search();
    Q_INVOKABLE void inbox();
    Q_INVOKABLE void resumeWebTabs();
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void logOut();
    Q_INVOKABLE void toggleSidebar();
    /// The sidebar surface's dismiss and the drawer's close.
    Q_INVOKABLE void closeSidebar();
    /// A quick action of the sidebar by its key ("home", "dash", "apps").
    Q_INVOKABLE void activateQuickAction(const QString& key);
    Q_INVOKABLE void openSidebarPage(const QString& url);
    Q_INVOKABLE void openSidebarDashboard();
    Q_INVOKABLE void reloadCatalogue();
    /// Cards per row for a grid of that width at that text scale.
    Q_INVOKABLE int gridColumns(double availableWidth, double textScale) const;

signals:
    void changed();
    void sidebarChanged();
    /// The view scrolls the content back to the top.
    void scrollToTopRequested();

private:
    struct Option
    {
        QString key;
        QString title;
        QString subtitle;
        QString icon;
        std::function<void()> action;
        bool offline = false;
    };

    QList<Option> optionList() const;
    QList<Option> extraOptionList() const;
    QVariantMap describe(const Option& option) const;
    LauncherOptionRow rowOf(const Option& option) const;
    void updateOptionRows();
    /// In a narrow window, anything chosen in the sidebar closes it first.
    void closeIfNarrow();
    void noteSidebarState();
    static void run(const std::function<void()>& action);

    Clock& m_clock;
    Inputs m_inputs;
    LauncherMenuListModel* m_catalogueRows;
    LauncherOptionListModel* m_optionRows;
    LauncherOptionListModel* m_extraOptionRows;
    LauncherActions m_actions;
    double m_windowWidth = 0;
    std::optional<bool> m_sidebarChoice;
    bool m_sidebarEverOpen = false;
};

} // namespace vantorel
