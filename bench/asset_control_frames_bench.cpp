// The asset collection with 100,000 loaded assets scrolled in an offscreen window for 600
// frames each: the cards, then the fleet table of a wide layout. Each frame is timed from the
// scroll to the frame on screen (the cards or rows the list makes and reuses, what each reads of
// its asset, painting and the scene graph). The assets come from the simulator page by page, as
// the workspace loads them. Prints p50, p95, p99 and the maximum for "cards 100000" and
// "table 100000", each for a flick of four entries a frame, then for the scroll bar dragged
// through the whole list, with the load average before and after; then one keystroke in the
// asset search of the tab's whole browser over the 100,000 rows while a quiet refresh reads
// them again ("search keystroke 100000"), and the same keystroke 25 times over the fleet's first
// page, the whole browser back on its first asset each time ("search keystroke <rows>", the UI
// thread's processor time under it). With --keystroke-only, the keystrokes alone; BENCH_ASSETS
// sets a smaller fleet for profiling them.

#include "frame_times.h"

#include "asset_control/asset_control_client_rig.h"
#include "support/qml/qml_harness.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_AssetControl();
void qml_register_types_Vantorel_LiveMapCanvas();

using namespace vantorel;

namespace {

constexpr int assetCount = 100'000;

QCoro::Task<std::unique_ptr<NativeAssetControlApi>> ready(std::unique_ptr<NativeAssetControlApi> client)
{
    co_return client;
}

const QByteArray host = R"(
import QtQuick
import Vantorel.Theme
import Vantorel.AssetControl
VNThemeHost {
    id: host
    property AssetControlTabItem tab: null
    Loader {
        anchors.fill: parent
        active: host.tab !== null
        sourceComponent: AssetControlCollection { tab: host.tab }
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the keystroke, without the scrolling before it: for profiling the one.
    const bool keystrokeOnly = argc > 1 && std::string(argv[1]) == "--keystroke-only";
    QGuiApplication app(argc, argv);
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_Desktop();
    qml_register_types_Vantorel_AssetControl();
    qml_register_types_Vantorel_LiveMapCanvas();
    std::printf("load average before: %s\n", bench::loadAverage().c_str());

    sim::SimOptions options;
    options.assets =
        qEnvironmentVariableIsSet("BENCH_ASSETS") ? qEnvironmentVariableIntValue("BENCH_ASSETS") : assetCount;
    options.streamPaused = true;
    testing::AssetControlClientRig rig(QStringLiteral("admin"), options);
    testing::QmlHarness harness(QSize(1400, 900));
    if (!harness.loadInline(host)) {
        std::fprintf(stderr, "the collection did not load: %s\n", qPrintable(harness.problems().join(u'\n')));
        return 1;
    }
    AssetControlWorkspaceInputs in;
    in.repositoryFactory = [&rig] { return ready(rig.client()); };
    in.clock = &Clock::system();
    std::unique_ptr<AssetControlTabItem> tab(AssetControlTabItem::create(std::move(in), harness.engine()));
    if (!tab) {
        std::fprintf(stderr, "the tab could not be made\n");
        return 1;
    }
    auto* root = qobject_cast<QQuickItem*>(harness.root());
    tab->setParentItem(root);
    tab->setZ(-1);
    tab->setSize(root->size());
    tab->view()->setVisible(false);
    AssetControlWorkspace& workspace = *tab->workspace();

    // The whole fleet, a page at a time, before anything is drawn over it.
    QElapsedTimer loading;
    loading.start();
    if (!bench::spinUntil([&] { return workspace.itemCount() > 0 && !workspace.listLoading(); }, 120'000)) {
        std::fprintf(stderr, "the first page did not arrive\n");
        return 1;
    }
    // Every status, so that the whole fleet is listed.
    auto everyStatus = workspace.changeStatus(AssetControlStatus::all);
    Q_UNUSED(everyStatus)
    if (!bench::spinUntil(
            [&] {
                return !workspace.listLoading() && workspace.page()
                    && workspace.page()->status == AssetControlStatus::all && workspace.itemCount() > 0;
            },
            120'000)) {
        std::fprintf(stderr, "the list of every status did not arrive\n");
        return 1;
    }
    {
        // The views hear of the list once it is whole: each page they hear of is compared with
        // the rows they show, which over 2,000 pages would time the loading, not the scrolling.
        const QSignalBlocker quiet(&workspace);
        while (workspace.hasMore()) {
            auto more = workspace.loadMore();
            Q_UNUSED(more)
            if (!bench::spinUntil([&] { return !workspace.loadingMore(); }, 60'000)) {
                std::fprintf(stderr, "a further page did not arrive\n");
                return 1;
            }
            if (!workspace.listNotice().isEmpty()) {
                std::fprintf(stderr, "loading stopped: %s\n", qPrintable(workspace.listNotice()));
                return 1;
            }
        }
    }
    emit workspace.statusChanged();
    emit workspace.dataChanged();
    std::printf("%d assets loaded in %.1f s\n", workspace.itemCount(), double(loading.elapsed()) / 1000);
    if (workspace.itemCount() < options.assets) {
        std::fprintf(stderr, "only %d assets loaded\n", workspace.itemCount());
        return 1;
    }

    root->setProperty("tab", QVariant::fromValue<QObject*>(tab.get()));
    const auto run = [&](const char* label, const char* listName, double step) {
        QQuickItem* list = nullptr;
        if (!bench::spinUntil(
                [&] {
                    return (list = qobject_cast<QQuickItem*>(harness.find(QString::fromLatin1(listName))))
                        && list->property("contentHeight").toDouble() > list->height();
                },
                60'000)) {
            std::fprintf(stderr, "%s: no scrolling list\n", label);
            return false;
        }
        if (keystrokeOnly)
            return true;
        const double range = list->property("contentHeight").toDouble() - list->height();
        std::vector<double> processor;
        std::vector<double> frames = bench::timedFrames(
            *harness.window(), [&](int frame) { list->setProperty("contentY", step * (frame + 1)); }, &processor);
        std::printf("%-28s", label);
        bench::printFrameTimes(frames);
        std::printf("\n%-28s", "  its UI thread's processor:");
        bench::printFrameTimes(processor);
        std::printf("\n");
        list->setProperty("contentY", 0);
        frames = bench::timedFrames(*harness.window(),
                                    [&](int frame) { list->setProperty("contentY", range * (frame + 1) / 620.0); });
        std::printf("%-28s", (std::string(label) + " scroll bar").c_str());
        bench::printFrameTimes(frames);
        std::printf("\n");
        return true;
    };
    // Four cards (124 px each with their gap) or four rows (80 px) a frame.
    if (!run("cards 100000", "asset-control-list", 4 * 124.0))
        return 1;
    workspace.setWide(true);
    workspace.changeView([](AssetControlWorkspace::ViewFields& fields) { fields.tableView = true; });
    if (!run("table 100000", "asset-fleet-rows", 4 * 80.0))
        return 1;
    {
        // A keystroke in the asset search over the 100,000 rows the table shows: the list goes
        // and the search waits its 300 ms again; timed to the frame that shows the emptied list.
        // It lands while a quiet refresh is gathering the list again, as the 30-second one
        // mostly is on a list this long, so the rows that refresh gathered go as well. Typed in
        // the tab's own browser, as the app shows it: its header, hierarchy, table and inspector.
        root->setProperty("tab", QVariant::fromValue<QObject*>(nullptr));
        tab->view()->setVisible(true);
        if (!bench::spinUntil([&] { return harness.find(QStringLiteral("asset-fleet-rows")) != nullptr; }, 60'000)) {
            std::fprintf(stderr, "the browser shows no table\n");
            return 1;
        }
        // One keystroke timed to the frame that shows its emptied list.
        struct Keystroke
        {
            double toFrame = 0;
            double inCall = 0;
            double thread = 0;
        };
        const auto typed = [&](const QString& text) {
            QEventLoop loop;
            QObject::connect(harness.window(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
            QElapsedTimer timer;
            timer.start();
            const double threadBefore = bench::threadProcessorMilliseconds();
            workspace.searchChanged(text);
            const double call = double(timer.nsecsElapsed()) / 1e6;
            loop.exec();
            return Keystroke{double(timer.nsecsElapsed()) / 1e6, call,
                             bench::threadProcessorMilliseconds() - threadBefore};
        };
        auto refresh = workspace.refreshQuietly(AssetControlLiveRefreshReason::periodic);
        Q_UNUSED(refresh)
        bench::spinUntil([] { return false; }, 500);
        const Keystroke first = typed(QStringLiteral("H"));
        std::printf("search keystroke %d: %.2f ms to its frame (%.2f ms in the call), UI thread %.2f ms\n",
                    options.assets, first.toFrame, first.inCall, first.thread);

        // The same keystroke again and again over the first page of the whole fleet, each time
        // with the table and the inspector on its first asset as the keystroke found them above:
        // one keystroke is a single, noisy reading.
        std::vector<double> frames;
        std::vector<double> thread;
        int listed = 0;
        for (int round = 0; round < 25; ++round) {
            workspace.searchChanged(QString());
            if (!bench::spinUntil(
                    [&] {
                        return !workspace.listLoading() && workspace.itemCount() > 0 && workspace.detail()
                            && harness.find(QStringLiteral("asset-fleet-row-") + workspace.page()->items.first().id);
                    },
                    60'000)) {
                std::fprintf(stderr, "the whole fleet did not come back\n");
                return 1;
            }
            bench::spinUntil([] { return false; }, 300);
            listed = workspace.itemCount();
            const Keystroke reading = typed(QStringLiteral("H"));
            frames.push_back(reading.toFrame);
            thread.push_back(reading.thread);
        }
        std::sort(frames.begin(), frames.end());
        std::sort(thread.begin(), thread.end());
        std::printf("%-28s", ("search keystroke " + std::to_string(listed)).c_str());
        bench::printFrameTimes(frames);
        std::printf("\n%-28s", "  its UI thread's processor:");
        bench::printFrameTimes(thread);
        std::printf("\n");
    }
    std::printf("load average after: %s\n", bench::loadAverage().c_str());
    const QStringList problems = harness.problems();
    for (const QString& problem : problems)
        std::fprintf(stderr, "QML: %s\n", qPrintable(problem));
    return problems.isEmpty() ? 0 : 1;
}
