#include "live_map/client/page_text.h"

#include "live_map/client/live_map_exception.h"

#include <QList>
#include <QStringDecoder>

namespace vantorel::page_text {

namespace {

QByteArray declaredCharset(QByteArrayView contentType)
{
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.toLower();
    }
    return {};
}

} // namespace

QString decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw LiveMapFormatError(QStringLiteral("Invalid UTF-8 in the reply."));
    return text;
}

QString decodeDeclared(QByteArrayView bytes, QByteArrayView contentType)
{
    const QByteArray charset = declaredCharset(contentType);
    if (charset == "utf-8" || charset == "utf8")
        return decodeUtf8(bytes);
    if (charset == "us-ascii" || charset == "ascii") {
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) > 0x7f)
                throw LiveMapFormatError(QStringLiteral("Invalid US-ASCII in the reply."));
        }
        return QString::fromLatin1(bytes);
    }
    // Every byte is a character in ISO-8859-1.
    return QString::fromLatin1(bytes);
}

QByteArray mediaType(QByteArrayView contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed().toByteArray().toLower();
}

HtmlDocument parsePage(const QString& html, QStringView unexpected)
{
    try {
        return HtmlDocument(html);
    } catch (const HtmlRefused&) {
        throw LiveMapException(unexpected.toString());
    }
}

} // namespace vantorel::page_text
