#pragma once

#include "live_map/client/live_map_immobilisation.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQuickItem;

namespace vantorel {

class LiveMapApi;
class Route;

/// Where the sheet reads an asset's immobilisation and sends its commands.
class ImmobilisationBackend
{
public:
    virtual ~ImmobilisationBackend() = default;
    /// None: the user may not control the asset.
    virtual QCoro::Task<std::optional<LiveMapImmobilisation>> fetch(QString assetId) = 0;
    virtual QCoro::Task<LiveMapImmobilisation> send(QString assetId, LiveMapImmobilisationAction action) = 0;
    /// A command is in flight or the status must be read again before the next one.
    virtual bool needsRefresh(const QString& assetId) const = 0;
};

/// The backend over a map workspace's platform client, inside the asset's map client.
class LiveMapApiImmobilisation : public ImmobilisationBackend
{
public:
    /// Throws LiveMapArgumentError ("Invalid map client") for a malformed client id.
    LiveMapApiImmobilisation(LiveMapApi& api, std::optional<QString> clientId);

    QCoro::Task<std::optional<LiveMapImmobilisation>> fetch(QString assetId) override;
    QCoro::Task<LiveMapImmobilisation> send(QString assetId, LiveMapImmobilisationAction action) override;
    bool needsRefresh(const QString& assetId) const override;

private:
    LiveMapApi& m_api;
    std::optional<QString> m_clientId;
};

/// The immobilisation sheet's controller: the state shown, one refresh or command at a time,
/// the confirmation, and the guard that keeps a second command from going out before the
/// status has been read again. Once disposed (the sheet closed) every result is dropped.
class ImmobilisationController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sheet's opener")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed)
    Q_PROPERTY(bool needsRefresh READ needsRefresh NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString assetStatus READ assetStatus NOTIFY changed)
    Q_PROPERTY(QString lastCommand READ lastCommand NOTIFY changed)
    Q_PROPERTY(QString notice READ noticeText NOTIFY changed)
    Q_PROPERTY(bool commandFailed READ commandFailed NOTIFY changed)
    Q_PROPERTY(bool canImmobilise READ canImmobilise NOTIFY changed)
    Q_PROPERTY(bool canMobilise READ canMobilise NOTIFY changed)
    Q_PROPERTY(bool commandsEnabled READ commandsEnabled NOTIFY changed)
    /// Rows of [{label, value}].
    Q_PROPERTY(QVariantList logRows READ logRows NOTIFY changed)
    Q_PROPERTY(QString assetReference READ assetReference CONSTANT)
    Q_PROPERTY(QString assetName READ assetName CONSTANT)

public:
    static inline const QString noPermission = QStringLiteral("You no longer have permission to control this asset.");
    static inline const QString genericFailure =
        QStringLiteral("Could not load immobilisation. Refresh and try again.");

    ImmobilisationController(std::shared_ptr<ImmobilisationBackend> backend, LiveMapImmobilisation immobilisation,
                             QString assetReference, QString assetName,
                             std::function<void(const LiveMapImmobilisation&)> onChanged, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    bool confirming() const { return m_confirming; }
    bool needsRefresh() const { return m_needsRefresh; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const LiveMapImmobilisation& immobilisation() const { return m_immobilisation; }
    QString assetStatus() const { return fieldValue(m_immobilisation.assetStatus); }
    QString lastCommand() const { return fieldValue(m_immobilisation.lastCommand); }
    QString noticeText() const { return m_immobilisation.notice.value_or(QString()); }
    bool commandFailed() const { return m_immobilisation.commandFailed; }
    bool canImmobilise() const { return m_immobilisation.canImmobilise; }
    bool canMobilise() const { return m_immobilisation.canMobilise; }
    bool commandsEnabled() const { return !m_loading && !m_confirming && !m_needsRefresh; }
    QVariantList logRows() const;
    QString assetReference() const { return m_assetReference; }
    QString assetName() const { return m_assetName; }
    bool isDisposed() const { return m_disposed; }

    /// Reads the status again.
    Q_INVOKABLE void refresh();
    /// A refresh (none) or a command; a second run while one runs is ignored.
    QCoro::Task<> run(std::optional<LiveMapImmobilisationAction> action);
    /// Opens the confirmation of a command; false while loading, confirming or disposed.
    Q_INVOKABLE bool beginConfirmation();
    Q_INVOKABLE void endConfirmation();
    /// The dialog's answer for "immobilise" or "mobilise": the confirmation ends, and a yes
    /// sends the command only when the state still offers it and no refresh is due.
    Q_INVOKABLE void answerConfirmation(const QString& action, bool yes);
    /// Closing the sheet for a new sign-in; the sheet sets it when it shows.
    void setCloseForSignIn(std::function<void()> close) { m_closeForSignIn = std::move(close); }
    Q_INVOKABLE void dispose();

    /// The dialog's texts.
    Q_INVOKABLE static QString confirmTitle(const QString& action);
    Q_INVOKABLE QString confirmQuestion(const QString& action) const;
    Q_INVOKABLE static QString confirmDetail(const QString& action);
    Q_INVOKABLE static QString confirmButton(const QString& action);

    /// A status field's value: "Unknown" when empty.
    static QString fieldValue(const QString& value);
    /// The labelled cells of one log row: the header of the same position, else "Entry " and the
    /// 1-based position.
    static QList<std::pair<QString, QString>> logFields(const QStringList& headers, const QStringList& row);

signals:
    void changed();
    /// The platform needs a new sign-in and no closer was set.
    void signInRequired();

private:
    void revokeControl();
    static std::optional<LiveMapImmobilisationAction> actionFromName(const QString& name);

    std::shared_ptr<ImmobilisationBackend> m_backend;
    LiveMapImmobilisation m_immobilisation;
    QString m_assetReference;
    QString m_assetName;
    std::function<void(const LiveMapImmobilisation&)> m_onChanged;
    std::function<void()> m_closeForSignIn;
    bool m_loading = false;
    bool m_confirming = false;
    bool m_needsRefresh = false;
    std::optional<QString> m_error;
    bool m_disposed = false;
};

/// Shows the immobilisation sheet for `controller` on the navigator of `context` (at most 0.9
/// of the height): `content` and `actions` are the sheet's body and command area, made with the
/// controller as their "controller". The controller is disposed when the sheet closes; a new
/// sign-in closes the sheet first and then runs `onSignInRequired`. Throws std::logic_error when
/// `context` is in no navigator.
Route* showImmobilisationSheet(QQuickItem* context, ImmobilisationController* controller, QQmlComponent* content,
                               QQmlComponent* actions, std::function<void()> onSignInRequired);

} // namespace vantorel
