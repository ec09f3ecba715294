#pragma once

#include "desktop/workspace_layout_controller.h"
#include "desktop/workspace_pane_geometry.h"
#include "webview/workspace_pane_surface_rows.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vantorel {

class WebviewShellState;

/// Draws every pane of one workspace window from its layout: a slot per tab of the window
/// (hidden slots stay built), pane headers, focus outlines, divider handles, and the drop
/// targets and preview of a dragged tab. Its view binds to the three models and the preview;
/// every hit test uses the geometry of the last layout pass.
class WorkspacePaneSurface : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// A WebviewShellState; it gives the layout, the tab ids, the drops and the pane focus.
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY inputsChanged)
    Q_PROPERTY(int windowId READ windowId WRITE setWindowId NOTIFY inputsChanged)
    Q_PROPERTY(double headerHeight READ headerHeight WRITE setHeaderHeight NOTIFY inputsChanged)
    Q_PROPERTY(bool showPaneHeaders READ showPaneHeaders WRITE setShowPaneHeaders NOTIFY inputsChanged)
    Q_PROPERTY(double dividerThickness READ dividerThickness WRITE setDividerThickness NOTIFY inputsChanged)
    Q_PROPERTY(int paneCount READ paneCount NOTIFY paneCountChanged)
    Q_PROPERTY(QAbstractItemModel* panes READ paneModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* dividers READ dividerModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* tabSlots READ slotModel CONSTANT)
    Q_PROPERTY(QString dividerHint READ dividerHint CONSTANT)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewChanged)
    Q_PROPERTY(QRectF previewRect READ previewRect NOTIFY previewChanged)
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY previewChanged)

public:
    static constexpr double defaultHeaderHeight = 44;
    static constexpr double defaultDividerThickness = 6;
    static constexpr double previewInset = 6;

    using DropTab = std::function<bool(const QString& tabId, const QString& paneId, std::optional<WorkspaceSplitEdge>)>;

    explicit WorkspacePaneSurface(QQuickItem* parent = nullptr);
    ~WorkspacePaneSurface() override;

    // --- configuration --------------------------------------------------------------------
    QObject* shell() const;
    void setShell(QObject* shell);
    int windowId() const { return m_windowId; }
    void setWindowId(int windowId);
    double headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(double height);
    bool showPaneHeaders() const { return m_showPaneHeaders; }
    void setShowPaneHeaders(bool show);
    double dividerThickness() const { return m_dividerThickness; }
    void setDividerThickness(double thickness);
    /// Without a shell: the layout, the tab ids and the drop (tests and hosts of their own).
    void setController(WorkspaceLayoutController* controller);
    void setTabIds(const QStringList& tabIds);
    void setOnDropTab(DropTab drop) { m_onDropTab = std::move(drop); }
    void setOnFocusPane(std::function<void(const QString&)> focus) { m_onFocusPane = std::move(focus); }

    // --- what the view reads --------------------------------------------------------------
    int paneCount() const { return int(m_panes->rows().size()); }
    static QString dividerHint() { return workspace_pane_geometry::dividerAccessibleHint(); }
    const WorkspaceGeometry& lastGeometry() const { return m_geometry; }
    WorkspaceSurfacePaneModel* panes() const { return m_panes; }
    WorkspaceSurfaceDividerModel* dividers() const { return m_dividers; }
    WorkspaceSurfaceSlotModel* slotRows() const { return m_slots; }
    QAbstractItemModel* paneModel() const { return m_panes; }
    QAbstractItemModel* dividerModel() const { return m_dividers; }
    QAbstractItemModel* slotModel() const { return m_slots; }
    std::optional<WorkspaceDropTarget> preview() const { return m_preview; }
    bool previewShown() const { return m_preview.has_value() && m_previewContent; }
    QRectF previewRect() const;
    QString previewLabel() const;

    // --- operations (scene positions) ------------------------------------------------------
    /// The position in the surface's coordinates; none when it is not finite, the surface is
    /// not laid out in a window, or it is hidden; with `restrictToVisible`, also when the
    /// position is outside what its clipping ancestors leave of it.
    std::optional<QPointF> localPosition(QPointF scenePosition, bool restrictToVisible = true) const;
    std::optional<WorkspaceDropTarget> targetAt(const QString& tabId, QPointF scenePosition) const;
    Q_INVOKABLE bool previewAt(const QString& tabId, QPointF scenePosition);
    Q_INVOKABLE void clearPreview();
    Q_INVOKABLE bool dropAt(const QString& tabId, QPointF scenePosition);
    Q_INVOKABLE void focusPane(const QString& paneId);
    Q_INVOKABLE void dragDivider(const QString& splitId, QPointF scenePosition);
    Q_INVOKABLE void setDividerRatio(const QString& splitId, double ratio);
    /// An arrow key on a focused divider; false for keys it leaves to others.
    Q_INVOKABLE bool dividerKey(const QString& splitId, int key);
    /// The accessibility increase (+1) or decrease (-1) action.
    Q_INVOKABLE void stepDivider(const QString& splitId, int direction);

signals:
    void inputsChanged();
    void layoutChanged();
    void paneCountChanged();
    void previewChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    WorkspaceLayoutController* controller() const;
    std::optional<WorkspaceDivider> dividerById(const QString& splitId) const;
    void follow(WorkspaceLayoutController* controller);
    void rebuild();
    void setPreview(std::optional<WorkspaceDropTarget> preview);

    QPointer<WebviewShellState> m_shell;
    QMetaObject::Connection m_shellConnection;
    int m_windowId = 0;
    double m_headerHeight = defaultHeaderHeight;
    bool m_showPaneHeaders = false;
    double m_dividerThickness = defaultDividerThickness;
    QPointer<WorkspaceLayoutController> m_ownController;
    QPointer<WorkspaceLayoutController> m_followed;
    QMetaObject::Connection m_controllerConnection;
    QStringList m_ownTabIds;
    DropTab m_onDropTab;
    std::function<void(const QString&)> m_onFocusPane;

    WorkspaceGeometry m_geometry;
    QHash<QString, QRectF> m_lastSlotRects;
    std::optional<WorkspaceDropTarget> m_preview;
    std::optional<QRectF> m_previewContent;
    WorkspaceSurfacePaneModel* m_panes;
    WorkspaceSurfaceDividerModel* m_dividers;
    WorkspaceSurfaceSlotModel* m_slots;
};

} // namespace vantorel
