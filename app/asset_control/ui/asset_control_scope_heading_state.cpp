#include "asset_control/ui/asset_control_scope_heading_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_hierarchy_tables.h"

namespace vantorel {

AssetControlScopeHeadingState::AssetControlScopeHeadingState(QObject* parent)
    : QObject(parent)
    , m_crumbs(std::make_unique<AssetControlCrumbs>())
{ }

AssetControlScopeHeadingState::~AssetControlScopeHeadingState() = default;

QObject* AssetControlScopeHeadingState::workspaceObject() const
{
    return m_workspace.data();
}

void AssetControlScopeHeadingState::setWorkspace(QObject* workspace)
{
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (next == m_workspace)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_workspace = next;
    if (next)
        for (auto signal : {&AssetControlWorkspace::dataChanged, &AssetControlWorkspace::filtersChanged,
                            &AssetControlWorkspace::viewChanged})
            m_connections.append(connect(next, signal, this, &AssetControlScopeHeadingState::refresh));
    refresh();
    emit workspaceChanged();
}

bool AssetControlScopeHeadingState::scoped() const
{
    return m_workspace && m_workspace->scope() != AssetControlScope::all();
}

QStringList AssetControlScopeHeadingState::modes() const
{
    QStringList shown{QStringLiteral("tree"), QStringLiteral("columns"), QStringLiteral("list")};
    if (m_workspace && m_workspace->bootstrap() && m_workspace->bootstrap()->features.categories)
        shown.append(QStringLiteral("categories"));
    return shown;
}

QString AssetControlScopeHeadingState::selectedMode() const
{
    if (!m_workspace || !m_workspace->viewSettings().hierarchyVisible)
        return {};
    return m_workspace->effectiveMode();
}

QString AssetControlScopeHeadingState::modeLabel(const QString& mode)
{
    if (mode == QLatin1String("tree"))
        return QStringLiteral("Tree");
    if (mode == QLatin1String("columns"))
        return QStringLiteral("Columns");
    if (mode == QLatin1String("list"))
        return QStringLiteral("Drill-down list");
    if (mode == QLatin1String("categories"))
        return QStringLiteral("Categories");
    return {};
}

void AssetControlScopeHeadingState::chooseMode(const QString& mode)
{
    if (!m_workspace || modeLabel(mode).isEmpty())
        return;
    m_workspace->changeView([&mode](AssetControlWorkspace::ViewFields& fields) {
        fields.hierarchyMode = mode;
        fields.hierarchyVisible = true;
    });
}

void AssetControlScopeHeadingState::clearScope()
{
    if (!m_workspace)
        return;
    auto change = m_workspace->changeScope(AssetControlScope::all(), true);
    Q_UNUSED(change)
}

void AssetControlScopeHeadingState::chooseCrumb(const QString& key)
{
    if (!m_workspace)
        return;
    for (const AssetControlScope& crumb : std::as_const(m_crumbScopes))
        if (crumb.key() == key) {
            auto change = m_workspace->changeScope(crumb);
            Q_UNUSED(change)
            return;
        }
}

void AssetControlScopeHeadingState::refresh()
{
    m_title.clear();
    m_count.clear();
    m_crumbScopes.clear();
    if (m_workspace) {
        const AssetControlWorkspace& ws = *m_workspace;
        m_title = ws.scopeLabel();
        std::optional<qint64> count;
        if (ws.page() && ws.page()->totalMatching)
            count = ws.page()->totalMatching;
        else if (ws.summary())
            count = ws.summary()->total;
        if (count)
            m_count = QStringLiteral("  (%1)").arg(*count);
        if (scoped())
            m_crumbScopes = assetControlBreadcrumbs(ws.scopeNodes(), ws.scope());
    }
    QList<AssetControlCrumb> crumbs;
    for (const AssetControlScope& crumb : std::as_const(m_crumbScopes))
        crumbs.append({crumb.key(), crumb == AssetControlScope::all() ? QStringLiteral("All assets") : crumb.label()});
    m_crumbs->setRows(crumbs);
    emit changed();
}

} // namespace vantorel
