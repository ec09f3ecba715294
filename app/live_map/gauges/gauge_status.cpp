/*
 * Works out the texts of a status row and how much of them fits its width. gaugeStatusDetails()
 * reads one snapshot of inputs and fills the details, including the two counts that retainedText()
 * and unavailableText() later turn into sentences. The time helpers handle a missing time first,
 * and the ages then test for a future one before gaugeAge() is asked. For the layout, level()
 * chooses how much text to show from measured widths, and segmentWeights() then shares out the
 * space using the widths of what that level shows.
 */
#include "live_map/gauges/gauge_status.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace gauge_status {

QString age(std::optional<qint64> timeMs, qint64 nowMs)
{
    if (!timeMs)
        return QStringLiteral("—");
    // A time equal to `nowMs` is not in the future and goes on to gaugeAge().
    if (*timeMs > nowMs)
        return QStringLiteral("future time");
    return gaugeAge(*timeMs, nowMs);
}

QString shortAge(std::optional<qint64> timeMs, qint64 nowMs)
{
    if (!timeMs)
        return QStringLiteral("—");
    if (*timeMs > nowMs)
        return QStringLiteral("future");
    QString text = gaugeAge(*timeMs, nowMs);
    // The four characters removed are " ago" with its leading space. A text with neither phrase
    // passes through unchanged.
    if (const qsizetype at = text.indexOf(QLatin1String(" ago")); at >= 0)
        text.remove(at, 4);
    text.replace(QLatin1String("just now"), QLatin1String("now"));
    return text;
}

QString timestampAndAge(std::optional<qint64> timeMs, qint64 nowMs)
{
    if (!timeMs)
        return QStringLiteral("Unavailable");
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*timeMs).toLocalTime();
    return local.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + u' ' + local.timeZoneAbbreviation()
        + QStringLiteral(" (") + age(timeMs, nowMs) + u')';
}

int level(const RowWidths& widths, double width, double buttonSide)
{
    // With buttons of 36 the ends take 110. For texts of 60, 80 and 50, level 1 then needs 323 and
    // level 2 needs 258, so a width of 300 gives 2 and a width of 250 gives 3. Level 3 is the
    // fallback and is not measured, so its texts may still be too wide.
    const double ends = 38 + 2 * buttonSide;
    if (23 + widths.feedLabel + widths.tracker + widths.can + ends <= width)
        return 1;
    if (18 + widths.tracker + widths.can + ends <= width)
        return 2;
    return 3;
}

SegmentWeights segmentWeights(int level, double trackerText, double canText)
{
    // Rounding up and adding one keeps each weight above its text's width, and at least 1 for an
    // empty text. At level 3 a tracker text of 80.2 becomes 98.2 and weighs 100; a CAN text of 50
    // weighs 51.
    const double tracker = trackerText + (level == 3 ? 18 : 0);
    return {int(std::ceil(tracker)) + 1, int(std::ceil(canText)) + 1};
}

} // namespace gauge_status

QString GaugeStatusDetails::retainedText() const
{
    if (heldCount < 1)
        return {};
    return QStringLiteral("%1 last known CAN %2 retained at the original recorded time.")
        .arg(heldCount)
        .arg(heldCount == 1 ? QStringLiteral("reading") : QStringLiteral("readings"));
}

QString GaugeStatusDetails::unavailableText() const
{
    if (missingCount < 1)
        return {};
    return QStringLiteral("%1 displayed CAN %2 no measurement.")
        .arg(missingCount)
        .arg(missingCount == 1 ? QStringLiteral("field has") : QStringLiteral("fields have"));
}

GaugeStatusDetails gaugeStatusDetails(const GaugeStatusInputs& in)
{
    using namespace gauge_status;
    GaugeStatusDetails d;
    // The order is a ranking: a paused feed shows as paused even while still connected, and
    // connected wins over connecting.
    if (!in.live) {
        d.feedLabel = QStringLiteral("Paused");
        d.feedIcon = QStringLiteral("pause_circle_outline");
    } else if (in.connected) {
        d.feedLabel = QStringLiteral("Connected");
        d.feedIcon = QStringLiteral("sensors");
        d.feedPrimary = true;
    } else if (in.connecting) {
        d.feedLabel = QStringLiteral("Connecting…");
        d.feedIcon = QStringLiteral("sync");
    } else {
        d.feedLabel = QStringLiteral("Disconnected");
        d.feedIcon = QStringLiteral("sensors_off");
    }
    // Built from the label, so it has to follow the choice above: "Live CAN feed paused".
    d.feedDescription = QStringLiteral("Live CAN feed ") + d.feedLabel.toLower();

    d.trackerAge = age(in.trackerReceivedAt, in.nowMs);
    d.trackerShortAge = shortAge(in.trackerReceivedAt, in.nowMs);
    d.tracker = timestampAndAge(in.trackerReceivedAt, in.nowMs);
    d.lastCanRecorded = timestampAndAge(in.canRecordedAt, in.nowMs);
    d.lastCanReceived = timestampAndAge(in.canReceivedAt, in.nowMs);

    // Counts usable CAN readings with or without a time; `recorded` takes only those with one, and
    // the difference is reported below.
    int measured = 0;
    QList<qint64> recorded;
    for (const GaugeValue& reading : in.canReadings) {
        if (reading.source != GaugeSource::can)
            continue;
        // A reading without a usable value counts as missing even if it is held, so no reading
        // falls into both counts.
        if (!reading.isUsable()) {
            ++d.missingCount;
            continue;
        }
        ++measured;
        if (reading.held)
            ++d.heldCount;
        if (reading.recordTimeMs)
            recorded.append(*reading.recordTimeMs);
    }
    // Once sorted, the ends are the oldest and newest times, and equal ends mean that all times
    // are equal.
    std::sort(recorded.begin(), recorded.end());
    // Four usable readings of which three have a time leave 1.
    const qsizetype withoutTime = measured - recorded.size();
    if (recorded.isEmpty()) {
        d.canAge = d.shortCanAge = QStringLiteral("—");
        d.canDescription = measured > 0 ? QStringLiteral("Recorded time is unavailable for displayed CAN readings.")
                                        : QStringLiteral("No displayed CAN measurements.");
    } else if (withoutTime == 0 && recorded.first() == recorded.last()) {
        // One age can speak for all the readings only when they share the same millisecond and
        // none lacks a time. A single timed reading also ends up here.
        d.canAge = age(recorded.first(), in.nowMs);
        d.shortCanAge = shortAge(recorded.first(), in.nowMs);
        d.canDescription =
            QStringLiteral("Displayed CAN readings recorded ") + timestampAndAge(recorded.first(), in.nowMs) + u'.';
    } else {
        // Equal times also count as mixed when some reading has no time; oldest and newest then
        // name the same moment.
        d.canAge = d.shortCanAge = QStringLiteral("mixed");
        d.canDescription = QStringLiteral("Displayed CAN readings have different recorded times.\nOldest: ")
            + timestampAndAge(recorded.first(), in.nowMs) + QStringLiteral(".\nNewest: ")
            + timestampAndAge(recorded.last(), in.nowMs) + u'.';
        if (withoutTime > 0)
            d.canDescription +=
                QStringLiteral("\n%1 %2 no recorded time.")
                    .arg(withoutTime)
                    .arg(withoutTime == 1 ? QStringLiteral("reading has") : QStringLiteral("readings have"));
    }

    // The delay belongs to the newest CAN message, not to the readings on display. Whole seconds
    // are cut, not rounded: 2999 ms gives "2s", and anything below a second gives "0s".
    if (!in.canRecordedAt || !in.canReceivedAt)
        d.deliveryDelay = QStringLiteral("Unavailable");
    else if (*in.canReceivedAt < *in.canRecordedAt)
        d.deliveryDelay = QStringLiteral("Received before the recorded time; device clock may differ.");
    else
        d.deliveryDelay =
            QStringLiteral("%1s (received minus recorded time)").arg((*in.canReceivedAt - *in.canRecordedAt) / 1000);
    return d;
}

} // namespace vantorel
