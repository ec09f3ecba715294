#pragma once

#include "asset_control/asset_control_models.h"
#include "asset_control/asset_control_scope.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "desktop/native_tab_scopes.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace vantorel {

class NativeAssetControlApi;

/// The calls a bulk-change dialog makes of its client; a test hands in its own.
struct AssetControlBulkCalls
{
    std::function<QCoro::Task<>()> verifyAccount;
    std::function<QCoro::Task<AssetControlBulkOptions>(QList<AssetControlRevision>)> loadOptions;
    std::function<QCoro::Task<AssetControlBulkResult>(QList<AssetControlRevision>, QString operation, Json fields,
                                                      std::optional<QString> siteId)>
        apply;

    /// The calls of `client`. The dialog calls nothing once it is closed, which it is before the
    /// workspace lets its client go.
    static AssetControlBulkCalls of(NativeAssetControlApi& client);
};

/// One change applied to many assets at once: it reads what every selected asset allows, offers
/// only that, and applies the change at the revisions the workspace read. It is a draft bound to
/// its tab: hidden with the tab, the account checked again before it shows, lost with the
/// workspace, and asked about before the tab closes.
class AssetControlBulkDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the bulk action.")
    Q_PROPERTY(QString operation READ operation CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString countText READ countText CONSTANT)
    Q_PROPERTY(QString namesText READ namesText CONSTANT)
    Q_PROPERTY(bool moveOperation READ moveOperation CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool verifying READ verifying NOTIFY stateChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY stateChanged)
    Q_PROPERTY(bool conflict READ conflict NOTIFY stateChanged)
    Q_PROPERTY(bool unconfirmed READ unconfirmed NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString lockText READ lockText NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool revealRetryShown READ revealRetryShown NOTIFY stateChanged)
    Q_PROPERTY(QString contentKind READ contentKind NOTIFY stateChanged)
    Q_PROPERTY(QString sentence READ sentence CONSTANT)
    Q_PROPERTY(bool applyEnabled READ applyEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool discardOpen READ discardOpen NOTIFY stateChanged)
    Q_PROPERTY(QStringList siteLabels READ siteLabels NOTIFY stateChanged)
    Q_PROPERTY(int siteIndex READ siteIndex NOTIFY draftChanged)
    Q_PROPERTY(QVariantList settings READ settings NOTIFY draftChanged)
    Q_PROPERTY(bool categoriesOffered READ categoriesOffered NOTIFY stateChanged)
    Q_PROPERTY(bool replaceCategories READ replaceCategories NOTIFY draftChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY draftChanged)

public:
    using Visibility = AssetControlEditorVisibility;
    using SessionError = std::function<void(std::exception_ptr)>;
    /// Registers the close guard and its readiness check with the tab; none clears them.
    using Registrar = std::function<void(const NativeCloseGuard&, const NativeReadinessCheck&)>;

    static constexpr const char* chooseSite = "Choose a destination site.";
    static constexpr const char* chooseSetting = "Choose at least one setting to change.";
    static constexpr const char* tooManyCategories = "Choose up to 100 categories before applying changes.";
    static constexpr const char* applyFailed = "Could not update these assets. Check your connection and try again.";
    static constexpr const char* verifyFailed = "Could not verify your account. Try again.";
    static constexpr const char* conflictLine =
        "Close this dialog and refresh the fleet before trying again. No changes were applied.";
    static constexpr const char* unconfirmedLine =
        "Close this dialog and refresh the fleet to check the result before making another change.";
    static constexpr const char* notPermitted = "This operation is not available for every selected asset.";

    AssetControlBulkDialogState(AssetControlBulkCalls calls, QList<AssetControlAsset> assets, QString operation,
                                QObject* parent = nullptr);
    ~AssetControlBulkDialogState() override;

    void setSessionError(SessionError sessionError) { m_sessionError = std::move(sessionError); }
    void setRegistrar(Registrar registrar) { m_registrar = std::move(registrar); }
    /// Registers the close guard and loads, following `visibility` from then on.
    void start(Visibility visibility);
    /// The workspace's visibility of its open dialog changed.
    void setVisibility(Visibility visibility);
    /// Whether the dialog is in the tree; a detached dialog is not removed by a forced close.
    void setAttached(bool attached) { m_attached = attached; }

    /// The tab's close guard and the cancel path: one question for every caller while it is open.
    QCoro::Task<bool> confirmDiscard();
    /// The changes the tab would lose: a destination or a ticked setting, not yet applied.
    bool dirty() const { return m_destination.has_value() || !m_values.isEmpty(); }
    /// The fields the apply sends (edit only).
    Json fields() const;
    const QMap<QString, Json>& values() const { return m_values; }
    const std::optional<AssetControlBulkOptions>& options() const { return m_options; }
    const std::optional<AssetControlBulkResult>& pendingResult() const { return m_pending; }
    /// Once ended: the change applied, or none when the dialog closed without one.
    const std::optional<AssetControlBulkResult>& result() const { return m_result; }
    bool closed() const { return m_closed; }

    QString operation() const { return m_operation; }
    QString title() const;
    QString countText() const;
    QString namesText() const;
    bool moveOperation() const { return m_operation == u"move"; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool ready() const { return m_ready; }
    bool verifying() const { return m_verifying; }
    bool finished() const { return m_finished; }
    bool conflict() const { return m_conflict; }
    bool unconfirmed() const { return m_unconfirmed; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString lockText() const;
    QString statusText() const;
    bool revealRetryShown() const { return active() && !m_verifying; }
    /// "loading", "retry", "unavailable", "move", "edit" or "sentence".
    QString contentKind() const;
    QString sentence() const;
    /// Whether every selected asset allows the operation, by the options.
    bool permitted() const;
    bool applyEnabled() const;
    bool discardOpen() const { return m_discardOpen; }
    QStringList siteLabels() const;
    int siteIndex() const;
    /// The setting rows of the edit: {key, label, toggle, ticked, on, choices, choiceIndex}.
    QVariantList settings() const;
    bool categoriesOffered() const;
    bool replaceCategories() const { return m_values.contains(QStringLiteral("category_ids")); }
    /// {id, name, selected} per category of the options.
    QVariantList categories() const;

    Q_INVOKABLE void retryReveal() { reveal(); }
    Q_INVOKABLE void retryLoad() { load(); }
    Q_INVOKABLE void chooseSiteAt(int index);
    Q_INVOKABLE void tickSetting(const QString& key, bool ticked);
    Q_INVOKABLE void switchSetting(const QString& key, bool on);
    Q_INVOKABLE void chooseSettingAt(const QString& key, int index);
    Q_INVOKABLE void tickReplaceCategories(bool ticked);
    Q_INVOKABLE void selectCategory(const QString& id, bool selected);
    Q_INVOKABLE void applyChange() { save(); }
    Q_INVOKABLE void cancel();
    /// The discard question's answer: true for "Discard".
    Q_INVOKABLE void answerDiscard(bool discard);

    QCoro::Task<> load();
    QCoro::Task<> reveal();
    QCoro::Task<> save();

signals:
    void stateChanged();
    void draftChanged();
    /// The dialog has closed; result() tells with what.
    void ended();

private:
    bool active() const { return m_visibility != Visibility::hidden && m_visibility != Visibility::closed; }
    QList<AssetControlRevision> revisions() const;
    QCoro::Task<bool> askDiscard();
    void handleError(std::exception_ptr error, bool mutation);
    void finish(std::optional<AssetControlBulkResult> result);
    void forceClose();
    void changed() { emit stateChanged(); }
    const QList<AssetControlChoice>* choicesOf(const QString& key) const;
    void registerGuard();

    AssetControlBulkCalls m_calls;
    const QList<AssetControlAsset> m_assets;
    const QString m_operation;
    SessionError m_sessionError;
    Registrar m_registrar;
    NativeCloseGuard m_guard;
    NativeReadinessCheck m_readiness;
    Visibility m_visibility = Visibility::active;

    std::optional<AssetControlBulkOptions> m_options;
    std::optional<AssetControlBulkResult> m_pending;
    std::optional<AssetControlBulkResult> m_result;
    QMap<QString, Json> m_values;
    std::optional<QString> m_destination;
    std::optional<QString> m_error;
    std::optional<QString> m_verification;

    bool m_loading = true;
    bool m_saving = false;
    bool m_ready = false;
    bool m_closed = false;
    bool m_finished = false;
    bool m_conflict = false;
    bool m_unconfirmed = false;
    bool m_verifying = true;
    bool m_attached = true;
    bool m_ended = false;
    quint64 m_loadGeneration = 0;
    quint64 m_revealGeneration = 0;

    std::optional<OneShot<bool>> m_question;
    bool m_discardOpen = false;
    std::optional<OneShot<bool>> m_discardAnswer;
};

} // namespace vantorel
