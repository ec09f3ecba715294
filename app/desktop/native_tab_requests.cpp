/*
 * Reads saved workspace tabs for maps, asset history and pre-starts from JSON, checks them, and
 * writes them back. Each fromJson() goes through the small text, id and time readers at the top,
 * which end in fail() on bad input, so a caller gets either a complete request or an exception.
 * The history and pre-start constructors check their own arguments again, so requests built in
 * code meet those rules too. History requests are changed by copying their options into a new
 * request, which runs the same checks. What toJson() writes must stay within what the matching
 * fromJson() accepts, or a saved tab will not reopen.
 */
#include "desktop/native_tab_requests.h"

#include "core/iso_date_time.h"
#include "core/json.h"
#include "core/validation.h"
#include "desktop/workspace_format_exception.h"

#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace vantorel {

namespace {

// Being noreturn matters to the callers: they dereference optionals and pointers right after a
// failed check would have ended here.
[[noreturn]] void fail(const char* message)
{
    throw WorkspaceFormatException(message);
}

// A missing member and an explicit JSON null count as the same thing. The pointer is tested first,
// so the result of jsonMember() can be passed straight in.
bool isAbsent(const Json* value)
{
    return !value || value->is_null();
}

// Map request texts: absent or null is none; otherwise a non-empty string within the limit
// and without control characters.
std::optional<QString> mapText(const Json& object, const char* key, int limit)
{
    const Json* value = jsonMember(object, key);
    if (isAbsent(value))
        return std::nullopt;
    const std::optional<QString> text = jsonString(*value);
    if (!text || text->isEmpty() || text->size() > limit || validation::hasControlCharacter(*text))
        fail("Invalid map tab.");
    return text;
}

// A required text, unlike mapText(): a missing member fails, and so does one of spaces only.
// Trimming serves only that test; the text is returned with its outer spaces. The limit counts
// UTF-16 units, as QString::size() does.
QString historyText(const Json& object, const char* key, int limit)
{
    const Json* value = jsonMember(object, key);
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    if (!text || text->trimmed().isEmpty() || text->size() > limit || validation::hasControlCharacter(*text))
        fail("Invalid history tab.");
    return *text;
}

// Cursors carry their zone: "Z" or an offset written +hh:mm or -hh:mm.
std::optional<QDateTime> parseZonedTime(const QString& text)
{
    // The dot must match line breaks too, so that the pattern judges only the ending and leaves
    // the rest to parseIsoDateTime(). "2024-05-01T10:00:00+02:00" passes, while the same time
    // ending in "+0200" or with no zone does not.
    static const QRegularExpression zoned = validation::wholeStringPattern(
        QStringLiteral(".*(?:Z|[+-][0-9]{2}:[0-9]{2})"), QRegularExpression::DotMatchesEverythingOption);
    if (text.size() > 40 || !zoned.match(text).hasMatch())
        return std::nullopt;
    const std::optional<IsoDateTime> time = parseIsoDateTime(text);
    if (!time || !time->zoned)
        return std::nullopt;
    return time->time;
}

// For the ends of a history window, which may come without a zone; a cursor goes through
// parseZonedTime() instead.
std::optional<QDateTime> parseTime(const QString& text)
{
    if (text.size() > 40)
        return std::nullopt;
    const std::optional<IsoDateTime> time = parseIsoDateTime(text);
    if (!time)
        return std::nullopt;
    return time->time;
}

QString utcText(const QDateTime& time)
{
    return isoUtcText(time);
}

// The names the history constructor accepts as a provider. The comparison is exact, so case
// matters.
const QStringList& historyProviders()
{
    static const QStringList providers{QStringLiteral("mapbox"), QStringLiteral("apple"), QStringLiteral("google")};
    return providers;
}

} // namespace

bool isTabRequestId(const QString& text)
{
    return validation::isEntityId(text, 2147483647);
}

// The caller gives the error message, so each kind of tab reports a bad id in its own words.
// Absent or null is none, but an empty string is present and has to pass the id check.
std::optional<QString> optionalTabRequestId(const Json& object, const char* key, const char* message)
{
    const Json* value = jsonMember(object, key);
    if (isAbsent(value))
        return std::nullopt;
    const std::optional<QString> text = jsonString(*value);
    if (!text || !isTabRequestId(*text))
        fail(message);
    return text;
}

// --- map ---------------------------------------------------------------------------------

NativeMapTabRequest NativeMapTabRequest::fromJson(const Json& json)
{
    if (!json.is_object())
        fail("Invalid map tab.");
    // Any member outside this set refuses the whole tab, so a member added to toJson() has to be
    // added here as well.
    static const QSet<QString> keys{QStringLiteral("asset_id"),    QStringLiteral("asset_ids"),
                                    QStringLiteral("client_id"),   QStringLiteral("site_id"),
                                    QStringLiteral("asset_label"), QStringLiteral("view")};
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!keys.contains(jsonQString(it.key())))
            fail("Invalid map tab.");

    NativeMapTabRequest request;
    const Json* ids = jsonMember(json, "asset_ids");
    if (!isAbsent(ids)) {
        // A selection of several assets excludes a single asset and a site, but may stand beside a
        // client.
        if (!ids->is_array() || !isAbsent(jsonMember(json, "asset_id")) || !isAbsent(jsonMember(json, "site_id")))
            fail("Invalid map asset selection.");
        QStringList selection;
        for (const Json& entry : *ids) {
            const std::optional<QString> id = jsonString(entry);
            if (!id || !isTabRequestId(*id))
                fail("Invalid map asset selection.");
            // Repeats are dropped and the first place is kept: ["7","3","7"] gives 7, 3. An empty
            // array gives a selection that is present but empty, which isEmpty() does not count as
            // empty and toJson() writes back as [].
            if (!selection.contains(*id))
                selection.append(*id);
        }
        request.assetIds = selection;
    }
    // A site only makes sense within its client, so client_id is required, and a single asset may
    // not be named as well. The text limit of 10 leaves room for the largest id, 2147483647, which
    // has ten digits. Reading *site is sound because mapText() gives none only for an absent
    // member, ruled out just above.
    if (!isAbsent(jsonMember(json, "site_id"))) {
        const std::optional<QString> site = mapText(json, "site_id", 10);
        if (!isTabRequestId(*site) || !isAbsent(jsonMember(json, "asset_id"))
            || isAbsent(jsonMember(json, "client_id")))
            fail("Invalid map site scope.");
        request.siteId = site;
    }
    const Json* view = jsonMember(json, "view");
    if (!isAbsent(view)) {
        if (!view->is_object())
            fail("Invalid saved map view.");
        // The view is kept as it came; only its being an object is checked here.
        request.view = *view;
    }
    // These are checked as texts only: unlike the entries of asset_ids and the site, asset_id and
    // client_id need not pass isTabRequestId() here.
    request.assetId = mapText(json, "asset_id", 128);
    request.clientId = mapText(json, "client_id", 128);
    request.assetLabel = mapText(json, "asset_label", 512);
    return request;
}

Json NativeMapTabRequest::toJson() const
{
    // The namespace is spelled out on jsonText() below because this class has a member of the same
    // name, which would hide the free function.
    Json json = Json::object();
    if (assetId)
        json["asset_id"] = vantorel::jsonText(*assetId);
    if (assetIds) {
        Json list = Json::array();
        for (const QString& id : *assetIds)
            list.push_back(vantorel::jsonText(id));
        json["asset_ids"] = std::move(list);
    }
    if (clientId)
        json["client_id"] = vantorel::jsonText(*clientId);
    if (siteId)
        json["site_id"] = vantorel::jsonText(*siteId);
    if (assetLabel)
        json["asset_label"] = vantorel::jsonText(*assetLabel);
    if (view)
        json["view"] = *view;
    return json;
}

QString NativeMapTabRequest::jsonText() const
{
    return QString::fromUtf8(encodeJson(toJson()));
}

// Tests which parts are present, not what they hold.
bool NativeMapTabRequest::isEmpty() const
{
    return !assetId && !clientId && !siteId && !assetLabel && !assetIds && !view;
}

// --- history -----------------------------------------------------------------------------

QString historyPanelName(HistoryPanelType panel)
{
    // With no default label, a compiler that checks enum switches can point out a panel left
    // without a name. The return after the switch serves values cast from outside the enum.
    switch (panel) {
    case HistoryPanelType::AssetDetails:
        return QStringLiteral("assetDetails");
    case HistoryPanelType::Gauges:
        return QStringLiteral("gauges");
    case HistoryPanelType::UsageGraph:
        return QStringLiteral("usageGraph");
    case HistoryPanelType::Trips:
        return QStringLiteral("trips");
    case HistoryPanelType::TripsAndStops:
        return QStringLiteral("tripsAndStops");
    case HistoryPanelType::DriverBehaviour:
        return QStringLiteral("driverBehaviour");
    case HistoryPanelType::Speeding:
        return QStringLiteral("speeding");
    case HistoryPanelType::DataList:
        return QStringLiteral("dataList");
    case HistoryPanelType::CanbusLogs:
        return QStringLiteral("canbusLogs");
    case HistoryPanelType::DataPoint:
        return QStringLiteral("dataPoint");
    }
    return QStringLiteral("gauges");
}

// Searches by writing out each panel's name, so the two directions cannot drift apart. It relies
// on AssetDetails and DataPoint being the first and last values with no gaps between; a panel
// placed outside them would never be found.
std::optional<HistoryPanelType> historyPanelFromName(const QString& name)
{
    for (int i = int(HistoryPanelType::AssetDetails); i <= int(HistoryPanelType::DataPoint); ++i)
        if (historyPanelName(HistoryPanelType(i)) == name)
            return HistoryPanelType(i);
    return std::nullopt;
}

NativeHistoryTabRequest::NativeHistoryTabRequest(QString assetId, QString assetLabel, std::optional<QString> clientId,
                                                 QDate day, QString provider)
    : m_assetId(std::move(assetId))
    , m_clientId(std::move(clientId))
    , m_day(day)
    , m_provider(std::move(provider))
{
    // The checks read the members, since the parameters were moved from above. assetLabel was not
    // moved, so it can still be read below, where a blank label gives way to the asset id.
    if (m_assetId.trimmed().isEmpty() || !historyProviders().contains(m_provider) || !m_day.isValid())
        throw std::invalid_argument("Invalid native history tab request.");
    m_assetLabel = assetLabel.trimmed().isEmpty() ? m_assetId : assetLabel.trimmed();
}

// The other constructor checks the asset, day and provider first. check() has to run last, as it
// compares the cursor with both the day and the window set here.
NativeHistoryTabRequest::NativeHistoryTabRequest(QString assetId, QString assetLabel, std::optional<QString> clientId,
                                                 QDate day, const Options& options)
    : NativeHistoryTabRequest(std::move(assetId), std::move(assetLabel), std::move(clientId), day, options.provider)
{
    bluetoothHistory = options.bluetoothHistory;
    darkMap = options.darkMap;
    initialCursor = options.initialCursor;
    initialPanel = historyPanelName(options.initialPanel);
    initialWindow = options.initialWindow;
    mapboxStyle = options.mapboxStyle;
    satellite = options.satellite;
    check();
}

// Without a window the cursor must fall on the tab's day in local time; with one, it must lie
// within the window, both ends included, and the day is not compared. For example, on a machine at
// +10:00 a cursor at 2024-03-01T20:00Z is 06:00 on 2 March, so the day has to be 2 March.
void NativeHistoryTabRequest::check() const
{
    if (!initialCursor)
        return;
    const QDateTime cursor = initialCursor->toLocalTime();
    const int year = cursor.date().year();
    const bool outside = initialWindow
        ? (*initialCursor < initialWindow->first || *initialCursor > initialWindow->second)
        : cursor.date() != m_day;
    if (year < 2000 || year > 2200 || outside)
        throw std::invalid_argument("Invalid native history tab request.");
}

// The panel is held by name; a name that matches no panel reads as Gauges.
HistoryPanelType NativeHistoryTabRequest::initialPanelType() const
{
    return historyPanelFromName(initialPanel).value_or(HistoryPanelType::Gauges);
}

// The reverse of the constructor taking Options. A new option has to be copied in both, or
// withWindow() and withPanel() would silently lose it.
NativeHistoryTabRequest::Options NativeHistoryTabRequest::options() const
{
    Options options;
    options.bluetoothHistory = bluetoothHistory;
    options.darkMap = darkMap;
    options.initialCursor = initialCursor;
    options.initialPanel = initialPanelType();
    options.initialWindow = initialWindow;
    options.mapboxStyle = mapboxStyle;
    options.provider = m_provider;
    options.satellite = satellite;
    return options;
}

NativeHistoryTabRequest NativeHistoryTabRequest::withWindow(const Window& window) const
{
    Options changed = options();
    changed.initialWindow = window;
    // A cursor outside the new window would make check() throw, so it is dropped; one on either
    // edge stays.
    if (changed.initialCursor && (*changed.initialCursor < window.first || *changed.initialCursor > window.second))
        changed.initialCursor.reset();
    // The tab's day follows the window: it becomes the local date of the window's start.
    return NativeHistoryTabRequest(m_assetId, m_assetLabel, m_clientId, window.first.toLocalTime().date(), changed);
}

NativeHistoryTabRequest NativeHistoryTabRequest::withPanel(HistoryPanelType panel) const
{
    Options changed = options();
    changed.initialPanel = panel;
    return NativeHistoryTabRequest(m_assetId, m_assetLabel, m_clientId, m_day, changed);
}

QString NativeHistoryTabRequest::title() const
{
    // Day, month and year without leading zeros: a window from 3 to 5 March 2024 ends the title
    // with "3/3/2024 – 5/3/2024".
    const auto dayText = [](QDate day) { return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year()); };
    QString title = m_assetLabel + QStringLiteral(" · ") + dayText(m_day);
    // A range over several days names its last day too.
    if (initialWindow) {
        const QDate last = initialWindow->second.toLocalTime().date();
        if (last != m_day)
            title += QStringLiteral(" – ") + dayText(last);
    }
    return title;
}

// Members it does not know are passed over, unlike in the map and pre-start readers. Absent or
// null window, cursor, client and style mean none, while satellite and dark_map must be there as
// booleans.
NativeHistoryTabRequest NativeHistoryTabRequest::fromJson(const Json& json)
{
    if (!json.is_object())
        fail("Invalid workspace object.");
    static const QRegularExpression dayPattern =
        validation::wholeStringPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"));
    const Json* dayValue = jsonMember(json, "day");
    const std::optional<QString> dayText = dayValue ? jsonString(*dayValue) : std::nullopt;
    if (!dayText || dayText->trimmed().isEmpty() || dayText->size() > 10 || validation::hasControlCharacter(*dayText))
        fail("Invalid history tab.");
    const QDate day = QDate::fromString(*dayText, Qt::ISODate);
    const Json* satellite = jsonMember(json, "satellite");
    const Json* darkMap = jsonMember(json, "dark_map");
    // Writing the date back and comparing it makes sure the text is exactly how toJson() would
    // write that day. A day that does not exist, such as 2024-02-30, is invalid already.
    if (!dayPattern.match(*dayText).hasMatch() || !day.isValid() || day.year() < 2000 || day.year() > 2200
        || day.toString(Qt::ISODate) != *dayText || !satellite || !satellite->is_boolean() || !darkMap
        || !darkMap->is_boolean())
        fail("Invalid history date.");
    // Missing or not a boolean means false, which fits toJson() writing this member only when it
    // is true.
    const bool bluetooth = [&] {
        const Json* v = jsonMember(json, "bluetooth_history");
        return v && v->is_boolean() && v->get<bool>();
    }();

    std::optional<std::pair<QDateTime, QDateTime>> window;
    if (const Json* w = jsonMember(json, "window"); !isAbsent(w)) {
        const Json* start = w->is_object() ? jsonMember(*w, "start") : nullptr;
        const Json* end = w->is_object() ? jsonMember(*w, "end") : nullptr;
        const std::optional<QString> startText = start ? jsonString(*start) : std::nullopt;
        const std::optional<QString> endText = end ? jsonString(*end) : std::nullopt;
        const auto s = startText ? parseTime(*startText) : std::nullopt;
        const auto e = endText ? parseTime(*endText) : std::nullopt;
        // The end may equal the start but not precede it. The span may be up to 31622400 seconds,
        // which is 366 days of 86400, and exactly that much still passes; bluetooth history has no
        // such limit.
        if (!s || !e || *e < *s || (!bluetooth && s->secsTo(*e) > 31622400))
            fail("Invalid history interval.");
        window = std::pair{s->toLocalTime(), e->toLocalTime()};
    }
    std::optional<QDateTime> cursor;
    if (const Json* c = jsonMember(json, "cursor"); !isAbsent(c)) {
        const std::optional<QString> text = jsonString(*c);
        const auto time = text ? parseZonedTime(*text) : std::nullopt;
        if (!time || time->date().year() < 2000 || time->date().year() > 2200
            || (window && (*time < window->first || *time > window->second)))
            fail("Invalid history cursor.");
        cursor = time->toLocalTime();
    }
    QString panel = QStringLiteral("gauges");
    // Only a missing member gives the default panel: a null is not taken as absent here, and has
    // to pass the name check like any other value.
    if (const Json* p = jsonMember(json, "initial_panel")) {
        const std::optional<QString> name = jsonString(*p);
        if (!name || !historyPanelFromName(*name))
            fail("Invalid history view.");
        panel = *name;
    }
    const QString assetId = historyText(json, "asset_id", 128);
    const QString assetLabel = historyText(json, "asset_label", 512);
    std::optional<QString> clientId;
    if (!isAbsent(jsonMember(json, "client_id")))
        clientId = historyText(json, "client_id", 128);
    const QString provider = historyText(json, "provider", 16);
    std::optional<QString> style;
    if (!isAbsent(jsonMember(json, "mapbox_style")))
        style = historyText(json, "mapbox_style", 128);

    Options options;
    options.bluetoothHistory = bluetooth;
    options.initialCursor = cursor;
    options.satellite = satellite->get<bool>();
    options.darkMap = darkMap->get<bool>();
    options.mapboxStyle = style;
    options.initialWindow = window;
    options.initialPanel = *historyPanelFromName(panel);
    options.provider = provider;
    // With a cursor, its local date replaces the saved day. The cursor is saved in UTC, so in
    // another time zone it can fall on a different date than the saved day, and check() would
    // refuse the mismatch when there is no window.
    return NativeHistoryTabRequest(assetId, assetLabel, clientId, cursor ? cursor->date() : day, options);
}

Json NativeHistoryTabRequest::toJson() const
{
    Json json = Json::object();
    json["asset_id"] = jsonText(m_assetId);
    if (bluetoothHistory)
        json["bluetooth_history"] = true;
    json["asset_label"] = jsonText(m_assetLabel);
    json["day"] = jsonText(m_day.toString(Qt::ISODate));
    if (m_clientId)
        json["client_id"] = jsonText(*m_clientId);
    // The cursor must be written with its zone, because parseZonedTime() refuses a text without
    // one.
    if (initialCursor)
        json["cursor"] = jsonText(utcText(*initialCursor));
    json["provider"] = jsonText(m_provider);
    json["satellite"] = satellite;
    json["dark_map"] = darkMap;
    json["initial_panel"] = jsonText(initialPanel);
    if (mapboxStyle)
        json["mapbox_style"] = jsonText(*mapboxStyle);
    if (initialWindow)
        json["window"] =
            Json{{"start", jsonText(utcText(initialWindow->first))}, {"end", jsonText(utcText(initialWindow->second))}};
    return json;
}

// --- pre-start ---------------------------------------------------------------------------

NativePrestartTabRequest::NativePrestartTabRequest(QString prestartId, QString assetId, QString assetLabel,
                                                   std::optional<QString> clientId)
    : m_prestartId(std::move(prestartId))
    , m_assetId(std::move(assetId))
    , m_assetLabel(assetLabel.trimmed())
    , m_clientId(std::move(clientId))
{
    // The label is measured after trimming, so outer spaces do not count towards the 512. Faults
    // here throw WorkspaceFormatException even when the request is built in code, where the
    // history constructor throws std::invalid_argument.
    if (m_assetLabel.isEmpty() || m_assetLabel.size() > 512 || validation::hasControlCharacter(m_assetLabel))
        fail("Invalid pre-start asset label.");
    if (!isTabRequestId(m_prestartId) || !isTabRequestId(m_assetId) || (m_clientId && !isTabRequestId(*m_clientId)))
        fail("Invalid pre-start destination.");
}

QString NativePrestartTabRequest::title() const
{
    return QStringLiteral("Pre-start #") + m_prestartId + QStringLiteral(" · ") + m_assetLabel;
}

NativePrestartTabRequest NativePrestartTabRequest::fromJson(const Json& json)
{
    if (!json.is_object())
        fail("Invalid pre-start tab metadata.");
    static const QSet<QString> keys{QStringLiteral("prestart_id"), QStringLiteral("asset_id"),
                                    QStringLiteral("client_id"), QStringLiteral("asset_label")};
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!keys.contains(jsonQString(it.key())))
            fail("Invalid pre-start tab metadata.");
    const Json* prestart = jsonMember(json, "prestart_id");
    const Json* asset = jsonMember(json, "asset_id");
    const Json* client = jsonMember(json, "client_id");
    const Json* label = jsonMember(json, "asset_label");
    // Only the JSON types are settled here, which makes the dereferences below sound; the
    // constructor checks the ids and the label's content.
    if (!prestart || !prestart->is_string() || !asset || !asset->is_string()
        || (!isAbsent(client) && !client->is_string()) || (!isAbsent(label) && !label->is_string()))
        fail("Invalid pre-start tab metadata.");
    // "Asset" stands in only for an absent or null label. A blank one is passed on and refused by
    // the constructor.
    return NativePrestartTabRequest(*jsonString(*prestart), *jsonString(*asset),
                                    isAbsent(label) ? QStringLiteral("Asset") : *jsonString(*label),
                                    isAbsent(client) ? std::nullopt : jsonString(*client));
}

Json NativePrestartTabRequest::toJson() const
{
    Json json = Json::object();
    json["prestart_id"] = jsonText(m_prestartId);
    json["asset_id"] = jsonText(m_assetId);
    if (m_clientId)
        json["client_id"] = jsonText(*m_clientId);
    json["asset_label"] = jsonText(m_assetLabel);
    return json;
}

} // namespace vantorel
