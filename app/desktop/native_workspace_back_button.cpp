/*
 * Works out the tooltip, icon and enabled state of a back button from the workspace tab around an
 * item. The look is computed on each read and not cached, so the state object's main work is to
 * emit lookChanged when an input may have changed: the item, the root flag, the tooltip or a scope
 * on a surrounding host.
 */
#include "desktop/native_workspace_back_button.h"

#include "desktop/native_tab_scopes.h"

namespace vantorel {

NativeBackButtonLook nativeBackButtonLook(const NativeWorkspaceTabScope* scope, bool atRoot, const QString& ownTooltip)
{
    static const QString backIcon = QStringLiteral("arrow_back");
    if (!scope)
        return {ownTooltip, backIcon, true};
    if (!atRoot)
        return {QStringLiteral("Back"), backIcon, true};
    // The icon font has one home icon; it stands for the outlined one.
    return {scope->backLabel, scope->backShowsHome ? QStringLiteral("home") : backIcon, scope->backEnabled};
}

NativeWorkspaceBackButtonState::NativeWorkspaceBackButtonState(QObject* parent)
    : QObject(parent)
{ }

void NativeWorkspaceBackButtonState::setItem(QQuickItem* item)
{
    if (m_item == item)
        return;
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    // Moving into or out of a tab's content changes the window or the parent.
    if (m_item) {
        connect(m_item, &QQuickItem::parentChanged, this, &NativeWorkspaceBackButtonState::refresh);
        connect(m_item, &QQuickItem::windowChanged, this, &NativeWorkspaceBackButtonState::refresh);
    }
    emit itemChanged();
    refresh();
}

void NativeWorkspaceBackButtonState::setAtRoot(bool atRoot)
{
    if (m_atRoot == atRoot)
        return;
    m_atRoot = atRoot;
    emit lookChanged();
}

void NativeWorkspaceBackButtonState::setTooltip(const QString& tooltip)
{
    if (m_tooltip == tooltip)
        return;
    m_tooltip = tooltip;
    emit lookChanged();
}

bool NativeWorkspaceBackButtonState::inTab() const
{
    return NativeWorkspaceTabScope::maybeOf(m_item) != nullptr;
}

NativeBackButtonLook NativeWorkspaceBackButtonState::look() const
{
    // The temporary shared pointer lives until the full expression ends, so the raw pointer stays
    // valid throughout the call.
    return nativeBackButtonLook(NativeWorkspaceTabScope::maybeOf(m_item).get(), m_atRoot, m_tooltip);
}

void NativeWorkspaceBackButtonState::refresh()
{
    // Old connections go first; otherwise a second refresh would make one host emit lookChanged
    // twice per change.
    for (const QMetaObject::Connection& connection : std::as_const(m_hostConnections))
        disconnect(connection);
    m_hostConnections.clear();
    // Connects to hosts all the way up, with or without a scope, because a nearer host may gain
    // one later and so change what maybeOf finds.
    for (QQuickItem* at = m_item; at; at = at->parentItem())
        if (auto* host = qobject_cast<NativeTabScopeItem*>(at))
            m_hostConnections.append(connect(host, &NativeTabScopeItem::workspaceScopeChanged, this,
                                             &NativeWorkspaceBackButtonState::lookChanged));
    emit lookChanged();
}

void NativeWorkspaceBackButtonState::componentComplete()
{
    refresh();
}

} // namespace vantorel
