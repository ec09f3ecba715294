#pragma once

#include "live_map/tools/map_editor_save.h"
#include "live_map/tools/map_tool_records.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

class NativeMapTools;

/// An ordered id → label list of a metadata section: "name" of an object entry (else its id),
/// the text of any other value; empty unless `value` is an object.
QList<std::pair<QString, QString>> mapToolChoices(const Json* value);

/// The message of the delete confirmation of a geofence.
QString geofenceDeleteMessage(const MapGeofence& zone);

/// Whether the account may change geofences and alerts; false without tools.
bool canManageGeofences(const NativeMapTools* tools);

/// An editor's title for `thing` ("geofence"): "New …", "Edit …" or read-only "… details".
QString mapToolEditorTitle(const QString& thing, bool isNew, bool canManage);

/// Stores an edited field when the editor takes edits; true when the value changed.
bool takeMapToolEdit(QString& field, const QString& text, bool editable);

/// The one way a geofence or alert editor takes a typed field: stored while the editor takes
/// edits (`editable()`: open, and the tools allow managing geofences), its view told of a change.
template <typename Editor>
void editMapToolField(Editor& editor, QString& field, const QString& text)
{
    if (takeMapToolEdit(field, text, editor.editable()))
        emit editor.changed();
}

/// The "Geofences" list over the tool service: search, refresh, show on map, draw, edit and
/// delete (these three with "geofence_manage" only). It redraws on every change of the tools.
class MapZonesDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    /// `tools` must outlive the dialog; the list loads the geofences when it opens.
    MapZonesDialog(NativeMapTools& tools, std::optional<QString> clientId, QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool canManage() const;
    bool busy() const;
    QString error() const;
    /// The geofences whose name holds the trimmed search text, ignoring case.
    QList<MapGeofence> shown() const;
    bool empty() const { return !busy() && shown().isEmpty(); }
    /// [{id, name, detail, client, linked, editLabel}]
    QVariantList rows() const;
    const std::optional<QString>& clientId() const { return m_clientId; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void showOnMap(const QString& id);
    Q_INVOKABLE void drawNew();
    Q_INVOKABLE void edit(const QString& id);
    /// The confirmation's message for the geofence, empty for an id not listed.
    Q_INVOKABLE QString deleteMessage(const QString& id) const;
    /// After the confirmation: deletes the geofence (the tools reload the list).
    Q_INVOKABLE void confirmDelete(const QString& id);
    Q_INVOKABLE void close();

signals:
    void changed();
    void showOnMapRequested(const vantorel::MapGeofence& zone);
    void drawRequested();
    void editRequested(const vantorel::MapGeofence& zone);
    void closed();

private:
    std::optional<MapGeofence> zone(const QString& id) const;

    QPointer<NativeMapTools> m_tools;
    std::optional<QString> m_clientId;
    QString m_query;
};

/// The geofence editor: a new circle (no zone) or an existing one. Fields are checked on save;
/// an existing geofence sends its name, centre and radius only.
class MapGeofenceEditor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString latitude READ latitude WRITE setLatitude NOTIFY changed)
    Q_PROPERTY(QString longitude READ longitude WRITE setLongitude NOTIFY changed)
    Q_PROPERTY(QString radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString radiusError READ radiusError NOTIFY changed)
    Q_PROPERTY(QString latitudeError READ latitudeError NOTIFY changed)
    Q_PROPERTY(QString longitudeError READ longitudeError NOTIFY changed)
    Q_PROPERTY(QString clientError READ clientError NOTIFY changed)
    Q_PROPERTY(QVariantList ownerChoices READ ownerChoices NOTIFY changed)
    Q_PROPERTY(QString owner READ owner WRITE setOwner NOTIFY changed)
    Q_PROPERTY(QVariantList clientChoices READ clientChoices NOTIFY changed)
    Q_PROPERTY(QString client READ client WRITE setClient NOTIFY changed)
    Q_PROPERTY(bool ownerFieldShown READ ownerFieldShown NOTIFY changed)
    Q_PROPERTY(bool clientFieldShown READ clientFieldShown NOTIFY changed)
    Q_PROPERTY(QString ownerLine READ ownerLine NOTIFY changed)
    Q_PROPERTY(QString clientLine READ clientLine NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr int maximumRadius = 500000;

    MapGeofenceEditor(NativeMapTools& tools, GeoPoint centre, std::optional<QString> clientId, double radius,
                      std::optional<MapGeofence> zone, QObject* parent = nullptr);

    QString title() const;
    bool canManage() const;
    /// Open and allowed to manage: the fields take edits.
    bool editable() const { return !m_save.closed() && canManage(); }
    bool isNew() const { return !m_zone.has_value(); }
    QString name() const { return m_name; }
    void setName(const QString& text);
    QString latitude() const { return m_latitude; }
    void setLatitude(const QString& text);
    QString longitude() const { return m_longitude; }
    void setLongitude(const QString& text);
    QString radius() const { return m_radius; }
    void setRadius(const QString& text);
    QString nameError() const { return m_errors.value(QStringLiteral("name")); }
    QString radiusError() const { return m_errors.value(QStringLiteral("radius")); }
    QString latitudeError() const { return m_errors.value(QStringLiteral("latitude")); }
    QString longitudeError() const { return m_errors.value(QStringLiteral("longitude")); }
    QString clientError() const { return m_errors.value(QStringLiteral("client")); }
    /// [{value, label}]: "Standalone geofence" (value ""), then the alerts.
    QVariantList ownerChoices() const;
    QString owner() const { return m_notificationId.value_or(QString()); }
    void setOwner(const QString& id);
    /// [{value, label}] of the metadata's clients.
    QVariantList clientChoices() const;
    QString client() const { return m_clientId.value_or(QString()); }
    void setClient(const QString& id);
    bool ownerFieldShown() const { return isNew() && canManage(); }
    bool clientFieldShown() const { return ownerFieldShown() && !m_notificationId; }
    QString ownerLine() const;
    QString clientLine() const;
    bool saving() const { return m_save.saving(); }
    bool busy() const;
    QString error() const;

    /// The request body the form gives now (without checking it).
    Json body() const;
    /// Checks the form and shows each field's message; true when it may be sent.
    bool check();

    Q_INVOKABLE void save();
    Q_INVOKABLE void close();

signals:
    void changed();
    void closed();

private:
    QList<std::pair<QString, QString>> clients() const;
    QList<std::pair<QString, QString>> alerts() const;

    QPointer<NativeMapTools> m_tools;
    std::optional<MapGeofence> m_zone;
    QString m_name;
    QString m_latitude;
    QString m_longitude;
    QString m_radius;
    std::optional<QString> m_notificationId;
    std::optional<QString> m_clientId;
    QHash<QString, QString> m_errors;
    MapEditorSave m_save;
};

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::MapGeofence)
