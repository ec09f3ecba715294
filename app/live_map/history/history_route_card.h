#pragma once

#include "live_map/history/history_screen_view.h"
#include "live_map/history/history_selected_record.h"

#include <QPointer>

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The small card over the history map that describes the selected record: its time, event and
/// speed, and a warning when the record has no GPS fix.
class HistoryRouteInspector : public vantorel::HistorySelectedRecordView
{
    Q_OBJECT
    QML_ELEMENT
    /// The map the card sits on: the card hides while the filters leave its record out, a speeding
    /// stretch is focused or the map draws only the speeding.
    Q_PROPERTY(vantorel::HistoryMapLink* mapLink READ mapLink WRITE setMapLink NOTIFY changed FINAL)
    Q_PROPERTY(bool shown READ shown NOTIFY changed FINAL)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed FINAL)
    Q_PROPERTY(QString eventText READ eventText NOTIFY changed FINAL)
    Q_PROPERTY(QString fixText READ fixText NOTIFY changed FINAL)

public:
    explicit HistoryRouteInspector(QObject* parent = nullptr);

    HistoryMapLink* mapLink() const { return m_mapLink; }
    void setMapLink(HistoryMapLink* link);
    bool shown() const;
    /// Medium date, a blank and HH:mm:ss in the screen's zone.
    QString timeText() const;
    /// The event label, " · ", the whole speed or "—", and " km/h".
    QString eventText() const;
    /// Empty for a record with a fix.
    QString fixText() const;
    Q_INVOKABLE void showGauges();

private:
    struct Told
    {
        bool shown = false;
        QString timeText;
        QString eventText;
        QString fixText;
        bool operator==(const Told&) const = default;
    };
    Told told() const;

    QPointer<HistoryMapLink> m_mapLink;
    QMetaObject::Connection m_inputs;
    Told m_told;
};

} // namespace vantorel
