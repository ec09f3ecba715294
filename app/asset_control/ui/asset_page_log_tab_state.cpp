/*
 * Answers the Log tab's questions straight from the workspace and keeps only the asset id itself.
 * The getters compute on each call, so changed() is emitted for every workspace change and QML
 * reads them again. The kind of history is written to the workspace, which is how the next asset's
 * tab starts with the same one.
 */
#include "asset_control/ui/asset_page_log_tab_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_history_surroundings.h"
#include "asset_control/ui/asset_control_tab_item.h"

namespace vantorel {

AssetControlLogTabState::AssetControlLogTabState(QObject* parent)
    : QObject(parent)
{ }

QObject* AssetControlLogTabState::workspaceObject() const
{
    return m_workspace;
}

void AssetControlLogTabState::setWorkspace(QObject* workspace)
{
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (next == m_workspace)
        return;
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = next;
    achistory::followWorkspace(next, this, [this] { emit changed(); });
    emit changed();
}

void AssetControlLogTabState::setAssetId(const QString& id)
{
    if (id == m_assetId)
        return;
    m_assetId = id;
    emit changed();
}

// Needs the bootstrap loaded, its history feature on and a history client; until all three hold
// the answer is no.
bool AssetControlLogTabState::offered() const
{
    return m_workspace && m_workspace->bootstrap() && m_workspace->bootstrap()->features.history
        && m_workspace->historyClient();
}

// Empty when the asset isn't found or has no client.
QString AssetControlLogTabState::clientId() const
{
    const std::optional<AssetControlAsset> asset = achistory::listedAsset(m_workspace, m_assetId);
    return asset ? asset->clientId.value_or(QString()) : QString();
}

// Reads as "changes" without a workspace.
QString AssetControlLogTabState::historyKind() const
{
    return m_workspace && m_workspace->logTabKind() == AssetControlHistoryKind::deviceLog ? QStringLiteral("deviceLog")
                                                                                          : QStringLiteral("changes");
}

void AssetControlLogTabState::setHistoryKind(const QString& kind)
{
    // Any text but "deviceLog" is stored as changes.
    if (!m_workspace || kind == historyKind())
        return;
    m_workspace->setLogTabKind(kind == u"deviceLog" ? AssetControlHistoryKind::deviceLog
                                                    : AssetControlHistoryKind::changes);
    emit changed();
}

void AssetControlLogTabState::openWeb(QObject* tab) const
{
    // Does nothing for another kind of object, a tab without an opener or an empty asset id.
    auto* item = qobject_cast<AssetControlTabItem*>(tab);
    if (item && item->openPlatformPage() && !m_assetId.isEmpty())
        item->openPlatformPage()(QStringLiteral("/asset-control-2/?asset_id=") + m_assetId);
}

} // namespace vantorel
