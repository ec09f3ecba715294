/*
 * Keeps the state of a form that picks an asset and an interval: times are stored as microseconds
 * since the epoch and shown and edited in one time zone. The constructor settles the list and the
 * first interval; choose, pickDate and pickTime then edit them and emit changed, so bound views
 * read again. Edits do not check start against end, which is left to submit. submit stores a
 * result and emits finished(true), or sets an error and emits changed; cancel emits
 * finished(false) with no result.
 */
#include "live_map/history_replay/history_comparison_picker_state.h"

#include <QLocale>

#include <algorithm>

namespace vantorel {

namespace {

// Rounds down, also before 1970, where plain division would round towards zero: -1 gives 0 - 1 =
// -1, and -1000 gives -1.
qint64 wholeMs(HistoryTimeUs time)
{
    return time / 1000 - (time % 1000 < 0 ? 1 : 0);
}

// The microseconds that wholeMs leaves, from 0 to 999 because it rounds down: -1 gives -1 + 1000 =
// 999.
int subMs(HistoryTimeUs time)
{
    return int(time - wholeMs(time) * 1000);
}

// Lower case here must match the lower-casing of the query in matchingIds, or the search would
// miss.
QString searchText(const LiveMapAsset& asset)
{
    return (asset.reference() + u' ' + asset.name() + u' ' + asset.assetId()).toLower();
}

} // namespace

AssetHistoryWindow HistoryComparisonSelection::window() const
{
    return AssetHistoryWindow::range(historyDateTime(start), historyDateTime(end));
}

// Members are initialised in the order the class declares them, so m_current copies asset before
// m_asset moves it away. Declaring m_asset first would leave m_current with a moved-from value.
HistoryComparisonPickerState::HistoryComparisonPickerState(LiveMapAsset asset, HistoryTimeUs windowStart,
                                                           HistoryTimeUs windowEnd, HistoryTimeUs now,
                                                           QList<LiveMapAsset> assets,
                                                           std::optional<QString> assetAvailabilityMessage,
                                                           QTimeZone zone, QObject* parent)
    : QObject(parent)
    , m_current(asset)
    , m_asset(std::move(asset))
    , m_message(std::move(assetAvailabilityMessage))
    , m_zone(std::move(zone))
    , m_now(now)
    , m_start(windowStart)
    , m_end(std::min(windowEnd, now))
{
    // A window wholly after now collapses to an empty interval: with now 100 and a window of 150
    // to 200, both bounds become 100, which submit refuses until one is changed.
    m_start = std::min(m_start, m_end);
    // A repeated id keeps its first place and takes the later record.
    for (LiveMapAsset& other : assets) {
        // currentRow shows this asset, so it is kept out of the list rather than appearing twice.
        if (other.assetId() == m_current.assetId())
            continue;
        const auto found = std::find_if(m_others.begin(), m_others.end(),
                                        [&](const LiveMapAsset& kept) { return kept.assetId() == other.assetId(); });
        if (found == m_others.end())
            m_others.append(std::move(other));
        else
            *found = std::move(other);
    }
}

QString HistoryComparisonPickerState::assetTitle(const LiveMapAsset& asset)
{
    if (!asset.reference().isEmpty())
        return asset.reference();
    if (!asset.name().isEmpty())
        return asset.name();
    return asset.assetId();
}

QVariantMap HistoryComparisonPickerState::currentRow() const
{
    return {{QStringLiteral("id"), m_current.assetId()},
            {QStringLiteral("title"), assetTitle(m_current)},
            {QStringLiteral("subtitle"), QStringLiteral("Same asset · choose a different interval")},
            {QStringLiteral("selected"), m_asset.assetId() == m_current.assetId()}};
}

QString HistoryComparisonPickerState::availabilityMessage() const
{
    // A given message wins even when other assets are listed.
    if (m_message)
        return *m_message;
    if (m_others.isEmpty())
        return QStringLiteral("No other assets are available here. You can compare this asset across different dates.");
    return {};
}

void HistoryComparisonPickerState::setQuery(const QString& query)
{
    // An unchanged query emits nothing, so a text field bound both ways does not set off another
    // round.
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

QStringList HistoryComparisonPickerState::matchingIds() const
{
    // A blank query trims to nothing, which every text contains, so all the other assets match.
    const QString q = m_query.trimmed().toLower();
    QStringList ids;
    for (const LiveMapAsset& other : m_others)
        if (searchText(other).contains(q))
            ids.append(other.assetId());
    return ids;
}

QVariantList HistoryComparisonPickerState::rows() const
{
    QVariantList rows;
    // The filter lives in matchingIds alone, so both lists agree; ids are unique in m_others, so
    // testing by id picks exactly the matching rows.
    const QStringList ids = matchingIds();
    for (const LiveMapAsset& other : m_others) {
        if (!ids.contains(other.assetId()))
            continue;
        rows.append(QVariantMap{{QStringLiteral("id"), other.assetId()},
                                {QStringLiteral("title"), assetTitle(other)},
                                {QStringLiteral("selected"), other.assetId() == m_asset.assetId()}});
    }
    return rows;
}

// QDateTime holds milliseconds, so the last three digits of the microseconds are lost here and a
// caller that writes the time back must add them.
QDateTime HistoryComparisonPickerState::local(HistoryTimeUs time) const
{
    return QDateTime::fromMSecsSinceEpoch(wholeMs(time), m_zone);
}

QString HistoryComparisonPickerState::startDate() const
{
    return QLocale().toString(local(m_start).date(), QStringLiteral("d MMM yyyy"));
}

QString HistoryComparisonPickerState::startTime() const
{
    return local(m_start).toString(QStringLiteral("HH:mm:ss"));
}

QString HistoryComparisonPickerState::endDate() const
{
    return QLocale().toString(local(m_end).date(), QStringLiteral("d MMM yyyy"));
}

QString HistoryComparisonPickerState::endTime() const
{
    return local(m_end).toString(QStringLiteral("HH:mm:ss"));
}

void HistoryComparisonPickerState::choose(const QString& assetId)
{
    if (assetId == m_current.assetId()) {
        m_asset = m_current;
    } else {
        const auto found = std::find_if(m_others.cbegin(), m_others.cend(),
                                        [&](const LiveMapAsset& other) { return other.assetId() == assetId; });
        // An unknown id keeps the present choice and emits nothing.
        if (found == m_others.cend())
            return;
        m_asset = *found;
    }
    emit changed();
}

QDate HistoryComparisonPickerState::firstDate(bool start) const
{
    const QDate earliest(1970, 1, 1);
    const QDate own = local(start ? m_start : m_end).date();
    // A value before 1970 lowers the limit to its own date, so the date already set can still be
    // picked.
    return std::min(earliest, own);
}

QDate HistoryComparisonPickerState::lastDate() const
{
    // Today as of m_now, which is fixed at construction and does not advance while the form is
    // open.
    return local(m_now).date();
}

void HistoryComparisonPickerState::pickDate(bool start, QDate date)
{
    // The picker offers only the dates from the first to today.
    if (!date.isValid() || date < firstDate(start) || date > lastDate())
        return;
    HistoryTimeUs& v = value(start);
    const QDateTime picked(date, local(v).time(), m_zone);
    // subMs reads the old value before the assignment: a time ending in .789012 keeps .789 through
    // local and gets its 012 back here. Picking today may pass m_now, which submit allows for.
    v = picked.toMSecsSinceEpoch() * 1000 + subMs(v);
    m_error.clear();
    emit changed();
}

void HistoryComparisonPickerState::pickTime(bool start, int hour, int minute)
{
    HistoryTimeUs& v = value(start);
    const QDateTime picked(local(v).date(), QTime(hour, minute), m_zone);
    // Seconds and fractions are zero in the picked time, so nothing is added back as in pickDate.
    v = picked.toMSecsSinceEpoch() * 1000;
    m_error.clear();
    emit changed();
}

QVariantMap HistoryComparisonPickerState::fields(bool start) const
{
    const QDateTime v = local(start ? m_start : m_end);
    return {{QStringLiteral("year"), v.date().year()},   {QStringLiteral("month"), v.date().month()},
            {QStringLiteral("day"), v.date().day()},     {QStringLiteral("hour"), v.time().hour()},
            {QStringLiteral("minute"), v.time().minute()}, {QStringLiteral("lastYear"), lastDate().year()}};
}

bool HistoryComparisonPickerState::submit()
{
    const HistoryTimeUs end = std::min(m_end, m_now);
    // The end is capped in a copy, so m_end still shows what was picked. The limit counts 24-hour
    // days and includes exactly 92 of them; 92 calendar days across an autumn clock change last an
    // hour more and are refused.
    if (end > m_start && end - m_start <= maxSpanUs) {
        // Stored before finished is emitted, so a handler can read result() at once.
        m_result = HistoryComparisonSelection{m_asset, m_start, end};
        emit finished(true);
        return true;
    }
    m_error = QStringLiteral("Choose an end after the start, within 92 days.");
    emit changed();
    return false;
}

void HistoryComparisonPickerState::cancel()
{
    // Cleared first, so a handler of finished(false) finds no selection from an earlier submit.
    m_result.reset();
    emit finished(false);
}

} // namespace vantorel
