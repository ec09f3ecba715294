// The inbox page of the planner's screen on the simulator in an offscreen window, its feed then
// holding 10,000 alerts (200 pages of 50 read from replies), scrolled from the top to the bottom
// in 600 frames: each frame's time from the scroll to the frame on screen (the cards the feed
// makes and drops, their texts from the items model, painting and the scene graph). Prints
// p50, p95, p99 and the maximum of the frame times and of the UI thread's processor time per
// frame, with the load average before and after; then the same for a reader's flick of 40 px a
// frame.

#include "frame_times.h"
#include "native_hub_bench.h"

#include "../tests/native_hub_views/hub_page_host.h"
#include "../tests/native_inbox/inbox_harness.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include <QGuiApplication>
#include <QQuickItem>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_NativeHub();

using namespace vantorel;

namespace {

constexpr int pages = 200;

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + ' ' + five + ' ' + fifteen;
}

const QByteArray inboxPageQml = R"(
import QtQuick
import Vantorel.NativeHub
Item {
    id: root
    property NativeInboxScreen screenState
    NativeInboxPage { anchors.fill: parent; screen: root.screenState }
}
)";

int scrollInbox()
{

    bench::HubBenchSim& sim = bench::HubBenchSim::shared();
    testing::InboxHarness inbox(sim.fixture);
    inbox.show();
    if (!inbox.settle()) {
        std::fprintf(stderr, "the inbox did not load from the simulator\n");
        return 1;
    }
    // The feed as 200 further pages leave it: the simulator holds only a few hundred alerts.
    NativeInboxItems& items = *inbox.screen->items();
    for (int page = 0; page < pages; ++page) {
        const NativeInboxPage read = NativeInboxPage::fromJson(
            bench::inboxReplyJson(bench::inboxItemsJson(1'000'000 - page * 50, 50), sim.userId, true));
        if (page == 0)
            items.reset(read.items);
        else
            items.append(read.items);
    }

    testing::ScreenThemes themes;
    testing::QmlHarness harness(QSize(1100, 900));
    if (!themes.ready()
        || !testing::hostHubPage(harness, themes, inboxPageQml,
                                 {{QStringLiteral("screenState"), QVariant::fromValue<QObject*>(inbox.screen.get())}})) {
        std::fprintf(stderr, "the page did not load: %s\n", qPrintable(harness.problems().join(u'\n')));
        return 1;
    }
    auto* feed = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("native-inbox-feed")));
    if (!feed || feed->property("count").toInt() != pages * 50) {
        std::fprintf(stderr, "the feed does not hold %d alerts\n", pages * 50);
        return 1;
    }

    // The card heights are known only once drawn, so the end is taken again each frame, and the
    // last frame goes to the last card.
    const auto scrollTo = [feed](double share) {
        if (share >= 1) {
            QMetaObject::invokeMethod(feed, "positionViewAtEnd");
            return;
        }
        const double origin = feed->property("originY").toDouble();
        const double range = feed->property("contentHeight").toDouble() - feed->height();
        feed->setProperty("contentY", origin + range * share);
    };
    const auto run = [&](const char* label, const std::function<void(int)>& change) {
        std::vector<double> processor;
        const std::vector<double> frames = bench::timedFrames(*harness.window(), change, &processor);
        std::printf("%s  ", label);
        bench::printFrameTimes(frames);
        std::printf("\n%-19s", "  its UI thread:");
        bench::printFrameTimes(processor);
        std::printf("\n  QML warnings so far: %d\n", int(harness.problems().size()));
    };
    std::printf("QML warnings on loading: %d\n", int(harness.problems().size()));
    const QByteArray label = "inbox scroll " + QByteArray::number(pages * 50);
    run(label.constData(), [&](int frame) { scrollTo((frame + 1) / 620.0); });
    const bool atEnd = feed->property("atYEnd").toBool();
    const double perCard = feed->property("contentHeight").toDouble() / (pages * 50);
    std::printf("  %s; cards of %.0f px with their spacing, %.1f new cards a frame\n",
                atEnd ? "ended at the last card" : "did not reach the last card", perCard, pages * 50 / 600.0);
    // A reader's flick back up, 40 px a frame: a card every few frames, not 16 of them.
    const double bottom = feed->property("contentY").toDouble();
    run("inbox flick 40 px a frame", [&](int frame) { feed->setProperty("contentY", bottom - 40.0 * (frame + 1)); });
    std::printf("load average after: %s\n", loadAverage().c_str());
    const QStringList problems = harness.problems();
    for (const QString& problem : problems)
        std::fprintf(stderr, "QML: %s\n", qPrintable(problem));
    inbox.screen->close();
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_NativeHub();
    std::printf("load average before: %s\n", loadAverage().c_str());
    const int result = scrollInbox();
    bench::HubBenchSim::release();
    return result;
}
