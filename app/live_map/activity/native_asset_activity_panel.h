#pragma once

#include "live_map/activity/asset_date_range_picker.h"
#include "live_map/activity/native_asset_activity_api.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/panel_load.h"

#include <QDateTime>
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
} // namespace asset_activity_text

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
    /// [{id, index, day, title, subtitle, times, kind, actionable}] of the chosen kind in feed
    /// order; `index` is the item's place in the feed; `day` is set on the first row of each
    /// day, else empty.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    /// [{name, text, count, selected}]: "all" first, then every kind with items or chosen, in the
    /// kinds' order; counts are of the whole shown feed.
    Q_PROPERTY(QVariantList kindPills READ kindPills NOTIFY changed)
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
    bool isActive() const { return m_load.active(); }

    bool loading() const { return m_load.loading(); }
    QString error() const { return m_pickError.isEmpty() ? m_load.error() : m_pickError; }
    QStringList notices() const { return feedShown() ? m_feed->notices : QStringList(); }
    /// Embedded, only while active with its session confirmed.
    bool feedShown() const { return m_feed && (!m_embedded || (m_load.active() && m_sessionVerified)); }
    const std::optional<NativeAssetActivityFeed>& feed() const { return m_feed; }
    /// From local midnight of the first day to the end of the last.
    const std::optional<AssetHistoryWindow>& window() const { return m_window; }
    QString caption() const;
    QString emptyText() const;
    QVariantList rows() const;
    int presetDays() const { return m_presetDays.value_or(0); }
    QVariantList kindPills() const;
    std::optional<AssetActivityKind> kind() const { return m_kind; }
    /// A kind's name, or "all" for every kind; an unknown name is ignored.
    Q_INVOKABLE void chooseKind(const QString& name);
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
    AssetHistoryWindow recent(int days) const;
    QDate todayDate() const;
    void choose(quint64 generation, const AssetDateRange& range);
    /// While the feed's trip summaries are being prepared, reads them again 3 s after each feed.
    void scheduleTripPoll(quint64 generation);
    QCoro::Task<> pollTrips(quint64 generation);
    void invalidate();
    void load(bool refresh, bool quiet = false);
    QCoro::Task<> resumeEmbedded(quint64 generation, QPointer<LiveMapApi> api);
    QCoro::Task<> run(quint64 generation, PanelInputs inputs, AssetHistoryWindow window, bool quiet);

    Clock& m_clock;
    NativeAssetActivityPanelCallbacks m_callbacks;
    std::optional<PanelInputs> m_inputs;
    std::optional<AssetHistoryWindow> m_window;
    std::optional<int> m_presetDays = 1;
    std::optional<AssetActivityKind> m_kind;
    QString m_pickError;
    AssetDateRangePicker* m_picker;
    Timer* m_tripPoll;
    std::optional<NativeAssetActivityFeed> m_feed;
    bool m_embedded = false;
    /// Embedded: the session the feed was loaded under.
    std::optional<QString> m_session;
    bool m_sessionVerified = true;
    std::unique_ptr<NativeAssetActivityApi> m_api;
    PanelLoad m_load;
};

} // namespace vantorel
