#pragma once

#include "live_map/history/history_trip_address_lookups.h"
#include "live_map/history/history_trips_stops_report.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vantorel {

/// The trips-and-stops view's state: the report's rows under the totals and the switches, by
/// local day, as a table when wide and as cards when narrow. The history screen owns the
/// switches, the unit, the looked-up addresses and the lookups; this only reports choices and
/// asks for the addresses of rows that are on screen, once per row and place.
class HistoryTripsStopsPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history screen")
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    /// The platform's size of 14-point text divided by 14.
    Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    /// {label, value} of the four totals.
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)
    Q_PROPERTY(bool stopsOnly READ stopsOnly NOTIFY changed)
    Q_PROPERTY(bool useKilometres READ useKilometres NOTIFY changed)
    /// The list after the controls: {type "headers" | "day" | "row", key, …}.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    /// The message of an empty list, else empty.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    struct Callbacks
    {
        std::function<void(bool)> stopsOnlyChanged;
        std::function<void(bool)> unitsChanged;
        std::function<void(const HistoryTripsStopsRow&)> selectRow;
        std::function<void(const AssetActivityLocation&)> resolveLocation;
    };

    explicit HistoryTripsStopsPanelState(QObject* parent = nullptr);

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setReport(std::shared_ptr<const HistoryTripsStopsReport> report);
    void setStopsOnly(bool stopsOnly);
    void setUseKilometres(bool useKilometres);
    void setResolvedAddresses(QHash<QString, QString> addresses);
    /// Turning lookups off or on, or a new generation, lets rows ask again.
    void setLookups(bool resolveLocations, int generation);
    void setZone(const QTimeZone& zone);

    qreal availableWidth() const { return m_width; }
    void setAvailableWidth(qreal width);
    qreal textScale() const { return m_textScale; }
    void setTextScale(qreal scale);
    bool wide() const;
    QVariantList stats() const;
    bool stopsOnly() const { return m_stopsOnly; }
    bool useKilometres() const { return m_useKilometres; }
    QVariantList items() const;
    QString emptyText() const;

    Q_INVOKABLE void toggleStopsOnly();
    Q_INVOKABLE void chooseUnits(bool kilometres);
    /// `row` is the row's position in the shown rows.
    Q_INVOKABLE void selectRow(int row);
    Q_INVOKABLE void toggleExpanded(int row);
    /// The row is on screen: ask for the addresses it lacks (cards only once expanded).
    Q_INVOKABLE void rowShown(int row);

    /// "1h 02m 05s".
    static QString duration(HistoryTimeUs duration);

signals:
    void changed();
    void layoutChanged();

private:
    struct RowKey
    {
        HistoryTripsStopsKind kind;
        HistoryTimeUs start;
        HistoryTimeUs end;
        int position;
        bool operator==(const RowKey&) const = default;
        friend size_t qHash(const RowKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, int(key.kind), key.start, key.end, key.position);
        }
    };

    RowKey keyOf(int row) const;
    QVariantMap rowItem(int row) const;
    QString locationsText(const HistoryTripsStopsRow& row) const;
    bool selectable(const HistoryTripsStopsRow& row) const;
    void rebuildRows();

    Callbacks m_callbacks;
    std::shared_ptr<const HistoryTripsStopsReport> m_report;
    QList<HistoryTripsStopsRow> m_rows;
    bool m_stopsOnly = false;
    bool m_useKilometres = true;
    QHash<QString, QString> m_addresses;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    qreal m_width = 0;
    qreal m_textScale = 1;
    HistoryTripAddressRequests<RowKey> m_requests;
    QSet<RowKey> m_expanded;
};

} // namespace vantorel
