#pragma once

#include "core/json.h"
#include "live_map/client/tagged_tool.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QObject>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// One delivery group as the deliveries sheet lists it.
struct MapSheetDeliveryGroup
{
    QString displayName;
    QColor colour;
    /// Maps of the platform's fields, in stop order.
    QList<Json> stops;
    QList<GeoPoint> routePoints;
};

/// What the customer sites and delivery routes sheets show of the tool service's data, and the
/// camera moves and switches they ask for. The sheets only show data and move the camera.
class MapClientSheetsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen makes the client layers' sheets")
    Q_PROPERTY(QVariantList sites READ sites NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(QString deliveryDay READ deliveryDay NOTIFY changed)
    Q_PROPERTY(QDate deliveryDate READ deliveryDate NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool showSites READ showSites NOTIFY changed)
    Q_PROPERTY(bool showDeliveries READ showDeliveries NOTIFY changed)
    // The delivery day picker: open or not, the month it shows (its first day), its title and
    // whether the months before and after are within its days.
    Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY changed)
    Q_PROPERTY(QDate pickerMonth READ pickerMonth NOTIFY changed)
    Q_PROPERTY(QString pickerTitle READ pickerTitle NOTIFY changed)
    Q_PROPERTY(bool earlierMonth READ earlierMonth NOTIFY changed)
    Q_PROPERTY(bool laterMonth READ laterMonth NOTIFY changed)

public:
    using QObject::QObject;

    void setSites(QList<Json> sites);
    void setDeliveries(QList<MapSheetDeliveryGroup> groups, const QDate& date);
    void setProgress(bool busy, std::optional<QString> error);
    void setSwitches(bool sites, bool deliveries);

    /// [{title, subtitle, tappable}]
    QVariantList sites() const;
    /// [{name, colour, fitEnabled, stops: [{title, subtitle, tappable}]}]
    QVariantList groups() const;
    QString deliveryDay() const;
    QDate deliveryDate() const { return m_date; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool showSites() const { return m_showSites; }
    bool showDeliveries() const { return m_showDeliveries; }
    bool pickerOpen() const { return m_pickerMonth.isValid(); }
    QDate pickerMonth() const { return m_pickerMonth; }
    QString pickerTitle() const;
    bool earlierMonth() const;
    bool laterMonth() const;

    Q_INVOKABLE void fitSite(int index);
    Q_INVOKABLE void fitRoute(int group);
    Q_INVOKABLE void fitStop(int group, int stop);
    Q_INVOKABLE void switchLayer(const QString& layer, bool on);
    /// A day chosen in the picker, kept within the days it offers; the picker closes.
    Q_INVOKABLE void chooseDay(const QDate& day);
    /// The picker opens on the delivery day's month; not while a load runs.
    Q_INVOKABLE void openPicker();
    Q_INVOKABLE void closePicker();
    /// The month before (-1) or after (1), within the picker's days.
    Q_INVOKABLE void showMonth(int offset);
    /// Whether the picker offers the day.
    Q_INVOKABLE bool dayOffered(const QDate& day) const;

signals:
    void changed();
    /// The sheet closes and the camera fits these points.
    void fitRequested(const QList<vantorel::GeoPoint>& points);
    /// "sites" or "deliveries" switched by the person.
    void layerSwitched(const QString& layer, bool on);
    void dayChosen(const QDate& day);

private:
    QList<Json> m_sites;
    QList<MapSheetDeliveryGroup> m_groups;
    QDate m_date;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_showSites = false;
    bool m_showDeliveries = false;
    QDate m_pickerMonth;
};

} // namespace vantorel
