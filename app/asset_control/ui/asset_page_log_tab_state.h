#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class AssetControlWorkspace;

/// What the asset page's Log tab needs of the workspace: whether the platform offers the
/// history here, the asset's client, and the kind shown, which the workspace keeps across assets.
class AssetControlLogTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspace NOTIFY changed)
    Q_PROPERTY(QString assetId READ assetId WRITE setAssetId NOTIFY changed)
    Q_PROPERTY(bool offered READ offered NOTIFY changed)
    Q_PROPERTY(QString clientId READ clientId NOTIFY changed)
    /// "changes" or "deviceLog".
    Q_PROPERTY(QString historyKind READ historyKind WRITE setHistoryKind NOTIFY changed)

public:
    explicit AssetControlLogTabState(QObject* parent = nullptr);

    QObject* workspaceObject() const;
    void setWorkspace(QObject* workspace);
    const QString& assetId() const { return m_assetId; }
    void setAssetId(const QString& id);
    bool offered() const;
    QString clientId() const;
    QString historyKind() const;
    void setHistoryKind(const QString& kind);

    /// The asset's platform page, through the tab's opener.
    Q_INVOKABLE void openWeb(QObject* tab) const;

signals:
    void changed();

private:
    QPointer<AssetControlWorkspace> m_workspace;
    QString m_assetId;
};

} // namespace vantorel
