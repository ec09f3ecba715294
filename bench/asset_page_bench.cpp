// The asset page's statistics at the sizes the platform sends.
//   parseAssetStatTile: one speeding tile fragment (figures, a speed-limit field, a table of 30 days,
//   a foot with a window choice, a report form, a link and a note) read into its blocks; the goal is
//   under 1 ms.
//   unchangedTiles/13: the panel's quiet refresh of 13 shown tiles whose replies did not change:
//   each reply is hashed and neither parsed nor laid out again ("parses" and "layouts" stay 0).
//   loadTiles/13: 13 tiles listed and read at once, every reply parsed and laid out, as the first
//   showing pays it on the UI thread; the goal is under 8 ms. Replies arrive at once (no network).

#include "asset_control/asset_stats_tiles.h"
#include "asset_control/ui/asset_stats_panel_state.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace vantorel;

QString speedingFragment(int seed)
{
    QString rows;
    for (int day = 0; day < 30; ++day)
        rows += QStringLiteral("<tr class=\"ac2-tile-table__row--s%1\"><td>Day %2</td><td>%3</td>"
                               "<td class=\"ac2-spd-col--max\">%4</td><td>Highway &amp; ramp</td></tr>")
                    .arg(day % 3 + 1)
                    .arg(day + 1)
                    .arg((day * 7 + seed) % 13)
                    .arg(80 + day);
    return QStringLiteral(
               "<div class=\"ac2-tile-body\"><div class=\"ac2-tile-kpis\">"
               "<div class=\"ac2-tile-kpi ac2-tile-kpi--warn\" title=\"Over the limit\"><div "
               "class=\"ac2-tile-kpi__num\">%1</div><div class=\"ac2-tile-kpi__lbl\">Events</div></div>"
               "<div class=\"ac2-tile-kpi\"><div class=\"ac2-tile-kpi__num ac2-tile-kpi__num--text\">High</div>"
               "<div class=\"ac2-tile-kpi__lbl\">Risk</div></div></div>"
               "<div class=\"ac2-dbx-row\"><span class=\"ac2-dbx-row__lbl\">Over by 10+</span><div "
               "class=\"ac2-tile-bar\">"
               "<span class=\"ac2-tile-bar__seg ac2-tile-bar__seg--danger\" style=\"width:35%;background:#c0392b\">"
               "</span></div><span class=\"ac2-dbx-row__count\">7</span></div>"
               "<div class=\"ac2-spd-limit\"><input value=\"80\"><span class=\"ac2-spd-limit__note\" "
               "title=\"Highway\">From the speeding rule</span></div>"
               "<table><thead><tr><th>When</th><th>Events</th><th class=\"ac2-spd-col--max\">Max</th><th>Road</th>"
               "</tr></thead><tbody>%2</tbody></table>"
               "<div class=\"ac2-tile-foot\"><select><option value=\"7d\">7 days</option><option value=\"30d\" "
               "selected>30 days</option><option value=\"90d\">90 days</option></select>"
               "<button hx-post=\"/asset-control-2/assets/stats/speeding-email/\" hx-vals='{\"window\":\"30d\"}'>"
               "Email PDF</button><a class=\"ac2-chip ac2-chip--primary\" href=\"/speeding/?asset=4\">Schedule</a>"
               "<span class=\"ac2-tile-foot__note\">See <a href=\"/rules/\">rules</a></span></div></div>")
        .arg(seed % 17)
        .arg(rows);
}

void parseAssetStatTile(benchmark::State& state)
{
    const QString fragment = speedingFragment(3);
    for (auto _ : state) {
        AssetStatTile tile = vantorel::parseAssetStatTile(fragment);
        benchmark::DoNotOptimize(tile.blocks.size());
    }
    state.counters["bytes"] = double(fragment.size());
}
BENCHMARK(parseAssetStatTile)->Unit(benchmark::kMicrosecond);

QCoro::Task<QString> statsBenchReply(QString text)
{
    co_return text;
}

AssetStatsPanelCalls statsBenchCalls(int tiles, const int* seed)
{
    QString page;
    for (int tile = 0; tile < tiles; ++tile)
        page += QStringLiteral("<div class=\"ac2-stat-tile\" data-tile=\"tile_%1\">Tile</div>").arg(QChar(u'a' + tile));
    return {[page](QString) { return statsBenchReply(page); },
            [seed](QString, QString key, QMap<QString, QString>) {
                return statsBenchReply(speedingFragment(*seed + int(key.back().unicode())));
            },
            [](QString, AssetStatEmail) { return statsBenchReply(QString()); }};
}

void unchangedTiles(benchmark::State& state)
{
    const int seed = 1;
    AssetStatsPanelState panel;
    panel.setCalls(statsBenchCalls(int(state.range(0)), &seed));
    panel.setAssetId(QStringLiteral("42"));
    panel.setShown(true);
    const int before = panel.tileParses();
    int layouts = 0;
    QObject::connect(&panel, &AssetStatsPanelState::tileChanged, [&layouts] { ++layouts; });
    for (auto _ : state) {
        panel.refreshQuietly();
        benchmark::DoNotOptimize(panel.tileKeys().size());
    }
    state.counters["parses"] = double(panel.tileParses() - before);
    state.counters["layouts"] = double(layouts);
}
BENCHMARK(unchangedTiles)->Arg(13)->Unit(benchmark::kMillisecond);

void loadTiles(benchmark::State& state)
{
    int seed = 1;
    AssetStatsPanelState panel;
    panel.setCalls(statsBenchCalls(int(state.range(0)), &seed));
    panel.setAssetId(QStringLiteral("42"));
    panel.setShown(true);
    for (auto _ : state) {
        ++seed;
        panel.start();
        benchmark::DoNotOptimize(panel.tileKeys().size());
    }
    state.counters["parses_per_round"] = double(panel.tileParses()) / double(state.iterations());
}
BENCHMARK(loadTiles)->Arg(13)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
