#include "asset_control/ui/asset_control_summary_state.h"

#include "asset_control/asset_control_live_updates.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_hierarchy_tables.h"
#include "core/clock.h"

namespace vantorel {

AssetControlSummaryState::AssetControlSummaryState(QObject* parent)
    : QObject(parent)
    , m_clock(&Clock::system())
    , m_chips(std::make_unique<AssetControlFilterChips>())
{ }

AssetControlSummaryState::~AssetControlSummaryState() = default;

QObject* AssetControlSummaryState::workspaceObject() const
{
    return m_workspace.data();
}

void AssetControlSummaryState::setWorkspace(QObject* workspace)
{
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (next == m_workspace)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_workspace = next;
    if (next)
        // The minute's tick redraws the age.
        for (auto signal : {&AssetControlWorkspace::dataChanged, &AssetControlWorkspace::filtersChanged,
                            &AssetControlWorkspace::statusChanged, &AssetControlWorkspace::lifecycleChanged,
                            &AssetControlWorkspace::ticked})
            m_connections.append(connect(next, signal, this, &AssetControlSummaryState::refresh));
    refresh();
    emit workspaceChanged();
}

void AssetControlSummaryState::setClock(Clock& clock)
{
    m_clock = &clock;
    refresh();
}

bool AssetControlSummaryState::summaryShown() const
{
    return m_workspace
        && (m_workspace->summary() || !m_workspace->metadataError().isEmpty() || m_workspace->listLoadedAt().isValid());
}

QStringList AssetControlSummaryState::facts() const
{
    if (!m_workspace || !m_workspace->summary())
        return {};
    const AssetControlSummary& summary = *m_workspace->summary();
    return {QString::number(summary.tracked) + QStringLiteral(" with tracker"),
            QString::number(summary.notTracked) + QStringLiteral(" without tracker"),
            QString::number(summary.installed) + QStringLiteral(" installed")};
}

QString AssetControlSummaryState::summaryError() const
{
    return m_workspace ? m_workspace->metadataError() : QString();
}

bool AssetControlSummaryState::busy() const
{
    return m_workspace && (m_workspace->loading() || m_workspace->listLoading());
}

QString AssetControlSummaryState::freshness() const
{
    if (!m_workspace)
        return {};
    const QDateTime loaded = m_workspace->listLoadedAt();
    return assetControlFreshnessText(loaded.isValid() ? std::optional<QDateTime>(loaded) : std::nullopt, m_clock->now(),
                                     busy());
}

bool AssetControlSummaryState::liveShown() const
{
    return m_workspace && m_workspace->liveUpdates();
}

bool AssetControlSummaryState::liveConnected() const
{
    return liveShown() && m_workspace->liveUpdates()->connected();
}

bool AssetControlSummaryState::clearAllShown() const
{
    const int shown = m_chips->rowCount();
    return shown >= 2 || (shown == 1 && m_workspace && m_workspace->scope() != AssetControlScope::all());
}

void AssetControlSummaryState::refreshList()
{
    if (!m_workspace || busy())
        return;
    auto load = m_workspace->loadList(m_workspace->selectedAssetId());
    Q_UNUSED(load)
}

void AssetControlSummaryState::removeChip(const QString& key)
{
    if (!m_workspace)
        return;
    AssetControlWorkspace& ws = *m_workspace;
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
    if (!m_workspace)
        return;
    auto clear = m_workspace->clearFilters();
    Q_UNUSED(clear)
}

void AssetControlSummaryState::followLiveUpdates()
{
    AssetControlLiveUpdates* live = m_workspace ? m_workspace->liveUpdates() : nullptr;
    if (live == m_live)
        return;
    disconnect(m_liveConnection);
    m_live = live;
    if (live)
        m_liveConnection = connect(live, &AssetControlLiveUpdates::connectedChanged, this, [this] { emit changed(); });
}

void AssetControlSummaryState::refresh()
{
    followLiveUpdates();
    QList<AssetControlFilterChip> chips;
    if (m_workspace) {
        const AssetControlWorkspace& ws = *m_workspace;
        if (ws.favouritesOnly())
            chips.append({QStringLiteral("favourites"), QStringLiteral("Favourites")});
        if (const QString search = ws.searchText().trimmed(); !search.isEmpty())
            chips.append({QStringLiteral("search"), QStringLiteral("Search: “%1”").arg(search)});
        if (ws.category() != QLatin1String("all")) {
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
    m_chips->setRows(chips);
    emit changed();
}

} // namespace vantorel
