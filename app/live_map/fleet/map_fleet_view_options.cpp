/*
 * Holds the choices of the fleet view options and works out the widths of the fleet header and
 * scope pills. The choices start from the config and change through setters that update the state,
 * emit changed() and then tell the owner through an optional callback. Favourites and all assets
 * work the other way round: the owner's asynchronous change runs first, and the state follows only
 * if it succeeds. Those two share one busy flag and one error text.
 */
#include "live_map/fleet/map_fleet_view_options.h"

#include <QVariantMap>

#include <algorithm>

namespace vantorel {

namespace {

// The header's three buttons, 48 each.
constexpr double headerButtons = 144;
// Lower limit for tabs and pills, and the full width of a tab without its label.
constexpr double minimumTarget = 48;

} // namespace

// A label of 60 gives 98; one of 5 would give 43 and is raised to 48.
double MapMobileFleetHeaderLayout::tabWidth(double labelWidth)
{
    // Icon 24, gap 6 and padding 8 around the label.
    return std::max(minimumTarget, labelWidth + 24 + 6 + 8);
}

MapMobileFleetHeaderLayout MapMobileFleetHeaderLayout::forWidth(double availableWidth, double assetsLabelWidth,
                                                                double statusLabelWidth)
{
    MapMobileFleetHeaderLayout layout;
    // Two tabs without labels and the buttons need 48 + 48 + 144 = 240, so 248 is the narrowest
    // width that also leaves 4 on each side.
    layout.padding = availableWidth >= 248 ? 4 : 0;
    // Both tabs show their labels or neither does. Labels of 50 and 45 need 88 + 83 + 144 = 315: a
    // width of 320 leaves 312 and drops them, 360 leaves 352 and keeps them.
    layout.tabLabels = tabWidth(assetsLabelWidth) + tabWidth(statusLabelWidth) + headerButtons
        <= availableWidth - 2 * layout.padding;
    layout.assetsTabWidth = layout.tabLabels ? tabWidth(assetsLabelWidth) : minimumTarget;
    layout.statusTabWidth = layout.tabLabels ? tabWidth(statusLabelWidth) : minimumTarget;
    return layout;
}

double mapFleetScopePillWidth(double labelWidth)
{
    // Icon 18, gap 8 and padding 10 on each side.
    return std::max(minimumTarget, labelWidth + 18 + 8 + 20);
}

bool mapFleetScopePillsWrap(double availableWidth, double allAssetsLabelWidth, double favouritesLabelWidth)
{
    // Labels of 80 and 90 give pills of 126 and 136, 270 with the 8 added: they stay on one line
    // at 270 and wrap at 269.
    return mapFleetScopePillWidth(allAssetsLabelWidth) + mapFleetScopePillWidth(favouritesLabelWidth) + 8
        > availableWidth;
}

// The choices are read from m_config because the parameter has already been moved from. Members
// initialise in the order the class declares them, so m_config must stay declared ahead of them.
MapFleetViewOptionsState::MapFleetViewOptionsState(MapFleetViewOptionsConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_favouritesOnly(m_config.favouritesOnly)
    , m_allAssetsSelected(m_config.allAssetsSelected)
    , m_fleetTree(m_config.fleetTree)
    , m_grouping(m_config.grouping)
    , m_sort(m_config.sort)
{ }

MapFleetViewOptionsState::~MapFleetViewOptionsState() = default;

QString MapFleetViewOptionsState::allAssetsSubtitle() const
{
    return m_config.favouritesAcrossClients ? QStringLiteral("Across all permitted clients")
                                            : QStringLiteral("Clear filters and show all assets");
}

QString MapFleetViewOptionsState::favouritesSubtitle() const
{
    return m_config.favouritesAcrossClients ? QStringLiteral("Across all clients") : QString();
}

// Follows the config, which toggleSelection() leaves as it is.
QString MapFleetViewOptionsState::selectionLabel() const
{
    return m_config.selecting ? QStringLiteral("Done selecting") : QStringLiteral("Select assets");
}

QString MapFleetViewOptionsState::groupingHint() const
{
    return m_fleetTree ? QStringLiteral("Available in List view") : QString();
}

// Needs both the list view and grouping by distance, so switching to the tree hides it while the
// grouping is kept.
bool MapFleetViewOptionsState::refreshLocationShown() const
{
    return !m_fleetTree && m_grouping == MapAssetGrouping::distance;
}

// The "id" of each option is the wire name that setGrouping() looks up again.
QVariantList MapFleetViewOptionsState::groupingOptions() const
{
    QVariantList options;
    for (const MapAssetGrouping& grouping : MapAssetGrouping::values())
        options.append(QVariantMap{{QStringLiteral("id"), grouping.wireName()},
                                   {QStringLiteral("label"), grouping.label()},
                                   {QStringLiteral("selected"), grouping == m_grouping}});
    return options;
}

QVariantList MapFleetViewOptionsState::sortOptions() const
{
    QVariantList options;
    for (const MapAssetSort& sort : MapAssetSort::all())
        options.append(QVariantMap{{QStringLiteral("id"), sort.wireName()},
                                   {QStringLiteral("label"), sort.label()},
                                   {QStringLiteral("selected"), sort == m_sort}});
    return options;
}

// Starts the change without waiting: a QCoro task begins at once and runs on after its handle is
// dropped. The outcome shows through changed().
void MapFleetViewOptionsState::changeFavourites(bool on)
{
    auto change = changeFavouritesTask(on);
    Q_UNUSED(change)
}

QCoro::Task<> MapFleetViewOptionsState::changeFavouritesTask(bool on)
{
    // Stays empty without a callback, and runChange() then returns before touching any state.
    std::function<QCoro::Task<>()> change;
    // The callback is copied into the closure, so it does not depend on this object outliving the
    // change.
    if (m_config.onFavourites)
        change = [apply = m_config.onFavourites, on] { return apply(on); };
    return runChange(std::move(change), QStringLiteral("Could not change favourites. Retry."), [this, on] {
        m_favouritesOnly = on;
        // Favourites and all assets exclude each other, so turning one on clears the other.
        // Turning favourites off does not select all assets.
        if (on)
            m_allAssetsSelected = false;
    });
}

void MapFleetViewOptionsState::selectAllAssets()
{
    auto select = selectAllAssetsTask();
    Q_UNUSED(select)
}

QCoro::Task<> MapFleetViewOptionsState::selectAllAssetsTask()
{
    return runChange(m_config.onAllAssets, QStringLiteral("Could not load all assets. Retry."), [this] {
        m_favouritesOnly = false;
        m_allAssetsSelected = true;
    });
}

// The arguments are taken by value so that they live in the coroutine frame across the wait;
// references could dangle by the time it resumes.
QCoro::Task<> MapFleetViewOptionsState::runChange(std::function<QCoro::Task<>()> change, QString failure,
                                                  std::function<void()> applied)
{
    // A request made while another runs is dropped, not queued.
    if (m_busy || !change)
        co_return;
    QPointer<MapFleetViewOptionsState> self(this);
    m_busy = true;
    m_error.clear();
    // Announces the busy state and the cleared error before the wait begins.
    emit changed();
    bool failed = false;
    try {
        co_await change();
    } catch (...) {
        // Only a local flag is set here, since the object may be gone and its members must not be
        // touched before the check below.
        failed = true;
    }
    // The sheet may have closed while the change ran.
    if (!self)
        co_return;
    // A failure leaves the earlier choice in place and sets only the error text.
    if (failed)
        m_error = failure;
    else
        applied();
    m_busy = false;
    emit changed();
}

// The callback comes last, when listeners have already seen the new view.
void MapFleetViewOptionsState::setFleetTree(bool tree)
{
    m_fleetTree = tree;
    emit changed();
    if (m_config.onView)
        m_config.onView(tree);
}

void MapFleetViewOptionsState::setGrouping(const QString& name)
{
    const auto& values = MapAssetGrouping::values();
    const auto found =
        std::find_if(values.begin(), values.end(), [&name](const MapAssetGrouping& g) { return g.wireName() == name; });
    // An unknown name changes nothing, emits nothing and does not reach the owner.
    if (found == values.end())
        return;
    m_grouping = *found;
    emit changed();
    if (m_config.onGrouping)
        m_config.onGrouping(*found);
}

void MapFleetViewOptionsState::setSort(const QString& name)
{
    const std::optional<MapAssetSort> sort = MapAssetSort::fromName(name);
    if (!sort)
        return;
    m_sort = *sort;
    emit changed();
    if (m_config.onSort)
        m_config.onSort(*sort);
}

// An action whose callback was not set does nothing. The actions below all go through here; they
// change no state and emit no signal themselves.
void MapFleetViewOptionsState::run(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

void MapFleetViewOptionsState::toggleSelection()
{
    run(m_config.onSelection);
}

void MapFleetViewOptionsState::backToMap()
{
    run(m_config.onBackToMap);
}

void MapFleetViewOptionsState::refreshFleet()
{
    run(m_config.onRefreshFleet);
}

void MapFleetViewOptionsState::openMapOptions()
{
    run(m_config.onMapOptions);
}

void MapFleetViewOptionsState::openSavedViews()
{
    run(m_config.onSavedViews);
}

void MapFleetViewOptionsState::refreshLocation()
{
    run(m_config.onRefreshLocation);
}

} // namespace vantorel
