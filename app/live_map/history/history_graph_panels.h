#pragma once

#include "live_map/history_data/history_panels.h"
#include "live_map/history_graph/history_data_list.h"
#include "live_map/history_graph/history_usage_graph_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class AssetHistoryScreenState;
class HistoryScreenReplay;

/// The history screen's two graph-area views over its loaded history: the usage graph and the
/// data list, made once for the screen and given each new history with the series and the
/// list's catalogue the screen's view work made on the pool; a picked record becomes the
/// screen's selected record.
class HistoryGraphPanels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY screenChanged)
    /// The screen's replay, whose event filters choose the list's records and through which a
    /// picked record is selected.
    Q_PROPERTY(QObject* replay READ replay WRITE setReplay NOTIFY replayChanged)
    Q_PROPERTY(HistoryUsageGraphState* usageGraph READ usageGraph NOTIFY panelsChanged)
    Q_PROPERTY(HistoryDataListState* dataList READ dataList NOTIFY panelsChanged)

public:
    explicit HistoryGraphPanels(QObject* parent = nullptr);

    QObject* screen() const;
    void setScreen(QObject* screen);
    QObject* replay() const;
    void setReplay(QObject* replay);
    HistoryUsageGraphState* usageGraph() { return &m_graph; }
    HistoryDataListState* dataList() { return m_list; }
    /// Where the data list keeps its column preferences (the application-support directory
    /// unless set before the first history arrives).
    void setSupportDirectory(HistoryDataPreferencesStore::SupportDirectory directory);

signals:
    void screenChanged();
    void replayChanged();
    void panelsChanged();

private:
    void follow();
    /// The graph's and the list's own state lasts while their view stays chosen.
    void leave(HistoryPanelType panel);
    void select(const AssetHistoryRecord& record);
    void takeList(const AssetHistory& history, HistoryDataListWork work);
    /// Hands the list the records matching the filters, when they changed.
    void followFilters();

    QPointer<AssetHistoryScreenState> m_screen;
    QPointer<HistoryScreenReplay> m_replay;
    // What the list was last given: none without a filter, else the matching records' indices.
    std::optional<QList<qsizetype>> m_matching;
    std::optional<AssetHistory> m_filteredHistory;
    bool m_filtersApplied = false;
    history_panels::ShownPanel m_shownPanel;
    HistoryUsageGraphState m_graph;
    HistoryDataListState* m_list = nullptr;
    HistoryDataPreferencesStore::SupportDirectory m_supportDirectory;
};

} // namespace vantorel
