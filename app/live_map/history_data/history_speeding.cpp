/*
 * Turns the speeding section of a report into stretches that can be drawn on the map, tapped and
 * described. For each reported stretch it looks for the history's own records, first by record id
 * and then by time, and falls back to the start, peak and end coordinates in the report when the
 * records say too little. The readers at the top accept numbers and ids in several JSON forms. The
 * signatures rest on them too, so one stretch or trip can be recognised again in another copy of
 * the report.
 */
#include "live_map/history_data/history_speeding.h"

#include "core/en_au_format.h"
#include "core/iso_date_time.h"
#include "core/json.h"
#include "live_map/history_data/history_panels.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Five minutes in microseconds. Records further apart are not joined by a line; exactly five
// minutes still is.
constexpr HistoryTimeUs maxGapUs = 300'000'000;

// The pointer leads into `object` and lasts only as long as it does. A key that holds a JSON null
// gives a pointer to that null, not a null pointer, so callers that care must test for both.
const Json* memberHistorySpeeding(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Accepts strings only, so a number or a list gives none, as does a text of nothing but spaces.
std::optional<QString> text(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString trimmed = jsonQString(value->get<std::string>()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Brings the forms of an id together: 42, 42.0 and "42" all give "42", so an id in the report
// finds its record however it was written. A fraction such as 42.5 gives none.
std::optional<QString> identifier(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer() || value->is_number_unsigned())
        return jsonQString(value->dump());
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return std::nullopt;
    }
    return text(value);
}

std::optional<double> numberHistorySpeeding(const Json* value)
{
    if (!value)
        return std::nullopt;
    double d = 0;
    if (value->is_number()) {
        d = value->get<double>();
    } else if (value->is_string()) {
        bool ok = false;
        // The whole text must be a number: " 61.5 " reads as 61.5, "61 km/h" as nothing.
        d = jsonQString(value->get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Qt also reads "inf" and "nan" as numbers, so texts need this check as well.
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

std::optional<GeoPoint> coordinates(const Json* lat, const Json* lon)
{
    const std::optional<double> a = numberHistorySpeeding(lat);
    const std::optional<double> o = numberHistorySpeeding(lon);
    // A pair at 0, 0 is taken as no position. A zero in just one of the two is kept, as on the
    // equator.
    if (!a || !o || std::abs(*a) > 90 || std::abs(*o) > 180 || (std::abs(*a) < 1e-10 && std::abs(*o) < 1e-10))
        return std::nullopt;
    return GeoPoint{*a, *o};
}

Json timeValue(const Json* value)
{
    const std::optional<HistoryTimeUs> time = history_panels::parseTime(value);
    if (!time)
        return Json();
    // The microseconds below the millisecond, passed on their own. C++ gives a negative remainder
    // for times before 1970, so −1 is brought to 999. Equal instants written in different zones
    // end up as the same text.
    return isoUtcText(historyDateTime(*time), int(((*time % 1000) + 1000) % 1000)).toStdString();
}

Json identifierValue(const Json* value)
{
    const std::optional<QString> id = identifier(value);
    // An unreadable value becomes a JSON null rather than being left out, so the places in a
    // signature's array stay fixed. The other value helpers do the same.
    return id ? Json(id->toStdString()) : Json();
}

Json numberValue(const Json* value)
{
    const std::optional<double> d = numberHistorySpeeding(value);
    return d ? Json(*d) : Json();
}

Json textValue(const Json* value)
{
    const std::optional<QString> t = text(value);
    return t ? Json(t->toStdString()) : Json();
}

GeoPoint position(const AssetHistoryRecord& record)
{
    // Reads both coordinates unchecked. Callers test the record with usable() first.
    return GeoPoint{*record.latitude, *record.longitude};
}

bool usable(const AssetHistoryRecord& record)
{
    if (!record.hasPosition())
        return false;
    // Only trackers with run-hour or odometer counters report fix states the overlay heeds.
    const QByteArray& raw = record.propertiesText();
    // A search of the raw text spares most records without these counters the JSON step. It can
    // also hit a nested key or a value, so the parsed top level is checked again below.
    if (!raw.contains("\"device_rh\"") && !raw.contains("\"device_odo\""))
        return true;
    const Json properties = record.properties();
    if (!properties.contains("device_rh") && !properties.contains("device_odo"))
        return true;
    const Json* fix = memberHistorySpeeding(properties, "fix_status");
    // A tracker that sends no fix state, or one that isn't text, keeps its records in use.
    if (!fix || !fix->is_string())
        return true;
    const QString status = jsonQString(fix->get<std::string>()).trimmed();
    return status != QLatin1String("0") && status != QLatin1String("1") && status != QLatin1String("5");
}

// Tells whether the records show an interruption: an unusable record, or more than five minutes
// between two neighbours.
bool hasBreak(const QList<const AssetHistoryRecord*>& records)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!usable(*records.at(i)))
            return true;
        if (i > 0 && records.at(i)->time - records.at(i - 1)->time > maxGapUs)
            return true;
    }
    return false;
}

bool worthUsing(const QList<const AssetHistoryRecord*>& records)
{
    qsizetype count = 0;
    for (const AssetHistoryRecord* r : records)
        count += usable(*r) ? 1 : 0;
    // Records with a break count even when they yield no line. One usable and one unusable record
    // draw nothing, but they keep the straight line between the reported points from being drawn
    // over the interruption. An empty list is not worth using.
    return count >= 2 || hasBreak(records);
}

QList<QList<GeoPoint>> recordSegments(const QList<const AssetHistoryRecord*>& records)
{
    QList<QList<GeoPoint>> out;
    QList<GeoPoint> run;
    const AssetHistoryRecord* previous = nullptr;
    auto endRun = [&] {
        // One point is not a line. It still reaches the stretch's `points`, which are gathered
        // separately.
        if (run.size() >= 2)
            out.append(run);
        run.clear();
    };
    for (const AssetHistoryRecord* r : records) {
        if (!usable(*r)) {
            endRun();
            // Forgetting the record before the break keeps the next usable one from being measured
            // against it.
            previous = nullptr;
            continue;
        }
        // Longitudes 179.9 and −179.9 are close on the ground but 359.8 apart as numbers. Cutting
        // there avoids a line across the whole map.
        if (previous
            && (r->time - previous->time > maxGapUs || std::abs(*r->longitude - *previous->longitude) > 180))
            endRun();
        const GeoPoint p = position(*r);
        if (run.isEmpty() || !(run.last() == p))
            run.append(p);
        // Set even when the point repeated the last one and was not added. A vehicle standing
        // still with records at 0, 200 and 400 s thus shows gaps of 200 s and isn't cut.
        previous = r;
    }
    endRun();
    return out;
}

QList<QList<GeoPoint>> snapshotSegments(const QList<std::optional<GeoPoint>>& candidates)
{
    QList<QList<GeoPoint>> out;
    QList<GeoPoint> run;
    auto endRun = [&] {
        if (run.size() >= 2)
            out.append(run);
        run.clear();
    };
    for (const std::optional<GeoPoint>& c : candidates) {
        // A missing point breaks the line instead of being skipped: with a start and an end but no
        // peak, nothing is joined and no segment results.
        if (!c) {
            endRun();
            continue;
        }
        if (!run.isEmpty() && std::abs(c->longitude - run.last().longitude) > 180)
            endRun();
        if (!run.isEmpty() && run.last() == *c)
            continue;
        run.append(*c);
    }
    endRun();
    return out;
}

} // namespace

namespace history_speeding {

QByteArray stretchSignature(const Json& s)
{
    // The ids, times and places that identify a stretch, in a fixed order. Each is normalised
    // first, so "80" and 80 agree. Fields such as the band or duration take no part, and a change
    // to the list or its order changes the keys built from it.
    const Json values = Json::array({identifierValue(memberHistorySpeeding(s, "start_record_id")),
                                     identifierValue(memberHistorySpeeding(s, "end_record_id")),
                                     identifierValue(memberHistorySpeeding(s, "peak_record_id")), timeValue(memberHistorySpeeding(s, "start")),
                                     timeValue(memberHistorySpeeding(s, "end")), numberValue(memberHistorySpeeding(s, "start_lat")),
                                     numberValue(memberHistorySpeeding(s, "start_lon")), numberValue(memberHistorySpeeding(s, "peak_lat")),
                                     numberValue(memberHistorySpeeding(s, "peak_lon")), numberValue(memberHistorySpeeding(s, "end_lat")),
                                     numberValue(memberHistorySpeeding(s, "end_lon"))});
    return canonicalJson(values);
}

QByteArray tripSignature(const Json& t)
{
    // Trips are told apart by type, times and label only, so two trips equal in all four count as
    // the same.
    return canonicalJson(Json::array({textValue(memberHistorySpeeding(t, "trip_type")), timeValue(memberHistorySpeeding(t, "start")),
                                      timeValue(memberHistorySpeeding(t, "end")), textValue(memberHistorySpeeding(t, "label"))}));
}

QColor colour(const Json* value)
{
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9a-fA-F]+")));
    const QColor fallback(0xDC, 0x35, 0x45);
    if (!value || !value->is_string())
        return fallback;
    const QString raw = jsonQString(value->get<std::string>());
    if (!hex.match(raw).hasMatch())
        return fallback;
    QString digits = raw.mid(1);
    // The short forms double each digit: "#f80" becomes "ff8800", and "#f808" becomes "ff880088".
    if (digits.size() == 3 || digits.size() == 4) {
        QString doubled;
        for (QChar c : digits)
            doubled += QString(2, c);
        digits = doubled;
    }
    bool ok = false;
    if (digits.size() == 6) {
        const uint rgb = digits.toUInt(&ok, 16);
        return ok ? QColor::fromRgb(QRgb(0xFF000000u | rgb)) : fallback;
    }
    if (digits.size() == 8) {
        const uint rgba = digits.toUInt(&ok, 16);
        if (!ok)
            return fallback;
        // Alpha comes last in this text, while Qt's own eight-digit names put it first, so the
        // bytes are taken apart by hand. "#ff880080" is an orange with alpha 128.
        return QColor(int((rgba >> 24) & 0xFF), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF), int(rgba & 0xFF));
    }
    return fallback;
}

const HistorySpeedingStretch* nearest(QPointF tap, const std::function<QPointF(GeoPoint)>& project,
                                      const QList<HistorySpeedingStretch>& stretches)
{
    // A squared distance: a tap counts up to 12 units away, in whatever units `project` returns.
    // Comparing squares saves a root per segment.
    double best = 144;
    const HistorySpeedingStretch* answer = nullptr;
    for (const HistorySpeedingStretch& stretch : stretches)
        for (const QList<GeoPoint>& segment : stretch.segments)
            for (qsizetype i = 1; i < segment.size(); ++i) {
                const QPointF a = project(segment.at(i - 1));
                const QPointF b = project(segment.at(i));
                const QPointF ab = b - a;
                const double length = QPointF::dotProduct(ab, ab);
                // The nearest point on the segment, held between its ends. Two points projected to
                // the same spot are measured as one point.
                const double t = length == 0 ? 0 : std::clamp(QPointF::dotProduct(tap - a, ab) / length, 0.0, 1.0);
                const QPointF d = tap - (a + ab * t);
                const double squared = QPointF::dotProduct(d, d);
                // Equal distances go to the later stretch, and exactly 12 units still counts. The
                // pointer returned leads into `stretches`, so that list must outlive it.
                if (squared <= best) {
                    best = squared;
                    answer = &stretch;
                }
            }
    return answer;
}

bool forLimit(const Json& section, std::optional<double> limitKmh)
{
    // Without a chosen limit every section fits. With one, a section that gives no limit does not.
    if (!limitKmh)
        return true;
    const Json* limit = memberHistorySpeeding(section, "limit_kmh");
    if (!limit || limit->is_null())
        return false;
    // Taken as text, so 80 and "80.0" both read as 80.
    bool ok = false;
    const QString text = limit->is_string() ? jsonQString(limit->get<std::string>()) : jsonQString(limit->dump());
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value == *limitKmh;
}

QString speedText(double kmh)
{
    if (kmh == std::trunc(kmh) && std::abs(kmh) < 1e15)
        return QString::number(qint64(kmh));
    return QString::number(kmh, 'f', 1);
}

QString durationText(const Json* seconds)
{
    std::optional<qint64> total;
    if (seconds && seconds->is_number()) {
        const double d = seconds->get<double>();
        // The bound keeps the rounding within range. Fractions go to the nearest second, so 59.6
        // becomes 60 and shows as "1m 0s".
        if (std::isfinite(d) && std::abs(d) < 1e15)
            total = std::llround(d);
    } else if (seconds && seconds->is_string()) {
        bool ok = false;
        // Text must be a whole number of seconds: "90" is read, while "90.5" gives the dash.
        const qint64 n = jsonQString(seconds->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            total = n;
    }
    if (!total || *total < 0)
        return QStringLiteral("—");
    const qint64 s = *total;
    if (s < 60)
        return QString::number(s) + u's';
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral("m ") + QString::number(s % 60) + u's';
    // From an hour on the seconds are dropped, not rounded: 3725 s shows as "1h 2m".
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number((s % 3600) / 60) + u'm';
}

QStringList detailLines(const HistorySpeedingStretch& stretch, const QTimeZone& zone)
{
    // Every time shown goes through here, so start and end share the caller's zone.
    const auto local = [&zone](HistoryTimeUs time) {
        return enau::numericDateTime(historyDateTime(time).toTimeZone(zone), true);
    };
    QStringList lines;
    if (stretch.start)
        lines.append(local(*stretch.start));
    if (stretch.end)
        lines.append(QStringLiteral("To ") + local(*stretch.end));
    if (stretch.peakSpeed)
        lines.append(QStringLiteral("Peak ") + speedText(*stretch.peakSpeed) + QStringLiteral(" km/h"));
    if (stretch.peakOver)
        lines.append(speedText(*stretch.peakOver) + QStringLiteral(" km/h over the limit"));
    if (stretch.band)
        lines.append(QStringLiteral("Band: ") + *stretch.band);
    const Json* duration = memberHistorySpeeding(stretch.stretch, "duration_s");
    // A duration that is present but unreadable still gets its line, with a dash. Only a missing
    // or null one is left out.
    if (duration && !duration->is_null())
        lines.append(QStringLiteral("Duration: ") + durationText(duration));
    const Json* distance = memberHistorySpeeding(stretch.stretch, "distance_km");
    if (distance && !distance->is_null())
        lines.append(
            QStringLiteral("Distance: ")
            + (distance->is_string() ? jsonQString(distance->get<std::string>()) : jsonQString(distance->dump()))
            + QStringLiteral(" km"));
    if (stretch.driver && !stretch.driver->isEmpty())
        lines.append(*stretch.driver
                     + (stretch.driverSource && !stretch.driverSource->isEmpty()
                            ? QStringLiteral(" · ") + *stretch.driverSource : QString()));
    return lines;
}

} // namespace history_speeding

bool HistorySpeedingStretch::belongsToTrip(const Json& other) const
{
    // Compared by signature, so a trip from another copy of the report matches as long as its
    // type, times and label agree.
    return history_speeding::tripSignature(trip) == history_speeding::tripSignature(other);
}

HistorySpeedingOverlay HistorySpeedingOverlay::fromReport(const AssetHistory& history, const Json& section)
{
    HistorySpeedingOverlay overlay;
    const Json* state = memberHistorySpeeding(section, "state");
    const Json* trips = memberHistorySpeeding(section, "trips");
    // Anything but a ready section with a list of trips gives an empty overlay rather than an
    // error.
    if (!state || !state->is_string() || state->get<std::string>() != "ready" || !trips || !trips->is_array())
        return overlay;

    const QList<AssetHistoryRecord>& records = history.records();
    QHash<QString, qsizetype> byId;
    byId.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records.at(i).id && !records.at(i).id->isEmpty() && !byId.contains(*records.at(i).id))
            byId.insert(*records.at(i).id, i); // the first of a repeated id
    auto find = [&](const Json* value) -> std::optional<qsizetype> {
        const std::optional<QString> id = identifier(value);
        if (!id)
            return std::nullopt;
        // Gives a position in `records`, so two ids found this way mark out a range of the
        // history.
        const auto found = byId.constFind(*id);
        return found == byId.cend() ? std::nullopt : std::optional(*found);
    };

    for (qsizetype i = 0; i < qsizetype(trips->size()); ++i) {
        const Json& trip = (*trips)[size_t(i)];
        const Json* stretches = memberHistorySpeeding(trip, "stretches");
        if (!trip.is_object() || !stretches || !stretches->is_array())
            continue;
        for (qsizetype j = 0; j < qsizetype(stretches->size()); ++j) {
            const Json& s = (*stretches)[size_t(j)];
            if (!s.is_object())
                continue;
            HistorySpeedingStretch out;
            out.stretch = s;
            out.trip = trip;
            out.start = history_panels::parseTime(memberHistorySpeeding(s, "start"));
            out.end = history_panels::parseTime(memberHistorySpeeding(s, "end"));
            // A stretch that ends before it starts is left out. `i` and `j` still count it, so the
            // keys of the others keep their places in the report.
            if (out.start && out.end && *out.end < *out.start)
                continue;

            QList<const AssetHistoryRecord*> used;
            const std::optional<qsizetype> from = find(memberHistorySpeeding(s, "start_record_id"));
            const std::optional<qsizetype> to = find(memberHistorySpeeding(s, "end_record_id"));
            // The ids may come in either order. The range includes both ends, and a single shared
            // id gives one record.
            if (from && to)
                for (qsizetype k = std::min(*from, *to); k <= std::max(*from, *to); ++k)
                    used.append(&records.at(k));
            bool useRecords = worthUsing(used);
            // The second try, by time, when an id is unknown or its range tells too little. Both
            // times are needed, and records exactly at the start or end belong to it.
            if (!useRecords && out.start && out.end) {
                used.clear();
                const auto first = std::lower_bound(records.cbegin(), records.cend(), *out.start,
                                                    [](const AssetHistoryRecord& r, HistoryTimeUs t) { return r.time < t; });
                for (auto it = first; it != records.cend() && it->time <= *out.end; ++it)
                    used.append(&*it);
                useRecords = worthUsing(used);
            }

            const std::optional<qsizetype> peakIndex = find(memberHistorySpeeding(s, "peak_record_id"));
            // The reported peak comes first, and the peak record's position only fills in for it.
            // This has to be settled before the reported points below, which use the peak as their
            // middle one.
            out.peak = coordinates(memberHistorySpeeding(s, "peak_lat"), memberHistorySpeeding(s, "peak_lon"));
            if (!out.peak && peakIndex && usable(records.at(*peakIndex)))
                out.peak = position(records.at(*peakIndex));

            QList<GeoPoint> candidates;
            if (useRecords) {
                out.segments = recordSegments(used);
                for (const AssetHistoryRecord* r : used)
                    if (usable(*r))
                        candidates.append(position(*r));
            } else {
                // Start, peak, end: snapshotSegments() joins neighbours in this order.
                const QList<std::optional<GeoPoint>> reported{coordinates(memberHistorySpeeding(s, "start_lat"), memberHistorySpeeding(s, "start_lon")),
                                                              out.peak,
                                                              coordinates(memberHistorySpeeding(s, "end_lat"), memberHistorySpeeding(s, "end_lon"))};
                out.segments = snapshotSegments(reported);
                for (const std::optional<GeoPoint>& p : reported)
                    if (p)
                        candidates.append(*p);
            }
            // Added even when the line comes from records, since the reported peak need not lie on
            // one of them.
            if (out.peak)
                candidates.append(*out.peak);
            for (const GeoPoint& p : candidates)
                if (!out.points.contains(p))
                    out.points.append(p);

            const Json* op = memberHistorySpeeding(trip, "operator");
            // An operator object replaces the older-style fields entirely: if it has no name, the
            // trip's "driver" is not consulted.
            if (op && op->is_object()) {
                out.driver = text(memberHistorySpeeding(*op, "name"));
                out.driverSource = text(memberHistorySpeeding(*op, "source_label"));
                if (!out.driverSource)
                    out.driverSource = text(memberHistorySpeeding(*op, "source"));
            } else {
                out.driver = text(memberHistorySpeeding(trip, "driver"));
                out.driverSource = text(memberHistorySpeeding(trip, "driver_source"));
            }
            // The two positions keep the key distinct when stretches have equal signatures: the
            // third stretch of the first trip starts with "0:2:". The key therefore changes if the
            // report's order does.
            out.key = QString::number(i) + QLatin1Char(':') + QString::number(j) + QLatin1Char(':')
                      + QString::fromUtf8(history_speeding::stretchSignature(s));
            out.colour = history_speeding::colour(memberHistorySpeeding(s, "colour"));
            out.band = text(memberHistorySpeeding(s, "band"));
            out.peakSpeed = numberHistorySpeeding(memberHistorySpeeding(s, "peak_speed"));
            out.peakOver = numberHistorySpeeding(memberHistorySpeeding(s, "peak_over"));
            overlay.m_stretches.append(std::move(out));
        }
    }
    return overlay;
}

const HistorySpeedingStretch* HistorySpeedingOverlay::stretchFor(const Json& stretch) const
{
    const QByteArray signature = history_speeding::stretchSignature(stretch);
    // The first stretch with an equal signature wins. The pointer leads into the overlay's own
    // list, so it must not be used after the overlay is gone or replaced.
    for (const HistorySpeedingStretch& s : m_stretches)
        if (history_speeding::stretchSignature(s.stretch) == signature)
            return &s;
    return nullptr;
}

QList<HistorySpeedingStretch> HistorySpeedingOverlay::forTrip(const Json& trip) const
{
    QList<HistorySpeedingStretch> out;
    // Keeps the report's order. Trips with equal signatures share their stretches here.
    for (const HistorySpeedingStretch& s : m_stretches)
        if (s.belongsToTrip(trip))
            out.append(s);
    return out;
}

} // namespace vantorel
