/*
 * Keeps the state of a place search and publishes it through one change signal. Submitting takes a
 * new generation token, clears the previous outcome and starts a coroutine that writes its result
 * only while that token is current. Editing the query or closing the sheet ends the token before
 * touching the search, so a late reply changes nothing.
 */
#include "live_map/tools/map_place_search_sheet.h"

#include <QVariantMap>

namespace vantorel {

MapPlaceSearchSheet::MapPlaceSearchSheet(std::unique_ptr<MapPlaceSearch> search, QString accessToken,
                                         QObject* parent)
    : QObject(parent)
    , m_search(std::move(search))
    , m_token(std::move(accessToken))
{ }

MapPlaceSearchSheet::~MapPlaceSearchSheet()
{
    // Closed before the dispose, so a search that ends because of it finds its token stale and
    // leaves the members alone.
    m_generation.close();
    m_search->dispose();
}

void MapPlaceSearchSheet::setQuery(const QString& query)
{
    if (m_closed || query == m_query)
        return;
    m_query = query;
    // The token ends before the cancel; otherwise a sentence raised by the cancelled search could
    // appear under the new query.
    m_generation.invalidate();
    m_search->cancel();
    m_results.clear();
    m_message.clear();
    m_busy = false;
    emit changed();
}

QVariantList MapPlaceSearchSheet::resultRows() const
{
    QVariantList rows;
    for (const MapPlace& place : m_results)
        rows.append(QVariantMap{
            {"label", place.label},
            {"subtitle", QString::number(place.point.latitude, 'f', 5) + QStringLiteral(", ")
                             + QString::number(place.point.longitude, 'f', 5)},
            {"latitude", place.point.latitude},
            {"longitude", place.point.longitude}});
    return rows;
}

void MapPlaceSearchSheet::submit()
{
    if (m_closed)
        return;
    const Generation::Token token = m_generation.next();
    m_busy = true;
    m_message.clear();
    m_results.clear();
    emit changed();
    run(m_query, token);
}

QCoro::Task<> MapPlaceSearchSheet::run(QString query, Generation::Token token)
{
    QList<MapPlace> places;
    std::optional<QString> sentence;
    try {
        auto searching = m_search->search(query, m_token);
        places = co_await searching;
    } catch (const MapPlaceSearchError& error) {
        sentence = error.sentence();
    }
    // The sheet was closed, edited or searched again meanwhile.
    if (!token.isCurrent())
        co_return;
    m_busy = false;
    if (sentence) {
        m_message = *sentence;
    } else {
        m_results = std::move(places);
        if (m_results.isEmpty())
            m_message = QStringLiteral("No matching addresses found.");
    }
    emit changed();
}

void MapPlaceSearchSheet::choose(int index)
{
    if (m_closed || index < 0 || index >= m_results.size())
        return;
    const MapPlace place = m_results.at(index);
    // The sheet counts as closed before either signal goes out, so a handler that calls close() or
    // choose() again finds nothing to do and closed() is not emitted twice.
    finish();
    emit placeChosen(place);
    emit closed();
}

void MapPlaceSearchSheet::close()
{
    if (m_closed)
        return;
    finish();
    emit closed();
}

void MapPlaceSearchSheet::finish()
{
    m_closed = true;
    m_generation.invalidate();
    m_search->dispose();
}

} // namespace vantorel
