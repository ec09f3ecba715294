/*
 * Runs a bulk change from the request to the reload that follows it. request() starts the
 * coroutine bulk(), which picks the targets, checks them, opens the dialog and then waits for it
 * to end. The workspace or this object may be destroyed during that wait, so both are held through
 * QPointer and tested again afterwards. The workspace generation, noted as the dialog opens, tells
 * whether the outcome still belongs to the same run.
 */
#include "asset_control/ui/asset_control_bulk_action.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "desktop/native_tab_scopes.h"

#include <QTimer>

namespace vantorel {

AssetControlBulkAction::AssetControlBulkAction(QObject* parent)
    : QObject(parent)
    , m_callsOf([](NativeAssetControlApi& client) { return AssetControlBulkCalls::of(client); })
{ }

AssetControlBulkAction::~AssetControlBulkAction() = default;

QObject* AssetControlBulkAction::workspaceObject() const
{
    return m_workspace.data();
}

void AssetControlBulkAction::setWorkspace(QObject* workspace)
{
    // An object of another type casts to null and so clears the workspace.
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (next == m_workspace)
        return;
    m_workspace = next;
    emit workspaceChanged();
}

void AssetControlBulkAction::setHost(QQuickItem* host)
{
    if (host == m_host)
        return;
    m_host = host;
    emit hostChanged();
}

QString AssetControlBulkAction::limitMessage(qint64 limit)
{
    return QStringLiteral("Select up to ") + QString::number(limit)
        + QStringLiteral(" current assets, then try again.");
}

QString AssetControlBulkAction::updatedMessage(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" asset") : QStringLiteral(" assets"))
        + QStringLiteral(" updated.");
}

void AssetControlBulkAction::request(const QString& operation, const QString& assetId)
{
    // The returned task isn't awaited here; QCoro starts it at once, and it carries on by itself
    // after the first wait.
    bulk(operation, assetId.isEmpty() ? std::nullopt : std::optional<QString>(assetId));
}

QList<AssetControlAsset> AssetControlBulkAction::targetsOf(const std::optional<QString>& assetId) const
{
    // Dereferences m_workspace unchecked, so the caller must have found it set, as bulk() does.
    if (!assetId)
        return m_workspace->checkedAssets();
    if (const auto& page = m_workspace->page())
        for (const AssetControlAsset& asset : page->items)
            if (asset.id == *assetId)
                return {asset};
    // Covers an asset that is open in the detail view but not on the loaded page. An id found in
    // neither place gives no targets, and bulk() then ends quietly.
    if (const auto& detail = m_workspace->detail(); detail && detail->item.id == *assetId)
        return {detail->item};
    return {};
}

AssetControlBulkDialogState::Registrar AssetControlBulkAction::registrar() const
{
    const std::shared_ptr<const NativeWorkspaceTabScope> scope =
        m_host ? NativeWorkspaceTabScope::maybeOf(m_host) : nullptr;
    if (!scope)
        return {};
    // Capturing the shared pointer keeps the tab scope alive for as long as the dialog holds this
    // function.
    return [scope](const NativeCloseGuard& guard, const NativeReadinessCheck& readiness) {
        scope->registerCloseGuard(guard);
        scope->registerCloseGuardReadiness(guard, readiness);
    };
}

// The parameters are taken by value because the coroutine outlives the call, and references could
// dangle after the wait.
QCoro::Task<> AssetControlBulkAction::bulk(QString operation, std::optional<QString> assetId)
{
    QPointer<AssetControlWorkspace> workspace = m_workspace;
    if (!workspace)
        co_return;
    NativeAssetControlApi* client = workspace->repository();
    const QList<AssetControlAsset> targets = targetsOf(assetId);
    // These cases end without a message. Testing m_dialog keeps a second request from replacing a
    // dialog that is still awaited.
    if (!workspace->management() || !client || workspace->dialogOpen() || targets.isEmpty() || m_dialog)
        co_return;
    // Until there is a bootstrap the limit is 0, and as the targets aren't empty here, the request
    // is refused with the limit message.
    const qint64 limit = workspace->bootstrap() ? workspace->bootstrap()->features.bulkLimit : 0;
    bool current = targets.size() <= limit;
    // One asset without a revision refuses the whole selection, even when its size is within the
    // limit.
    for (const AssetControlAsset& asset : targets)
        current = current && !asset.revision.isEmpty();
    if (!current) {
        emit message(limitMessage(limit));
        co_return;
    }

    workspace->openDialog();
    const quint64 generation = workspace->workspaceGeneration();
    const auto stillCurrent = [workspace, generation] {
        return workspace && workspace->workspaceGeneration() == generation;
    };

    m_dialog = std::make_unique<AssetControlBulkDialogState>(m_callsOf(*client), targets, operation);
    AssetControlBulkDialogState* dialog = m_dialog.get();
    // A session error from a dialog that outlasted its run isn't passed on to the restarted
    // workspace.
    dialog->setSessionError([workspace, stillCurrent](std::exception_ptr error) {
        if (stillCurrent())
            workspace->sessionError(error);
    });
    dialog->setRegistrar(registrar());
    connect(workspace, &AssetControlWorkspace::editorVisibilityChanged, dialog,
            &AssetControlBulkDialogState::setVisibility);
    OneShot<std::optional<AssetControlBulkResult>> ended;
    // Connected before start(), so an end signalled during start() isn't missed.
    connect(dialog, &AssetControlBulkDialogState::ended, dialog, [dialog, ended] { ended.set(dialog->result()); });
    emit dialogChanged();
    // The signal connected above reports only later changes, so the present visibility is handed
    // over here.
    dialog->start(workspace->editorVisibility());

    QPointer<AssetControlBulkAction> self(this);
    const std::optional<AssetControlBulkResult> result = co_await ended;
    if (self) {
        // The view may still read the dialog in this turn.
        m_dialog.release()->deleteLater();
        emit dialogChanged();
    }
    // Comes before the generation check, so the workspace is told of the closing even if it
    // restarted meanwhile.
    if (workspace)
        workspace->setDialogOpen(false);
    if (!stillCurrent())
        co_return;
    // No result means that the dialog ended without applying a change: nothing is reported, and
    // the workspace reacts only while it is visible and in the foreground.
    if (result) {
        if (self)
            emit message(updatedMessage(result->appliedIds.size()));
        co_await workspace->initialize();
    } else if (workspace->visible() && workspace->foreground()) {
        co_await workspace->afterCancelledDialog();
    }
}

} // namespace vantorel
