// The files the pre-start screens show offline: question images, asset photos and checklist
// documents, as the platform serves them, with the ways a download goes wrong.
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <array>
#include <memory>

namespace vantorel::sim {

namespace {

// Both limits are inclusive: limit.png is served at exactly 12 * 1024 * 1024 = 12582912 bytes, and
// the oversized images and documents run one byte past their limit. Changing a constant here moves
// those test sizes with it.
constexpr qint64 prestartFileImageLimit = 12 * 1024 * 1024;
constexpr qint64 prestartFileDocumentLimit = 64 * 1024 * 1024;

// Encodes a flat 24 by 16 picture in memory. `format` is a Qt image writer name such as "PNG" or
// "JPEG"; if no writer exists for it, the save writes nothing and the result is an empty array.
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
    // `line` lands unescaped inside a PDF string, so it must not hold a backslash or an unbalanced
    // parenthesis.
    const QByteArray text = "BT /F1 18 Tf 72 720 Td (" + line + ") Tj ET";
    // The stream's Length counts only `text`; the newline before endstream is not part of it. A
    // change to the drawing commands is picked up by itself because the size is taken from the
    // finished text.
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

// A document of several pages, `title` and the page number on each, with a cross-reference
// table, so that a viewer pages through it as through a real procedure.
QByteArray prestartFileBook(const QByteArray& title, const QList<QByteArray>& pages)
{
    // Object numbers are fixed by the order of the appends: 1 is the catalogue, 2 the page tree, 3
    // the shared font, then two for each page. Page index p is object 4 + 2p and its content 5 +
    // 2p, so three pages give pages 4, 6, 8 and contents 5, 7, 9. An object inserted earlier in
    // the list would break every one of these references.
    const int count = int(pages.size());
    QList<QByteArray> objects;
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int page = 0; page < count; ++page)
        kids += QByteArray::number(4 + 2 * page) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(count) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int page = 0; page < count; ++page) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents "
                       + QByteArray::number(5 + 2 * page) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        // Each Td moves relative to the start of the previous line, so the title sits at height
        // 760, the page's text at 720 and the page number at 80. Title and page text go in
        // unescaped, as in the one-page document.
        const QByteArray text = "BT /F1 22 Tf 72 760 Td (" + title + ") Tj 0 -40 Td /F1 14 Tf (" + pages.at(page)
            + ") Tj 0 -640 Td /F1 10 Tf (Page " + QByteArray::number(page + 1) + " of " + QByteArray::number(count)
            + ") Tj ET";
        objects.append("<< /Length " + QByteArray::number(text.size()) + " >> stream\n" + text + "\nendstream");
    }
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset has to be taken before the object is added, since the table must point at the
        // first byte of its "N 0 obj". The header is 9 bytes long, so object 1 is at 9 and its
        // entry reads 0000000009.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj " + objects.at(i) + " endobj\n";
    }
    const qsizetype table = pdf.size();
    // The extra entry is object 0, the head of the free list, which the format requires. Each
    // entry must be exactly 20 bytes long, so the space before the newline and the padding to ten
    // digits both matter.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref names the byte where the word xref begins, which is why `table` was read before
    // the table was appended.
    pdf += "trailer << /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

// A picture big enough to zoom into: a background, a frame and a bar whose place tells one
// picture from another.
QByteArray prestartFilePicture(const char* format, QColor colour, int mark)
{
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(colour);
    const QColor ink = colour.darker(180);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool frame = x < 8 || y < 8 || x >= image.width() - 8 || y >= image.height() - 8;
            // The bar is 80 pixels wide and steps 40 to the right for each mark: mark 1 covers x
            // from 80 to 159, mark 4 from 200 to 279. Marks that differ by a multiple of 7 share a
            // place, and the last place ends at 359, well inside the frame.
            const bool bar = y >= 140 && y < 180 && x >= 40 + (mark % 7) * 40 && x < 120 + (mark % 7) * 40;
            if (frame || bar)
                image.setPixelColor(x, y, ink);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// `head` followed by zero bytes up to `length`, made as it is sent; a document ends with its
// end-of-file marker, so only its size tells it apart.
SimResponse prestartFilePadded(const QByteArray& head, qint64 length, bool lengthStated, const QByteArray& type,
                               const QByteArray& tail = {})
{
    auto body = std::make_shared<StreamedBody>();
    body->length = body->sent = length;
    body->lengthStated = lengthStated;
    // Builds any slice of the body on demand, so a 64 MiB reply is never held whole. `head` and
    // `tail` are captured by value because the function outlives this call. The slice starts as
    // zeros and only the parts that overlap head or tail are copied in. The requested range must
    // end within `length`, as the tail loop indexes by it: with a 7-byte tail and a length of
    // 67108865, the tail starts at 67108858.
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
    // Without a stated length the client needs another sign that the body is over; in HTTP/1.1
    // that is the closing of the connection, announced here.
    if (!lengthStated)
        reply.header("Connection", "close");
    reply.streamed = std::move(body);
    return reply;
}

// Picks the reply by exact, case-sensitive file name, taken from the route's only capture group. A
// name that matches nothing falls through to the 404 at the end.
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
    if (name == QLatin1String("bucket-pins.png"))
        return SimResponse::text(prestartFilePicture("PNG", QColor(230, 170, 40), 1), "image/png");
    if (name == QLatin1String("track-tension.png"))
        return SimResponse::text(prestartFilePicture("PNG", QColor(120, 130, 140), 4), "image/png");
    // An asset's photo: "asset-<id>.jpg", its colour and mark from the id.
    static const QRegularExpression assetPhoto(
        QRegularExpression::anchoredPattern(QStringLiteral("asset-([1-9][0-9]{0,8})\\.jpg")));
    // The pattern is anchored and needs the hyphen, so asset.jpg above never reaches it. It
    // refuses 0 and leading zeros, giving each id a single name, and nine digits at most keep the
    // conversion within int.
    if (const QRegularExpressionMatch m = assetPhoto.match(name); m.hasMatch()) {
        const int id = m.captured(1).toInt();
        return SimResponse::text(prestartFilePicture("JPEG", QColor::fromHsv((id * 47) % 360, 110, 210), id),
                                 "image/jpeg");
    }
    if (name == QLatin1String("octet.png"))
        return SimResponse::text(png, "application/octet-stream");
    if (name == QLatin1String("untyped.png")) {
        // The type travels as an ordinary header, so clearing the headers after the reply is built
        // leaves valid image bytes with no type stated.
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
    // Exactly at the limit and with no length stated, so a reader that counts bytes must accept
    // it, while the two names below must be refused.
    if (name == QLatin1String("limit.png"))
        return prestartFilePadded(png, prestartFileImageLimit, false, "image/png");
    if (name == QLatin1String("oversized-declared.png"))
        return prestartFilePadded(png, prestartFileImageLimit + 1, true, "image/png");
    if (name == QLatin1String("oversized-undeclared.png"))
        return prestartFilePadded(png, prestartFileImageLimit + 1, false, "image/png");
    // Both redirects lead back to question.png through this same handler; they differ only in
    // being permanent or temporary.
    if (name == QLatin1String("moved.png"))
        return SimResponse::redirect(QStringLiteral("/media/prestart/images/question.png"), 301);
    if (name == QLatin1String("found.png"))
        return SimResponse::redirect(QStringLiteral("/media/prestart/images/question.png"), 302);
    return SimResponse::text("Not found", "text/plain", 404);
}

// The checklists' documents, each of several pages.
struct PrestartFileBookPages
{
    const char* name;
    const char* title;
    // Shorter books fill the unused slots with nullptr, which the document handler skips.
    std::array<const char*, 4> pages;
};
// The names are looked up after the two checklist names and before the failure cases, so an entry
// that reuses one of those is either never reached or hides the case. Names must also fit the
// route's pattern of lower-case letters, digits, dots and hyphens.
constexpr PrestartFileBookPages prestartFileBooks[] = {
    {"safe-operating-procedure.pdf",
     "Safe operating procedure",
     {"Walk around the machine before you start it.", "Keep three points of contact getting on and off.",
      "Park on level ground with the attachment lowered.", nullptr}},
    {"excavator-operating-procedure.pdf",
     "Excavator operating procedure",
     {"Check the exclusion zone is marked and clear.", "Sound the horn before you slew or travel.",
      "Never lift over people or the cab of a truck.", "Lower the bucket and isolate before you leave the seat."}},
    {"site-traffic-plan.pdf",
     "Site traffic plan",
     {"Plant and trucks keep to the marked haul road.", "Walkers cross only at the gate crossing.", nullptr, nullptr}},
    {"on-hire-condition-report.pdf",
     "On-hire condition report",
     {"Note every mark on the body before it leaves the yard.",
      "The hirer and the yard sign this last page together.", nullptr, nullptr}},
    {"hire-terms.pdf",
     "Hire terms",
     {"The hire runs from delivery to collection.", "Report damage on the day it happens.", nullptr, nullptr}},
};

SimResponse prestartFileDocumentVariant(RequestContext& ctx)
{
    const QString name = ctx.captures.value(0);
    if (name == QLatin1String("checklist.pdf"))
        return SimResponse::text(prestartFilePdf("Daily checklist"), "application/pdf");
    if (name == QLatin1String("checklist-revised.pdf"))
        return SimResponse::text(prestartFilePdf("Daily checklist, revised"), "application/pdf");
    for (const PrestartFileBookPages& book : prestartFileBooks) {
        if (name == QLatin1String(book.name)) {
            QList<QByteArray> pages;
            for (const char* page : book.pages) {
                // A null slot would otherwise become an empty line on an extra numbered page. With
                // the check, site-traffic-plan.pdf comes out as two pages, "1 of 2" and "2 of 2".
                if (page)
                    pages.append(page);
            }
            return SimResponse::text(prestartFileBook(book.title, pages), "application/pdf");
        }
    }
    if (name == QLatin1String("empty.pdf"))
        return SimResponse::text(QByteArray(), "application/pdf");
    // A web page under a PDF type: only looking at the bytes reveals it, not the status or the
    // header.
    if (name == QLatin1String("not-a.pdf"))
        return SimResponse::text("<!DOCTYPE html><p>Sign in</p>", "application/pdf");
    if (name == QLatin1String("cut-short.pdf")) {
        // The first half still opens with the PDF header but loses the trailer and end-of-file
        // marker, so the missing ending is what gives it away.
        const QByteArray whole = prestartFilePdf("Daily checklist");
        return SimResponse::text(whole.left(whole.size() / 2), "application/pdf");
    }
    // The tail puts an end-of-file marker on the very last bytes, so a check of the ending passes
    // and only the size is wrong.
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

// The patterns exclude the slash, so a name cannot reach into another folder. The group in each
// pattern is what the handlers read as capture 0, and the redirect targets above must keep
// matching these paths.
void addPrestartFileRoutes(Router& router)
{
    // Media links carry no session of their own: the screens fetch them as plain files.
    router.addPattern(QStringLiteral("^/media/prestart/images/([a-z0-9.-]+)$"), {"GET"}, RouteKind::Public,
                      prestartFileImageVariant);
    router.addPattern(QStringLiteral("^/media/prestart/documents/([a-z0-9.-]+)$"), {"GET"}, RouteKind::Public,
                      prestartFileDocumentVariant);
}

} // namespace vantorel::sim
