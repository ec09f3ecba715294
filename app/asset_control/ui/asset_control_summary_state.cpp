/*
 * Turns the state of an AssetControlWorkspace into the texts, flags and filter chips that QML
 * reads for the bands above the list. The getters compute their answers from the workspace at the
 * moment of the call, while the chip rows are stored and rebuilt by refresh(), which then emits
 * changed(). The user's actions go the other way, as calls on the workspace that change its
 * filters or reload its list. The chip keys refresh() writes are the ones removeChip() matches, so
 * the two must be kept in step. Without a workspace the getters give empty or false and the
 * actions do nothing.
 */
#include "asset_control/ui/asset_control_summary_state.h"

#include "asset_control/asset_control_live_updates.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_hierarchy_tables.h"
#include "core/clock.h"

namespace vantorel {

AssetControlSummaryState::AssetControlSummaryState(QObject* parent)
    : AssetControlWorkspaceView({&AssetControlWorkspace::dataChanged, &AssetControlWorkspace::filtersChanged,
                                 &AssetControlWorkspace::statusChanged, &AssetControlWorkspace::lifecycleChanged,
                                 &AssetControlWorkspace::ticked},
                                parent)
    , m_clock(&Clock::system())
    , m_chips(std::make_unique<AssetControlFilterChips>())
{ }

AssetControlSummaryState::~AssetControlSummaryState() = default;

// Only the address is kept, so the clock must outlive this object or be replaced before it goes.
void AssetControlSummaryState::setClock(Clock& clock)
{
    m_clock = &clock;
    // The freshness text depends on the clock, so QML has to be told to read it again.
    refresh();
}

// Any one of the three is enough, so a summary that failed to load still opens the band to show
// its error.
bool AssetControlSummaryState::summaryShown() const
{
    return workspace()
        && (workspace()->summary() || !workspace()->metadataError().isEmpty() || workspace()->listLoadedAt().isValid());
}

QStringList AssetControlSummaryState::facts() const
{
    if (!workspace() || !workspace()->summary())
        return {};
    const AssetControlSummary& summary = *workspace()->summary();
    return {QString::number(summary.tracked) + QStringLiteral(" with tracker"),
            QString::number(summary.notTracked) + QStringLiteral(" without tracker"),
            QString::number(summary.installed) + QStringLiteral(" installed")};
}

QString AssetControlSummaryState::summaryError() const
{
    return workspace() ? workspace()->metadataError() : QString();
}

bool AssetControlSummaryState::busy() const
{
    return workspace() && (workspace()->loading() || workspace()->listLoading());
}

// An invalid load time is passed on as no time at all, so a list that was never loaded is not
// given an age.
QString AssetControlSummaryState::freshness() const
{
    if (!workspace())
        return {};
    const QDateTime loaded = workspace()->listLoadedAt();
    return assetControlFreshnessText(loaded.isValid() ? std::optional<QDateTime>(loaded) : std::nullopt, m_clock->now(),
                                     busy());
}

bool AssetControlSummaryState::liveShown() const
{
    return workspace() && workspace()->liveUpdates();
}

bool AssetControlSummaryState::liveConnected() const
{
    return liveShown() && workspace()->liveUpdates()->connected();
}

bool AssetControlSummaryState::clearAllShown() const
{
    const int shown = m_chips->rowCount();
    // A single chip can be removed by itself, so it needs a narrowed scope beside it to bring up
    // the button. One search chip over the whole fleet gives false, the same chip within one site
    // gives true, and a narrowed scope without chips gives false.
    return shown >= 2 || (shown == 1 && workspace() && workspace()->scope() != AssetControlScope::all());
}

void AssetControlSummaryState::refreshList()
{
    // busy() covers both the workspace's start and a list load, so a repeated click does not begin
    // a second load.
    if (!workspace() || busy())
        return;
    auto load = workspace()->loadList(workspace()->selectedAssetId());
    Q_UNUSED(load)
}

// Each branch sets its filter to the one value for which refresh() makes no chip: false, empty
// text, "all" or active. An unknown key changes nothing.
void AssetControlSummaryState::removeChip(const QString& key)
{
    if (!workspace())
        return;
    AssetControlWorkspace& ws = *workspace();
    if (key == QLatin1String("favourites")) {
        auto change = ws.changeFavouritesOnly(false);
        Q_UNUSED(change)
    } else if (key == QLatin1String("search")) {
        ws.searchChanged(QString());
    } else if (key == QLatin1String("category")) {
        auto change = ws.changeCategory(QStringLiteral("all"));
        Q_UNUSED(change)
    } else if (key == QLatin1String("status")) {
        // Active is the workspace's own status, so removing the filter returns to it.
        auto change = ws.changeStatus(AssetControlStatus::active);
        Q_UNUSED(change)
    }
}

void AssetControlSummaryState::clearAll()
{
    if (!workspace())
        return;
    auto clear = workspace()->clearFilters();
    Q_UNUSED(clear)
}

// Keeps exactly one connection to the workspace's current live source. It emits nothing itself,
// because refresh() emits changed() after calling it.
void AssetControlSummaryState::followLiveUpdates()
{
    AssetControlLiveUpdates* live = workspace() ? workspace()->liveUpdates() : nullptr;
    // m_live is a QPointer and turns null when its object dies, so a new source at the same
    // address is still seen as different and gets connected.
    if (live == m_live)
        return;
    // Before the first source the handle is empty, and disconnecting an empty handle does nothing.
    disconnect(m_liveConnection);
    m_live = live;
    if (live)
        m_liveConnection = connect(live, &AssetControlLiveUpdates::connectedChanged, this, [this] { emit changed(); });
}

void AssetControlSummaryState::refresh()
{
    followLiveUpdates();
    QList<AssetControlFilterChip> chips;
    if (workspace()) {
        const AssetControlWorkspace& ws = *workspace();
        if (ws.favouritesOnly())
            chips.append({QStringLiteral("favourites"), QStringLiteral("Favourites")});
        // Trimming keeps a search of blanks from making a chip, and "  van " reads as Search:
        // “van”.
        if (const QString search = ws.searchText().trimmed(); !search.isEmpty())
            chips.append({QStringLiteral("search"), QStringLiteral("Search: “%1”").arg(search)});
        if (ws.category() != QLatin1String("all")) {
            // This name stays when the categories are not loaded yet or no longer hold the chosen
            // id, so the filter can still be seen and removed.
            QString name = QStringLiteral("Selected category");
            if (ws.category() == QLatin1String("uncategorised"))
                name = QStringLiteral("Uncategorised");
            else if (ws.categories())
                for (const AssetControlCategory& category : ws.categories()->items)
                    if (category.id == ws.category()) {
                        name = category.name;
                        break;
                    }
            chips.append({QStringLiteral("category"), QStringLiteral("Category: ") + name});
        }
        if (ws.status() != AssetControlStatus::active)
            chips.append({QStringLiteral("status"),
                          QStringLiteral("Status: ")
                              + (ws.status() == AssetControlStatus::all ? QStringLiteral("All assets")
                                                                        : assetControlStatusWord(ws.status()))});
    }
    // The rows go in before changed() is emitted, because clearAllShown() counts them when QML
    // reads it again.
    m_chips->setRows(chips);
    emit changed();
}

} // namespace vantorel
