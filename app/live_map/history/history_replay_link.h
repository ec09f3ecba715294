#pragma once

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history/history_screen_view.h"
#include "live_map/history_replay/history_event_strip_state.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/history_replay/history_replay_toolbar_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

/// The go-to-time dialog of one replay: the chosen day (stepped within the replay's days), the
/// typed time and its error over `HistoryGoToTimeForm`. Made when the dialog opens and dropped
/// when it closes, so nothing of it outlives one opening.
class HistoryGoToTimeDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the replay link when the dialog opens.")
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed FINAL)
    Q_PROPERTY(bool earlierDay READ earlierDay NOTIFY changed FINAL)
    Q_PROPERTY(bool laterDay READ laterDay NOTIFY changed FINAL)
    Q_PROPERTY(QString timeText READ timeText WRITE setTimeText NOTIFY changed FINAL)
    Q_PROPERTY(QString error READ error NOTIFY changed FINAL)
    Q_PROPERTY(QString interval READ interval CONSTANT FINAL)

public:
    HistoryGoToTimeDialogState(HistoryGoToTimeForm form, QString interval, QObject* parent = nullptr);

    QString dateText() const;
    bool earlierDay() const { return m_form.date() > m_form.firstDate(); }
    bool laterDay() const { return m_form.date() < m_form.lastDate(); }
    QString timeText() const { return m_form.timeText(); }
    void setTimeText(const QString& text);
    QString error() const { return m_form.error().value_or(QString()); }
    QString interval() const { return m_interval; }

    Q_INVOKABLE void previousDay();
    Q_INVOKABLE void nextDay();
    /// Submits: the chosen time, or none with the error shown.
    std::optional<HistoryTimeUs> submit();

signals:
    void changed();

private:
    HistoryGoToTimeForm m_form;
    QString m_interval;
};

/// The history screen's replay for its view: the screen's `HistoryScreenReplay`, the toolbar's
/// state over its current controller (made again for each loaded history), the event buttons'
/// states, and the camera moves and fits handed to the map link.
class HistoryReplayLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen WRITE setScreen NOTIFY linksChanged FINAL)
    Q_PROPERTY(vantorel::HistoryMapLink* mapLink READ mapLink WRITE setMapLink NOTIFY linksChanged FINAL)
    Q_PROPERTY(vantorel::HistoryReplayToolbarState* toolbar READ toolbar NOTIFY toolbarChanged FINAL)
    /// The screen's replay, made again with the screen.
    Q_PROPERTY(QObject* replay READ replayObject NOTIFY linksChanged FINAL)
    Q_PROPERTY(bool barShown READ barShown NOTIFY changed FINAL)
    Q_PROPERTY(bool previousEventEnabled READ previousEventEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool nextEventEnabled READ nextEventEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool fullHistoryEnabled READ fullHistoryEnabled NOTIFY changed FINAL)
    Q_PROPERTY(vantorel::HistoryGoToTimeDialogState* goToTime READ goToTime NOTIFY goToTimeChanged FINAL)
    /// The strip of the records matching the event filters over the replay; none without a filter.
    Q_PROPERTY(vantorel::HistoryEventStripState* eventStrip READ eventStrip NOTIFY eventStripChanged FINAL)
    /// The bar's compact form: what the layout asks, and what the replay shows.
    Q_PROPERTY(bool compactAsked READ compactAsked WRITE setCompactAsked NOTIFY compactChanged FINAL)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged FINAL)

public:
    explicit HistoryReplayLink(QObject* parent = nullptr);
    ~HistoryReplayLink() override;

    AssetHistoryScreenState* screen() const { return m_screen; }
    void setScreen(AssetHistoryScreenState* screen);
    HistoryMapLink* mapLink() const;
    void setMapLink(HistoryMapLink* link);

    HistoryScreenReplay* replay() const { return m_replay.get(); }
    QObject* replayObject() const;
    HistoryReplayToolbarState* toolbar() const { return m_toolbar.get(); }
    bool barShown() const { return m_replay && m_replay->barShown(); }
    bool previousEventEnabled() const { return m_replay && m_replay->previousEventEnabled(); }
    bool nextEventEnabled() const { return m_replay && m_replay->nextEventEnabled(); }
    bool fullHistoryEnabled() const;
    HistoryEventStripState* eventStrip() const { return m_eventStrip.get(); }
    /// The compact bar: asked for by the layout, or the usage graph shown.
    bool compactAsked() const { return m_compactAsked; }
    void setCompactAsked(bool asked);
    bool compact() const { return m_compact; }

    Q_INVOKABLE void previousEvent();
    Q_INVOKABLE void nextEvent();
    Q_INVOKABLE void showFullHistory();

    /// The open go-to-time dialog, or none.
    HistoryGoToTimeDialogState* goToTime() const { return m_goToTime.get(); }
    /// Pauses the replay and opens the dialog at its current time; nothing without one.
    Q_INVOKABLE void openGoToTime();
    /// "Go": seeks the same replay to the chosen time and closes, else keeps the error shown.
    Q_INVOKABLE void submitGoToTime();
    Q_INVOKABLE void closeGoToTime();

signals:
    void goToTimeChanged();
    void linksChanged();
    void toolbarChanged();
    void eventStripChanged();
    void compactChanged();
    void changed();

private:
    void rebuildToolbar();
    void syncEventStrip();
    void dropEventStrip();
    void syncCompact();

    QPointer<AssetHistoryScreenState> m_screen;
    QPointer<HistoryMapLink> m_mapLink;
    std::unique_ptr<HistoryScreenReplay> m_replay;
    std::unique_ptr<HistoryReplayToolbarState> m_toolbar;
    QPointer<HistoryReplayController> m_toolbarController;
    std::unique_ptr<HistoryGoToTimeDialogState> m_goToTime;
    QPointer<HistoryReplayController> m_goToTimeController;

    // What the strip marks, so a replay tick that changes none of it leaves the strip alone.
    struct StripKey
    {
        QList<HistoryEventFilter> filters;
        std::optional<std::pair<HistoryTimeUs, HistoryTimeUs>> trip;
        HistoryTimeUs start = 0;
        HistoryTimeUs end = 0;
        bool operator==(const StripKey&) const = default;
    };
    bool m_compactAsked = false;
    bool m_compact = false;
    std::unique_ptr<HistoryEventStripState> m_eventStrip;
    StripKey m_stripKey;
    QList<qsizetype> m_stripRecords;
};

} // namespace vantorel
