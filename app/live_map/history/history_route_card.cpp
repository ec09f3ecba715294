/*
 * Builds the texts of the selected record's card and decides whether the card is up. Each text is
 * worked out afresh from record() when it is read and is empty while there is no record. m_told
 * holds only the last announced snapshot, against which the map's frequent signals are compared.
 */
#include "live_map/history/history_route_card.h"

#include "core/en_au_format.h"
#include "live_map/history_replay/history_event_index.h"

#include <cmath>

namespace vantorel {

HistoryRouteInspector::HistoryRouteInspector(QObject* parent)
    : HistorySelectedRecordView(parent)
{
    // Each emission refreshes the snapshot, whoever sends it, so the lambda in setMapLink need
    // only emit and doesn't store m_told itself.
    connect(this, &HistorySelectedRecordView::changed, this, [this] { m_told = told(); });
}

HistoryRouteInspector::Told HistoryRouteInspector::told() const
{
    return {shown(), timeText(), eventText(), fixText()};
}

void HistoryRouteInspector::setMapLink(HistoryMapLink* link)
{
    if (m_mapLink == link)
        return;
    disconnect(m_inputs);
    m_mapLink = link;
    // The filters and the focused stretch live in the replay, which the map follows.
    if (link)
        // The map tells its inputs more than once a replay tick: the card hears only of a change.
        m_inputs = connect(link, &HistoryMapLink::inputsChanged, this, [this] {
            if (told() != m_told)
                emit changed();
        });
    emit changed();
}

bool HistoryRouteInspector::shown() const
{
    // The record() test comes first because it guards the dereference of selectedRecord(). Without
    // a map, or once the map is destroyed and the QPointer reads null, having a record is enough.
    return record() != nullptr && (!m_mapLink || m_mapLink->recordCardShown(*m_screen->selectedRecord()));
}

QString HistoryRouteInspector::timeText() const
{
    const AssetHistoryRecord* r = record();
    if (!r)
        return QString();
    const QDateTime at = historyDateTime(r->time).toTimeZone(m_screen->zone());
    return enau::mediumDate(at.date()) + QLatin1Char(' ') + enau::time24(at.time(), true);
}

QString HistoryRouteInspector::eventText() const
{
    const AssetHistoryRecord* r = record();
    if (!r)
        return QString();
    // llround takes halves away from zero, so 87.5 reads "88 km/h"; a missing, NaN or infinite
    // speed reads "— km/h".
    const QString speed = r->speed && std::isfinite(*r->speed) ? enau::integer(qint64(std::llround(*r->speed)))
                                                                : QStringLiteral("—");
    return r->eventLabel() + QStringLiteral(" · ") + speed + QStringLiteral(" km/h");
}

QString HistoryRouteInspector::fixText() const
{
    const AssetHistoryRecord* r = record();
    if (!r || historyRecordHasGpsFix(*r))
        return QString();
    return r->hasPosition() ? QStringLiteral("No GPS fix. The recorded coordinates may be retained or estimated.")
                            : QStringLiteral("This record has no GPS position.");
}

void HistoryRouteInspector::showGauges()
{
    if (m_screen)
        m_screen->selectPanel(HistoryPanelType::Gauges);
}

} // namespace vantorel
