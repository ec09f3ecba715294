#pragma once

#include "live_map/history/history_panels.h"
#include "live_map/history_graph/history_data_list.h"
#include "live_map/history_graph/history_usage_graph_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class AssetHistoryScreenState;

/// The history screen's two graph-area views over its loaded history: the usage graph and the
/// data list, made once for the screen and given each new history with the series and the
/// list's catalogue the screen's view work made on the pool; a picked record becomes the
/// screen's selected record.
class HistoryGraphPanels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(HistoryUsageGraphState* usageGraph READ usageGraph NOTIFY panelsChanged)
    Q_PROPERTY(HistoryDataListState* dataList READ dataList NOTIFY panelsChanged)

public:
    explicit HistoryGraphPanels(QObject* parent = nullptr);

    QObject* screen() const;
    void setScreen(QObject* screen);
    HistoryUsageGraphState* usageGraph() { return &m_graph; }
    HistoryDataListState* dataList() { return m_list; }
    /// Where the data list keeps its column preferences (the application-support directory
    /// unless set before the first history arrives).
    void setSupportDirectory(HistoryDataPreferencesStore::SupportDirectory directory);

signals:
    void screenChanged();
    void panelsChanged();

private:
    void follow();
    /// The graph's and the list's own state lasts while their view stays chosen.
    void leave(HistoryPanelType panel);
    void select(const AssetHistoryRecord& record);
    void takeList(const AssetHistory& history, HistoryDataListWork work);

    QPointer<AssetHistoryScreenState> m_screen;
    history_panels::ShownPanel m_shownPanel;
    HistoryUsageGraphState m_graph;
    HistoryDataListState* m_list = nullptr;
    HistoryDataPreferencesStore::SupportDirectory m_supportDirectory;
};

} // namespace vantorel
