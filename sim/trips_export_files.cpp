/*
 * Checks the JSON body of a trips export and renders it as a PDF or an Excel workbook.
 * bodyProblem() is the gate: pdf() and workbook() index members without looking whether they
 * exist, so a body has to pass it first. The PDF is written by hand from the text lines of
 * reportLines(), while the workbook takes its cells straight from the JSON rows. Both show a trip
 * as "from > to" and other activities by their single location. Nothing is kept between calls
 * apart from constant patterns and name lists.
 */
#include "sim/trips_export_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <vector>

namespace vantorel::sim::trips_export {
namespace {

using nlohmann::json;

bool isText(const json& value)
{
    return value.is_string();
}

// Equal size plus every name present means no member is missing and none is extra, provided the
// names are distinct. With {"type", "label"}, an object that also has "id" has size 3 and fails.
bool hasExactly(const json& object, const std::vector<const char*>& names)
{
    if (!object.is_object() || object.size() != names.size())
        return false;
    for (const char* name : names)
        if (!object.contains(name))
            return false;
    return true;
}

bool isClock(const json& value)
{
    static const QRegularExpression clock(QRegularExpression::anchoredPattern(QStringLiteral("\\d\\d:\\d\\d:\\d\\d")));
    return value.is_string() && clock.match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

// Hours may run past 99 but need at least two digits: "125:04:59" passes, "9:00:00" and "10:60:00"
// do not.
bool isDuration(const json& value)
{
    static const QRegularExpression duration(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d{2,}:[0-5]\\d:[0-5]\\d")));
    return value.is_string() && duration.match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

bool isRow(const json& row)
{
    // value() throws on anything but an object, hence the is_object() test first. A row without
    // "type" compares as null and goes on to the activity checks, which refuse it.
    if (row.is_object() && row.value("type", json()) == "day")
        return hasExactly(row, {"type", "label"}) && isText(row["label"]);
    static const std::vector<const char*> members{"type",  "kind",     "activity", "location", "location_from",
                                                  "location_to", "start", "end", "duration", "distance",
                                                  "distance_value"};
    // Must come before the lookups below: indexing a const JSON object by a name it lacks is
    // undefined.
    if (!hasExactly(row, members) || row["type"] != "activity")
        return false;
    const json& kind = row["kind"];
    if (kind != "trip" && kind != "drive" && kind != "stop" && kind != "parked")
        return false;
    for (const char* name : {"activity", "location", "location_from", "location_to", "distance"})
        if (!isText(row[name]))
            return false;
    // A null distance_value is allowed, and workbook() then leaves the distance cell empty.
    return isClock(row["start"]) && isClock(row["end"]) && isDuration(row["duration"])
        && (row["distance_value"].is_null() || row["distance_value"].is_number());
}

// Gives an empty string for a value that is not text, where get<std::string>() would throw.
std::string text(const json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The lines of the report as the platform lays them out.
QStringList reportLines(const json& body, const QString& assetLabel)
{
    QStringList lines{QStringLiteral("Trips and stops - ") + assetLabel,
                      QString::fromStdString(text(body["range_label"])) + QStringLiteral(" (")
                          + QString::fromStdString(text(body["timezone_label"])) + u')'};
    for (const json& row : body["rows"]) {
        if (row["type"] == "day") {
            lines.append(QString::fromStdString(text(row["label"])));
            continue;
        }
        // A trip has two ends, so it reads "Depot > Yard"; a drive, stop or parked row shows its
        // one location.
        const std::string where = row["kind"] == "trip"
            ? text(row["location_from"]) + " > " + text(row["location_to"])
            : text(row["location"]);
        // A trip comes out as "  08:00:00-08:30:00  Driving  00:30:00  12.4 km  Depot > Yard"; the
        // indent sets it off from the day labels.
        lines.append(QString::fromStdString("  " + text(row["start"]) + "-" + text(row["end"]) + "  "
                                            + text(row["activity"]) + "  " + text(row["duration"]) + "  "
                                            + text(row["distance"]) + " " + text(body["distance_unit"]) + "  "
                                            + where));
    }
    const json& summary = body["summary"];
    // stop_count is a number, for which text() would give an empty string, so dump() supplies its
    // digits.
    lines.append(QStringLiteral("Stops: %1, engine on %2, engine off %3, total %4")
                     .arg(QString::fromStdString(summary["stop_count"].dump()),
                          QString::fromStdString(text(summary["stopped_engine_on"])),
                          QString::fromStdString(text(summary["stopped_engine_off"])),
                          QString::fromStdString(text(summary["total_stopped"]))));
    return lines;
}

// A PDF string: Latin-1 only (the base font's encoding), with its delimiters escaped.
QByteArray pdfString(const QString& line)
{
    QByteArray out = "(";
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        // A bare parenthesis or backslash would end or change the PDF string, so each gets a
        // backslash before it: "Yard (B)" becomes "Yard \(B\)".
        if (u == '(' || u == ')' || u == '\\')
            out += '\\';
        // Works by UTF-16 unit: anything outside printable ASCII becomes '?', so an accented
        // letter gives one and an emoji made of two units gives two.
        out += (u >= 0x20 && u < 0x7f) ? char(u) : '?';
    }
    return out + ")";
}

} // namespace

// Returns the first problem found. The order matters: the member names are settled first, so that
// the later checks can index freely.
std::optional<QString> bodyProblem(const json& body)
{
    // Found out before the member check because only an e-mail request carries email_to; with
    // "download" the same member is one too many and the body is refused.
    const bool email = body.is_object() && body.value("action", json()) == "email";
    std::vector<const char*> members{"asset_id", "rows",       "range_label", "timezone_label", "distance_unit",
                                     "summary",  "stops_only", "format",      "action"};
    if (email)
        members.push_back("email_to");
    if (!hasExactly(body, members))
        return QStringLiteral("The report body has other members than a trips export.");
    if (!body["rows"].is_array() || !isText(body["range_label"]) || !isText(body["timezone_label"])
        || !body["stops_only"].is_boolean())
        return QStringLiteral("The report body has a member of the wrong type.");
    for (const json& row : body["rows"])
        if (!isRow(row))
            return QStringLiteral("A report row is not a day or an activity row.");
    const json& summary = body["summary"];
    // The count must be a whole number from zero up: 3 in the JSON text passes, -1 and 2.5 do not.
    if (!hasExactly(summary, {"stop_count", "stopped_engine_on", "stopped_engine_off", "total_stopped"})
        || !summary["stop_count"].is_number_unsigned() || !isDuration(summary["stopped_engine_on"])
        || !isDuration(summary["stopped_engine_off"]) || !isDuration(summary["total_stopped"]))
        return QStringLiteral("The report summary is not a stop summary.");
    if (body["distance_unit"] != "km" && body["distance_unit"] != "mi")
        return QStringLiteral("The distance unit must be km or mi.");
    if (body["format"] != "pdf" && body["format"] != "excel")
        return QStringLiteral("The format must be pdf or excel.");
    if (body["action"] != "download" && !email)
        return QStringLiteral("The action must be download or email.");
    if (email) {
        // Takes one address or several with commas between them and optional blanks around the
        // commas. An empty string or a trailing comma is refused.
        static const QRegularExpression address(
            QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s,]+@[^@\\s,]+(\\s*,\\s*[^@\\s,]+@[^@\\s,]+)*")));
        if (!isText(body["email_to"]) || !address.match(QString::fromStdString(text(body["email_to"]))).hasMatch())
            return QStringLiteral("email_to must be comma-separated e-mail addresses.");
    }
    return std::nullopt;
}

QByteArray pdf(const json& body, const QString& assetLabel)
{
    QStringList lines = reportLines(body, assetLabel);
    constexpr int maxLines = 60;
    if (lines.size() > maxLines) {
        // The last line is given up for the note, so 75 lines keep 59 and the note says 16 more,
        // which makes 60 again.
        const qsizetype more = lines.size() - (maxLines - 1);
        lines = lines.mid(0, maxLines - 1);
        lines.append(QStringLiteral("... and %1 more lines").arg(more));
    }
    // TL sets the step that each T* below takes to the next line, so it has to come before the
    // text.
    QByteArray content = "BT /F1 10 Tf 14 TL 40 800 Td\n";
    for (const QString& line : std::as_const(lines))
        content += pdfString(line) + " Tj T*\n";
    content += "ET\n";

    // An object's number is its position here plus one, and references such as "5 0 R" rely on it.
    // Moving or inserting an entry means changing them too.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Noted before the object is written, as the xref table needs the byte where it starts.
        // The first is 9, the length of the header line.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Entry 0 is the head of the free list that the format requires, so five objects make a table
    // of six.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, which is why the offset is padded to ten digits and a
    // blank stands before the newline.
    for (const qsizetype offset : std::as_const(offsets))
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// The library writes to a path, so the workbook goes through a temporary folder that is deleted
// with its object on return; the bytes have to be read before that. An empty result means that the
// folder, the writing or the reading failed.
QByteArray workbook(const json& body, const QString& assetLabel)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QByteArray path = folder.filePath(QStringLiteral("trips.xlsx")).toLocal8Bit();
    lxw_workbook* book = workbook_new(path.constData());
    if (!book)
        return {};
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Trips and stops");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(sheet, 0, 0, ("Trips and stops - " + assetLabel.toStdString()).c_str(), bold);
    worksheet_write_string(sheet, 1, 0, text(body["range_label"]).c_str(), nullptr);
    worksheet_write_string(sheet, 1, 1, text(body["timezone_label"]).c_str(), nullptr);
    const char* headers[] = {"Activity", "Start", "End", "Duration", "Distance", "Location"};
    for (int c = 0; c < 6; ++c)
        worksheet_write_string(sheet, 3, lxw_col_t(c), headers[c], bold);
    // Row 0 holds the title, row 1 the range and time zone, row 2 stays blank and row 3 has the
    // headers.
    lxw_row_t r = 4;
    for (const json& row : body["rows"]) {
        if (row["type"] == "day") {
            worksheet_write_string(sheet, r++, 0, text(row["label"]).c_str(), bold);
            continue;
        }
        worksheet_write_string(sheet, r, 0, text(row["activity"]).c_str(), nullptr);
        worksheet_write_string(sheet, r, 1, text(row["start"]).c_str(), nullptr);
        worksheet_write_string(sheet, r, 2, text(row["end"]).c_str(), nullptr);
        worksheet_write_string(sheet, r, 3, text(row["duration"]).c_str(), nullptr);
        // Written as a number so that the sheet can calculate with it.
        if (row["distance_value"].is_number())
            worksheet_write_number(sheet, r, 4, row["distance_value"].get<double>(), nullptr);
        const std::string where = row["kind"] == "trip"
            ? text(row["location_from"]) + " > " + text(row["location_to"])
            : text(row["location"]);
        worksheet_write_string(sheet, r, 5, where.c_str(), nullptr);
        ++r;
    }
    // Closing writes the file and also frees the book with its sheet and formats, so none of them
    // may be used afterwards.
    if (workbook_close(book) != LXW_NO_ERROR)
        return {};
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace vantorel::sim::trips_export
