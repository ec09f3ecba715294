#pragma once

#include "core/clock.h"
#include "core/generation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/devices/beacon_history.h"
#include "live_map/devices/beacon_observations.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// A tagged asset a receiver has detected, with the receiver's latest sighting of its tag.
struct BeaconDetection
{
    QString assetId;
    QString name;
    ToolReader reader;
};

/// A tag held by the caller and the name of the asset that carries it: read from `asset` when
/// given (only for a detection kept), else `name`.
struct BeaconDetectionSource
{
    const TaggedTool* tag = nullptr;
    const LiveMapAsset* asset = nullptr;
    QString name;
};

/// The latest detection by `receiverId` per tagged asset, newest first, equal times by name;
/// a receiver never lists itself.
QList<BeaconDetection> groupBeaconDetections(const QString& receiverId, const QList<BeaconDetectionSource>& sources);

/// The receiver's detections worked out from the assets the live map holds, skipping assets
/// of another client.
QList<BeaconDetection> detectedBluetoothAssets(const LiveMapAsset& receiver, const QList<LiveMapAsset>& assets);

/// detectedBluetoothAssets() kept until the receiver or the live revision changes; a new
/// revision reads again only the records it replaced.
class DetectedBluetoothAssetsMemo
{
public:
    const QList<BeaconDetection>& detections(const LiveMapAsset& receiver, const QList<LiveMapAsset>& assets,
                                             quint64 revision);

private:
    std::optional<quint64> m_revision;
    QString m_receiverId;
    std::optional<QString> m_receiverClient;
    QList<BeaconDetection> m_detections;
    QList<LiveMapAsset> m_assets;                 // the list last read, shared with its owner
    std::vector<QList<BeaconDetection>> m_sightings; // the receiver's sightings per asset there
};

/// The Bluetooth summary line of a tagged asset.
struct BeaconSummaryLine
{
    QString text;
    std::optional<ToolReader> reader;
    bool stale = true;
    QString rssiText; // " -70 dBm" beside the signal, empty without an RSSI
};

BeaconSummaryLine beaconSummary(const LiveMapAsset& asset, qint64 nowMs);

/// One reader row of the Bluetooth tab.
struct BeaconReaderRow
{
    QString title;
    QString subtitle;
    QString trailing;
    bool stale = true;
    /// What a tap hands to the map; none when the reader has no place (the row cannot be tapped).
    std::optional<BeaconMapSighting> sighting;
};

/// One tag of the Bluetooth tab with its readers and the identity of its history.
struct BeaconTagSection
{
    QString heading; // the tag's name when the asset has several, else empty
    QString toolId;
    QList<BeaconReaderRow> rows; // empty: "No sightings yet"
    /// The history is loaded again whenever this changes: client, tag and first reader's time.
    QString historyIdentity;
};

QList<BeaconTagSection> assetBeaconSections(const LiveMapAsset& asset, const std::optional<QString>& clientId,
                                            qint64 nowMs);

/// One page of the receiver's tags.
struct BeaconPage
{
    QList<TaggedTool> tools;
    std::optional<qint64> nextOffset;
};

/// Reads one page read at `offset`: throws LiveMapFormatError("Invalid Bluetooth page.")
/// when "tools" is not a list, a kept tag fails its reading, or "next_offset" is neither an
/// integer nor absent or does not advance.
BeaconPage readBeaconPage(const Json& reply, qint64 offset);

namespace beacon_text {
inline constexpr QStringView invalidPage = u"Invalid Bluetooth page.";
inline constexpr QStringView noDetections = u"No Bluetooth assets detected yet";
inline constexpr QStringView retry = u"Retry loading detections";
} // namespace beacon_text

/// The receiver panel: the tagged assets a receiver has detected, read every 60 s while the
/// panel is active, the initial detections shown until a read ends. A read stops after 100
/// pages, so a platform that always offers another page cannot keep it loading.
class ReceiverBluetoothAssetsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the details host.")
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool failed READ hasFailed NOTIFY changed)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    Q_PROPERTY(QString controlId READ controlId NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    static constexpr int pageLimit = 100;
    static constexpr int maxPages = 100;
    static constexpr std::chrono::milliseconds refreshInterval{60'000};

    explicit ReceiverBluetoothAssetsState(Clock& clock, QObject* parent = nullptr);
    ~ReceiverBluetoothAssetsState() override;

    /// The host's inputs; a new api, receiver id or receiver client resets the panel.
    void setInputs(const LiveMapAsset& receiver, QList<BeaconDetection> initialDetections, LiveMapApi* api);
    /// Shown or hidden (an inactive tab, the background): each change resets, showing reads.
    void setActive(bool active);
    Q_INVOKABLE void retry();
    /// A tap on the row of `assetId`: opened() with its name and the reader's place.
    Q_INVOKABLE void open(const QString& assetId);

    bool isVisible() const;
    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }
    bool showProgress() const { return m_loading && shown().isEmpty(); }
    bool showEmpty() const { return !m_loading && !m_failed && shown().isEmpty(); }
    QString controlId() const;
    /// [{title: "In range"|"Previously detected", rows: [{assetId, name, subtitle, stale, controlId}]}]
    QVariantList sections() const;
    const QList<BeaconDetection>& shown() const;
    int pagesRead() const { return m_pagesRead; }

signals:
    void changed();
    void opened(const QString& assetId, const QString& name, const QVariant& latitude, const QVariant& longitude);

private:
    void reset();
    void startReading();
    QCoro::Task<> read();

    Clock& m_clock;
    Timer* m_timer = nullptr;
    Generation m_generation;
    std::optional<LiveMapAsset> m_receiver;
    QList<BeaconDetection> m_initial;
    QPointer<LiveMapApi> m_api;
    std::optional<QList<BeaconDetection>> m_detections;
    bool m_active = false;
    bool m_loading = false;
    bool m_failed = false;
    int m_pagesRead = 0;
};

/// The Bluetooth tab of a tagged asset: its tags with their readers, and one history per tag
/// that is made again whenever the tag's identity (client, tag, first reader's time) changes.
class AssetBeaconDetailsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the details host.")
    Q_PROPERTY(QVariantList sections READ sectionList NOTIFY changed)

public:
    /// Makes the history loader of a tag: (client, tag id, asset id).
    using HistoryLoader =
        std::function<BeaconHistoryState::Load(std::optional<QString> clientId, QString toolId, QString assetId)>;

    AssetBeaconDetailsState(Clock& clock, HistoryLoader loader, BeaconHistoryHost host, QObject* parent = nullptr);

    /// The loader of the live map: fetchBeaconHistory() over `api`.
    static HistoryLoader overApi(LiveMapApi* api);

    void setAsset(const LiveMapAsset& asset, std::optional<QString> clientId);
    void setHostState(std::optional<QString> selectedSightingId, bool showAll);
    /// The map service and token the histories look a selected sighting's address up with.
    void setMapAddress(const QUrl& service, const QString& token);
    /// [{heading, toolId, noSightings, rows: [{title, subtitle, trailing, bars, colour, label,
    /// tappable, controlId}], history: BeaconHistoryState}]
    QVariantList sectionList() const;
    BeaconHistoryState* history(const QString& toolId) const;
    Q_INVOKABLE void tapReader(const QString& toolId, int row);

signals:
    void changed();

private:
    Clock& m_clock;
    HistoryLoader m_loader;
    BeaconHistoryHost m_host;
    QUrl m_mapService;
    QString m_mapToken;
    std::optional<LiveMapAsset> m_asset;
    std::optional<QString> m_clientId;
    QList<BeaconTagSection> m_sections;
    QHash<QString, QPair<QString, BeaconHistoryState*>> m_histories; // tool id -> (identity, state)
    std::optional<QString> m_selectedSightingId;
    bool m_showAll = false;
};

} // namespace vantorel
