/*
 * Offers the ways to choose what the history screen loads: stepping days, presets, one day from a
 * calendar, or a start and end edited in a dialog. The calendar is one shared picker that holds a
 * callback while open; picking a date closes it and then runs the callback, which loads a day or
 * edits a dialog bound. Dialog edits stay in this object until loadDialog checks them and hands
 * the screen a range. Changes in the screen or the picker are passed on as this object's own
 * changed signal, so a view listens in one place.
 */
#include "live_map/history/history_date_controls.h"

#include "core/en_au_format.h"
#include "live_map/history/asset_history_screen.h"

#include <QLocale>
#include <QTime>

namespace vantorel {

namespace {

const QString localTimeNote = QStringLiteral("Times shown in your local time");
// The 92 repeats maxRangeSeconds in words, so the two must change together.
const QString rangeError = QStringLiteral("Choose an end after the start, within 92 days.");
const QDate firstSelectable(1970, 1, 1);

// Formats the time in the zone it already carries; callers convert to the screen's zone first.
QString stamp(const QDateTime& at)
{
    return enau::mediumDate(at.date()) + QLatin1Char(' ') + enau::time24(at.time(), true);
}

QVariantMap item(const QString& value, const QString& label, bool enabled = true)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}, {QStringLiteral("enabled"), enabled}};
}

QVariantMap divider()
{
    return item(QStringLiteral("-"), QString(), false);
}

} // namespace

// ---- the day picker ------------------------------------------------------------------------

HistoryDayPicker::HistoryDayPicker(QObject* parent)
    : QObject(parent)
{ }

// Needs first <= last, as std::clamp requires. Calling it while the picker is open replaces the
// waiting callback, which then does not run.
void HistoryDayPicker::show(const QString& helpText, QDate first, QDate initial, QDate last, Chosen chosen)
{
    m_helpText = helpText;
    m_first = first;
    m_last = last;
    m_selected = std::clamp(initial, first, last);
    // The first of the month, which the grid and the month limits below count on.
    m_month = QDate(m_selected.year(), m_selected.month(), 1);
    m_chosen = std::move(chosen);
    emit changed();
}

QString HistoryDayPicker::title() const
{
    if (!m_month.isValid())
        return QString();
    return QLocale(QLocale::English, QLocale::Australia).standaloneMonthName(m_month.month()) + QLatin1Char(' ')
           + QString::number(m_month.year());
}

QStringList HistoryDayPicker::weekdays() const
{
    return {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
            QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
}

QVariantList HistoryDayPicker::cells() const
{
    QVariantList cells;
    if (!m_month.isValid())
        return cells;
    // Steps back to the Monday on or before the 1st. dayOfWeek is 1 for Monday, so a month
    // starting on a Thursday (4) begins its grid three days earlier.
    QDate day = m_month.addDays(1 - m_month.dayOfWeek());
    // Six full weeks fit the longest case, a 31-day month starting on a Sunday: 6 leading days +
    // 31 = 37 cells.
    for (int i = 0; i < 42; ++i, day = day.addDays(1))
        cells.append(QVariantMap{{QStringLiteral("day"), day.day()},
                                 {QStringLiteral("date"), day.toString(Qt::ISODate)},
                                 {QStringLiteral("inMonth"), day.month() == m_month.month()},
                                 {QStringLiteral("enabled"), day >= m_first && day <= m_last},
                                 {QStringLiteral("selected"), day == m_selected}});
    return cells;
}

bool HistoryDayPicker::canPreviousMonth() const
{
    // With a first date of 15 March, April may go back (1 April is later) but March may not (1
    // March is earlier).
    return m_month.isValid() && m_month > m_first;
}

bool HistoryDayPicker::canNextMonth() const
{
    // The next month is open if its 1st is selectable: with a last date of 31 March, March is the
    // end; with 1 April, April can still be shown.
    return m_month.isValid() && m_month.addMonths(1) <= m_last;
}

void HistoryDayPicker::previousMonth()
{
    if (!canPreviousMonth())
        return;
    m_month = m_month.addMonths(-1);
    emit changed();
}

void HistoryDayPicker::nextMonth()
{
    if (!canNextMonth())
        return;
    m_month = m_month.addMonths(1);
    emit changed();
}

bool HistoryDayPicker::choose(const QString& isoDate)
{
    return choose(QDate::fromString(isoDate, Qt::ISODate));
}

bool HistoryDayPicker::choose(QDate date)
{
    // A held callback is what marks the picker open, so a closed picker refuses every date.
    if (!m_chosen || !date.isValid() || date < m_first || date > m_last)
        return false;
    // Taken out before anything is signalled or run: the picker already counts as closed, a
    // repeated choice is refused, and the callback is free to call show again.
    const Chosen chosen = std::exchange(m_chosen, nullptr);
    m_selected = date;
    emit changed();
    chosen(date);
    return true;
}

void HistoryDayPicker::cancel()
{
    // The callback is dropped without running, and a picker that is already closed sends no
    // signal.
    if (!m_chosen)
        return;
    m_chosen = nullptr;
    emit changed();
}

// ---- the date controls ---------------------------------------------------------------------

HistoryDateControls::HistoryDateControls(AssetHistoryScreenState* screen, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
{
    connect(screen, &AssetHistoryScreenState::changed, this, &HistoryDateControls::changed);
    connect(&m_picker, &HistoryDayPicker::changed, this, &HistoryDateControls::changed);
}

bool HistoryDateControls::shown() const
{
    // The screen is held by a QPointer, which turns null when the screen is destroyed, so its
    // presence is checked on each use.
    return m_screen && m_screen->mounted();
}

QString HistoryDateControls::dayText() const
{
    return m_screen ? enau::mediumDate(m_screen->day()) : QString();
}

// Needs a live screen; the callers check m_screen first.
QString HistoryDateControls::boundsText() const
{
    const AssetHistoryWindow window = m_screen->window();
    const QTimeZone& zone = m_screen->zone();
    return stamp(window.start().toTimeZone(zone)) + QStringLiteral(" – ") + stamp(window.end().toTimeZone(zone));
}

QString HistoryDateControls::caption() const
{
    if (!m_screen)
        return QString();
    return m_screen->hasRangeWindow() ? boundsText() : localTimeNote;
}

QString HistoryDateControls::rangeText() const
{
    if (!m_screen)
        return QString();
    if (!m_screen->hasRangeWindow())
        return dayText();
    const AssetHistoryWindow window = m_screen->window();
    const QTimeZone& zone = m_screen->zone();
    // Converted before the date is taken, or the day could be wrong: 14:00 UTC on 1 May is already
    // 2 May in a zone ten hours ahead.
    return enau::numericDate(window.start().toTimeZone(zone).date()) + QStringLiteral(" – ")
           + enau::numericDate(window.end().toTimeZone(zone).date());
}

QString HistoryDateControls::rangeToolTip() const
{
    if (!m_screen)
        return QString();
    if (!m_screen->hasRangeWindow())
        return QStringLiteral("Choose a day or date range · Local time");
    return boundsText() + QStringLiteral(" · Local time");
}

bool HistoryDateControls::nextDayEnabled() const
{
    return m_screen && m_screen->day() < m_screen->today();
}

bool HistoryDateControls::todayEnabled() const
{
    // A range window keeps this enabled even when the screen's day is today, since Today then
    // still changes what is shown.
    return m_screen && (m_screen->hasRangeWindow() || m_screen->day() != m_screen->today());
}

QVariantList HistoryDateControls::wideMenu() const
{
    return {item(QStringLiteral("day"), QStringLiteral("Pick a day…")),
            item(QStringLiteral("today"), QStringLiteral("Today")),
            item(QStringLiteral("yesterday"), QStringLiteral("Yesterday")),
            item(QStringLiteral("24h"), QStringLiteral("Last 24 hours")),
            item(QStringLiteral("7d"), QStringLiteral("Last 7 days")),
            divider(),
            item(QStringLiteral("custom"), QStringLiteral("Custom date & time…")),
            divider(),
            item(QStringLiteral("note"), localTimeNote, false)};
}

QVariantList HistoryDateControls::narrowMenu() const
{
    return {item(QStringLiteral("today"), QStringLiteral("Today")),
            item(QStringLiteral("yesterday"), QStringLiteral("Yesterday")),
            item(QStringLiteral("24h"), QStringLiteral("Last 24 hours")),
            item(QStringLiteral("7d"), QStringLiteral("Last 7 days")),
            divider(),
            item(QStringLiteral("custom"), QStringLiteral("Custom date & time…"))};
}

void HistoryDateControls::step(int days)
{
    if (!shown())
        return;
    // Calendar days, so a daylight-saving change never moves the day off its date.
    m_screen->load(m_screen->day().addDays(days));
}

void HistoryDateControls::loadToday()
{
    if (shown())
        m_screen->load(m_screen->today());
}

void HistoryDateControls::choosePreset(const QString& value)
{
    if (!shown())
        return;
    if (value == QLatin1String("day")) {
        pickDay();
        return;
    }
    if (value == QLatin1String("custom")) {
        pickRange();
        return;
    }
    // Read once, so a preset's start and end are worked out from the same instant.
    const QDateTime now = m_screen->now();
    if (value == QLatin1String("yesterday")) {
        // Yesterday is loaded as a day, not as a range window like the presets below.
        m_screen->load(now.date().addDays(-1));
        return;
    }
    // These presets run up to now. "7d" counts today as one of its days, so on 10 May it starts at
    // the beginning of 4 May, while "24h" is 86400 elapsed seconds whatever the clocks did. Other
    // values, such as the divider's "-" and "note", load nothing.
    QDateTime start;
    if (value == QLatin1String("today"))
        start = now.date().startOfDay(m_screen->zone());
    else if (value == QLatin1String("24h"))
        start = now.addSecs(-86400);
    else if (value == QLatin1String("7d"))
        start = now.date().addDays(-6).startOfDay(m_screen->zone());
    else
        return;
    m_screen->loadWindow(AssetHistoryWindow::range(start, now));
}

void HistoryDateControls::pickDay()
{
    if (!shown())
        return;
    const QDate day = m_screen->day();
    // The lower limit drops to the shown day if that is before 1970, so the picker's clamp does
    // not move the selection.
    m_picker.show(QStringLiteral("Review asset history"), std::min(firstSelectable, day), day, m_screen->today(),
                  [this](QDate date) {
                      // The callback runs later, when the screen may be gone or unmounted.
                      if (!shown())
                          return;
                      // Picking the day already shown saves a reload, but from a range window the
                      // same date must load, to get back to the single day.
                      if (!m_screen->hasRangeWindow() && date == m_screen->day())
                          return;
                      m_screen->load(date);
                  });
}

// ---- the range dialog ------------------------------------------------------------------------

void HistoryDateControls::pickRange()
{
    if (!shown())
        return;
    if (m_pauseReplay)
        m_pauseReplay();
    const AssetHistoryWindow window = m_screen->window();
    // The bounds are edited in the screen's zone, the same zone setDialogDate and setDialogTime
    // rebuild them in.
    m_dialogStart = window.start().toTimeZone(m_screen->zone());
    m_dialogEnd = window.end().toTimeZone(m_screen->zone());
    m_dialogError.clear();
    m_dialogOpen = true;
    emit changed();
}

// Gives the dialog's own member to edit in place, or null when the dialog is closed or the name is
// unknown; callers rely on null to ignore a late or wrong pick.
QDateTime* HistoryDateControls::bound(const QString& which)
{
    if (!m_dialogOpen)
        return nullptr;
    if (which == QLatin1String("start"))
        return &m_dialogStart;
    if (which == QLatin1String("end"))
        return &m_dialogEnd;
    return nullptr;
}

QString HistoryDateControls::dialogStartDate() const
{
    return m_dialogOpen ? enau::mediumDate(m_dialogStart.date()) : QString();
}

QString HistoryDateControls::dialogStartTime() const
{
    return m_dialogOpen ? enau::time24(m_dialogStart.time(), true) : QString();
}

QString HistoryDateControls::dialogEndDate() const
{
    return m_dialogOpen ? enau::mediumDate(m_dialogEnd.date()) : QString();
}

QString HistoryDateControls::dialogEndTime() const
{
    return m_dialogOpen ? enau::time24(m_dialogEnd.time(), true) : QString();
}

void HistoryDateControls::pickDialogDate(const QString& which)
{
    const QDateTime* value = bound(which);
    if (!value || !shown())
        return;
    // The name is captured by value because the callback outlives this call.
    m_picker.show(QString(), firstSelectable, value->date(), m_screen->today(),
                  [this, which](QDate date) { setDialogDate(which, date); });
}

void HistoryDateControls::pickDialogTime(const QString& which)
{
    const QDateTime* value = bound(which);
    if (!value)
        return;
    // A non-empty target marks the time picker as open.
    m_timeTarget = which;
    m_timeHour = value->time().hour();
    m_timeMinute = value->time().minute();
    emit changed();
}

void HistoryDateControls::chooseTime(int hour, int minute)
{
    // Cleared first, so the time picker closes even if the time is then refused. With no target
    // open the name is empty, bound gives null and no time is set.
    const QString which = std::exchange(m_timeTarget, QString());
    emit changed();
    setDialogTime(which, hour, minute);
}

void HistoryDateControls::cancelTime()
{
    if (m_timeTarget.isEmpty())
        return;
    m_timeTarget.clear();
    emit changed();
}

void HistoryDateControls::setDialogDate(const QString& which, QDate date)
{
    QDateTime* value = bound(which);
    if (!value || !date.isValid() || !shown())
        return;
    // Seconds are dropped from a bound that is edited: 23:59:59 becomes 23:59:00 on the new date.
    // An untouched bound keeps its seconds.
    const QTime time(value->time().hour(), value->time().minute());
    *value = QDateTime(date, time, m_screen->zone());
    m_dialogError.clear();
    emit changed();
}

void HistoryDateControls::setDialogTime(const QString& which, int hour, int minute)
{
    QDateTime* value = bound(which);
    if (!value || !QTime::isValid(hour, minute, 0) || !shown())
        return;
    *value = QDateTime(value->date(), QTime(hour, minute), m_screen->zone());
    m_dialogError.clear();
    emit changed();
}

bool HistoryDateControls::loadDialog()
{
    if (!m_dialogOpen || !shown())
        return false;
    const QDateTime now = m_screen->now();
    // An end in the future is cut to now before the length is checked, so the limit applies to the
    // range that would really load. With 23:59 chosen at 15:00 today, the range ends at 15:00.
    const QDateTime end = m_dialogEnd > now ? now : m_dialogEnd;
    // The limit is elapsed time, and exactly 92 days still pass.
    if (end < m_dialogStart || m_dialogStart.msecsTo(end) > maxRangeSeconds * 1000) {
        m_dialogError = rangeError;
        emit changed();
        return false;
    }
    // Copied before closing, because closeDialog signals and a handler could change the dialog's
    // bounds. Closing comes before the load, so the screen's own signals find the dialog shut.
    const QDateTime start = m_dialogStart;
    closeDialog();
    m_screen->loadWindow(AssetHistoryWindow::range(start, end));
    return true;
}

void HistoryDateControls::cancelDialog()
{
    if (m_dialogOpen)
        closeDialog();
}

// Also drops a date or time pick begun from the dialog, so it cannot outlast it. The open flag
// falls first, because cancelling the picker may already signal.
void HistoryDateControls::closeDialog()
{
    m_dialogOpen = false;
    m_dialogError.clear();
    m_timeTarget.clear();
    m_picker.cancel();
    emit changed();
}

} // namespace vantorel
