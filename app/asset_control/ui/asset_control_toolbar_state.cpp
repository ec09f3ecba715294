/*
 * Supplies the asset toolbar with its labels, menu entries and enabled states, and turns its
 * clicks and typing into calls on the workspace. The getters compute their answers from the
 * workspace on each call, so nothing here has to be kept up to date. A change in the workspace,
 * the layout width or the shared motion settings is announced by the one signal changed(), after
 * which QML reads the values again. Without a workspace the getters fall back to defaults and the
 * actions do nothing. The static label functions take all they need as arguments and can be used
 * without an instance.
 */
#include "asset_control/ui/asset_control_toolbar_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_motion.h"
#include "asset_control/ui/asset_control_shell_layout.h"

#include <QVariantMap>

#include <array>
#include <utility>

namespace vantorel {

namespace {

// One table serves the menu, the button label and the check in chooseSort(), so a new order is
// added here alone. The rows appear in the menu in this order, and a leading minus marks the
// reverse of the same key. The size must match the rows: too small does not compile, while too
// large leaves null strings at the end.
const std::array<std::pair<const char*, const char*>, 14> sortKeys{{
    {"reference", "Reference A–Z"},
    {"-reference", "Reference Z–A"},
    {"name", "Name A–Z"},
    {"-name", "Name Z–A"},
    {"client", "Client A–Z"},
    {"-client", "Client Z–A"},
    {"customer", "Customer A–Z"},
    {"-customer", "Customer Z–A"},
    {"site", "Site A–Z"},
    {"-site", "Site Z–A"},
    {"device", "Tracker A–Z"},
    {"-device", "Tracker Z–A"},
    {"status", "Subscription A–Z"},
    {"-status", "Subscription Z–A"},
}};

// Gives the menus for category, sort and scope the same shape, with "value" being what the
// matching choose method takes back.
QVariantMap entry(const QString& value, const QString& label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

} // namespace

AssetControlToolbarState::AssetControlToolbarState(QObject* parent)
    : QObject(parent)
{
    // compactActions() reads the text scale from this shared object, so its changes have to reach
    // QML as well.
    connect(&AssetControlMotion::shared(), &AssetControlMotion::changed, this, &AssetControlToolbarState::changed);
}

QObject* AssetControlToolbarState::workspace() const
{
    return m_workspace;
}

void AssetControlToolbarState::setWorkspace(QObject* workspace)
{
    // An object of another type becomes null here and is treated like clearing the workspace.
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (m_workspace == next)
        return;
    // Without this the former workspace would go on triggering changed() for a toolbar that no
    // longer shows it.
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = next;
    if (next)
        for (auto signal : {&AssetControlWorkspace::statusChanged, &AssetControlWorkspace::lifecycleChanged,
                            &AssetControlWorkspace::filtersChanged, &AssetControlWorkspace::selectionChanged,
                            &AssetControlWorkspace::dataChanged, &AssetControlWorkspace::viewChanged})
            connect(next, signal, this, &AssetControlToolbarState::changed);
    emit changed();
}

void AssetControlToolbarState::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    emit changed();
}

// The common gate for creating an asset and adding a tag: the workspace has to be loaded without
// error, and no dialog may be open over it.
bool AssetControlToolbarState::ready() const
{
    return m_workspace && !m_workspace->loading() && m_workspace->loadError().isEmpty() && !m_workspace->dialogOpen();
}

bool AssetControlToolbarState::canCreate() const
{
    return ready() && m_workspace->management() && m_workspace->bootstrap()->features.createUntracked;
}

bool AssetControlToolbarState::canAddTag() const
{
    // The feature flags come with the bootstrap data, so its presence is tested before they are
    // read.
    return ready() && m_workspace->repository() && m_workspace->bootstrap()
        && m_workspace->bootstrap()->features.bluetoothEnrollment;
}

// Unlike the other view flags this one is true without a workspace, so the hierarchy counts as
// shown by default.
bool AssetControlToolbarState::hierarchyVisible() const
{
    return !m_workspace || m_workspace->viewSettings().hierarchyVisible;
}

bool AssetControlToolbarState::showInspector() const
{
    return m_workspace && m_workspace->viewSettings().showInspector;
}

bool AssetControlToolbarState::tableView() const
{
    return m_workspace && m_workspace->viewSettings().tableView;
}

bool AssetControlToolbarState::compactCards() const
{
    return m_workspace && m_workspace->viewSettings().compactCards;
}

bool AssetControlToolbarState::favouritesOnly() const
{
    return m_workspace && m_workspace->favouritesOnly();
}

bool AssetControlToolbarState::favouritesBusy() const
{
    return m_workspace && m_workspace->favourites() && m_workspace->favourites()->isLoading();
}

QString AssetControlToolbarState::favouritesTip() const
{
    AssetControlFavourites* favourites = m_workspace ? m_workspace->favourites() : nullptr;
    // The last failure takes the place of the usual tip, which makes the button's tooltip the
    // place to read why favourites did not load or save.
    if (favourites && favourites->lastFailure())
        return QStringLiteral("Favourites: ") + favourites->lastFailure()->message();
    return QStringLiteral("Favourites: Show the same saved favourites as Live Map");
}

// Opening the map waits for each kind of load to end and needs at least one listed asset.
// mapPreparing() also keeps a second click from starting it twice.
bool AssetControlToolbarState::viewMapEnabled() const
{
    return m_workspace && m_workspace->isActive() && !m_workspace->loading() && !m_workspace->listLoading()
        && !m_workspace->loadingMore() && !m_workspace->mapPreparing() && m_workspace->itemCount() > 0;
}

bool AssetControlToolbarState::preparingMap() const
{
    return m_workspace && m_workspace->mapPreparing();
}

QString AssetControlToolbarState::searchText() const
{
    return m_workspace ? m_workspace->searchText() : QString();
}

bool AssetControlToolbarState::categoryShown() const
{
    return m_workspace && m_workspace->bootstrap() && m_workspace->bootstrap()->features.categories;
}

// The two fixed choices are not looked up, so they have a label even before the categories arrive.
// Any other id reads as "Category" until it is found in the loaded list.
QString AssetControlToolbarState::categoryLabelOf(const QString& category,
                                                  const std::optional<AssetControlCategories>& loaded)
{
    if (category == QLatin1String("all"))
        return QStringLiteral("All categories");
    if (category == QLatin1String("uncategorised"))
        return QStringLiteral("Uncategorised");
    if (loaded)
        for (const AssetControlCategory& item : loaded->items)
            if (item.id == category)
                return item.name;
    return QStringLiteral("Category");
}

QString AssetControlToolbarState::categoryLabel() const
{
    return m_workspace ? categoryLabelOf(m_workspace->category(), m_workspace->categories())
                       : QStringLiteral("All categories");
}

bool AssetControlToolbarState::categoryActive() const
{
    return m_workspace && m_workspace->category() != QLatin1String("all");
}

QVariantList AssetControlToolbarState::categoryEntries() const
{
    QVariantList entries{entry(QStringLiteral("all"), QStringLiteral("All categories")),
                         entry(QStringLiteral("uncategorised"), QStringLiteral("Uncategorised"))};
    // The two fixed entries stand alone until the categories are loaded.
    if (m_workspace && m_workspace->categories())
        for (const AssetControlCategory& item : m_workspace->categories()->items)
            entries.append(
                entry(item.id,
                      item.count ? item.name + QStringLiteral(" (") + QString::number(*item.count) + u')' : item.name));
    return entries;
}

bool AssetControlToolbarState::sortShown() const
{
    // The wide table sorts by its own column heads.
    return m_workspace && m_workspace->bootstrap() && m_workspace->bootstrap()->features.sorting
        && !(m_wide && tableView());
}

QString AssetControlToolbarState::sortKey() const
{
    return m_workspace ? m_workspace->sort() : QStringLiteral("reference");
}

// "Sort" is returned for a key outside the table, and chooseSort() uses that answer to recognise
// unknown keys. No row may therefore carry the label "Sort".
QString AssetControlToolbarState::sortLabelOf(const QString& key)
{
    for (const auto& [value, label] : sortKeys)
        if (key == QLatin1String(value))
            return QString::fromUtf8(label);
    return QStringLiteral("Sort");
}

QVariantList AssetControlToolbarState::sortEntries() const
{
    QVariantList entries;
    // Keys are plain ASCII and can be read as Latin-1, but the labels contain an en dash and have
    // to be decoded as UTF-8.
    for (const auto& [value, label] : sortKeys)
        entries.append(entry(QString::fromLatin1(value), QString::fromUtf8(label)));
    return entries;
}

QVariantList AssetControlToolbarState::scopeEntries() const
{
    // The whole fleet is added by hand as the first entry, so there is something to pick even
    // without a workspace.
    QVariantList entries{entry(AssetControlScope::all().key(), QStringLiteral("All assets"))};
    if (m_workspace)
        for (const AssetControlScope& node : m_workspace->scopeNodes()) {
            // A node without a name shows its type in place of the name, so the entry does not
            // begin with a bare separator.
            const QString name = node.name().isEmpty() ? node.type() : node.name();
            entries.append(entry(node.key(), name + QStringLiteral(" · ") + node.type()));
        }
    return entries;
}

// Returns a key that scopeEntries() also lists, so the picker can always mark a current entry.
QString AssetControlToolbarState::scopeKey() const
{
    if (!m_workspace)
        return AssetControlScope::all().key();
    // A scope the picker does not list reads as the whole fleet.
    for (const AssetControlScope& node : m_workspace->scopeNodes())
        if (node == m_workspace->scope())
            return node.key();
    return AssetControlScope::all().key();
}

QString AssetControlToolbarState::scopeLabel() const
{
    return m_workspace ? m_workspace->scopeLabel() : QStringLiteral("All assets");
}

// For 50 loaded, 120 matching and more to come the text is "50 of 120 loaded · more available".
// Without a known total and with nothing more it is "50 loaded".
QString AssetControlToolbarState::loadedTextOf(qsizetype loaded, std::optional<qint64> matching, bool more)
{
    QString text = QString::number(loaded);
    if (matching)
        text += QStringLiteral(" of ") + QString::number(*matching);
    text += QStringLiteral(" loaded");
    if (more)
        text += QStringLiteral(" · more available");
    return text;
}

QString AssetControlToolbarState::loadedText() const
{
    if (!m_workspace || !m_workspace->page())
        return loadedTextOf(0, std::nullopt, false);
    const AssetControlPage& page = *m_workspace->page();
    // A cursor for the next page is what tells that more can be loaded; the counts are not
    // compared.
    return loadedTextOf(page.items.size(), page.totalMatching, page.nextCursor.has_value());
}

// True when each asset on the loaded page is ticked; ticks on assets outside the page don't
// matter. An empty page gives false, so that the box does not look ticked over an empty list.
bool AssetControlToolbarState::loadedTicked() const
{
    if (!m_workspace || !m_workspace->page() || m_workspace->page()->items.isEmpty())
        return false;
    const QSet<QString>& ticked = m_workspace->tickedAssetIds();
    for (const AssetControlAsset& asset : m_workspace->page()->items)
        if (!ticked.contains(asset.id))
            return false;
    return true;
}

bool AssetControlToolbarState::loadedTickEnabled() const
{
    return m_workspace && m_workspace->itemCount() > 0 && !m_workspace->listLoading();
}

// The width at which the actions shrink depends on the text scale too, so larger text can make
// them compact in a header where they fitted before.
bool AssetControlToolbarState::compactActions(double headerWidth) const
{
    return AssetControlShellLayout::compactViewActions(headerWidth, AssetControlMotion::shared().textScale());
}

// Entries that can't be used now are listed as disabled, while those meant for the wide layout are
// left out of a narrow one.
QVariantList AssetControlToolbarState::moreEntries(bool openingWeb) const
{
    // A missing workspace counts as one still starting, which leaves "refresh" disabled. The "web"
    // entry depends on openingWeb alone and works without a workspace.
    const bool initializing = !m_workspace || m_workspace->loading();
    auto item = [](const char* value, const QString& label, const char* icon, const char* key, bool enabled) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("enabled"), enabled}};
    };
    QVariantList entries{
        item("refresh", QStringLiteral("Refresh"), "refresh", "asset-control-refresh", !initializing),
        item("web", QStringLiteral("Open web Asset Control"), "open_in_browser", "asset-control-open-web", !openingWeb),
    };
    if (m_wide) {
        entries.append(item("hierarchy",
                            hierarchyVisible() ? QStringLiteral("Hide hierarchy") : QStringLiteral("Show hierarchy"),
                            "account_tree", "asset-control-toggle-hierarchy", true));
        entries.append(item("keys", QStringLiteral("Keyboard shortcuts"), "keyboard", "asset-control-shortcuts", true));
    }
    return entries;
}

void AssetControlToolbarState::search(const QString& text)
{
    if (m_workspace)
        m_workspace->searchChanged(text.left(searchLimit));
}

void AssetControlToolbarState::escape()
{
    // The workspace decides whether shortcuts apply at the moment, and the key is ignored when
    // they don't.
    if (m_workspace && m_workspace->shortcutsEnabled())
        m_workspace->escape();
}

void AssetControlToolbarState::setSearchFocused(bool focused)
{
    if (m_workspace)
        m_workspace->setSearchFocused(focused);
}

void AssetControlToolbarState::clearSearch()
{
    search(QString());
}

void AssetControlToolbarState::chooseScope(const QString& key)
{
    if (!m_workspace)
        return;
    // A key that matches no node, such as one from a menu opened before the hierarchy changed,
    // falls back to the whole fleet.
    AssetControlScope chosen = AssetControlScope::all();
    for (const AssetControlScope& node : m_workspace->scopeNodes())
        if (node.key() == key)
            chosen = node;
    auto change = m_workspace->changeScope(chosen);
    Q_UNUSED(change)
}

void AssetControlToolbarState::chooseCategory(const QString& value)
{
    if (!m_workspace)
        return;
    auto change = m_workspace->changeCategory(value);
    Q_UNUSED(change)
}

void AssetControlToolbarState::chooseSort(const QString& key)
{
    // An unknown key is dropped here, since "Sort" is what sortLabelOf() gives for keys outside
    // the table.
    if (!m_workspace || sortLabelOf(key) == QLatin1String("Sort"))
        return;
    auto change = m_workspace->changeSort(key);
    Q_UNUSED(change)
}

void AssetControlToolbarState::setTableView(bool table)
{
    if (!m_workspace)
        return;
    // Both fields are set within one changeView() call, so the table and the inspector change
    // together. Going back to cards leaves the inspector as it is.
    m_workspace->changeView([table](AssetControlWorkspace::ViewFields& view) {
        view.tableView = table;
        // The table is wide enough on its own; the inspector comes back only when asked for.
        if (table)
            view.showInspector = false;
    });
}

void AssetControlToolbarState::toggleInspector()
{
    // The flag is flipped on the fields handed to the function, so no earlier reading of it is
    // involved.
    if (m_workspace)
        m_workspace->changeView(
            [](AssetControlWorkspace::ViewFields& view) { view.showInspector = !view.showInspector; });
}

void AssetControlToolbarState::toggleDensity()
{
    if (m_workspace)
        m_workspace->changeView(
            [](AssetControlWorkspace::ViewFields& view) { view.compactCards = !view.compactCards; });
}

void AssetControlToolbarState::setHierarchyVisible(bool visible)
{
    if (m_workspace)
        m_workspace->changeView(
            [visible](AssetControlWorkspace::ViewFields& view) { view.hierarchyVisible = visible; });
}

void AssetControlToolbarState::toggleFavouritesOnly()
{
    // While favourites are loading, or the workspace itself is, a click is ignored rather than
    // queued.
    if (!m_workspace || m_workspace->loading() || favouritesBusy())
        return;
    auto change = m_workspace->changeFavouritesOnly(!m_workspace->favouritesOnly());
    Q_UNUSED(change)
}

void AssetControlToolbarState::openMapView()
{
    // The state may have changed since the button was drawn, so the full condition is tested
    // again.
    if (!viewMapEnabled())
        return;
    auto open = m_workspace->openMapView();
    Q_UNUSED(open)
}

void AssetControlToolbarState::refresh()
{
    if (!m_workspace || m_workspace->loading())
        return;
    // Starts the whole workspace again, not just its list, and hands over the selected asset's id
    // so that the selection can be kept.
    auto again = m_workspace->initialize(m_workspace->selectedAssetId());
    Q_UNUSED(again)
}

// The list built here is the complete new set, not an addition to the present ticks. Unticking, or
// ticking without a loaded page, hands over an empty list.
void AssetControlToolbarState::tickLoaded(bool ticked)
{
    if (!m_workspace)
        return;
    QStringList ids;
    if (ticked && m_workspace->page())
        for (const AssetControlAsset& asset : m_workspace->page()->items)
            ids.append(asset.id);
    m_workspace->setTicked(ids);
}

} // namespace vantorel
