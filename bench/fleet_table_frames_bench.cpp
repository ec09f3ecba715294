// The desktop fleet table with 100,000 rows scrolled in an offscreen window for 600 frames:
// each frame's time from the scroll to the frame on screen (the rows the table view makes and
// drops, their cells' texts from the table state, painting and the scene graph). Two ways of
// scrolling: a quick flick of four rows a frame, and the scroll bar dragged through the whole
// table, which replaces every row on every frame. Prints p50, p95, p99 and the maximum per way
// of scrolling, of the frame times and of the UI thread's processor time per frame, with the
// load average before and after. With the argument "scroll-bar" only the scroll bar is timed
// (for a profiler's run).

#include "frame_times.h"
#include "live_fleet_fixture.h"

#include "live_map/fleet/map_fleet_table_layout.h"
#include "live_map/fleet/map_fleet_table_state.h"
#include "live_map/fleet/map_fleet_tree.h"
#include "support/qml/qml_harness.h"

#include <QGuiApplication>
#include <QQuickItem>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapFleet();

using namespace vantorel;

namespace {

constexpr int rowCount = 100'000;

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + ' ' + five + ' ' + fifteen;
}

MapFleetTableInput tableInput()
{
    MapFleetTableInput input;
    std::mt19937 random(11);
    input.assets.reserve(rowCount);
    for (int id = 1; id <= rowCount; ++id)
        input.assets.append(LiveMapAsset::fromJson(QString::number(id), assetJson(id, random)));
    input.columns = mapFleetDefaultColumns();
    input.sortColumn = QStringLiteral("reference");
    input.lookups.siteName = [](const LiveMapAsset& a) { return mapAssetPlacement(a).siteName; };
    input.lookups.clientName = [](const LiveMapAsset& a) { return mapAssetPlacement(a).clientName; };
    input.age = [](qint64 timeMs) { return QString::number((startMs - timeMs) / 1000) + QStringLiteral(" s ago"); };
    input.statusColour = [](const LiveMapAsset&, bool) { return QColor(0x2e, 0x9d, 0x4f); };
    input.nowMs = startMs;
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_LiveMapFleet();
    std::printf("load average before: %s\n", loadAverage().c_str());

    MapFleetTableState state;
    state.setInput(tableInput());
    testing::QmlHarness harness(QSize(1400, 900));
    if (!harness.loadInline("import QtQuick\nimport Vantorel.LiveMapFleet\n"
                            "Item { property QtObject state\n"
                            "  FleetTable { anchors.fill: parent; tableState: parent.state } }",
                            {{QStringLiteral("state"), QVariant::fromValue<QObject*>(&state)}})) {
        std::fprintf(stderr, "the table did not load: %s\n", qPrintable(harness.problems().join(u'\n')));
        return 1;
    }
    auto* body = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("fleetTableBody")));
    if (!body || !harness.waitForFrame()) {
        std::fprintf(stderr, "the table drew no frame\n");
        return 1;
    }
    const double rowHeight = state.rowHeight();
    const double range = body->property("contentHeight").toDouble() - body->height();
    if (range < rowHeight * (rowCount - 100)) {
        std::fprintf(stderr, "the table holds %.0f px of rows, not %d rows\n", range, rowCount);
        return 1;
    }

    std::printf("fleet table, %d rows of %.0f px, %d columns\n", rowCount, rowHeight, int(state.columns().size()));
    // Each way's frame times, then the UI thread's processor time per frame (which also renders
    // offscreen), which a busy machine changes far less.
    const auto run = [&](const char* name, const std::function<void(int)>& change) {
        std::vector<double> processor;
        const std::vector<double> frames = bench::timedFrames(*harness.window(), change, &processor);
        std::printf("%-32s", name);
        bench::printFrameTimes(frames);
        std::printf("\n%-32s", "  its UI thread's processor:");
        bench::printFrameTimes(processor);
        std::printf("\n");
    };
    const bool scrollBarOnly = argc > 1 && qstrcmp(argv[1], "scroll-bar") == 0;
    if (!scrollBarOnly)
        run("flick, 4 rows a frame:", [&](int frame) { body->setProperty("contentY", 4 * rowHeight * (frame + 1)); });
    run("scroll bar through the table:", [&](int frame) {
        body->setProperty("contentY", range * (frame + 1) / 620.0);
    });
    std::printf("load average after: %s\n", loadAverage().c_str());
    const QStringList problems = harness.problems();
    for (const QString& problem : problems)
        std::fprintf(stderr, "QML: %s\n", qPrintable(problem));
    return problems.isEmpty() ? 0 : 1;
}
