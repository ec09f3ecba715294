#pragma once

#include "asset_control/asset_control_models.h"
#include "asset_control/asset_control_scope.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class AssetControlWorkspace;

/// The "Asset records" dialog of one asset over the workspace. It outlives the moment it was
/// opened, so it follows the workspace's editor visibility: active shows the records after a
/// fresh account check, hidden takes them off the screen, closed closes it for good.
class AssetControlRecordsDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QObject* workspace READ workspaceObject NOTIFY tabChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString assetId READ assetId NOTIFY changed)
    Q_PROPERTY(QString clientId READ clientId NOTIFY changed)
    /// "changes" or "deviceLog".
    Q_PROPERTY(QString recordKind READ recordKind WRITE setRecordKind NOTIFY changed)
    Q_PROPERTY(bool revealed READ revealed NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(QString verifyError READ verifyError NOTIFY changed)
    /// What the body says while the records are not shown.
    Q_PROPERTY(QString bodyText READ bodyText NOTIFY changed)
    /// The reference and the name, the non-empty ones joined with " · ".
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    /// The reference alone, for a narrow dialog; the joined text without one.
    Q_PROPERTY(QString shortSubtitle READ shortSubtitle NOTIFY changed)

public:
    using Visibility = AssetControlEditorVisibility;
    using Opener = std::function<QCoro::Task<>(QString address)>;
    static constexpr const char* verifyFailed = "Could not verify your account. Try again.";
    static constexpr const char* hiddenText = "Asset records are hidden while this tab is inactive.";

    explicit AssetControlRecordsDialogState(QObject* parent = nullptr);
    ~AssetControlRecordsDialogState() override;

    QObject* tab() const { return m_tab; }
    void setTab(QObject* tab);
    /// A workspace and its opener of platform pages without a tab, as tests hand them in.
    void attach(AssetControlWorkspace* workspace, Opener openPlatformPage);
    QObject* workspaceObject() const;

    bool isOpen() const { return m_open; }
    const QString& assetId() const { return m_asset.id; }
    QString clientId() const { return m_asset.clientId.value_or(QString()); }
    QString recordKind() const { return m_deviceLog ? QStringLiteral("deviceLog") : QStringLiteral("changes"); }
    void setRecordKind(const QString& kind);
    bool revealed() const { return m_revealed; }
    bool verifying() const { return m_verifying; }
    QString verifyError() const { return m_verifyError.value_or(QString()); }
    QString bodyText() const;
    QString subtitle() const;
    QString shortSubtitle() const;

    /// Opens the dialog on `assetId`, on the device log when `section` is "device".
    Q_INVOKABLE void openFor(const QString& assetId, const QString& section = QString());
    /// The account check again, after a failed one.
    Q_INVOKABLE void reveal();
    /// The close button.
    Q_INVOKABLE void close();
    /// The panel failed: a lost session or a refusal closes the dialog and goes to the workspace.
    Q_INVOKABLE void panelFailed(QObject* panel);
    /// "Open full asset page": the dialog closes first.
    Q_INVOKABLE void openWeb();

signals:
    void tabChanged();
    void changed();

private:
    QCoro::Task<> revealTask();
    void visibilityChanged(Visibility visibility);
    void forceClose(std::exception_ptr error);

    QPointer<QObject> m_tab;
    QPointer<AssetControlWorkspace> m_workspace;
    Opener m_openPlatformPage;
    QMetaObject::Connection m_visibility;
    AssetControlAsset m_asset;
    bool m_open = false;
    bool m_deviceLog = false;
    bool m_revealed = false;
    bool m_verifying = false;
    std::optional<QString> m_verifyError;
    quint64 m_revealGeneration = 0;
};

} // namespace vantorel
