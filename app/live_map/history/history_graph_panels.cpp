/*
 * Feeds the usage graph and the data list from the history screen and carries record picks back to
 * it. Setting the screen registers two pieces of view work, whose results arrive through
 * callbacks: the series go straight to the graph, and the catalogue goes to `takeList`, which
 * makes the list on its first arrival and updates it afterwards. The replay's event filters then
 * narrow the list's records. Screen changes are also watched for a view being left, so that it
 * forgets its own state.
 */
#include "live_map/history/history_graph_panels.h"

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_screen_replay.h"
#include "platform/standard_directories.h"

namespace vantorel {

HistoryGraphPanels::HistoryGraphPanels(QObject* parent)
    : QObject(parent)
{
    m_graph.onSelectRecord = [this](const AssetHistoryRecord& record) { select(record); };
    // The app's own support folder, where its other per-account documents are kept.
    m_supportDirectory = [] { return StandardDirectories::applicationSupport(); };
}

void HistoryGraphPanels::setSupportDirectory(HistoryDataPreferencesStore::SupportDirectory directory)
{
    m_supportDirectory = std::move(directory);
}

QObject* HistoryGraphPanels::screen() const
{
    return m_screen;
}

void HistoryGraphPanels::setScreen(QObject* screen)
{
    // An object of another type casts to null and is treated as no screen.
    auto* state = qobject_cast<AssetHistoryScreenState*>(screen);
    if (state == m_screen)
        return;
    // The works were added under `this` and their callbacks capture it, so they are dropped from
    // the old screen before the new one gets its own.
    if (m_screen) {
        disconnect(m_screen, nullptr, this, nullptr);
        m_screen->viewWorks()->drop(this);
    }
    m_screen = state;
    if (m_screen) {
        connect(m_screen, &AssetHistoryScreenState::changed, this, &HistoryGraphPanels::follow);
        // The series and the list's catalogue are made on the pool; each view shows once its own
        // has come back.
        m_screen->viewWorks()->add(this,
                                   HistoryViewWork::of<HistoryChartSeriesList>(
                                       QStringLiteral("the usage graph"),
                                       QStringLiteral("The usage graph could not be worked out. Refresh to try again."),
                                       {HistoryPanelType::UsageGraph},
                                       [](const AssetHistory& history) { return historySeries(history); },
                                       [this](const AssetHistory& history, HistoryChartSeriesList series) {
                                           m_graph.setHistory(history, std::move(series));
                                       }));
        // Goes through `takeList` because the list does not exist until its first catalogue
        // arrives, whereas the graph is a member from the start.
        m_screen->viewWorks()->add(
            this,
            HistoryViewWork::of<HistoryDataListWork>(
                QStringLiteral("the data list"),
                QStringLiteral("The data list could not be worked out. Refresh to try again."),
                {HistoryPanelType::DataList},
                [](const AssetHistory& history) { return HistoryDataListWork::of(history); },
                [this](const AssetHistory& history, HistoryDataListWork work) { takeList(history, std::move(work)); }));
    }
    emit screenChanged();
    follow();
}

QObject* HistoryGraphPanels::replay() const
{
    return m_replay;
}

void HistoryGraphPanels::setReplay(QObject* replay)
{
    auto* screenReplay = qobject_cast<HistoryScreenReplay*>(replay);
    if (screenReplay == m_replay)
        return;
    if (m_replay)
        disconnect(m_replay, nullptr, this, nullptr);
    m_replay = screenReplay;
    if (m_replay)
        connect(m_replay, &HistoryScreenReplay::changed, this, &HistoryGraphPanels::followFilters);
    emit replayChanged();
    // Makes the next pass hand the list its records even if the new replay matches the same
    // indices as the old one.
    m_filtersApplied = false;
    followFilters();
}

// Returns early until there is a list and a loaded history; `takeList` calls it again once the
// list has been given its history.
void HistoryGraphPanels::followFilters()
{
    if (!m_list || !m_screen || !m_screen->history())
        return;
    // No value means no filter, and the list gets no restriction. An empty list means that filters
    // are set and nothing matches, so the list is given zero records.
    std::optional<QList<qsizetype>> matching;
    if (m_replay && !m_replay->eventFilters().isEmpty())
        matching = m_replay->matchingRecords();
    // A replay tick changes no filter: the list keeps its rows, sort and scroll.
    if (m_filtersApplied && matching == m_matching)
        return;
    m_filtersApplied = true;
    m_matching = matching;
    if (!matching) {
        m_list->setRecords(std::nullopt);
        return;
    }
    const QList<AssetHistoryRecord>& records = m_screen->history()->records();
    QList<AssetHistoryRecord> shown;
    shown.reserve(matching->size());
    // The indices come from the replay and the records from the screen, so an index beyond the
    // records is skipped: with 3 records, indices 0, 2 and 5 hand over records 0 and 2.
    for (const qsizetype index : std::as_const(*matching))
        if (index >= 0 && index < records.size())
            shown.append(records[index]);
    m_list->setRecords(std::move(shown));
}

void HistoryGraphPanels::leave(HistoryPanelType panel)
{
    if (panel == HistoryPanelType::UsageGraph)
        m_graph.forgetViewState();
    else if (panel == HistoryPanelType::DataList && m_list)
        m_list->forgetViewState();
}

// Runs on each `changed` of the screen, but acts only when `m_shownPanel` reports a panel that was
// left.
void HistoryGraphPanels::follow()
{
    if (m_screen)
        if (const std::optional<HistoryPanelType> left = m_shownPanel.follow(m_screen->panel()))
            leave(*left);
}

void HistoryGraphPanels::takeList(const AssetHistory& history, HistoryDataListWork work)
{
    if (!m_screen)
        return;
    if (!m_list) {
        // The screen's account reader is asked once, when the list starts, and again before
        // each save; without one the list keeps its default columns and saves nothing.
        HistoryDataListState::NamespaceReader readNamespace = m_screen->screen().documentAccount;
        // The list is a child of this object and is kept for later histories. The support
        // directory is copied in here, so setting another one afterwards does not reach it.
        m_list = new HistoryDataListState(history, std::move(work), std::move(readNamespace), m_supportDirectory, this);
        m_list->onSelectRecord = [this](const AssetHistoryRecord& record) { select(record); };
        m_list->start();
        emit panelsChanged();
    } else {
        m_list->setHistory(history, std::move(work));
    }
    // A new history is read against the filters again.
    if (!m_filteredHistory || !history.sameAs(*m_filteredHistory)) {
        m_filteredHistory = history;
        m_filtersApplied = false;
    }
    followFilters();
}

// Turns a picked record back into its index in the screen's current history, which is what
// selection takes. A record that is not found there, such as one from an earlier history, selects
// nothing.
void HistoryGraphPanels::select(const AssetHistoryRecord& record)
{
    if (!m_screen || !m_screen->history())
        return;
    const QList<AssetHistoryRecord>& records = m_screen->history()->records();
    // The text is compared by the address of its data, not by its characters, so records with the
    // same time and equal but separately stored text are still told apart.
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].time == record.time && records[i].propertiesText().constData() == record.propertiesText().constData()) {
            // Through the replay, so that its time (which a bookmark takes) and the map follow.
            if (m_replay)
                m_replay->select(i);
            else
                m_screen->selectRecord(i);
            return;
        }
}

} // namespace vantorel
