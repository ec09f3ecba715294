/*
 * Builds the report panel as one flat list of items from the report JSON, the history's records
 * and the loading state. setInputs stores these, indexes the records by id and calls rebuild,
 * which empties the list and fills it with a speeding report, a driver report or a message. add
 * appends to m_items and m_actions together, so activate can run an item's action by its index.
 * Expanded trips are remembered by identity, not by index, and so survive a rebuild. The
 * history_panels helpers pick the section, band names, colours and time ranges out of loosely
 * typed JSON.
 */
#include "live_map/history/history_report_panel.h"

#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"

#include <QRegularExpression>

namespace vantorel {

namespace history_panels {

QString range(const Json* start, const Json* end, const QTimeZone& zone)
{
    // Each side falls back on its own, so a range with one unreadable time still shows the other
    // as a clock time.
    const auto side = [&zone](const Json* value) {
        const std::optional<HistoryTimeUs> time = parseTime(value);
        // A time the platform wrote in another form is shown as it came, apart from the dash.
        return time ? clock(*time, zone) : isolatedText(text(value));
    };
    return side(start) + QStringLiteral(" – ") + side(end);
}

QString bandColour(const Json* value)
{
    // The whole trimmed text must match: "FFAA00" becomes "#ffaa00", while "#fa0" or "red" gives
    // the fallback colour below.
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("#?[0-9a-fA-F]{6}")));
    if (value && value->is_string()) {
        const QString colour = jsonQString(value->get<std::string>()).trimmed();
        if (hex.match(colour).hasMatch())
            return colour.startsWith(u'#') ? colour.toLower() : u'#' + colour.toLower();
    }
    return QStringLiteral("#dc3545");
}

QStringList speedingBands(const Json& section)
{
    const Json colours = map(section.is_object() && section.contains("band_colours") ? &section["band_colours"] : nullptr);
    QStringList names;
    const auto consider = [&](const Json& name) {
        if (!name.is_string())
            return;
        const std::string raw = name.get<std::string>();
        // A blank name or one without a colour is left out. With colours for "low" and "high", the
        // order "high", "x", "low" gives "high", "low".
        if (!jsonQString(raw).trimmed().isEmpty() && colours.contains(raw))
            names.append(jsonQString(raw));
    };
    const auto order = section.is_object() ? section.find("band_order") : section.end();
    // An array wins even when it is empty: it then gives no bands, with no fallback to the colour
    // keys. For a non-object the iterator above is only a placeholder, so is_object is tested
    // before it is used.
    if (section.is_object() && order != section.end() && order->is_array()) {
        for (const Json& name : *order)
            consider(name);
    } else {
        // The history's JSON keeps an object's keys sorted, so the reply's own order is gone here.
        for (auto it = colours.begin(); it != colours.end(); ++it)
            consider(Json(it.key()));
    }
    return names;
}

Json reportSection(HistoryReportType type, const Json& analysis)
{
    const char* key = type == HistoryReportType::driverBehaviour ? "driver_behaviour" : "speeding";
    if (!analysis.is_object())
        return Json::object();
    const auto found = analysis.find(key);
    if (found != analysis.end() && found->is_object())
        return *found;
    // The analysis may itself be the section: with no object under the key, a "state" at its top
    // level is enough. Otherwise the result is an empty object, which rebuild shows as loading or
    // not available yet.
    return analysis.contains("state") ? analysis : Json::object();
}

} // namespace history_panels

namespace {

namespace hp = history_panels;

const Json* field(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    // The pointer leads into object, so it holds only while that Json lives unchanged. Passing a
    // temporary object here would leave it dangling.
    return found == object.end() ? nullptr : &*found;
}

bool present(const Json& object, const char* name)
{
    const Json* value = field(object, name);
    // A JSON null counts as absent, so an optional row is left out and not shown with a blank
    // value.
    return value && !value->is_null();
}

QString stateOf(const Json& section)
{
    const Json* state = field(section, "state");
    // A missing or non-string state reads as empty text. In a section that has other content,
    // rebuild then shows the report as unavailable.
    return state && state->is_string() ? jsonQString(state->get<std::string>()) : QString();
}

QString heading(HistoryReportType type)
{
    return type == HistoryReportType::driverBehaviour ? QStringLiteral("Driver behaviour") : QStringLiteral("Speeding");
}

} // namespace

HistoryReportPanelState::HistoryReportPanelState(QObject* parent)
    : QObject(parent)
{ }

void HistoryReportPanelState::setInputs(Inputs inputs)
{
    // Copies of a QList share their data, so the same pointer and size mean the same records
    // without comparing them one by one. This must come before the move below, which replaces the
    // old list.
    const bool sameHistory = inputs.history.records().constData() == m_inputs.history.records().constData()
                             && inputs.history.records().size() == m_inputs.history.records().size();
    m_inputs = std::move(inputs);
    // An empty index is filled again even for the same records. That costs a walk over the list on
    // each call when no record has an id.
    if (!sameHistory || m_recordIndex.isEmpty()) {
        m_recordIndex.clear();
        const QList<AssetHistoryRecord>& records = m_inputs.history.records();
        // The first record with an id keeps it; later duplicates are not indexed. The stored
        // positions fit this record list only, which is why the index is cleared with it.
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records[i].id && !m_recordIndex.contains(*records[i].id))
                m_recordIndex.insert(*records[i].id, i);
    }
    rebuild();
}

void HistoryReportPanelState::activate(int index)
{
    // An index outside the current rows and an item without an action, such as a heading, both do
    // nothing.
    if (index < 0 || index >= m_actions.size() || !m_actions[index])
        return;
    // The action may change the inputs and so the rows; run a copy.
    const Action action = m_actions[index];
    action();
}

void HistoryReportPanelState::toggleTrip(const QString& identity)
{
    // remove tells whether the identity was there, so an open trip is closed and otherwise it is
    // opened. The rebuild is needed because a trip's stretches are items of the same flat list.
    if (!m_expanded.remove(identity))
        m_expanded.insert(identity);
    rebuild();
}

void HistoryReportPanelState::forgetViewState()
{
    if (m_expanded.isEmpty())
        return;
    m_expanded.clear();
    rebuild();
}

void HistoryReportPanelState::add(QVariantMap item, Action action)
{
    // Taken before the append, so it is the place of both the item and its action: the third item
    // gets 2. An item without an action still adds an empty one below, or later indexes would run
    // the wrong action.
    item.insert(QStringLiteral("index"), m_items.size());
    item.insert(QStringLiteral("linked"), bool(action));
    m_items.append(item);
    m_actions.append(std::move(action));
}

void HistoryReportPanelState::heading(const QString& text)
{
    add({{"kind", "heading"}, {"key", "heading:" + text}, {"text", text}});
}

void HistoryReportPanelState::hint(const QString& text)
{
    // The same hint can occur under several trips, so the key uses the position: a hint added as
    // the fifth item gets "hint:4".
    add({{"kind", "hint"}, {"key", "hint:" + QString::number(m_items.size())}, {"text", text}});
}

void HistoryReportPanelState::fields(const QString& key, const QList<std::pair<QString, QString>>& rows)
{
    QVariantList list;
    for (const auto& [label, value] : rows)
        list.append(QVariantMap{{"label", label}, {"value", value}});
    add({{"kind", "fields"}, {"key", key}, {"rows", list}});
}

void HistoryReportPanelState::rebuild()
{
    m_items.clear();
    m_actions.clear();
    // A local copy that lasts until the end of this call. The pointers from field lead into it, so
    // actions that run later must capture values, not those pointers.
    const Json section = hp::reportSection(m_inputs.type, m_inputs.analysis);
    const QString state = stateOf(section);
    const QString message = hp::text(field(section, "message"));
    // Qualified because the member function heading hides the free one of the same name here.
    const QString title = vantorel::heading(m_inputs.type);
    // The callback is looked up when the action runs, so one set after this rebuild is still used,
    // and an unset one does nothing.
    const Action refresh = [this] {
        if (m_callbacks.refresh)
            m_callbacks.refresh();
    };
    // An error comes before any report still held. Next comes a section whose state is not
    // pending; what remains is an empty or pending one, so an analysis that is ready is shown even
    // while loading is set.
    if (!m_inputs.error.isEmpty()) {
        heading(title);
        hint(m_inputs.error);
        add({{"kind", "button"}, {"key", "history-report-retry"}, {"text", "Retry report"}, {"icon", "refresh"}},
            refresh);
    } else if (!section.empty() && state != u"pending") {
        if (state == u"ready" && m_inputs.type == HistoryReportType::speeding) {
            speedingReport(section);
        } else if (state == u"ready") {
            driverReport(section);
        } else {
            heading(title);
            add({{"kind", "empty"},
                 {"key", "history-report-empty"},
                 {"text", message.isEmpty() ? QStringLiteral("This report is unavailable for the selected asset or range.")
                                            : message}});
        }
    } else {
        heading(title);
        // A pending report that is not loading shows both the progress and the refresh button;
        // while loading, the button is left out.
        if (m_inputs.loading || state == u"pending")
            add({{"kind", "progress"}, {"key", "history-report-progress"}});
        hint(!message.isEmpty()      ? message
             : m_inputs.loading ? QStringLiteral("Loading report for the selected range…")
                                : QStringLiteral("This report is not available yet."));
        if (!m_inputs.loading)
            add({{"kind", "button"}, {"key", "history-report-refresh"}, {"text", "Refresh report"}, {"icon", "refresh"}},
                refresh);
    }
    // Emitted once, after the list is complete, so a listener does not see items without their
    // actions.
    emit changed();
}

void HistoryReportPanelState::speedingReport(const Json& section)
{
    heading(QStringLiteral("Speeding"));
    if (const QString status = hp::text(field(section, "status_label")); !status.isEmpty())
        hint(status);
    const Json summary = hp::map(field(section, "summary"));
    // Limit, counts, time and maximum speeds get a row even when the report lacks them. Rule,
    // limit source, tolerance and percentage get one only when given.
    QList<std::pair<QString, QString>> rows{{"Limit", hp::number(field(section, "limit_kmh")) + " km/h"}};
    if (const QString rule = hp::text(field(section, "rule_name")); !rule.isEmpty())
        rows.append({"Rule", rule});
    if (const QString source = hp::text(field(section, "limit_source")); !source.isEmpty())
        rows.append({"Limit source", hp::humanize(source)});
    if (present(section, "dead_band_kmh"))
        rows.append({"Tolerance", hp::number(field(section, "dead_band_kmh")) + " km/h"});
    rows.append({"Trips assessed", hp::text(field(summary, "trips_total"))});
    rows.append({"Speeding trips", hp::text(field(summary, "speeding_trips"))});
    rows.append({"Time over limit", hp::seconds(field(summary, "time_over_s"))});
    rows.append({"Maximum speed", hp::number(field(summary, "peak_speed")) + " km/h"});
    rows.append({"Maximum over limit", hp::number(field(summary, "peak_over")) + " km/h"});
    if (present(summary, "speeding_pct"))
        rows.append({"Trips with speeding", hp::number(field(summary, "speeding_pct")) + "%"});
    fields(QStringLiteral("history-speeding-summary"), rows);
    const Json* unreliable = field(section, "ignition_unreliable");
    // Only a JSON true shows this hint; the number 1 or the text "true" does not.
    if (unreliable && unreliable->is_boolean() && unreliable->get<bool>())
        hint(QStringLiteral("Ignition is unreliable for this tracker. The report uses the server’s movement-based "
                            "trip assessment."));
    // The label names what a tap will do, so it reads "Show everything" while only speeding is
    // shown. The action changes nothing in the panel itself; the label follows with the next
    // inputs.
    add({{"kind", "button"},
         {"key", "history-speeding-only-toggle"},
         {"text", m_inputs.speedingOnly ? "Show everything" : "Show only speeding"},
         {"icon", m_inputs.speedingOnly ? "layers" : "filter_list"}},
        [this] {
            if (m_callbacks.toggleSpeedingOnly)
                m_callbacks.toggleSpeedingOnly();
        });
    const Json* colours = field(section, "band_colours");
    QVariantList bands;
    // speedingBands returns only names that are keys of band_colours. So colours is not null
    // inside this loop and the key exists, which the const operator[] needs.
    for (const QString& band : hp::speedingBands(section))
        bands.append(QVariantMap{{"name", band}, {"colour", hp::bandColour(&(*colours)[band.toStdString()])}});
    if (!bands.isEmpty())
        add({{"kind", "bands"}, {"key", "history-speeding-bands"}, {"bands", bands}});
    heading(QStringLiteral("Trip assessment"));
    const QList<Json> trips = hp::maps(field(section, "trips"));
    if (trips.isEmpty())
        hint(QStringLiteral("No trips to assess in this range."));
    int number = 0;
    for (const Json& trip : trips) {
        // Entries outside a trip are counted too: a trip, an outside entry and a trip read "Trip
        // 1", "Outside a recorded trip" and "Trip 3".
        ++number;
        const QString type = hp::text(field(trip, "trip_type"));
        // Made from the trip's own values, so an open trip stays open when entries around it come
        // or go. Two entries with equal type, start and end would open and close together.
        const QString identity = type + u':' + hp::text(field(trip, "start")) + u':' + hp::text(field(trip, "end"));
        const bool outside = type == u"outside_trips";
        const bool open = m_expanded.contains(identity);
        add({{"kind", "trip"},
             {"key", "history-speeding-trip-card:" + identity},
             {"identity", identity},
             {"expanded", open},
             {"title", (outside ? QStringLiteral("Outside a recorded trip") : "Trip " + QString::number(number))
                           + " · " + hp::range(field(trip, "start"), field(trip, "end"), m_inputs.zone)},
             {"subtitle", hp::number(field(trip, "distance_km")) + " km · " + hp::seconds(field(trip, "duration_s"))}});
        // A closed trip is its title row alone; its stretches and links become items only when it
        // is open.
        if (!open)
            continue;
        const QList<Json> stretches = hp::maps(field(trip, "stretches"));
        if (stretches.isEmpty()) {
            hint(QStringLiteral("No speeding stretches recorded for this trip."));
            const AssetHistoryRecord* start
                = hp::nearest(m_inputs.history.records(), hp::parseTime(field(trip, "start")));
            if (start) {
                // The action outlives this pass, and new inputs may replace the record list, so it
                // holds a copy and not the pointer.
                const AssetHistoryRecord record = *start;
                add({{"kind", "link"}, {"key", "history-speeding-trip-start:" + identity}, {"text", "Show trip start"},
                     {"icon", "place"}},
                    [this, record] {
                        if (m_callbacks.selectRecord)
                            m_callbacks.selectRecord(record);
                    });
            }
            continue;
        }
        for (qsizetype i = 0; i < stretches.size(); ++i) {
            const Json& stretch = stretches[i];
            QVariantMap extra;
            if (const QString band = hp::text(field(stretch, "band")); !band.isEmpty())
                extra.insert(QStringLiteral("band"),
                             QVariantMap{{"name", band}, {"colour", hp::bandColour(field(stretch, "colour"))}});
            // The tile gets its own action, so a tap shows the stretch and does not select the
            // peak record, which is still looked up for the tile's recordId. The capture copies
            // the stretch, as the list it comes from ends with this trip.
            eventTile("history-speeding-stretch:" + identity + u':' + QString::number(i), field(stretch, "peak_record_id"),
                      field(stretch, "start"), hp::range(field(stretch, "start"), field(stretch, "end"), m_inputs.zone),
                      "Peak " + hp::number(field(stretch, "peak_speed")) + " km/h · "
                          + hp::number(field(stretch, "peak_over")) + " km/h over",
                      extra, [this, stretch] {
                          if (m_callbacks.showSpeedingStretch)
                              m_callbacks.showSpeedingStretch(stretch);
                      });
        }
        add({{"kind", "link"}, {"key", "history-speeding-trip-map:" + identity}, {"text", "Show speeding on map"},
             {"icon", "route"}},
            [this, trip] {
                if (m_callbacks.showSpeedingTrip)
                    m_callbacks.showSpeedingTrip(trip);
            });
    }
    const Json* truncated = field(section, "truncated");
    if (truncated && truncated->is_boolean() && truncated->get<bool>())
        hint(QStringLiteral("This report reached its record limit. Choose a shorter range to review every trip."));
    hint(QStringLiteral("Speed limits and assessments use the same configured rules as the web report."));
}

void HistoryReportPanelState::driverReport(const Json& section)
{
    heading(QStringLiteral("Driver behaviour"));
    fields(QStringLiteral("history-driver-summary"), {{"Score", hp::number(field(section, "score"))},
                                                      {"Events", hp::text(field(section, "total_events"))},
                                                      {"Days assessed", hp::text(field(section, "days"))}});
    hint(QStringLiteral("Scores are weighted events per day. Lower scores mean fewer or less severe recorded events."));
    const QList<Json> drivers = hp::maps(field(section, "drivers"));
    // Keyed by position because names may repeat or be missing; a driver's key therefore changes
    // when the order does.
    for (qsizetype i = 0; i < drivers.size(); ++i)
        fields("history-driver:" + QString::number(i), {{"Driver", hp::text(field(drivers[i], "name"))},
                                                         {"Score", hp::number(field(drivers[i], "score"))},
                                                         {"Events", hp::text(field(drivers[i], "total_events"))}});
    const QList<Json> codes = hp::maps(field(section, "codes"));
    if (!codes.isEmpty())
        heading(QStringLiteral("Event summary"));
    for (qsizetype i = 0; i < codes.size(); ++i)
        fields("history-driver-code:" + QString::number(i), {{"Event", hp::text(field(codes[i], "label"))},
                                                              {"Count", hp::text(field(codes[i], "count"))},
                                                              {"Weight", hp::text(field(codes[i], "weight"))}});
    heading(QStringLiteral("Events"));
    const QList<Json> events = hp::maps(field(section, "events"));
    if (events.isEmpty())
        hint(QStringLiteral("No driver behaviour events in this range."));
    for (qsizetype i = 0; i < events.size(); ++i) {
        const Json& event = events[i];
        const std::optional<HistoryTimeUs> time = hp::parseTime(field(event, "record_time"));
        // The fallback reads another field: when record_time cannot be parsed, the text of
        // timestamp is shown without conversion to the panel's zone.
        QString subtitle =
            time ? hp::dateTime(*time, m_inputs.zone) : isolatedText(hp::text(field(event, "timestamp")));
        if (present(event, "speed"))
            subtitle += " · " + hp::number(field(event, "speed")) + " km/h";
        // The empty action lets eventTile supply its own, which selects the matching record.
        eventTile("history-driver-event:" + QString::number(i), field(event, "record_id"), field(event, "record_time"),
                  hp::text(field(event, "label")), subtitle, {}, {});
    }
    const Json* truncated = field(section, "truncated");
    if (truncated && truncated->is_boolean() && truncated->get<bool>())
        hint(QStringLiteral("This report reached its event limit. Choose a shorter range to review all events."));
}

const AssetHistoryRecord* HistoryReportPanelState::recordFor(const Json* recordId, const Json* recordTime) const
{
    const QList<AssetHistoryRecord>& records = m_inputs.history.records();
    // An id found in the index is an exact match. A missing, null or unknown id falls through to
    // the record nearest in time. The pointer returned leads into the current history, so it must
    // not be kept past the next setInputs.
    if (recordId && !recordId->is_null()) {
        const auto found = m_recordIndex.constFind(hp::text(recordId));
        if (found != m_recordIndex.constEnd())
            return &records[*found];
    }
    return hp::nearest(records, hp::parseTime(recordTime));
}

void HistoryReportPanelState::eventTile(const QString& key, const Json* recordId, const Json* recordTime,
                                        const QString& title, const QString& subtitle, QVariantMap extra,
                                        Action onTap)
{
    const AssetHistoryRecord* record = recordFor(recordId, recordTime);
    // An action from the caller comes first. With neither an action nor a record, the tile is
    // added unlinked and a tap does nothing.
    if (!onTap && record) {
        const AssetHistoryRecord copy = *record;
        onTap = [this, copy] {
            if (m_callbacks.selectRecord)
                m_callbacks.selectRecord(copy);
        };
    }
    // Set after the caller's extra values, so extra can add a band but cannot replace the key,
    // title or subtitle.
    extra.insert(QStringLiteral("kind"), QStringLiteral("tile"));
    extra.insert(QStringLiteral("key"), key);
    extra.insert(QStringLiteral("title"), title);
    extra.insert(QStringLiteral("subtitle"), subtitle);
    // This is the id of the record found, which can be the nearest one and so differ from the id
    // in the report. It is empty without a record or when that record has no id.
    extra.insert(QStringLiteral("recordId"), record && record->id ? *record->id : QString());
    add(extra, std::move(onTap));
}

} // namespace vantorel
