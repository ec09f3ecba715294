/*
 * Reads share link replies strictly, and checks and serialises drafts. Both fromJson readers fetch
 * their fields through member, check the token first and then compare the URL with one built from
 * the origin and that token; a mismatch throws LiveMapFormatError, so a half-read link never
 * leaves. AssetShareDraft works the other way: its constructor turns the times into UTC, validate
 * refuses bad values with LiveMapArgumentError, and toJson writes whatever the draft holds, so
 * validate has to run before it.
 */
#include "live_map/share/asset_share_models.h"

#include "core/iso_date_time.h"
#include "core/json.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>

namespace vantorel {
namespace {

[[noreturn]] void refuse(QStringView sentence)
{
    throw LiveMapFormatError(sentence.toString());
}

QString textOf(const Json& value, QStringView sentence)
{
    if (!value.is_string())
        refuse(sentence);
    return jsonQString(value.get<std::string>());
}

// A missing key reads as JSON null, which the type checks of the callers refuse like any other
// wrong type. The reference points into map or at the static null, so map must outlive it.
const Json& member(const Json& map, const char* key)
{
    static const Json absent;
    const auto found = map.find(key);
    return found == map.end() ? absent : *found;
}

// Counts an emoji outside the basic plane as 1, where QString::size would count its two UTF-16
// units.
qsizetype codePoints(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace

QString assetShareToken(const Json& value)
{
    // 43 characters of 6 bits hold 258 bits, 2 more than 32 bytes need, so the last character must
    // have its two low bits clear. That leaves 16 letters and digits: "E" (value 4) may end a
    // token, "B" (value 1) may not.
    static const QRegularExpression form =
        validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9_-]{42}[AEIMQUYcgkosw048]"));
    const QString token = textOf(value, share_text::invalidToken);
    if (!form.match(token).hasMatch())
        refuse(share_text::invalidToken);
    return token;
}

QUrl assetShareUrl(const Json& value, const QUrl& origin, const QString& token)
{
    assetShareToken(Json(token.toStdString()));
    const QString text = textOf(value, share_text::invalidUrl);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.hasQuery() || url.hasFragment())
        refuse(share_text::invalidUrl);
    // Lets a URL without a port equal an origin that spells out the default one, and the reverse,
    // in this comparison only.
    const int defaultPort = origin.scheme() == u"https" ? 443 : 80;
    if (url.scheme() != origin.scheme() || url.host() != origin.host()
        || url.port(defaultPort) != origin.port(defaultPort))
        refuse(share_text::invalidUrl);
    QUrl expected = origin;
    expected.setPath(QStringLiteral("/share/") + token + QLatin1Char('/'));
    expected.setQuery(QString());
    expected.setFragment(QString());
    // The exact text decides in the end: with an origin of https without a port, a URL with ":443"
    // passes the port test above but is refused here, as is a missing final slash.
    if (text != expected.toString(QUrl::FullyEncoded))
        refuse(share_text::invalidUrl);
    return url;
}

// The pattern bounds hours, minutes and seconds, so a leap second of 60 is refused; days that do
// not exist, such as 30 February, are left to QDate.
QDateTime assetShareInstant(const Json& value)
{
    static const QRegularExpression form = validation::wholeStringPattern(QStringLiteral(
        "(\\d{4})-(\\d{2})-(\\d{2})T([01]\\d|2[0-3]):([0-5]\\d):([0-5]\\d)(?:\\.(\\d{1,6}))?(Z|([+-])([01]\\d|2[0-3]):([0-5]\\d))"));
    const QString text = textOf(value, share_text::invalidDate);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        refuse(share_text::invalidDate);
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        refuse(share_text::invalidDate);
    // Pads and cuts the fraction to milliseconds: ".5" becomes "500" and 500 ms, while ".123456"
    // is truncated to 123 ms.
    const int ms = m.captured(7).isEmpty() ? 0 : (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    int offset = 0;
    if (m.captured(8) != u"Z") {
        // Seconds east of UTC: "+02:30" gives (2 * 60 + 30) * 60 = 9000, so 12:00 there becomes
        // 09:30 UTC.
        offset = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60;
        if (m.captured(9) == u"-")
            offset = -offset;
    }
    const QDateTime at(date, time, Qt::OffsetFromUTC, offset);
    if (!at.isValid())
        refuse(share_text::invalidDate);
    return at.toUTC();
}

AssetShareCreated AssetShareCreated::fromJson(const Json& map, const QUrl& origin)
{
    AssetShareCreated created;
    created.token = assetShareToken(member(map, "token"));
    created.url = assetShareUrl(member(map, "url"), origin, created.token);
    return created;
}

AssetShareLink AssetShareLink::fromJson(const Json& map, const QUrl& origin)
{
    AssetShareLink link;
    link.token = assetShareToken(member(map, "token"));
    link.url = assetShareUrl(member(map, "url"), origin, link.token);
    const Json& label = member(map, "label");
    const Json& revoked = member(map, "revoked");
    const Json& valid = member(map, "is_valid");
    const Json& views = member(map, "view_count");
    // Fractions and negative counts are refused; zero is fine.
    if (!label.is_string() || !revoked.is_boolean() || !valid.is_boolean()
        || !(views.is_number_integer() && (views.is_number_unsigned() || views.get<qint64>() >= 0)))
        refuse(share_text::invalidDetails);
    link.label = jsonQString(label.get<std::string>());
    link.revoked = revoked.get<bool>();
    link.valid = valid.get<bool>();
    // A link cannot be both revoked and valid. Neither is allowed, and the sheet shows that case
    // as expired.
    if (codePoints(link.label) > 120 || (link.revoked && link.valid))
        refuse(share_text::invalidDetails);
    // A count beyond the signed 64-bit range is capped at INT64_MAX instead of wrapping to a
    // negative number.
    link.viewCount = views.is_number_unsigned() ? qint64(std::min<quint64>(views.get<quint64>(), INT64_MAX))
                                                : views.get<qint64>();
    link.windowStart = assetShareInstant(member(map, "window_start"));
    link.windowEnd = assetShareInstant(member(map, "window_end"));
    link.expiresAt = assetShareInstant(member(map, "expires_at"));
    if (link.windowEnd <= link.windowStart)
        refuse(share_text::invalidDetails);
    return link;
}

AssetShareDraft::AssetShareDraft(const QDateTime& start, const QDateTime& end, int days, QString text)
    : windowStart(start.toUTC())
    , windowEnd(end.toUTC())
    , expiryDays(days)
    , label(std::move(text))
{ }

// The checks run in the order window, lifetime, label, and the first failure is the one reported.
// An end equal to now passes, which the sheet's preset windows depend on.
void AssetShareDraft::validate(const QDateTime& now) const
{
    if (!windowStart.isValid() || !windowEnd.isValid() || windowEnd <= windowStart)
        throw LiveMapArgumentError(QStringLiteral("window"), share_text::endBeforeStart.toString());
    if (windowEnd > now)
        throw LiveMapArgumentError(QStringLiteral("window"), share_text::endInFuture.toString());
    if (expiryDays < 1 || expiryDays > 365)
        throw LiveMapArgumentError(QStringLiteral("expiryDays"), share_text::badLifetime.toString());
    bool control = false;
    // Refuses tabs, line breaks and other ASCII control characters, wherever they stand in the
    // label.
    for (const char32_t c : label.toUcs4())
        control = control || c < 32 || c == 127;
    if (codePoints(label) > 120 || control)
        throw LiveMapArgumentError(QStringLiteral("label"), share_text::badLabel.toString());
}

OrderedJson AssetShareDraft::toJson(const QString& assetId) const
{
    OrderedJson body = OrderedJson::object();
    body["asset_id"] = assetId.toStdString();
    body["window_start"] = isoUtcText(windowStart).toStdString();
    body["window_end"] = isoUtcText(windowEnd).toStdString();
    body["expiry_days"] = expiryDays;
    body["label"] = label.toStdString();
    return body;
}

} // namespace vantorel
