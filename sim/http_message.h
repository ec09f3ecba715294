#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

namespace vantorel::sim {

/// One HTTP request as the simulator's routes see it: a copy, so a delayed reply can still read it.
struct SimRequest
{
    QByteArray method; // upper case: "GET", "POST"…
    QString path;      // decoded path, "/map/"
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // lower-case names; repeated headers joined by ", "
    QMap<QString, QString> cookies;       // from the Cookie header; the last of a name wins
    QByteArray body;
    bool upgrade = false; // a WebSocket upgrade

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    bool hasHeader(const QByteArray& lowerName) const { return headers.contains(lowerName); }
    QString cookie(const QString& name) const { return cookies.value(name); }
    /// The form fields of an URL-encoded body.
    QUrlQuery form() const;
    /// The path with its query, as it was asked for.
    QString pathWithQuery() const;

    static QMap<QString, QString> parseCookieHeader(const QByteArray& value);
};

/// A cookie that a reply sets or deletes.
struct SetCookie
{
    QString name;
    QString value;
    qint64 maxAgeSeconds = -1; // -1: a session cookie; 0: deletes it
    bool httpOnly = false;
    bool secure = true;
    QByteArray sameSite = "Lax";

    QByteArray headerValue() const;
};

/// One HTTP reply, written to the socket as it stands.
/// A body made as it is sent, for files too large to hold: `length` bytes are stated, the first
/// `sent` of them written (fewer cuts the body short and closes the connection), each piece of
/// at most `pieceBytes` made by `bytes(offset, size)`, one piece every `intervalMs` (0: as fast
/// as the connection takes them).
struct StreamedBody
{
    qint64 length = 0;
    qint64 sent = 0;
    int pieceBytes = 256 * 1024;
    int intervalMs = 0;
    /// False leaves the length unsaid: the body then ends with its connection.
    bool lengthStated = true;
    std::function<QByteArray(qint64 offset, qint64 size)> bytes;
};

struct SimResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<SetCookie> cookies;
    QByteArray body;
    /// Instead of `body`, when set.
    std::shared_ptr<const StreamedBody> streamed;
    /// Written this long after the request came, as by a platform that takes its time to answer.
    int delayMs = 0;

    SimResponse& header(const QByteArray& name, const QByteArray& value);
    SimResponse& cookie(SetCookie c);

    static SimResponse html(const QString& page, int status = 200);
    static SimResponse json(const nlohmann::json& value, int status = 200);
    static SimResponse text(const QByteArray& body, const QByteArray& contentType, int status = 200);
    static SimResponse redirect(const QString& location, int status = 302);
    /// {"detail": sentence}, the platform's JSON error shape.
    static SimResponse jsonError(int status, const QString& detail);
    /// A short error page.
    static SimResponse htmlError(int status, const QString& title, const QString& sentence);

    /// The bytes on the wire: status line, headers, Content-Length, body (of a streamed body,
    /// only the head).
    QByteArray serialize(bool headOnly = false) const;
    /// The status line and headers alone, with the blank line that ends them.
    QByteArray head() const;
};

QByteArray reasonPhrase(int status);
QString htmlEscape(const QString& text);
/// htmlEscape under the short name the page builders write inline.
inline QString e(const QString& text)
{
    return htmlEscape(text);
}

} // namespace vantorel::sim
