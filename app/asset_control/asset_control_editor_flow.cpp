/*
 * Runs one asset editor at a time on behalf of a workspace. edit() creates the session, wires it
 * to the workspace's visibility and session errors, starts it and then waits for its finished
 * signal. After that it disposes of the editor, lowers the workspace's dialog flag and lets the
 * workspace react to the result. Flow and workspace may each disappear during the wait, so both
 * are held through QPointer and tested again.
 */
#include "asset_control/asset_control_editor_flow.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "core/one_shot.h"

namespace vantorel {

AssetControlEditorFlow::AssetControlEditorFlow(QObject* parent)
    : QObject(parent)
    , m_callsOf([](NativeAssetControlApi& client) { return AssetControlEditorCalls::of(client); })
{ }

AssetControlEditorFlow::~AssetControlEditorFlow() = default;

QObject* AssetControlEditorFlow::workspaceObject() const
{
    return m_workspace.data();
}

void AssetControlEditorFlow::setWorkspace(QObject* workspace)
{
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (next == m_workspace)
        return;
    m_workspace = next;
    emit workspaceChanged();
}

void AssetControlEditorFlow::request(const QString& assetId)
{
    edit(assetId.isEmpty() ? std::nullopt : std::optional<QString>(assetId));
}

QCoro::Task<> AssetControlEditorFlow::edit(std::optional<QString> assetId)
{
    QPointer<AssetControlWorkspace> workspace = m_workspace;
    if (!workspace || m_editor)
        co_return;
    NativeAssetControlApi* client = workspace->repository();
    if (!workspace->management() || !client || workspace->dialogOpen())
        co_return;
    std::optional<QString> siteId;
    // A new asset gets a site in advance only when the scope is a single site with an id.
    if (!assetId && workspace->scope().type() == u"site" && workspace->scope().id())
        siteId = workspace->scope().id();

    workspace->openDialog();
    const quint64 generation = workspace->workspaceGeneration();
    // False once the workspace is destroyed or has moved to another generation; its later state
    // then has nothing to do with this editor.
    const auto stillCurrent = [workspace, generation] {
        return workspace && workspace->workspaceGeneration() == generation;
    };

    m_editor = std::make_unique<AssetControlEditorSession>(m_callsOf(*client), assetId, siteId);
    AssetControlEditorSession* editor = m_editor.get();
    editor->setSessionError([workspace, stillCurrent](std::exception_ptr error) {
        if (stillCurrent())
            workspace->sessionError(error);
    });
    if (m_registrarOf)
        editor->setRegistrar(m_registrarOf());
    connect(workspace, &AssetControlWorkspace::editorVisibilityChanged, editor,
            &AssetControlEditorSession::setVisibility);
    OneShot<std::optional<QString>> ended;
    // The handler holds a copy of ended, and setting that copy resumes the wait below.
    connect(editor, &AssetControlEditorSession::finished, editor, [editor, ended] { ended.set(editor->result()); });
    emit editorChanged();
    editor->start(workspace->editorVisibility());

    QPointer<AssetControlEditorFlow> self(this);
    const std::optional<QString> saved = co_await ended;
    if (self) {
        // The view may still read the editor in this turn.
        m_editor.release()->deleteLater();
        emit editorChanged();
    }
    // The flag is lowered even if the workspace started again, since this dialog raised it; the
    // steps after the next test are for the same generation only.
    if (workspace)
        workspace->setDialogOpen(false);
    if (!stillCurrent())
        co_return;
    if (saved) {
        if (self)
            emit message(assetId ? QStringLiteral("Asset updated.") : QStringLiteral("Asset created."));
        // A new asset is ready for activation and may lie outside the scope or search shown:
        // the list it is selected in shows every asset.
        if (!assetId)
            workspace->showEveryAsset();
        // Runs even if the flow itself is gone: only the message needs self.
        co_await workspace->initialize(*saved);
    } else if (workspace->visible() && workspace->foreground()) {
        co_await workspace->afterCancelledDialog();
    }
}

} // namespace vantorel
