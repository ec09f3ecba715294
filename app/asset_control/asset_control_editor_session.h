#pragma once

#include "asset_control/asset_control_editor.h"
#include "asset_control/asset_control_models.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "desktop/native_tab_scopes.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace vantorel {

class NativeAssetControlApi;

/// The calls an asset editor makes of its client; a test hands in its own. Each may throw
/// before it returns a task, when it refuses its arguments without sending anything.
struct AssetControlEditorCalls
{
    std::function<QCoro::Task<>()> verifyAccount;
    std::function<QCoro::Task<AssetControlEditorData>(QString assetId)> loadEditor;
    std::function<QCoro::Task<AssetControlEditorData>(std::optional<QString> siteId)> loadNewEditor;
    std::function<QCoro::Task<AssetControlEditorData>(QString assetId, QString revision, Json fields)> saveEditor;
    std::function<QCoro::Task<AssetControlDetail>(Json fields, QString siteId)> createAsset;

    /// The calls of `client`, which must outlive the editor's work.
    static AssetControlEditorCalls of(NativeAssetControlApi& client);
};

/// One asset's record being edited, or a new asset being created, as a draft bound to its tab:
/// hidden with the tab, the account checked again before it shows, thrown away with the
/// workspace, asked about before the tab closes. It saves at the revision it read; a save whose
/// outcome is unknown holds further saves until the data is read again.
class AssetControlEditorSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool creating READ creating CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool verifying READ verifying NOTIFY stateChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY stateChanged)
    Q_PROPERTY(bool finishing READ finishing NOTIFY stateChanged)
    Q_PROPERTY(bool needsReload READ needsReload NOTIFY stateChanged)
    Q_PROPERTY(bool contentShown READ contentShown NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString bodyKind READ bodyKind NOTIFY stateChanged)
    Q_PROPERTY(QString lockText READ lockText NOTIFY stateChanged)
    Q_PROPERTY(bool revealRetryShown READ revealRetryShown NOTIFY stateChanged)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY stateChanged)
    Q_PROPERTY(bool closeEnabled READ closeEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY draftChanged)
    Q_PROPERTY(QString saveText READ saveText NOTIFY stateChanged)
    Q_PROPERTY(bool discardOpen READ discardOpen NOTIFY stateChanged)
    Q_PROPERTY(QString revision READ revision NOTIFY stateChanged)
    Q_PROPERTY(bool anyEditable READ anyEditable NOTIFY stateChanged)
    Q_PROPERTY(QString reference READ reference WRITE setReference NOTIFY draftChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY draftChanged)
    Q_PROPERTY(QString referenceMessage READ referenceMessage NOTIFY draftChanged)
    Q_PROPERTY(QString nameMessage READ nameMessage NOTIFY draftChanged)
    Q_PROPERTY(QString siteMessage READ siteMessage NOTIFY draftChanged)
    Q_PROPERTY(bool referenceUsable READ referenceUsable NOTIFY draftChanged)
    Q_PROPERTY(bool nameUsable READ nameUsable NOTIFY draftChanged)
    Q_PROPERTY(bool siteUsable READ siteUsable NOTIFY draftChanged)
    Q_PROPERTY(bool categoriesUsable READ categoriesUsable NOTIFY draftChanged)
    Q_PROPERTY(QStringList siteEntries READ siteEntries NOTIFY draftChanged)
    Q_PROPERTY(int siteIndex READ siteIndex NOTIFY draftChanged)
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY draftChanged)
    Q_PROPERTY(QVariantList configuration READ configuration NOTIFY draftChanged)
    Q_PROPERTY(QVariantList prestart READ prestart NOTIFY draftChanged)
    Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerSearch READ pickerSearch WRITE setPickerSearch NOTIFY pickerChanged)
    Q_PROPERTY(QVariantList pickerRows READ pickerRows NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerApplyText READ pickerApplyText NOTIFY pickerChanged)

public:
    using Visibility = AssetControlEditorVisibility;
    using SessionError = std::function<void(std::exception_ptr)>;
    /// Registers the close guard and its readiness check with the tab; none clears them.
    using Registrar = std::function<void(const NativeCloseGuard&, const NativeReadinessCheck&)>;

    static constexpr int maxCategories = 100;
    static constexpr const char* loadFailed = "Could not load the asset editor. Check your connection and try again.";
    static constexpr const char* verifyFailed = "Could not verify your account. Try again.";
    static constexpr const char* unconfirmed =
        "The save could not be confirmed. Reload the asset before trying again. Your changes have been kept.";
    static constexpr const char* refused = "Check the asset details and try again. Your changes have been kept.";
    static constexpr const char* tooManyCategories = "Choose up to 100 categories before saving.";
    static constexpr const char* identityMissing = "Enter an asset reference or name.";
    static constexpr const char* controlCharacters = "Remove control characters.";
    static constexpr const char* siteMissing = "Choose a site for the new asset.";

    /// `assetId` none: a new asset, starting on `siteId` when given.
    AssetControlEditorSession(AssetControlEditorCalls calls, std::optional<QString> assetId,
                              std::optional<QString> siteId, QObject* parent = nullptr);
    ~AssetControlEditorSession() override;

    void setSessionError(SessionError sessionError) { m_sessionError = std::move(sessionError); }
    void setRegistrar(Registrar registrar) { m_registrar = std::move(registrar); }
    /// Registers the close guard and loads, following `visibility` from then on.
    void start(Visibility visibility);
    void setVisibility(Visibility visibility);
    /// Whether the dialog is in the tree; a detached dialog is thrown away without its route.
    void setAttached(bool attached) { m_attached = attached; }

    /// The fields that differ from those read, reference and name as typed.
    Json changes() const;
    bool dirty() const { return !changes().empty(); }
    /// The fields this form may change: for a new asset only those the create call takes.
    QStringList editableFields() const;
    /// The tab's close guard and the cancel path: one question for every caller while it is open.
    QCoro::Task<bool> confirmDiscard();
    const std::optional<AssetControlEditorData>& data() const { return m_data; }
    const QMap<QString, Json>& draft() const { return m_draft; }
    /// Once ended: the saved asset's id, or none when it closed without a save.
    const std::optional<QString>& result() const { return m_result; }
    const std::optional<QString>& savedId() const { return m_savedId; }
    bool ended() const { return m_ended; }

    bool creating() const { return !m_assetId.has_value(); }
    QString title() const;
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_savedId.has_value(); }
    bool ready() const { return m_ready; }
    bool verifying() const { return m_verifying; }
    bool closed() const { return m_closed; }
    bool finishing() const { return m_finishing; }
    bool needsReload() const { return m_needsReload; }
    bool contentShown() const { return m_contentShown; }
    QString errorText() const { return m_error.value_or(QString()); }
    /// "closed", "locked", "loading", "unavailable" or "form".
    QString bodyKind() const;
    QString lockText() const;
    bool revealRetryShown() const { return !m_verifying && active(); }
    QString unavailableText() const;
    bool closeEnabled() const { return !m_saving && !m_closed; }
    bool saveEnabled() const;
    QString saveText() const;
    bool discardOpen() const { return m_discardOpen; }
    QString revision() const { return m_data ? m_data->revision : QString(); }
    bool anyEditable() const { return !editableFields().isEmpty(); }
    bool configurationShown() const;

    QString reference() const { return m_reference; }
    void setReference(const QString& text);
    QString name() const { return m_name; }
    void setName(const QString& text);
    QString referenceMessage() const;
    QString nameMessage() const;
    QString siteMessage() const;
    /// Whether the input of `key` can be changed now.
    Q_INVOKABLE bool usable(const QString& key) const;
    bool referenceUsable() const { return usable(QStringLiteral("reference")); }
    bool nameUsable() const { return usable(QStringLiteral("name")); }
    bool siteUsable() const { return usable(QStringLiteral("site_id")); }
    bool categoriesUsable() const { return usable(QStringLiteral("category_ids")); }
    /// "Current site (#id)" first when the draft's site is not offered, then the offered sites.
    QStringList siteEntries() const;
    int siteIndex() const;
    /// {id, name} per category of the draft, in its order.
    QVariantList categoryChips() const;
    /// The settings rows of the configuration card: {key, label, toggle, on, entries, index,
    /// firstDisabled, changeable}.
    QVariantList configuration() const;
    /// The pre-start row, when that setting is editable.
    QVariantList prestart() const;

    bool pickerOpen() const { return m_pickerOpen; }
    QString pickerSearch() const { return m_pickerSearch; }
    void setPickerSearch(const QString& text);
    /// {id, name, ticked, enabled} per category matching the search.
    QVariantList pickerRows() const;
    QString pickerApplyText() const;
    const QSet<QString>& pickerSelection() const { return m_pickerSelection; }

    Q_INVOKABLE void chooseSiteAt(int index);
    Q_INVOKABLE void removeCategory(const QString& id);
    Q_INVOKABLE void switchSetting(const QString& key, bool on);
    /// `index` counts the entries as the row lists them.
    Q_INVOKABLE void chooseSettingAt(const QString& key, int index);
    Q_INVOKABLE void openPicker();
    Q_INVOKABLE void tickPicker(const QString& id, bool ticked);
    Q_INVOKABLE void applyPicker();
    Q_INVOKABLE void cancelPicker();
    Q_INVOKABLE void retryLoad() { load(); }
    Q_INVOKABLE void retryReveal() { reveal(); }
    Q_INVOKABLE void requestSave() { save(); }
    Q_INVOKABLE void requestReload() { reload(); }
    Q_INVOKABLE void requestClose() { close(); }
    /// The discard question's answer: true for "Discard changes".
    Q_INVOKABLE void answerDiscard(bool discard);

    QCoro::Task<> load();
    QCoro::Task<> reveal();
    QCoro::Task<> save();
    QCoro::Task<> reload();
    QCoro::Task<> close();

signals:
    void stateChanged();
    void draftChanged();
    void pickerChanged();
    /// The dialog has gone; result() tells with what.
    void finished();

private:
    bool active() const { return m_visibility != Visibility::hidden && m_visibility != Visibility::closed; }
    bool editable(const QString& key) const;
    QString identityMessage(const QString& text) const;
    Json sendFields() const;
    QCoro::Task<bool> askDiscard();
    void failLoad(const std::exception_ptr& error);
    void failSave(const std::exception_ptr& error, bool local);
    void sessionError(const std::exception_ptr& error);
    void finish(std::optional<QString> id);
    void forceClose();
    void clearDraft();
    void registerGuard();
    QVariantList settingRow(const QString& key) const;
    void changed() { emit stateChanged(); }

    AssetControlEditorCalls m_calls;
    const std::optional<QString> m_assetId;
    const std::optional<QString> m_siteId;
    SessionError m_sessionError;
    Registrar m_registrar;
    NativeCloseGuard m_guard;
    NativeReadinessCheck m_readiness;
    Visibility m_visibility = Visibility::active;

    std::optional<AssetControlEditorData> m_data;
    QMap<QString, Json> m_draft;
    QString m_reference;
    QString m_name;
    std::optional<QString> m_error;
    std::optional<QString> m_savedId;
    std::optional<QString> m_result;

    bool m_loading = true;
    bool m_saving = false;
    bool m_ready = false;
    bool m_verifying = true;
    bool m_finishing = false;
    bool m_closed = false;
    bool m_needsReload = false;
    bool m_attached = true;
    bool m_contentShown = false;
    bool m_validated = false;
    bool m_ended = false;
    quint64 m_loadGeneration = 0;
    quint64 m_revealGeneration = 0;

    bool m_pickerOpen = false;
    QString m_pickerSearch;
    QSet<QString> m_pickerSelection;

    std::optional<OneShot<bool>> m_question;
    bool m_discardOpen = false;
    std::optional<OneShot<bool>> m_discardAnswer;
};

} // namespace vantorel
