#pragma once

#include "webview/workspace_pane_list_model.h"
#include "webview/workspace_view_state.h"

#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The panes of one workspace window (set by the view) in tree order, as a list model that
/// follows every change of the workspace in place.
class WorkspacePaneList : public WorkspaceViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int windowId READ windowId WRITE setWindowId NOTIFY inputsChanged)
    Q_PROPERTY(QAbstractItemModel* panes READ paneModel CONSTANT)

public:
    explicit WorkspacePaneList(QObject* parent = nullptr);

    int windowId() const { return m_windowId; }
    void setWindowId(int windowId);
    WorkspacePaneListModel* panes() const { return m_panes; }
    QAbstractItemModel* paneModel() const { return m_panes; }

private:
    void refresh() override;

    int m_windowId = 0;
    WorkspacePaneListModel* m_panes;
};

} // namespace vantorel
