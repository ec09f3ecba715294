/*
 * Loads an asset's daily insights and turns the JSON reply into checked structs. The fetch()
 * coroutine pins the session, confirms it before and after the request, passes the reply to
 * fromJson() and then compares what the reply echoes with what was asked. Parsing goes through
 * small typed readers that share one way out, refuseAssetInsights(), so a caller gets either a
 * complete result or an exception. The window is read before the days are checked, because each
 * section's rows must fall inside it.
 */
#include "live_map/activity/asset_insights.h"

#include "core/iso_date_time.h"
#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vantorel {

AssetInsightsFormatError::AssetInsightsFormatError()
    : std::runtime_error(asset_insights_text::invalidReply.toString().toStdString())
{
}

namespace {

// Matches the widest window readWindow() accepts: 91 days from first to last, both included, makes
// 92 rows at one per day.
constexpr int maxRows = 92;

// Being noreturn, it lets the readers use a pointer or optional right after the check that refuses
// an empty one.
[[noreturn]] void refuseAssetInsights()
{
    throw AssetInsightsFormatError();
}

// Takes a pointer so that a member lookup can be passed straight in, with a missing member refused
// like a wrong type. The reference returned points into the reply and is valid only while that
// lives.
const Json& object(const Json* value)
{
    if (!value || !value->is_object())
        refuseAssetInsights();
    return *value;
}

// Makes an explicit null count as absent, for fields that may be missing. Readers that call
// jsonMember() directly see the null and refuse it as a wrong type.
const Json* memberAssetInsights(const Json& object, std::string_view name)
{
    const Json* found = jsonMember(object, name);
    return found && !found->is_null() ? found : nullptr;
}

/// Absent or null: none; else a finite number not below 0.
std::optional<double> number(const Json& object, std::string_view name, double maximum = INFINITY)
{
    const Json* value = memberAssetInsights(object, name);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        refuseAssetInsights();
    const double n = value->get<double>();
    // With the default maximum of infinity the last test excludes nothing, so the finite test is
    // what keeps infinity out.
    if (!std::isfinite(n) || n < 0 || n > maximum)
        refuseAssetInsights();
    return n;
}

// Zero is a value and passes; an absent or null member is refused.
double requiredNumber(const Json& object, std::string_view name, double maximum = INFINITY)
{
    const std::optional<double> n = number(object, name, maximum);
    if (!n)
        refuseAssetInsights();
    return *n;
}

// Both ends are allowed: 0 and 100 pass, 100.1 is refused.
std::optional<double> percentage(const Json& object, std::string_view name)
{
    return number(object, name, 100);
}

qint64 count(const Json& object, std::string_view name)
{
    // The value is read as a double, so 3.0 counts as 3 and 3.5 is refused. The limit is 2^53 - 1:
    // up to there a double holds each whole number exactly, and the cast to qint64 cannot
    // overflow.
    const double n = requiredNumber(object, name);
    if (n != std::floor(n) || n > 9007199254740991.0)
        refuseAssetInsights();
    return qint64(n);
}

// Has no default: an absent or null member, or a number such as 0 or 1, is refused.
bool boolean(const Json& object, std::string_view name)
{
    const Json* value = jsonMember(object, name);
    if (!value || !value->is_boolean())
        refuseAssetInsights();
    return value->get<bool>();
}

std::optional<QDateTime> instant(const Json& object, std::string_view name)
{
    const Json* value = memberAssetInsights(object, name);
    if (!value)
        return std::nullopt;
    // The text must end in Z or an offset, since a time without one names no definite instant. An
    // ending of "10:00:00" is refused, while "10:00:00Z" and "10:00:00+02:00" go on to the parser.
    static const QRegularExpression zoned = validation::wholeStringPattern(QStringLiteral(".*(?:Z|[+-]\\d{2}:\\d{2})"));
    const std::optional<QString> text = jsonString(*value);
    if (!text || !zoned.match(*text).hasMatch())
        refuseAssetInsights();
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(*text);
    if (!parsed || !parsed->time.isValid())
        refuseAssetInsights();
    return parsed->time;
}

QDate date(const Json& object, std::string_view name)
{
    const Json* value = jsonMember(object, name);
    const std::optional<QDate> day = value ? assetInsightsDate(*value) : std::nullopt;
    if (!day)
        refuseAssetInsights();
    return *day;
}

// The id stays text, so fetch() can compare it with the expected ids directly.
QString digits(const Json& object, std::string_view name)
{
    const Json* value = jsonMember(object, name);
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    if (!text || !validation::isEntityId(*text))
        refuseAssetInsights();
    return *text;
}

/// Text of 1 to `maximum` units without a control character.
QString plainText(const Json& value, qsizetype maximum)
{
    // Size counts UTF-16 units, so a character outside the basic plane, such as an emoji, uses up
    // two.
    const std::optional<QString> text = jsonString(value);
    if (!text || text->isEmpty() || text->size() > maximum || validation::hasControlCharacter(*text))
        refuseAssetInsights();
    return *text;
}

QString zoneName(const Json& object, std::string_view name)
{
    static const QRegularExpression zone = validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9_+\\-/]{1,80}"));
    const Json* value = jsonMember(object, name);
    // The comma expression throws before it reaches the empty QString, which is there to give both
    // branches a type.
    const QString text = value ? plainText(*value, 80) : (refuseAssetInsights(), QString());
    if (!zone.match(text).hasMatch())
        refuseAssetInsights();
    return text;
}

/// The section's rows read one by one, sorted by day; "state" must say whether there are any.
template <typename Row, typename Read>
QList<Row> rows(const Json& section, Read read)
{
    const Json* list = jsonMember(section, "rows");
    if (!list || !list->is_array() || list->size() > maxRows)
        refuseAssetInsights();
    QList<Row> read_;
    // A reader that throws ends the whole parse, so no list with skipped rows comes out.
    for (const Json& row : *list)
        read_.append(read(object(&row)));
    // Rows may arrive in any order. Two rows for one day both survive the sort; checkDays()
    // refuses them later.
    std::stable_sort(read_.begin(), read_.end(), [](const Row& a, const Row& b) { return a.date < b.date; });
    const Json* state = jsonMember(section, "state");
    // Both mismatches are refused: "ready" without rows and "empty" with some.
    if (!state || !state->is_string() || state->get<std::string>() != (read_.isEmpty() ? "empty" : "ready"))
        refuseAssetInsights();
    return read_;
}

// Each day must lie in the window, ends included, and appear once at most. Gaps are allowed, so a
// window of 7 days may have 5 rows.
template <typename Row>
void checkDays(const QList<Row>& rows, const AssetInsightsWindow& window)
{
    QSet<qint64> seen;
    for (const Row& row : rows) {
        if (row.date < window.from || row.date > window.to || seen.contains(row.date.toJulianDay()))
            refuseAssetInsights();
        seen.insert(row.date.toJulianDay());
    }
}

AssetInsightsWindow readWindow(const Json& value)
{
    AssetInsightsWindow window;
    window.from = date(value, "from");
    window.to = date(value, "to");
    window.timezone = zoneName(value, "timezone");
    const Json* granularity = jsonMember(value, "granularity");
    if (!granularity || !granularity->is_string() || granularity->get<std::string>() != "calendar_day")
        refuseAssetInsights();
    // daysTo() leaves out the first day: the same day twice gives 0 and is accepted as a window of
    // one day, and 91 is a window of 92 days.
    if (window.to < window.from || window.from.daysTo(window.to) > 91)
        refuseAssetInsights();
    return window;
}

AssetFuelInsights readFuel(const Json& section)
{
    AssetFuelInsights fuel;
    fuel.rows = rows<AssetFuelDay>(section, [](const Json& row) {
        AssetFuelDay day;
        day.date = date(row, "date");
        day.consumedLitres = number(row, "fuel_consumed_l");
        day.refuelledLitres = number(row, "fuel_refuelled_l");
        day.suspectedDrainLitres = number(row, "suspected_drain_l");
        day.refuelEvents = count(row, "refuel_events");
        day.drainEvents = count(row, "drain_events");
        // These two levels are read for their checks alone: the values are dropped, but a negative
        // number or a text still refuses the reply. The same goes for "last_updated" below.
        number(row, "end_fuel_level_pct");
        number(row, "end_fuel_level_l");
        day.level = number(row, "level");
        day.litresAvailable = boolean(row, "litres_available");
        day.lastReadingAt = instant(row, "last_reading_at");
        instant(row, "last_updated");
        return day;
    });
    // An absent or null mode leaves levelMode unset; any other value must be one of the two known
    // texts.
    const Json* mode = memberAssetInsights(section, "level_mode");
    if (mode) {
        const std::optional<QString> text = jsonString(*mode);
        if (!text || (*text != QLatin1String("pct") && *text != QLatin1String("l")))
            refuseAssetInsights();
        fuel.levelMode = text;
    }
    fuel.latestLevel = number(section, "latest_level");
    // A latest level needs a mode, since the bare number does not say whether it is a percentage
    // or litres.
    if (fuel.latestLevel && !fuel.levelMode)
        refuseAssetInsights();
    fuel.hasAnyData = boolean(section, "has_any_data");
    // The rule runs one way: rows require the flag, but the flag may be set while this window has
    // no rows.
    if (!fuel.rows.isEmpty() && !fuel.hasAnyData)
        refuseAssetInsights();
    const Json& totals = object(jsonMember(section, "totals"));
    fuel.consumed = requiredNumber(totals, "consumed");
    fuel.refuelled = requiredNumber(totals, "refuelled");
    fuel.drained = requiredNumber(totals, "drained");
    // The three counts are checked and not kept.
    count(totals, "refuel_events");
    count(totals, "drain_events");
    count(totals, "days");
    fuel.litresAvailable = boolean(section, "litres_available");
    return fuel;
}

AssetUtilisationInsights readUtilisation(const Json& section)
{
    AssetUtilisationInsights use;
    use.rows = rows<AssetUtilisationDay>(section, [](const Json& row) {
        AssetUtilisationDay day;
        const Json* source = jsonMember(row, "source");
        const std::optional<QString> text = source ? jsonString(*source) : std::nullopt;
        if (!text || (*text != QLatin1String("daily_rollup") && *text != QLatin1String("live_reconstruction")))
            refuseAssetInsights();
        day.source = *text;
        day.date = date(row, "date");
        // Minutes are required in each row, unlike the litres of a fuel day, which may be missing.
        day.operatingMinutes = requiredNumber(row, "operating_minutes");
        day.idleMinutes = requiredNumber(row, "idle_minutes");
        day.movingMinutes = requiredNumber(row, "moving_minutes");
        day.updatedAt = instant(row, "updated_at");
        return day;
    });
    const Json& totals = object(jsonMember(section, "totals"));
    use.operatingMinutes = requiredNumber(totals, "operating_minutes");
    use.idleMinutes = requiredNumber(totals, "idle_minutes");
    use.movingMinutes = requiredNumber(totals, "moving_minutes");
    use.utilisationPct = number(totals, "utilisation_pct");
    // Copied out of the reply, so the result does not depend on the reply's lifetime. Only its
    // being an object is checked.
    use.idleDefinition = object(jsonMember(section, "idle_definition"));
    const Json* zone = jsonMember(section, "data_timezone");
    // Checked here as plain text only; fromJson() then requires it to equal the window's zone,
    // which has passed the stricter pattern.
    use.dataTimezone = zone ? plainText(*zone, 80) : (refuseAssetInsights(), QString());
    if (const Json* note = memberAssetInsights(section, "reconstruction_note"))
        use.reconstructionNote = plainText(*note, 500);
    return use;
}

AssetEnergyInsights readEnergy(const Json& section)
{
    const Json* metric = jsonMember(section, "metric_key");
    const Json* unit = jsonMember(section, "unit");
    // Accepts one metric in one unit, which is why the readings and thresholds below can be held
    // to 0 to 100.
    if (!metric || !metric->is_string() || metric->get<std::string>() != "ev_soc_pct" || !unit || !unit->is_string()
        || unit->get<std::string>() != "%")
        refuseAssetInsights();
    AssetEnergyInsights energy;
    energy.rows = rows<AssetEnergyDay>(section, [](const Json& row) {
        AssetEnergyDay day;
        day.date = date(row, "date");
        day.minValue = percentage(row, "min_value");
        day.maxValue = percentage(row, "max_value");
        day.avgValue = percentage(row, "avg_value");
        day.lastValue = percentage(row, "last_value");
        day.samples = count(row, "samples");
        day.lastReadingAt = instant(row, "last_reading_at");
        instant(row, "last_updated");
        return day;
    });
    energy.hasAnyData = boolean(section, "has_any_data");
    if (!energy.rows.isEmpty() && !energy.hasAnyData)
        refuseAssetInsights();
    energy.lowThreshold = requiredNumber(section, "low_threshold", 100);
    energy.criticalThreshold = requiredNumber(section, "critical_threshold", 100);
    // Equal thresholds pass. Low 20 with critical 10 is accepted, low 10 with critical 20 is
    // refused.
    if (energy.lowThreshold < energy.criticalThreshold)
        refuseAssetInsights();
    energy.latestPercent = percentage(section, "latest_percent");
    energy.latestRecordedAt = instant(section, "latest_recorded_at");
    // Must be present and a boolean, though the value is not kept.
    boolean(section, "energy_kwh_available");
    return energy;
}

// Pads with zeros, so March 7 ends in "-03-07". The request parameters and the round trip in
// assetInsightsDate() both rely on this exact form.
QString dateText(QDate day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QDate> assetInsightsDate(const Json& value)
{
    static const QRegularExpression form = validation::wholeStringPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    const std::optional<QString> text = jsonString(value);
    if (!text || !form.match(*text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    // The pattern lets "02-30" through, but no such day exists and the result is invalid. Writing
    // the day back out must also give the same text, so a date read as some other day is not
    // accepted.
    if (!day.isValid() || dateText(day) != *text)
        return std::nullopt;
    return day;
}

NativeAssetInsights NativeAssetInsights::fromJson(const Json& reply)
{
    const Json& root = object(&reply);
    const Json* version = jsonMember(root, "version");
    // Compared as a number, so 1 and 1.0 both pass; the text "1" does not.
    if (!version || !version->is_number() || version->get<double>() != 1)
        refuseAssetInsights();
    NativeAssetInsights insights;
    insights.window = readWindow(object(jsonMember(root, "window")));
    insights.fuel = readFuel(object(jsonMember(root, "fuel")));
    insights.utilisation = readUtilisation(object(jsonMember(root, "utilisation")));
    // Energy is the one section that may be absent or null; a missing fuel or utilisation section
    // refuses the reply.
    if (const Json* energy = memberAssetInsights(root, "energy"))
        insights.energy = readEnergy(object(energy));
    // Both must name the same zone, or the days of the rows and those of the window could begin at
    // different moments.
    if (insights.utilisation.dataTimezone != insights.window.timezone)
        refuseAssetInsights();
    checkDays(insights.fuel.rows, insights.window);
    checkDays(insights.utilisation.rows, insights.window);
    if (insights.energy)
        checkDays(insights.energy->rows, insights.window);
    insights.websiteUserId = digits(root, "website_user_id");
    insights.assetId = digits(root, "asset_id");
    // An absent or null client leaves clientId unset; anything else must be a valid id.
    if (memberAssetInsights(root, "client_id"))
        insights.clientId = digits(root, "client_id");
    return insights;
}

NativeAssetInsightsApi::NativeAssetInsightsApi(LiveMapApi& api, std::optional<QString> expectedWebsiteUserId,
                                               std::function<bool()> isActive)
    : m_api(&api)
    , m_expectedWebsiteUserId(std::move(expectedWebsiteUserId))
    , m_isActive(std::move(isActive))
{
}

QCoro::Task<NativeAssetInsights> NativeAssetInsightsApi::fetch(LiveMapAsset asset, QDate from, QDate to)
{
    // Copies: the caller may drop this client while a read waits.
    const QPointer<LiveMapApi> api = m_api;
    const std::function<bool()> isActive = m_isActive;
    const std::optional<QString> expectedUser = m_expectedWebsiteUserId;
    // Has to run after a wait and before `api` is used again, because the API object may have been
    // deleted meanwhile, which empties the QPointer. Without an isActive callback the caller
    // counts as active.
    const auto ensureActive = [&] {
        if (!api || (isActive && !isActive()))
            throw LiveMapException(asset_insights_text::noLongerActive.toString());
    };
    const auto readSession = [api]() -> QCoro::Task<QString> {
        QString session;
        try {
            auto reading = api->readSession();
            session = co_await reading;
        } catch (const LiveMapException& error) {
            // A sign-in error becomes an empty session and other errors pass through. At the start
            // the empty text leads to the sign-in message; in verifySession() it differs from the
            // pinned session and is reported as a changed account.
            if (!error.needsSignIn())
                throw;
        }
        co_return session;
    };

    ensureActive();
    // Mirrors the limit in readWindow(): a difference of 91 is the longest range allowed. This and
    // the id check fail before any session is read or request sent.
    if (!from.isValid() || !to.isValid() || to < from || from.daysTo(to) >= 92)
        throw LiveMapException(asset_insights_text::rangeTooLong.toString());
    if (!validation::isEntityId(asset.assetId()))
        throw LiveMapException(asset_insights_text::assetUnverified.toString());

    auto pinning = readSession();
    const QString session = co_await pinning;
    ensureActive();
    if (session.isEmpty())
        throw LiveMapException(asset_insights_text::signIn.toString(), {.needsSignIn = true});
    QString expected;
    // Without an expected user the profile is asked. That happens after the session is pinned, so
    // the check below catches an account switched in between.
    if (expectedUser) {
        expected = *expectedUser;
    } else {
        auto profile = api->fetchOwnProfileId({});
        expected = QString::number(co_await profile);
    }
    // Checks activity on both sides of its own wait: before, because it needs the API, and after,
    // because the caller may have stopped in the meantime. The references it captures stay valid,
    // as fetch() awaits it to the end.
    const auto verifySession = [&]() -> QCoro::Task<> {
        ensureActive();
        auto again = readSession();
        const QString now = co_await again;
        ensureActive();
        if (now != session)
            throw LiveMapException(asset_insights_text::accountChanged.toString());
    };
    auto check = verifySession();
    co_await check;

    const RequestContext context = api->withMapClient({}, asset.clientId());
    ensureActive();
    auto request = api->getJson(context, QStringLiteral("/map-view/native-asset-insights/"),
                                {{QStringLiteral("asset_id"), asset.assetId()},
                                 {QStringLiteral("from"), dateText(from)},
                                 {QStringLiteral("to"), dateText(to)},
                                 {QStringLiteral("sections"), QStringLiteral("fuel,utilisation,energy")}});
    const Json reply = co_await request;
    // Runs before parsing, so a reply that arrived across an account switch is dropped unread.
    auto recheck = verifySession();
    co_await recheck;

    NativeAssetInsights insights = NativeAssetInsights::fromJson(reply);
    // The reply's client is compared only if the asset has one; otherwise whatever the reply names
    // is accepted. The dates must be exactly those asked, not merely a valid window.
    const bool same = insights.websiteUserId == expected && insights.assetId == asset.assetId()
        && (!asset.clientId() || insights.clientId == asset.clientId()) && insights.window.from == from
        && insights.window.to == to;
    if (!same)
        throw LiveMapException(asset_insights_text::echoMismatch.toString());
    co_return insights;
}

} // namespace vantorel
