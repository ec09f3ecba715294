#pragma once

#include "asset_control/ui/asset_control_hierarchy_rows.h"
#include "asset_control/ui/asset_control_hierarchy_tables.h"

#include "asset_control/ui/asset_control_workspace_view.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

class AssetControlWorkspace;

/// What the hierarchy panel shows of a workspace: the tree, columns, drill-down list and
/// categories presentations, made from the workspace's nodes, counts and filters whenever they
/// change, and the panel's own taps turned into the workspace's operations.
class AssetControlHierarchyState : public AssetControlWorkspaceView
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(QString allSubtitle READ allSubtitle NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(QString treeEmptyText READ treeEmptyText NOTIFY changed)
    Q_PROPERTY(QObject* treeRows READ treeRows CONSTANT)
    Q_PROPERTY(bool categoriesOffered READ categoriesOffered NOTIFY changed)
    Q_PROPERTY(bool categoriesOpen READ categoriesOpen NOTIFY changed)
    Q_PROPERTY(bool categoryFiltered READ categoryFiltered NOTIFY changed)
    Q_PROPERTY(QObject* treeCategories READ treeCategories CONSTANT)
    Q_PROPERTY(QObject* categoryRows READ categoryRows CONSTANT)
    Q_PROPERTY(QString categoriesNote READ categoriesNote NOTIFY changed)
    Q_PROPERTY(QObject* columns READ columns CONSTANT)
    Q_PROPERTY(QObject* drillCrumbs READ drillCrumbs CONSTANT)
    Q_PROPERTY(QObject* drillRows READ drillRows CONSTANT)
    Q_PROPERTY(QString drillEmptyText READ drillEmptyText NOTIFY changed)

public:
    explicit AssetControlHierarchyState(QObject* parent = nullptr);
    ~AssetControlHierarchyState() override;

    /// The presentation in force: "tree", "columns", "list" or "categories".
    QString mode() const;
    const QString& searchText() const { return m_search; }
    /// At most 80 characters; the rows follow at once.
    void setSearchText(const QString& text);
    QString searchHint() const;
    const QString& allSubtitle() const { return m_allSubtitle; }
    bool allSelected() const;
    const QString& treeEmptyText() const { return m_treeEmpty; }
    bool categoriesOffered() const;
    bool categoriesOpen() const;
    bool categoryFiltered() const;
    const QString& categoriesNote() const { return m_categoriesNote; }
    const QString& drillEmptyText() const { return m_drillEmpty; }

    AssetControlTreeRows* treeRows() const { return m_tree.get(); }
    AssetControlCategoryRows* treeCategories() const { return m_treeCategories.get(); }
    AssetControlCategoryRows* categoryRows() const { return m_categoryRows.get(); }
    AssetControlHierarchyColumns* columns() const { return m_columns.get(); }
    /// The rows of column `index` of the columns presentation.
    AssetControlListRows* columnRows(int index) const;
    AssetControlCrumbs* drillCrumbs() const { return m_drillCrumbs.get(); }
    AssetControlListRows* drillRows() const { return m_drillRows.get(); }
    const AssetControlHierarchyTables& tables() const { return m_tables; }

    /// A row, crumb or column entry of the node `key` ("all" for the whole fleet) was tapped.
    Q_INVOKABLE void chooseScope(const QString& key);
    Q_INVOKABLE void chooseCategory(const QString& id);
    /// The chevron of a tree row; nothing while the search holds the row open.
    Q_INVOKABLE void toggleExpanded(const QString& key);
    Q_INVOKABLE void toggleCategories();
    /// Hides the panel; the mode switcher brings it back.
    Q_INVOKABLE void collapse();
    /// The width of one column of the columns presentation in `available` pixels.
    Q_INVOKABLE static double columnWidth(double available) { return assetControlHierarchyColumnWidth(available); }
    /// True the first time a row's grow-in is asked for, so a row that scrolls back into view
    /// does not play it again.
    Q_INVOKABLE bool claimGrow(const QString& token);

signals:
    void changed();

private:
    void refresh() override;
    void refreshTree(const QString& lowered);
    void refreshCategories(const QString& lowered);
    void refreshColumns(const QString& lowered);
    void refreshDrill(const QString& lowered);
    AssetControlListRow listRow(const AssetControlScope& node, bool onPath, bool withTotals) const;

    AssetControlHierarchyTables m_tables;
    QString m_search;
    /// The keys the search holds open, for m_search over the nodes of build m_heldBuild.
    QSet<QString> m_held;
    int m_heldBuild = -1;
    std::optional<bool> m_categoriesOpen;
    std::optional<QString> m_growParentKey;
    int m_growGeneration = 0;
    QSet<QString> m_grown;
    QString m_allSubtitle;
    QString m_treeEmpty;
    QString m_categoriesNote;
    QString m_drillEmpty;
    std::unique_ptr<AssetControlTreeRows> m_tree;
    std::unique_ptr<AssetControlCategoryRows> m_treeCategories;
    std::unique_ptr<AssetControlCategoryRows> m_categoryRows;
    std::unique_ptr<AssetControlHierarchyColumns> m_columns;
    std::vector<std::unique_ptr<AssetControlListRows>> m_columnRows;
    std::unique_ptr<AssetControlCrumbs> m_drillCrumbs;
    std::unique_ptr<AssetControlListRows> m_drillRows;
};

} // namespace vantorel
