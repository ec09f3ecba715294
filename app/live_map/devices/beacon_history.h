#pragma once

#include "core/clock.h"
#include "live_map/devices/beacon_observations.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class AssetAddressState;

/// What a tag's history hands to its host; a hand-off left empty is not offered.
struct BeaconHistoryHost
{
    std::function<void(GeoPoint)> locate; // required
    std::function<void(const BeaconMapSighting&)> selectSighting;
    std::function<void(const QList<BeaconMapSighting>&, bool showAll)> toggleAll;
    std::function<void(GeoPoint)> directions;
    std::function<void(std::optional<qint64> timeMs)> viewHistory;
};

/// One row of the history: a visit or a single scan.
struct BeaconHistoryRow
{
    QString id;
    QString readerName;
    ToolReader reader; // the visit's latest scan, or the scan
    std::optional<int> rssiDbm;
    int bars = 0;
    QList<ToolReader> scans;
    QString timeText;
    std::optional<BeaconMapSighting> sighting;
};

/// The map sightings of the current mode: visits with a place, newest first, or the placed
/// scans in reply order; numbered from 1.
QList<BeaconMapSighting> beaconMapSightings(const QList<BeaconSightingSession>& visits,
                                            const QList<ToolReader>& history, bool grouped);

/// The recent sightings of one tag: loaded once, grouped into visits or listed scan by scan,
/// and handed to the host's map one at a time or all together.
class BeaconHistoryState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Bluetooth tab.")
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool failed READ hasFailed NOTIFY changed)
    Q_PROPERTY(QString expectedText READ expectedText NOTIFY changed)
    Q_PROPERTY(bool showAllVisible READ showAllVisible NOTIFY changed)
    Q_PROPERTY(bool showAllEnabled READ showAllEnabled NOTIFY changed)
    Q_PROPERTY(QString showAllLabel READ showAllLabel NOTIFY changed)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY changed)
    Q_PROPERTY(bool chipsVisible READ chipsVisible NOTIFY changed)
    Q_PROPERTY(QString visitsChip READ visitsChip NOTIFY changed)
    Q_PROPERTY(QString scansChip READ scansChip NOTIFY changed)
    Q_PROPERTY(bool grouped READ isGrouped NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rowList NOTIFY changed)
    /// The selected sighting's address line, while the map service's token is known.
    Q_PROPERTY(QObject* placeAddress READ placeAddressObject NOTIFY changed)

public:
    using Load = std::function<QCoro::Task<BeaconHistoryRecord>()>;

    BeaconHistoryState(Load load, BeaconHistoryHost host, Clock& clock, QObject* parent = nullptr);
    ~BeaconHistoryState() override;

    /// Starts the load the first time the history is drawn; later calls do nothing.
    Q_INVOKABLE void start();
    /// The host's selection and show-all state.
    void setHostState(std::optional<QString> selectedSightingId, bool showAll);
    void setTimeZone(const QTimeZone& zone) { m_zone = zone; }
    /// The map service and its access token for the selected sighting's address; without a
    /// token the place is its coordinates.
    void setMapAddress(const QUrl& service, const QString& token);
    AssetAddressState* placeAddress() const { return m_placeAddress; }

    bool isLoading() const { return m_started && !m_record && !m_failed; }
    bool hasFailed() const { return m_failed; }
    QString expectedText() const;
    bool showAllVisible() const;
    bool showAllEnabled() const { return !mapSightings().isEmpty(); }
    QString showAllLabel() const;
    QString sectionTitle() const;
    bool chipsVisible() const;
    QString visitsChip() const;
    QString scansChip() const;
    bool isGrouped() const { return m_grouped; }
    QString activeSelectedId() const;

    QList<BeaconHistoryRow> rows() const;
    QList<BeaconMapSighting> mapSightings() const;
    /// Per row: {id, controlId, readerName, scansBadge, timeText, rssiText, qualityText, bars,
    /// stale, number, selected, tappable, place, expanded, expandLabel, scanLines}.
    QVariantList rowList() const;

    Q_INVOKABLE void setGrouped(bool grouped);
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void selectRow(const QString& id);
    Q_INVOKABLE void toggleExpanded(const QString& id);
    Q_INVOKABLE void directions(const QString& id);
    Q_INVOKABLE void viewHistory(const QString& id);

signals:
    void changed();

private:
    QCoro::Task<> run();
    std::optional<BeaconHistoryRow> rowById(const QString& id) const;
    QObject* placeAddressObject() const;
    void syncPlaceAddress();

    Load m_load;
    BeaconHistoryHost m_host;
    Clock& m_clock;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    bool m_started = false;
    bool m_failed = false;
    std::optional<BeaconHistoryRecord> m_record;
    QList<BeaconSightingSession> m_visits;
    bool m_grouped = true;
    std::optional<QString> m_selectedId;
    QSet<QString> m_expanded;
    std::optional<QString> m_hostSelectedId;
    bool m_showAll = false;
    QUrl m_mapService;
    QString m_mapToken;
    AssetAddressState* m_placeAddress = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
