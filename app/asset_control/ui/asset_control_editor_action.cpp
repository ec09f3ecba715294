/*
 * Connects an editor flow's close guards to the tab scope found from its host item.
 */
#include "asset_control/ui/asset_control_editor_action.h"

#include "desktop/native_tab_scopes.h"

namespace vantorel {

AssetControlEditorAction::AssetControlEditorAction(QObject* parent)
    : AssetControlEditorFlow(parent)
{
    // The scope is looked up when a registrar is requested, since the host is set after
    // construction. The registrar shares ownership of the scope; without a host or scope it is
    // empty.
    setRegistrarOf([this]() -> AssetControlEditorSession::Registrar {
        const std::shared_ptr<const NativeWorkspaceTabScope> scope =
            m_host ? NativeWorkspaceTabScope::maybeOf(m_host) : nullptr;
        if (!scope)
            return {};
        return [scope](const NativeCloseGuard& guard, const NativeReadinessCheck& readiness) {
            scope->registerCloseGuard(guard);
            scope->registerCloseGuardReadiness(guard, readiness);
        };
    });
}

void AssetControlEditorAction::setHost(QQuickItem* host)
{
    if (host == m_host)
        return;
    m_host = host;
    emit hostChanged();
}

} // namespace vantorel
