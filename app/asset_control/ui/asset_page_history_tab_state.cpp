/*
 * Picks the history item the tab shows, building it through the workspace's historyBuilder when
 * needed. Each setter and each workspace change runs update(), which discards outdated items,
 * finds or builds the current one and emits changed() only when the shown item differs. The items
 * belong to a cache object under the workspace, not to this state, so they outlive the tab.
 */
#include "asset_control/ui/asset_page_history_tab_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_history_surroundings.h"

namespace vantorel {

namespace {

const QString cacheName = QStringLiteral("asset-page-histories");

/// The workspace's history workspaces by asset id, a child of the workspace so that they go
/// with it; each is itself a child of the cache.
class AssetPageHistories : public QObject
{
public:
    explicit AssetPageHistories(AssetControlWorkspace* workspace)
        : QObject(workspace)
    {
        setObjectName(cacheName);
    }

    QHash<QString, QPointer<QQuickItem>> items;
    /// The run of the workspace's client they were made under.
    const void* client = nullptr;

    // Deletion is deferred, because an item may still be on screen or running its own code when
    // this is called.
    void clear()
    {
        for (const QPointer<QQuickItem>& item : std::as_const(items))
            if (item)
                item->deleteLater();
        items.clear();
    }
};

// Finds the cache by name among the direct children and creates it on first use, so states that
// share a workspace share its items.
AssetPageHistories* historiesOf(AssetControlWorkspace* workspace)
{
    auto* found = workspace->findChild<AssetPageHistories*>(cacheName, Qt::FindDirectChildrenOnly);
    return found ? found : new AssetPageHistories(workspace);
}

// True only when the loaded detail is that of this asset; while another asset's detail is still
// loaded the tab has no history.
bool onTheMap(const AssetControlWorkspace& workspace, const QString& assetId)
{
    const auto& detail = workspace.detail();
    if (!detail || detail->item.id != assetId)
        return false;
    for (const AssetControlAction& action : detail->actions)
        if (action.key == u"map")
            return true;
    return false;
}

} // namespace

AssetPageHistoryTabState::AssetPageHistoryTabState(QObject* parent)
    : QObject(parent)
{ }

QObject* AssetPageHistoryTabState::workspaceObject() const
{
    return m_workspace;
}

void AssetPageHistoryTabState::setWorkspace(QObject* workspace)
{
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (next == m_workspace)
        return;
    // Without this the old workspace would go on calling update() here.
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = next;
    achistory::followWorkspace(next, this, [this] { update(); });
    update();
}

void AssetPageHistoryTabState::setAssetId(const QString& id)
{
    if (id == m_assetId)
        return;
    m_assetId = id;
    update();
}

void AssetPageHistoryTabState::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    update();
}

void AssetPageHistoryTabState::update()
{
    QQuickItem* next = nullptr;
    if (m_workspace) {
        AssetPageHistories* histories = historiesOf(m_workspace);
        // A suspended workspace, or another run of it, starts the histories afresh; so does
        // another asset's page.
        if (histories->client != m_workspace->repository()) {
            histories->clear();
            histories->client = m_workspace->repository();
        }
        // An empty id keeps the items, so a page that is only closed finds its history again when
        // the same asset reopens.
        if (!m_assetId.isEmpty())
            for (auto it = histories->items.begin(); it != histories->items.end();) {
                if (it.key() != m_assetId) {
                    if (*it)
                        (*it)->deleteLater();
                    it = histories->items.erase(it);
                } else {
                    ++it;
                }
            }
        const auto& builder = m_workspace->inputs().historyBuilder;
        if (m_shown && m_workspace->repository() && builder && onTheMap(*m_workspace, m_assetId)) {
            // This adds an empty entry for a new asset. If the builder gives no item the entry
            // stays null and the next update() asks again.
            QPointer<QQuickItem>& kept = histories->items[m_assetId];
            if (!kept) {
                auto* made = qobject_cast<QQuickItem*>(builder(m_workspace->detail()->item));
                if (made)
                    made->setParent(histories);
                kept = made;
            }
            next = kept;
        }
    }
    if (next == m_history)
        return;
    m_history = next;
    emit changed();
}

} // namespace vantorel
