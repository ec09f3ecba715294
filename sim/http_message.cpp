/*
 * Reads the parts of a request that need decoding and turns a reply into the bytes that go on the
 * wire. The static builders of SimResponse set status, body and Content-Type, with html and json
 * both going through text. The header and cookie calls then add to the reply and return it, so
 * they can be chained. At the end serialize puts the body after head, which writes the status
 * line, the headers, one line per cookie and the length.
 */
#include "sim/http_message.h"

#include <QUrl>

namespace vantorel::sim {

QUrlQuery SimRequest::form() const
{
    // '+' stands for a space in form bodies, QUrlQuery leaves it alone.
    QByteArray text = body;
    // This runs before QUrlQuery sees the text, while a real plus is still written as %2B, so only
    // the pluses that stand for spaces change: "a+b%2Bc" becomes "a b%2Bc".
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

QString SimRequest::pathWithQuery() const
{
    const QString q = query.toString(QUrl::FullyEncoded);
    // An empty query adds no question mark, so "/map/" stays "/map/".
    return q.isEmpty() ? path : path + QLatin1Char('?') + q;
}

QMap<QString, QString> SimRequest::parseCookieHeader(const QByteArray& value)
{
    // A later cookie overwrites an earlier one of the same name: a=1; b="x=y"; a=2 gives a the
    // value 2 and b the value x=y.
    QMap<QString, QString> cookies;
    for (const QByteArray& part : value.split(';')) {
        const QByteArray item = part.trimmed();
        // Only the first equals sign separates, so a value may hold more of them. Items without
        // one, or with nothing before it, are skipped.
        const int eq = item.indexOf('=');
        if (eq <= 0)
            continue;
        QByteArray v = item.mid(eq + 1).trimmed();
        // The size check keeps a value that is a single quote mark from counting as both its
        // opening and its closing quote.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        cookies.insert(QString::fromLatin1(item.left(eq).trimmed()), QString::fromLatin1(v));
    }
    return cookies;
}

QByteArray SetCookie::headerValue() const
{
    QByteArray out = name.toLatin1() + '=' + value.toLatin1() + "; Path=/";
    // Zero deletes the cookie, with an Expires in the past saying the same as Max-Age. A negative
    // age writes neither, which leaves a session cookie.
    if (maxAgeSeconds == 0)
        out += "; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT";
    else if (maxAgeSeconds > 0)
        out += "; Max-Age=" + QByteArray::number(maxAgeSeconds);
    if (secure)
        out += "; Secure";
    if (httpOnly)
        out += "; HttpOnly";
    if (!sameSite.isEmpty())
        out += "; SameSite=" + sameSite;
    return out;
}

SimResponse& SimResponse::header(const QByteArray& name, const QByteArray& value)
{
    // Appends without looking for the name, so setting Content-Type on a reply made by text sends
    // two such lines.
    headers.append({name, value});
    return *this;
}

SimResponse& SimResponse::cookie(SetCookie c)
{
    cookies.append(std::move(c));
    return *this;
}

SimResponse SimResponse::html(const QString& page, int status)
{
    return text(page.toUtf8(), "text/html; charset=utf-8", status);
}

SimResponse SimResponse::json(const nlohmann::json& value, int status)
{
    // dump throws on strings that are not valid UTF-8, so text from a QString has to come through
    // toStdString, as in jsonError.
    return text(QByteArray::fromStdString(value.dump()), "application/json", status);
}

SimResponse SimResponse::text(const QByteArray& body, const QByteArray& contentType, int status)
{
    SimResponse r;
    r.status = status;
    r.body = body;
    r.header("Content-Type", contentType);
    return r;
}

SimResponse SimResponse::redirect(const QString& location, int status)
{
    SimResponse r;
    r.status = status;
    r.header("Location", location.toUtf8());
    r.header("Content-Type", "text/html; charset=utf-8");
    return r;
}

SimResponse SimResponse::jsonError(int status, const QString& detail)
{
    // A list of pairs that each start with a string becomes an object in nlohmann::json, so this
    // gives {"detail": "..."} and not an array.
    return json({{"detail", detail.toStdString()}}, status);
}

SimResponse SimResponse::htmlError(int status, const QString& title, const QString& sentence)
{
    // Both texts go into one arg call, which fills the places in a single pass. A "%2" inside the
    // title is therefore kept as text and not replaced by the sentence.
    return html(QStringLiteral("<!DOCTYPE html><html lang=\"en-AU\"><head><meta charset=\"utf-8\"><title>%1</title>"
                               "</head><body><h1>%1</h1><p>%2</p></body></html>")
                    .arg(htmlEscape(title), htmlEscape(sentence)),
                status);
}

QByteArray SimResponse::serialize(bool headOnly) const
{
    // With headOnly the head still states the length of the body that is left out, as a reply to
    // HEAD does.
    QByteArray out = head();
    if (!headOnly && !streamed)
        out += body;
    return out;
}

QByteArray SimResponse::head() const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    // Each cookie needs its own line, since Set-Cookie values cannot be joined by commas as other
    // repeated headers can.
    for (const SetCookie& c : cookies)
        out += "Set-Cookie: " + c.headerValue() + "\r\n";
    // A streamed body states its full length even when fewer bytes are to be sent. With
    // lengthStated off the line is missing, and the client reads until the connection closes.
    if (!streamed || streamed->lengthStated)
        out += "Content-Length: " + QByteArray::number(streamed ? streamed->length : body.size()) + "\r\n";
    out += "\r\n";
    return out;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // Any other code still gets a word, so the status line keeps its three parts.
    default:
        return "Status";
    }
}

QString htmlEscape(const QString& text)
{
    // toHtmlEscaped leaves the apostrophe alone. It is replaced afterwards, so that the ampersand
    // of its entity is not escaped again: "O'Neil & Co" becomes "O&#39;Neil &amp; Co".
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

} // namespace vantorel::sim
