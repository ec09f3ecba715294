#pragma once

#include "live_map/activity/asset_activity_locations.h"
#include "desktop/native_tab_requests.h"
#include "live_map/history/history_trips_stops_report.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vantorel {

/// What a view's rows have asked for: a row on screen asks for each of its unaddressed places
/// once, until lookups are turned off or on or a new generation comes.
template <typename RowKey>
class HistoryTripAddressRequests
{
public:
    void setLookups(bool active, int generation)
    {
        if (!m_active || !active || generation != m_generation)
            m_asked.clear();
        m_active = active;
        m_generation = generation;
    }
    bool active() const { return m_active; }

    void ask(const RowKey& row, const QList<AssetActivityLocation>& places, const QHash<QString, QString>& known,
             const std::function<void(const AssetActivityLocation&)>& resolve)
    {
        if (!m_active)
            return;
        QSet<QString>& asked = m_asked[row];
        for (const AssetActivityLocation& place : places) {
            if (!place.hasPosition() || !place.address.value_or(QString()).trimmed().isEmpty())
                continue;
            const QString key = historyTripsStopsLocationKey(place);
            if (known.contains(key) || asked.contains(key))
                continue;
            asked.insert(key);
            if (resolve)
                resolve(place);
        }
    }

private:
    bool m_active = false;
    int m_generation = 0;
    QHash<RowKey, QSet<QString>> m_asked;
};

class AssetHistoryScreenState;
class HistoryTripLocationRepository;

/// The address lookups of one history view's trip and stop places: each place once per
/// generation, only while the view is chosen and the screen in the foreground and signed in,
/// through a repository made on the first lookup. A refusal (403) ends this view's lookups only:
/// the trips-and-stops report's for the screen's life, the trips view's while it stays chosen.
/// Another location generation of the screen drops the repository and the addresses.
class HistoryTripAddressLookups : public QObject
{
    Q_OBJECT

public:
    explicit HistoryTripAddressLookups(HistoryPanelType panel, QObject* parent = nullptr);
    ~HistoryTripAddressLookups() override;

    void setScreen(AssetHistoryScreenState* screen);
    /// Follows the screen: another location generation starts the lookups afresh.
    void sync();

    bool active() const;
    bool denied() const { return m_denied; }
    int generation() const { return m_generation; }
    /// Looked-up addresses by `historyTripsStopsLocationKey`.
    const QHash<QString, QString>& addresses() const { return m_addresses; }
    /// Places whose lookup ended without an address.
    const QSet<QString>& unresolved() const { return m_unresolved; }

    /// Drops the repository and the addresses found: the places they answered may have changed.
    void restart();
    /// Looks up a place that has a position and no recorded address, unless known or asked.
    void resolve(const AssetActivityLocation& location);

signals:
    void addressesChanged();
    /// The generation or whether lookups are allowed may have changed.
    void lookupsChanged();

private:
    void clear();
    QCoro::Task<> lookUp(AssetActivityLocation location, QString key, int generation);

    HistoryPanelType m_panel;
    QPointer<AssetHistoryScreenState> m_screen;
    QHash<QString, QString> m_addresses;
    QSet<QString> m_requests;
    QSet<QString> m_unresolved;
    int m_generation = 0;
    quint64 m_screenGeneration = 0;
    bool m_denied = false;
    std::unique_ptr<HistoryTripLocationRepository> m_repository;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
