/*
 * Holds what the launcher home shows and routes its clicks to the actions it was given. Inputs and
 * actions come in through setters, which rebuild the two option models before they emit changed.
 * Clicks return as keys or ids, are matched against the same lists the view was built from or
 * against fixed names, and end in run, which ignores an unset action. The sidebar keeps separate
 * state: the window width decides until the user makes a choice.
 */
#include "launcher/launcher_screen_state.h"

#include "branding/brand.h"
#include "config.h"
#include "core/clock.h"
#include "launcher/launcher_texts.h"

namespace vantorel {

LauncherScreenState::LauncherScreenState(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_catalogueRows(new LauncherMenuListModel(this))
    , m_optionRows(new LauncherOptionListModel(this))
    , m_extraOptionRows(new LauncherOptionListModel(this))
{
    // Fills the models at once, so the view has cards before any inputs or actions arrive.
    updateOptionRows();
}

void LauncherScreenState::setInputs(const Inputs& inputs)
{
    m_inputs = inputs;
    // Both models are refilled before the signal, so a listener that reads them on changed finds
    // rows that match the new inputs.
    m_catalogueRows->setRows(launcherMenuRows(inputs.catalogueApps));
    updateOptionRows();
    emit changed();
}

void LauncherScreenState::setActions(LauncherActions actions)
{
    m_actions = std::move(actions);
    // Actions decide which cards exist, not only what they do: area cards and saved tabs appear
    // only with an action, so the rows are rebuilt here too.
    updateOptionRows();
    emit changed();
}

void LauncherScreenState::setInboxCount(int count)
{
    // An unchanged count emits nothing. The option rows are left alone because no card shows the
    // inbox count.
    if (m_inputs.inboxCount == count)
        return;
    m_inputs.inboxCount = count;
    emit changed();
}

QString LauncherScreenState::appName() const
{
    return VantorelConfig::appName();
}

QString LauncherScreenState::logoUrl() const
{
    return Brand::current().logoUrl();
}

// Builds the main cards afresh on each call, in display order, as the one source for the models,
// the variant lists and click handling. The fixed cards are listed even when their action is
// unset; an area card without one is left out.
QList<LauncherScreenState::Option> LauncherScreenState::optionList() const
{
    QList<Option> list;
    list.append({QStringLiteral("launcher-option-dashboard"), QStringLiteral("Dashboard"),
                 QStringLiteral("Fleet status and alerts"), QStringLiteral("speed"), m_actions.openDashboard});
    list.append({QStringLiteral("launcher-option-live-map"), QStringLiteral("Live Map"),
                 QStringLiteral("Live locations and asset status"), QStringLiteral("map"), m_actions.openLiveMap});
    for (const LauncherAreaCard& card : m_actions.areaCards)
        if (card.open)
            list.append({card.key, card.title, card.subtitle, card.icon, card.open});
    list.append({QStringLiteral("launcher-option-apps"), appName() + QStringLiteral(" Apps"),
                 QStringLiteral("All platform apps and tools"), QStringLiteral("apps"), m_actions.openApps});
    // The closing true marks this as the offline card, for which rowOf adds badges and a footnote.
    // The subtitle is worded for the clock's time at this call, so a model row keeps that wording
    // until the rows are rebuilt.
    list.append({QStringLiteral("launcher-option-prestarts"), QStringLiteral("Pre-starts"),
                 launcher_texts::offlineSubtitle(m_inputs.offlineStatus, m_clock.now()), QStringLiteral("checklist"),
                 m_actions.openOfflinePrestarts, true});
    return list;
}

QList<LauncherScreenState::Option> LauncherScreenState::extraOptionList() const
{
    QList<Option> list;
    // Saved tabs is dropped when it has no action, while the tracker card below is always listed.
    if (m_actions.openSavedTabs)
        list.append({QStringLiteral("launcher-option-saved-tabs"), QStringLiteral("Saved tabs"),
                     QStringLiteral("Your pages and tab sets"), QStringLiteral("bookmarks"), m_actions.openSavedTabs});
    list.append({QStringLiteral("launcher-option-install-tracker"), QStringLiteral("Install tracker"),
                 QStringLiteral("Set up and test a tracker"), QStringLiteral("sensors"), m_actions.installTracker});
    return list;
}

LauncherOptionRow LauncherScreenState::rowOf(const Option& option) const
{
    LauncherOptionRow row{option.key, option.title, option.subtitle, option.icon, {}, {}};
    if (option.offline) {
        for (const LauncherBadge& badge : launcher_texts::offlineBadges(m_inputs.offlineStatus))
            row.badges.append(
                QVariantMap{{QStringLiteral("text"), badge.text}, {QStringLiteral("colour"), badge.colour}});
        row.footnote = launcher_texts::offlineFootnote(m_inputs.offlineStatus);
    }
    return row;
}

QVariantMap LauncherScreenState::describe(const Option& option) const
{
    // Goes through rowOf so that the map and the model row of a card cannot differ in their texts.
    const LauncherOptionRow row = rowOf(option);
    return {{QStringLiteral("key"), row.optionKey},     {QStringLiteral("title"), row.title},
            {QStringLiteral("subtitle"), row.subtitle}, {QStringLiteral("icon"), row.icon},
            {QStringLiteral("badges"), row.badges},     {QStringLiteral("footnote"), row.footnote}};
}

void LauncherScreenState::updateOptionRows()
{
    // Turns options into rows without their actions; the view hands back a key, and activateOption
    // finds the action again.
    const auto rowsOf = [this](const QList<Option>& options) {
        QList<LauncherOptionRow> rows;
        for (const Option& option : options)
            rows.append(rowOf(option));
        return rows;
    };
    m_optionRows->setRows(rowsOf(optionList()));
    m_extraOptionRows->setRows(rowsOf(extraOptionList()));
}

QVariantList LauncherScreenState::options() const
{
    QVariantList out;
    for (const Option& option : optionList())
        out.append(describe(option));
    return out;
}

QVariantList LauncherScreenState::extraOptions() const
{
    QVariantList out;
    for (const Option& option : extraOptionList())
        out.append(describe(option));
    return out;
}

QString LauncherScreenState::inboxBadge() const
{
    return launcher_texts::inboxBadge(m_inputs.inboxCount);
}

// Search and inbox are offered only when they have an action; profile and log out are always
// there. The ids must match the names compared in activateToolbarAction, or a button would do
// nothing.
QVariantList LauncherScreenState::toolbarActions() const
{
    auto action = [](const QString& id, const QString& label, const QString& symbol, bool destructive,
                     std::optional<int> badge) {
        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("symbol"), symbol},
                           {QStringLiteral("enabled"), true},
                           {QStringLiteral("selected"), false},
                           {QStringLiteral("destructive"), destructive},
                           {QStringLiteral("badge"), badge ? QVariant(*badge) : QVariant()}};
    };
    QVariantList list;
    if (m_actions.search)
        list.append(action(QStringLiteral("search"), QStringLiteral("Search"), QStringLiteral("magnifyingglass"), false,
                           std::nullopt));
    // The badge is set from 1 upwards; at 0 or below it is an invalid QVariant, so no number is
    // passed.
    if (m_actions.inbox)
        list.append(action(QStringLiteral("inbox"), QStringLiteral("Inbox"), QStringLiteral("bell"), false,
                           m_inputs.inboxCount >= 1 ? std::optional<int>(m_inputs.inboxCount) : std::nullopt));
    list.append(action(QStringLiteral("profile"), QStringLiteral("My profile"), QStringLiteral("person.crop.circle"),
                       false, std::nullopt));
    list.append(action(QStringLiteral("logout"), QStringLiteral("Log out"),
                       QStringLiteral("rectangle.portrait.and.arrow.right"), true, std::nullopt));
    return list;
}

void LauncherScreenState::setWindowWidth(double width)
{
    // qFuzzyCompare measures relative to the smaller value, so near zero almost any difference
    // counts as a change. Adding 1 to both sides makes 0 and a tiny rounding remainder compare
    // equal.
    if (qFuzzyCompare(m_windowWidth + 1, width + 1))
        return;
    m_windowWidth = width;
    // Noted before the signal, because widening the window can open the sidebar without a click.
    noteSidebarState();
    emit sidebarChanged();
}

bool LauncherScreenState::sidebarOpen() const
{
    // An explicit choice wins over the width, whether it was to open or to close.
    if (m_sidebarChoice)
        return *m_sidebarChoice;
    return m_windowWidth >= wideWindow;
}

QString LauncherScreenState::sidebarToggleTooltip() const
{
    return sidebarOpen() ? QStringLiteral("Hide menu") : QStringLiteral("Show menu");
}

// The keys are matched in activateQuickAction. Home is the entry marked as selected because these
// buttons belong to the home itself.
QVariantList LauncherScreenState::quickActions() const
{
    auto quick = [](const QString& key, const QString& label, const QString& tooltip, const QString& icon,
                    bool selected) {
        return QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("tooltip"), tooltip},
                           {QStringLiteral("icon"), icon},
                           {QStringLiteral("selected"), selected}};
    };
    return {
        quick(QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("App home"), QStringLiteral("home"), true),
        quick(QStringLiteral("dash"), QStringLiteral("Dash"), QStringLiteral("Dashboard"), QStringLiteral("speed"),
              false),
        quick(QStringLiteral("apps"), QStringLiteral("Apps"), QStringLiteral("All apps"), QStringLiteral("grid_view"),
              false)};
}

void LauncherScreenState::run(const std::function<void()>& action)
{
    if (action)
        action();
}

// Searches the main and the extra cards by key. True means that the card exists, even when its
// action is unset and nothing ran; false means that no current card has the key, as for saved tabs
// once their action is gone.
bool LauncherScreenState::activateOption(const QString& key)
{
    // The list is built anew and holds copies of the actions, so one that replaces the screen's
    // actions while running does not destroy itself.
    QList<Option> all = optionList();
    all.append(extraOptionList());
    for (const Option& option : all) {
        if (option.key == key) {
            run(option.action);
            return true;
        }
    }
    return false;
}

void LauncherScreenState::activateToolbarAction(const QString& id)
{
    if (id == QLatin1String("search"))
        run(m_actions.search);
    else if (id == QLatin1String("inbox"))
        run(m_actions.inbox);
    else if (id == QLatin1String("profile"))
        run(m_actions.openProfile);
    else if (id == QLatin1String("logout"))
        run(m_actions.logOut);
}

void LauncherScreenState::search()
{
    run(m_actions.search);
}
void LauncherScreenState::inbox()
{
    run(m_actions.inbox);
}
void LauncherScreenState::resumeWebTabs()
{
    run(m_actions.resumeWebTabs);
}
void LauncherScreenState::openProfile()
{
    run(m_actions.openProfile);
}
void LauncherScreenState::logOut()
{
    run(m_actions.logOut);
}

void LauncherScreenState::toggleSidebar()
{
    // Negates what is shown, not the stored choice, which may be unset: on a wide window with no
    // choice yet, the first toggle closes.
    m_sidebarChoice = !sidebarOpen();
    noteSidebarState();
    emit sidebarChanged();
}

void LauncherScreenState::closeSidebar()
{
    // Stored as a choice, so widening the window does not reopen the sidebar; a toggle does. There
    // is no need to note the state, as closing never opens it.
    m_sidebarChoice = false;
    emit sidebarChanged();
}

void LauncherScreenState::closeIfNarrow()
{
    // Both conditions matter. On a wide window the sidebar stays beside the content, and closing
    // one that is already closed would record a choice and keep it shut when the window later
    // widens.
    if (m_windowWidth < wideWindow && sidebarOpen())
        closeSidebar();
}

// Only ever raises the flag, so it stays true after the sidebar closes again.
void LauncherScreenState::noteSidebarState()
{
    if (sidebarOpen())
        m_sidebarEverOpen = true;
}

// A narrow window's sidebar closes first, even for a key that matches nothing. Home has no action
// to run and asks the view to scroll instead.
void LauncherScreenState::activateQuickAction(const QString& key)
{
    closeIfNarrow();
    if (key == QLatin1String("home"))
        emit scrollToTopRequested();
    else if (key == QLatin1String("dash"))
        run(m_actions.openDashboard);
    else if (key == QLatin1String("apps"))
        run(m_actions.openApps);
}

void LauncherScreenState::openSidebarPage(const QString& url)
{
    closeIfNarrow();
    // Checked here because run takes only actions without arguments and this one needs the
    // address.
    if (m_actions.openSidebarPage)
        m_actions.openSidebarPage(url);
}

void LauncherScreenState::openSidebarDashboard()
{
    closeIfNarrow();
    run(m_actions.openDashboard);
}

void LauncherScreenState::reloadCatalogue()
{
    run(m_actions.reloadCatalogue);
}

int LauncherScreenState::gridColumns(double availableWidth, double textScale) const
{
    return launcher_texts::gridColumns(availableWidth, textScale);
}

} // namespace vantorel
