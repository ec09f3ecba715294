#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class AssetControlWorkspace;

/// The asset page's History tab: the host's history workspace of an asset that can be shown on
/// the map, made once per asset and kept while the workspace runs and no other asset page
/// opens, so leaving the tab and coming back finds it as it was.
class AssetPageHistoryTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspace NOTIFY changed)
    Q_PROPERTY(QString assetId READ assetId WRITE setAssetId NOTIFY changed)
    /// The tab is the one shown.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
    /// The history workspace to place, or none: the web-only block shows instead.
    Q_PROPERTY(QQuickItem* history READ history NOTIFY changed)

public:
    explicit AssetPageHistoryTabState(QObject* parent = nullptr);

    QObject* workspaceObject() const;
    void setWorkspace(QObject* workspace);
    const QString& assetId() const { return m_assetId; }
    void setAssetId(const QString& id);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    QQuickItem* history() const { return m_history; }

signals:
    void changed();

private:
    void update();

    QPointer<AssetControlWorkspace> m_workspace;
    QString m_assetId;
    bool m_shown = false;
    QPointer<QQuickItem> m_history;
};

} // namespace vantorel
