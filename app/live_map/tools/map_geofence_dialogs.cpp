/*
 * Turns the geofences held by the shared tool service into a searchable list and an editor form,
 * and passes the user's requests back to it. List and editor forward the service's changed signal,
 * and the list's getters recompute from the service on each read, so no second copy of the
 * geofences has to be kept in step. The editor holds its fields as typed text; a save runs the
 * permission and busy tests, then check, then sends what body builds. The service is held by a
 * guarded pointer, so getters fall back to empty results once it is gone. The free functions at
 * the top supply choices, titles, permission and wording.
 */
#include "live_map/tools/map_geofence_dialogs.h"

#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/client/asset_values.h"
#include "live_map/tools/native_map_tools.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

QVariantList choiceRows(const QList<std::pair<QString, QString>>& choices)
{
    QVariantList rows;
    for (const auto& [value, label] : choices)
        rows.append(QVariantMap{{"value", value}, {"label", label}});
    return rows;
}

// An id without a choice is returned as its own label, so the caller has something to show.
QString labelIn(const QList<std::pair<QString, QString>>& choices, const QString& id)
{
    for (const auto& [value, label] : choices)
        if (value == id)
            return label;
    return id;
}

// The text is wrapped as a JSON string so that typed input goes through the same number parsing as
// asset values.
std::optional<double> numberOfText(const QString& text)
{
    const Json value = text.toStdString();
    return asset_values::number(&value);
}

} // namespace

// Reads an object keyed by id whose entries are either objects with a name or plain values. With
// {"7": {}}, the choice is id 7 with label 7. A null pointer or a value that is not an object
// gives an empty list.
QList<std::pair<QString, QString>> mapToolChoices(const Json* value)
{
    QList<std::pair<QString, QString>> choices;
    if (!value || !value->is_object())
        return choices;
    for (auto entry = value->begin(); entry != value->end(); ++entry) {
        const QString id = jsonQString(entry.key());
        if (entry->is_object()) {
            // A missing name and an explicit null both fall back to the id.
            const Json* name = jsonMember(*entry, "name");
            choices.append({id, name && !name->is_null() ? asset_values::text(name) : id});
        } else {
            choices.append({id, asset_values::text(&*entry)});
        }
    }
    return choices;
}

// A null service counts as no permission. Callers rely on this: after a true result they may use
// the service pointer without testing it again.
bool canManageGeofences(const NativeMapTools* tools)
{
    return tools && tools->capable(QStringLiteral("geofence_manage"));
}

// New wins over the permission, so "geofence" gives "New geofence", "Edit geofence" or, without
// the permission, "Geofence details".
QString mapToolEditorTitle(const QString& thing, bool isNew, bool canManage)
{
    if (isNew)
        return QStringLiteral("New ") + thing;
    if (canManage)
        return QStringLiteral("Edit ") + thing;
    return thing.left(1).toUpper() + thing.mid(1) + QStringLiteral(" details");
}

// True only when the field really took a different text, so a caller can skip its change signal
// when the same text is written back.
bool takeMapToolEdit(QString& field, const QString& text, bool editable)
{
    if (!editable || text == field)
        return false;
    field = text;
    return true;
}

// The linked count is tested first, so a zone that also has its own alert id gets the linked
// wording; the plain removal text is left for zones with neither.
QString geofenceDeleteMessage(const MapGeofence& zone)
{
    QString message = QStringLiteral("Delete “") + isolatedText(zone.name) + QStringLiteral("”? ");
    if (zone.linkedCount >= 1)
        return message + QString::number(zone.linkedCount)
            + QStringLiteral(" linked alerts will stop watching this circle.");
    if (zone.notificationId)
        return message + QStringLiteral("Its alert will no longer watch this circle.");
    return message + QStringLiteral("This removes the circle from the map and geofence reports.");
}

// ---- the list ---------------------------------------------------------------------------

MapZonesDialog::MapZonesDialog(NativeMapTools& tools, std::optional<QString> clientId, QObject* parent)
    : QObject(parent)
    , m_tools(&tools)
    , m_clientId(std::move(clientId))
{
    // Connected before the load starts, so a change signalled during that call already reaches the
    // list.
    connect(&tools, &NativeMapTools::changed, this, &MapZonesDialog::changed);
    refresh();
}

void MapZonesDialog::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

bool MapZonesDialog::canManage() const
{
    return canManageGeofences(m_tools);
}

bool MapZonesDialog::busy() const
{
    return m_tools && m_tools->busy();
}

QString MapZonesDialog::error() const
{
    return m_tools ? m_tools->errorText() : QString();
}

QList<MapGeofence> MapZonesDialog::shown() const
{
    QList<MapGeofence> zones;
    if (!m_tools)
        return zones;
    // " Depot " becomes "depot" and finds "North Depot". A blank query becomes empty, which every
    // name contains, so the whole list is shown.
    const QString wanted = m_query.trimmed().toLower();
    for (const MapGeofence& zone : m_tools->geofences())
        if (zone.name.toLower().contains(wanted))
            zones.append(zone);
    return zones;
}

QVariantList MapZonesDialog::rows() const
{
    QVariantList rows;
    for (const MapGeofence& zone : shown())
        rows.append(QVariantMap{
            {"id", zone.id},
            {"name", zone.name},
            {"detail", QString::number(std::llround(zone.radius)) + QStringLiteral(" m radius · ")
                           + (zone.standalone() ? QStringLiteral("Standalone") : QStringLiteral("Alert-owned"))},
            {"client", zone.clientName()},
            {"linked", zone.linkedCount > 0
                           ? QStringLiteral("Watched by ") + QString::number(zone.linkedCount)
                               + QStringLiteral(" linked alerts")
                           : QString()},
            {"editLabel", canManage() ? QStringLiteral("Edit") : QStringLiteral("Details")}});
    return rows;
}

// Returns a copy, which stays valid if the service replaces its list afterwards.
std::optional<MapGeofence> MapZonesDialog::zone(const QString& id) const
{
    if (!m_tools)
        return std::nullopt;
    for (const MapGeofence& zone : m_tools->geofences())
        if (zone.id == id)
            return zone;
    return std::nullopt;
}

// A call while the service is busy is dropped, not queued.
void MapZonesDialog::refresh()
{
    if (m_tools && !m_tools->busy())
        m_tools->loadGeofences();
}

// The zone is looked up before closing and an unknown id does nothing, so the dialog stays open in
// that case.
void MapZonesDialog::showOnMap(const QString& id)
{
    if (const std::optional<MapGeofence> found = zone(id)) {
        close();
        emit showOnMapRequested(*found);
    }
}

void MapZonesDialog::drawNew()
{
    if (!canManage() || busy())
        return;
    close();
    emit drawRequested();
}

// The permission is not tested here: users who cannot manage open the same editor, which their row
// labels "Details".
void MapZonesDialog::edit(const QString& id)
{
    if (busy())
        return;
    if (const std::optional<MapGeofence> found = zone(id))
        emit editRequested(*found);
}

QString MapZonesDialog::deleteMessage(const QString& id) const
{
    const std::optional<MapGeofence> found = zone(id);
    return found ? geofenceDeleteMessage(*found) : QString();
}

void MapZonesDialog::confirmDelete(const QString& id)
{
    // Tested again at confirmation, because the permission, the busy state or the list may have
    // changed while the question was open. The permission test also rules out a null service for
    // the call below.
    if (!canManage() || busy() || !zone(id))
        return;
    m_tools->deleteGeofence(id);
}

void MapZonesDialog::close()
{
    emit closed();
}

// ---- the editor -------------------------------------------------------------------------

MapGeofenceEditor::MapGeofenceEditor(NativeMapTools& tools, GeoPoint centre, std::optional<QString> clientId,
                                     double radius, std::optional<MapGeofence> zone, QObject* parent)
    : QObject(parent)
    , m_tools(&tools)
    , m_zone(std::move(zone))
{
    m_name = m_zone ? m_zone->name : QString();
    // Fixed notation with six decimals: 52.5 is shown as 52.500000. A radius of 249.6 becomes 250,
    // as check accepts whole numbers only.
    m_latitude = QString::number(centre.latitude, 'f', 6);
    m_longitude = QString::number(centre.longitude, 'f', 6);
    m_radius = QString::number(std::llround(radius));
    if (m_zone)
        m_notificationId = m_zone->notificationId;
    // The zone's own client wins. The caller's client is used for a new zone or one whose client
    // is missing or null, and "0" there counts as no client.
    const Json* ownClient = m_zone ? jsonMember(m_zone->raw, "client_id") : nullptr;
    if (ownClient && !ownClient->is_null())
        m_clientId = asset_values::text(ownClient);
    else if (clientId && *clientId != QLatin1String("0"))
        m_clientId = clientId;
    connect(&tools, &NativeMapTools::changed, this, &MapGeofenceEditor::changed);
    // The client and alert choices come with the alerts' load.
    if (canManage() && !tools.fleetMetadata())
        tools.loadNotifications();
}

QString MapGeofenceEditor::title() const
{
    return mapToolEditorTitle(QStringLiteral("geofence"), isNew(), canManage());
}

bool MapGeofenceEditor::canManage() const
{
    return canManageGeofences(m_tools);
}

void MapGeofenceEditor::setName(const QString& text)
{
    // The cut comes before the comparison, so typing past 150 characters leaves the field
    // unchanged and is no edit.
    editMapToolField(*this, m_name, text.left(150));
}

void MapGeofenceEditor::setLatitude(const QString& text)
{
    editMapToolField(*this, m_latitude, text);
}

void MapGeofenceEditor::setLongitude(const QString& text)
{
    editMapToolField(*this, m_longitude, text);
}

void MapGeofenceEditor::setRadius(const QString& text)
{
    editMapToolField(*this, m_radius, text);
}

QList<std::pair<QString, QString>> MapGeofenceEditor::clients() const
{
    QList<std::pair<QString, QString>> choices;
    if (m_tools && m_tools->fleetMetadata())
        choices = mapToolChoices(jsonMember(*m_tools->fleetMetadata(), "clients"));
    // Keeps the current client among the choices when the metadata is not loaded or does not list
    // it, for example as "Client 12".
    if (m_clientId && std::none_of(choices.begin(), choices.end(), [this](const auto& c) { return c.first == *m_clientId; }))
        choices.append({*m_clientId, QStringLiteral("Client ") + *m_clientId});
    return choices;
}

QList<std::pair<QString, QString>> MapGeofenceEditor::alerts() const
{
    QList<std::pair<QString, QString>> choices;
    if (m_tools)
        for (const Json& alert : m_tools->notifications())
            choices.append({asset_values::text(jsonMember(alert, "id")), asset_values::text(jsonMember(alert, "name"))});
    if (m_notificationId
        && std::none_of(choices.begin(), choices.end(), [this](const auto& c) { return c.first == *m_notificationId; }))
        choices.append({*m_notificationId, QStringLiteral("Alert ") + *m_notificationId});
    return choices;
}

QVariantList MapGeofenceEditor::ownerChoices() const
{
    // The empty id stands for no alert; setOwner turns it back into an unset owner.
    QList<std::pair<QString, QString>> choices{{QString(), QStringLiteral("Standalone geofence")}};
    choices.append(alerts());
    return choiceRows(choices);
}

void MapGeofenceEditor::setOwner(const QString& id)
{
    if (m_save.closed() || m_save.saving() || !ownerFieldShown())
        return;
    const std::optional<QString> owner = id.isEmpty() ? std::nullopt : std::optional(id);
    if (owner == m_notificationId)
        return;
    m_notificationId = owner;
    emit changed();
}

QVariantList MapGeofenceEditor::clientChoices() const
{
    return choiceRows(clients());
}

void MapGeofenceEditor::setClient(const QString& id)
{
    // An empty id is ignored, so a client can be replaced but not cleared.
    if (m_save.closed() || m_save.saving() || !clientFieldShown() || id.isEmpty() || m_clientId == id)
        return;
    m_clientId = id;
    emit changed();
}

QString MapGeofenceEditor::ownerLine() const
{
    if (!m_notificationId)
        return QStringLiteral("Standalone geofence");
    // alerts() adds an entry for an unlisted owner, so alert 5 reads "Owned by Alert 5" until its
    // name is known.
    return QStringLiteral("Owned by ") + labelIn(alerts(), *m_notificationId);
}

QString MapGeofenceEditor::clientLine() const
{
    return m_clientId ? labelIn(clients(), *m_clientId) : QString();
}

bool MapGeofenceEditor::busy() const
{
    return m_save.saving() || (m_tools && m_tools->busy());
}

QString MapGeofenceEditor::error() const
{
    return m_tools ? m_tools->errorText() : QString();
}

// Collects the errors of all fields instead of stopping at the first. The change signal is sent
// even on success, so messages from an earlier attempt disappear.
bool MapGeofenceEditor::check()
{
    m_errors.clear();
    if (m_name.trimmed().isEmpty())
        m_errors.insert(QStringLiteral("name"), QStringLiteral("Enter a geofence name."));
    bool whole = false;
    // Surrounding spaces are accepted, but "12.5" and empty text fail the conversion and leave
    // whole false.
    const int radius = m_radius.trimmed().toInt(&whole);
    if (!whole || radius < 1 || radius > maximumRadius)
        m_errors.insert(QStringLiteral("radius"), QStringLiteral("Enter a whole number from 1 to 500,000."));
    const std::optional<double> latitude = numberOfText(m_latitude);
    if (!latitude || std::abs(*latitude) > 90)
        m_errors.insert(QStringLiteral("latitude"), QStringLiteral("Enter a latitude from \u221290 to 90."));
    const Json latitudeText = m_latitude.toStdString();
    const Json longitudeText = m_longitude.toStdString();
    // Latitude and longitude are judged as a pair, since a latitude of 0 passes the range test
    // above; a failure is filed under longitude.
    if (!mapPoint(&latitudeText, &longitudeText))
        m_errors.insert(QStringLiteral("longitude"),
                        QStringLiteral("Enter valid coordinates; 0, 0 is not a usable location."));
    if (clientFieldShown() && !m_clientId)
        m_errors.insert(QStringLiteral("client"), QStringLiteral("Choose the client for this geofence."));
    emit changed();
    return m_errors.isEmpty();
}

// Expects check to have passed: text that does not parse would be sent as 0.
Json MapGeofenceEditor::body() const
{
    Json body = Json::object();
    body["name"] = m_name.trimmed().toStdString();
    body["latitude"] = numberOfText(m_latitude).value_or(0);
    body["longitude"] = numberOfText(m_longitude).value_or(0);
    body["radius"] = m_radius.trimmed().toInt();
    // A new zone sends one owner at most, and the alert goes before the client: with both set,
    // only set_notification_id is sent. An existing zone sends neither.
    if (isNew() && m_notificationId)
        body["set_notification_id"] = m_notificationId->toStdString();
    else if (isNew() && m_clientId)
        body["client_id"] = m_clientId->toStdString();
    return body;
}

void MapGeofenceEditor::save()
{
    // The order of the tests matters: canManage rules out a null service, which the send step uses
    // untested, and check runs last so that errors appear only when a save could start.
    m_save.save(this, {[this] { return canManage() && !busy() && check(); }, [this] { emit changed(); },
                       [this] { return m_tools->saveGeofence(body(), m_zone ? std::optional(m_zone->id) : std::nullopt); },
                       [this] { close(); }});
}

void MapGeofenceEditor::close()
{
    // When the save state refuses to close, the closed signal is withheld.
    if (!m_save.close())
        return;
    emit closed();
}

} // namespace vantorel
