/*
 * Turns the workspace's scope, counts and hierarchy settings into the heading's text, crumbs and
 * mode buttons, and turns choices made there into workspace changes. refresh() rebuilds the title,
 * count and crumbs as one set, while the scope flag and the modes are read from the workspace at
 * each call. The scopes behind the crumb rows stay in m_crumbScopes, because a chosen crumb comes
 * back only as its key.
 */
#include "asset_control/ui/asset_control_scope_heading_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_hierarchy_tables.h"

namespace vantorel {

AssetControlScopeHeadingState::AssetControlScopeHeadingState(QObject* parent)
    : AssetControlWorkspaceView({&AssetControlWorkspace::dataChanged, &AssetControlWorkspace::filtersChanged,
                                 &AssetControlWorkspace::viewChanged},
                                parent)
    , m_crumbs(std::make_unique<AssetControlCrumbs>())
{ }

AssetControlScopeHeadingState::~AssetControlScopeHeadingState() = default;

bool AssetControlScopeHeadingState::scoped() const
{
    return workspace() && workspace()->scope() != AssetControlScope::all();
}

QStringList AssetControlScopeHeadingState::modes() const
{
    QStringList shown{QStringLiteral("tree"), QStringLiteral("columns"), QStringLiteral("list")};
    if (workspace() && workspace()->bootstrap() && workspace()->bootstrap()->features.categories)
        shown.append(QStringLiteral("categories"));
    return shown;
}

QString AssetControlScopeHeadingState::selectedMode() const
{
    if (!workspace() || !workspace()->viewSettings().hierarchyVisible)
        return {};
    return workspace()->effectiveMode();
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
    // The label doubles as the check of the mode: a name without one, such as "grid", changes
    // nothing.
    if (!workspace() || modeLabel(mode).isEmpty())
        return;
    workspace()->changeView([&mode](AssetControlWorkspace::ViewFields& fields) {
        fields.hierarchyMode = mode;
        fields.hierarchyVisible = true;
    });
}

void AssetControlScopeHeadingState::clearScope()
{
    if (!workspace())
        return;
    auto change = workspace()->changeScope(AssetControlScope::all(), true);
    Q_UNUSED(change)
}

void AssetControlScopeHeadingState::chooseCrumb(const QString& key)
{
    if (!workspace())
        return;
    // Only the crumbs of the last refresh can be chosen; a key that is not among them does
    // nothing.
    for (const AssetControlScope& crumb : std::as_const(m_crumbScopes))
        if (crumb.key() == key) {
            auto change = workspace()->changeScope(crumb);
            Q_UNUSED(change)
            return;
        }
}

void AssetControlScopeHeadingState::refresh()
{
    m_title.clear();
    m_count.clear();
    m_crumbScopes.clear();
    if (workspace()) {
        const AssetControlWorkspace& ws = *workspace();
        m_title = ws.scopeLabel();
        std::optional<qint64> count;
        // The page's own total wins over the summary's. A count of 1240 gives "  (1240)", and with
        // neither known the text stays empty.
        if (ws.page() && ws.page()->totalMatching)
            count = ws.page()->totalMatching;
        else if (ws.summary())
            count = ws.summary()->total;
        if (count)
            m_count = QStringLiteral("  (%1)").arg(*count);
        // Without a scope the list stays empty, so the heading shows no crumbs at all.
        if (scoped())
            m_crumbScopes = assetControlBreadcrumbs(ws.scopeNodes(), ws.scope());
    }
    QList<AssetControlCrumb> crumbs;
    for (const AssetControlScope& crumb : std::as_const(m_crumbScopes))
        crumbs.append({crumb.key(), crumb == AssetControlScope::all() ? QStringLiteral("All assets") : crumb.label()});
    // The crumbs property is constant, so the model object must stay the same and only its rows
    // change. They are replaced before the signal, so that a listener finds title, count and
    // crumbs in step.
    m_crumbs->setRows(crumbs);
    emit changed();
}

} // namespace vantorel
