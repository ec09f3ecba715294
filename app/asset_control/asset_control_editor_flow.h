#pragma once

#include "asset_control/asset_control_editor_session.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class AssetControlWorkspace;
class NativeAssetControlApi;

/// The workspace's way into the asset editor: it opens the editor for an asset, or for a new
/// one on the site in scope, and afterwards reports the save and reloads with the saved asset
/// selected, or checks the session again, unless the workspace started again meanwhile.
class AssetControlEditorFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(vantorel::AssetControlEditorSession* editor READ editor NOTIFY editorChanged)

public:
    using CallsOf = std::function<AssetControlEditorCalls(NativeAssetControlApi&)>;
    using RegistrarOf = std::function<AssetControlEditorSession::Registrar()>;

    explicit AssetControlEditorFlow(QObject* parent = nullptr);
    ~AssetControlEditorFlow() override;

    QObject* workspaceObject() const;
    void setWorkspace(QObject* workspace);
    AssetControlEditorSession* editor() const { return m_editor.get(); }
    /// How an editor reaches the workspace's client; a test hands in its own.
    void setCallsOf(CallsOf callsOf) { m_callsOf = std::move(callsOf); }
    /// Where an editor registers its close guard; none outside a tab.
    void setRegistrarOf(RegistrarOf registrarOf) { m_registrarOf = std::move(registrarOf); }

    /// `assetId` empty: a new asset.
    Q_INVOKABLE void request(const QString& assetId = QString());
    /// Completes once the editor has closed and the workspace has reacted.
    QCoro::Task<> edit(std::optional<QString> assetId);

signals:
    void workspaceChanged();
    void editorChanged();
    /// A message for the tab's message bar.
    void message(const QString& text);

private:
    QPointer<AssetControlWorkspace> m_workspace;
    std::unique_ptr<AssetControlEditorSession> m_editor;
    CallsOf m_callsOf;
    RegistrarOf m_registrarOf;
};

} // namespace vantorel
