#pragma once

#include "live_map/history/asset_history_screen.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The record selected on `screen`'s loaded history, or none.
const AssetHistoryRecord* selectedHistoryRecord(const AssetHistoryScreenState* screen);

/// The small card over the history map that describes the selected record: its time, event and
/// speed, and a warning when the record has no GPS fix.
class HistoryRouteInspector : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen WRITE setScreen NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString eventText READ eventText NOTIFY changed)
    Q_PROPERTY(QString fixText READ fixText NOTIFY changed)

public:
    explicit HistoryRouteInspector(QObject* parent = nullptr);

    AssetHistoryScreenState* screen() const { return m_screen; }
    void setScreen(AssetHistoryScreenState* screen);

    bool shown() const { return record() != nullptr; }
    /// Medium date, a blank and HH:mm:ss in the screen's zone.
    QString timeText() const;
    /// The event label, " · ", the whole speed or "—", and " km/h".
    QString eventText() const;
    /// Empty for a record with a fix.
    QString fixText() const;
    Q_INVOKABLE void showGauges();

signals:
    void changed();

private:
    const AssetHistoryRecord* record() const;

    QPointer<AssetHistoryScreenState> m_screen;
    QMetaObject::Connection m_connection;
};

} // namespace vantorel
