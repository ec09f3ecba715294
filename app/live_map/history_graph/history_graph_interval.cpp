/*
 * Turns microsecond times into local text and back, computes zoomed and panned windows, and runs
 * the form in which a user types an interval. The form fills its fields with inputTime(), and
 * apply() reads them with parseInputTime(), then checks order and length before the loaded range.
 * The result is set only when every check passes; otherwise the error explains the refusal and the
 * form stays open. The zoom and pan functions only propose a window and leave the controller
 * unchanged.
 */
#include "live_map/history_graph/history_graph_interval.h"

#include "core/validation.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace history_graph {

namespace {

// C++ division truncates toward zero, so a negative remainder needs one less: -1500 µs becomes -2
// ms, not -1. Times before 1970 thus show the second they lie in.
qint64 wholeMs(HistoryTimeUs time)
{
    return time / 1000 - (time % 1000 < 0 ? 1 : 0);
}

// Integer division that rounds toward negative infinity, as spans and offsets need.
qint64 floorDiv(qint64 value, qint64 by)
{
    return value / by - ((value % by != 0 && (value < 0) != (by < 0)) ? 1 : 0);
}

} // namespace

QString dateTimeText(HistoryTimeUs time, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(wholeMs(time), zone).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString inputTime(HistoryTimeUs time, const QTimeZone& zone)
{
    QString text = dateTimeText(time, zone);
    // Floor division keeps this within 0 to 999999 before 1970 too: -250000 gives 750000, or ".75"
    // after 23:59:59 UTC, matching the second dateTimeText() prints.
    const qint64 micros = time - floorDiv(time, 1000000) * 1000000;
    if (micros != 0) {
        // The padding keeps leading zeros, so 50000 becomes "050000" and then ".05". A non-zero
        // value has a digit other than 0, which stops the trimming.
        QString digits = QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return text;
}

std::optional<HistoryTimeUs> parseInputTime(const QString& text, const QTimeZone& zone)
{
    // Seconds may be left out, but a fraction is accepted only after seconds.
    static const QRegularExpression form = validation::wholeStringPattern(
        QStringLiteral("(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int year = match.captured(3).toInt();
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.hasCaptured(6) ? match.captured(6).toInt() : 0;
    // Padding on the right turns a typed fraction into microseconds: "25" becomes 250000, where a
    // plain number would mean 25 µs.
    const int micros = match.hasCaptured(7) ? match.captured(7).leftJustified(6, u'0').toInt() : 0;
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second);
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    const QDateTime local(date, clock, zone);
    // A time skipped by a daylight-saving change comes back as another clock time.
    if (!local.isValid() || local.date() != date || local.time() != clock)
        return std::nullopt;
    // The clock holds whole seconds, so the fraction is simply added, also before 1970: -1000 ms
    // and 750000 µs give -250000.
    return local.toMSecsSinceEpoch() * 1000 + micros;
}

HistoryGraphWindow zoomed(const HistoryGraphWindowController& controller, double factor,
                          std::optional<HistoryTimeUs> cursor)
{
    const qint64 full = controller.fullWindow().span();
    const HistoryGraphWindow visible = controller.window();
    const qint64 span = visible.span();
    const qint64 wanted = qint64(std::round(double(span) * factor));
    // A history shorter than the minimum span lowers the bound to its own length; std::clamp needs
    // a lower bound no greater than the upper.
    const qint64 next = std::clamp(wanted, std::min(full, HistoryGraphWindowController::minimumSpan), full);
    // The cursor becomes the centre of the new window instead of keeping its relative place: 0 to
    // 10 s at factor 0.5 with the cursor at 8 s gives 5.5 to 10.5 s.
    const HistoryTimeUs start = cursor && *cursor >= visible.start && *cursor <= visible.end
        ? *cursor - next / 2
        : visible.start + span / 2 - next / 2;
    return {start, start + next};
}

HistoryGraphWindow panned(const HistoryGraphWindowController& controller, int direction)
{
    const HistoryGraphWindow visible = controller.window();
    const qint64 span = visible.span();
    // Multiplying before halving makes both directions move equally far with an odd span: 5 gives
    // -2 and +2.
    const HistoryTimeUs start = visible.start + (direction * span) / 2;
    return {start, start + span};
}

} // namespace history_graph

// The fields are formatted with m_zone, which works because it is declared, and so initialised,
// before them. They keep microseconds, so an untouched bound isn't cut to whole seconds.
HistoryGraphIntervalDialogState::HistoryGraphIntervalDialogState(HistoryGraphWindow initialWindow,
                                                                 HistoryGraphWindow loadedWindow, qint64 minimumSpan,
                                                                 QTimeZone zone, QObject* parent)
    : QObject(parent)
    , m_loaded(loadedWindow)
    , m_minimumSpan(minimumSpan)
    , m_zone(std::move(zone))
    , m_from(history_graph::inputTime(initialWindow.start, m_zone))
    , m_to(history_graph::inputTime(initialWindow.end, m_zone))
{ }

QString HistoryGraphIntervalDialogState::loadedLine() const
{
    return QStringLiteral("Loaded: ") + history_graph::dateTimeText(m_loaded.start, m_zone)
        + QStringLiteral(" \u2013 ") + history_graph::dateTimeText(m_loaded.end, m_zone)
        + QStringLiteral(" (local time)");
}

void HistoryGraphIntervalDialogState::setFrom(const QString& text)
{
    if (text == m_from)
        return;
    m_from = text;
    emit changed();
}

void HistoryGraphIntervalDialogState::setTo(const QString& text)
{
    if (text == m_to)
        return;
    m_to = text;
    emit changed();
}

bool HistoryGraphIntervalDialogState::apply()
{
    const std::optional<HistoryTimeUs> from = history_graph::parseInputTime(m_from, m_zone);
    const std::optional<HistoryTimeUs> to = history_graph::parseInputTime(m_to, m_zone);
    if (!from || !to) {
        m_error = QStringLiteral("Use DD/MM/YYYY HH:mm:ss in your local time.");
    } else if (*to > *from && *to - *from >= m_minimumSpan) {
        // The loaded range is checked last and includes both of its ends, so choosing exactly the
        // loaded window is accepted.
        if (*from < m_loaded.start || *to > m_loaded.end)
            m_error = QStringLiteral("Choose an interval within the loaded history range.");
        else
            m_error.clear();
    } else {
        // The shortest form avoids padding digits, and a whole number gains ".0": 500000 µs reads
        // "0.5" and 1000000 µs reads "1.0". A number with an exponent stays as it is.
        QString seconds = QString::number(double(m_minimumSpan) / 1e6, 'g', QLocale::FloatingPointShortest);
        if (!seconds.contains(u'.') && !seconds.contains(u'e'))
            seconds += QStringLiteral(".0");
        m_error = QStringLiteral("To must be after From, with an interval of at least ") + seconds
            + QStringLiteral(" seconds.");
    }
    emit changed();
    if (!m_error.isEmpty())
        return false;
    m_result = HistoryGraphWindow{*from, *to};
    emit finished(true);
    return true;
}

void HistoryGraphIntervalDialogState::cancel()
{
    m_result.reset();
    emit finished(false);
}

} // namespace vantorel
