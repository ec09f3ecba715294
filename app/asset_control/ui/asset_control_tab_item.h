#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QQmlEngine;

namespace vantorel {

class AssetControlWorkspace;
struct AssetControlWorkspaceInputs;

/// What an asset-control tab holds: its workspace and the browser over it.
/// The workspace starts when the tab is first shown and follows it being shown and hidden; the
/// view goes before the workspace, so nothing in it reads a workspace that is being released.
class AssetControlTabItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the boot screen for an asset-control tab.")
    Q_PROPERTY(QObject* workspace READ workspaceObject CONSTANT)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY shownChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY shownChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY shownChanged)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY shownChanged)

public:
    ~AssetControlTabItem() override;

    /// A tab's item with a new workspace and its view; none when the view cannot be made.
    static AssetControlTabItem* create(AssetControlWorkspaceInputs inputs, QQmlEngine& engine);

    AssetControlWorkspace* workspace() const { return m_workspace.get(); }
    QObject* workspaceObject() const;
    QQuickItem* view() const { return m_view; }
    /// The host's openers of a platform page and of an asset's settings page.
    const std::function<QCoro::Task<>(QString)>& openPlatformPage() const { return m_openPlatformPage; }
    const std::function<QCoro::Task<>(QString)>& openAssetSettings() const { return m_openAssetSettings; }
    /// "All assets", else the shown client, customer or site.
    QString scopeLabel() const;
    /// What the list is doing, or why it shows nothing; empty while it shows assets.
    QString stateText() const;
    bool failed() const;
    bool canLoadMore() const;

    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void retry();
    /// Closes an asset open in place of the narrow list, else the tab's own back step.
    Q_INVOKABLE void goBack();
    /// Asks for the bulk change `operation` on the ticked assets, or on `assetId` alone when
    /// given; the bulk dialog answers it.
    Q_INVOKABLE void requestBulk(const QString& operation, const QString& assetId = QString());
    /// A short message in the tab's message bar.
    Q_INVOKABLE void showMessage(const QString& text);
    /// Asks for the asset editor on `assetId`, or to create an asset when empty; the editor
    /// dialog answers it.
    Q_INVOKABLE void requestEditor(const QString& assetId = QString());
    /// Asks for the records dialog of `assetId`, open on `section` ("changes" or "device");
    /// the records dialog answers it.
    Q_INVOKABLE void requestRecords(const QString& assetId, const QString& section = QString());

signals:
    void shownChanged();
    void bulkRequested(const QString& operation, const QString& assetId);
    void messageShown(const QString& text);
    void editorRequested(const QString& assetId);
    void recordsRequested(const QString& assetId, const QString& section);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    AssetControlTabItem();
    void followShown();

    std::unique_ptr<AssetControlWorkspace> m_workspace;
    QPointer<QQuickItem> m_view;
    std::function<void()> m_back;
    std::function<QCoro::Task<>(QString)> m_openPlatformPage;
    std::function<QCoro::Task<>(QString)> m_openAssetSettings;
    bool m_started = false;
};

} // namespace vantorel
