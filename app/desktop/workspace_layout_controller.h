#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantorel {

/// One pane of a window: its tabs in strip order and the one it shows.
struct WorkspacePane
{
    QString id;
    QStringList tabs;
    std::optional<QString> selected;

    friend bool operator==(const WorkspacePane&, const WorkspacePane&) = default;
};

enum class WorkspaceAxis {
    Horizontal,
    Vertical
};
enum class WorkspaceSplitEdge {
    Left,
    Right,
    Top,
    Bottom
};
/// The actions of a tab's context menu, in menu order.
enum class WorkspaceTabAction {
    SplitLeft,
    SplitRight,
    SplitAbove,
    SplitBelow,
    MoveToNewWindow,
    MoveToOtherPane,
    MergePanes
};

/// The edge that a split action puts the tab at; none for the other actions.
std::optional<WorkspaceSplitEdge> workspaceTabActionEdge(WorkspaceTabAction action);

struct WorkspaceDivider
{
    QString splitId;
    WorkspaceAxis axis = WorkspaceAxis::Horizontal;
    QRectF rect;
    QRectF splitRect;
    double ratio = 0.5;
};

struct WorkspaceGeometry
{
    /// Pane rectangles in tree order.
    QList<std::pair<QString, QRectF>> paneRects;
    QList<WorkspaceDivider> dividers;
};

/// The split-pane arrangement of one workspace window: a tree of panes (tab ids with one
/// selected) and splits, and the focused pane. Knows tab ids only; every change that alters
/// the tree or the focus emits changed() exactly once.
class WorkspaceLayoutController : public QObject
{
    Q_OBJECT

public:
    static constexpr double minimumPaneWidth = 260;
    static constexpr double minimumPaneHeight = 180;
    static constexpr double minimumRatio = 0.15;
    static constexpr double maximumRatio = 0.85;

    /// One pane holding `tabIds` in order; empty or repeated ids are an argument error.
    explicit WorkspaceLayoutController(const QStringList& tabIds = {}, QObject* parent = nullptr);
    ~WorkspaceLayoutController() override;

    /// Rebuilds a layout from its snapshot, keeping only the saved tab ids that `tabIdMap`
    /// maps (under their new ids); more than `maxPanes` panes are merged into one.
    /// Throws WorkspaceFormatException.
    static std::unique_ptr<WorkspaceLayoutController>
    fromSnapshot(const Json& snapshot, const QHash<QString, QString>& tabIdMap, int maxPanes = 16);

    QList<WorkspacePane> panes() const;
    QStringList tabIds() const;
    std::optional<WorkspacePane> paneById(const QString& paneId) const;
    std::optional<WorkspacePane> paneForTab(const QString& tabId) const;
    WorkspacePane focusedPane() const;
    QString focusedPaneId() const { return m_focusedPaneId; }
    int paneCount() const;

    WorkspaceGeometry layout(QSizeF size, double dividerThickness) const;
    /// The layout as JSON, restricted to `includeTabs` when given.
    Json snapshot(const std::optional<QSet<QString>>& includeTabs = std::nullopt) const;

    bool addTab(const QString& tabId, std::optional<int> index = std::nullopt,
                std::optional<QString> paneId = std::nullopt, bool select = true);
    bool selectTab(const QString& tabId);
    bool removeTab(const QString& tabId);
    bool moveTab(const QString& tabId, const QString& paneId, std::optional<int> index = std::nullopt);
    std::optional<QString> splitTab(const QString& tabId, WorkspaceSplitEdge edge, const QString& targetPaneId);
    bool focusPane(const QString& paneId);
    bool mergeAll();
    bool resizeSplit(const QString& splitId, double ratio);
    /// Runs a context-menu action on `tabId`: the split actions split its own pane, a move to
    /// another pane moves it into `otherPaneId`, and a merge merges every pane. A move to a new
    /// window is not the layout's to make and gives false.
    bool runTabAction(const QString& tabId, WorkspaceTabAction action,
                      const std::optional<QString>& otherPaneId = std::nullopt);

signals:
    void changed();

private:
    struct Node;
    using NodePtr = std::shared_ptr<const Node>;

    static void collectPanes(const NodePtr& node, QList<WorkspacePane>& out);
    static NodePtr replaceNode(const NodePtr& node, const QString& id, const NodePtr& replacement);
    static NodePtr withoutTab(const NodePtr& node, const QString& tabId);
    static const Node* splitById(const NodePtr& node, const QString& id);
    static QSizeF minimumSize(const NodePtr& node, double divider);
    static void layoutNode(const NodePtr& node, const QRectF& rect, double divider, WorkspaceGeometry& out);
    static std::optional<Json> snapshotNode(const NodePtr& node, const std::optional<QSet<QString>>& include);
    NodePtr decodeNode(const Json& node, int depth, const QString& focusedSaved,
                       const QHash<QString, QString>& tabIdMap, QSet<QString>& paneIds, QSet<QString>& seenTabs,
                       int& paneCount, std::optional<QString>& focusTarget);

    static NodePtr makePane(QString id, QStringList tabs, std::optional<QString> selected);
    QString newPaneId();
    QString newSplitId();
    bool hasPane(const QString& paneId) const;
    void setRoot(NodePtr root);

    NodePtr m_root;
    QString m_focusedPaneId;
    int m_nextPane = 0;
    int m_nextSplit = 0;
};

} // namespace vantorel
