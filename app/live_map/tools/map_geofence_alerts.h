#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/tools/map_editor_save.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vantorel {

class NativeMapTools;

/// The addresses of a recipients text: split at commas, semicolons and line breaks, trimmed,
/// empty parts dropped, each address once in first-seen order.
QStringList mapAlertRecipientEmails(const QString& text);

/// The message of the delete confirmation of an alert.
QString mapAlertDeleteMessage(const Json& alert);

/// A searchable choice of several ids: ids selected before that no choice holds stay listed
/// as "Previously selected #" and the id, so they can be unticked.
class MapMultiPick : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    MapMultiPick(QString title, QStringList selected, QList<std::pair<QString, QString>> choices,
                 QObject* parent = nullptr);

    QString title() const { return m_title; }
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    /// [{id, label, checked}] of the labels holding the trimmed search text, ignoring case.
    QVariantList rows() const;
    const QStringList& working() const { return m_working; }

    Q_INVOKABLE void toggle(const QString& id);
    /// Closes with the selection: the earlier one first, then the ids in the order ticked.
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void applied(const QStringList& ids);
    void closed();

private:
    QString m_title;
    QStringList m_working;
    QList<std::pair<QString, QString>> m_labels;
    QString m_query;
};

/// The "Geofence alerts" list over the tool service.
class MapAlertsDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    /// Loads the alerts, then the geofences, when it opens.
    explicit MapAlertsDialog(NativeMapTools& tools, QObject* parent = nullptr);

    bool canManage() const;
    bool busy() const;
    QString error() const;
    bool empty() const;
    /// [{id, name, zones, recipients, editLabel}]
    QVariantList rows() const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void createNew();
    Q_INVOKABLE void edit(const QString& id);
    Q_INVOKABLE QString deleteMessage(const QString& id) const;
    Q_INVOKABLE void confirmDelete(const QString& id);
    Q_INVOKABLE void close();

signals:
    void changed();
    /// None: a new alert.
    void editRequested(const std::optional<vantorel::Json>& alert);
    void closed();

private:
    QCoro::Task<> load();
    std::optional<Json> alert(const QString& id) const;

    QPointer<NativeMapTools> m_tools;
};

/// The alert editor: name, targets, linked standalone circles and recipients.
class MapAlertEditor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString emails READ emails WRITE setEmails NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString emailsError READ emailsError NOTIFY changed)
    Q_PROPERTY(QVariantList selectionFields READ selectionFields NOTIFY changed)
    Q_PROPERTY(bool recipientsShown READ recipientsShown NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QObject* picker READ picker NOTIFY pickerChanged)

public:
    static const QStringList& targetKinds();

    MapAlertEditor(NativeMapTools& tools, QList<LiveMapAsset> assets, std::optional<Json> alert,
                   QObject* parent = nullptr);
    ~MapAlertEditor() override;

    QString title() const;
    bool canManage() const;
    /// Open and allowed to manage: the fields take edits.
    bool editable() const { return !m_save.closed() && canManage(); }
    QString name() const { return m_name; }
    void setName(const QString& text);
    QString emails() const { return m_emails; }
    void setEmails(const QString& text);
    QString nameError() const { return m_nameError; }
    QString emailsError() const { return m_emailsError; }
    /// [{kind, key, label, summary, enabled}] for the four targets and the linked circles.
    QVariantList selectionFields() const;
    bool recipientsShown() const;
    bool saving() const { return m_save.saving(); }
    bool busy() const;
    QString error() const;
    QObject* picker() const;
    MapMultiPick* pickerState() const { return m_picker.get(); }
    const QStringList& selected(const QString& kind) const;

    /// The choices of a target kind ("clients", …, "assets") or of "zones".
    QList<std::pair<QString, QString>> choices(const QString& kind) const;
    Json body() const;
    bool check();

    /// Opens the picker for a target kind or "zones".
    Q_INVOKABLE void pick(const QString& kind);
    Q_INVOKABLE void chooseRecipients();
    Q_INVOKABLE void save();
    Q_INVOKABLE void close();

signals:
    void changed();
    void pickerChanged();
    void closed();

private:
    bool selectable() const;
    void openPicker(const QString& title, const QStringList& selected, QList<std::pair<QString, QString>> choices,
                    std::function<void(const QStringList&)> apply);

    QPointer<NativeMapTools> m_tools;
    QList<LiveMapAsset> m_assets;
    std::optional<Json> m_alert;
    QString m_name;
    QString m_emails;
    QHash<QString, QStringList> m_targets; // the four kinds and "zones"
    QString m_nameError;
    QString m_emailsError;
    std::unique_ptr<MapMultiPick> m_picker;
    MapEditorSave m_save;
};

} // namespace vantorel

Q_DECLARE_METATYPE(std::optional<vantorel::Json>)
