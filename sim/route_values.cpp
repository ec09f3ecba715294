/*
 * Turns the text of a request into typed values and builds the small replies that endpoints share.
 * The parsers return nothing for malformed input and leave the refusal to their caller.
 * scopedAsset() joins the two sides: it parses the id, asks the request for its map scope and
 * gives back either the asset or the reply to send.
 */
#include "sim/route_values.h"

#include "sim/platform_simulator.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vantorel::sim::route_values {

std::optional<qint64> id(const QString& text, int maxDigits, qint64 maximum)
{
    // With maxDigits = 10 the pattern is "[1-9][0-9]{0,9}", matched against the whole text, so
    // "0", "007", "-1" and "12x" are refused.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,%1}").arg(maxDigits - 1)));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // The digit count alone doesn't bound the value: 2147483648 has ten digits but exceeds the
    // default maximum.
    if (!ok || value > maximum)
        return std::nullopt;
    return value;
}

std::optional<qint64> utcTime(const QString& text)
{
    // Without a zone the text would be read as local time and the result would depend on the
    // machine.
    if (!text.endsWith(QLatin1Char('Z')))
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

std::optional<qint64> offsetTime(const QString& text)
{
    // The date parser also accepts a time without an offset, so the ending is checked first. The
    // offset is applied: 10:00+10:00 is midnight UTC.
    static const QRegularExpression offset(QStringLiteral("(?:Z|[+-][0-9]{2}:[0-9]{2})\\z"));
    if (!offset.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

std::optional<nlohmann::json> jsonBody(const RequestContext& ctx)
{
    if (!ctx.request.header("content-type").startsWith("application/json"))
        return std::nullopt;
    // The last argument turns exceptions off: a syntax error gives a discarded value, tested below
    // along with arrays and plain values.
    nlohmann::json body =
        nlohmann::json::parse(ctx.request.body.constBegin(), ctx.request.body.constEnd(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

std::string isoSeconds(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

std::string isoMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

SimResponse refusal(int status, const QString& sentence)
{
    return SimResponse::json({{"ok", false}, {"error", sentence.toStdString()}}, status);
}

SimResponse badRequest(const QString& sentence)
{
    return SimResponse::json({{"error", sentence.toStdString()}}, 400);
}

std::variant<const FleetAsset*, SimResponse> scopedAsset(const RequestContext& ctx, bool allClientsPath)
{
    const auto assetId = id(ctx.request.query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded));
    if (!assetId)
        return badRequest(QStringLiteral("asset_id must be an asset id."));
    const auto scoped = ctx.mapScope(true, allClientsPath);
    if (std::holds_alternative<SimResponse>(scoped))
        return std::get<SimResponse>(scoped);
    // The cast loses nothing, as id() has already limited the value to the largest int.
    const FleetAsset* asset = ctx.sim.fleet().asset(int(*assetId));
    // An unknown asset and one outside the scope get the same 404, so the reply doesn't tell which
    // ids exist.
    if (!asset || !std::get<MapScope>(scoped).clients.contains(asset->clientId))
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    return asset;
}

SimResponse confirmScope(SimResponse response, const MapScope& scope)
{
    if (scope.allClients)
        response.header("x-vantorel-express-scope", "all");
    return response;
}

} // namespace vantorel::sim::route_values
