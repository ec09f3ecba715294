#pragma once

#include "core/generation.h"
#include "live_map/canvas/map_basemap.h"
#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_view.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_replay/history_comparison_picker_state.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vantorel {

class AppLifecycle;
class Clock;
class LiveMapApi;
class Timer;
class TileProvider;

using ComparisonRecords = std::shared_ptr<const QList<AssetHistoryRecord>>;

/// `time` in `zone` as 5/3/2025 07:04:09: no leading zeros in the date, two digits for the clock.
QString comparisonDateTime(HistoryTimeUs time, const QTimeZone& zone);
/// The last record not after `time` (one at exactly `time` counts), found by halving; none when
/// the list is empty or starts after `time`.
const AssetHistoryRecord* comparisonRecordAtOrBefore(const QList<AssetHistoryRecord>& records, HistoryTimeUs time);
/// The track's lines: a gap of more than 300 s or a record without a position starts a new line,
/// and a line of a single point is dropped.
QList<QList<GeoPoint>> comparisonSegmentsFor(const QList<AssetHistoryRecord>& records);

/// What both comparison maps draw with, handed down by the history screen.
struct HistoryComparisonBasemap
{
    /// The Mapbox access token of the page bootstrap.
    QString token;
    bool darkMap = false;
    bool satellite = false;
    QString mapboxStyle;
    /// The history screen's tile provider, shared by both maps and never disposed by them; none
    /// draws no tiles.
    TileProvider* tileProvider = nullptr;
    /// The tile service.
    QUrl tileOrigin;
};

/// One side's map: the camera set once, the track lines and positions rebuilt only when the
/// records list changes, the marker at the cursor record, the fit and the tile note (which
/// stays once a tile failed).
class HistoryComparisonMapState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the comparison screen for each loaded side.")
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY changed)
    Q_PROPERTY(QString keySuffix READ keySuffix CONSTANT)
    Q_PROPERTY(QColor colour READ colour CONSTANT)
    Q_PROPERTY(bool fitEnabled READ fitEnabled NOTIFY changed)
    Q_PROPERTY(QString fitToolTip READ fitToolTip CONSTANT)
    Q_PROPERTY(bool markerShown READ markerShown NOTIFY changed)
    Q_PROPERTY(double markerLatitude READ markerLatitude NOTIFY changed)
    Q_PROPERTY(double markerLongitude READ markerLongitude NOTIFY changed)
    Q_PROPERTY(QString markerName READ markerName NOTIFY changed)
    Q_PROPERTY(bool tilesFailed READ tilesFailed NOTIFY changed)
    Q_PROPERTY(QString attribution READ attribution CONSTANT)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY changed)

public:
    static constexpr double lineWidth = 4;
    static constexpr double fitPadding = 34;
    static constexpr double fitMaxZoom = 16;

    HistoryComparisonMapState(QString label, QColor colour, HistoryComparisonBasemap basemap,
                              QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);
    ~HistoryComparisonMapState() override;

    MapView* map() const { return m_map; }
    /// The view's map: camera, interactions, background, tiles and the lines go onto it.
    void setMap(MapView* map);
    QString keySuffix() const { return m_label.toLower(); }
    QColor colour() const { return m_colour; }
    bool fitEnabled() const { return !m_positions.isEmpty(); }
    QString fitToolTip() const { return QStringLiteral("Fit ") + keySuffix() + QStringLiteral(" route"); }
    bool markerShown() const { return m_record && m_record->hasPosition(); }
    double markerLatitude() const { return markerShown() ? *m_record->latitude : 0; }
    double markerLongitude() const { return markerShown() ? *m_record->longitude : 0; }
    QString markerName() const;
    bool tilesFailed() const { return m_tilesFailed; }
    QString attribution() const;
    int lineCount() const { return int(m_lines.size()); }

    /// The side's records; the geometry is rebuilt (and the map fitted after the frame) only when
    /// this is another list than before.
    void setRecords(ComparisonRecords records);
    /// The record at the cursor (a pointer into the records), or none.
    void setRecord(const AssetHistoryRecord* record);

    const QList<GeoPoint>& positions() const { return m_positions; }
    const QList<QList<GeoPoint>>& lines() const { return m_lines; }
    /// The tile address template installed on the map; empty when no tiles are asked for.
    const QString& tileTemplate() const { return m_tileTemplate; }
    /// The camera a new map starts with.
    GeoPoint initialCentre() const;
    double initialZoom() const { return m_positions.isEmpty() ? 4 : 12; }

    Q_INVOKABLE void fit();

signals:
    void changed();

private:
    void updateGeometry();
    void drawLines();
    void installTiles();
    void failTiles();
    void afterFrame(std::function<void()> callback);

    QString m_label;
    QColor m_colour;
    HistoryComparisonBasemap m_basemap;
    QTimeZone m_zone;
    QPointer<MapView> m_map;
    ComparisonRecords m_records;
    const AssetHistoryRecord* m_record = nullptr;
    QList<GeoPoint> m_positions;
    QList<QList<GeoPoint>> m_lines;
    QString m_tileTemplate;
    bool m_mapReady = false;
    bool m_tilesFailed = false;
};

/// What the comparison screen is opened with: the current history and what to lay beside it.
struct HistoryComparisonInputs
{
    HistoryComparisonInputs(LiveMapAsset current, HistoryComparisonSelection chosen)
        : asset(std::move(current))
        , selection(std::move(chosen))
    { }

    /// The platform client; not owned, outlives the screen.
    LiveMapApi* api = nullptr;
    LiveMapAsset asset;
    HistoryTimeUs windowStart = 0;
    HistoryTimeUs windowEnd = 0;
    /// The loaded current history.
    std::shared_ptr<const AssetHistory> history;
    HistoryComparisonSelection selection;
    HistoryComparisonBasemap basemap;
    /// Told once per screen when the platform says the sign-in expired.
    std::function<void()> onAuthExpired;
    /// Loads a history window; none asks `api` for the history range.
    std::function<QCoro::Task<AssetHistory>(const QString& assetId, const AssetHistoryWindow& window)> fetchHistory;
};

/// The comparison of two history windows on one linked clock: the elapsed time from each
/// window's start drives both cursors; the comparison side is loaded here (newest load wins), a
/// sign-in expiry is told once and removes the retry. The clock counts 100 ms ticks on the
/// injected clock's monotonic time, so late callbacks do not slow it down; it pauses when the
/// screen is covered, hidden or the app leaves the foreground, and does not resume by itself.
class HistoryComparisonScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history screen when a comparison is chosen.")
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(bool sliderEnabled READ sliderEnabled NOTIFY changed)
    Q_PROPERTY(QString sliderValueText READ sliderValueText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    Q_PROPERTY(bool playEnabled READ sliderEnabled NOTIFY changed)
    Q_PROPERTY(QVariantMap left READ left NOTIFY changed)
    Q_PROPERTY(QVariantMap right READ right NOTIFY changed)
    Q_PROPERTY(vantorel::HistoryComparisonMapState* leftMap READ leftMap NOTIFY changed)
    Q_PROPERTY(vantorel::HistoryComparisonMapState* rightMap READ rightMap NOTIFY changed)

public:
    static constexpr int tickMs = 100;
    static constexpr auto loadFailedText = "Could not load the comparison history. Try again.";
    static inline const QColor leftColour{0x00, 0xA2, 0xFF};
    static inline const QColor rightColour{0xFF, 0xA3, 0x4D};

    /// Starts at once: the left records, the lifecycle and the comparison load.
    HistoryComparisonScreenState(HistoryComparisonInputs inputs, Clock& clock, AppLifecycle* lifecycle = nullptr,
                                 QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);
    ~HistoryComparisonScreenState() override;

    /// The screen leaves: late loads are dropped, the clock stops.
    void dispose();
    /// The opener rebuilt the screen with other inputs.
    void update(HistoryComparisonInputs inputs);

    double progress() const { return m_progress; }
    bool playing() const { return m_playing; }
    double speed() const { return m_speed; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    bool retryShown() const { return !m_authReported; }
    HistoryTimeUs duration() const;
    HistoryTimeUs elapsed() const;
    HistoryTimeUs leftCursor() const { return cursorIn(m_inputs.windowStart, m_inputs.windowEnd); }
    HistoryTimeUs rightCursor() const { return cursorIn(m_inputs.selection.start, m_inputs.selection.end); }
    const QList<HistoryTimeUs>& offsets() const { return m_offsets; }
    const ComparisonRecords& leftRecords() const { return m_leftRecords; }
    const ComparisonRecords& rightRecords() const { return m_rightRecords; }
    bool sliderEnabled() const { return duration() > 0; }
    QString sliderValueText() const;
    bool previousEnabled() const { return !m_offsets.isEmpty() && m_offsets.first() < elapsed(); }
    bool nextEnabled() const { return !m_offsets.isEmpty() && elapsed() < m_offsets.last(); }
    /// Each pane's texts: heading, window, cursor, record lines (recordTime, reading, noFix or
    /// noRecord), loading, error and retry.
    QVariantMap left() const { return pane(true); }
    QVariantMap right() const { return pane(false); }
    HistoryComparisonMapState* leftMap() const { return m_leftMap; }
    /// None while the comparison side loads or failed; a new map after every load.
    HistoryComparisonMapState* rightMap() const { return m_rightMap; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void seek(double value);
    Q_INVOKABLE void step(bool forward);
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void retry();
    /// The view reports whether animations are allowed (false while another page covers it) and
    /// whether its page is the topmost one.
    Q_INVOKABLE void setTickerEnabled(bool enabled);
    Q_INVOKABLE void setCovered(bool covered);

signals:
    void changed();

private:
    void load();
    QCoro::Task<> fetch(Generation::Token token);
    QCoro::Task<AssetHistory> startFetch(const HistoryComparisonSelection& selection);
    void refreshRecords(bool includeLeft);
    void tick();
    qint64 tickCount() const;
    void onLifecycleChanged();
    void updateMaps();
    HistoryTimeUs cursorIn(HistoryTimeUs start, HistoryTimeUs end) const;
    QVariantMap pane(bool leftSide) const;

    HistoryComparisonInputs m_inputs;
    Clock& m_clock;
    QPointer<AppLifecycle> m_lifecycle;
    QTimeZone m_zone;
    Generation m_generation;
    bool m_disposed = false;

    std::optional<AssetHistory> m_comparisonHistory;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_authReported = false;
    double m_progress = 0;
    ComparisonRecords m_leftRecords;
    ComparisonRecords m_rightRecords;
    QList<HistoryTimeUs> m_offsets;
    Timer* m_timer = nullptr;
    qint64 m_timerStartMs = 0;
    bool m_playing = false;
    bool m_tickerEnabled = true;
    bool m_foreground = true;
    bool m_covered = false;
    double m_speed = 1;
    HistoryTimeUs m_baseOffset = 0;
    qint64 m_baseTick = 0;
    QPointer<HistoryComparisonMapState> m_leftMap;
    QPointer<HistoryComparisonMapState> m_rightMap;
};

} // namespace vantorel
