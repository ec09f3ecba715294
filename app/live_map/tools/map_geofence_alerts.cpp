/*
 * Backs the geofence alert screens: a list, an editor for one alert and a multiple-choice picker
 * that the editor opens. The list and the editor work on a shared NativeMapTools and pass its
 * change signal on as their own. The list does not make an editor but asks for one by signal, with
 * the alert's JSON or nothing for a new one. The editor turns its fields and selections into a
 * request body on save and closes once the save is taken. The picker edits its own copy of a
 * selection and hands it back only on apply.
 */
#include "live_map/tools/map_geofence_alerts.h"

#include "core/isolated_text.h"
#include "live_map/client/asset_values.h"
#include "live_map/tools/map_geofence_dialogs.h"
#include "live_map/tools/native_map_tools.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Anything but an array reads as an empty list. Order and duplicates are kept, so callers that
// need unique ids filter them themselves.
QStringList stringsOf(const Json* value)
{
    QStringList out;
    if (value && value->is_array())
        for (const Json& item : *value)
            out.append(asset_values::text(&item));
    return out;
}

QString textIn(const Json& object, const char* key)
{
    return asset_values::text(jsonMember(object, key));
}

// An id that is no longer among the choices still gets a label, so that a selection does not show
// as blank: 42 becomes "Previously selected #42".
QString labelFor(const QList<std::pair<QString, QString>>& choices, const QString& id)
{
    for (const auto& [value, label] : choices)
        if (value == id)
            return label;
    return QStringLiteral("Previously selected #") + id;
}

Json idArray(const QStringList& ids)
{
    Json list = Json::array();
    for (const QString& id : ids)
        list.push_back(id.toStdString());
    return list;
}

} // namespace

// Blanks and exact repeats are dropped and the first occurrence keeps its place: "a; b,,a" gives a
// and b. The comparison respects case, so "A" would be a further entry.
QStringList mapAlertRecipientEmails(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\r\\n]"));
    QStringList addresses;
    for (const QString& part : text.split(separators)) {
        const QString address = part.trimmed();
        if (!address.isEmpty() && !addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}

QString mapAlertDeleteMessage(const Json& alert)
{
    const qsizetype linked = stringsOf(jsonMember(alert, "linked_geofence_ids")).size();
    // The count includes the linked circles, which are kept, so they are subtracted: a
    // "zone_count" of 5 with 2 linked ids announces 3. The result stays at 0 when more are linked
    // than counted. Without a count the message gives no number.
    const std::optional<double> zones = asset_values::number(jsonMember(alert, "zone_count"));
    QString message = QStringLiteral("Delete “") + isolatedText(textIn(alert, "name")) + QStringLiteral("”? ");
    if (!zones)
        message += QStringLiteral("Its owned geofence circles will also be deleted.");
    else
        message += QString::number(std::clamp(std::trunc(*zones) - double(linked), 0.0, 1'000'000.0), 'f', 0)
            + QStringLiteral(" owned geofence circles will also be deleted.");
    return message + QStringLiteral(" Linked standalone circles will be kept.");
}

// ---- the picker -------------------------------------------------------------------------

MapMultiPick::MapMultiPick(QString title, QStringList selected, QList<std::pair<QString, QString>> choices,
                           QObject* parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_working(std::move(selected))
    , m_labels(std::move(choices))
{
    // Selected ids missing from the choices get a row of their own; otherwise they could not be
    // seen or unchecked, yet apply() would still return them.
    for (const QString& id : std::as_const(m_working))
        if (std::none_of(m_labels.begin(), m_labels.end(), [&id](const auto& c) { return c.first == id; }))
            m_labels.append({id, QStringLiteral("Previously selected #") + id});
}

void MapMultiPick::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

// The query filters labels only, ignoring case, and an empty one matches every row. Checked ids
// that the filter hides stay in the working selection.
QVariantList MapMultiPick::rows() const
{
    const QString wanted = m_query.trimmed().toLower();
    QVariantList rows;
    for (const auto& [id, label] : m_labels)
        if (label.toLower().contains(wanted))
            rows.append(QVariantMap{{"id", id}, {"label", label}, {"checked", m_working.contains(id)}});
    return rows;
}

void MapMultiPick::toggle(const QString& id)
{
    // removeAll also clears an id that the starting selection held twice. A newly checked id goes
    // to the end, so the result follows the order of checking, not that of the rows.
    if (m_working.contains(id))
        m_working.removeAll(id);
    else
        m_working.append(id);
    emit changed();
}

void MapMultiPick::apply()
{
    // The selection goes out first, since closed leads the editor to destroy this picker.
    emit applied(m_working);
    emit closed();
}

void MapMultiPick::cancel()
{
    emit closed();
}

// ---- the list ---------------------------------------------------------------------------

MapAlertsDialog::MapAlertsDialog(NativeMapTools& tools, QObject* parent)
    : QObject(parent)
    , m_tools(&tools)
{
    connect(&tools, &NativeMapTools::changed, this, &MapAlertsDialog::changed);
    refresh();
}

bool MapAlertsDialog::canManage() const
{
    return canManageGeofences(m_tools);
}

bool MapAlertsDialog::busy() const
{
    return m_tools && m_tools->busy();
}

QString MapAlertsDialog::error() const
{
    return m_tools ? m_tools->errorText() : QString();
}

bool MapAlertsDialog::empty() const
{
    // A list that is still loading does not count as empty, but one without tools does.
    return !busy() && (!m_tools || m_tools->notifications().isEmpty());
}

QVariantList MapAlertsDialog::rows() const
{
    QVariantList rows;
    if (!m_tools)
        return rows;
    for (const Json& alert : m_tools->notifications()) {
        // A missing or non-finite count shows as 0, and a fraction is cut off: 3.7 reads "3
        // geofences".
        const std::optional<double> zones = asset_values::number(jsonMember(alert, "zone_count"));
        const QStringList emails = stringsOf(jsonMember(alert, "emails"));
        rows.append(QVariantMap{
            {"id", textIn(alert, "id")},
            {"name", textIn(alert, "name")},
            {"zones", QString::number(zones && std::isfinite(*zones) ? std::trunc(*zones) : 0.0, 'f', 0)
                          + QStringLiteral(" geofences")},
            {"recipients", emails.isEmpty() ? QString() : QStringLiteral("Recipients: ") + emails.join(QStringLiteral(", "))},
            {"editLabel", canManage() ? QStringLiteral("Edit") : QStringLiteral("Details")}});
    }
    return rows;
}

QCoro::Task<> MapAlertsDialog::load()
{
    QPointer<MapAlertsDialog> self(this);
    auto alerts = m_tools->loadNotifications();
    co_await alerts;
    // The dialog or the tools may be gone when the first answer arrives. self is tested first
    // because m_tools is a member of the dialog.
    if (!self || !m_tools)
        co_return;
    auto zones = m_tools->loadGeofences();
    co_await zones;
}

void MapAlertsDialog::refresh()
{
    // A refresh while the tools are busy is dropped, not queued. load() uses m_tools at once
    // without a test and relies on this one.
    if (m_tools && !m_tools->busy())
        load();
}

// Returns a copy, so an editor opened with it keeps its data when the list is loaded again.
std::optional<Json> MapAlertsDialog::alert(const QString& id) const
{
    if (m_tools)
        for (const Json& alert : m_tools->notifications())
            if (textIn(alert, "id") == id)
                return alert;
    return std::nullopt;
}

void MapAlertsDialog::createNew()
{
    if (canManage() && !busy())
        emit editRequested(std::nullopt);
}

// Unlike createNew(), this does not ask for the right to manage: without it the row is labelled
// "Details" and opens by the same signal.
void MapAlertsDialog::edit(const QString& id)
{
    if (busy())
        return;
    if (const std::optional<Json> found = alert(id))
        emit editRequested(found);
}

QString MapAlertsDialog::deleteMessage(const QString& id) const
{
    const std::optional<Json> found = alert(id);
    return found ? mapAlertDeleteMessage(*found) : QString();
}

void MapAlertsDialog::confirmDelete(const QString& id)
{
    // The id is looked up again because the list may have changed while the user was deciding. A
    // found alert also shows that m_tools is set.
    if (canManage() && !busy() && alert(id))
        m_tools->deleteNotification(id);
}

void MapAlertsDialog::close()
{
    emit closed();
}

// ---- the editor -------------------------------------------------------------------------

const QStringList& MapAlertEditor::targetKinds()
{
    // These names are keys in the alert's "targets" and, except for assets, in the fleet metadata.
    // body() also forms its own keys by cutting their last letter, so a new kind must suit all
    // these uses.
    static const QStringList kinds{QStringLiteral("clients"), QStringLiteral("customers"), QStringLiteral("sites"),
                                   QStringLiteral("assets")};
    return kinds;
}

MapAlertEditor::MapAlertEditor(NativeMapTools& tools, QList<LiveMapAsset> assets, std::optional<Json> alert,
                               QObject* parent)
    : QObject(parent)
    , m_tools(&tools)
    , m_assets(std::move(assets))
    , m_alert(std::move(alert))
{
    // For a new alert m_targets stays empty, and selected() then answers with an empty list.
    if (m_alert) {
        m_name = textIn(*m_alert, "name");
        m_emails = stringsOf(jsonMember(*m_alert, "emails")).join(QStringLiteral(", "));
        const Json* targets = jsonMember(*m_alert, "targets");
        for (const QString& kind : targetKinds()) {
            QStringList ids;
            if (targets && targets->is_object())
                for (const QString& id : stringsOf(jsonMember(*targets, kind.toLatin1().constData())))
                    if (!ids.contains(id))
                        ids.append(id);
            m_targets.insert(kind, ids);
        }
        QStringList zones;
        for (const QString& id : stringsOf(jsonMember(*m_alert, "linked_geofence_ids")))
            if (!zones.contains(id))
                zones.append(id);
        // Linked geofences share the map with the target kinds but come from a field of their own,
        // and targetKinds() does not list them. Code that walks the kinds has to add "zones"
        // itself.
        m_targets.insert(QStringLiteral("zones"), zones);
    }
    connect(&tools, &NativeMapTools::changed, this, &MapAlertEditor::changed);
}

MapAlertEditor::~MapAlertEditor() = default;

QString MapAlertEditor::title() const
{
    return mapToolEditorTitle(QStringLiteral("geofence alert"), !m_alert, canManage());
}

bool MapAlertEditor::canManage() const
{
    return canManageGeofences(m_tools);
}

void MapAlertEditor::setName(const QString& text)
{
    // Longer input is cut to 100 UTF-16 units before it reaches the field.
    editMapToolField(*this, m_name, text.left(100));
}

void MapAlertEditor::setEmails(const QString& text)
{
    editMapToolField(*this, m_emails, text);
}

// The reference points into m_targets, or to a shared empty list for an unknown kind, so it must
// not be held across a change to the map.
const QStringList& MapAlertEditor::selected(const QString& kind) const
{
    static const QStringList none;
    const auto found = m_targets.constFind(kind);
    return found == m_targets.constEnd() ? none : *found;
}

// Assets are labelled by their reference, or by name when that is empty. Only standalone geofences
// are offered for linking. The remaining kinds come from the fleet metadata and have no choices
// until it is there.
QList<std::pair<QString, QString>> MapAlertEditor::choices(const QString& kind) const
{
    QList<std::pair<QString, QString>> out;
    if (!m_tools)
        return out;
    if (kind == QLatin1String("assets")) {
        for (const LiveMapAsset& asset : m_assets) {
            const QString reference = asset.reference();
            out.append({asset.assetId(), reference.isEmpty() ? asset.name() : reference});
        }
    } else if (kind == QLatin1String("zones")) {
        for (const MapGeofence& zone : m_tools->geofences())
            if (zone.standalone())
                out.append({zone.id, zone.name});
    } else if (m_tools->fleetMetadata()) {
        out = mapToolChoices(jsonMember(*m_tools->fleetMetadata(), kind.toLatin1().constData()));
    }
    return out;
}

bool MapAlertEditor::selectable() const
{
    return !m_save.closed() && canManage() && !busy();
}

QVariantList MapAlertEditor::selectionFields() const
{
    QVariantList fields;
    QStringList kinds = targetKinds();
    kinds.append(QStringLiteral("zones"));
    for (const QString& kind : kinds) {
        const QStringList& ids = selected(kind);
        const QList<std::pair<QString, QString>> known = choices(kind);
        QStringList labels;
        for (const QString& id : ids)
            labels.append(labelFor(known, id));
        const QString label = kind == QLatin1String("zones") ? QStringLiteral("Linked standalone geofences")
                                                              : kind.left(1).toUpper() + kind.mid(1);
        // For "sites" with two ids this gives the key "geofence-alert-sites" and the label "Sites
        // (2)".
        fields.append(QVariantMap{{"kind", kind},
                                  {"key", QStringLiteral("geofence-alert-") + kind},
                                  {"label", label + QStringLiteral(" (") + QString::number(ids.size()) + u')'},
                                  {"summary", labels.join(QStringLiteral(", "))},
                                  {"enabled", selectable()}});
    }
    return fields;
}

bool MapAlertEditor::recipientsShown() const
{
    return canManage() && m_tools && !m_tools->recipients().isEmpty();
}

bool MapAlertEditor::busy() const
{
    // The editor's own save and any other work of the tools both count, so the fields stay locked
    // during either.
    return m_save.saving() || (m_tools && m_tools->busy());
}

QString MapAlertEditor::error() const
{
    return m_tools ? m_tools->errorText() : QString();
}

QObject* MapAlertEditor::picker() const
{
    return m_picker.get();
}

void MapAlertEditor::openPicker(const QString& title, const QStringList& selected,
                                QList<std::pair<QString, QString>> choices,
                                std::function<void(const QStringList&)> apply)
{
    // One picker at a time: a request made while one is open is ignored.
    if (m_picker)
        return;
    m_picker = std::make_unique<MapMultiPick>(title, selected, std::move(choices));
    MapMultiPick* picker = m_picker.get();
    connect(picker, &MapMultiPick::applied, this, [this, apply = std::move(apply)](const QStringList& ids) {
        if (m_save.closed())
            return;
        apply(ids);
        emit changed();
    });
    // The picker emits closed from inside its own method, so destroying it directly would delete
    // an object whose code is still running. The queued connection puts this off until control is
    // back in the event loop.
    connect(
        picker, &MapMultiPick::closed, this,
        [this, picker] {
            // close() may have destroyed the picker before this queued call arrives. The captured
            // pointer is therefore only compared, not followed.
            if (m_picker.get() != picker)
                return;
            m_picker.reset();
            emit pickerChanged();
        },
        Qt::QueuedConnection);
    emit pickerChanged();
}

void MapAlertEditor::pick(const QString& kind)
{
    // An unknown kind is ignored, so it cannot add a stray entry to m_targets.
    if (!selectable() || !(targetKinds().contains(kind) || kind == QLatin1String("zones")))
        return;
    const QString title = kind == QLatin1String("zones") ? QStringLiteral("Select geofences")
                                                          : QStringLiteral("Select ") + kind;
    openPicker(title, selected(kind), choices(kind), [this, kind](const QStringList& ids) { m_targets[kind] = ids; });
}

void MapAlertEditor::chooseRecipients()
{
    if (!selectable() || !recipientsShown())
        return;
    QList<std::pair<QString, QString>> people;
    for (const Json& recipient : m_tools->recipients()) {
        const QString email = textIn(recipient, "email");
        QString label = isolatedText(textIn(recipient, "name")) + QStringLiteral(" · ") + isolatedText(email);
        if (!textIn(recipient, "phone").isEmpty())
            label += QStringLiteral(" · SMS available");
        people.append({email, label});
    }
    // The text field is the only store of recipients: it is parsed to give the picker its
    // selection, and the picked addresses are joined back into it. Typed addresses that match no
    // listed recipient appear as previously selected and survive unless unchecked.
    openPicker(QStringLiteral("Select recipients"), mapAlertRecipientEmails(m_emails), people,
               [this](const QStringList& ids) { m_emails = ids.join(QStringLiteral(", ")); });
}

bool MapAlertEditor::check()
{
    // A rough test of shape: one @ with text before it, then a dot with text on both sides, and no
    // whitespace. The pattern is anchored, so the whole entry has to match.
    static const QRegularExpression address(QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    m_nameError = m_name.trimmed().isEmpty() ? QStringLiteral("Enter an alert name.") : QString();
    const QStringList emails = mapAlertRecipientEmails(m_emails);
    // An empty list passes, as all_of is true over nothing, so an alert may be saved without
    // recipients.
    const bool addressesValid =
        std::all_of(emails.begin(), emails.end(), [](const QString& e) { return address.match(e).hasMatch(); });
    m_emailsError = addressesValid ? QString() : QStringLiteral("Enter valid email addresses.");
    // Sent whether or not the check passes, so that messages from an earlier attempt disappear
    // too.
    emit changed();
    return m_nameError.isEmpty() && m_emailsError.isEmpty();
}

Json MapAlertEditor::body() const
{
    Json body = Json::object();
    body["name"] = m_name.trimmed().toStdString();
    body["emails"] = idArray(mapAlertRecipientEmails(m_emails));
    body["linked_geofence_ids"] = idArray(selected(QStringLiteral("zones")));
    // Cutting the last letter forms the key: "sites" becomes "site_ids". A kind with nothing
    // selected is sent as an empty array, not left out.
    for (const QString& kind : targetKinds())
        body[(kind.chopped(1) + QStringLiteral("_ids")).toStdString()] = idArray(selected(kind));
    return body;
}

void MapAlertEditor::save()
{
    // The first step is asked before the save is marked as running, so busy() there does not see
    // this save itself. The body is built only in the request step, after check() has passed.
    m_save.save(this, {[this] { return canManage() && !busy() && check(); }, [this] { emit changed(); },
                       [this] {
                           // An existing alert is saved under its id; nullopt marks a new one.
                           const std::optional<QString> id =
                               m_alert ? std::optional(textIn(*m_alert, "id")) : std::nullopt;
                           return m_tools->saveNotification(body(), id);
                       },
                       [this] { close(); }});
}

void MapAlertEditor::close()
{
    // Refused while a save runs or when already closed, so closed is emitted at most once. After a
    // successful save the running flag is already cleared, and the call from the last step goes
    // through.
    if (!m_save.close())
        return;
    // An open picker goes with the editor, and its unapplied selection is lost.
    m_picker.reset();
    emit pickerChanged();
    emit closed();
}

} // namespace vantorel
