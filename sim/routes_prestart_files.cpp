// The files the pre-start screens show offline: question images, asset photos and checklist
// documents, as the platform serves them, with the ways a download goes wrong.
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QBuffer>
#include <QImage>

#include <memory>

namespace vantorel::sim {

namespace {

constexpr qint64 prestartFileImageLimit = 12 * 1024 * 1024;
constexpr qint64 prestartFileDocumentLimit = 64 * 1024 * 1024;

QByteArray prestartFileImage(const char* format, QColor colour)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A one-page document with `line` on it, whole down to its end-of-file marker. Readers rebuild
// the missing cross-reference table of so small a file themselves.
QByteArray prestartFilePdf(const QByteArray& line)
{
    const QByteArray text = "BT /F1 18 Tf 72 720 Td (" + line + ") Tj ET";
    return "%PDF-1.4\n"
           "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
           " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> endobj\n"
           "4 0 obj << /Length " +
           QByteArray::number(text.size()) + " >> stream\n" + text +
           "\nendstream endobj\n"
           "trailer << /Root 1 0 R >>\n%%EOF\n";
}

// `head` followed by zero bytes up to `length`, made as it is sent; a document ends with its
// end-of-file marker, so only its size tells it apart.
SimResponse prestartFilePadded(const QByteArray& head, qint64 length, bool lengthStated, const QByteArray& type,
                               const QByteArray& tail = {})
{
    auto body = std::make_shared<StreamedBody>();
    body->length = body->sent = length;
    body->lengthStated = lengthStated;
    body->bytes = [head, tail, length](qint64 offset, qint64 size) {
        QByteArray piece(size, '\0');
        for (qint64 at = offset; at < std::min<qint64>(offset + size, head.size()); ++at)
            piece[at - offset] = head[at];
        for (qint64 at = std::max(offset, length - tail.size()); at < offset + size; ++at)
            piece[at - offset] = tail[at - (length - tail.size())];
        return piece;
    };
    SimResponse reply;
    reply.header("Content-Type", type);
    if (!lengthStated)
        reply.header("Connection", "close");
    reply.streamed = std::move(body);
    return reply;
}

SimResponse prestartFileImageVariant(RequestContext& ctx)
{
    const QString name = ctx.captures.value(0);
    const QByteArray png = prestartFileImage("PNG", QColor(40, 120, 200));
    if (name == QLatin1String("question.png"))
        return SimResponse::text(png, "image/png");
    if (name == QLatin1String("revised.png"))
        return SimResponse::text(prestartFileImage("PNG", QColor(200, 80, 40)), "image/png");
    if (name == QLatin1String("asset.jpg"))
        return SimResponse::text(prestartFileImage("JPEG", QColor(90, 160, 60)), "image/jpeg");
    if (name == QLatin1String("octet.png"))
        return SimResponse::text(png, "application/octet-stream");
    if (name == QLatin1String("untyped.png")) {
        SimResponse reply = SimResponse::text(png, "image/png");
        reply.headers.clear();
        return reply;
    }
    if (name == QLatin1String("mistyped.png"))
        return SimResponse::text(png, "text/html; charset=utf-8");
    if (name == QLatin1String("empty.png"))
        return SimResponse::text(QByteArray(), "image/png");
    if (name == QLatin1String("slow.png")) {
        SimResponse reply = SimResponse::text(png, "image/png");
        reply.delayMs = 1500;
        return reply;
    }
    if (name == QLatin1String("limit.png"))
        return prestartFilePadded(png, prestartFileImageLimit, false, "image/png");
    if (name == QLatin1String("oversized-declared.png"))
        return prestartFilePadded(png, prestartFileImageLimit + 1, true, "image/png");
    if (name == QLatin1String("oversized-undeclared.png"))
        return prestartFilePadded(png, prestartFileImageLimit + 1, false, "image/png");
    if (name == QLatin1String("moved.png"))
        return SimResponse::redirect(QStringLiteral("/media/prestart/images/question.png"), 301);
    if (name == QLatin1String("found.png"))
        return SimResponse::redirect(QStringLiteral("/media/prestart/images/question.png"), 302);
    return SimResponse::text("Not found", "text/plain", 404);
}

SimResponse prestartFileDocumentVariant(RequestContext& ctx)
{
    const QString name = ctx.captures.value(0);
    if (name == QLatin1String("checklist.pdf"))
        return SimResponse::text(prestartFilePdf("Daily checklist"), "application/pdf");
    if (name == QLatin1String("checklist-revised.pdf"))
        return SimResponse::text(prestartFilePdf("Daily checklist, revised"), "application/pdf");
    if (name == QLatin1String("empty.pdf"))
        return SimResponse::text(QByteArray(), "application/pdf");
    if (name == QLatin1String("not-a.pdf"))
        return SimResponse::text("<!DOCTYPE html><p>Sign in</p>", "application/pdf");
    if (name == QLatin1String("cut-short.pdf")) {
        const QByteArray whole = prestartFilePdf("Daily checklist");
        return SimResponse::text(whole.left(whole.size() / 2), "application/pdf");
    }
    if (name == QLatin1String("oversized-declared.pdf"))
        return prestartFilePadded(prestartFilePdf("Large"), prestartFileDocumentLimit + 1, true, "application/pdf",
                                  "\n%%EOF\n");
    if (name == QLatin1String("oversized-undeclared.pdf"))
        return prestartFilePadded(prestartFilePdf("Large"), prestartFileDocumentLimit + 1, false, "application/pdf",
                                  "\n%%EOF\n");
    if (name == QLatin1String("moved.pdf"))
        return SimResponse::redirect(QStringLiteral("/media/prestart/documents/checklist.pdf"), 302);
    if (name == QLatin1String("slow.pdf")) {
        SimResponse reply = SimResponse::text(prestartFilePdf("Daily checklist"), "application/pdf");
        reply.delayMs = 1500;
        return reply;
    }
    return SimResponse::text("Not found", "text/plain", 404);
}

} // namespace

void addPrestartFileRoutes(Router& router)
{
    // Media links carry no session of their own: the screens fetch them as plain files.
    router.addPattern(QStringLiteral("^/media/prestart/images/([a-z0-9.-]+)$"), {"GET"}, RouteKind::Public,
                      prestartFileImageVariant);
    router.addPattern(QStringLiteral("^/media/prestart/documents/([a-z0-9.-]+)$"), {"GET"}, RouteKind::Public,
                      prestartFileDocumentVariant);
}

} // namespace vantorel::sim
