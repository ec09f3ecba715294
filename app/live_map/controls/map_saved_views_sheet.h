#pragma once

#include "live_map/sync/map_view_preferences.h"
#include "live_map/sync/map_view_preferences_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

namespace vantorel {

/// The sheet of an account's saved map views: saves the map as it is under a name, lists the
/// saved views with a line each, and opens, renames or deletes them. Every read and write goes
/// through the store; the sheet keeps only what it shows.
class MapSavedViewsSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by showMapSavedViewsSheet")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QVariantList views READ views NOTIFY changed)

public:
    using Apply = std::function<QCoro::Task<>(MapViewPreferences)>;
    static constexpr int maximumNameLength = 100;

    MapSavedViewsSheetState(MapViewPreferencesStore& store, MapViewScope scope, MapViewPreferences current,
                            Apply onApply, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    bool loaded() const { return m_document.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    QString nameError() const { return m_nameError.value_or(QString()); }
    QString name() const { return m_name; }
    /// Typed into the field, cut at the field's limit; a check shown earlier goes.
    void setName(const QString& name);
    /// [{id, name, description}] in the document's order.
    QVariantList views() const;
    const std::optional<MapViewDocument>& document() const { return m_document; }

    /// The name rule of the save and rename forms: the sentence, or none when the name passes.
    static std::optional<QString> validateName(const QString& name);
    /// The saved view's line: provider, imagery, search, statuses and power, as they apply.
    static QString description(const MapViewPreferences& preferences);
    /// The sentence for a failure.
    static QString message(std::exception_ptr error);

    Q_INVOKABLE void load();
    Q_INVOKABLE void save();
    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void rename(const QString& id, const QString& name);
    Q_INVOKABLE void remove(const QString& id);
    /// The sheet closed: work still running finishes in the store and changes nothing here.
    Q_INVOKABLE void close();

    QCoro::Task<> loadTask();
    QCoro::Task<> saveTask();
    QCoro::Task<> openTask(QString id);
    QCoro::Task<> renameTask(QString id, QString name);
    QCoro::Task<> removeTask(QString id);

signals:
    void changed();
    /// A view was applied: the sheet closes.
    void finished();

private:
    QCoro::Task<bool> change(std::function<QCoro::Task<MapViewDocument>()> action);
    std::optional<MapSavedView> viewById(const QString& id) const;

    MapViewPreferencesStore& m_store;
    MapViewScope m_scope;
    MapViewPreferences m_current;
    Apply m_onApply;
    std::optional<MapViewDocument> m_document;
    bool m_busy = true;
    bool m_closed = false;
    std::optional<QString> m_error;
    std::optional<QString> m_nameError;
    QString m_name;
};

} // namespace vantorel
