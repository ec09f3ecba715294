#pragma once

#include "live_map/history/history_replay_link.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

namespace vantorel {

class HistoryScreenReplay;
class AssetHistoryScreenState;

/// The history screen's event filters and its investigation row: one chip per kind of event with
/// its count (over the selected trip when there is one), "Clear filters", the caption under them
/// and the "Events" toggle that shows the panel, with the number of matching records.
class HistoryEventControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::HistoryReplayLink* link READ link WRITE setLink NOTIFY changed FINAL)
    /// {name, label, icon, colour, selected}: label carries the count, as "Stops (4)".
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(bool chipsEnabled READ chipsEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool clearShown READ clearShown NOTIFY changed FINAL)
    Q_PROPERTY(QString caption READ caption NOTIFY changed FINAL)
    /// The "Events" toggle: told by toggleChanged only when it changed, since the link changes
    /// on every replay tick.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY toggleChanged FINAL)
    Q_PROPERTY(QString eventsLabel READ eventsLabel NOTIFY toggleChanged FINAL)
    Q_PROPERTY(bool compareEnabled READ compareEnabled NOTIFY changed FINAL)

public:
    static constexpr auto noFilterCaption = "Counts are recorded messages. Speeding uses recorded Drive speeding events.";

    explicit HistoryEventControls(QObject* parent = nullptr);

    HistoryReplayLink* link() const { return m_link; }
    void setLink(HistoryReplayLink* link);

    QVariantList chips() const;
    bool chipsEnabled() const;
    bool clearShown() const;
    QString caption() const;
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    QString eventsLabel() const;
    bool compareEnabled() const;

    /// A chip turned: the data list shows the matching records and the map fits them.
    Q_INVOKABLE void toggle(const QString& name);
    /// Every filter off; the view and the selection stay.
    Q_INVOKABLE void clearFilters();

signals:
    void changed();
    void toggleChanged();

private:
    HistoryScreenReplay* replay() const;
    AssetHistoryScreenState* screen() const;
    void linkChanged();

    QPointer<HistoryReplayLink> m_link;
    QList<QMetaObject::Connection> m_connections;
    bool m_shown = false;
    QString m_toldLabel = eventsLabel();
};

} // namespace vantorel
