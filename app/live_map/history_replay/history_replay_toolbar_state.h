#pragma once

#include "live_map/history_replay/history_replay_timeline.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vantorel {

class HistoryReplayController;

/// One band of the replay track: its edges as fractions of the track and its activity's colour.
struct HistoryReplayTrackBand
{
    double left = 0;
    double right = 0;
    QColor colour;
};

/// What the replay toolbar shows and does over one replay controller: the transport, the speed
/// choice, the clocks, the range line, the banded track and the options menu's ticks. The view
/// binds to it; every text and choice is made here.
class HistoryReplayToolbarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history screen for its replay.")
    Q_PROPERTY(bool shown READ shown NOTIFY changed FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY changed FINAL)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed FINAL)
    Q_PROPERTY(QStringList speedLabels READ speedLabels CONSTANT FINAL)
    Q_PROPERTY(int speedIndex READ speedIndex NOTIFY changed FINAL)
    /// The replay's time: told on every tick. The rest is told only when it changes, so a tick
    /// leaves the other controls' bindings alone.
    Q_PROPERTY(double progress READ progress NOTIFY timeChanged FINAL)
    Q_PROPERTY(QString startClock READ startClock NOTIFY timeChanged FINAL)
    Q_PROPERTY(QString endClock READ endClock NOTIFY changed FINAL)
    Q_PROPERTY(QString startTooltip READ startTooltip NOTIFY timeChanged FINAL)
    Q_PROPERTY(QString endTooltip READ endTooltip NOTIFY changed FINAL)
    Q_PROPERTY(QString spokenValue READ spokenValue NOTIFY timeChanged FINAL)
    Q_PROPERTY(bool rangeShown READ rangeShown NOTIFY changed FINAL)
    Q_PROPERTY(QString rangeLine READ rangeLine NOTIFY changed FINAL)
    Q_PROPERTY(bool skipGaps READ skipGaps NOTIFY changed FINAL)
    Q_PROPERTY(bool loop READ loop NOTIFY changed FINAL)
    Q_PROPERTY(bool followMap READ followMap NOTIFY changed FINAL)
    Q_PROPERTY(bool legendVisible READ legendVisible NOTIFY changed FINAL)
    /// Told only when the span or the timeline changes, so a replay tick keeps the track's bands.
    Q_PROPERTY(QVariantList bands READ bands NOTIFY bandsChanged FINAL)
    Q_PROPERTY(QVariantList legend READ legend CONSTANT FINAL)

public:
    static constexpr double singleRowWidth = 760;

    /// `controller` is not owned and must outlive the state or be disposed first.
    HistoryReplayToolbarState(HistoryReplayController* controller, HistoryReplayTimeline timeline,
                              QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);

    /// The speeds offered, in menu order.
    static QList<double> speeds();
    /// One row of controls from 760 logical pixels times the text scale.
    Q_INVOKABLE static bool singleRow(double width, double textScale);

    bool shown() const;
    bool playing() const;
    QString playLabel() const;
    QStringList speedLabels() const;
    /// The offered speed equal to the controller's, or -1.
    int speedIndex() const;
    double progress() const;
    QString startClock() const;
    QString endClock() const;
    QString startTooltip() const;
    QString endTooltip() const;
    QString spokenValue() const;
    bool rangeShown() const;
    QString rangeLine() const;
    bool skipGaps() const;
    bool loop() const;
    bool followMap() const { return m_followMap; }
    bool legendVisible() const { return m_legendVisible; }
    /// The track's bands as fractions of the slider's span, in time order.
    QList<HistoryReplayTrackBand> trackBands() const;
    /// The same as maps of "left", "right" and "colour".
    QVariantList bands() const;
    /// The legend's entries in order ("label", "colour").
    QVariantList legend() const;

    void setTimeline(HistoryReplayTimeline timeline);
    void setFollowMap(bool follow);

    Q_INVOKABLE void restart();
    Q_INVOKABLE void stepBackward();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void stepForward();
    Q_INVOKABLE void chooseSpeed(int index);
    /// A drag of the slider starts: the replay pauses first.
    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void dragTo(double fraction);
    Q_INVOKABLE void toggleSkipGaps();
    Q_INVOKABLE void toggleLoop();
    Q_INVOKABLE void toggleFollow();
    Q_INVOKABLE void toggleLegend();

    /// The date and time text of tooltips and the range line: the host's formatter when it gave
    /// one, else the toolbar's own.
    QString formatDateTime(HistoryTimeUs time) const;
    void setFormatDateTime(std::function<QString(HistoryTimeUs)> format);

signals:
    void changed();
    void timeChanged();
    void bandsChanged();
    /// The person asked to follow the map, or to stop.
    void followRequested(bool follow);

private:
    QString clock(std::optional<HistoryTimeUs> time) const;
    std::optional<HistoryTimeUs> trackStart() const;
    std::optional<HistoryTimeUs> trackEnd() const;
    void controllerChanged();

    // What `changed` last told, so a tick that changes none of it does not tell it again.
    struct Told
    {
        bool shown = false;
        bool playing = false;
        QString playLabel;
        int speedIndex = -1;
        QString endClock;
        QString endTooltip;
        bool rangeShown = false;
        QString rangeLine;
        bool skipGaps = false;
        bool loop = false;
        bool operator==(const Told&) const = default;
    };
    Told told() const;

    QPointer<HistoryReplayController> m_controller;
    HistoryReplayTimeline m_timeline;
    QTimeZone m_zone;
    std::function<QString(HistoryTimeUs)> m_format;
    std::optional<HistoryTimeUs> m_bandsStart;
    std::optional<HistoryTimeUs> m_bandsEnd;
    bool m_followMap = false;
    bool m_legendVisible = false;
    Told m_told;
};

} // namespace vantorel
