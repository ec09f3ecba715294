#pragma once

#include "core/json.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/history_data/asset_history.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace vantorel {

/// One reported stretch of speeding as the history map draws it: its lines through the history's
/// records (or the reported points), its peak, colour and band, and a key stable for the same
/// report and history.
struct HistorySpeedingStretch
{
    QString key;
    Json stretch;
    Json trip;
    std::optional<HistoryTimeUs> start;
    std::optional<HistoryTimeUs> end;
    std::optional<GeoPoint> peak;
    QList<QList<GeoPoint>> segments;
    QList<GeoPoint> points;
    QColor colour;
    std::optional<QString> band;
    std::optional<QString> driver;
    std::optional<QString> driverSource;
    std::optional<double> peakSpeed;
    std::optional<double> peakOver;

    bool belongsToTrip(const Json& trip) const;
};

/// The speeding section of an analysis turned into stretches, in report order. Malformed parts
/// are skipped; building never throws.
class HistorySpeedingOverlay
{
public:
    static HistorySpeedingOverlay fromReport(const AssetHistory& history, const Json& section);

    const QList<HistorySpeedingStretch>& stretches() const { return m_stretches; }
    /// The first stretch with the signature of this report stretch.
    const HistorySpeedingStretch* stretchFor(const Json& stretch) const;
    QList<HistorySpeedingStretch> forTrip(const Json& trip) const;

private:
    QList<HistorySpeedingStretch> m_stretches;
};

namespace history_speeding {
/// The stretch's identity: its record ids, times and reported coordinates as compact JSON.
QByteArray stretchSignature(const Json& stretch);
QByteArray tripSignature(const Json& trip);
/// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa"; anything else is #DC3545.
QColor colour(const Json* value);
/// The stretch nearest a tap within 12 px; the later of equally near ones.
const HistorySpeedingStretch* nearest(QPointF tap, const std::function<QPointF(GeoPoint)>& project,
                                      const QList<HistorySpeedingStretch>& stretches);
/// Whether a speeding section was worked out for the limit in effect: with a limit, its
/// "limit_kmh" read as a decimal number must equal it (80 matches 80.0); without one, any.
bool forLimit(const Json& section, std::optional<double> limitKmh);
/// A speed or excess: whole when it has no fraction, else with one decimal.
QString speedText(double kmh);
/// "59s", "1m 0s", "1h 2m"; "—" for none, a negative or an unreadable value. A number is rounded,
/// a text read as a whole number.
QString durationText(const Json* seconds);
/// The details card's lines under its title, each only when its value is there: the start and
/// "To " the end (DD/MM/YYYY HH:MM:SS in `zone`), the peak, the excess over the limit, the band,
/// the duration, the distance and the driver with the source.
QStringList detailLines(const HistorySpeedingStretch& stretch, const QTimeZone& zone);
} // namespace history_speeding

} // namespace vantorel
