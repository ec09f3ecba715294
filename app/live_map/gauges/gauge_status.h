#pragma once

#include "live_map/gauges/gauge_definitions.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// What the gauges status row is built from; every age is measured against `nowMs`.
struct GaugeStatusInputs
{
    qint64 nowMs = 0;
    /// The live CAN feed is meant to run now; false shows it as paused.
    bool live = false;
    bool connected = false;
    bool connecting = false;
    /// When the tracker's newest location message was received.
    std::optional<qint64> trackerReceivedAt;
    /// Recorded and received times of the newest CAN message.
    std::optional<qint64> canRecordedAt;
    std::optional<qint64> canReceivedAt;
    /// The readings on display; only CAN readings count.
    QList<GaugeValue> canReadings;
};

/// The status row's texts, worked out once per build. The live CAN feed, the tracker's
/// freshness and the age of the CAN readings on display are kept apart on purpose: people
/// read a connected feed as fresh readings, and it is not.
struct GaugeStatusDetails
{
    QString feedLabel;
    QString feedDescription;
    /// The feed's icon name; `feedPrimary` when it takes the primary colour.
    QString feedIcon;
    bool feedPrimary = false;
    QString trackerAge;
    QString trackerShortAge;
    QString tracker;
    QString canAge;
    QString shortCanAge;
    QString canDescription;
    QString lastCanRecorded;
    QString lastCanReceived;
    QString deliveryDelay;
    int heldCount = 0;
    int missingCount = 0;

    /// The "Retained readings" entry of the reading status, or empty without held readings.
    QString retainedText() const;
    /// The "Unavailable readings" entry, or empty when every reading has a value.
    QString unavailableText() const;
};

GaugeStatusDetails gaugeStatusDetails(const GaugeStatusInputs& inputs);

/// The status row's own time texts.
namespace gauge_status {

/// "—" without a time, "future time" after now, else the gauge age.
QString age(std::optional<qint64> timeMs, qint64 nowMs);
/// "—", "future", or the gauge age without " ago" and with "now" for "just now".
QString shortAge(std::optional<qint64> timeMs, qint64 nowMs);
/// "Unavailable", or the local time as dd/MM/yyyy HH:mm:ss, its zone and the age in brackets.
QString timestampAndAge(std::optional<qint64> timeMs, qint64 nowMs);

/// Measured widths of the row's texts on one line, for fitting it into a width.
struct RowWidths
{
    double feedLabel = 0;
    /// "Tracker " and the tracker age.
    double tracker = 0;
    /// "CAN " and the CAN age.
    double can = 0;
};

/// 1: icon, feed label and both ages; 2: without the feed label; 3: short ages. `buttonSide`
/// is 48 on touch platforms, else 36.
int level(const RowWidths& widths, double width, double buttonSide);

/// The shares of the width left for the tracker and CAN segments: their weights.
struct SegmentWeights
{
    int tracker = 1;
    int can = 1;
};
/// `trackerText` and `canText` are the measured widths of what the segments show at `level`.
SegmentWeights segmentWeights(int level, double trackerText, double canText);

} // namespace gauge_status
} // namespace vantorel
