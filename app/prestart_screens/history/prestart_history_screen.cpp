/*
 * Runs the list of completed pre-starts in one of three modes: this device's rows, one asset's
 * rows followed by the platform's, or a merged list with a date range and paging. Reads are
 * coroutines that store their raw results, prepare rows from them, rebuild the model and then emit
 * changed(). In merged mode a refresh starts the device read and the first page together under a
 * new generation number, and results of an older generation are dropped. Callers set the route,
 * call start(), and call end() once the route has closed; openPrestartHistory() does this in that
 * order. Opening a row pushes a detail route, whose result may close this screen with an asset id.
 */
#include "prestart_screens/history/prestart_history_screen.h"

#include "core/clock.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/ui/asset_date_range_picker.h"
#include "prestart_screens/answers/prestart_answers_screen.h"
#include "prestart_screens/history/prestart_history_detail.h"

#include <QUrl>
#include <QVariant>

#include <exception>

namespace vantorel {

namespace {

const QString historyDefaultTitle = QStringLiteral("Completed pre-starts");
const QString historyDeviceReadFailed = QStringLiteral("Could not read saved pre-starts on this device.");

enum class HistoryPageFailure { signIn, expired, other };

// Refusals that call for signing in again, by code or by HTTP status. Failures without either
// compare unequal throughout and count as ordinary ones.
bool historySignInFailure(const OnlinePrestartException& failure)
{
    const std::optional<QString> code = failure.code();
    const std::optional<int> status = failure.status();
    return code == QStringLiteral("web_session") || code == QStringLiteral("account_changed") || status == 401
        || status == 403;
}

// A route closed without a result gives none, as does a value that does not convert to an integer,
// so callers need no knowledge of how the route was closed.
std::optional<qint64> historyRouteAssetId(const QVariant& result)
{
    if (!result.isValid() || result.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = result.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

// A history loader decides for merged mode even when an asset id is given too; without a loader
// the asset id selects asset mode, and with neither the list is this device's. The mode is read
// from m_inputs because the parameter has already been moved from.
PrestartHistoryScreen::PrestartHistoryScreen(PrestartHistoryInputs inputs, PrestartScreenServices services,
                                             RouteStack* stack, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
    , m_stack(stack)
    , m_mode(m_inputs.loadHistory ? Mode::merged : m_inputs.assetId ? Mode::asset : Mode::device)
    , m_rows(new PrestartHistoryRowModel(this))
    , m_picker(new AssetDateRangePicker(this))
{
    // Merged mode ignores a title passed in; the other modes fall back to the default when theirs
    // is empty.
    m_title = m_mode == Mode::merged || m_inputs.title.isEmpty() ? historyDefaultTitle : m_inputs.title;
    if (m_inputs.loadMedia)
        m_mediaReader = new PrestartMediaReader(m_inputs.loadMedia, this);
    const QDate now = today();
    // Both ends count, so 29 days back makes 30 days: on 30 June the range starts on 1 June.
    m_range = std::pair{now.addDays(-29), now};
}

PrestartHistoryScreen::~PrestartHistoryScreen() = default;

void PrestartHistoryScreen::setRoute(Route* route)
{
    m_route = route;
}

void PrestartHistoryScreen::start()
{
    if (m_mode == Mode::merged) {
        refreshNow();
        return;
    }
    // A QCoro task runs at once up to its first wait and goes on after its handle is dropped, so
    // nothing here has to hold it.
    auto run = loadDeviceList();
    Q_UNUSED(run)
}

void PrestartHistoryScreen::end()
{
    // Reads still waiting see this flag when they resume and leave without touching the list. It
    // is needed because the object lives on until its deferred deletion.
    m_ended = true;
    m_picker->dismiss();
}

QDate PrestartHistoryScreen::today() const
{
    return m_services.clockOrSystem().now().toLocalTime().date();
}

QString PrestartHistoryScreen::emptyHeading() const
{
    switch (m_mode) {
    case Mode::device:
        return QStringLiteral("No pre-starts done on this device yet");
    case Mode::asset:
        return QStringLiteral("No pre-starts recorded for this asset");
    case Mode::merged:
        break;
    }
    // Sign-in comes before loading: the flag stays set during a refresh until a page succeeds, so
    // the heading does not flicker to "loading" in between.
    if (m_signInNeeded)
        return QStringLiteral("Sign in to view completed pre-starts");
    if (m_serverLoading || m_deviceLoading)
        return QStringLiteral("Loading completed pre-starts\u2026");
    return QStringLiteral("No completed pre-starts for these dates");
}

QString PrestartHistoryScreen::emptyText() const
{
    const QString& brand = m_services.brandName;
    switch (m_mode) {
    case Mode::device:
        return QStringLiteral("Pre-starts completed here are kept on the device so you can check them without a "
                              "connection.");
    case Mode::asset:
        if (m_serverReached)
            return QStringLiteral("Nothing on this device, and nothing in ") + brand + QStringLiteral(" for this asset.");
        return QStringLiteral("Nothing on this device. Pre-starts done on the web or another device appear when this "
                              "one can reach ")
            + brand + QLatin1Char('.');
    case Mode::merged:
        break;
    }
    // While loading, the heading speaks alone; advice about dates or the connection would be
    // premature.
    if (m_serverLoading || m_deviceLoading)
        return {};
    if (m_signInNeeded)
        return QStringLiteral("Reopen this page after signing in.");
    if (!m_serverMessage)
        return QStringLiteral("Choose another date range to see earlier pre-starts.");
    return QStringLiteral("Connect and retry to see pre-starts from the platform.");
}

QString PrestartHistoryScreen::serverNote() const
{
    // Shown once the platform was tried without success and there are rows to qualify. With an
    // empty list emptyText() already says the same.
    if (m_mode != Mode::asset || !m_serverTried || m_serverReached || m_rows->rowCount() == 0)
        return {};
    return QStringLiteral("Only pre-starts done on this device are shown. Others appear when this device can reach ")
        + m_services.brandName + QLatin1Char('.');
}

QStringList PrestartHistoryScreen::periodLabels()
{
    return {QStringLiteral("Today"), QStringLiteral("7 days"), QStringLiteral("30 days"), QStringLiteral("All"),
            QStringLiteral("Custom dates")};
}

QString PrestartHistoryScreen::rangeText() const
{
    if (!m_range)
        return QStringLiteral("All dates");
    if (m_range->first == m_range->second)
        return prestart_history::dayText(m_range->first);
    return prestart_history::dayText(m_range->first) + QStringLiteral(" \u2013 ")
        + prestart_history::dayText(m_range->second);
}

// True when a wait ended too late: the screen has ended, or a newer refresh has begun. Callers
// must first check that the screen still exists.
bool PrestartHistoryScreen::stale(int generation) const
{
    return m_ended || generation != m_generation;
}

// Publishes the prepared rows to the model. The rows carry indexes into m_deviceRows and
// m_serverEntries, so any change to those vectors must be followed by this call before control
// returns to the event loop; otherwise a tap could open the wrong record.
void PrestartHistoryScreen::rebuildRows()
{
    using namespace prestart_history;
    if (m_mode == Mode::merged) {
        // The range is applied to device rows at this point, so a new period narrows them at once,
        // before any read has finished.
        m_rows->setRows(mergeRows(m_preparedDevice, m_preparedServer, m_range));
        return;
    }
    QList<PrestartHistoryRow> rows;
    rows.reserve(qsizetype(m_preparedDevice.size() + m_preparedServer.size() + 1));
    for (const PreparedDeviceRow& device : m_preparedDevice)
        rows.append(device.row);
    if (!m_preparedServer.empty()) {
        // The header keeps the default source of -1, which openRow() takes as "nothing to open".
        PrestartHistoryRow header;
        PrestartHistoryRowData& text = header.edit();
        text.rowKey = QStringLiteral("header");
        text.header = true;
        text.title = QStringLiteral("From ") + m_services.brandName;
        rows.append(header);
        for (const PreparedServerEntry& entry : m_preparedServer)
            rows.append(entry.row);
    }
    m_rows->setRows(rows);
}

// Finds the assets that name the rows; ids the cache does not know are simply left out. With
// `together` the lookups are all started before the first is awaited, otherwise each one waits for
// the one before. An exception from a lookup passes to the caller, and what was found until then
// is lost.
QCoro::Task<QHash<qint64, CachedAsset>> PrestartHistoryScreen::lookUpAssets(std::vector<qint64> ids, bool together)
{
    QHash<qint64, CachedAsset> found;
    // The cache outlives the screen; nothing of the screen is touched after a wait.
    AssetCache* cache = m_inputs.assetCache;
    if (!cache)
        co_return found;
    if (together) {
        std::vector<QCoro::Task<std::optional<CachedAsset>>> lookups;
        lookups.reserve(ids.size());
        for (const qint64 id : ids)
            lookups.push_back(cache->assetById(id));
        // Awaiting in order costs no extra time, as the lookups are already under way.
        for (auto& lookup : lookups) {
            const std::optional<CachedAsset> asset = co_await lookup;
            if (asset)
                found.insert(asset->id, *asset);
        }
        co_return found;
    }
    for (const qint64 id : ids) {
        auto lookup = cache->assetById(id);
        const std::optional<CachedAsset> asset = co_await lookup;
        if (asset)
            found.insert(asset->id, *asset);
    }
    co_return found;
}

namespace {

// Asset ids in order of first appearance, so that each asset is looked up once: rows for 7, 3, 7
// give 7, 3.
std::vector<qint64> historyDistinctAssets(const std::vector<QueuedSubmission>& rows)
{
    std::vector<qint64> ids;
    QSet<qint64> seen;
    for (const QueuedSubmission& row : rows) {
        if (!seen.contains(row.assetId)) {
            seen.insert(row.assetId);
            ids.push_back(row.assetId);
        }
    }
    return ids;
}

} // namespace

// Reads the queue, names the rows and shows them, and in asset mode goes on to the platform
// afterwards, so a slow connection does not hold back what is kept here. It runs again after a
// device row's detail has closed.
QCoro::Task<> PrestartHistoryScreen::loadDeviceList()
{
    // Guards against the screen being deleted during a wait; it must be tested before any member
    // is used again.
    QPointer<PrestartHistoryScreen> self(this);
    std::vector<QueuedSubmission> rows;
    try {
        if (m_inputs.queue)
            rows = m_mode == Mode::asset ? m_inputs.queue->recentForAsset(*m_inputs.assetId)
                                         : m_inputs.queue->completedSubmissions();
    } catch (const std::exception&) {
        // An unreadable queue shows as an empty list: these lists have no failure state.
        rows.clear();
    }
    QHash<qint64, CachedAsset> assets;
    try {
        auto lookups = lookUpAssets(historyDistinctAssets(rows), false);
        assets = co_await lookups;
    } catch (const std::exception&) {
        // A failed lookup costs the names alone: rows are still listed, titled "Asset " and the
        // id.
        assets.clear();
    }
    if (!self || m_ended)
        co_return;
    // Rows, assets and prepared rows are replaced together with no wait in between, so a row's
    // index matches m_deviceRows.
    m_deviceRows = std::move(rows);
    m_assets = std::move(assets);
    m_preparedDevice = prestart_history::prepareDeviceRows(m_deviceRows, m_assets, m_services.brandName);
    m_loading = false;
    rebuildRows();
    emit changed();
    if (m_mode == Mode::asset) {
        auto server = loadAssetServer(*m_inputs.assetId);
        co_await server;
    }
}

QCoro::Task<> PrestartHistoryScreen::loadAssetServer(qint64 assetId)
{
    QPointer<PrestartHistoryScreen> self(this);
    // The copy lives in the coroutine's frame, so the callable and what it captured survive the
    // wait even if the screen does not.
    const PrestartHistoryInputs::LoadAssetHistory load = m_inputs.loadAssetHistory;
    std::optional<ApiResult> result;
    if (load) {
        try {
            auto reading = load(assetId);
            result = co_await reading;
        } catch (const std::exception&) {
            result.reset();
        }
        if (!self || m_ended)
            co_return;
    }
    // Set even when there is no loader or the read failed; with m_serverReached still false this
    // is what brings up serverNote().
    m_serverTried = true;
    // Any other reply leaves the entries and m_serverReached as they were, so a failed reread does
    // not remove platform rows that are already listed.
    if (result && result->accepted() && result->body) {
        QSet<QString> onDevice;
        for (const QueuedSubmission& row : m_deviceRows)
            onDevice.insert(row.clientUuid);
        std::vector<Json> entries;
        for (Json& entry : prestart_history::objectsOf(jsonMember(*result->body, "results"))) {
            const QString uuid = prestart_history::entryClientUuid(entry);
            // An entry also kept on this device is dropped, whatever the state of the device row.
            // Matching is by client UUID alone, so an entry without one stays.
            if (uuid.isEmpty() || !onDevice.contains(uuid))
                entries.push_back(std::move(entry));
        }
        m_serverEntries = std::move(entries);
        m_preparedServer = prestart_history::prepareServerEntries(m_serverEntries, false, m_services.brandName);
        m_serverReached = true;
    }
    rebuildRows();
    emit changed();
}

void PrestartHistoryScreen::choosePeriod(int period)
{
    // The value arrives as a plain int, so it is checked before the cast to Period. Outside merged
    // mode there is no range to choose.
    if (m_mode != Mode::merged || period < int(Period::today) || period > int(Period::custom))
        return;
    const QDate now = today();
    switch (Period(period)) {
    case Period::today:
        setPeriod(Period::today, std::pair{now, now});
        return;
    case Period::week:
        // Six days back plus today makes seven: on 30 June the week starts on 24 June.
        setPeriod(Period::week, std::pair{now.addDays(-6), now});
        return;
    case Period::month:
        setPeriod(Period::month, std::pair{now.addDays(-29), now});
        return;
    case Period::all:
        setPeriod(Period::all, std::nullopt);
        return;
    case Period::custom:
        break;
    }
    AssetDateRangePicker::Options options;
    options.first = QDate(2000, 1, 1);
    options.last = now;
    // The picker opens on the current range; after "All" there is none and it opens without a
    // selection.
    if (m_range) {
        options.start = m_range->first;
        options.end = m_range->second;
    }
    options.helpText = QStringLiteral("Select pre-start dates");
    QPointer<PrestartHistoryScreen> self(this);
    // Nothing changes until a range comes back, so cancelling keeps the previous period and its
    // rows.
    m_picker->open(options, [self](AssetDateRange range) {
        if (!self || self->m_ended || !range)
            return;
        self->setPeriod(Period::custom, range);
    });
}

void PrestartHistoryScreen::setPeriod(Period period, Range range)
{
    // Period and range are set before refreshNow(), since both the row filter and the page request
    // read m_range as soon as the refresh starts.
    m_period = period;
    m_range = range;
    emit changed();
    refreshNow();
}

// Starts the merged list over: platform entries, cursors and message go, while the device rows
// stay visible until their new read replaces them. m_signInNeeded is left alone, because only a
// successful page may clear it.
QCoro::Task<> PrestartHistoryScreen::refresh()
{
    if (m_mode != Mode::merged || m_ended)
        co_return;
    // Raising the number makes results of earlier reads stale, including a page still being
    // loaded.
    const int generation = ++m_generation;
    m_serverEntries.clear();
    m_preparedServer.clear();
    m_nextCursor.reset();
    m_usedCursors.clear();
    m_serverLoading = true;
    // A page overtaken by this refresh returns early without clearing its flag; left set, it would
    // block loadMore().
    m_loadingMore = false;
    m_serverMessage.reset();
    rebuildRows();
    emit changed();
    // Both reads run side by side; either may end first.
    auto local = loadLocal(generation);
    auto page = fetchPage(generation, std::nullopt);
    co_await local;
    co_await page;
}

void PrestartHistoryScreen::refreshNow()
{
    auto run = refresh();
    Q_UNUSED(run)
}

// Reads the device's share of the merged list, restricted to rows the history filter accepts.
// Without a filter the list is empty rather than unfiltered, so nothing is shown that was not
// vouched for.
QCoro::Task<> PrestartHistoryScreen::loadLocal(int generation)
{
    QPointer<PrestartHistoryScreen> self(this);
    std::vector<QueuedSubmission> kept;
    bool failed = false;
    try {
        if (m_inputs.queue && m_inputs.historyFilter) {
            for (QueuedSubmission& row : m_inputs.queue->completedSubmissions()) {
                if (m_inputs.historyFilter(row))
                    kept.push_back(std::move(row));
            }
        }
    } catch (const std::exception&) {
        failed = true;
    }
    QHash<qint64, CachedAsset> assets;
    if (!failed) {
        try {
            // Lookups run side by side here, and unlike in loadDeviceList() a failed one fails the
            // whole read.
            auto lookups = lookUpAssets(historyDistinctAssets(kept), true);
            assets = co_await lookups;
        } catch (const std::exception&) {
            failed = true;
        }
    }
    // While sign-in is needed the rows must stay away: fetchPage() has cleared them, and a slower
    // device read would otherwise put them back.
    if (!self || stale(generation) || m_signInNeeded)
        co_return;
    m_deviceLoading = false;
    // The message is shown beside the rows of the last good read, which are not cleared.
    if (failed) {
        m_deviceMessage = historyDeviceReadFailed;
        emit changed();
        co_return;
    }
    m_deviceMessage.reset();
    m_deviceRows = std::move(kept);
    m_assets = std::move(assets);
    m_preparedDevice = prestart_history::prepareDeviceRows(m_deviceRows, m_assets, m_services.brandName);
    rebuildRows();
    emit changed();
}

// Reads one page and adds it to the list; no cursor means the first page. The range, loader and
// expected user are taken before the wait, and nothing is stored until the reply has been found
// current and valid.
QCoro::Task<> PrestartHistoryScreen::fetchPage(int generation, std::optional<QString> cursor)
{
    QPointer<PrestartHistoryScreen> self(this);
    const PrestartHistoryInputs::LoadHistory load = m_inputs.loadHistory;
    const std::optional<qint64> expected = m_inputs.websiteUserId;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    if (m_range) {
        // The span runs from local midnight of the first day to local midnight after the last, so
        // the last day is covered whole. At UTC+10, 1 to 30 June becomes 31 May 14:00 to 30 June
        // 14:00 UTC.
        start = QDateTime(m_range->first, QTime(0, 0), Qt::LocalTime).toUTC();
        end = QDateTime(m_range->second.addDays(1), QTime(0, 0), Qt::LocalTime).toUTC();
    }

    std::optional<HistoryPageFailure> failure;
    Json reply;
    try {
        auto reading = load(start, end, cursor, pageSize);
        reply = co_await reading;
    } catch (const OnlinePrestartException& error) {
        // A 400 is read as an expired page only when a cursor was sent; on a first page it is an
        // ordinary failure.
        if (historySignInFailure(error))
            failure = HistoryPageFailure::signIn;
        else if (cursor && error.status() == 400)
            failure = HistoryPageFailure::expired;
        else
            failure = HistoryPageFailure::other;
    } catch (const std::exception&) {
        failure = HistoryPageFailure::other;
    }
    // A stale page leaves the loading flags alone too, since they now belong to the newer refresh.
    if (!self || stale(generation))
        co_return;

    std::optional<qint64> person;
    const Json* results = nullptr;
    if (!failure) {
        // A reply must name its user and carry a list. A user other than the expected one counts
        // as a sign-in failure, and this is tested first so that it holds even when the list is
        // missing. With no expected user, any named one is accepted.
        person = prestart_history::entryId(jsonMember(reply, "website_user_id"));
        results = jsonMember(reply, "results");
        if (person && expected && *person != *expected)
            failure = HistoryPageFailure::signIn;
        else if (!person || !results || !results->is_array())
            failure = HistoryPageFailure::other;
    }

    if (failure) {
        // The shown history may belong to someone else, so device rows and platform entries are
        // both removed, along with the cursors that would continue them.
        if (*failure == HistoryPageFailure::signIn) {
            m_signInNeeded = true;
            m_deviceRows.clear();
            m_assets.clear();
            m_preparedDevice.clear();
            m_serverEntries.clear();
            m_preparedServer.clear();
            m_nextCursor.reset();
            m_usedCursors.clear();
            m_deviceLoading = false;
            m_deviceMessage.reset();
        } else if (*failure == HistoryPageFailure::expired) {
            // Without the cursor, retry() starts a refresh instead of asking for the same expired
            // page. Other failures keep it, so retry() repeats the page that failed.
            m_nextCursor.reset();
        }
        // The flag is tested rather than this failure's kind: if sign-in was already needed, a
        // later connection failure must not claim that saved pre-starts are still shown.
        if (m_signInNeeded)
            m_serverMessage = QStringLiteral("Sign in again and reopen completed pre-starts to view your history.");
        else if (*failure == HistoryPageFailure::expired)
            m_serverMessage = QStringLiteral("This history page has expired. Refresh to continue.");
        else if (!cursor)
            m_serverMessage =
                QStringLiteral("Server history is unavailable. Your saved pre-starts on this device are still shown.");
        else
            m_serverMessage = QStringLiteral("Could not load more pre-starts. Try again.");
        m_serverLoading = false;
        m_loadingMore = false;
        rebuildRows();
        emit changed();
        co_return;
    }

    // Remembered before it is cleared, as it decides at the end whether the device rows must be
    // read again.
    const bool signInWasNeeded = m_signInNeeded;
    m_signInNeeded = false;
    std::vector<Json> page;
    for (Json& entry : prestart_history::objectsOf(results)) {
        // Entries of another operator, or without a readable operator id, are left out. Ids are
        // compared as numbers, so "42" matches 42.
        if (prestart_history::entryId(jsonMember(entry, "operator_website_user_id")) == person)
            page.push_back(std::move(entry));
    }
    const Json* offeredValue = jsonMember(reply, "next_cursor");
    const std::optional<QString> offered = offeredValue ? jsonString(*offeredValue) : std::nullopt;
    const Json* hasMoreValue = jsonMember(reply, "has_more");
    const bool more = hasMoreValue && jsonBool(*hasMoreValue) == true;

    // The entries shown stay first and unchanged, so only the new ones are prepared.
    const size_t kept = m_serverEntries.size();
    // The shown entries are already unique and go in first, so uniqueEntries() keeps them in place
    // and repeats are dropped from the new page. With 50 shown and a page of 50 holding 2 repeats,
    // 98 remain and the last 48 are prepared, starting at index 50. Prepared entries thus stay
    // aligned with m_serverEntries.
    std::vector<Json> combined = std::move(m_serverEntries);
    combined.insert(combined.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    std::vector<Json> unique = prestart_history::uniqueEntries(std::move(combined));
    std::vector<Json> added(unique.begin() + qsizetype(std::min(kept, unique.size())), unique.end());
    std::vector<prestart_history::PreparedServerEntry> prepared =
        prestart_history::prepareServerEntries(added, true, m_services.brandName, int(kept));
    m_serverEntries = std::move(unique);
    m_preparedServer.insert(m_preparedServer.end(), std::make_move_iterator(prepared.begin()),
                            std::make_move_iterator(prepared.end()));

    // Recorded after success only, so a failed page can be asked for again with the same cursor.
    if (cursor)
        m_usedCursors.insert(*cursor);
    // A cursor that was already used ends the paging; following it would load the same pages in a
    // circle.
    if (more && offered && !offered->isEmpty() && !m_usedCursors.contains(*offered))
        m_nextCursor = offered;
    else
        m_nextCursor.reset();
    m_serverMessage.reset();
    m_serverLoading = false;
    m_loadingMore = false;
    rebuildRows();
    emit changed();

    if (signInWasNeeded) {
        // The device read of this refresh was dropped while sign-in was needed.
        auto local = loadLocal(generation);
        co_await local;
    }
}

QCoro::Task<> PrestartHistoryScreen::loadMore()
{
    // Besides having a cursor, nothing else may be loading: two requests with one cursor would
    // fetch the same page twice.
    if (m_mode != Mode::merged || m_ended || !m_nextCursor || m_serverLoading || m_loadingMore)
        co_return;
    m_loadingMore = true;
    m_serverMessage.reset();
    emit changed();
    // Runs under the current generation without raising it, so a refresh begun meanwhile discards
    // this page.
    auto page = fetchPage(m_generation, m_nextCursor);
    co_await page;
}

void PrestartHistoryScreen::loadMoreNow()
{
    auto run = loadMore();
    Q_UNUSED(run)
}

void PrestartHistoryScreen::retry()
{
    // A cursor still held means a later page failed, so the entries shown are kept and that page
    // is tried again. Without one the list starts over.
    if (m_nextCursor)
        loadMoreNow();
    else
        refreshNow();
}

// Finds the record behind a row. The header and out-of-range indexes are ignored. The record is
// handed on by value, because a refresh may replace the vectors while the detail is open.
QCoro::Task<> PrestartHistoryScreen::openRow(int index)
{
    const QList<PrestartHistoryRow>& rows = m_rows->rows();
    if (m_ended || index < 0 || index >= rows.size())
        co_return;
    const PrestartHistoryRow& row = rows.at(index);
    const int source = row.source();
    if (row.header() || source < 0)
        co_return;
    if (row.device()) {
        if (size_t(source) >= m_deviceRows.size())
            co_return;
        auto opening = openDeviceRow(m_deviceRows[size_t(source)]);
        co_await opening;
        co_return;
    }
    if (size_t(source) >= m_serverEntries.size())
        co_return;
    auto opening = openServerRow(m_serverEntries[size_t(source)]);
    co_await opening;
}

void PrestartHistoryScreen::openRowNow(int index)
{
    auto run = openRow(index);
    Q_UNUSED(run)
}

QCoro::Task<> PrestartHistoryScreen::openDeviceRow(QueuedSubmission submission)
{
    QPointer<PrestartHistoryScreen> self(this);
    QPointer<RouteStack> stack = m_stack;
    if (!stack)
        co_return;
    const auto asset = m_assets.constFind(submission.assetId);
    // Created without a parent, so this coroutine has to delete it, also when no route came of the
    // push.
    auto* detail = new PrestartHistoryDetailScreen(
        submission, asset == m_assets.constEnd() ? std::nullopt : std::optional<CachedAsset>(*asset), m_inputs.queue,
        m_inputs.allowStartNew, m_services.brandName);
    QPointer<Route> route = stack->push(
        new Route(Route::Kind::Page, QStringLiteral("prestart-history-detail"),
                  QUrl(QStringLiteral("qrc:/Vantorel/PrestartHistory/PrestartHistoryDetailPage.qml")),
                  {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(detail)}}));
    detail->setRoute(route);
    QVariant result;
    if (route) {
        auto closing = route->result();
        result = co_await closing;
    }
    // The view may still read the detail while its route closes.
    detail->deleteLater();
    if (!self || m_ended)
        co_return;
    // The rows may have been replaced or cleared while the detail was open, for example because
    // sign-in was needed. If this pre-start is gone, the route's result is not acted on.
    const bool stillShown = std::any_of(m_deviceRows.begin(), m_deviceRows.end(), [&](const QueuedSubmission& row) {
        return row.clientUuid == submission.clientUuid;
    });
    if (!stillShown)
        co_return;
    const std::optional<qint64> startNew = historyRouteAssetId(result);
    if (startNew && m_inputs.allowStartNew) {
        // Closes this screen's own route with the asset id, which openPrestartHistory() then
        // returns to its caller.
        if (m_route)
            m_route->pop(QVariant::fromValue(*startNew));
        co_return;
    }
    // The detail was given the queue, so the list is read again to show the row's present state.
    if (m_mode == Mode::merged) {
        auto again = refresh();
        co_await again;
    } else {
        auto again = loadDeviceList();
        co_await again;
    }
}

// Opens a platform entry. Members are read before the first wait only, so no guard on the screen
// is needed.
QCoro::Task<> PrestartHistoryScreen::openServerRow(Json entry)
{
    QPointer<RouteStack> stack = m_stack;
    if (!stack)
        co_return;
    if (m_mode != Mode::merged || !m_inputs.loadDetail) {
        // The entry itself, without photos: the page says where they are held.
        PrestartAnswersInputs inputs;
        inputs.record = std::move(entry);
        auto showing = openPrestartAnswers(*stack, std::move(inputs));
        co_await showing;
        co_return;
    }
    auto* loader = new PrestartServerDetailLoader(std::move(entry), m_inputs.loadDetail, m_mediaReader);
    QPointer<Route> route = stack->push(
        new Route(Route::Kind::Page, QStringLiteral("prestart-history-entry"),
                  QUrl(QStringLiteral("qrc:/Vantorel/PrestartHistory/PrestartHistoryEntryPage.qml")),
                  {{QStringLiteral("loader"), QVariant::fromValue<QObject*>(loader)}}));
    {
        // Not awaited, so the page can show the loading state while the record is read; the wait
        // below is for the route to close.
        auto loading = loader->load();
        Q_UNUSED(loading)
    }
    if (route) {
        auto closing = route->result();
        co_await closing;
    }
    loader->deleteLater();
}

// Shows the history and waits until its route closes. The result is the asset id chosen for a new
// pre-start, or none when the person just went back.
QCoro::Task<std::optional<qint64>> openPrestartHistory(RouteStack& stack, PrestartHistoryInputs inputs,
                                                       PrestartScreenServices services)
{
    // The screen outlives its route, whose view may still read it while the route closes.
    auto* screen = new PrestartHistoryScreen(std::move(inputs), std::move(services), &stack, &stack);
    QPointer<Route> route =
        stack.push(new Route(Route::Kind::Page, QStringLiteral("prestart-history"),
                             QUrl(QStringLiteral("qrc:/Vantorel/PrestartHistory/PrestartHistoryPage.qml")),
                             {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(screen)}}));
    // The route is set before start(), so it is in place whenever a row is opened and a detail
    // needs to close the list.
    screen->setRoute(route);
    screen->start();
    QVariant result;
    if (route) {
        auto closing = route->result();
        result = co_await closing;
    }
    // Ends the reads first; deletion waits for the event loop, and a reply could arrive before it.
    screen->end();
    screen->deleteLater();
    co_return historyRouteAssetId(result);
}

} // namespace vantorel
