// The asset page's device log of 2,000 records by 100 columns scrolled in an offscreen window
// for 600 frames each: down four rows a frame, the scroll bar dragged through every record, and
// sideways across the columns. Each frame is timed from the scroll to the frame on screen (the
// cells the table makes and reuses, each laying out and drawing its text). Prints p50, p95, p99
// and the maximum for "device log 2000x100", with the load average before and after.

#include "frame_times.h"

#include "support/qml/qml_harness.h"

#include "asset_control/asset_control_history_models.h"
#include "asset_control/ui/asset_control_history_rows.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Builds a synthetic device log in memory, shows it through a small inline QML host and times
// three scrolling passes over the same window, table and rows item. Each pass moves that item's
// contentY or contentX from a callback that gets the frame number, so the position follows from
// the frame and not from the time elapsed. The QML types are registered before the host loads, the
// table is filled before the host gets it, and scroll distances are read only once the rows are
// laid out.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_AssetControl();
void qml_register_types_Vantorel_LiveMapCanvas();

using namespace vantorel;

namespace {

constexpr int recordCount = 2000;
constexpr int columnCount = 100;

/// Columns of every kind the platform sends: numbers, flags, texts (some long enough to wrap
/// to the third line and be cut), and times.
QList<AssetControlDeviceLogColumn> benchColumns()
{
    QList<AssetControlDeviceLogColumn> columns;
    const char* types[] = {"number", "boolean", "text", "datetime"};
    // The kind repeats every four columns, and benchRecords switches on the same c % 4 and builds
    // the same field_N keys. Change both together, or cells lose their values or hold another kind
    // than their column declares.
    for (int c = 0; c < columnCount; ++c)
        columns.append({QStringLiteral("field_%1").arg(c), QStringLiteral("Field %1 reading").arg(c),
                        QString::fromLatin1(types[c % 4]), true});
    return columns;
}

// Every value comes from r and c alone, with no clock or random source, so each run lays out the
// same cells.
QList<AssetControlDeviceLogRecord> benchRecords()
{
    QList<AssetControlDeviceLogRecord> records;
    const QDateTime newest(QDate(2024, 3, 4), QTime(23, 30), QTimeZone::utc());
    for (int r = 0; r < recordCount; ++r) {
        AssetControlDeviceLogRecord record;
        record.id = QString::number(8000000000000000000LL + r);
        // Newest first, 30 seconds apart: record 0 is at 23:30:00 and record 1999 is 59,970
        // seconds earlier, at 06:50:30 the same day.
        record.recordedAt = newest.addSecs(-30LL * r);
        for (int c = 0; c < columnCount; ++c) {
            const QString key = QStringLiteral("field_%1").arg(c);
            switch (c % 4) {
            case 0:
                record.values.insert(key, qint64((r * 7 + c) % 1000));
                // Every second number column also carries display text. Its figure wraps at 120
                // and the raw value at 1000, so record 100 of field_0 holds 700 and shows "100
                // km/h".
                if (c % 8 == 0)
                    record.displayValues.insert(key, QStringLiteral("%1 km/h").arg((r * 7 + c) % 120));
                break;
            case 1:
                record.values.insert(key, (r + c) % 3 != 0);
                break;
            case 2:
                // Of the text columns 2, 6, 10, 14 and so on, every third (2, 14, 26) gets the
                // long text, which differs in each record; the others repeat after 50 records.
                record.values.insert(key,
                                     c % 12 == 2 ? QStringLiteral("Geofence exit near the northern depot gate "
                                                                  "after a long idle with the engine running %1")
                                                       .arg(r)
                                                 : QStringLiteral("Heartbeat %1").arg(r % 50));
                break;
            default:
                record.values.insert(key, record.recordedAt->addSecs(-c).toString(Qt::ISODate));
                break;
            }
        }
        records.append(std::move(record));
    }
    return records;
}

// Both properties start empty, so the grid loads without data; main sets them by these names.
const QByteArray host = R"(
import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl
VNThemeHost {
    id: host
    property var table: null
    property var headings: []
    AssetControlDeviceLogGrid {
        anchors.fill: parent
        anchors.margins: 16
        tableModel: host.table
        headings: host.headings
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    // QGuiApplication picks its platform plugin while it is constructed, so the variable must be
    // set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_Desktop();
    qml_register_types_Vantorel_AssetControl();
    qml_register_types_Vantorel_LiveMapCanvas();
    std::printf("load average before: %s\n", bench::loadAverage().c_str());

    testing::QmlHarness harness(QSize(1400, 900));
    if (!harness.loadInline(host)) {
        std::fprintf(stderr, "the table did not load: %s\n", qPrintable(harness.problems().join(u'\n')));
        return 1;
    }
    AssetControlDeviceLogTable table;
    table.show(benchRecords(), benchColumns());
    QVariantList headings;
    for (int c = 0; c < table.columnCount(); ++c)
        headings.append(
            QVariantMap{{QStringLiteral("text"), table.headingAt(c)}, {QStringLiteral("tip"), table.headingTipAt(c)}});
    QObject* root = harness.root();
    root->setProperty("headings", headings);
    // The host receives a pointer, not a copy, so the table must live until the last timed pass
    // ends.
    root->setProperty("table", QVariant::fromValue<QObject*>(&table));

    QQuickItem* rows = nullptr;
    if (!bench::spinUntil(
            [&] {
                // The lookup is repeated at each poll because the item may not exist yet. Content
                // taller than the view shows that rows are laid out and that there is something to
                // scroll.
                return (rows = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("asset-control-device-rows"))))
                    && rows->property("contentHeight").toDouble() > rows->height();
            },
            60'000)) {
        std::fprintf(stderr, "the rows did not lay out\n");
        return 1;
    }
    const double rowHeight = rows->property("contentHeight").toDouble() / recordCount;
    // The contentY that puts the last row at the bottom edge: 60,000 of content in a view of 800
    // gives 59,200.
    const double down = rows->property("contentHeight").toDouble() - rows->height();
    const double across = rows->property("contentWidth").toDouble() - rows->width();
    const auto report = [](const char* label, const std::vector<double>& frames) {
        std::printf("%-34s", label);
        bench::printFrameTimes(frames);
        std::printf("\n");
    };
    std::vector<double> processor;
    // The + 1 makes frame 0 move as well: it stands at row 4, and frame 9 at row 40.
    std::vector<double> frames = bench::timedFrames(
        *harness.window(), [&](int frame) { rows->setProperty("contentY", 4 * rowHeight * (frame + 1)); }, &processor);
    report("device log 2000x100", frames);
    report("  its UI thread's processor:", processor);
    rows->setProperty("contentY", 0);
    // Each frame advances 1/620 of the distance, at most about 3.2 of the 2,000 rows, so frame 309
    // stands exactly halfway.
    frames = bench::timedFrames(*harness.window(),
                                [&](int frame) { rows->setProperty("contentY", down * (frame + 1) / 620.0); });
    report("device log 2000x100 scroll bar", frames);
    // Back to the first records; contentX has not been touched yet, so the sideways pass starts at
    // the left edge.
    rows->setProperty("contentY", 0);
    frames = bench::timedFrames(*harness.window(),
                                [&](int frame) { rows->setProperty("contentX", across * (frame + 1) / 620.0); });
    report("device log 2000x100 sideways", frames);
    std::printf("load average after: %s\n", bench::loadAverage().c_str());
    // Read after the last pass, so problems raised while scrolling also make the exit code 1,
    // though the figures are already printed.
    const QStringList problems = harness.problems();
    for (const QString& problem : problems)
        std::fprintf(stderr, "QML: %s\n", qPrintable(problem));
    return problems.isEmpty() ? 0 : 1;
}
