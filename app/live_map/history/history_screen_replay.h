#pragma once

#include "live_map/client/asset_history_window.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_refuel_index.h"
#include "live_map/history_data/history_speeding.h"
#include "live_map/history_replay/history_event_index.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/history_replay/history_replay_timeline.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vantorel {

class AssetHistoryScreenState;
class Clock;

/// A camera fit the screen asks of its map: the points, the insets in logical pixels and the
/// zoom limits.
struct HistoryMapFit
{
    QList<GeoPoint> points;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double minZoom = 1;
    double maxZoom = 16;
};

/// What the replay works out of a loaded history before it plays it, on the thread pool: the
/// records' events, the activity bands from the records alone and the refuels.
struct HistoryReplayWork
{
    HistoryEventIndex events;
    HistoryReplayTimeline timeline;
    HistoryRefuelIndex refuels;

    static HistoryReplayWork of(const AssetHistory& history, const QTimeZone& zone);
};

/// The replay of one history screen and what it selects: the replay controller and timeline of
/// the loaded history (replaced with each load once the screen's view work has made its
/// HistoryReplayWork on the pool, paused when the screen goes inactive), and the
/// record, trip, refuel, report place and focused speeding stretch kept consistent with it. Every
/// change the replay announces selects its record; the operations call the replay first and make
/// their own changes after it, so theirs win.
class HistoryScreenReplay : public QObject
{
    Q_OBJECT

public:
    static constexpr double recordZoom = 17;

    /// `screen` and `clock` are not owned; the screen must outlive this or be destroyed with it.
    HistoryScreenReplay(AssetHistoryScreenState* screen, Clock* clock, QObject* parent = nullptr);
    ~HistoryScreenReplay() override;

    /// None until a history is loaded and its events are worked out on the thread pool.
    HistoryReplayController* controller() const { return m_controller; }
    const std::optional<HistoryReplayTimeline>& timeline() const { return m_timeline; }
    /// The refuels of the loaded history, found on the thread pool with its events and kept
    /// until the next load; none before.
    const HistoryRefuelIndex* refuelIndex() const;
    /// The replay's located record (the last at or before its time), as an index into the
    /// history's records; none without one.
    std::optional<qsizetype> positionRecord() const;

    // ---- selection ---------------------------------------------------------------------------
    std::optional<qsizetype> selectedRecord() const;
    const std::optional<AssetHistoryTrip>& selectedTrip() const { return m_selectedTrip; }
    const std::optional<HistoryRefuelEvent>& selectedRefuel() const { return m_selectedRefuel; }
    const std::optional<GeoPoint>& selectedLocation() const { return m_selectedLocation; }
    /// The picked place's label, the pin's tooltip.
    const QString& selectedLocationLabel() const { return m_selectedLocationLabel; }
    const std::optional<QString>& focusedSpeedingKey() const { return m_focusedSpeedingKey; }
    /// Whether a time lies in the selected trip (ends included); true without one.
    bool inSelectedTrip(HistoryTimeUs time) const;

    /// The renderer reported the map ready; camera moves and fits are skipped before.
    void setMapReady();
    bool mapReady() const { return m_mapReady; }
    bool followReplay() const { return m_followReplay; }
    void setFollowReplay(bool follow);

    void select(qsizetype recordIndex);
    void selectTrip(const AssetHistoryTrip& trip);
    void replayTrip(const AssetHistoryTrip& trip);
    void replayRange(const AssetHistoryWindow& window);
    void showFullHistory();
    void fit();
    void showRefuel(const HistoryRefuelEvent& refuel);
    void closeRefuel();
    /// A report stretch or trip of the speeding section, found in `overlay`.
    void showSpeedingStretch(const HistorySpeedingOverlay& overlay, const Json& stretch);
    void showSpeedingTrip(const HistorySpeedingOverlay& overlay, const Json& trip);
    void closeSpeeding();
    /// Fits the camera to the stretches' points; nothing without any.
    void fitSpeeding(const QList<HistorySpeedingStretch>& stretches);
    /// "Show only speeding" and back: nothing unless the drawn `overlay` has a stretch; else the
    /// replay pauses, the screen's switch flips and, once on, the camera fits the stretches.
    void toggleSpeedingOnly(const HistorySpeedingOverlay* overlay);
    /// A tap on the map at `tap` (logical pixels, `project` the camera's): the speeding line
    /// within 12 px of it, else, unless only speeding is drawn, the record of a drawn route run
    /// (`runs`) within 14 px, which the data point view then shows. A selected refuel closes.
    void inspectRoute(QPointF tap, const std::function<QPointF(GeoPoint)>& project,
                      const QList<HistorySpeedingStretch>& stretches, bool speedingOnly,
                      const QList<QList<AssetHistoryRecord>>& runs);
    /// A row of the trips-and-stops report: its trip, else its record (one of this history's),
    /// else the first of its places that has a position.
    void selectReportRow(const std::optional<AssetHistoryTrip>& trip, const std::optional<AssetHistoryRecord>& record,
                         const QList<std::optional<GeoPoint>>& places);
    /// A place picked in the trips-and-stops report that has neither trip nor record.
    void selectReportPlace(const GeoPoint& place, const QString& label = {});
    /// Pauses, clears the replay's range and the selected trip; the record and place stay.
    void releaseTrip();

    // ---- replay controls ---------------------------------------------------------------------
    /// Whether the bar shows: a controller that can play, a timeline, and no trip selected
    /// without a replay range.
    bool barShown() const;
    /// The compact toolbar: asked for, or the usage graph shown.
    bool compactBar(bool asked) const;
    /// The replay's bounds: the range's, else the history's first and last record.
    std::optional<HistoryTimeUs> replayStart() const;
    std::optional<HistoryTimeUs> replayEnd() const;

    void setEventFilters(QList<HistoryEventFilter> filters);
    /// A filter chip turned: the replay pauses, the selected place goes, and a selected record
    /// the filters no longer match is dropped.
    void toggleEventFilter(HistoryEventFilter filter);
    /// The records that carry `filter`: over the whole history, or inside the selected trip.
    int eventCount(HistoryEventFilter filter) const;
    const QList<HistoryEventFilter>& eventFilters() const { return m_filters; }
    /// Whether the record at `index` matches the filters: any record without one, none without
    /// an event index.
    bool eventVisible(qsizetype index) const;
    /// The records matching the filters inside the selected trip, cached by history, trip and
    /// filters.
    const QList<qsizetype>& matchingRecords() const;
    /// Those between the replay's start and end, both included.
    QList<qsizetype> boundedMatchingRecords() const;
    std::optional<qsizetype> nextMatching() const;
    std::optional<qsizetype> previousMatching() const;
    /// "Previous event" and "Next event": the controller's own events without filters, else
    /// the matching records.
    bool previousEventEnabled() const;
    bool nextEventEnabled() const;
    void previousEvent();
    void nextEvent();

    /// The local "HH:mm:ss" of a time and the medium date before it.
    QString clock(HistoryTimeUs time) const;
    QString formatDateTime(HistoryTimeUs time) const;

signals:
    void changed();
    /// The timeline was made again with the analysis's trips.
    void timelineChanged();
    /// Move the camera to a point; without a zoom, at the current one.
    void cameraMoveRequested(GeoPoint point, std::optional<double> zoom);
    void fitRequested(const HistoryMapFit& fit);
    /// A short message; `replacing` hides the one showing first.
    void messageShown(const QString& text, bool replacing);

private:
    void screenChanged();
    void replaceController();
    void takeWork(const AssetHistory& history, HistoryReplayWork work);
    void replayChanged();
    void pause();
    void fitPoints(QList<GeoPoint> points, double top, double maxZoom);
    void focusStretch(const HistorySpeedingStretch& stretch);
    const AssetHistoryRecord* record(qsizetype index) const;
    std::optional<qsizetype> indexOf(const AssetHistoryRecord& record) const;

    QPointer<AssetHistoryScreenState> m_screen;
    Clock* m_clock = nullptr;
    QTimeZone m_zone;
    QPointer<HistoryReplayController> m_controller;
    std::optional<AssetHistory> m_history;
    std::optional<HistoryEventIndex> m_eventIndex;
    std::optional<HistoryRefuelIndex> m_refuelIndex;
    std::optional<HistoryReplayTimeline> m_timeline;
    Json m_timelineTrips;
    quint64 m_checkedAnalysis = 0;
    bool m_wasActive = false;
    bool m_mapReady = false;
    bool m_followReplay = true;
    std::optional<AssetHistoryTrip> m_selectedTrip;
    std::optional<HistoryRefuelEvent> m_selectedRefuel;
    std::optional<GeoPoint> m_selectedLocation;
    QString m_selectedLocationLabel;
    std::optional<QString> m_focusedSpeedingKey;
    QList<HistoryEventFilter> m_filters;

    struct MatchingCache
    {
        std::optional<AssetHistory> history;
        std::optional<AssetHistoryTrip> trip;
        QString key;
        QList<qsizetype> records;
    };
    mutable MatchingCache m_matching;
};

/// The go-to-time dialog's form over a paused replay: the chosen local date, the typed time and
/// its error. Its choices are kept only while it is open.
class HistoryGoToTimeForm
{
public:
    /// Starts at the replay's current time; `start` and `end` are the replay's bounds.
    HistoryGoToTimeForm(HistoryTimeUs current, HistoryTimeUs start, HistoryTimeUs end,
                        QTimeZone zone = QTimeZone::systemTimeZone());

    QDate date() const { return m_date; }
    QDate firstDate() const;
    QDate lastDate() const;
    QString timeText() const { return m_timeText; }
    const std::optional<QString>& error() const { return m_error; }

    /// A day picked while the dialog is open; it clears the error.
    void pickDate(QDate date);
    void setTimeText(const QString& text) { m_timeText = text; }
    /// The chosen time, or none with the error set and the dialog kept open.
    std::optional<HistoryTimeUs> submit();

private:
    HistoryTimeUs m_start;
    HistoryTimeUs m_end;
    QTimeZone m_zone;
    QDate m_date;
    QString m_timeText;
    std::optional<QString> m_error;
};

} // namespace vantorel
