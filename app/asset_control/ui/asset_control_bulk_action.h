#pragma once

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_bulk_dialog.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class NativeAssetControlApi;

/// The one way into a bulk change, for the ticked assets or for one asset: it checks the limit
/// and the revisions, opens the bulk-change dialog over the workspace, and afterwards reports
/// and reloads, or checks the session again, unless the workspace started again meanwhile.
class AssetControlBulkAction : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspace NOTIFY workspaceChanged)
    /// The item whose tab scope takes the dialog's close guard.
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(vantorel::AssetControlBulkDialogState* dialog READ dialog NOTIFY dialogChanged)

public:
    using CallsOf = std::function<AssetControlBulkCalls(NativeAssetControlApi&)>;

    explicit AssetControlBulkAction(QObject* parent = nullptr);
    ~AssetControlBulkAction() override;

    QObject* workspaceObject() const;
    void setWorkspace(QObject* workspace);
    QQuickItem* host() const { return m_host; }
    void setHost(QQuickItem* host);
    AssetControlBulkDialogState* dialog() const { return m_dialog.get(); }
    /// How a dialog reaches the workspace's client; a test hands in its own.
    void setCallsOf(CallsOf callsOf) { m_callsOf = std::move(callsOf); }

    /// "Select up to ", the limit, " current assets, then try again."
    static QString limitMessage(qint64 limit);
    /// The count of applied ids, " asset" or " assets", " updated."
    static QString updatedMessage(qsizetype count);

    /// `assetId` empty: the ticked assets.
    Q_INVOKABLE void request(const QString& operation, const QString& assetId = QString());
    /// Completes once the dialog has closed and the workspace has reacted.
    QCoro::Task<> bulk(QString operation, std::optional<QString> assetId = std::nullopt);

signals:
    void workspaceChanged();
    void hostChanged();
    void dialogChanged();
    /// A message for the tab's message bar.
    void message(const QString& text);

private:
    QList<AssetControlAsset> targetsOf(const std::optional<QString>& assetId) const;
    AssetControlBulkDialogState::Registrar registrar() const;

    QPointer<AssetControlWorkspace> m_workspace;
    QPointer<QQuickItem> m_host;
    std::unique_ptr<AssetControlBulkDialogState> m_dialog;
    CallsOf m_callsOf;
};

} // namespace vantorel
