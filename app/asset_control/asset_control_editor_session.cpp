/*
 * Runs one asset editor dialog from loading to its result. load() copies the reply into a draft
 * between two account checks, reveal() checks the account again before the form becomes usable,
 * the form's setters change the draft, and save() sends the differences or, for a new asset, the
 * offered fields. Two generation counters and the closed flag let a resumed coroutine see that its
 * result is out of date. The dialog ends through finish(), which hands over a saved id if there is
 * one, or through forceClose(), which drops it; finished() is emitted in a later event loop turn.
 */
#include "asset_control/asset_control_editor_session.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/native_asset_control_api.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

namespace vantorel {

namespace {

struct EditorSetting
{
    const char* key;
    const char* label;
    // True for a switch with a boolean value, false for a list of text choices.
    bool toggle;
};

// The settings of the configuration card, in the order the form shows them.
constexpr EditorSetting editorConfiguration[] = {
    {"installed", "Tracker installed", true},     {"mobility", "Mobility", false},
    {"api_hour_meter", "API hour meter", false},  {"meter_source", "Odometer source", false},
    {"hour_source", "Hour meter source", false},  {"driver_id_peripheral", "Driver ID peripheral", false},
    {"use_server_time", "Use server time", true},
};
constexpr EditorSetting editorPrestart{"pre_start_system_status", "Pre-start mode", false};

const QString referenceKey = QStringLiteral("reference");
const QString nameKey = QStringLiteral("name");
const QString siteKey = QStringLiteral("site_id");
const QString categoriesKey = QStringLiteral("category_ids");

// What the create call takes; a new asset's form offers nothing else.
const QStringList editorCreateFields{referenceKey, nameKey, siteKey, categoriesKey};

// Finds a setting by its wire name. The pointer leads into static data and stays valid; null means
// the key is no setting, as with "name" or "site_id", and makes the setting functions refuse it.
const EditorSetting* editorSettingOf(const QString& key)
{
    for (const EditorSetting& setting : editorConfiguration)
        if (key == QLatin1String(setting.key))
            return &setting;
    if (key == QLatin1String(editorPrestart.key))
        return &editorPrestart;
    return nullptr;
}

// Rethrows the error to learn its type and returns a copy, or nothing for another type. The
// pointer must not be null, because rethrowing a null one is undefined.
std::optional<AssetControlException> editorFailureOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException& failure) {
        return failure;
    } catch (...) {
        return std::nullopt;
    }
}

bool editorSessionLost(const std::exception_ptr& error)
{
    const std::optional<AssetControlException> failure = editorFailureOf(error);
    return failure && failure->sessionLost();
}

// A value that is not a string, null included, reads as empty text.
QString editorText(const Json& value)
{
    return value.is_string() ? jsonQString(value.get_ref<const std::string&>()) : QString();
}

// Brings ids to one textual form, so the number 7 and the string "7" both become "7" and compare
// as equal. Anything but an array gives no ids.
QStringList editorIds(const Json& value)
{
    QStringList ids;
    if (value.is_array())
        for (const Json& id : value)
            ids.append(id.is_string() ? jsonQString(id.get_ref<const std::string&>())
                                      : jsonQString(id.dump()));
    return ids;
}

bool hasControlCharacter(const QString& text)
{
    // Covers tab and line breaks as well as the delete character 127.
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    return false;
}

// Takes the pointer by value, so the coroutine frame owns it however long the question stays open.
// An editor that no longer exists has nothing to lose and answers yes.
QCoro::Task<bool> editorGuardOf(QPointer<AssetControlEditorSession> editor)
{
    if (!editor)
        co_return true;
    const bool yes = co_await editor->confirmDiscard();
    co_return yes;
}

} // namespace

// Binds the calls to a client. The lambdas keep a plain pointer, so the client must outlive each
// use of the calls.
AssetControlEditorCalls AssetControlEditorCalls::of(NativeAssetControlApi& client)
{
    NativeAssetControlApi* api = &client;
    AssetControlEditorCalls calls;
    calls.verifyAccount = [api] { return api->verifyAccount(); };
    calls.loadEditor = [api](QString assetId) { return api->loadEditor(std::move(assetId)); };
    calls.loadNewEditor = [api](std::optional<QString> siteId) { return api->loadNewEditor(std::move(siteId)); };
    calls.saveEditor = [api](QString assetId, QString revision, Json fields) {
        return api->saveEditor(std::move(assetId), std::move(revision), std::move(fields));
    };
    calls.createAsset = [api](Json fields, QString siteId) {
        return api->createAsset(std::move(fields), std::move(siteId));
    };
    return calls;
}

AssetControlEditorSession::AssetControlEditorSession(AssetControlEditorCalls calls, std::optional<QString> assetId,
                                                     std::optional<QString> siteId, QObject* parent)
    : QObject(parent)
    , m_calls(std::move(calls))
    , m_assetId(std::move(assetId))
    , m_siteId(std::move(siteId))
{ }

AssetControlEditorSession::~AssetControlEditorSession()
{
    // Marks loads, saves and reveals still under way as out of date.
    ++m_loadGeneration;
    ++m_revealGeneration;
    // Withdraws the close guard and the readiness test, so that their holder stops asking an
    // editor that is gone.
    if (m_registrar)
        m_registrar(nullptr, nullptr);
    m_draft.clear();
    // A question still open answers no: the dialog it asked for is gone.
    if (m_discardAnswer)
        m_discardAnswer->set(false);
}

// The visibility is stored first because load() looks at it when the data arrives, to decide
// whether to reveal the form.
void AssetControlEditorSession::start(Visibility visibility)
{
    m_visibility = visibility;
    registerGuard();
    load();
}

// Registers two answers for the holder of the editor: the guard may open the discard question and
// wait, while the readiness test replies at once and says no during a save or with unsaved
// changes. Both hold the editor weakly and say yes once it is gone. Without a registrar nothing is
// registered.
void AssetControlEditorSession::registerGuard()
{
    if (!m_registrar)
        return;
    QPointer<AssetControlEditorSession> self(this);
    m_guard = std::make_shared<const std::function<QCoro::Task<bool>()>>([self] { return editorGuardOf(self); });
    m_readiness =
        std::make_shared<const std::function<bool()>>([self] { return !self || (!self->m_saving && !self->dirty()); });
    m_registrar(m_guard, m_readiness);
}

// ---- what the form shows -------------------------------------------------------------------------

QString AssetControlEditorSession::title() const
{
    return creating() ? QStringLiteral("New asset") : QStringLiteral("Edit asset");
}

QStringList AssetControlEditorSession::editableFields() const
{
    if (!m_data)
        return {};
    // An existing asset offers what the reply allows. A new one offers only those of these fields
    // that the create call takes, in the reply's order.
    if (!creating())
        return m_data->editableFields;
    QStringList fields;
    for (const QString& key : m_data->editableFields)
        if (editorCreateFields.contains(key))
            fields.append(key);
    return fields;
}

bool AssetControlEditorSession::editable(const QString& key) const
{
    return editableFields().contains(key);
}

bool AssetControlEditorSession::usable(const QString& key) const
{
    return !m_saving && !m_savedId && m_ready && !m_verifying && !m_closed && editable(key);
}

// The order of the tests is a precedence. "locked" comes before "loading" and "form", so data that
// has arrived stays out of sight until the account check has passed.
QString AssetControlEditorSession::bodyKind() const
{
    if (m_closed)
        return QStringLiteral("closed");
    if (!m_ready)
        return QStringLiteral("locked");
    if (m_loading)
        return QStringLiteral("loading");
    if (!m_data)
        return QStringLiteral("unavailable");
    return QStringLiteral("form");
}

QString AssetControlEditorSession::lockText() const
{
    // A running check hides the error of an earlier one.
    if (m_verifying)
        return QStringLiteral("Verifying your account…");
    if (m_error)
        return *m_error;
    return QStringLiteral("Your draft is hidden while the app is inactive.");
}

QString AssetControlEditorSession::unavailableText() const
{
    return m_error.value_or(QStringLiteral("This asset editor is unavailable."));
}

bool AssetControlEditorSession::saveEnabled() const
{
    // A new asset may be saved without a change, since it is sent whole; an existing one needs at
    // least one difference.
    return m_data && !m_saving && !m_savedId && m_ready && !m_verifying && !m_closed && !m_needsReload && anyEditable()
        && (creating() || dirty());
}

QString AssetControlEditorSession::saveText() const
{
    // A save that went through keeps its button in the saving form until the dialog goes.
    if (m_saving || m_savedId)
        return QStringLiteral("Saving…");
    return creating() ? QStringLiteral("Create asset") : QStringLiteral("Save changes");
}

bool AssetControlEditorSession::configurationShown() const
{
    for (const EditorSetting& setting : editorConfiguration)
        if (editable(QString::fromUtf8(setting.key)))
            return true;
    return false;
}

// Compares the draft with the loaded values and returns the fields that differ, under their wire
// names and with the draft's values. Only editable fields are looked at, so nothing else can reach
// a save. The result is empty without data or after closing.
Json AssetControlEditorSession::changes() const
{
    Json result = Json::object();
    if (!m_data || m_closed)
        return result;
    // Reference and name are edited in members of their own, while the draft still holds them as
    // loaded, so the current texts are laid over a copy first.
    QMap<QString, Json> copy = m_draft;
    copy.insert(referenceKey, m_reference.toStdString());
    copy.insert(nameKey, m_name.toStdString());
    for (const QString& key : editableFields()) {
        const std::string wire = key.toStdString();
        const Json* loaded = jsonMember(m_data->values, wire);
        const Json mine = copy.value(key, Json(nullptr));
        // A field absent from the loaded values counts as null, the same as one absent from the
        // draft.
        const Json before = loaded ? *loaded : Json(nullptr);
        bool differs;
        // Ids are compared as sets: 3, 5 against 5, 3 is no change, so reordering alone does not
        // make the draft dirty.
        if (mine.is_array() && before.is_array()) {
            const QStringList a = editorIds(mine), b = editorIds(before);
            differs = QSet<QString>(a.cbegin(), a.cend()) != QSet<QString>(b.cbegin(), b.cend());
        } else if (key == referenceKey || key == nameKey) {
            // An absent text reads as an empty input.
            differs = editorText(mine) != editorText(before);
        } else {
            differs = mine != before;
        }
        if (differs)
            result[wire] = mine;
    }
    return result;
}

// An edit sends only its changes. A new asset sends each offered field, untouched ones included,
// with reference and name trimmed and a missing value as null.
Json AssetControlEditorSession::sendFields() const
{
    if (!creating())
        return changes();
    Json fields = Json::object();
    for (const QString& key : editableFields()) {
        if (key == referenceKey)
            fields["reference"] = m_reference.trimmed().toStdString();
        else if (key == nameKey)
            fields["name"] = m_name.trimmed().toStdString();
        else
            fields[key.toStdString()] = m_draft.value(key, Json(nullptr));
    }
    return fields;
}

QString AssetControlEditorSession::identityMessage(const QString& text) const
{
    // A new asset needs a reference or a name, and one of them is enough. With both blank the
    // message appears at both inputs, whichever text was passed. An existing asset may leave them
    // blank.
    if (creating() && m_reference.trimmed().isEmpty() && m_name.trimmed().isEmpty())
        return QString::fromUtf8(identityMissing);
    if (hasControlCharacter(text))
        return QString::fromUtf8(controlCharacters);
    return QString();
}

QString AssetControlEditorSession::referenceMessage() const
{
    // Messages wait for the first attempt to save; a successful load clears them again.
    return m_validated ? identityMessage(m_reference) : QString();
}

QString AssetControlEditorSession::nameMessage() const
{
    return m_validated ? identityMessage(m_name) : QString();
}

QString AssetControlEditorSession::siteMessage() const
{
    if (!m_validated || !creating())
        return QString();
    // Only a new asset must have a site. A null or missing value in the draft counts as none
    // chosen.
    return m_draft.value(siteKey, Json(nullptr)).is_string() ? QString() : QString::fromUtf8(siteMissing);
}

void AssetControlEditorSession::setReference(const QString& text)
{
    // Returning on equal text avoids a signal when the view writes back the value it has just been
    // given.
    if (text == m_reference || !referenceUsable())
        return;
    m_reference = text;
    emit draftChanged();
}

void AssetControlEditorSession::setName(const QString& text)
{
    if (text == m_name || !nameUsable())
        return;
    m_name = text;
    emit draftChanged();
}

// Lists the offered sites, preceded by one extra entry if the draft's site is not among them, so
// that the list can still show it. siteIndex() and chooseSiteAt() rely on this layout.
QStringList AssetControlEditorSession::siteEntries() const
{
    QStringList entries;
    if (!m_data)
        return entries;
    const Json site = m_draft.value(siteKey, Json(nullptr));
    if (site.is_string()) {
        const QString id = editorText(site);
        bool offered = false;
        for (const AssetControlSite& known : m_data->sites)
            offered = offered || known.id == id;
        if (!offered)
            entries.append(QStringLiteral("Current site (#") + id + QLatin1Char(')'));
    }
    for (const AssetControlSite& known : m_data->sites)
        entries.append(known.label());
    return entries;
}

int AssetControlEditorSession::siteIndex() const
{
    if (!m_data)
        return -1;
    const Json site = m_draft.value(siteKey, Json(nullptr));
    if (!site.is_string())
        return -1;
    const QString id = editorText(site);
    // No extra entry exists when the site is found, so its position among the sites is also its
    // position in the list.
    for (qsizetype i = 0; i < m_data->sites.size(); ++i)
        if (m_data->sites[i].id == id)
            return int(i);
    // Not offered: the entry that stands for it comes first.
    return 0;
}

void AssetControlEditorSession::chooseSiteAt(int index)
{
    if (!siteUsable())
        return;
    // 1 when the extra entry leads the list, otherwise 0. With three sites offered and the draft
    // on another one there are four entries: index 2 picks the second site, and index 0 is ignored
    // because it already stands for the current site.
    const int offset = int(siteEntries().size() - m_data->sites.size());
    if (index < offset || index - offset >= m_data->sites.size())
        return;
    m_draft.insert(siteKey, m_data->sites[index - offset].id.toStdString());
    emit draftChanged();
}

// Builds one chip per category id in the draft. An id the reply did not name, or whose name is
// empty, still gets a chip, such as "Category #7", so it stays visible and can be removed.
QVariantList AssetControlEditorSession::categoryChips() const
{
    QVariantList chips;
    if (!m_data)
        return chips;
    for (const QString& id : editorIds(m_draft.value(categoriesKey, Json::array()))) {
        QString name;
        for (const AssetControlCategory& category : m_data->categories)
            if (category.id == id)
                name = category.name;
        QVariantMap chip;
        chip[QStringLiteral("id")] = id;
        chip[QStringLiteral("name")] = name.isEmpty() ? QStringLiteral("Category #") + id : name;
        chips.append(chip);
    }
    return chips;
}

void AssetControlEditorSession::removeCategory(const QString& id)
{
    if (!categoriesUsable())
        return;
    QStringList ids = editorIds(m_draft.value(categoriesKey, Json::array()));
    // An id the draft does not hold changes nothing and emits nothing.
    if (ids.removeAll(id) == 0)
        return;
    Json list = Json::array();
    for (const QString& kept : ids)
        list.push_back(kept.toStdString());
    m_draft.insert(categoriesKey, list);
    emit draftChanged();
}

// Returns a list of one row, or an empty one when the setting is unknown, not editable or not
// loaded, so that callers can join the results without testing them.
QVariantList AssetControlEditorSession::settingRow(const QString& key) const
{
    const EditorSetting* setting = editorSettingOf(key);
    if (!m_data || !setting || !editable(key))
        return {};
    QVariantMap row;
    row[QStringLiteral("key")] = key;
    row[QStringLiteral("label")] = QString::fromUtf8(setting->label);
    row[QStringLiteral("toggle")] = setting->toggle;
    const Json value = m_draft.value(key, Json(nullptr));
    if (setting->toggle) {
        // Null and other values that are not boolean show as off.
        row[QStringLiteral("on")] = value.is_boolean() && value.get<bool>();
        row[QStringLiteral("changeable")] = usable(key);
        return {row};
    }
    const QString current = editorText(value);
    const QList<AssetControlChoice> choices = m_data->choices.value(key);
    // Stays -1 when the value is no string or none of the choices has it. A leading entry then
    // names the current value: for choices A and B and a value "c" the entries are "Current value:
    // c", A, B, with index 0 and the first one disabled.
    int match = -1;
    for (qsizetype i = 0; i < choices.size() && match < 0; ++i)
        if (value.is_string() && choices[i].value == current)
            match = int(i);
    QStringList entries;
    if (match < 0)
        entries.append(QStringLiteral("Current value: ") + (current.isEmpty() ? QStringLiteral("unset") : current));
    for (const AssetControlChoice& choice : choices)
        entries.append(choice.label);
    row[QStringLiteral("entries")] = entries;
    row[QStringLiteral("index")] = match < 0 ? 0 : match;
    row[QStringLiteral("firstDisabled")] = match < 0;
    // A list without choices has nothing to switch to, so it cannot be changed.
    row[QStringLiteral("changeable")] = usable(key) && !choices.isEmpty();
    return {row};
}

QVariantList AssetControlEditorSession::configuration() const
{
    QVariantList rows;
    // Appending a list joins its rows, so a setting that is not editable adds nothing.
    for (const EditorSetting& setting : editorConfiguration)
        rows.append(settingRow(QString::fromUtf8(setting.key)));
    return rows;
}

QVariantList AssetControlEditorSession::prestart() const
{
    return settingRow(QString::fromUtf8(editorPrestart.key));
}

void AssetControlEditorSession::switchSetting(const QString& key, bool on)
{
    const EditorSetting* setting = editorSettingOf(key);
    if (!setting || !setting->toggle || !usable(key))
        return;
    m_draft.insert(key, on);
    emit draftChanged();
}

void AssetControlEditorSession::chooseSettingAt(const QString& key, int index)
{
    const EditorSetting* setting = editorSettingOf(key);
    if (!setting || setting->toggle || !usable(key))
        return;
    // m_data exists here: usable() asks for an editable field, and without data there are none.
    const QList<AssetControlChoice> choices = m_data->choices.value(key);
    const Json value = m_draft.value(key, Json(nullptr));
    bool matched = false;
    for (const AssetControlChoice& choice : choices)
        matched = matched || (value.is_string() && choice.value == editorText(value));
    // Undoes the shift made by the leading entry of settingRow(). When the current value is not
    // among the choices, index 2 means the second choice and index 0 gives -1, which is ignored.
    const int at = index - (matched ? 0 : 1);
    if (at < 0 || at >= choices.size())
        return;
    m_draft.insert(key, choices[at].value.toStdString());
    emit draftChanged();
}

// ---- the category picker ----------------------------------------------------------------------

void AssetControlEditorSession::openPicker()
{
    if (m_pickerOpen || !categoriesUsable())
        return;
    // The picker works on its own copy of the ids, so cancelling leaves the draft as it was.
    const QStringList ids = editorIds(m_draft.value(categoriesKey, Json::array()));
    m_pickerSelection = QSet<QString>(ids.cbegin(), ids.cend());
    m_pickerSearch.clear();
    m_pickerOpen = true;
    emit pickerChanged();
}

void AssetControlEditorSession::setPickerSearch(const QString& text)
{
    if (text == m_pickerSearch)
        return;
    m_pickerSearch = text;
    emit pickerChanged();
}

QVariantList AssetControlEditorSession::pickerRows() const
{
    QVariantList rows;
    if (!m_pickerOpen || !m_data)
        return rows;
    const QString search = m_pickerSearch.trimmed().toLower();
    // Ids without a row, because their category was not in the reply, count towards the limit too
    // and are kept on applying.
    const bool full = m_pickerSelection.size() >= maxCategories;
    for (const AssetControlCategory& category : m_data->categories) {
        // An empty search is contained in each name and therefore shows all categories.
        if (!category.name.toLower().contains(search))
            continue;
        const bool ticked = m_pickerSelection.contains(category.id);
        QVariantMap row;
        row[QStringLiteral("id")] = category.id;
        row[QStringLiteral("name")] =
            category.name.isEmpty() ? QStringLiteral("Category #") + category.id : category.name;
        row[QStringLiteral("ticked")] = ticked;
        // At the limit, ticked rows stay enabled so that one can be given up for another.
        row[QStringLiteral("enabled")] = ticked || !full;
        rows.append(row);
    }
    return rows;
}

QString AssetControlEditorSession::pickerApplyText() const
{
    return QStringLiteral("Apply (") + QString::number(m_pickerSelection.size()) + QLatin1Char(')');
}

void AssetControlEditorSession::tickPicker(const QString& id, bool ticked)
{
    if (!m_pickerOpen)
        return;
    const bool held = m_pickerSelection.contains(id);
    // The limit is tested again here, independently of what the rows showed as enabled.
    if (ticked == held || (ticked && m_pickerSelection.size() >= maxCategories))
        return;
    if (ticked)
        m_pickerSelection.insert(id);
    else
        m_pickerSelection.remove(id);
    emit pickerChanged();
}

void AssetControlEditorSession::applyPicker()
{
    if (!m_pickerOpen)
        return;
    m_pickerOpen = false;
    emit pickerChanged();
    if (m_closed || !m_data)
        return;
    QStringList ids(m_pickerSelection.cbegin(), m_pickerSelection.cend());
    // A QSet has no fixed order, so sorting makes the list repeatable. The ids are sorted as text:
    // "10" comes before "9".
    ids.sort();
    Json list = Json::array();
    for (const QString& id : ids)
        list.push_back(id.toStdString());
    m_draft.insert(categoriesKey, list);
    emit draftChanged();
}

void AssetControlEditorSession::cancelPicker()
{
    if (!m_pickerOpen)
        return;
    m_pickerOpen = false;
    emit pickerChanged();
}

// ---- loading, revealing, saving -----------------------------------------------------------------

QCoro::Task<> AssetControlEditorSession::load()
{
    // A new number makes an earlier load out of date, and likewise a save, which watches the same
    // counter.
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_error.reset();
    changed();
    QPointer<AssetControlEditorSession> self(this);
    // self comes first, because the members after it may be read only while the editor exists.
    const auto stale = [&] { return !self || m_closed || m_loadGeneration != generation; };
    std::exception_ptr failure;
    try {
        co_await m_calls.verifyAccount();
        // Named, not temporaries: g++ 12 destroys a co_await operand's temporaries twice.
        QCoro::Task<AssetControlEditorData> reading =
            m_assetId ? m_calls.loadEditor(*m_assetId) : m_calls.loadNewEditor(m_siteId);
        AssetControlEditorData data = co_await reading;
        // The second check makes sure that the account still holds after the read, before the data
        // replaces the draft.
        co_await m_calls.verifyAccount();
        if (stale())
            co_return;
        m_draft.clear();
        for (auto it = data.values.begin(); it != data.values.end(); ++it) {
            const QString key = jsonQString(it.key());
            // Ids are stored as strings, numbers included, the form in which the picker and the
            // chips write them back.
            if (it->is_array()) {
                Json ids = Json::array();
                for (const QString& id : editorIds(*it))
                    ids.push_back(id.toStdString());
                m_draft.insert(key, ids);
            } else {
                m_draft.insert(key, *it);
            }
        }
        m_reference = editorText(data.values.value("reference", Json(nullptr)));
        m_name = editorText(data.values.value("name", Json(nullptr)));
        // Moved last, since the draft and the two texts are read from data before this.
        m_data = std::move(data);
        m_loading = false;
        m_needsReload = false;
        m_validated = false;
        changed();
        emit draftChanged();
        // If the editor is hidden when the data arrives, it stays locked; setVisibility() reveals
        // it on becoming active.
        if (active())
            reveal();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (stale())
        co_return;
    failLoad(failure);
}

// Shows why a load failed. A lost session closes the editor instead.
void AssetControlEditorSession::failLoad(const std::exception_ptr& error)
{
    if (editorSessionLost(error)) {
        sessionError(error);
        return;
    }
    const std::optional<AssetControlException> failure = editorFailureOf(error);
    m_loading = false;
    m_verifying = false;
    // An active editor is unlocked so that the message can be read: without data bodyKind() then
    // gives "unavailable". Data from an earlier load is kept.
    m_ready = active();
    m_contentShown = m_ready;
    m_error = failure ? failure->message() : QString::fromUtf8(loadFailed);
    changed();
    emit draftChanged();
}

QCoro::Task<> AssetControlEditorSession::reveal()
{
    // Counted before the tests, so each call, even one that returns at once, makes a reveal under
    // way out of date.
    const quint64 generation = ++m_revealGeneration;
    if (m_closed || !active())
        co_return;
    m_ready = false;
    m_verifying = true;
    m_contentShown = false;
    changed();
    emit draftChanged();
    QPointer<AssetControlEditorSession> self(this);
    std::exception_ptr failure;
    try {
        co_await m_calls.verifyAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    // While the check ran, the editor may have been destroyed, closed, hidden or revealed anew; in
    // each case this result no longer counts.
    if (!self || m_closed || !active() || m_revealGeneration != generation)
        co_return;
    if (failure) {
        if (editorSessionLost(failure)) {
            sessionError(failure);
            co_return;
        }
        const std::optional<AssetControlException> known = editorFailureOf(failure);
        // m_ready stays false, so the form remains locked with the error as its text. The next
        // change to active tries again.
        m_verifying = false;
        m_error = known ? known->message() : QString::fromUtf8(verifyFailed);
        changed();
        co_return;
    }
    // An earlier save went through, but its account check failed or the editor was hidden by then.
    // This good check lets the dialog end with the saved id.
    if (m_savedId) {
        finish(m_savedId);
        co_return;
    }
    m_ready = true;
    m_verifying = false;
    m_contentShown = true;
    changed();
    emit draftChanged();
    emit pickerChanged();
}

QCoro::Task<> AssetControlEditorSession::save()
{
    if (!m_data || m_saving || m_savedId || !m_ready || m_verifying || m_closed || m_needsReload)
        co_return;
    // Must precede the tests below: the message functions return nothing until it is set.
    m_validated = true;
    emit draftChanged();
    if (!referenceMessage().isEmpty() || !nameMessage().isEmpty() || !siteMessage().isEmpty())
        co_return;
    Json fields = sendFields();
    if (!creating() && fields.empty())
        co_return;
    // A loaded asset may hold up to 1,000 categories and a request fewer, so the draft can exceed
    // the limit without anything having been picked.
    if (const Json* ids = jsonMember(fields, "category_ids"); ids && ids->is_array() && ids->size() > maxCategories) {
        m_error = QString::fromUtf8(tooManyCategories);
        changed();
        co_return;
    }
    // Taken without counting up: the save stays valid until a load or a forced close raises the
    // number.
    const quint64 generation = m_loadGeneration;
    m_saving = true;
    m_error.reset();
    changed();
    emit draftChanged();
    QPointer<AssetControlEditorSession> self(this);
    const auto stale = [&] { return !self || m_closed || m_loadGeneration != generation; };

    // A call that refuses its fields throws before it returns a task: nothing was sent.
    std::optional<QCoro::Task<AssetControlEditorData>> saving;
    // The two calls return different task types, hence two optionals; after the try block exactly
    // one is filled, and it tells below which reply to read.
    std::optional<QCoro::Task<AssetControlDetail>> creatingTask;
    try {
        if (creating())
            creatingTask.emplace(m_calls.createAsset(fields, editorText(fields.value("site_id", Json(nullptr)))));
        else
            saving.emplace(m_calls.saveEditor(*m_assetId, m_data->revision, fields));
    } catch (...) {
        const std::exception_ptr refusal = std::current_exception();
        // true marks a refusal before sending, after which the draft may be saved again without a
        // reload.
        failSave(refusal, true);
        co_return;
    }
    std::exception_ptr failure;
    try {
        QString id;
        if (creatingTask) {
            AssetControlDetail detail = co_await *creatingTask;
            id = detail.item.id;
        } else {
            AssetControlEditorData stored = co_await *saving;
            id = stored.assetId;
        }
        if (stale())
            co_return;
        // Saved: nothing is held back from here, whatever the account check says.
        m_savedId = id;
        m_saving = false;
        changed();
        emit draftChanged();
        co_await m_calls.verifyAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (stale())
        co_return;
    if (!failure) {
        // If the editor was hidden meanwhile, the id is kept and reveal() finishes with it later.
        if (active() && m_ready)
            finish(m_savedId);
        co_return;
    }
    if (!m_savedId) {
        failSave(failure, false);
        co_return;
    }
    // The save went through but the account check did not: the id waits for a good check.
    if (editorSessionLost(failure)) {
        sessionError(failure);
        co_return;
    }
    const std::optional<AssetControlException> known = editorFailureOf(failure);
    // Locks the form and leaves m_savedId in place. The next reveal() whose check passes finishes
    // the dialog.
    m_ready = false;
    m_verifying = false;
    m_contentShown = false;
    m_error = known ? known->message() : QString::fromUtf8(verifyFailed);
    changed();
    emit draftChanged();
}

void AssetControlEditorSession::failSave(const std::exception_ptr& error, bool local)
{
    if (editorSessionLost(error)) {
        sessionError(error);
        return;
    }
    const std::optional<AssetControlException> failure = editorFailureOf(error);
    m_saving = false;
    if (failure) {
        m_error = failure->message();
        const std::optional<int> status = failure->statusCode();
        // A reload is needed on an edit conflict or when the outcome is uncertain: no status, or
        // 500 and above. After a 422 the draft can be corrected and saved again; after a 503 it
        // must be loaded afresh first.
        m_needsReload = failure->flags().editConflict || !status || *status >= 500;
    } else if (local) {
        // Refused before sending: the draft can be corrected and saved again.
        m_error = QString::fromUtf8(refused);
    } else {
        m_error = QString::fromUtf8(unconfirmed);
        // An unknown error after sending leaves open whether the change was stored, so saving
        // again waits for a reload.
        m_needsReload = true;
    }
    changed();
    emit draftChanged();
}

QCoro::Task<> AssetControlEditorSession::reload()
{
    QPointer<AssetControlEditorSession> self(this);
    // Loading replaces the draft, so unsaved changes are asked about first.
    const bool yes = co_await confirmDiscard();
    if (self && yes && !m_closed)
        load();
}

QCoro::Task<> AssetControlEditorSession::close()
{
    QPointer<AssetControlEditorSession> self(this);
    const bool yes = co_await confirmDiscard();
    // A save whose account check never passed still hands over its id here, so the change is not
    // reported as cancelled.
    if (self && yes && !m_closed)
        finish(m_savedId);
}

// ---- the draft's end ----------------------------------------------------------------------------

QCoro::Task<bool> AssetControlEditorSession::confirmDiscard()
{
    // Callers that ask at the same time, such as the close guard and close(), share one question
    // and its answer. A new one starts only after the last was settled.
    if (!m_question || m_question->isSettled()) {
        OneShot<bool> question;
        m_question = question;
        // This lambda captures nothing: parameters are copied into the coroutine frame, while
        // captures would vanish with the temporary lambda at the first suspension.
        [](QPointer<AssetControlEditorSession> self, OneShot<bool> asked) -> QCoro::Task<> {
            const bool yes = co_await self->askDiscard();
            asked.set(yes);
        }(this, question);
    }
    // A local copy, because m_question may be replaced, or the editor destroyed, during the wait.
    OneShot<bool> question = *m_question;
    const bool yes = co_await question;
    co_return yes;
}

QCoro::Task<bool> AssetControlEditorSession::askDiscard()
{
    // Refused without a question: the outcome of a running save is not known yet.
    if (m_saving)
        co_return false;
    // Saved: what the draft held has gone to the platform.
    if (m_savedId || !dirty())
        co_return true;
    OneShot<bool> answer;
    // Kept in a member so that answerDiscard(), the destructor and a forced close can settle the
    // question.
    m_discardAnswer = answer;
    m_discardOpen = true;
    changed();
    QPointer<AssetControlEditorSession> self(this);
    const bool yes = co_await answer;
    if (!self)
        co_return false;
    m_discardAnswer.reset();
    m_discardOpen = false;
    changed();
    // A yes no longer counts if the editor was closed while the question stood.
    co_return yes && !m_closed;
}

void AssetControlEditorSession::answerDiscard(bool discard)
{
    if (m_discardAnswer)
        m_discardAnswer->set(discard);
}

void AssetControlEditorSession::setVisibility(Visibility visibility)
{
    m_visibility = visibility;
    if (m_closed)
        return;
    switch (visibility) {
    case Visibility::closed:
        forceClose();
        break;
    case Visibility::hidden:
        // Makes a reveal under way out of date, so its result cannot unlock a hidden form. The
        // draft itself is kept.
        ++m_revealGeneration;
        m_contentShown = false;
        m_ready = false;
        m_verifying = false;
        changed();
        emit draftChanged();
        emit pickerChanged();
        break;
    case Visibility::active:
        // Each return to active goes through a new account check before the form shows again.
        reveal();
        break;
    }
}

void AssetControlEditorSession::finish(std::optional<QString> id)
{
    // The first call wins; later ones, with whatever id, do nothing.
    if (m_closed || m_finishing)
        return;
    m_finishing = true;
    changed();
    // The end is put off to a later turn, so the caller has returned before finished() is emitted.
    // The editor is the timer's context, so the call is dropped if the editor is destroyed first.
    QTimer::singleShot(0, this, [this, id = std::move(id)] {
        // A forced close may have come in between; it has the last word and leaves no result.
        if (m_closed || m_ended)
            return;
        m_closed = true;
        m_ended = true;
        m_result = id;
        m_pickerOpen = false;
        changed();
        emit finished();
    });
}

// Drops the loaded data, the draft and the saved id. Reference and name remain until forceClose()
// clears them in its later step.
void AssetControlEditorSession::clearDraft()
{
    m_closed = true;
    m_ready = false;
    m_data.reset();
    m_draft.clear();
    m_savedId.reset();
}

// Ends the editor without asking: unsaved changes are lost and there is no result. Calling it
// again has no effect.
void AssetControlEditorSession::forceClose()
{
    if (m_closed)
        return;
    // Both counters move on, so no load, save or reveal still waiting can touch the cleared state.
    ++m_loadGeneration;
    ++m_revealGeneration;
    if (!m_attached) {
        clearDraft();
        return;
    }
    m_contentShown = false;
    clearDraft();
    changed();
    emit draftChanged();
    QTimer::singleShot(0, this, [this] {
        if (!m_attached || m_ended)
            return;
        m_reference.clear();
        m_name.clear();
        // A discard question still open is answered with no, which lets those waiting for it
        // continue.
        if (m_discardAnswer)
            m_discardAnswer->set(false);
        m_pickerOpen = false;
        m_ended = true;
        m_result.reset();
        emit pickerChanged();
        emit finished();
    });
}

// Closes first, so the draft is already gone when the handler learns of the lost session. The
// handler is called even if the editor was closed before.
void AssetControlEditorSession::sessionError(const std::exception_ptr& error)
{
    forceClose();
    if (m_sessionError)
        m_sessionError(error);
}

} // namespace vantorel
