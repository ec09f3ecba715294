#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace vantorel {

class AssetHistoryScreenState;

/// A month calendar to pick one day between a first and a last selectable date; Qt Quick
/// Controls has no date picker, so the view draws the cells this gives.
class HistoryDayPicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList weekdays READ weekdays CONSTANT)
    /// 42 cells, Monday first: {day, date (ISO), inMonth, enabled, selected}.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(bool canPreviousMonth READ canPreviousMonth NOTIFY changed)
    Q_PROPERTY(bool canNextMonth READ canNextMonth NOTIFY changed)

public:
    using Chosen = std::function<void(QDate)>;

    explicit HistoryDayPicker(QObject* parent = nullptr);

    /// Shows the month of `initial`; `chosen` runs once with the date picked.
    void show(const QString& helpText, QDate first, QDate initial, QDate last, Chosen chosen);
    bool isOpen() const { return bool(m_chosen); }
    QString helpText() const { return m_helpText; }
    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    QDate selected() const { return m_selected; }
    /// The first of the month shown.
    QDate month() const { return m_month; }
    QString title() const;
    QStringList weekdays() const;
    QVariantList cells() const;
    bool canPreviousMonth() const;
    bool canNextMonth() const;

    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();
    /// Picks a day given as an ISO date; a day outside the selectable span is refused.
    Q_INVOKABLE bool choose(const QString& isoDate);
    bool choose(QDate date);
    /// Closed without a choice.
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    QString m_helpText;
    QDate m_first;
    QDate m_last;
    QDate m_selected;
    QDate m_month;
    Chosen m_chosen;
};

/// The history screen's day and range controls: stepping days, today, the presets, the day
/// picker and the range dialog, each ending in one load of the screen. Texts, enabled states
/// and the dialog's check live here; the views only draw them.
class HistoryDateControls : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString dayText READ dayText NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(QString rangeToolTip READ rangeToolTip NOTIFY changed)
    Q_PROPERTY(bool nextDayEnabled READ nextDayEnabled NOTIFY changed)
    Q_PROPERTY(bool todayEnabled READ todayEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList wideMenu READ wideMenu CONSTANT)
    Q_PROPERTY(QVariantList narrowMenu READ narrowMenu CONSTANT)
    Q_PROPERTY(vantorel::HistoryDayPicker* dayPicker READ dayPicker CONSTANT)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY changed)
    Q_PROPERTY(QString dialogStartDate READ dialogStartDate NOTIFY changed)
    Q_PROPERTY(QString dialogStartTime READ dialogStartTime NOTIFY changed)
    Q_PROPERTY(QString dialogEndDate READ dialogEndDate NOTIFY changed)
    Q_PROPERTY(QString dialogEndTime READ dialogEndTime NOTIFY changed)
    Q_PROPERTY(QString dialogError READ dialogError NOTIFY changed)
    Q_PROPERTY(QString timeTarget READ timeTarget NOTIFY changed)
    Q_PROPERTY(int timeHour READ timeHour NOTIFY changed)
    Q_PROPERTY(int timeMinute READ timeMinute NOTIFY changed)

public:
    static constexpr qint64 maxRangeSeconds = 92 * 86400;

    explicit HistoryDateControls(AssetHistoryScreenState* screen, QObject* parent = nullptr);

    /// Pauses the replay, if the screen has one, when the range dialog opens.
    void setPauseReplay(std::function<void()> pause) { m_pauseReplay = std::move(pause); }

    QString dayText() const;
    /// Under the narrow row: the local-time note, or the range window's bounds.
    QString caption() const;
    /// The wide box's text: the day, or the range window's dates.
    QString rangeText() const;
    QString rangeToolTip() const;
    bool nextDayEnabled() const;
    bool todayEnabled() const;
    /// Items as {value, label, enabled}; a divider has the value "-".
    QVariantList wideMenu() const;
    QVariantList narrowMenu() const;

    Q_INVOKABLE void step(int days);
    Q_INVOKABLE void loadToday();
    /// One menu value; "day" opens the day picker, "custom" the range dialog.
    Q_INVOKABLE void choosePreset(const QString& value);

    HistoryDayPicker* dayPicker() { return &m_picker; }
    Q_INVOKABLE void pickDay();

    // ---- the range dialog ------------------------------------------------------------------
    Q_INVOKABLE void pickRange();
    bool dialogOpen() const { return m_dialogOpen; }
    const QDateTime& dialogStart() const { return m_dialogStart; }
    const QDateTime& dialogEnd() const { return m_dialogEnd; }
    QString dialogStartDate() const;
    QString dialogStartTime() const;
    QString dialogEndDate() const;
    QString dialogEndTime() const;
    QString dialogError() const { return m_dialogError; }
    /// Opens the day picker for "start" or "end".
    Q_INVOKABLE void pickDialogDate(const QString& which);
    /// Opens the time picker for "start" or "end".
    Q_INVOKABLE void pickDialogTime(const QString& which);
    /// The bound the time picker is open for, or empty.
    QString timeTarget() const { return m_timeTarget; }
    int timeHour() const { return m_timeHour; }
    int timeMinute() const { return m_timeMinute; }
    /// The time picker's choice for its bound, seconds zero.
    Q_INVOKABLE void chooseTime(int hour, int minute);
    Q_INVOKABLE void cancelTime();
    /// A date or time chosen for a bound of the open dialog.
    void setDialogDate(const QString& which, QDate date);
    void setDialogTime(const QString& which, int hour, int minute);
    /// "Load history": false when the dialog stays open with its error.
    Q_INVOKABLE bool loadDialog();
    Q_INVOKABLE void cancelDialog();

signals:
    void changed();

private:
    bool shown() const;
    QDateTime* bound(const QString& which);
    QString boundsText() const;
    void closeDialog();

    QPointer<AssetHistoryScreenState> m_screen;
    HistoryDayPicker m_picker;
    std::function<void()> m_pauseReplay;
    bool m_dialogOpen = false;
    QDateTime m_dialogStart;
    QDateTime m_dialogEnd;
    QString m_dialogError;
    QString m_timeTarget;
    int m_timeHour = 0;
    int m_timeMinute = 0;
};

} // namespace vantorel
