// The merged pre-start history at scale: 20,000 rows kept on this device and 40 loaded pages of
// 25 platform entries. A page's arrival de-duplicates the entries, merges them with the device
// rows and sorts once, then applies the list to the view's model; a redraw only reads rows.

#include "prestart_screens/history/prestart_history_rows.h"
#include "prestart_screens/history/prestart_history_screen.h"

#include <QDateTime>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace vantorel {

namespace {

constexpr int mergeBenchPages = 40;
constexpr int mergeBenchPageSize = 25;
const QString mergeBenchBrand = QStringLiteral("Acme Fleet");

QString mergeBenchUuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

/// `count` device rows a few minutes apart over the last months; every fourth uploaded, one in
/// twenty refused. The first entries' uuids are those of the newest uploaded rows, so twins meet.
std::vector<QueuedSubmission> mergeBenchDeviceRows(int count, const QDateTime& newest)
{
    std::vector<QueuedSubmission> rows;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QueuedSubmission row;
        row.clientUuid = mergeBenchUuid(i);
        row.assetId = 1 + i % 400;
        row.completedAt = newest.addSecs(-qint64(i) * 420);
        row.state = i % 4 == 0 ? QueueState::uploaded : i % 20 == 1 ? QueueState::deadLettered : QueueState::pending;
        if (row.state == QueueState::uploaded)
            row.serverId = 1'000'000 + i;
        row.payloadJson = i % 7 == 0 ? QStringLiteral(R"({"outcome":"success-no","answers":[]})")
                                     : QStringLiteral(R"({"outcome":"success","answers":[]})");
        rows.push_back(std::move(row));
    }
    return rows;
}

/// The platform's pages, newest first: every second entry is the twin of an uploaded device row.
std::vector<Json> mergeBenchEntries(const QDateTime& newest)
{
    std::vector<Json> entries;
    for (int i = 0; i < mergeBenchPages * mergeBenchPageSize; ++i) {
        const QDateTime start = newest.addSecs(-qint64(i) * 600 - 30);
        Json entry{{"id", i % 2 == 0 ? 1'000'000 + 4 * i : 2'000'000 + i},
                   {"asset_id", 1 + i % 400},
                   {"asset_name", "Loader " + std::to_string(i % 400)},
                   {"asset_reference", "R-" + std::to_string(i % 400)},
                   {"operator_name", "Sam Reyes"},
                   {"operator_source", i % 9 == 0 ? "guest" : "user"},
                   {"operator_website_user_id", 7},
                   {"outcome", i % 11 == 0 ? "failed" : "success"},
                   {"in_use", i == 0},
                   {"start_datetime", start.toString(Qt::ISODate).toStdString()}};
        if (i % 2 == 0)
            entry["client_uuid"] = mergeBenchUuid(4 * i).toStdString();
        entries.push_back(std::move(entry));
    }
    return entries;
}

struct MergeBenchData
{
    std::vector<prestart_history::PreparedDeviceRow> device;
    std::vector<Json> entries;
    std::vector<prestart_history::PreparedServerEntry> firstPages;

    explicit MergeBenchData(int deviceRows)
    {
        const QDateTime newest(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc());
        QHash<qint64, CachedAsset> assets;
        for (qint64 id = 1; id <= 300; ++id)
            assets.insert(id, CachedAsset{id, QStringLiteral("R-%1").arg(id), QStringLiteral("Loader %1").arg(id)});
        device = prestart_history::prepareDeviceRows(mergeBenchDeviceRows(deviceRows, newest), assets,
                                                     mergeBenchBrand);
        entries = mergeBenchEntries(newest);
        const std::vector<Json> shown(entries.begin(), entries.end() - mergeBenchPageSize);
        firstPages = prestart_history::prepareServerEntries(shown, true, mergeBenchBrand);
    }
};

// The 40th page arrives: the entries are de-duplicated, the new ones prepared, everything merged
// and sorted once and applied to a model that shows the 39 pages before it.
void mergeHistory(benchmark::State& state)
{
    const MergeBenchData data(int(state.range(0)));
    const QList<PrestartHistoryRow> before = prestart_history::mergeRows(data.device, data.firstPages, std::nullopt);
    size_t shown = 0;
    std::unique_ptr<PrestartHistoryRowModel> model;
    for (auto _ : state) {
        // The model of the 39 pages is made, and the last one dropped, outside the timing.
        state.PauseTiming();
        model = std::make_unique<PrestartHistoryRowModel>();
        model->setRows(before);
        std::vector<Json> combined(data.entries.begin(), data.entries.end() - mergeBenchPageSize);
        std::vector<prestart_history::PreparedServerEntry> server = data.firstPages;
        state.ResumeTiming();

        // As the screen applies a page: the shown entries and the page's, de-duplicated.
        const size_t kept = combined.size();
        combined.insert(combined.end(), data.entries.end() - mergeBenchPageSize, data.entries.end());
        std::vector<Json> unique = prestart_history::uniqueEntries(std::move(combined));
        const std::vector<Json> added(std::make_move_iterator(unique.begin() + qsizetype(kept)),
                                      std::make_move_iterator(unique.end()));
        for (auto& entry : prestart_history::prepareServerEntries(added, true, mergeBenchBrand, int(kept)))
            server.push_back(std::move(entry));
        model->setRows(prestart_history::mergeRows(data.device, server, std::nullopt));
        shown = size_t(model->rowCount());
    }
    state.counters["rows"] = double(shown);
}
BENCHMARK(mergeHistory)->Arg(20000)->Unit(benchmark::kMillisecond);

// A redraw after a change that is not a data change (a banner, the loading ring): the view reads
// the roles of a screenful of rows; nothing is merged or sorted again.
void historyRedraw(benchmark::State& state)
{
    const MergeBenchData data(int(state.range(0)));
    std::vector<prestart_history::PreparedServerEntry> server = data.firstPages;
    PrestartHistoryRowModel model;
    model.setRows(prestart_history::mergeRows(data.device, server, std::nullopt));
    const QList<int> roles = model.roleNames().keys();
    qint64 read = 0;
    for (auto _ : state) {
        emit model.countChanged();
        const int count = model.rowCount();
        for (int row = 0; row < std::min(count, 40); ++row) {
            for (const int role : roles) {
                const QVariant value = model.data(model.index(row), role);
                read += value.isValid() ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(historyRedraw)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace vantorel
