/*
 * Holds the sites, delivery groups, load progress, switches and picker month behind the two
 * sheets, and turns taps into signals. The setters replace data and emit one shared `changed`,
 * after which the row lists are rebuilt from the stored JSON on each read. Taps come back as
 * indexes into those lists and are checked against the current data before a camera fit is
 * requested. The picker has no flag of its own: a valid `m_pickerMonth`, kept on the first of a
 * month, means it is open.
 */
#include "live_map/controls/map_client_sheets_state.h"

#include "live_map/controls/map_client_layers.h"
#include "live_map/controls/map_client_sheets.h"

#include <QLocale>

namespace vantorel {

namespace {

// The point itself is left out; the fit methods work it out again from the stored JSON.
QVariantMap rowOf(const MapSheetRow& row)
{
    return {{"title", row.title}, {"subtitle", row.subtitle}, {"tappable", row.point.has_value()}};
}

} // namespace

void MapClientSheetsState::setSites(QList<Json> sites)
{
    m_sites = std::move(sites);
    emit changed();
}

void MapClientSheetsState::setDeliveries(QList<MapSheetDeliveryGroup> groups, const QDate& date)
{
    m_groups = std::move(groups);
    m_date = date;
    emit changed();
}

void MapClientSheetsState::setProgress(bool busy, std::optional<QString> error)
{
    m_busy = busy;
    m_error = std::move(error);
    emit changed();
}

void MapClientSheetsState::setSwitches(bool sites, bool deliveries)
{
    m_showSites = sites;
    m_showDeliveries = deliveries;
    emit changed();
}

QVariantList MapClientSheetsState::sites() const
{
    QVariantList out;
    for (const Json& site : m_sites)
        out.append(rowOf(mapSiteRow(site)));
    return out;
}

QVariantList MapClientSheetsState::groups() const
{
    QVariantList out;
    for (const MapSheetDeliveryGroup& group : m_groups) {
        QVariantList stops;
        for (const Json& stop : group.stops)
            stops.append(rowOf(mapDeliveryStopRow(stop)));
        // `fitEnabled` is the same test `fitRoute` makes, so the two must change together.
        out.append(QVariantMap{{"name", group.displayName},
                               {"colour", group.colour},
                               {"fitEnabled", !group.routePoints.isEmpty()},
                               {"stops", stops}});
    }
    return out;
}

QString MapClientSheetsState::deliveryDay() const
{
    return m_date.isValid() ? mapDeliveryDay(m_date) : QString();
}

void MapClientSheetsState::fitSite(int index)
{
    // The index may come from a list shown before the data was replaced.
    if (index < 0 || index >= m_sites.size())
        return;
    if (const std::optional<GeoPoint> point = mapSiteRow(m_sites.at(index)).point)
        emit fitRequested({*point});
}

void MapClientSheetsState::fitRoute(int group)
{
    if (group >= 0 && group < m_groups.size() && !m_groups.at(group).routePoints.isEmpty())
        emit fitRequested(m_groups.at(group).routePoints);
}

void MapClientSheetsState::fitStop(int group, int stop)
{
    if (group < 0 || group >= m_groups.size() || stop < 0 || stop >= m_groups.at(group).stops.size())
        return;
    if (const std::optional<GeoPoint> point = mapDeliveryStopRow(m_groups.at(group).stops.at(stop)).point)
        emit fitRequested({*point});
}

void MapClientSheetsState::switchLayer(const QString& layer, bool on)
{
    if (layer == QLatin1String("sites") || layer == QLatin1String("deliveries"))
        emit layerSwitched(layer, on);
}

void MapClientSheetsState::chooseDay(const QDate& day)
{
    if (m_busy || !day.isValid())
        return;
    // The picker closes before `dayChosen` goes out, so its receivers already find it closed.
    if (m_pickerMonth.isValid()) {
        m_pickerMonth = {};
        emit changed();
    }
    emit dayChosen(std::clamp(day, mapDeliveryFirstDay, mapDeliveryLastDay));
}

namespace {

QDate monthOf(const QDate& day)
{
    return {day.year(), day.month(), 1};
}

} // namespace

void MapClientSheetsState::openPicker()
{
    if (m_busy || !m_date.isValid())
        return;
    // Clamping comes first so the picker opens on a month with a day to offer: 10 May 2019 opens
    // January 2020.
    m_pickerMonth = monthOf(std::clamp(m_date, mapDeliveryFirstDay, mapDeliveryLastDay));
    emit changed();
}

void MapClientSheetsState::closePicker()
{
    if (!m_pickerMonth.isValid())
        return;
    m_pickerMonth = {};
    emit changed();
}

void MapClientSheetsState::showMonth(int offset)
{
    if (!m_pickerMonth.isValid())
        return;
    // Any offset is taken if the month it reaches is in range. The last day is 1 January 2100, so
    // that January can be shown though only its first day is offered.
    const QDate month = m_pickerMonth.addMonths(offset);
    if (month < monthOf(mapDeliveryFirstDay) || month > monthOf(mapDeliveryLastDay))
        return;
    m_pickerMonth = month;
    emit changed();
}

QString MapClientSheetsState::pickerTitle() const
{
    // The C locale gives English month names whatever the system language.
    return m_pickerMonth.isValid() ? QLocale::c().toString(m_pickerMonth, QStringLiteral("MMMM yyyy")) : QString();
}

bool MapClientSheetsState::earlierMonth() const
{
    return m_pickerMonth.isValid() && m_pickerMonth > monthOf(mapDeliveryFirstDay);
}

bool MapClientSheetsState::laterMonth() const
{
    return m_pickerMonth.isValid() && m_pickerMonth < monthOf(mapDeliveryLastDay);
}

bool MapClientSheetsState::dayOffered(const QDate& day) const
{
    return day.isValid() && day >= mapDeliveryFirstDay && day <= mapDeliveryLastDay;
}

} // namespace vantorel
