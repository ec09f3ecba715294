/*
 * Builds whole HTTP/1.1 replies as bytes: the JSON and HTML forms put their content type before
 * the caller's headers and leave the rest to rawReply().
 */
#include "sim_harness.h"

#include "sim/http_message.h"

namespace vantorel::testing {

QByteArray rawReply(int status, const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                    bool withLength)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + sim::reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    // Without a length, only the closing of the connection tells the reader where the body ends.
    if (withLength)
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n" + body;
    return bytes;
}

QByteArray rawJson(const QByteArray& json, int status, QList<std::pair<QByteArray, QByteArray>> headers)
{
    headers.prepend({"Content-Type", "application/json"});
    return rawReply(status, headers, json);
}

QByteArray rawHtml(const QString& html, int status, QList<std::pair<QByteArray, QByteArray>> headers)
{
    headers.prepend({"Content-Type", "text/html; charset=utf-8"});
    // Encoded first, so that the length counts UTF-8 bytes, not characters.
    return rawReply(status, headers, html.toUtf8());
}

} // namespace vantorel::testing
