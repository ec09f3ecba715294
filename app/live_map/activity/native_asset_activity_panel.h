#pragma once

#include "live_map/activity/asset_activity_locations.h"
#include "prestart/ui/asset_date_range_picker.h"
#include "live_map/activity/embedded_panel_session.h"
#include "live_map/activity/native_asset_activity_api.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/panel_load.h"
#include "core/keyed_list_model.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class LiveMapApi;
class Timer;
class LiveMapException;

namespace asset_activity_text {
inline constexpr QStringView loadFailed = u"Could not load asset activity. Please try again.";
inline constexpr QStringView empty = u"No activity in this date range.";
inline constexpr QStringView pickedRangeTooLong = u"Choose a range of up to 31 calendar days.";
inline constexpr QStringView accountUnverified = u"Could not verify your account. Reopen asset activity.";
inline constexpr QStringView addressesFailed = u"Addresses could not load. Please try again.";
inline constexpr QStringView addressLoading = u"Loading address…";
inline constexpr QStringView addressUnavailable = u"Address unavailable";
} // namespace asset_activity_text

/// The colour an item is drawn in (light theme): by kind, a pre-start by its status, where a
/// failure or breach outranks a pass.
QColor assetActivityItemColour(const AssetActivityItem& item);
/// The icon font's name of a kind's icon.
QString assetActivityKindIcon(AssetActivityKind kind);
/// "Nearby service station: " + name + " · " + whole metres (halves away from zero) + " m away".
QString assetActivityStationLine(const AssetActivityStation& station);

/// One row of the activity list as its view reads it: the row's texts and places in `entry`,
/// keyed by the item, so that a resolved address or a new filter changes only the rows it
/// touches and the view keeps the delegates of the rest.
struct AssetActivityRow
{
    Q_GADGET
    Q_PROPERTY(QString rowKey MEMBER rowKey)
    Q_PROPERTY(QVariantMap entry MEMBER entry)

public:
    QString rowKey;
    QVariantMap entry;

    const QString& key() const { return rowKey; }
    bool operator==(const AssetActivityRow&) const = default;
};

using AssetActivityRowModel = KeyedListModel<AssetActivityRow>;

/// What the host hands the activity tab.
struct NativeAssetActivityPanelCallbacks
{
    /// Every LiveMapException that ends a load; optional.
    std::function<void(const LiveMapException&)> onRequestError;
    /// An item's history at its start.
    std::function<void(QDateTime)> onOpenHistory;
    /// A recorded pre-start by its id.
    std::function<void(QString)> onOpenPrestart;
};

/// The activity tab of one asset: the timeline of today, the last 7 days or up to 31 picked
/// calendar days, with trip summaries the platform is still preparing read again every 3 s,
/// loaded when the tab is first shown with the
/// app in the foreground and again by refresh; a tap opens an item's history at its start, or a
/// recorded pre-start. Results of a load that went stale (inputs changed, tab hidden, newer load)
/// are dropped.
class NativeAssetActivityPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the asset inspector.")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QStringList notices READ notices NOTIFY changed)
    Q_PROPERTY(bool feedShown READ feedShown NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    /// [{id, index, day, clock, endClock, title, subtitle, times, kind, icon, colour, status,
    /// preview, prestartTime, actionable, places}] of the chosen kind in feed order; `index` is
    /// the item's place in the feed; `day` is set on the first row of each day, else empty;
    /// `places` ([{label, text, station}]) only while addresses are shown.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    /// The rows as a list model, for a view that keeps its delegates across changes.
    Q_PROPERTY(QAbstractListModel* rowModel READ rowModel CONSTANT)
    /// [{name, text, icon, count, selected}]: "all" first, then every kind with items or chosen,
    /// in the kinds' order; counts are of the whole shown feed.
    Q_PROPERTY(QVariantList kindPills READ kindPills NOTIFY changed)
    Q_PROPERTY(bool showAddresses READ showAddresses NOTIFY changed)
    /// The shown feed's trip summaries are still being prepared.
    Q_PROPERTY(bool tripsPending READ tripsPending NOTIFY changed)
    Q_PROPERTY(QString locationError READ locationError NOTIFY changed)
    /// The map service's credit, while addresses are shown for an item with a position.
    Q_PROPERTY(bool attribution READ attribution NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    /// The compact toolbar's caption: the dates, "Local time" and the chosen kind.
    Q_PROPERTY(QString compactCaption READ compactCaption NOTIFY changed)
    /// "Today", "7 days" or "Dates".
    Q_PROPERTY(QString periodName READ periodName NOTIFY changed)
    /// "Activity filter: " and the chosen kind's label, or "All".
    Q_PROPERTY(QString filterTooltip READ filterTooltip NOTIFY changed)
    /// 1 or 7 for a preset, 0 for a picked range.
    Q_PROPERTY(int presetDays READ presetDays NOTIFY changed)
    Q_PROPERTY(vantorel::AssetDateRangePicker* picker READ picker CONSTANT)

public:
    NativeAssetActivityPanelState(Clock& clock, NativeAssetActivityPanelCallbacks callbacks, QObject* parent = nullptr);
    ~NativeAssetActivityPanelState() override;

    /// Another client, asset, account or asset id forgets what was shown.
    void setInputs(LiveMapApi* api, const LiveMapAsset& asset, std::optional<QString> websiteUserId);
    /// The tab is in front and the app in the foreground; becoming active loads afresh.
    void setActive(bool active);
    /// Hosted by asset control: the session of a load is pinned; a hidden tab keeps its list out
    /// of sight and shows it again only once the session is the same, then reloads it quietly.
    void setEmbedded(bool embedded);
    /// The app left the foreground: an embedded tab drops even a list it keeps out of sight.
    void leaveForeground();
    /// The map service the address lookups go to; its setting when never set.
    void setMapService(QUrl origin) { m_mapService = std::move(origin); }
    bool isActive() const { return m_load.active(); }

    bool loading() const { return m_load.loading(); }
    QString error() const { return m_pickError.isEmpty() ? m_load.error() : m_pickError; }
    QStringList notices() const { return feedShown() ? m_feed->notices : QStringList(); }
    /// Embedded, only while active with its session confirmed.
    bool feedShown() const { return m_feed && m_embedded.shows(m_load.active()); }
    const std::optional<NativeAssetActivityFeed>& feed() const { return m_feed; }
    /// From local midnight of the first day to the end of the last.
    const std::optional<AssetHistoryWindow>& window() const { return m_window; }
    QString caption() const;
    QString emptyText() const;
    QVariantList rows() const;
    QAbstractListModel* rowModel() { return &m_rowModel; }
    int presetDays() const { return m_presetDays.value_or(0); }
    QVariantList kindPills() const;
    std::optional<AssetActivityKind> kind() const { return m_kind; }
    /// A kind's name, or "all" for every kind; an unknown name is ignored.
    Q_INVOKABLE void chooseKind(const QString& name);
    bool showAddresses() const { return m_showAddresses; }
    bool tripsPending() const { return feedShown() && m_feed->tripsPending; }
    QString locationError() const { return m_locationError; }
    bool attribution() const;
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    QString compactCaption() const;
    QString periodName() const;
    QString filterTooltip() const;
    /// "Show addresses": on or off, starting from an empty address cache either way.
    Q_INVOKABLE void toggleAddresses();
    /// "Retry addresses".
    Q_INVOKABLE void retryAddresses();
    /// Address lookups of the shown items that are running or done.
    int addressLookups() const { return int(m_locationStates.size()); }

    /// A follow-up of the trip summaries waits for its 3 s.
    bool tripPollScheduled() const;
    AssetDateRangePicker* picker() const { return m_picker; }

    /// Today (1) or the last 7 calendar days to today; others are ignored.
    Q_INVOKABLE void preset(int days);
    /// Opens the picker on the window; a range of up to 31 calendar days it closes with becomes
    /// the window while nothing newer happened to the tab.
    Q_INVOKABLE void chooseDates();

    /// "Retry activity".
    Q_INVOKABLE void retry() { load(false); }
    /// The refresh button: a preset follows the calendar, a picked range stays.
    Q_INVOKABLE void refresh() { load(true); }
    /// A tap on row `index`: a pre-start with an id opens it, a pre-start without one does
    /// nothing, any other item opens the history at its start.
    Q_INVOKABLE void activate(int index);

    /// "dd/mm/yyyy hh:mm" in local time.
    static QString timestampText(HistoryTimeUs time);
    /// "Today", "Yesterday", else "Tue 4 Mar", against `today` in local time.
    static QString dayLabel(HistoryTimeUs time, QDate today);

signals:
    void changed();

private:
    /// One item's places as they were asked for, and what came back (none while it runs).
    struct LocationState
    {
        QList<AssetActivityLocation> locations;
        std::optional<QList<ResolvedAssetActivityLocation>> resolved;
    };

    AssetHistoryWindow recent(int days) const;
    QString kindLabel() const;
    QVariantList placeRows(const AssetActivityItem& item) const;
    void clearLocations();
    /// Looks up the places of the shown items of the chosen kind that have none asked for yet.
    void syncLocations();
    QCoro::Task<> resolveLocations(AssetActivityItem item, std::shared_ptr<LocationState> state, quint64 generation);
    LiveMapApi::SessionReader sessionReader(QPointer<LiveMapApi> api) const;
    QDate todayDate() const;
    /// While the feed's trip summaries are being prepared, reads them again 3 s after each feed.
    void scheduleTripPoll(quint64 generation);
    QCoro::Task<> pollTrips(quint64 generation);
    /// A read's feed, and its follow-ups.
    void showFeed(NativeAssetActivityFeed feed, quint64 generation);
    void invalidate();
    void load(bool refresh, bool quiet = false);
    QCoro::Task<> run(quint64 generation, PanelInputs inputs, AssetHistoryWindow window, bool quiet);

    Clock& m_clock;
    NativeAssetActivityPanelCallbacks m_callbacks;
    std::optional<PanelInputs> m_inputs;
    std::optional<AssetHistoryWindow> m_window;
    std::optional<int> m_presetDays = 1;
    std::optional<AssetActivityKind> m_kind;
    AssetActivityRowModel m_rowModel;
    QString m_pickError;
    AssetDateRangePicker* m_picker;
    Timer* m_tripPoll;
    std::optional<NativeAssetActivityFeed> m_feed;
    EmbeddedPanelSession m_embedded;
    std::unique_ptr<NativeAssetActivityApi> m_api;
    PanelLoad m_load;
    bool m_compact = false;
    bool m_showAddresses = false;
    std::optional<QUrl> m_mapService;
    /// Bumped whenever the address state is cleared or paused.
    quint64 m_locationGeneration = 0;
    std::unique_ptr<NativeAssetActivityLocationRepository> m_locationRepository;
    QHash<QString, std::shared_ptr<LocationState>> m_locationStates;
    QString m_locationError;
};

} // namespace vantorel
