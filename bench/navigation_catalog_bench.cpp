// The navigation catalogue at the size a large account reaches: 2,000 pages over 40 apps, each
// page's address through the menu address gate, read from the document the readers write.

#include "core/json.h"
#include "webview/navigation/mobile_workspace_drawer.h"
#include "webview/navigation/navigation_catalog.h"

#include <benchmark/benchmark.h>

namespace vantorel {
namespace {

const QUrl origin(QStringLiteral("https://fleet.example.test"));

Json catalogueDocument(int apps, int pagesPerApp)
{
    Json list = Json::array();
    for (int a = 0; a < apps; ++a) {
        const std::string base = "/area-" + std::to_string(a) + "/";
        Json pages = Json::array();
        for (int p = 0; p < pagesPerApp; ++p)
            pages.push_back(Json{{"title", "Report " + std::to_string(p)},
                                 {"url", base + "reports/" + std::to_string(p) + "/?sort=name&page=2"},
                                 {"icon", "fa-solid fa-chart-line"},
                                 {"section", "Reports"}});
        list.push_back(Json{{"id", "area-" + std::to_string(a)},
                            {"name", "Area " + std::to_string(a)},
                            {"url", "https://fleet.example.test" + base},
                            {"group", "Operations"},
                            {"pages", std::move(pages)}});
    }
    return Json{{"version", 1},
                {"complete", true},
                {"apps", std::move(list)},
                {"favourites", Json::array()},
                {"failedApps", Json::array()}};
}

void catalogueFromJson(benchmark::State& state)
{
    const Json document = catalogueDocument(40, int(state.range(0)) / 40);
    for (auto _ : state) {
        NavigationCatalog catalogue = NavigationCatalog::fromJson(document, origin);
        benchmark::DoNotOptimize(catalogue);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(catalogueFromJson)->Arg(2000)->Unit(benchmark::kMillisecond);

// One keystroke in the drawer's search over 2,500 rows (50 apps of 49 pages and their landing
// pages): the terms, the walk over the index and the rows the drawer shows.
void drawerSearchKeystroke(benchmark::State& state)
{
    const Json document = catalogueDocument(50, 49);
    auto catalogue = std::make_shared<const NavigationCatalog>(NavigationCatalog::fromJson(document, origin));
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(catalogue);
    const QStringList typed{QStringLiteral("r"), QStringLiteral("re"), QStringLiteral("rep"),
                            QStringLiteral("report 4"), QStringLiteral("area 3 report 1")};
    qsizetype shown = 0;
    int i = 0;
    for (auto _ : state) {
        drawer.updateSearch(typed[i++ % typed.size()]);
        shown += drawer.rowCount();
    }
    benchmark::DoNotOptimize(shown);
    state.counters["rows"] = double(drawer.rowCount());
}
BENCHMARK(drawerSearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vantorel

BENCHMARK_MAIN();
