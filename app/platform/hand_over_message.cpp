#include "platform/hand_over_message.h"

namespace vantorel::hand_over {

QUrl linkFrom(const QString& text)
{
    const QUrl given(text, QUrl::StrictMode);
    if (!given.isValid())
        return {};
    // Read back from the form a hand-over writes, so a link is the same launched or handed over
    // (a raw "#" inside a fragment would otherwise come back as "%23").
    const QUrl link(given.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!link.isValid() || link.isRelative() || link.scheme().size() < 2)
        return {};
    // "scheme:" alone names nothing.
    if (link.toString(QUrl::RemoveScheme).isEmpty())
        return {};
    return link;
}

QByteArray message(const QList<QUrl>& links)
{
    QByteArray text;
    for (const QUrl& link : links)
        text += link.toString(QUrl::FullyEncoded).toUtf8() + '\n';
    return text + '\n';
}

std::optional<QList<QUrl>> read(const QByteArray& received)
{
    const qsizetype end = received.indexOf("\n\n");
    if (end < 0 && !received.startsWith('\n'))
        return std::nullopt;
    const QByteArray body = received.startsWith('\n') ? QByteArray() : received.left(end);
    QList<QUrl> links;
    for (const QByteArray& line : body.split('\n')) {
        if (links.size() >= maxLinks)
            break;
        const QUrl link = linkFrom(QString::fromUtf8(line));
        if (!link.isEmpty())
            links << link;
    }
    return links;
}

} // namespace vantorel::hand_over
