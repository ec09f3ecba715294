/*
 * Builds the item of one asset-control tab, which owns a workspace and the QML browser drawn over
 * it, and keeps both in step with the tab's visibility and size. create() is the way to get one:
 * it makes the workspace, connects its signals to shownChanged() and then loads the view, which
 * receives this item as its "tab" property. The getters read the workspace directly and need it to
 * exist, which holds from create() until the destructor. Requests from QML for dialogs and
 * messages are passed on as signals for the host to answer.
 */
#include "asset_control/ui/asset_control_tab_item.h"

#include "asset_control/asset_control_workspace.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace vantorel {

AssetControlTabItem::AssetControlTabItem() = default;

AssetControlTabItem::~AssetControlTabItem()
{
    // setParentItem() sets only the visual parent, so the view has no QObject parent to delete it
    // and this item must do so. When the view was never made or is already gone the pointer is
    // null, and deleting null does nothing.
    delete m_view.data();
    m_workspace.reset();
}

// On success the caller owns the returned item. On failure the unique_ptr releases the half-built
// item together with its workspace, and the caller gets null.
AssetControlTabItem* AssetControlTabItem::create(AssetControlWorkspaceInputs inputs, QQmlEngine& engine)
{
    std::unique_ptr<AssetControlTabItem> item(new AssetControlTabItem());
    // The callbacks must be copied before the inputs are moved into the workspace below, since the
    // move may leave them empty.
    item->m_back = inputs.back;
    item->m_openPlatformPage = inputs.openPlatformPage;
    item->m_openAssetSettings = inputs.openAssetSettings;
    item->m_workspace = std::make_unique<AssetControlWorkspace>(std::move(inputs));
    AssetControlWorkspace* workspace = item->m_workspace.get();
    AssetControlTabItem* self = item.get();
    for (auto signal : {&AssetControlWorkspace::statusChanged, &AssetControlWorkspace::dataChanged,
                        &AssetControlWorkspace::filtersChanged})
        connect(workspace, signal, self, &AssetControlTabItem::shownChanged);

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vantorel/AssetControl/AssetControlBrowser.qml")));
    // A component that is not ready ends the creation here; nothing waits for one that is still
    // loading.
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // Passing "tab" as an initial property sets it before the view's bindings first run, so they
    // don't start with a null tab.
    QObject* made =
        component.createWithInitialProperties({{QStringLiteral("tab"), QVariant::fromValue<QObject*>(self)}});
    auto* view = qobject_cast<QQuickItem*>(made);
    // A root object that is not a QQuickItem also ends up here and has to be deleted, as nothing
    // else owns it.
    if (!view) {
        delete made;
        return nullptr;
    }
    // With C++ ownership the QML engine's garbage collector leaves both objects alone, even when
    // only script refers to them.
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(self, QQmlEngine::CppOwnership);
    item->m_view = view;
    view->setParentItem(self);
    return item.release();
}

QObject* AssetControlTabItem::workspaceObject() const
{
    return m_workspace.get();
}

QString AssetControlTabItem::scopeLabel() const
{
    // The lookup relies on a nameless scope comparing equal to its named node in the hierarchy.
    // Until the hierarchy is loaded, or when it has no such node, the scope's own label is used.
    const AssetControlScope& shown = m_workspace->scope();
    // The tab's request names the scope without its name; the hierarchy has it.
    if (shown.name().isEmpty() && m_workspace->bootstrap())
        for (const AssetControlScope& node : m_workspace->bootstrap()->scopes)
            if (node == shown)
                return node.label();
    return shown.label();
}

// The order sets the priority: an error hides the loading text, which hides a notice, which hides
// the empty-list text.
QString AssetControlTabItem::stateText() const
{
    if (!m_workspace->loadError().isEmpty())
        return m_workspace->loadError();
    // A reload with assets already listed gives no loading text, so the list can stay in view
    // meanwhile.
    if (m_workspace->loading() || (m_workspace->listLoading() && m_workspace->itemCount() == 0))
        return QStringLiteral("Loading assets…");
    if (!m_workspace->listNotice().isEmpty())
        return m_workspace->listNotice();
    if (m_workspace->itemCount() == 0)
        return m_workspace->page() ? QStringLiteral("No assets match.") : QString();
    return {};
}

bool AssetControlTabItem::failed() const
{
    return !m_workspace->loadError().isEmpty();
}

bool AssetControlTabItem::canLoadMore() const
{
    return m_workspace->hasMore() && !m_workspace->loadingMore() && m_workspace->loadError().isEmpty();
}

void AssetControlTabItem::loadMore()
{
    // QML can call this at any time, so the condition is tested again rather than left to the
    // button's state.
    if (!canLoadMore())
        return;
    auto more = m_workspace->loadMore();
    Q_UNUSED(more)
}

void AssetControlTabItem::retry()
{
    auto again = m_workspace->initialize();
    Q_UNUSED(again)
}

// Without a back callback the last step does nothing; the test is needed because calling an empty
// std::function throws.
void AssetControlTabItem::goBack()
{
    // On a narrow layout an open asset stands in for the list and closes first; otherwise the
    // tab goes back.
    if (m_workspace->detailOpen() && !m_workspace->wide())
        m_workspace->back();
    else if (m_back)
        m_back();
}

void AssetControlTabItem::followShown()
{
    // An item can count as visible without being in a window, so both are required.
    const bool shown = window() && isVisible();
    // The first showing starts the workspace; before it there is nothing to hide.
    if (!m_started && !shown)
        return;
    m_started = true;
    m_workspace->setTabVisible(shown);
}

void AssetControlTabItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // The first change covers entering or leaving a window, the second covers the item or one of
    // its ancestors being shown or hidden.
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        followShown();
}

void AssetControlTabItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The view has no anchors set here, so it follows the tab's size only through this call.
    if (m_view)
        m_view->setSize(newGeometry.size());
}

void AssetControlTabItem::requestBulk(const QString& operation, const QString& assetId)
{
    emit bulkRequested(operation, assetId);
}

void AssetControlTabItem::showMessage(const QString& text)
{
    emit messageShown(text);
}

void AssetControlTabItem::requestEditor(const QString& assetId)
{
    emit editorRequested(assetId);
}

void AssetControlTabItem::requestRecords(const QString& assetId, const QString& section)
{
    emit recordsRequested(assetId, section);
}

} // namespace vantorel
