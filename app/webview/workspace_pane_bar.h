/*
 * Holds a tab bar's inputs and its last description for QML. The view writes the inputs, refresh()
 * turns them into one description, and the getters read that cached value without asking the
 * workspace again. Tabs travel apart from it, through a model that stays the same object for the
 * bar's whole life.
 */
#pragma once

#include "webview/workspace_tab_list_model.h"
#include "webview/workspace_view_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The state a pane's tab bar binds to: which pane of which workspace it shows (set by the
/// view), what the bar shows and offers, and its tabs as a list model. It follows every change
/// of the workspace and notifies only when what it shows changed.
class WorkspacePaneBar : public WorkspaceViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int windowId READ windowId WRITE setWindowId NOTIFY inputsChanged)
    Q_PROPERTY(QString paneId READ paneId WRITE setPaneId NOTIFY inputsChanged)
    Q_PROPERTY(bool controlsOnly READ controlsOnly WRITE setControlsOnly NOTIFY inputsChanged)
    Q_PROPERTY(bool integrated READ integrated WRITE setIntegrated NOTIFY inputsChanged)
    Q_PROPERTY(bool paneHeader READ paneHeader WRITE setPaneHeader NOTIFY inputsChanged)

    Q_PROPERTY(QString key READ key NOTIFY barChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY barChanged)
    Q_PROPERTY(QString backgroundColour READ backgroundColour NOTIFY barChanged)
    Q_PROPERTY(QString foregroundColour READ foregroundColour NOTIFY barChanged)
    Q_PROPERTY(bool showWorkspaceControls READ showWorkspaceControls NOTIFY barChanged)
    Q_PROPERTY(bool canReopenClosedTab READ canReopenClosedTab NOTIFY barChanged)
    Q_PROPERTY(bool acceptsDrops READ acceptsDrops NOTIFY barChanged)
    Q_PROPERTY(bool docksMapToolbar READ docksMapToolbar NOTIFY barChanged)
    Q_PROPERTY(bool integratedBar READ integratedBar NOTIFY barChanged)
    Q_PROPERTY(bool canSplit READ canSplit NOTIFY barChanged)
    Q_PROPERTY(bool canMoveToOtherPane READ canMoveToOtherPane NOTIFY barChanged)
    Q_PROPERTY(bool canMergePanes READ canMergePanes NOTIFY barChanged)
    Q_PROPERTY(bool canMoveToNewWindow READ canMoveToNewWindow NOTIFY barChanged)
    Q_PROPERTY(bool canSaveTab READ canSaveTab NOTIFY barChanged)
    Q_PROPERTY(bool canSaveSet READ canSaveSet NOTIFY barChanged)
    Q_PROPERTY(bool canOpenSaved READ canOpenSaved NOTIFY barChanged)
    Q_PROPERTY(QAbstractItemModel* tabs READ tabModel CONSTANT)

public:
    // Creates the tab model as a child of this object, so Qt's parent ownership deletes it.
    explicit WorkspacePaneBar(QObject* parent = nullptr);

    int windowId() const { return m_windowId; }
    void setWindowId(int windowId);
    // Empty until the view sets it; while it is empty, refresh() uses the look without a pane and
    // does not ask the workspace.
    QString paneId() const { return m_paneId; }
    void setPaneId(const QString& paneId);
    // This flag and the next two go unchanged to describePaneBar(); no getter here combines them
    // with the description.
    bool controlsOnly() const { return m_controlsOnly; }
    void setControlsOnly(bool on);
    // What the view asked for. integratedBar() is what the description answered, and the two can
    // differ, since the look without a pane ignores this input.
    bool integrated() const { return m_integrated; }
    void setIntegrated(bool on);
    bool paneHeader() const { return m_paneHeader; }
    void setPaneHeader(bool on);

    // "workspace-strip" when there is no pane.
    QString key() const { return m_bar.key; }
    QString selectedId() const { return m_bar.selectedId; }
    // Colours are passed on as strings: black behind white when there is no pane.
    QString backgroundColour() const { return m_bar.backgroundColour; }
    QString foregroundColour() const { return m_bar.foregroundColour; }
    bool showWorkspaceControls() const { return m_bar.showWorkspaceControls; }
    bool canReopenClosedTab() const { return m_bar.canReopenClosedTab; }
    // False without a pane, as there is nothing to drop on.
    bool acceptsDrops() const { return m_bar.acceptsDrops; }
    bool docksMapToolbar() const { return m_bar.docksMapToolbar; }
    bool integratedBar() const { return m_bar.integrated; }
    bool canSplit() const { return m_bar.canSplit; }
    bool canMoveToOtherPane() const { return m_bar.canMoveToOtherPane; }
    bool canMergePanes() const { return m_bar.canMergePanes; }
    bool canMoveToNewWindow() const { return m_bar.canMoveToNewWindow; }
    bool canSaveTab() const { return m_bar.canSaveTab; }
    bool canSaveSet() const { return m_bar.canSaveSet; }
    bool canOpenSaved() const { return m_bar.canOpenSaved; }
    // The same object as tabModel(), with its full type for C++ callers; the property needs the
    // base type.
    WorkspaceTabListModel* tabs() const { return m_tabs; }
    QAbstractItemModel* tabModel() const { return m_tabs; }

signals:
    // One signal serves all the description's properties, so a change of one makes QML read the
    // others again too. It is emitted after m_bar is replaced.
    void barChanged();

private:
    // Updates the tab rows before m_bar, so a slot on barChanged() already finds the new tabs in
    // the model.
    void refresh() override;

    int m_windowId = 0;
    QString m_paneId;
    bool m_controlsOnly = false;
    bool m_integrated = false;
    bool m_paneHeader = false;
    /// What the bar shows besides its tabs (those are in the model).
    PaneBarDescription m_bar;
    // Must not be replaced after construction, because the tabs property is declared CONSTANT and
    // bindings would keep the old pointer.
    WorkspaceTabListModel* m_tabs;
};

} // namespace vantorel
