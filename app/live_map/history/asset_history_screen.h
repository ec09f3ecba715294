#pragma once

#include "core/generation.h"
#include "core/json.h"
#include "desktop/native_tab_requests.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/history/asset_history_layout.h"
#include "live_map/history/history_date_controls.h"
#include "live_map/history/history_message_bar.h"
#include "live_map/history/history_view_work.h"
#include "live_map/history_data/asset_history.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class AppLifecycle;
class Clock;
class HistoryBookmarksStore;
class LiveMapApi;
class PostFrameCallbacks;
struct NativePrestartWorkspaceInputs;
class Timer;

/// What "Compare" may offer besides other windows of the screen's own asset.
struct HistoryComparisonCandidates
{
    QList<LiveMapAsset> assets;
    /// Why no other asset is offered, when the host knows.
    std::optional<QString> note;
};

/// What one history screen shows and reports to, all given by its host (a history tab or the
/// live map). The host's callbacks may be empty.
struct AssetHistoryScreen
{
    /// The platform client of the tab or map; not owned, outlives the screen.
    LiveMapApi* api = nullptr;
    QString assetId;
    QString assetLabel;
    std::optional<QString> clientId;
    /// The asset as the platform sent it: its "location"."record_time" picks the first day, its
    /// "analogue_inputs" name the gauges.
    Json assetData = Json::object();
    std::optional<QDate> initialDay;
    std::optional<QDateTime> initialCursor;
    std::optional<AssetHistoryWindow> initialWindow;
    HistoryPanelType initialPanel = HistoryPanelType::Gauges;
    /// The app's one bookmarks store (not owned), and the account namespace bookmarks go under;
    /// without either the screen keeps no bookmarks.
    HistoryBookmarksStore* bookmarkStore = nullptr;
    std::function<QCoro::Task<std::optional<QString>>()> bookmarkAccount;
    /// The signed-in account's namespace, which keys the account's own documents on this
    /// device (the data list's columns); none, or an empty callback, when the host has none.
    std::function<QCoro::Task<std::optional<QString>>()> documentAccount;
    /// The map token of the host's map bootstrap; without one the screen reads the bootstrap.
    std::optional<QString> mapToken;
    bool darkMap = false;
    bool satellite = false;
    QString mapboxStyle;

    /// The other assets "Compare" may offer; empty: other windows of this asset only. An answer
    /// of none opens no picker; failures are answered, not thrown.
    std::function<QCoro::Task<std::optional<HistoryComparisonCandidates>>()> comparisonCandidates;

    std::function<void()> onSessionExpired;
    /// Fills what a pre-start's answers read through when they open as a page over the screen,
    /// where no workspace tab takes them; none opens no page there.
    std::function<void(const NativePrestartTabRequest&, NativePrestartWorkspaceInputs&)> prestartPage;
    std::function<void(HistoryPanelType)> onPanelChanged;
    std::function<void(const AssetHistoryWindow&)> onWindowChanged;
    std::function<void()> onClose;
};

/// What the screen runs on; pointers are not owned and must outlive the screen.
struct AssetHistoryScreenServices
{
    Clock* clock = nullptr;
    /// None: the app counts as in the foreground.
    AppLifecycle* lifecycle = nullptr;
    /// None: after-frame work runs from the event loop.
    PostFrameCallbacks* frames = nullptr;
    /// The zone that days are chosen in.
    QTimeZone zone = QTimeZone::systemTimeZone();
};

/// The state of one open history: the loaded history of a day or a window, read on the thread
/// pool with its route, then the views' own work over it (`viewWorks`), its analysis sections
/// with the 3-second poll, activity (the tab shown and the app not in the background; a window
/// without the focus keeps it live), sign-in expiry told once, the tile notice and the view
/// chosen. Four generations drop late results: the history load (the views' work with it), the
/// analysis, exports and address lookups; disposal advances all of them.
class AssetHistoryScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(int recordCount READ recordCount NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool tileFailureShown READ tileFailureShown NOTIFY changed)
    Q_PROPERTY(QString tileToken READ tileToken NOTIFY changed)
    Q_PROPERTY(QUrl platformOrigin READ platformOrigin CONSTANT)
    Q_PROPERTY(bool darkMap READ darkMap CONSTANT)
    Q_PROPERTY(bool satellite READ satellite CONSTANT)
    Q_PROPERTY(QString mapboxStyle READ mapboxStyle CONSTANT)
    Q_PROPERTY(bool analysisLoading READ analysisLoading NOTIFY changed)
    Q_PROPERTY(QString analysisError READ analysisErrorText NOTIFY changed)
    Q_PROPERTY(QString speedLimitText READ speedLimitText NOTIFY changed)
    Q_PROPERTY(QString panelName READ panelName NOTIFY changed)
    Q_PROPERTY(bool dataListExpanded READ dataListExpanded NOTIFY changed)
    Q_PROPERTY(bool graphExpanded READ graphExpanded NOTIFY changed)
    Q_PROPERTY(double dataListShare READ dataListShare NOTIFY changed)
    Q_PROPERTY(bool allMarkers READ allMarkers WRITE setAllMarkers NOTIFY changed)
    Q_PROPERTY(bool speedingOnly READ speedingOnly NOTIFY changed)
    Q_PROPERTY(double graphShare READ graphShare NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    /// The chosen view can show the loaded history: nothing it waits for is still worked out
    /// or failed.
    Q_PROPERTY(bool panelReady READ panelReady NOTIFY statusChanged)
    /// A history is loaded and every view's work over it has ended.
    Q_PROPERTY(bool viewsReady READ viewsReady NOTIFY statusChanged)
    /// What is still being worked out for any view, or empty.
    Q_PROPERTY(QString progressText READ progressText NOTIFY statusChanged)
    Q_PROPERTY(vantorel::HistoryViewWorks* viewWorks READ viewWorks CONSTANT)
    Q_PROPERTY(QString historySummary READ historySummary NOTIFY changed)
    Q_PROPERTY(bool panelPermitted READ panelPermitted NOTIFY changed)
    Q_PROPERTY(QVariantMap initialCamera READ initialCamera CONSTANT)
    Q_PROPERTY(QString assetLabel READ assetLabel CONSTANT)
    Q_PROPERTY(bool closable READ closable CONSTANT)
    Q_PROPERTY(vantorel::HistoryDateControls* dateControls READ dateControls CONSTANT)
    Q_PROPERTY(vantorel::HistoryMessageBar* messageBar READ messageBar CONSTANT)

public:
    static constexpr std::chrono::seconds analysisPollInterval{3};

    AssetHistoryScreenState(AssetHistoryScreen screen, AssetHistoryScreenServices services, QObject* parent = nullptr);
    ~AssetHistoryScreenState() override;

    /// Start-up: lifecycle, the first day, tiles, then the history and the context load.
    void start();
    /// Every generation advances, so nothing in flight lands; timers stop. Run by the destructor.
    void dispose();
    bool mounted() const { return m_mounted; }

    const AssetHistoryScreen& screen() const { return m_screen; }
    /// The asset's label, else "Asset " and its id.
    QString assetLabel() const;
    /// Whether the host takes a close ("Close history").
    bool closable() const { return bool(m_screen.onClose); }
    Q_INVOKABLE void close();
    /// The day and range controls of this screen.
    HistoryDateControls* dateControls() const { return m_dateControls; }
    HistoryMessageBar* messageBar() const { return m_messageBar; }
    /// The views' work over each loaded history; the views add theirs.
    HistoryViewWorks* viewWorks() const { return m_viewWorks; }
    /// A short message in place of the one showing; nothing once the screen is gone.
    void historyMessage(const QString& text);
    /// A short message after the one showing.
    void replayUnavailable(const QString& text);
    /// What opens a pre-start's answers: the asset, its label without control characters (at
    /// most 512 units; "Asset #" and the id when nothing is left), the screen's client and the
    /// pre-start. None while the screen is not active; throws WorkspaceFormatException for an id
    /// the request refuses.
    std::optional<NativePrestartTabRequest> prestartRequest(const QString& prestartId) const;

    // ---- loading -------------------------------------------------------------------------
    /// Loads again; with a day, that day's window replaces the window shown.
    Q_INVOKABLE void reload() { load(); }
    void load(std::optional<QDate> day = std::nullopt);
    /// Loads an explicit window; the current day becomes the date of its start.
    void loadWindow(const AssetHistoryWindow& window);
    /// The window shown: the explicit one, else the day's.
    AssetHistoryWindow window() const;
    QDate day() const { return m_day; }
    /// Whether a range window is shown in place of the day's.
    bool hasRangeWindow() const { return m_rangeWindow.has_value(); }
    QDate today() const;
    /// The current time in the zone days are chosen in.
    QDateTime now() const;
    const QTimeZone& zone() const { return m_services.zone; }
    /// The clock the screen's timers run on; the replay's tick runs on it too.
    Clock* clock() const { return m_services.clock; }
    AppLifecycle* lifecycle() const { return m_services.lifecycle; }

    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<AssetHistory>& history() const { return m_history; }
    bool loaded() const { return m_history.has_value(); }
    int recordCount() const { return m_history ? int(m_history->records().size()) : 0; }
    /// The record chosen by the opening cursor or by the user, by its position in the records.
    std::optional<qsizetype> selectedRecord() const { return m_selectedRecord; }
    /// Selects the record at `index` of the records and moves the replay to its time; an index
    /// outside them changes nothing.
    Q_INVOKABLE void selectRecord(qsizetype index);
    Q_INVOKABLE void clearSelection();
    /// The replay's start: the selected record's time, else the history's first.
    std::optional<HistoryTimeUs> replayTime() const { return m_replayTime; }
    /// "Loading location history…", then "Reading 12.5 MB of location history…" once the reply is
    /// in, the failure, "No location history for this day." (the data list's; the other views
    /// say so themselves), the permissions notice, what the chosen view still waits for ("Working
    /// out the usage graph…") or the sentence of its failed work; empty once it shows.
    QString statusText() const;
    bool panelReady() const;
    bool viewsReady() const;
    QString progressText() const;
    /// Whether the view of that name is ready as panelReady() tells for the chosen one; false
    /// for an unknown name.
    Q_INVOKABLE bool viewReady(const QString& panelName) const;
    /// "3 trips · 52 locations": the trips section's count once ready, else the history's own
    /// trips; "Location history" before a history.
    QString historySummary() const;
    /// False for a report view the context's capabilities turn off; anything but false permits it.
    bool panelPermitted() const;
    /// Where the map opens: the asset's position at zoom 12, else the whole continent at zoom 4
    /// ("latitude", "longitude", "zoom").
    QVariantMap initialCamera() const;

    // ---- views and analysis ----------------------------------------------------------------
    HistoryPanelType panel() const { return m_panel; }
    QString panelName() const { return historyPanelName(m_panel); }
    Q_INVOKABLE void selectPanelNamed(const QString& name);
    void selectPanel(HistoryPanelType panel);
    /// A route record tapped on the map: the data point view shows it, out of the data list's
    /// full width, with no other view's resets (its address lookups dropped).
    void showTappedRecord();
    /// The data list over the whole width, the map hidden behind it; choosing any other view
    /// leaves it, and a reload keeps it.
    bool dataListExpanded() const { return m_dataListExpanded; }
    /// Takes the keyboard focus from whatever holds it (`focusReleaseRequested`), then flips the
    /// data list's full width.
    Q_INVOKABLE void toggleDataListExpanded();
    /// The usage graph over the whole body, the map hidden behind it; choosing any other view
    /// or replaying a range leaves it, and a reload keeps it.
    bool graphExpanded() const { return m_graphExpanded; }
    /// Pauses the replay (`replayPauseRequested`), then flips the graph's full screen.
    Q_INVOKABLE void toggleGraphExpanded();
    /// Leaves the graph's full screen without pausing the replay.
    Q_INVOKABLE void collapseGraph();
    /// The app bar's collapse button: the data list's full width first, else the graph's.
    Q_INVOKABLE void collapseFullScreen();
    /// The data list's share of its split with the map, as last set; each layout holds it within
    /// the limits of its own width, and nothing narrower rewrites it.
    double dataListShare() const { return m_dataListShare; }
    /// The share the divider asks for, already within the split's limits.
    Q_INVOKABLE void setDataListShare(double share);
    /// The map draws every located record as a point, not only the key points; a reload keeps it.
    bool allMarkers() const { return m_allMarkers; }
    Q_INVOKABLE void setAllMarkers(bool on);
    /// The speeding-only switch as set; the map and the report take it only while the speeding
    /// overlay has a stretch. Every load, another view and an applied limit turn it off.
    bool speedingOnly() const { return m_speedingOnly; }
    void setSpeedingOnly(bool on);
    /// The graph dock's share as it reports it; kept for the screen's life, never saved.
    double graphShare() const { return m_graphShare; }
    Q_INVOKABLE void setGraphShare(double share);
    /// A back action: true when the screen may go; otherwise it leaves the graph's full screen,
    /// else the data list's full width.
    Q_INVOKABLE bool takeBackAction();
    /// The analysis section a view reads: "trips", "speeding", "driver_behaviour" or none.
    static std::optional<QString> sectionOf(HistoryPanelType panel);
    /// Merged analysis sections by name.
    const Json& analysis() const { return m_analysis; }
    bool analysisLoading() const { return m_analysisLoading; }
    QString analysisErrorText() const { return m_analysisError.value_or(QString()); }
    bool pendingAnalysis() const;
    bool pollArmed() const;
    /// Asks for the section of the view shown; the poll, a retry and a new limit call it too.
    Q_INVOKABLE void loadAnalysis();
    const std::optional<Json>& context() const { return m_context; }
    std::optional<double> defaultLimitKmh() const { return m_defaultLimitKmh; }
    QString speedLimitText() const { return m_speedLimitText; }
    /// The user typed in the speed limit field: the platform's default no longer replaces it.
    Q_INVOKABLE void editSpeedLimit(const QString& text);
    /// Applies the field's limit to the speeding view; false, with a message and nothing else
    /// changed, unless it is a whole number from 1 to 300.
    Q_INVOKABLE bool applySpeedLimit();

    // ---- activity, sign-in and tiles -------------------------------------------------------
    bool active() const { return m_active; }
    /// Whether the tab is the one shown.
    Q_INVOKABLE void setTickerEnabled(bool enabled);
    bool sessionExpired() const { return m_sessionExpired; }
    /// The tile client's failure callback: one notice after the frame.
    Q_INVOKABLE void reportTileFailure();
    /// The map token the basemap's tiles are asked with: the host's or the bootstrap's, and only
    /// of the public form; empty until it is known and when there is none (no tiles are asked).
    QString tileToken() const { return m_tileToken; }
    /// The origin the tiles' Referer names.
    QUrl platformOrigin() const;
    bool darkMap() const { return m_screen.darkMap; }
    bool satellite() const { return m_screen.satellite; }
    QString mapboxStyle() const { return m_screen.mapboxStyle; }
    bool tileFailureShown() const { return m_tileFailureShown; }
    /// An expired sign-in: the host is told once for the life of this state.
    void reportAuthExpired();

    /// An export starts: the flag is set and earlier exports stop being current.
    Generation::Token beginExport();
    /// The export of `token` ended; the flag clears only while it is still current.
    void finishExport(const Generation::Token& token);
    bool exporting() const { return m_exporting; }

    quint64 loadGeneration() const { return m_loadGeneration.value(); }
    quint64 analysisGeneration() const { return m_analysisGeneration.value(); }
    quint64 exportGeneration() const { return m_exportGeneration.value(); }
    quint64 locationGeneration() const { return m_locationGeneration.value(); }

signals:
    void changed();
    /// The status texts and readiness changed (with every `changed`, and as the views' work ends).
    void statusChanged();
    /// The selected record changed by `selectRecord` or `clearSelection`. `changed` is not told
    /// for it (none of the screen's own properties follow the selection), so a replay tick
    /// reaches only those that show the selection.
    void selectionChanged();
    /// Fit the map to the history (after the frame that shows it).
    void fitRequested();
    /// The replay pauses: the graph is about to fill the screen or give it back.
    void replayPauseRequested();
    /// The view takes the keyboard focus away from whatever holds it: the data list is about to
    /// fill the width or give it back.
    void focusReleaseRequested();
    /// A new limit was applied: the speeding stretch in focus belongs to the report it replaces.
    void speedLimitApplied();

private:
    QCoro::Task<> fetchHistory(Generation::Token token, AssetHistoryWindow window);
    QCoro::Task<> fetchAnalysis(Generation::Token token, QString section, std::optional<double> limit);
    QCoro::Task<> fetchContext();
    QCoro::Task<> fetchMapToken();
    void useMapToken(const QString& token);
    void historyArrived(AssetHistory history, const AssetHistoryWindow& window);
    void onLifecycleChanged();
    void syncActivity();
    void clearReportLocations();
    void afterFrame(std::function<void()> callback);
    void cancelPoll();

    AssetHistoryScreen m_screen;
    AssetHistoryScreenServices m_services;
    HistoryDateControls* m_dateControls = nullptr;
    HistoryMessageBar* m_messageBar = nullptr;
    HistoryViewWorks* m_viewWorks = nullptr;
    bool m_mounted = false;
    bool m_started = false;

    QDate m_day;
    std::optional<AssetHistoryWindow> m_rangeWindow;
    std::optional<QDateTime> m_pendingCursor;
    bool m_loading = true;
    /// The reply's size while the pool reads it.
    std::optional<qsizetype> m_replyBytes;
    std::optional<QString> m_error;
    std::optional<AssetHistory> m_history;
    std::optional<qsizetype> m_selectedRecord;
    std::optional<HistoryTimeUs> m_replayTime;
    Generation m_loadGeneration;
    Generation m_analysisGeneration;
    Generation m_exportGeneration;
    Generation m_locationGeneration;
    bool m_exporting = false;
    bool m_sessionExpired = false;
    bool m_tileFailureShown = false;
    QString m_tileToken;

    HistoryPanelType m_panel = HistoryPanelType::Gauges;
    bool m_dataListExpanded = false;
    bool m_graphExpanded = false;
    double m_dataListShare = history_layout::defaultDataListShare;
    bool m_allMarkers = false;
    bool m_speedingOnly = false;
    double m_graphShare = history_layout::defaultGraphShare;
    std::optional<Json> m_context;
    Json m_analysis = Json::object();
    std::optional<QString> m_analysisError;
    bool m_analysisLoading = false;
    Timer* m_analysisPoll = nullptr;
    bool m_analysisResumePending = false;
    std::optional<double> m_defaultLimitKmh;
    bool m_speedLimitEdited = false;
    QString m_speedLimitText;
    bool m_tickerEnabled = false;
    bool m_appResumed = true;
    bool m_active = false;
};

} // namespace vantorel
