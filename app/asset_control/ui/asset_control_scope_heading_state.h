#pragma once

#include "asset_control/asset_control_scope.h"
#include "asset_control/ui/asset_control_hierarchy_rows.h"

#include "asset_control/ui/asset_control_workspace_view.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class AssetControlWorkspace;

/// The two controls of the page header that walk the hierarchy: the scope heading above the asset
/// list (title, matching count, clear button and the crumbs above the scope) and the switcher of
/// the hierarchy panel's presentations.
class AssetControlScopeHeadingState : public AssetControlWorkspaceView
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    /// "  (<count>)", empty while no count is known.
    Q_PROPERTY(QString matchingCount READ matchingCount NOTIFY changed)
    Q_PROPERTY(QString titleTooltip READ titleTooltip NOTIFY changed)
    Q_PROPERTY(bool scoped READ scoped NOTIFY changed)
    Q_PROPERTY(QString clearTooltip READ clearTooltip NOTIFY changed)
    Q_PROPERTY(QObject* crumbs READ crumbs CONSTANT)
    /// "tree", "columns", "list", and "categories" where the platform counts by category.
    Q_PROPERTY(QStringList modes READ modes NOTIFY changed)
    /// The selected mode button, empty while the panel is collapsed.
    Q_PROPERTY(QString selectedMode READ selectedMode NOTIFY changed)

public:
    explicit AssetControlScopeHeadingState(QObject* parent = nullptr);
    ~AssetControlScopeHeadingState() override;

    const QString& title() const { return m_title; }
    const QString& matchingCount() const { return m_count; }
    QString titleTooltip() const { return m_title + m_count; }
    bool scoped() const;
    QString clearTooltip() const { return QStringLiteral("Clear scope: ") + m_title; }
    AssetControlCrumbs* crumbs() const { return m_crumbs.get(); }
    QStringList modes() const;
    QString selectedMode() const;

    /// "Tree", "Columns", "Drill-down list", "Categories".
    Q_INVOKABLE static QString modeLabel(const QString& mode);
    /// Shows the panel in `mode`, reopening it when collapsed.
    Q_INVOKABLE void chooseMode(const QString& mode);
    /// Back to the whole fleet, keeping the category filter.
    Q_INVOKABLE void clearScope();
    /// A crumb: that node, the category filter reset.
    Q_INVOKABLE void chooseCrumb(const QString& key);

signals:
    void changed();

private:
    void refresh() override;

    QString m_title;
    QString m_count;
    QList<AssetControlScope> m_crumbScopes;
    std::unique_ptr<AssetControlCrumbs> m_crumbs;
};

} // namespace vantorel
