#include "asset_control/asset_control_history_panel.h"

#include "core/validation.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

const QString invalidDate = QStringLiteral("Invalid history date.");
const QString endBeforeStart = QStringLiteral("The history end must follow its start.");
const QString tooManyDays = QStringLiteral("Choose up to 31 calendar days.");
const QString unprintableAuthor = QStringLiteral("Use a printable history author filter.");
const QString unknownAuthorKind = QStringLiteral("Unknown change author filter.");
const QString invalidText = QStringLiteral("Invalid asset history data.");

// The device log's 31 days counted inclusively: the last day lies at most 30 after the first.
constexpr qint64 maxDeviceDaysApart = 30;
constexpr qsizetype maxAuthorLength = 120;
constexpr qsizetype maxFilterText = 100;

QDate dayOf(const QString& text)
{
    static const QRegularExpression form = validation::wholeStringPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"));
    if (!form.match(text).hasMatch())
        throw AssetControlHistoryArgumentError(invalidDate);
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Formatting back refuses a day the calendar would roll over, such as 30 February.
    if (!date.isValid() || date.year() < 1900 || date.year() > 2999 || AssetControlHistoryDates::day(date) != text)
        throw AssetControlHistoryArgumentError(invalidDate);
    return date;
}

/// A filter text as the history's own rule has it: a bounded length and no control character
/// but tab, line feed and carriage return.
QString filterText(QString text, qsizetype max)
{
    if (text.size() > max)
        throw AssetControlHistoryArgumentError(invalidText);
    for (const QChar c : std::as_const(text)) {
        const char16_t code = c.unicode();
        if ((code < 32 && code != 9 && code != 10 && code != 13) || code == 127)
            throw AssetControlHistoryArgumentError(invalidText);
    }
    return text;
}

} // namespace

AssetControlHistoryDates::AssetControlHistoryDates(std::optional<QString> from, std::optional<QString> to)
    : m_from(std::move(from))
    , m_to(std::move(to))
{
    if (m_from)
        dayOf(*m_from);
    if (m_to)
        dayOf(*m_to);
    // Day texts of one fixed form compare as their days do.
    if (m_from && m_to && *m_from > *m_to)
        throw AssetControlHistoryArgumentError(endBeforeStart);
}

QString AssetControlHistoryDates::day(const QDate& date)
{
    const QLatin1Char zero('0');
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, zero)
        .arg(date.month(), 2, 10, zero)
        .arg(date.day(), 2, 10, zero);
}

AssetControlHistoryQuery AssetControlHistoryDates::query() const
{
    AssetControlHistoryQuery fields;
    if (m_from)
        fields.append({QStringLiteral("date_from"), *m_from});
    if (m_to)
        fields.append({QStringLiteral("date_to"), *m_to});
    return fields;
}

void AssetControlHistoryDates::validateDeviceRange() const
{
    if (m_from && m_to && dayOf(*m_from).daysTo(dayOf(*m_to)) > maxDeviceDaysApart)
        throw AssetControlHistoryArgumentError(tooManyDays);
}

AssetControlChangesFilter::AssetControlChangesFilter(QString who, QString kind, QString what, QString field,
                                                     AssetControlHistoryDates dates)
    : m_dates(std::move(dates))
{
    m_who = filterText(who.trimmed(), maxAuthorLength);
    // Tab, line feed and carriage return pass the text rule but not an author's name.
    for (const QChar c : std::as_const(m_who))
        if (c.unicode() < 32)
            throw AssetControlHistoryArgumentError(unprintableAuthor);
    if (!kind.isEmpty() && kind != u"people" && kind != u"system")
        throw AssetControlHistoryArgumentError(unknownAuthorKind);
    m_kind = std::move(kind);
    m_what = filterText(std::move(what), maxFilterText);
    m_field = filterText(std::move(field), maxFilterText);
}

AssetControlHistoryQuery AssetControlChangesFilter::query() const
{
    AssetControlHistoryQuery fields;
    const auto add = [&fields](const char* name, const QString& value) {
        if (!value.isEmpty())
            fields.append({QString::fromLatin1(name), value});
    };
    add("who", m_who);
    add("kind", m_kind);
    add("what", m_what);
    add("field", m_field);
    fields.append(m_dates.query());
    return fields;
}

} // namespace vantorel
