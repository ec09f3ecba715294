/*
 * Drives one change to a fixed list of assets, from reading what they allow to reporting the
 * outcome. start() registers the tab's guard and runs load(), which hands over to reveal(); the
 * dialog becomes ready only after an account check, and save() then applies the draft. Every wait
 * in these three can outlive the dialog, so each resumes by testing a QPointer, m_closed and, when
 * loading or revealing, a generation counter. The draft lives in m_values, keyed and typed as it
 * is sent, and in m_destination. finish() and forceClose() are the two ways to close, and both
 * report ended() from a later turn of the event loop.
 */
#include "asset_control/ui/asset_control_bulk_dialog.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/native_asset_control_api.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <memory>

namespace vantorel {

namespace {

// One row of the edit form. `toggle` decides the type of the value held in m_values: a JSON
// boolean when true, otherwise a string taken from the choices of the options.
struct SettingKind
{
    const char* key;
    const char* label;
    bool toggle;
};

// The settings a bulk edit may replace, with this dialog's labels.
constexpr SettingKind bulkSettings[] = {
    {"installed", "Installed", true},
    {"mobility", "Mobility", false},
    {"api_hour_meter", "API hour meter", false},
    {"meter_source", "Distance source", false},
    {"hour_source", "Hour source", false},
    {"driver_id_peripheral", "Driver identification", false},
    {"use_server_time", "Use server time", true},
    {"pre_start_system_status", "Pre-start system", false},
};

// Held in m_values beside the settings but absent from bulkSettings, because its value is an
// array. replaceCategories() in the header spells the same key out, so the two must change
// together.
const QString categoryIds = QStringLiteral("category_ids");

// Returns a pointer into the static table, so it stays valid for good. Null means the dialog has
// no control for the key, and callers then skip or refuse it.
const SettingKind* settingOf(const QString& key)
{
    for (const SettingKind& setting : bulkSettings)
        if (key == QLatin1String(setting.key))
            return &setting;
    return nullptr;
}

// Rethrowing is how the type behind an exception_ptr is reached. `error` must not be null. An
// exception of another type gives nullopt, which callers treat as a failure without message,
// status or flags.
std::optional<AssetControlException> failureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException& failure) {
        return failure;
    } catch (...) {
        return std::nullopt;
    }
}

bool lostSession(const std::exception_ptr& error)
{
    const std::optional<AssetControlException> failure = failureOf(error);
    return failure && failure->sessionLost();
}

QString sentenceOr(const std::exception_ptr& error, const char* fallback)
{
    const std::optional<AssetControlException> failure = failureOf(error);
    return failure ? failure->message() : QString::fromUtf8(fallback);
}

// Takes the QPointer by value so that the coroutine frame owns it. A dialog that is already gone
// has nothing to lose, so the answer is yes.
QCoro::Task<bool> guardOf(QPointer<AssetControlBulkDialogState> dialog)
{
    if (!dialog)
        co_return true;
    const bool yes = co_await dialog->confirmDiscard();
    co_return yes;
}

} // namespace

AssetControlBulkCalls AssetControlBulkCalls::of(NativeAssetControlApi& client)
{
    // The lambdas capture this pointer by value; capturing the parameter by reference would tie
    // them to a finished call. The client itself must outlive every use of the calls.
    NativeAssetControlApi* api = &client;
    AssetControlBulkCalls calls;
    calls.verifyAccount = [api] { return api->verifyAccount(); };
    calls.loadOptions = [api](QList<AssetControlRevision> revisions) {
        return api->loadBulkOptions(std::move(revisions));
    };
    calls.apply = [api](QList<AssetControlRevision> revisions, QString operation, Json fields,
                        std::optional<QString> siteId) {
        return api->bulkMutate(std::move(revisions), std::move(operation), std::move(fields), std::move(siteId));
    };
    return calls;
}

AssetControlBulkDialogState::AssetControlBulkDialogState(AssetControlBulkCalls calls, QList<AssetControlAsset> assets,
                                                         QString operation, QObject* parent)
    : QObject(parent)
    , m_calls(std::move(calls))
    , m_assets(std::move(assets))
    , m_operation(std::move(operation))
{ }

AssetControlBulkDialogState::~AssetControlBulkDialogState()
{
    ++m_loadGeneration;
    // Clears what registerGuard() handed to the tab, so the tab stops asking a dialog that no
    // longer exists.
    if (m_registrar)
        m_registrar(nullptr, nullptr);
    m_values.clear();
    // A question still open answers no: the dialog it asked for is gone.
    if (m_discardAnswer)
        m_discardAnswer->set(false);
}

void AssetControlBulkDialogState::start(Visibility visibility)
{
    // Set before load(), which looks at the visibility when it finishes to decide whether to
    // reveal.
    m_visibility = visibility;
    registerGuard();
    load();
}

void AssetControlBulkDialogState::registerGuard()
{
    if (!m_registrar)
        return;
    // The tab may keep these closures longer than the dialog lives, so they hold a QPointer and
    // not `this`.
    QPointer<AssetControlBulkDialogState> self(this);
    m_guard = std::make_shared<const std::function<QCoro::Task<bool>()>>([self] { return guardOf(self); });
    // An update may be prepared only while nothing would be lost or left half applied.
    m_readiness =
        std::make_shared<const std::function<bool()>>([self] { return !self || (!self->m_saving && !self->dirty()); });
    m_registrar(m_guard, m_readiness);
}

// ---- texts -------------------------------------------------------------------------------------

QString AssetControlBulkDialogState::title() const
{
    if (m_operation == u"edit")
        return QStringLiteral("Change asset settings");
    if (m_operation == u"move")
        return QStringLiteral("Move assets");
    if (m_operation == u"activate")
        return QStringLiteral("Activate subscriptions");
    if (m_operation == u"deactivate")
        return QStringLiteral("Deactivate subscriptions");
    if (m_operation == u"activation_ready")
        return QStringLiteral("Mark activation ready");
    return QString();
}

QString AssetControlBulkDialogState::sentence() const
{
    if (m_operation == u"activate")
        return QStringLiteral("This activates the selected subscriptions using their configured plan.");
    if (m_operation == u"deactivate")
        return QStringLiteral("This deactivates the selected subscriptions. Historical records remain available.");
    if (m_operation == u"activation_ready")
        return QStringLiteral("The selected subscriptions will be marked ready for activation.");
    // Edit and move show controls instead of a sentence, so they end here with an empty text.
    return QString();
}

QString AssetControlBulkDialogState::countText() const
{
    const qsizetype count = m_assets.size();
    // One asset reads "1 selected asset"; 0 and 3 read "0 selected assets" and "3 selected
    // assets".
    return QString::number(count) + QStringLiteral(" selected asset") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString AssetControlBulkDialogState::namesText() const
{
    // With 8 assets all eight labels are shown; with 9 the first eight are followed by " …".
    constexpr qsizetype shown = 8;
    QStringList names;
    for (qsizetype i = 0; i < m_assets.size() && i < shown; ++i)
        names.append(m_assets[i].label());
    QString text = names.join(QStringLiteral(", "));
    if (m_assets.size() > shown)
        text += QStringLiteral(" …");
    return text;
}

QString AssetControlBulkDialogState::lockText() const
{
    QStringList lines;
    if (m_conflict)
        lines.append(QString::fromUtf8(conflictLine));
    if (m_unconfirmed)
        lines.append(QString::fromUtf8(unconfirmedLine));
    return lines.join(QLatin1Char('\n'));
}

QString AssetControlBulkDialogState::statusText() const
{
    // The order matters: a running check hides the message of an earlier failed one, and the
    // paused text appears only when there is neither and the dialog is not active.
    if (m_verifying)
        return QStringLiteral("Verifying account…");
    if (m_verification)
        return *m_verification;
    return active() ? QStringLiteral("Verifying account…") : QStringLiteral("Draft paused while the app is inactive.");
}

// ---- what is offered ---------------------------------------------------------------------------

bool AssetControlBulkDialogState::permitted() const
{
    if (!m_options)
        return false;
    const AssetControlCapabilities& can = m_options->capabilities;
    if (m_operation == u"edit") {
        // One editable field that the dialog can show is enough. Keys without a control here do
        // not count, so options listing only such keys make the edit unavailable.
        for (const QString& field : m_options->editableFields)
            if (field == categoryIds || settingOf(field))
                return true;
        return false;
    }
    // The capability alone is not enough: without a site there would be no destination to choose.
    if (m_operation == u"move")
        return can.move && !m_options->sites.isEmpty();
    if (m_operation == u"activate")
        return can.activate;
    if (m_operation == u"deactivate")
        return can.deactivate;
    if (m_operation == u"activation_ready")
        return can.activationReady;
    return false;
}

// What the apply button follows. save() tests most of this again, because applyChange() can be
// invoked whatever the button shows.
bool AssetControlBulkDialogState::applyEnabled() const
{
    return !m_loading && !m_saving && m_ready && permitted() && !m_conflict && !m_unconfirmed;
}

QString AssetControlBulkDialogState::contentKind() const
{
    // Tested before the options because load() keeps the earlier ones: a reload shows "loading",
    // and if it fails the content of the old options returns. "retry" therefore means that no read
    // has succeeded yet.
    if (m_loading)
        return QStringLiteral("loading");
    if (!m_options)
        return QStringLiteral("retry");
    if (!permitted())
        return QStringLiteral("unavailable");
    if (m_operation == u"move")
        return QStringLiteral("move");
    if (m_operation == u"edit")
        return QStringLiteral("edit");
    return QStringLiteral("sentence");
}

QStringList AssetControlBulkDialogState::siteLabels() const
{
    QStringList labels;
    if (m_options)
        for (const AssetControlSite& site : m_options->sites)
            labels.append(site.label());
    return labels;
}

// Looks the chosen id up afresh each time, so the selection follows its site when a reload
// reorders the list. It is -1 when nothing is chosen or the site is no longer listed.
int AssetControlBulkDialogState::siteIndex() const
{
    if (!m_options || !m_destination)
        return -1;
    for (qsizetype i = 0; i < m_options->sites.size(); ++i)
        if (m_options->sites[i].id == *m_destination)
            return int(i);
    return -1;
}

// The pointer leads into m_options and is valid only until the options are replaced or reset, so
// use it at once and never keep it across a co_await.
const QList<AssetControlChoice>* AssetControlBulkDialogState::choicesOf(const QString& key) const
{
    if (!m_options)
        return nullptr;
    const auto found = m_options->choices.constFind(key);
    return found == m_options->choices.cend() ? nullptr : &found.value();
}

QVariantList AssetControlBulkDialogState::settings() const
{
    QVariantList rows;
    if (!m_options || m_operation != u"edit")
        return rows;
    for (const QString& key : m_options->editableFields) {
        const SettingKind* setting = settingOf(key);
        if (!setting)
            continue;
        const QList<AssetControlChoice>* choices = choicesOf(key);
        QStringList labels;
        // Stays -1 unless the setting is ticked and its value is among the choices. With choices
        // A, B, C and B held, the labels have three entries and the index is 1.
        int index = -1;
        const auto value = m_values.constFind(key);
        if (choices) {
            for (qsizetype i = 0; i < choices->size(); ++i) {
                labels.append((*choices)[i].label);
                if (value != m_values.cend() && value->is_string()
                    && jsonQString(value->get_ref<const std::string&>()) == (*choices)[i].value)
                    index = int(i);
            }
        }
        QVariantMap row;
        row[QStringLiteral("key")] = key;
        row[QStringLiteral("label")] = QString::fromUtf8(setting->label);
        row[QStringLiteral("toggle")] = setting->toggle;
        // A choice with nothing to choose from has no value to send to every asset.
        row[QStringLiteral("tickable")] = setting->toggle || !labels.isEmpty();
        // Ticked means the key is in m_values, whatever its value. A ticked toggle that is off is
        // still sent, as false; an unticked one is not sent at all.
        row[QStringLiteral("ticked")] = value != m_values.cend();
        row[QStringLiteral("on")] = value != m_values.cend() && value->is_boolean() && value->get<bool>();
        row[QStringLiteral("choices")] = labels;
        row[QStringLiteral("choiceIndex")] = index;
        rows.append(row);
    }
    return rows;
}

bool AssetControlBulkDialogState::categoriesOffered() const
{
    return m_options && m_operation == u"edit" && m_options->editableFields.contains(categoryIds);
}

QVariantList AssetControlBulkDialogState::categories() const
{
    QVariantList rows;
    if (!categoriesOffered())
        return rows;
    const auto chosen = m_values.constFind(categoryIds);
    for (const AssetControlCategory& category : m_options->categories) {
        bool selected = false;
        if (chosen != m_values.cend())
            for (const Json& id : *chosen)
                selected = selected || (id.is_string() && jsonQString(id.get_ref<const std::string&>()) == category.id);
        QVariantMap row;
        row[QStringLiteral("id")] = category.id;
        row[QStringLiteral("name")] = category.name;
        row[QStringLiteral("selected")] = selected;
        rows.append(row);
    }
    return rows;
}

// Needs no conversion because m_values already holds the JSON to send. Only ticked keys are in it,
// so settings left alone stay out of the request.
Json AssetControlBulkDialogState::fields() const
{
    Json fields = Json::object();
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        fields[it.key().toStdString()] = it.value();
    return fields;
}

// Built from the constant m_assets, so loading and applying name the same revisions and a reload
// does not refresh them. That is why a conflict asks for the dialog to be closed.
QList<AssetControlRevision> AssetControlBulkDialogState::revisions() const
{
    QList<AssetControlRevision> revisions;
    revisions.reserve(m_assets.size());
    for (const AssetControlAsset& asset : m_assets)
        revisions.append(AssetControlRevision(asset.id, asset.revision));
    return revisions;
}

// ---- the draft -----------------------------------------------------------------------------------

void AssetControlBulkDialogState::chooseSiteAt(int index)
{
    // Also turns away -1, an index for no selection. What is kept is the id of the site and not
    // its position.
    if (m_saving || m_closed || !m_options || index < 0 || index >= m_options->sites.size())
        return;
    m_destination = m_options->sites[index].id;
    emit draftChanged();
}

void AssetControlBulkDialogState::tickSetting(const QString& key, bool ticked)
{
    const SettingKind* setting = settingOf(key);
    if (m_saving || m_closed || !setting || !m_options || !m_options->editableFields.contains(key))
        return;
    if (!ticked) {
        // Unticking forgets the value, so ticking again starts from the default. The signal is
        // sent only if something was removed.
        if (m_values.remove(key) > 0)
            emit draftChanged();
        return;
    }
    // Ticking a ticked setting must not reset the value already chosen.
    if (m_values.contains(key))
        return;
    if (setting->toggle) {
        // A toggle starts as off, so ticking it without switching it on sends false.
        m_values.insert(key, false);
    } else {
        const QList<AssetControlChoice>* choices = choicesOf(key);
        if (!choices || choices->isEmpty())
            return;
        // A choice starts at its first entry, so that a ticked setting has a value to send. With
        // no entries it cannot be ticked.
        m_values.insert(key, choices->first().value.toStdString());
    }
    emit draftChanged();
}

void AssetControlBulkDialogState::switchSetting(const QString& key, bool on)
{
    const SettingKind* setting = settingOf(key);
    // Only a ticked toggle can be switched. Without the contains() test the insert below would
    // tick it as a side effect.
    if (m_saving || m_closed || !setting || !setting->toggle || !m_values.contains(key))
        return;
    m_values.insert(key, on);
    emit draftChanged();
}

void AssetControlBulkDialogState::chooseSettingAt(const QString& key, int index)
{
    const SettingKind* setting = settingOf(key);
    const QList<AssetControlChoice>* choices = choicesOf(key);
    if (m_saving || m_closed || !setting || setting->toggle || !m_values.contains(key) || !choices || index < 0
        || index >= choices->size())
        return;
    m_values.insert(key, (*choices)[index].value.toStdString());
    emit draftChanged();
}

void AssetControlBulkDialogState::tickReplaceCategories(bool ticked)
{
    // The last test ignores a repeated tick, which would otherwise replace the chosen categories
    // with an empty list.
    if (m_saving || m_closed || !categoriesOffered() || ticked == replaceCategories())
        return;
    // The empty array counts as a change: the draft is then not empty, and applying it sends an
    // empty category_ids.
    if (ticked)
        m_values.insert(categoryIds, Json::array());
    else
        m_values.remove(categoryIds);
    emit draftChanged();
}

void AssetControlBulkDialogState::selectCategory(const QString& id, bool selected)
{
    if (m_saving || m_closed || !replaceCategories())
        return;
    // operator[] would insert a missing key, but replaceCategories() has just shown that it is
    // there.
    Json& chosen = m_values[categoryIds];
    const std::string wire = id.toStdString();
    // Rebuilt without the id and then appended to if selected, so an id never appears twice. From
    // [a, b], selecting a gives [b, a], and then deselecting b gives [a].
    Json kept = Json::array();
    for (const Json& held : chosen)
        if (held.get<std::string>() != wire)
            kept.push_back(held);
    if (selected)
        kept.push_back(wire);
    chosen = std::move(kept);
    emit draftChanged();
}

// ---- loading, revealing, applying ------------------------------------------------------------

QCoro::Task<> AssetControlBulkDialogState::load()
{
    // Each load takes a new number, so when two overlap only the latest may store its result.
    // forceClose() raises the number as well.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    changed();
    QPointer<AssetControlBulkDialogState> self(this);
    // `self` has to come first: the other two tests read members, which is allowed only while the
    // dialog exists.
    const auto stale = [&] { return !self || m_closed || m_loadGeneration != generation; };
    std::exception_ptr failure;
    try {
        co_await m_calls.verifyAccount();
        if (stale())
            co_return;
        // Named, not temporaries: g++ 12 destroys a co_await operand's temporaries twice.
        QCoro::Task<AssetControlBulkOptions> reading = m_calls.loadOptions(revisions());
        AssetControlBulkOptions options = co_await reading;
        if (stale())
            co_return;
        // The options stay in a local until the account is verified a second time, so nothing read
        // is shown when the session ended during the read.
        co_await m_calls.verifyAccount();
        if (stale())
            co_return;
        m_options = std::move(options);
        m_loading = false;
        changed();
        // The setting rows, categories and site index depend on the options but notify through
        // draftChanged, so stateChanged alone would leave them outdated.
        emit draftChanged();
        // If hidden, the dialog just keeps the options; setVisibility() reveals it later.
        if (active())
            reveal();
        co_return;
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the exception is kept and dealt with
        // after it.
        failure = std::current_exception();
    }
    if (stale())
        co_return;
    if (lostSession(failure)) {
        handleError(failure, false);
        co_return;
    }
    // A lost session wins over the failure of the read.
    std::exception_ptr check;
    try {
        co_await m_calls.verifyAccount();
    } catch (...) {
        check = std::current_exception();
    }
    if (stale())
        co_return;
    if (check) {
        if (lostSession(check)) {
            handleError(check, false);
            co_return;
        }
        // The account could not be checked, so this text takes the place of the read error and the
        // dialog stays unready. retryReveal() checks again and reloads if there are still no
        // options.
        m_loading = false;
        m_ready = false;
        m_verifying = false;
        m_verification = sentenceOr(check, verifyFailed);
        changed();
        co_return;
    }
    m_loading = false;
    // The account is fine and only the read failed, so an active dialog may show the error and its
    // retry.
    m_ready = active();
    handleError(failure, false);
    changed();
}

QCoro::Task<> AssetControlBulkDialogState::reveal()
{
    if (m_closed || !active())
        co_return;
    // Makes any earlier check void. Hiding the dialog raises the number too, so a check begun
    // before it was hidden cannot mark it ready after it returns.
    const quint64 generation = ++m_revealGeneration;
    m_ready = false;
    m_verifying = true;
    m_verification.reset();
    changed();
    QPointer<AssetControlBulkDialogState> self(this);
    std::exception_ptr failure;
    try {
        co_await m_calls.verifyAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the dialog is known to exist, this drops answers that arrive after it closed, was
    // hidden or started a newer check.
    if (!self || m_closed || !active() || m_revealGeneration != generation)
        co_return;
    if (failure) {
        if (lostSession(failure)) {
            handleError(failure, false);
            co_return;
        }
        m_verifying = false;
        m_verification = sentenceOr(failure, verifyFailed);
        changed();
        co_return;
    }
    // Reached when an earlier load failed. load() calls reveal() again on success, so m_ready is
    // left false here. While a first load is still running, the code goes on and shows its
    // progress.
    if (!m_options && !m_loading) {
        load();
        co_return;
    }
    // save() stored this result because the dialog was not ready when the change went through. The
    // account has now been checked, so it can be reported.
    if (m_pending) {
        finish(m_pending);
        co_return;
    }
    m_ready = true;
    m_verifying = false;
    changed();
}

QCoro::Task<> AssetControlBulkDialogState::save()
{
    if (!permitted() || m_saving || !m_ready || m_conflict || m_unconfirmed || m_closed)
        co_return;
    // This and the next two checks send nothing; they only set an error that the user can correct
    // before applying again.
    if (m_operation == u"move" && !m_destination) {
        m_error = QString::fromUtf8(chooseSite);
        changed();
        co_return;
    }
    if (m_operation == u"edit" && m_values.isEmpty()) {
        m_error = QString::fromUtf8(chooseSetting);
        changed();
        co_return;
    }
    const auto chosen = m_values.constFind(categoryIds);
    // Exactly 100 categories pass and 101 are refused.
    if (chosen != m_values.cend() && chosen->size() > 100) {
        m_error = QString::fromUtf8(tooManyCategories);
        changed();
        co_return;
    }
    // Set before the first co_await: it stops a second save and makes the draft methods return
    // early, so the draft cannot change while it is being applied.
    m_saving = true;
    m_error.reset();
    changed();
    QPointer<AssetControlBulkDialogState> self(this);
    std::exception_ptr failure;
    try {
        const bool edit = m_operation == u"edit";
        const bool move = m_operation == u"move";
        // Only an edit sends fields and only a move sends a site; the other operations send an
        // empty object and no site.
        Json sent = edit ? fields() : Json::object();
        std::optional<QString> site = move ? m_destination : std::nullopt;
        QCoro::Task<AssetControlBulkResult> applying =
            m_calls.apply(revisions(), m_operation, std::move(sent), std::move(site));
        AssetControlBulkResult result = co_await applying;
        // A failure of this check lands in the same catch as a failed apply and is handled as a
        // failed change.
        co_await m_calls.verifyAccount();
        if (!self || m_closed)
            co_return;
        // Applied while hidden: handed over once the account was checked on return.
        if (!active() || !m_ready)
            m_pending = std::move(result);
        else
            finish(std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    // Also taken after finish(), which sets m_closed. m_saving then stays true, which no longer
    // matters in a closed dialog.
    if (!self || m_closed)
        co_return;
    if (failure)
        handleError(failure, true);
    m_saving = false;
    changed();
}

void AssetControlBulkDialogState::handleError(std::exception_ptr error, bool mutation)
{
    if (lostSession(error)) {
        // Closes before telling the session handler, so the draft and options are already gone
        // when it runs.
        forceClose();
        if (m_sessionError)
            m_sessionError(error);
        return;
    }
    const std::optional<AssetControlException> failure = failureOf(error);
    m_error = failure ? failure->message() : QString::fromUtf8(applyFailed);
    m_conflict = failure && failure->flags().editConflict;
    // Without a reply, or with a fault of the server, the change may have been applied.
    if (mutation)
        m_unconfirmed = !(failure && failure->statusCode() && *failure->statusCode() < 500);
    changed();
}

// ---- closing ---------------------------------------------------------------------------------------

void AssetControlBulkDialogState::setVisibility(Visibility visibility)
{
    m_visibility = visibility;
    if (m_closed)
        return;
    switch (visibility) {
    case Visibility::closed:
        forceClose();
        break;
    case Visibility::hidden:
        // Cancels a running account check but not a load, which may finish and store its options
        // while hidden.
        ++m_revealGeneration;
        m_ready = false;
        m_verifying = false;
        changed();
        break;
    case Visibility::active:
        reveal();
        break;
    }
}

void AssetControlBulkDialogState::finish(std::optional<AssetControlBulkResult> result)
{
    if (m_closed)
        return;
    // Closed at once, so later calls and resumed coroutines stop; ended() waits for the next turn
    // of the event loop, outside the coroutine that called this. The timer has the dialog as its
    // context and does not fire once it is destroyed.
    m_closed = true;
    m_finished = true;
    changed();
    QTimer::singleShot(0, this, [this, result = std::move(result)] {
        if (!m_attached || m_ended)
            return;
        m_ended = true;
        m_result = result;
        emit ended();
    });
}

void AssetControlBulkDialogState::forceClose()
{
    if (m_closed)
        return;
    // Set before anything is cleared, so that no resumed coroutine takes the empty draft for a
    // live one. Unlike finish(), this drops a pending result too.
    m_closed = true;
    ++m_loadGeneration;
    ++m_revealGeneration;
    m_values.clear();
    m_destination.reset();
    m_options.reset();
    m_pending.reset();
    // A detached dialog is closed and emptied but does not report ended().
    if (m_attached) {
        m_ready = false;
        m_finished = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_attached || m_ended)
                return;
            // An open question is answered no before ended() is emitted, so whoever waits on it is
            // not left hanging.
            if (m_discardAnswer)
                m_discardAnswer->set(false);
            m_ended = true;
            m_result.reset();
            emit ended();
        });
    }
    changed();
    emit draftChanged();
}

void AssetControlBulkDialogState::cancel()
{
    // The dialog is a parameter and not a capture: parameters are copied into the coroutine frame,
    // while captures would die with this temporary lambda at the first wait.
    [](QPointer<AssetControlBulkDialogState> self) -> QCoro::Task<> {
        const bool yes = co_await self->confirmDiscard();
        // Rechecked because the dialog may have been destroyed or closed while the question was
        // open.
        if (self && !self->m_closed && yes)
            self->finish(std::nullopt);
    }(this);
}

QCoro::Task<bool> AssetControlBulkDialogState::confirmDiscard()
{
    // Callers share an unsettled question: if the tab's guard and cancel() both ask, the user sees
    // one prompt and both get its answer. Once it is settled, the next call asks anew.
    if (!m_question || m_question->isSettled()) {
        OneShot<bool> question;
        m_question = question;
        [](QPointer<AssetControlBulkDialogState> self, OneShot<bool> asked) -> QCoro::Task<> {
            const bool yes = co_await self->askDiscard();
            asked.set(yes);
        }(this, question);
    }
    // Waits on its own copy, since the member goes away with the dialog.
    OneShot<bool> question = *m_question;
    const bool yes = co_await question;
    co_return yes;
}

QCoro::Task<bool> AssetControlBulkDialogState::askDiscard()
{
    if (m_closed)
        co_return true;
    // The order of these tests counts. An apply under way refuses to close, whereas a pending
    // result allows it without asking, even though the draft still looks dirty, because that
    // change has already been applied.
    if (m_saving)
        co_return false;
    if (m_pending)
        co_return true;
    if (!dirty())
        co_return true;
    OneShot<bool> answer;
    // Stored so that answerDiscard(), forceClose() or the destructor can settle the question this
    // coroutine waits on.
    m_discardAnswer = answer;
    m_discardOpen = true;
    changed();
    QPointer<AssetControlBulkDialogState> self(this);
    const bool yes = co_await answer;
    // The destructor also answers, so the members may be touched only if the dialog still exists.
    if (self) {
        m_discardAnswer.reset();
        m_discardOpen = false;
        changed();
    }
    co_return yes;
}

// Does nothing when no question is open, so a late answer is ignored.
void AssetControlBulkDialogState::answerDiscard(bool discard)
{
    if (m_discardAnswer)
        m_discardAnswer->set(discard);
}

} // namespace vantorel
