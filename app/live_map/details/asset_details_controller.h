#pragma once

#include "core/generation.h"
#include "live_map/activity/asset_address.h"
#include "live_map/activity/native_asset_activity_panel.h"
#include "live_map/activity/native_asset_insights_panel.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/devices/asset_tracker_details.h"
#include "live_map/devices/beacon_enrollment.h"
#include "live_map/devices/beacon_tools.h"
#include "live_map/devices/dashcam_panel.h"
#include "live_map/details/asset_details_header.h"
#include "live_map/details/immobilisation_sheet.h"
#include "live_map/details/native_asset_tab_set.h"
#include "live_map/details/recent_movement_menu.h"
#include "navigation/route.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQmlEngine;

namespace vantorel {

class Clock;
class LiveGaugesPanelState;
class LiveMapApi;
class AssetShareSheetState;
class AssetPanelsHost;
class NativeCameraSupport;
class NativeTabScopeItem;
class Timer;
class UrlLauncher;

/// What the asset details work with; pointers are not owned.
struct AssetDetailsServices
{
    /// Where the details are shown: the selection they follow and what their actions ask of.
    AssetPanelsHost* host = nullptr;
    /// Makes the immobilisation client of an asset's map client; none offers no immobilisation.
    std::function<std::shared_ptr<ImmobilisationBackend>(std::optional<QString> clientId)> immobilisation;
    /// None: the desktop's.
    UrlLauncher* launcher = nullptr;
    Clock* clock = nullptr;
    /// The tab's platform client; none shows no live gauges and asks nobody for cameras.
    LiveMapApi* api = nullptr;
    /// Opens an asset this map does not hold on a map of its own: asset id, client id, label.
    /// None: such an asset is not opened.
    std::function<void(const QString&, const QString&, const QString&)> openOnMap;
    /// The map service of the address lookups; none: its setting.
    std::optional<QUrl> mapService;
};

/// The details of a host's selected asset: the header with its actions, the recent movement
/// menu, the inspector's tabs and pages, the immobilisation check of the selected asset and its
/// sheet. Everything it decides it reads from its host when that changes; what an action does
/// goes back through the host.
class AssetDetailsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// A live map tab's workspace; setting it takes the host and the tab's platform client from it.
    Q_PROPERTY(QObject* workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    /// The item the details are drawn in: the tab's scopes are found from it, sheets open over it.
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY layoutChanged)
    Q_PROPERTY(QString assetId READ assetId NOTIFY identityChanged)
    Q_PROPERTY(QString title READ title NOTIFY identityChanged)
    Q_PROPERTY(QString clientLine READ clientLine NOTIFY identityChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColour READ statusColour NOTIFY statusChanged)
    Q_PROPERTY(bool bluetoothOnly READ bluetoothOnly NOTIFY identityChanged)
    /// [{id, key, tooltip, icon, enabled, selected}]
    Q_PROPERTY(QVariantList actions READ actionsForView NOTIFY actionsChanged)
    Q_PROPERTY(double extent READ extent NOTIFY layoutChanged)
    Q_PROPERTY(bool usesSidebar READ usesSidebar NOTIFY layoutChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    /// Both made afresh for another asset or client.
    Q_PROPERTY(vantorel::RecentMovementMenuState* movement READ movement NOTIFY assetChanged)
    Q_PROPERTY(vantorel::NativeAssetInspectorState* inspector READ inspector NOTIFY assetChanged)
    Q_PROPERTY(vantorel::ImmobilisationController* sheet READ sheet NOTIFY sheetChanged)
    // The overview and Bluetooth pages.
    Q_PROPERTY(QString assetName READ assetName NOTIFY identityChanged)
    Q_PROPERTY(QString locationLine READ locationLine NOTIFY locationChanged)
    /// The looked-up address line, while the record has no address of its own and the map's
    /// bootstrap is ready; else null and locationLine is the line.
    Q_PROPERTY(vantorel::AssetAddressState* addressLine READ addressLine NOTIFY locationChanged)
    /// The photo's address as the platform sent it, and the platform origin it resolves against.
    Q_PROPERTY(QString photoAddress READ photoAddress NOTIFY photoChanged)
    Q_PROPERTY(QUrl photoBase READ photoBase NOTIFY photoChanged)
    /// [{id, name}] of the Bluetooth tags the asset carries or reports.
    Q_PROPERTY(QVariantList beacons READ beacons NOTIFY beaconsChanged)
    /// The Bluetooth page's tags with their readers and histories; null for an asset without tags.
    Q_PROPERTY(vantorel::AssetBeaconDetailsState* beaconDetails READ beaconDetails NOTIFY beaconDetailsChanged)
    /// The tagged assets a Bluetooth capable asset has detected; null for any other asset.
    Q_PROPERTY(vantorel::ReceiverBluetoothAssetsState* receiver READ receiver NOTIFY receiverChanged)
    /// The unregistered tags a Bluetooth capable asset has heard, while the host is live;
    /// null otherwise.
    Q_PROPERTY(vantorel::BeaconDiscoveriesState* discoveries READ discoveries NOTIFY discoveriesChanged)
    Q_PROPERTY(bool immobilisationOffered READ immobilisationOffered NOTIFY immobilisationOfferedChanged)
    /// The live gauges of the selected asset (3 columns, switches off), or null without a client.
    Q_PROPERTY(QObject* gauges READ gaugesObject NOTIFY gaugesChanged)
    /// The overview's tracker block; null without a platform client.
    Q_PROPERTY(vantorel::AssetTrackerSupport* tracker READ tracker NOTIFY trackerChanged)
    /// The state of the share sheet shown last; closed once that sheet closed.
    Q_PROPERTY(QObject* shareSheet READ shareSheetObject NOTIFY shareSheetChanged)
    /// The Activity, Cameras and Insights pages of the selected asset; null without a platform
    /// client.
    Q_PROPERTY(vantorel::NativeAssetActivityPanelState* activity READ activity NOTIFY assetChanged)
    Q_PROPERTY(vantorel::NativeCamerasPanelState* camerasPanel READ camerasPanel NOTIFY assetChanged)
    Q_PROPERTY(vantorel::NativeAssetInsightsPanelState* insights READ insights NOTIFY assetChanged)
    /// The Bluetooth sightings the map draws: [{id, latitude, longitude}], the highlighted one
    /// and whether all are shown.
    Q_PROPERTY(QVariantList sightings READ sightingsForMap NOTIFY sightingsChanged)
    Q_PROPERTY(QString chosenSightingId READ chosenSightingId NOTIFY sightingsChanged)
    Q_PROPERTY(bool showAllSightings READ showAllSightings NOTIFY sightingsChanged)

public:
    static inline const QString directionsFailure = QStringLiteral("Could not open directions.");
    static constexpr std::chrono::seconds messageDuration{4};

    explicit AssetDetailsController(QObject* parent = nullptr);
    ~AssetDetailsController() override;

    /// Binds to a host; the previous binding is let go.
    void configure(AssetDetailsServices services);

    QObject* workspace() const { return m_workspace; }
    void setWorkspace(QObject* workspace);
    QQuickItem* host() const { return m_host; }
    void setHost(QQuickItem* host);

    bool shown() const { return m_asset.has_value(); }
    QString assetId() const { return m_asset ? m_asset->assetId() : QString(); }
    QString title() const;
    QString clientLine() const;
    QString statusLabel() const;
    QColor statusColour() const;
    bool bluetoothOnly() const { return m_asset && m_asset->bluetoothOnly(); }
    const QList<AssetDetailsAction>& actions() const { return m_actions; }
    QVariantList actionsForView() const;
    double extent() const;
    bool usesSidebar() const;
    QString message() const { return m_message; }
    RecentMovementMenuState* movement() const { return m_movement; }
    NativeAssetInspectorState* inspector() const { return m_inspector; }
    /// The controller of the sheet shown last; disposed once that sheet closed.
    ImmobilisationController* sheet() const { return m_sheet; }
    bool sheetOpen() const { return m_sheet && !m_sheet->isDisposed(); }
    QString assetName() const { return m_asset ? m_asset->name() : QString(); }
    QString locationLine() const;
    AssetAddressState* addressLine() const { return m_addressLine; }
    QString photoAddress() const { return m_asset ? m_asset->imageUrl().value_or(QString()) : QString(); }
    QUrl photoBase() const;
    QVariantList beacons() const;
    AssetBeaconDetailsState* beaconDetails() const { return m_beaconDetails; }
    ReceiverBluetoothAssetsState* receiver() const { return m_receiver; }
    BeaconDiscoveriesState* discoveries() const { return m_discoveries; }
    /// The ticked discovered tags go to the enrolment screen, pushed over the host.
    Q_INVOKABLE void registerDiscoveredTags();
    /// A row of the receiver page: selects the tagged asset when it is on this map under the
    /// same client and fits the map to the receiver's position when known; an asset this map
    /// does not hold opens on a map of its own under the receiver's client.
    void openTaggedAsset(const QString& assetId, const QString& label = QString(),
                         std::optional<GeoPoint> receiverPosition = std::nullopt);
    NativeAssetActivityPanelState* activity() const { return m_activity; }
    NativeCamerasPanelState* camerasPanel() const { return m_camerasPanel; }
    NativeAssetInsightsPanelState* insights() const { return m_insightsPanel; }
    const QList<BeaconMapSighting>& beaconSightings() const { return m_sightings; }
    QVariantList sightingsForMap() const;
    QString chosenSightingId() const { return m_chosenSightingId.value_or(QString()); }
    bool showAllSightings() const { return m_showAllSightings; }
    /// Shows all given sightings on the map and fits them, or hides them.
    void toggleAllBeaconSightings(const QList<BeaconMapSighting>& sightings, bool showAll);
    /// Highlights one sighting and fits the map to it.
    void selectBeaconSighting(const BeaconMapSighting& sighting);
    /// A sighting tapped on the map.
    Q_INVOKABLE void chooseSighting(const QString& id);
    /// Where a capture of the cameras page of asset `assetId` under `clientId` was taken: pins
    /// it on the map and fits it, unless the host moved on to another asset or client.
    void capturePoint(const QString& assetId, const std::optional<QString>& clientId, double latitude,
                      double longitude);
    const std::optional<LiveMapImmobilisation>& immobilisation() const { return m_immobilisation; }
    bool immobilisationOffered() const;
    LiveGaugesPanelState* gauges() const { return m_gauges; }
    /// Whether the selected asset offers Cameras; null without a platform client.
    NativeCameraSupport* cameras() const { return m_cameras; }
    QObject* gaugesObject() const;
    AssetTrackerSupport* tracker() const { return m_tracker; }
    AssetShareSheetState* shareSheet() const;
    QObject* shareSheetObject() const;
    /// A share sheet is open.
    bool sharing() const { return m_shareContext.has_value(); }
    /// The open share sheet still matches the selection, its client and the host's state.
    bool shareContextCurrent() const;

    /// The header's arrangement for a width and the number of actions the view draws: one row,
    /// else the actions wrap under the title. The view passes the count so that its binding
    /// follows the actions, which change after the header is laid out.
    Q_INVOKABLE bool oneRow(double availableWidth, double textScale, int actionCount) const;
    /// A header button by its action id.
    Q_INVOKABLE void trigger(const QString& actionId);
    /// The button under the header: "Trips & stops", or Bluetooth history for a tag.
    Q_INVOKABLE void openHistoryBelowHeader();
    /// The Bluetooth page's history button.
    Q_INVOKABLE void openBluetoothHistory();
    /// Opens the selected asset's history as a tab of the enclosing workspace, else as a page
    /// pushed over the map; false when neither opened.
    bool openHistory(bool bluetoothHistory, HistoryPanelType panel, std::optional<QDateTime> time = std::nullopt);
    /// openHistory() for any asset the map holds (the fleet's asset menu asks through the host).
    bool openHistoryOf(const LiveMapAsset& asset, bool bluetoothHistory, HistoryPanelType panel,
                       std::optional<QDateTime> time = std::nullopt);
    /// The history page pushed over the map, while it is shown; null otherwise.
    Route* historyPage() const { return m_historyPage; }
    /// Opens the answers of one pre-start of the selected asset as a tab of the enclosing
    /// workspace; false when the host is not active or no tab opened. Throws
    /// WorkspaceFormatException ("Invalid pre-start destination.") for an id the request refuses.
    bool openPrestartAnswers(const QString& prestartId);
    /// Opens the immobilisation sheet over the host with these views of `sheet`.
    Q_INVOKABLE void showImmobilisation(QQmlComponent* content, QQmlComponent* actions);
    /// Opens the selected asset's share sheet over the host with `content` over `shareSheet`;
    /// false when one is open already, the host is not active, a sign-in is needed, or the
    /// asset or account cannot be verified.
    Q_INVOKABLE bool showShare(QQmlComponent* content);

    /// The history request for an asset of the map.
    std::optional<NativeHistoryTabRequest> historyRequest(const LiveMapAsset& asset, bool bluetoothHistory,
                                                          HistoryPanelType panel,
                                                          std::optional<QDateTime> time = std::nullopt) const;
    /// Directions to a position; false when the launcher refused (the message then shows).
    bool directionsAt(double latitude, double longitude);

signals:
    /// The details were read again from the host or an answer (and the address line was made
    /// or dropped), whether or not a value changed; the views bind to the groups' signals.
    void changed();
    // Each group's signal comes only when one of its values differs from what it last told.
    /// assetId, title, clientLine, assetName, bluetoothOnly.
    void identityChanged();
    /// statusLabel, statusColour.
    void statusChanged();
    /// shown, extent, usesSidebar.
    void layoutChanged();
    /// locationLine, addressLine.
    void locationChanged();
    /// photoAddress, photoBase.
    void photoChanged();
    void beaconsChanged();
    void immobilisationOfferedChanged();
    /// The header's buttons changed; not on every change, since the view makes them anew on it.
    void actionsChanged();
    /// Another asset or client is shown (or none).
    void assetChanged();
    void workspaceChanged();
    void hostChanged();
    void messageChanged();
    void sheetChanged();
    void gaugesChanged();
    void beaconDetailsChanged();
    void receiverChanged();
    void discoveriesChanged();
    /// Tags were registered: the map reads its data again.
    void refreshRequested();
    void trackerChanged();
    void shareSheetChanged();
    /// The header's immobilisation button: the view opens the sheet through showImmobilisation.
    void immobilisationRequested();
    /// The header's share button: the view opens the sheet through showShare.
    void shareRequested();
    void sightingsChanged();
    /// A labelled point for the map's place pin.
    void placePinned(const QString& label, double latitude, double longitude);

private:
    void followHost();
    void updateCameras();
    /// The activity and camera pages follow the asset and whether their tab is in front.
    void updatePanels();
    void makePanels();
    void clearSightings();
    void updateTracker();
    void updateAddressLine();
    /// The asset with its client set to the one the map pairs it with.
    LiveMapAsset mergedAsset() const;
    void syncShareContext();
    /// Tells the host that the session needs signing in again.
    std::function<void()> signInNeeded();
    /// signInNeeded() for the failures of the tab's reads that say so.
    std::function<void(const LiveMapException&)> failureReporter();
    void endSharing();
    void updateBeaconDetails(bool sameAsset, bool sameRecord);
    /// Also works out whether the asset counts as Bluetooth capable.
    void updateReceiver(bool sameAsset);
    bool receiverActive() const;
    /// Made per platform client, client and asset; reads its first page once its tab is in front.
    void updateDiscoveries(const std::optional<QString>& clientId, bool live);
    void startDiscoveries();
    void watchInspector();
    /// The client the fleet panel names for the asset: its own, else its customer's.
    std::optional<QString> assetClient() const;
    void rebuild();
    /// The grouped properties' values as the views would read them now.
    struct Published
    {
        struct Identity
        {
            QString assetId;
            QString title;
            QString clientLine;
            QString assetName;
            bool bluetoothOnly = false;
            bool operator==(const Identity&) const = default;
        };
        struct Status
        {
            QString label;
            QColor colour;
            bool operator==(const Status&) const = default;
        };
        struct Layout
        {
            bool shown = false;
            double extent = 0;
            bool usesSidebar = false;
            bool operator==(const Layout&) const = default;
        };
        struct Location
        {
            QString line;
            const AssetAddressState* addressLine = nullptr;
            bool operator==(const Location&) const = default;
        };
        struct Photo
        {
            QString address;
            QUrl base;
            bool operator==(const Photo&) const = default;
        };
        Identity identity;
        Status status;
        Layout layout;
        Location location;
        Photo photo;
        QVariantList beacons;
        bool immobilisationOffered = false;
    };
    Published publishedNow() const;
    /// Emits the signal of each group that differs from what was published last.
    void publish();
    bool pushHistoryPage(const NativeHistoryTabRequest& request);
    QCoro::Task<> checkImmobilisation(LiveMapAsset asset);
    void showMessage(const QString& text);
    bool currentAsset(const QString& assetId, const std::optional<QString>& clientId) const;

    AssetDetailsServices m_services;
    /// The host made for a workspace; a host handed to configure() is the caller's.
    QPointer<AssetPanelsHost> m_ownHost;
    QPointer<QObject> m_workspace;
    QPointer<QQuickItem> m_host;
    QList<QPointer<NativeTabScopeItem>> m_scopeItems;
    std::optional<LiveMapAsset> m_asset;
    QList<AssetDetailsAction> m_actions;
    // Children; a replaced one goes after the views let go of it.
    RecentMovementMenuState* m_movement = nullptr;
    NativeAssetInspectorState* m_inspector = nullptr;
    std::optional<LiveMapImmobilisation> m_immobilisation;
    Generation m_immobilisationGeneration;
    QPointer<ImmobilisationController> m_sheet;
    QPointer<Route> m_historyPage;
    QString m_message;
    Timer* m_messageTimer = nullptr;
    std::optional<QString> m_movementKey;
    LiveGaugesPanelState* m_gauges = nullptr;
    NativeCameraSupport* m_cameras = nullptr;
    AssetTrackerSupport* m_tracker = nullptr;
    AssetAddressState* m_addressLine = nullptr;
    QPointer<AssetShareSheetState> m_shareSheet;
    struct ShareContext
    {
        QString assetId;
        std::optional<QString> clientId;
    };
    std::optional<ShareContext> m_shareContext;
    AssetBeaconDetailsState* m_beaconDetails = nullptr;
    ReceiverBluetoothAssetsState* m_receiver = nullptr;
    DetectedBluetoothAssetsMemo m_detected;
    bool m_bluetoothCapable = false;
    // What the receiver page was last given: the record, the fleet's revision and the client.
    struct ReceiverInputs
    {
        LiveMapAsset asset;
        qint64 revision = 0;
        LiveMapApi* api = nullptr;
    };
    std::optional<ReceiverInputs> m_receiverInputs;
    BeaconDiscoveriesState* m_discoveries = nullptr;
    struct DiscoveriesKey
    {
        LiveMapApi* api = nullptr;
        std::optional<QString> clientId;
        QString assetId;
        bool operator==(const DiscoveriesKey&) const = default;
    };
    std::optional<DiscoveriesKey> m_discoveriesKey;
    bool m_discoveriesStarted = false;
    NativeAssetActivityPanelState* m_activity = nullptr;
    NativeCamerasPanelState* m_camerasPanel = nullptr;
    NativeAssetInsightsPanelState* m_insightsPanel = nullptr;
    QList<BeaconMapSighting> m_sightings;
    std::optional<QString> m_chosenSightingId;
    bool m_showAllSightings = false;
    Published m_published;
};

} // namespace vantorel
