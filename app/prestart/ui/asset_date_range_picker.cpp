/*
 * Holds the state of one date-range choice: the days tapped or typed, the month shown and the
 * callback waiting for the result. Taps set the days and write the texts from them, while typing
 * sets the texts and reads the days from them; both then raise the revision and emit one signal.
 * The held callback is what makes the picker open, so taps, typing, month steps and saving do
 * nothing without it, and closing takes it out before calling it.
 */
#include "prestart/ui/asset_date_range_picker.h"

#include <QLocale>
#include <QRegularExpression>

namespace vantorel {

namespace {

// Fixed, so month names do not follow the device's language.
const QLocale rangePickerLocale(QLocale::English, QLocale::Australia);

QString rangePickerShortDay(QDate date)
{
    return rangePickerLocale.toString(date, QStringLiteral("d MMM yyyy"));
}

QDate rangePickerFirstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

} // namespace

// parseDate() reads this form back, so a tapped day survives when the other field is typed and
// both texts are read again.
QString AssetDateRangePicker::dayText(QDate date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

AssetDateRangePicker::AssetDateRangePicker(QObject* parent)
    : QObject(parent)
{
}

AssetDateRangePicker::~AssetDateRangePicker()
{
    // A tab that goes away with its picker open hears nothing: the picker closed unanswered.
    m_done = nullptr;
}

void AssetDateRangePicker::open(const Options& options, std::function<void(AssetDateRange)> done)
{
    if (m_done)
        close(std::nullopt);
    m_options = options;
    m_done = std::move(done);
    // A day outside first to last is dropped, not moved to the nearest bound; an invalid QDate
    // means none was given.
    const auto chosen = [&](QDate day) -> std::optional<QDate> {
        if (!day.isValid() || day < options.first || day > options.last)
            return std::nullopt;
        return day;
    };
    m_start = chosen(options.start);
    m_end = m_start ? chosen(options.end) : std::nullopt;
    if (m_start && m_end && *m_end < *m_start)
        m_end.reset();
    m_startText = m_start ? dayText(*m_start) : QString();
    m_endText = m_end ? dayText(*m_end) : QString();
    m_startError.clear();
    m_endError.clear();
    // Holding the first of the month turns the comparison of two months into a plain date
    // comparison.
    m_shown = rangePickerFirstOfMonth(m_end ? *m_end : m_start ? *m_start : options.last);
    touch();
}

void AssetDateRangePicker::open(const Options& options, Choice choice)
{
    open(options, [choice = std::move(choice)](const AssetDateRange& range) {
        if (!range || choice.stale())
            return;
        // Calendar days, not hours: a change of daylight saving counts nothing.
        const auto [start, end] = *range;
        // daysTo() leaves out the first day. With maxDays 7, 1 to 7 March gives 6 and is taken; 1
        // to 8 March gives 7 and is too long.
        if (start.daysTo(end) >= choice.maxDays)
            choice.tooLong();
        else
            choice.take(start, end);
    });
}

QString AssetDateRangePicker::monthTitle() const
{
    return rangePickerLocale.standaloneMonthName(m_shown.month(), QLocale::LongFormat) + QLatin1Char(' ')
        + QString::number(m_shown.year());
}

bool AssetDateRangePicker::earlierMonth() const
{
    return m_shown > rangePickerFirstOfMonth(m_options.first);
}

bool AssetDateRangePicker::laterMonth() const
{
    return m_shown < rangePickerFirstOfMonth(m_options.last);
}

QString AssetDateRangePicker::rangeTitle() const
{
    const QString start = m_start ? rangePickerShortDay(*m_start) : QStringLiteral("Start date");
    const QString end = m_end ? rangePickerShortDay(*m_end) : QStringLiteral("End date");
    return start + QStringLiteral(" – ") + end;
}

// No end is needed, but an error in either text blocks saving, so a mistyped end does not pass as
// a one-day range.
bool AssetDateRangePicker::canSave() const
{
    return isOpen() && m_start && m_startError.isEmpty() && m_endError.isEmpty();
}

void AssetDateRangePicker::showMonth(int delta)
{
    const QDate shown = m_shown.addMonths(delta);
    // A step past either bound is ignored whole, not shortened to the nearest month.
    if (!isOpen() || shown < rangePickerFirstOfMonth(m_options.first) || shown > rangePickerFirstOfMonth(m_options.last))
        return;
    m_shown = shown;
    touch();
}

void AssetDateRangePicker::tapDay(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!isOpen() || !(dayRole(year, month, day) & Selectable))
        return;
    // With only 5 March chosen, a tap on 9 March ends the range, a second tap on 5 March makes it
    // one day, and 3 March becomes a new start. Once both ends stand, the next tap starts again.
    if (!m_start || m_end || date < *m_start) {
        m_start = date;
        m_end.reset();
    } else {
        m_end = date;
    }
    m_startText = dayText(*m_start);
    m_endText = m_end ? dayText(*m_end) : QString();
    m_startError.clear();
    m_endError.clear();
    touch();
}

int AssetDateRangePicker::dayRole(int year, int month, int day) const
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return 0;
    // The flags add up: a one-day range on the last selectable day gives 1 + 2 + 4 + 16 = 23.
    int role = 0;
    if (date >= m_options.first && date <= m_options.last)
        role |= Selectable;
    if (m_start && date == *m_start)
        role |= Start;
    if (m_end && date == *m_end)
        role |= End;
    if (m_start && m_end && date > *m_start && date < *m_end)
        role |= Inside;
    // Today marks the last selectable day from the options; no clock is read.
    if (date == m_options.last)
        role |= Today;
    return role;
}

std::optional<QDate> AssetDateRangePicker::parseDate(const QString& text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d{1,2})/(\\d{1,2})/(\\d{4})")));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    // "31/02/2024" fits the pattern but is no calendar day, so it ends here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Blank text gives no day and no error, so a cleared field counts as not chosen.
std::optional<QDate> AssetDateRangePicker::typed(const QString& text, QString& error) const
{
    error.clear();
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QDate> date = parseDate(text);
    if (!date) {
        error = QStringLiteral("Invalid format.");
        return std::nullopt;
    }
    if (*date < m_options.first || *date > m_options.last) {
        error = QStringLiteral("Out of range.");
        return std::nullopt;
    }
    return date;
}

// Both texts are read again whichever one changed, since the order check needs the pair. The texts
// stay as typed: an end dropped here comes back from its text once the start is valid and not
// after it.
void AssetDateRangePicker::checkTyped()
{
    m_start = typed(m_startText, m_startError);
    m_end = typed(m_endText, m_endError);
    if (m_start && m_end && *m_end < *m_start) {
        m_endError = QStringLiteral("Choose the end date after the start date.");
        m_end.reset();
    }
    // An end without a start is no range yet.
    if (!m_start && m_end)
        m_end.reset();
    // With neither day readable, the month shown stays put while the user is still typing.
    if (m_end)
        m_shown = rangePickerFirstOfMonth(*m_end);
    else if (m_start)
        m_shown = rangePickerFirstOfMonth(*m_start);
    touch();
}

void AssetDateRangePicker::typeStart(const QString& text)
{
    if (!isOpen())
        return;
    m_startText = text;
    checkTyped();
}

void AssetDateRangePicker::typeEnd(const QString& text)
{
    if (!isOpen())
        return;
    m_endText = text;
    checkTyped();
}

void AssetDateRangePicker::save()
{
    if (!canSave())
        return;
    close(std::make_pair(*m_start, m_end.value_or(*m_start)));
}

void AssetDateRangePicker::dismiss()
{
    if (isOpen())
        close(std::nullopt);
}

// Callers check that the picker is open first, as calling an empty callback would throw. Listeners
// see it closed before the callback runs, and the callback may open it again.
void AssetDateRangePicker::close(AssetDateRange range)
{
    std::function<void(AssetDateRange)> done = std::move(m_done);
    // A moved-from std::function has an unspecified value and isOpen() reads this one, so it is
    // emptied explicitly.
    m_done = nullptr;
    touch();
    done(std::move(range));
}

void AssetDateRangePicker::touch()
{
    ++m_revision;
    emit changed();
}

} // namespace vantorel
