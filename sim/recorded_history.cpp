/*
 * Simulates days of driving for one asset and renders them as JSON replies. A Recorder carries
 * position, odometer, fuel and clock from step to step and appends points, trips, CAN readings and
 * sign-ins to the history's parts. Const methods then read those parts: the large reply is written
 * as text on several threads, the smaller sections are built with the JSON library. Points must
 * stay in time order, because time ranges are found by binary search. A record's index in the
 * whole history gives its id, so it keeps that id whatever range is asked for.
 */
#include "sim/recorded_history.h"

#include "sim/sim_clock.h"
#include "sim/sim_random.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace vantorel::sim {

namespace {

using nlohmann::json;

// The fleet works in Brisbane time, which keeps no daylight saving.
constexpr qint64 localOffsetMs = 10 * hourMs;

/// "2024-05-01T10:00:00Z" into `out` (room for 32 bytes).
void writeIso(qint64 ms, char* out)
{
    qint64 seconds = ms / 1000;
    qint64 days = seconds / 86400;
    qint64 rest = seconds % 86400;
    // Division truncates towards zero, so a time before 1970 leaves a negative rest. Borrowing a
    // day mends it: -1 second becomes day -1 with rest 86399, which is 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Shifting by 719468 counts days from 0000-03-01, so that a leap day falls at the end of its
    // year. An era is 400 years or 146097 days; the negative branch makes the division round down.
    // Day 0 of 1970 becomes 719468, which is era 4 and day 135080 of that era.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    qint64 year = yoe + era * 400;
    // Day of the year counted from 1 March, with months from March as 0. Going on from day 135080:
    // yoe is 369, doy is 306 and mp is 10, which gives day 1 and month 1.
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they need one added: 1969
    // becomes 1970 in the example.
    year += month <= 2 ? 1 : 0;
    // Written digit by digit: a long history writes two of these per record.
    if (year < 0 || year > 9999) {
        std::snprintf(out, 32, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(year), int(month), int(day), int(rest / 3600),
                      int(rest / 60 % 60), int(rest % 60));
        return;
    }
    // Holds for 0 to 99 only, which is why years outside four digits are handed to snprintf above.
    const auto two = [](char* at, qint64 value) {
        at[0] = char('0' + value / 10);
        at[1] = char('0' + value % 10);
    };
    two(out, year / 100);
    two(out + 2, year % 100);
    out[4] = '-';
    two(out + 5, month);
    out[7] = '-';
    two(out + 8, day);
    out[10] = 'T';
    two(out + 11, rest / 3600);
    out[13] = ':';
    two(out + 14, rest / 60 % 60);
    out[16] = ':';
    two(out + 17, rest % 60);
    out[19] = 'Z';
    out[20] = '\0';
}

std::string iso(qint64 ms)
{
    char text[32];
    writeIso(ms, text);
    return text;
}

/// Drives an asset along the road network and writes what its tracker records.
class Recorder
{
public:
    // The seed depends on nothing but the asset's id. Every draw moves the generator on, so
    // adding, dropping or reordering one changes all that follows in that asset's history.
    Recorder(const RoadNetwork& roads, const FleetAsset& asset, RecordedHistory::Parts& out)
        : m_roads(roads)
        , m_rng(0x48495354ULL * 31 + quint64(asset.id) * 0x9e3779b97f4a7c15ULL)
        , m_out(out)
    {
        // Without any road nodes the node stays -1 and the asset stands at its own coordinates:
        // drive then writes its start and stop records and no moving ones.
        m_node = roads.nodes().isEmpty() ? -1 : roads.nearestNode(asset.latitude, asset.longitude);
        if (m_node >= 0) {
            m_lat = roads.nodes().at(m_node).latitude;
            m_lon = roads.nodes().at(m_node).longitude;
        } else {
            m_lat = asset.latitude;
            m_lon = asset.longitude;
        }
        m_odometerKm = 20000 + m_rng.range(0, 30000);
        m_runSeconds = quint32(m_rng.between(2'000'000, 9'000'000));
        m_fuel = m_rng.range(55, 90);
    }

    /// Two crews a day, each from its pre-start sign-in: the first from just after midnight to
    /// about noon, the second from the changeover to late evening; parked over midnight.
    void day(qint64 dayStart)
    {
        // Zero marks a clock not started yet. On later days it stands where the day before left
        // it, which may be a little past midnight when the last break overran.
        if (m_t == 0)
            m_t = dayStart;
        // Local times: the first start falls from 00:15, the changeover from 11:30, the second
        // start 20 to 40 minutes after the changeover, and the last end from 23:15.
        const qint64 firstStart = dayStart + 15 * minuteMs + qint64(m_rng.range(0, 30)) * minuteMs;
        const qint64 changeover = dayStart + 11 * hourMs + 30 * minuteMs + qint64(m_rng.range(0, 30)) * minuteMs;
        const qint64 secondStart = changeover + qint64(m_rng.range(20, 40)) * minuteMs;
        const qint64 lastEnd = dayStart + 23 * hourMs + 15 * minuteMs + qint64(m_rng.range(0, 25)) * minuteMs;
        shift(firstStart, changeover);
        shift(secondStart, lastEnd);
        park(dayStart + dayMs);
    }

private:
    void shift(qint64 start, qint64 end)
    {
        // Does nothing when the previous shift's last break ran past this start. The sign-in below
        // therefore takes the clock, not the planned start, and so stays in step with the points.
        park(start);
        // The number equals the entry's position in the list; signInOf relies on that to find it
        // again.
        m_out.signIns.push_back({m_t, m_signIns++});
        // No new leg begins in the last half hour. The break after a leg isn't cut at the end, so
        // the clock can leave this loop later than that.
        while (m_t < end - 30 * minuteMs) {
            drive(std::min(end, m_t + qint64(m_rng.range(40, 110)) * minuteMs));
            if (m_rng.chance(0.7))
                idle(m_t + qint64(m_rng.range(6, 18)) * minuteMs);
            else
                park(m_t + qint64(m_rng.range(15, 40)) * minuteMs);
        }
    }

    // Appends one point from the present state at the present clock time. The returned reference
    // points into the vector and holds only until the next record is appended.
    RecordedPoint& record(bool ignition, bool moving, double speed, qint16 event)
    {
        RecordedPoint p;
        p.ms = m_t;
        p.latitude = m_lat;
        p.longitude = m_lon;
        p.odometerKm = m_odometerKm;
        p.runSeconds = m_runSeconds;
        p.speedKmh = float(speed);
        p.heading = float(m_heading);
        p.limitKmh = float(m_limit);
        p.event = event;
        p.ignition = ignition;
        p.moving = moving;
        // A tunnel costs 3 to 6 moving records their position. The draw that starts one acts from
        // the next moving record on; standing records don't count it down.
        if (moving && m_tunnelLeft > 0) {
            p.positioned = false;
            --m_tunnelLeft;
        } else if (moving && m_rng.chance(0.002)) {
            m_tunnelLeft = m_rng.between(3, 6);
        }
        // A poor fix is drawn for moving records that have a position. Those in a tunnel skip the
        // draw and keep the good fix status, though they carry no coordinates.
        p.fix = !(p.positioned && moving && m_rng.chance(0.005));
        m_out.points.push_back(p);
        // At most one CAN reading a minute, and none with the ignition off. Engine speed follows
        // road speed: 60 km/h gives 1100 + 60 * 14 = 1940 rpm, and standing gives 760.
        if (ignition && m_t - m_lastCanMs >= minuteMs) {
            m_lastCanMs = m_t;
            m_out.can.push_back({m_t, m_fuel, moving ? int(1100 + speed * 14) : 760});
        }
        return m_out.points.back();
    }

    /// Ignition on, away along the roads until `until`, then a movement stop.
    void drive(qint64 until)
    {
        RecordedTrip trip;
        // Trips refer to their records by index, first and last both included. That holds because
        // points are only ever appended.
        trip.first = int(m_out.points.size());
        record(true, false, 0, 1);
        advanceClock(10 * secondMs, true);
        bool speeding = false;
        bool firstMoving = true;
        while (m_t < until && m_node >= 0) {
            // The test comes before the step, so an edge is left on the record after the one that
            // reached its end.
            if (m_edge < 0 || m_along >= m_roads.edges().at(m_edge).lengthM)
                nextEdge();
            const RoadEdge& edge = m_roads.edges().at(m_edge);
            // A halt lasts a number of records, not seconds. They have speed 0 but still count as
            // moving.
            double speed = m_halt > 0 ? 0 : m_limit * m_pace;
            if (m_halt > 0)
                --m_halt;
            const qint64 step = qint64(m_rng.between(7, 10)) * secondMs;
            // Speed in km/h over 3.6 gives metres a second, and the step is in milliseconds: 60
            // km/h for 9000 ms is 150 m.
            const double metres = speed / 3.6 * double(step) / 1000.0;
            m_along = std::min(edge.lengthM, m_along + metres);
            m_roads.pointOnEdge(m_edge, m_along, m_lat, m_lon);
            m_heading = edge.bearingDeg;
            m_odometerKm += metres / 1000;
            trip.distanceKm += metres / 1000;
            // Uses 0.035 points of fuel a kilometre, so 100 km costs 3.5 points. The floor of 3
            // keeps a long leg from running the tank empty, since refuelling waits for park.
            m_fuel = std::max(3.0, m_fuel - metres / 1000 * 0.035);
            // More than 5 km/h over counts as speeding, the same margin that opens a stretch in
            // section. On a 60 road a pace of 1.25 gives 75, which is over 65.
            const bool over = speed > m_limit + 5;
            // -1 means no event, and the reply then leaves out the reason. The first moving record
            // carries 16 unless it is already over the limit, when 51 takes its place.
            qint16 code = firstMoving ? 16 : -1;
            if (over && !speeding)
                code = 51; // the first record of a stretch over the limit
            else if (!firstMoving && m_rng.chance(0.0005))
                code = 47; // a harsh brake
            RecordedPoint& p = record(true, true, speed, code);
            firstMoving = false;
            trip.maxSpeedKmh = std::max(trip.maxSpeedKmh, p.speedKmh);
            // Remembered so that 51 comes once for a stretch, even one that runs over several
            // edges. A record back within the margin arms it again.
            speeding = over;
            advanceClock(step, true);
        }
        // The stop record belongs to the trip and is its last index.
        record(true, false, 0, 20);
        trip.last = int(m_out.points.size()) - 1;
        m_out.trips.push_back(trip);
        // Moves on so that the first record of the idle or park that follows doesn't share the
        // stop record's time.
        advanceClock(10 * secondMs, true);
    }

    /// Standing with the ignition on, within a few metres.
    void idle(qint64 until)
    {
        // The scatter is taken around the saved spot, not the last record, so a long idle doesn't
        // wander. The spot is put back at the end. 0.00003 degrees of latitude is about 3 metres.
        const double lat = m_lat;
        const double lon = m_lon;
        while (m_t < until) {
            m_lat = lat + m_rng.range(-0.00003, 0.00003);
            m_lon = lon + m_rng.range(-0.00003, 0.00003);
            record(true, false, 0, -1);
            advanceClock(10 * secondMs, true);
        }
        m_lat = lat;
        m_lon = lon;
    }

    /// Ignition off until `until`; a tracker heartbeat every 15 minutes, a refuel when low.
    void park(qint64 until)
    {
        // Without this return a time already passed would set the clock back, and the points would
        // lose the order that the binary searches need.
        if (m_t >= until)
            return;
        record(false, false, 0, 3);
        // The refuel reading goes to the CAN list directly, as record writes none with the
        // ignition off. Engine speed is 0 for the same reason.
        if (m_fuel < 30) {
            m_fuel = m_rng.range(92, 98);
            m_out.can.push_back({m_t + minuteMs, m_fuel, 0});
        }
        // Heartbeats fall strictly before the end. Parked for 40 minutes, the asset records at 0,
        // 15 and 30 minutes, then the clock is set to 40 exactly. The run seconds stand still
        // meanwhile.
        for (m_t += 15 * minuteMs; m_t < until; m_t += 15 * minuteMs)
            record(false, false, 0, 21);
        m_t = until;
    }

    void advanceClock(qint64 step, bool ignition)
    {
        m_t += step;
        if (ignition)
            m_runSeconds += quint32(step / 1000);
    }

    void nextEdge()
    {
        // The first call starts from the node nearest the asset; later ones start from the node
        // where the finished edge ends.
        const RoadNode& node = m_roads.nodes().at(m_edge < 0 ? m_node : m_roads.edges().at(m_edge).to);
        if (m_edge >= 0)
            m_node = m_roads.edges().at(m_edge).to;
        if (node.outEdges.isEmpty()) {
            m_edge = -1;
            m_node = -1;
            return;
        }
        int choice = node.outEdges.at(m_rng.below(int(node.outEdges.size())));
        // Avoid turning straight back where another road goes on.
        if (m_edge >= 0 && node.outEdges.size() > 1 && m_roads.edges().at(choice).to == m_roads.edges().at(m_edge).from)
            choice = node.outEdges.at((node.outEdges.indexOf(choice) + 1) % node.outEdges.size());
        // Where the draw led back to the edge's own start, the next entry of the node's list was
        // taken, wrapping round: with edges 4 and 9 and a draw of 9, 4 is driven.
        m_edge = choice;
        m_along = 0;
        m_limit = m_roads.edges().at(m_edge).limitKmh;
        // Pace is fixed for the whole edge as a share of its limit. About one edge in twelve is
        // driven at 1.2 to 1.35 times the limit, which is where speeding comes from; the rest stay
        // at or near it.
        m_pace = m_rng.chance(0.08) ? m_rng.range(1.2, 1.35) : m_rng.range(0.7, 1.02);
        m_halt = m_rng.chance(0.03) ? m_rng.between(3, 9) : 0;
    }

    // Held by reference, as is the output, so both must outlive the recorder.
    const RoadNetwork& m_roads;
    SimRandom m_rng;
    RecordedHistory::Parts& m_out;
    int m_node = -1;
    // -1 until the first edge is chosen; m_node alone gives the place until then.
    int m_edge = -1;
    double m_along = 0;
    double m_limit = 60;
    double m_pace = 1;
    int m_halt = 0;
    int m_tunnelLeft = 0;
    double m_lat = 0;
    double m_lon = 0;
    double m_heading = 0;
    double m_odometerKm = 0;
    quint32 m_runSeconds = 0;
    double m_fuel = 60;
    qint64 m_t = 0;
    // Starting at 0 makes the very first record with the ignition on write a CAN reading.
    qint64 m_lastCanMs = 0;
    int m_signIns = 0;
};

void appendNumber(QByteArray& out, double value, int decimals)
{
    // As printf's "%.*f" writes it, without its cost: a long history writes millions.
    char text[64];
    // to_chars reports an error when the text doesn't fit the buffer; such a value takes the
    // slower route below.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (written.ec == std::errc())
        out.append(text, qsizetype(written.ptr - text));
    else
        out.append(QByteArray::number(value, 'f', decimals));
}

void appendInteger(QByteArray& out, qint64 value)
{
    // The longest 64-bit value takes 20 characters with its sign, so the result needs no check.
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, value);
    out.append(text, qsizetype(written.ptr - text));
}

/// A double as the JSON library writes it: the shortest text that reads back the same, with
/// ".0" on a whole number.
void appendJsonDouble(QByteArray& out, double value)
{
    char text[64];
    // 87 is written as "87" here and gets ".0" below, while 87.5 already has its point. Exponents,
    // "nan" and "inf" are left alone as well.
    const auto written = std::to_chars(text, text + sizeof text, value);
    const qsizetype size = qsizetype(written.ptr - text);
    out.append(text, size);
    if (std::none_of(text, written.ptr, [](char c) { return c == '.' || c == 'e' || c == 'n' || c == 'i'; }))
        out.append(".0");
}

// Each shift's sign-in comes from its own pre-start, numbered from here in the order of the shifts.
constexpr int firstSignInPrestart = 5000;

// Names go round by sign-in number. With four names, number 6 gives the third one, user id 7002
// and pre-start 5006.
json operatorJson(const RecordedSignIn& signIn)
{
    const QList<QByteArray>& names = RecordedHistory::operatorNames();
    const int person = signIn.number % int(names.size());
    const int prestart = firstSignInPrestart + signIn.number;
    return {{"time", iso(signIn.ms)},  {"name", names.at(person).toStdString()},
            {"source", "prestart"},    {"id", "prestart:" + std::to_string(prestart)},
            {"pre_start_status", 1},   {"answers_available", true},
            {"prestart_id", prestart}, {"source_label", "Pre-start"},
            {"registered", true},      {"website_user_id", 7000 + person}};
}

} // namespace

RecordedHistory RecordedHistory::generate(const RoadNetwork& roads, const FleetAsset& asset, qint64 nowMs, int days)
{
    // Local midnight as a UTC time: shift to local, cut to whole days, shift back. At 20:00Z on 1
    // May it is 06:00 on 2 May locally, so today began at 14:00Z on 1 May.
    const qint64 today = (nowMs + localOffsetMs) / dayMs * dayMs - localOffsetMs;
    RecordedHistory history;
    history.m_startMs = today - qint64(days - 1) * dayMs;
    history.m_assetId = asset.id;
    // A point every 10 seconds makes 8640 a day, so this spares most regrowth; a busier day still
    // fits, as the vector grows. days must not be negative, since the cast would turn it into a
    // huge size.
    history.m_parts.points.reserve(std::size_t(days) * 8800);
    // One recorder for all days, called in order, so that odometer, fuel, place and clock run on
    // from one day to the next.
    Recorder recorder(roads, asset, history.m_parts);
    for (int d = 0; d < days; ++d)
        recorder.day(history.m_startMs + qint64(d) * dayMs);
    return history;
}

const QList<QByteArray>& RecordedHistory::operatorNames()
{
    // The names hold HTML entities as literal text. Their order matters, because operatorJson
    // takes both the name and the user id from the position.
    static const QList<QByteArray> names{"O&#39;Brien, Pat", "Dana &amp; Lee Mahoney", "Chris Ng",
                                         "&lt;img src=&quot;/static/operator.png&quot;&gt; Kim"};
    return names;
}

const RecordedSignIn* RecordedHistory::signInOf(qint64 prestartId) const
{
    // Reverses the numbering of operatorJson: 5006 is entry 6. An id below 5000 or past the last
    // shift gives null.
    const qint64 number = prestartId - firstSignInPrestart;
    const auto& signIns = m_parts.signIns;
    if (number < 0 || number >= qint64(signIns.size()))
        return nullptr;
    return &signIns[std::size_t(number)];
}

// Both times are included, but the index pair is half-open. With points at 0, 10 and 20 seconds,
// asking for 10 to 20 gives {1, 3}. A range that holds no point gives two equal indices.
std::pair<int, int> RecordedHistory::span(qint64 startMs, qint64 endMs) const
{
    const auto& points = m_parts.points;
    const auto first = std::lower_bound(points.begin(), points.end(), startMs,
                                        [](const RecordedPoint& p, qint64 t) { return p.ms < t; });
    const auto last =
        std::upper_bound(first, points.end(), endMs, [](qint64 t, const RecordedPoint& p) { return t < p.ms; });
    return {int(first - points.begin()), int(last - points.begin())};
}

namespace {

/// The tracker's other readings of record `i`: the external voltage in millivolts, the rest in
/// their own units, and a nested "io" object (deeper than a column path in one record of 500).
void appendTrackerFields(QByteArray& out, const RecordedPoint& p, int i)
{
    // Continues the caller's open properties object, hence the leading comma. The values come from
    // the record's index, not from a random draw, so each reply shows the same ones: record 500
    // has 14000 with the ignition on and 12400 with it off.
    out.append(R"(,"external_voltage":)");
    appendInteger(out, p.ignition ? 13800 + i % 300 : 12500 - i % 200);
    out.append(R"(,"battery_voltage":)");
    appendNumber(out, 4.1 - (i % 40) * 0.005, 3);
    out.append(R"(,"temperature":)");
    appendNumber(out, 20 + (i % 150) * 0.1, 1);
    out.append(R"(,"altitude":)");
    appendInteger(out, 12 + i % 90);
    out.append(R"(,"cellular_quality":)");
    appendInteger(out, 55 + i % 45);
    out.append(R"(,"io":{"din1":)");
    out.append(p.ignition ? "1" : "0");
    out.append(R"(,"dout":{"relay":)");
    out.append(i % 11 == 0 ? "true" : "false");
    out.append('}');
    if (i % 500 == 0) {
        // The opening and closing runs must use the same depth, or the whole reply stops being
        // valid JSON. It applies to record 0 as well as each 500th after it.
        constexpr int depth = 70;
        out.append(R"(,"trace":)");
        for (int level = 0; level < depth; ++level)
            out.append(R"({"level":)");
        out.append(QByteArray::number(i));
        out.append(QByteArray(depth, '}'));
    }
    out.append('}');
}

} // namespace

// The pieces are fragments: an opening, the features in order, then the tail. They make valid JSON
// only when joined in that order.
std::vector<QByteArray> RecordedHistory::replyPieces(int assetId, qint64 startMs, qint64 endMs, const QString& address,
                                                     const std::vector<AnalogueWire>& wires,
                                                     const RecordedReadings& readings) const
{
    const auto [first, last] = span(startMs, endMs);
    // Quoted and escaped once here, because it is repeated in each record with the ignition off.
    const QByteArray place = QByteArray::fromStdString(json(address.toStdString()).dump());
    // Each feature written as it comes; a long history's are written in pieces on threads of
    // their own and joined in order, which reads as one writer's text.
    const auto writeFeature = [&](QByteArray& out, int i) {
        char time[32];
        const RecordedPoint& p = m_parts.points[std::size_t(i)];
        out.append(R"({"type":"Feature","id":)");
        // The index counts from the start of the history, not of the range: record 345 of asset 12
        // is 120000345. Ids stay distinct between assets while a history has fewer than ten
        // million records.
        appendInteger(out, qint64(assetId) * 10'000'000 + i);
        if (p.positioned) {
            out.append(R"(,"geometry":{"type":"Point","coordinates":[)");
            // GeoJSON puts longitude before latitude. A record without a position has no geometry
            // member at all.
            appendNumber(out, p.longitude, 6);
            out.append(',');
            appendNumber(out, p.latitude, 6);
            out.append("]}");
        }
        out.append(R"(,"properties":{"record_time":")");
        writeIso(p.ms, time);
        out.append(time);
        out.append(R"(","record_time_device":")");
        // The device's own time runs one second behind the record time.
        writeIso(p.ms - 1000, time);
        // Some trackers write their own clock without a zone.
        const bool zoneless = readings.trackerFields && i % 7 == 3;
        // Leaving out the last character drops the "Z"; a length of -1 makes append read up to the
        // terminator.
        out.append(time, zoneless ? qsizetype(std::strlen(time)) - 1 : -1);
        out.append(R"(","speed":)");
        appendNumber(out, p.speedKmh, 1);
        out.append(R"(,"heading":)");
        appendInteger(out, int(p.heading) % 360);
        out.append(p.ignition ? R"(,"ignition_input_status":true)" : R"(,"ignition_input_status":false)");
        out.append(p.moving ? R"(,"movement_trip_status":true)" : R"(,"movement_trip_status":false)");
        if (p.event >= 0) {
            out.append(R"(,"event_reason":)");
            appendInteger(out, p.event);
        }
        out.append(R"(,"device_odo":)");
        // Sent in hundredths of a kilometre: 20000.5 km becomes 2000050.
        appendInteger(out, qint64(std::llround(p.odometerKm * 100)));
        out.append(R"(,"device_rh":)");
        appendInteger(out, p.runSeconds);
        out.append(p.fix ? R"(,"fix_status":3)" : R"(,"fix_status":1)");
        for (const AnalogueWire& wire : wires) {
            out.append(R"(,"analogue_input_)");
            appendInteger(out, wire.input);
            out.append(R"(":)");
            // Whole minutes of running time go in, so records in the same minute pass the same
            // argument.
            appendNumber(out, AssetJson::analogueReading(assetId, wire, p.runSeconds / 60), 1);
        }
        if (readings.trackerFields)
            appendTrackerFields(out, p, i);
        if (!p.ignition) {
            out.append(R"(,"address":)");
            out.append(place);
        }
        out.append("}}");
    };
    const auto writeFeatures = [&](QByteArray& out, int from, int to) {
        for (int i = from; i < to; ++i) {
            // Compared with the first record of the whole reply, not of this piece. Later pieces
            // thus begin with the comma that joins them to the one before.
            if (i != first)
                out.append(',');
            // Sized once from the first records, so that a long piece is not copied as it grows.
            if (i == from + 1000)
                out.reserve(out.size() / 1000 * (to - from) * 11 / 10 + 4096);
            writeFeature(out, i);
        }
    };
    // The CAN records by id, written as the JSON library would write the object (its members in
    // name order: the ids have as many digits each, so that is their order here) without making
    // one: a long history holds a hundred thousand, written on a thread of their own beside the
    // features' pieces.
    QByteArray can;
    // Only this writer touches the buffer while the threads run; the tail reads it after the
    // joins.
    const auto writeCan = [&] {
        char time[32];
        QByteArray decoded;
        can.append('{');
        // Needs the readings in time order, as span does the points. Both ends of the range are
        // included here too.
        const auto canFirst = std::lower_bound(m_parts.can.begin(), m_parts.can.end(), startMs,
                                               [](const RecordedCan& c, qint64 t) { return c.ms < t; });
        const auto canEnd = std::upper_bound(canFirst, m_parts.can.end(), endMs,
                                             [](qint64 t, const RecordedCan& c) { return t < c.ms; });
        for (auto it = canFirst; it != canEnd; ++it) {
            // Position in the whole list, so a reading's id and its odd values don't change with
            // the range asked for.
            const qint64 n = it - m_parts.can.begin();
            // Sized once from the first records, as a piece of the features is.
            if (it - canFirst == 1000)
                can.reserve(can.size() / 1000 * (canEnd - canFirst) * 11 / 10 + 4096);
            const qint64 id = qint64(assetId) * 10'000'000 + n;
            decoded.clear();
            decoded.append(R"({"description":"Engine and fuel","fields":{)");
            if (readings.canFields) {
                // At 1940 rpm: 1940 % 300 is 140, which gives 70 + 14 = 84.0. The value is sent as
                // text, so "n/a" and "-273" can stand in its place; where both tests match, "n/a"
                // wins.
                const double coolant = 70 + double(it->rpm % 300) / 10;
                decoded.append(R"("Coolant Temperature":{"measure":"°C","value":")");
                if (n % 13 == 5)
                    decoded.append("n/a");
                else if (n % 17 == 9)
                    decoded.append("-273");
                else
                    appendNumber(decoded, coolant, 1);
                decoded.append(R"("},)");
            }
            decoded.append(R"("Engine Speed":{"measure":"rpm","value":)");
            appendInteger(decoded, it->rpm);
            decoded.append("},");
            if (readings.canFields) {
                decoded.append(R"("Fault Code":{"measure":"","value":")");
                decoded.append(n % 29 == 0 ? "P0217" : "0");
                decoded.append(R"("},)");
            }
            decoded.append(R"("Fuel Level":{"measure":"%","value":)");
            // Rounded to one decimal: 87.46 is written as 87.5 and 87 as 87.0.
            appendJsonDouble(decoded, std::round(it->fuelPct * 10) / 10);
            decoded.append('}');
            if (readings.fuelLitres) {
                // The raw string needs a delimiter of its own, because the name's closing bracket
                // and quote would end a plain one.
                decoded.append(R"json(,"Fuel Level (L)":{"measure":"L","value":)json");
                // One point is 4 litres, rounded to a tenth: 50 % gives 2000 / 10 = 200.0.
                appendJsonDouble(decoded, std::round(it->fuelPct * 40) / 10);
                decoded.append('}');
            }
            decoded.append("}}");
            if (it != canFirst)
                can.append(',');
            can.append('"');
            appendInteger(can, id);
            can.append(R"(":{"can_data_decoded":)");
            if (readings.canFields && n % 4 == 1) {
                // The decoded fields as JSON text: only its quotes need escaping.
                can.append('"');
                // Holds as long as no field contains a backslash or a control character; one that
                // did would need escaping here as well.
                for (const char c : std::as_const(decoded)) {
                    if (c == '"')
                        can.append('\\');
                    can.append(c);
                }
                can.append('"');
            } else {
                can.append(decoded);
            }
            can.append(R"(,"id":")");
            appendInteger(can, id);
            can.append(R"(","record_time":")");
            writeIso(it->ms, time);
            can.append(time);
            can.append(R"("})");
        }
        can.append('}');
    };
    constexpr int perPiece = 50'000;
    // Under 100,000 points a single piece does: 30,000 divides to 0 and is raised to 1. 120,000
    // gives 2 pieces, and from 400,000 on it stays at 8.
    const int pieceCount = std::clamp((last - first) / perPiece, 1, 8);
    std::vector<QByteArray> pieces(static_cast<std::size_t>(pieceCount));
    {
        // Neighbouring pieces share a bound, so no record is missed or written twice. Multiplied
        // in 64 bits before dividing, which also spreads the remainder: 100,001 points in 2 pieces
        // split at 50,000.
        const auto bound = [&](int piece) { return first + int(qint64(last - first) * piece / pieceCount); };
        std::vector<std::thread> writers;
        writers.emplace_back(writeCan);
        // The vector already has its full size, so each thread fills an element of its own and
        // none of them moves. The index is captured by value because the loop goes on changing it.
        for (int piece = 1; piece < pieceCount; ++piece)
            writers.emplace_back(
                [&, piece] { writeFeatures(pieces[std::size_t(piece)], bound(piece), bound(piece + 1)); });
        writeFeatures(pieces[0], bound(0), bound(1));
        // Every writer holds references to locals, so all are joined before the buffers are read.
        for (std::thread& writer : writers)
            writer.join();
    }
    json operators = json::array();
    json logbook = json::array();
    for (const RecordedSignIn& signIn : m_parts.signIns)
        if (signIn.ms >= startMs && signIn.ms <= endMs)
            operators.push_back(operatorJson(signIn));
    for (const RecordedTrip& trip : m_parts.trips) {
        const RecordedPoint& a = m_parts.points[std::size_t(trip.first)];
        const RecordedPoint& b = m_parts.points[std::size_t(trip.last)];
        // A trip cut by either end of the range is left out whole. The flags come from the first
        // record's index: a trip starting at record 35 is private and needs attention.
        if (a.ms >= startMs && b.ms <= endMs)
            logbook.push_back({{"id", trip.first},
                               {"start", iso(a.ms)},
                               {"end", iso(b.ms)},
                               {"purpose", trip.first % 5 == 0 ? "Private" : "Business"},
                               {"classification", trip.first % 5 == 0 ? "private" : "business"},
                               {"needs_attention", trip.first % 7 == 0}});
    }
    // Closes the feature array and its collection, both opened by the piece put in front below;
    // the last two braces of the tail close the data object and the root.
    QByteArray tail = "]}";
    tail.reserve(can.size() + 4096);
    tail.append(R"(,"canbus_records":)");
    tail.append(can);
    tail.append(R"(,"operator_events":)");
    tail.append(QByteArray::fromStdString(operators.dump()));
    tail.append(R"(,"idle_settings":{"radius_m":50,"min_minutes":5},"logbook":)");
    tail.append(QByteArray::fromStdString(json{{"enrolled", true}, {"trips", logbook}}.dump()));
    tail.append("}}");
    pieces.insert(pieces.begin(),
                  QByteArrayLiteral(R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)"));
    pieces.push_back(std::move(tail));
    return pieces;
}

QByteArray RecordedHistory::reply(int assetId, qint64 startMs, qint64 endMs, const QString& address,
                                  const std::vector<AnalogueWire>& wires, const RecordedReadings& readings) const
{
    std::vector<QByteArray> pieces = replyPieces(assetId, startMs, endMs, address, wires, readings);
    // Summed first so that the joined text is allocated once.
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    QByteArray out;
    out.reserve(size);
    for (QByteArray& piece : pieces) {
        out.append(piece);
        // Frees each piece as soon as it is copied, so that two full copies of a long reply aren't
        // held to the end.
        piece = QByteArray();
    }
    return out;
}

// "trips" and "speeding" pick their sections; any other name gives the harsh-braking events and
// their score.
json RecordedHistory::section(const QString& name, qint64 startMs, qint64 endMs, double limitKmh) const
{
    const auto [first, last] = span(startMs, endMs);
    const auto point = [this](int i) -> const RecordedPoint& { return m_parts.points[std::size_t(i)]; };
    // The ids the reply gives its records, so a section's record ids name them.
    const auto recordId = [this](int i) { return qint64(m_assetId) * 10'000'000 + i; };
    if (name == u"trips") {
        json items = json::array();
        for (const RecordedTrip& trip : m_parts.trips) {
            // last is one past the range while trip.last is included, hence the two different
            // comparisons. Trips only partly inside are skipped.
            if (trip.first < first || trip.last >= last)
                continue;
            const RecordedPoint& a = point(trip.first);
            const RecordedPoint& b = point(trip.last);
            items.push_back({{"id", "trip-" + std::to_string(trip.first)},
                             {"type", "ignition"},
                             {"start", iso(a.ms)},
                             {"end", iso(b.ms)},
                             {"start_lat", a.latitude},
                             {"start_lon", a.longitude},
                             {"end_lat", b.latitude},
                             {"end_lon", b.longitude},
                             {"distance_km", std::round(trip.distanceKm * 100) / 100},
                             {"duration_seconds", (b.ms - a.ms) / 1000},
                             {"max_speed", std::round(trip.maxSpeedKmh)}});
        }
        const auto total = items.size();
        return {{"state", "ready"}, {"items", items}, {"total_items", total}, {"truncated", false}};
    }
    if (name == u"speeding") {
        json trips = json::array();
        double timeOver = 0;
        float peak = 0;
        double peakOver = 0;
        qint64 assessed = 0;
        for (const RecordedTrip& trip : m_parts.trips) {
            if (trip.first < first || trip.last >= last)
                continue;
            // Counts each trip wholly inside the range, speeding or not, as the base of the
            // percentage.
            ++assessed;
            json stretches = json::array();
            for (int i = trip.first; i <= trip.last; ++i) {
                // A positive limit from the caller replaces the road's limit for every record.
                const double limit = limitKmh > 0 ? limitKmh : point(i).limitKmh;
                if (point(i).speedKmh <= limit + 5)
                    continue;
                int end = i;
                int top = i;
                // A stretch opens more than 5 over the limit but goes on while the speed is above
                // the limit itself, so small dips don't split it. At a limit of 60, speeds of 58,
                // 66, 63, 61, 59 give one stretch from 66 to 61.
                while (end + 1 <= trip.last
                       && point(end + 1).speedKmh > (limitKmh > 0 ? limitKmh : point(end + 1).limitKmh))
                    if (point(++end).speedKmh > point(top).speedKmh)
                        top = end;
                // Measured from the limit at the stretch's first record. Exactly 20 over is still
                // minor.
                const double over = point(top).speedKmh - limit;
                stretches.push_back({{"start", iso(point(i).ms)},
                                     {"end", iso(point(end).ms)},
                                     {"start_lat", point(i).latitude},
                                     {"start_lon", point(i).longitude},
                                     {"peak_lat", point(top).latitude},
                                     {"peak_lon", point(top).longitude},
                                     {"end_lat", point(end).latitude},
                                     {"end_lon", point(end).longitude},
                                     {"peak_speed", std::round(point(top).speedKmh)},
                                     {"peak_over", std::round(over)},
                                     {"band", over > 20 ? "major" : "minor"},
                                     {"colour", over > 20 ? "#dc3545" : "#f0ad4e"},
                                     {"duration_s", (point(end).ms - point(i).ms) / 1000},
                                     {"peak_record_id", recordId(top)},
                                     {"start_record_id", recordId(i)},
                                     {"end_record_id", recordId(end)}});
                // Time from the first record to the last, so a stretch of a single record adds 0
                // seconds.
                timeOver += double(point(end).ms - point(i).ms) / 1000;
                peak = std::max(peak, point(top).speedKmh);
                peakOver = std::max(peakOver, std::round(over));
                // The loop goes on after the stretch, so its records can't open a second one.
                i = end;
            }
            if (stretches.empty())
                continue;
            trips.push_back({{"trip_type", "trip"},
                             {"start", iso(point(trip.first).ms)},
                             {"end", iso(point(trip.last).ms)},
                             {"distance_km", std::round(trip.distanceKm * 100) / 100},
                             {"duration_s", (point(trip.last).ms - point(trip.first).ms) / 1000},
                             {"stretches", stretches}});
        }
        // The limit is null when none was given, an integer when whole (80) and a decimal
        // otherwise (82.5). 3 speeding trips of 8 give 37.5, rounded to 38 percent; with no trips
        // the share is null, which avoids dividing by zero.
        return {{"state", "ready"},
                {"limit_kmh",
                 limitKmh <= 0                          ? json(nullptr)
                     : limitKmh == std::floor(limitKmh) ? json(qint64(limitKmh))
                                                        : json(limitKmh)},
                {"limit_source", limitKmh > 0 ? "asset_rule" : "road_limit"},
                {"band_colours", {{"minor", "#f0ad4e"}, {"major", "#dc3545"}}},
                {"band_order", {"minor", "major"}},
                {"summary",
                 {{"trips_total", assessed},
                  {"speeding_trips", trips.size()},
                  {"time_over_s", std::round(timeOver)},
                  {"peak_speed", peak},
                  {"peak_over", peakOver},
                  {"speeding_pct", assessed > 0 ? json(std::round(100.0 * double(trips.size()) / double(assessed)))
                                                : json(nullptr)}}},
                {"trips", trips},
                {"truncated", false}};
    }
    json events = json::array();
    for (int i = first; i < last; ++i)
        if (point(i).event == 47)
            events.push_back({{"label", "Harsh braking"},
                              {"record_time", iso(point(i).ms)},
                              {"speed", std::round(point(i).speedKmh)},
                              {"record_id", recordId(i)}});
    const auto total = qint64(events.size());
    // Part days round up: 24 hours and a millisecond count as 2, and an empty range counts as 1.
    const qint64 days = std::max<qint64>(1, (endMs - startMs + 86'399'999) / 86'400'000);
    // Each event costs 5 points: 3 events score 85, and from 20 on the score stays at 0.
    return {{"state", "ready"},
            {"score", std::max<qint64>(0, 100 - 5 * total)},
            {"total_events", total},
            {"days", days},
            {"codes", total > 0 ? json::array({{{"label", "Harsh braking"}, {"count", total}, {"weight", 5}}})
                                : json::array()},
            {"events", events},
            {"truncated", false}};
}

// Picks the lowest client id, then the lowest asset id, among assets with a location, so the order
// of the fleet's list doesn't matter. Returns 0 when no asset has one.
int longHistoryAssetId(const Fleet& fleet)
{
    // The first client's, so its ordinary demo user sees it too.
    int best = 0;
    int bestClient = 0;
    for (const FleetAsset& asset : fleet.assets()) {
        if (!asset.hasLocation())
            continue;
        // A best of 0 stands for nothing chosen yet, so the first asset with a location is taken
        // whatever its client.
        if (best == 0 || asset.clientId < bestClient || (asset.clientId == bestClient && asset.id < best)) {
            best = asset.id;
            bestClient = asset.clientId;
        }
    }
    return best;
}

} // namespace vantorel::sim
