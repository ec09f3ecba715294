#pragma once

#include "core/generation.h"
#include "live_map/tools/map_place_search.h"

#include <QObject>
#include <QVariantList>

#include <memory>

namespace vantorel {

/// The go-to-place sheet's state: the query, the busy flag, the sentence under the button and
/// the matches. Every edit and every submit makes an older search's outcome stale; closing the
/// sheet aborts its request.
class MapPlaceSearchSheet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(QVariantList results READ resultRows NOTIFY changed)

public:
    MapPlaceSearchSheet(std::unique_ptr<MapPlaceSearch> search, QString accessToken, QObject* parent = nullptr);
    ~MapPlaceSearchSheet() override;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    QString submitLabel() const { return m_busy ? QStringLiteral("Searching…") : QStringLiteral("Find place"); }
    const QList<MapPlace>& results() const { return m_results; }
    /// [{label, subtitle, latitude, longitude}]; the subtitle is the point with 5 decimals.
    QVariantList resultRows() const;

    Q_INVOKABLE void submit();
    /// Closes the sheet with the match at `index`.
    Q_INVOKABLE void choose(int index);
    /// Closes the sheet without a place.
    Q_INVOKABLE void close();

signals:
    void changed();
    void placeChosen(const vantorel::MapPlace& place);
    void closed();

private:
    QCoro::Task<> run(QString query, Generation::Token token);
    void finish();

    std::unique_ptr<MapPlaceSearch> m_search;
    QString m_token;
    QString m_query;
    QList<MapPlace> m_results;
    QString m_message;
    bool m_busy = false;
    bool m_closed = false;
    Generation m_generation;
};

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::MapPlace)
