/*
 * Holds the last description of one window's title bar and serves it to QML. The getters read that
 * stored copy and never ask the workspace, so they are only as fresh as the last refresh(). Data
 * arrives in two ways: plain values through m_bar, announced together by barChanged, and button
 * rows through two models that stay the same objects for the life of the bar. The base class
 * decides when to refresh, after a change of shell, of window id or of the workspace.
 */
#pragma once

#include "webview/workspace_view_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The state a window's title bar binds to: which workspace window it shows (set by the view)
/// and what the bar shows and offers, its rows of buttons as list models. It follows every
/// change of the workspace and notifies only when what it shows changed.
class WorkspaceTitleBar : public WorkspaceViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int windowId READ windowId WRITE setWindowId NOTIFY inputsChanged)

    Q_PROPERTY(int paneCount READ paneCount NOTIFY barChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY barChanged)
    Q_PROPERTY(bool sidebarToggle READ sidebarToggle NOTIFY barChanged)
    Q_PROPERTY(bool sidebarShown READ sidebarShown NOTIFY barChanged)
    Q_PROPERTY(QString sidebarTooltip READ sidebarTooltip NOTIFY barChanged)
    Q_PROPERTY(bool homeDivider READ homeDivider NOTIFY barChanged)
    Q_PROPERTY(bool appHome READ appHome NOTIFY barChanged)
    Q_PROPERTY(bool openMap READ openMap NOTIFY barChanged)
    Q_PROPERTY(QAbstractItemModel* areaButtons READ areaButtonModel CONSTANT)
    Q_PROPERTY(bool accountControls READ accountControls NOTIFY barChanged)
    Q_PROPERTY(bool accountSearch READ accountSearch NOTIFY barChanged)
    Q_PROPERTY(bool inbox READ inbox NOTIFY barChanged)
    Q_PROPERTY(QString inboxTooltip READ inboxTooltip NOTIFY barChanged)
    Q_PROPERTY(QString inboxBadge READ inboxBadge NOTIFY barChanged)
    Q_PROPERTY(bool nativeControls READ nativeControls NOTIFY barChanged)
    Q_PROPERTY(bool nativeAssistant READ nativeAssistant NOTIFY barChanged)
    Q_PROPERTY(bool nativeAssistantShown READ nativeAssistantShown NOTIFY barChanged)
    Q_PROPERTY(bool webHeader READ webHeader NOTIFY barChanged)
    Q_PROPERTY(QAbstractItemModel* webButtons READ webButtonModel CONSTANT)

public:
    explicit WorkspaceTitleBar(QObject* parent = nullptr);

    int windowId() const { return m_windowId; }
    // Goes through setInput(), so an equal id does nothing, while a new one emits inputsChanged
    // first and refreshes after it; a handler of inputsChanged still reads the previous window's
    // bar.
    void setWindowId(int windowId);

    int paneCount() const { return m_bar.paneCount; }
    QString summary() const { return m_bar.summary; }
    bool sidebarToggle() const { return m_bar.sidebarToggle; }
    bool sidebarShown() const { return m_bar.sidebarShown; }
    QString sidebarTooltip() const { return m_bar.sidebarTooltip; }
    bool homeDivider() const { return m_bar.homeDivider; }
    bool appHome() const { return m_bar.appHome; }
    bool openMap() const { return m_bar.openMap; }
    WorkspaceBarButtonListModel* areaButtons() const { return m_areaButtons; }
    // The same object as areaButtons(), typed as the base class that the QML property declares.
    // The property can be CONSTANT because the pointer never changes, only the rows behind it.
    QAbstractItemModel* areaButtonModel() const { return m_areaButtons; }
    bool accountControls() const { return m_bar.accountControls; }
    bool accountSearch() const { return m_bar.accountSearch; }
    bool inbox() const { return m_bar.inbox; }
    QString inboxTooltip() const { return m_bar.inboxTooltip; }
    QString inboxBadge() const { return m_bar.inboxBadge; }
    bool nativeControls() const { return m_bar.nativeControls; }
    bool nativeAssistant() const { return m_bar.nativeAssistant; }
    bool nativeAssistantShown() const { return m_bar.nativeAssistantShown; }
    bool webHeader() const { return m_bar.webHeader; }
    WorkspaceBarButtonListModel* webButtons() const { return m_webButtons; }
    QAbstractItemModel* webButtonModel() const { return m_webButtons; }

signals:
    // One signal serves all the plain values, so a change in one, such as inboxBadge, makes
    // bindings to the others read again too.
    void barChanged();

private:
    // Reached through the base class's virtual call. The constructor doesn't run it, so m_bar
    // keeps its defaults until an input is set.
    void refresh() override;

    int m_windowId = 0;
    /// What the bar shows besides its rows of buttons (those are in the models).
    TitleBarDescription m_bar;
    // Both models are created in the constructor with this object as parent, which deletes them;
    // they must not be deleted or replaced elsewhere.
    WorkspaceBarButtonListModel* m_areaButtons;
    WorkspaceBarButtonListModel* m_webButtons;
};

} // namespace vantorel
