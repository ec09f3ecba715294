/*
 * Keeps the state behind one asset's statistics tiles: it reads the list of tiles, loads and
 * parses each tile's HTML, and turns the result into QVariantMap views for QML. A new asset,
 * workspace or client goes through restart and start, which drop what was held and run startTiles;
 * that calls load for each tile listed. Window choices, limits, retries, refreshes and a tile's
 * own reload timer all come back to load. After their waits the coroutines compare
 * m_startGeneration, and load also a serial, so that a late answer is dropped. Changes reach the
 * view through rebuild and then publish, because tileView and tiles hand out the stored view.
 */
#include "asset_control/ui/asset_stats_panel_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"
#include "core/html/html_document.h"
#include "core/validation.h"

#include <QRegularExpression>

namespace vantorel {

namespace {

// The range named here is the one applyLimit checks, so the two have to change together.
const QString badLimit = QStringLiteral("Enter a whole km/h, 1–300.");
const QString reportQueued = QStringLiteral("Report queued. It will be emailed to you.");
const QString reportFailed = QStringLiteral("Could not send the report. Try again.");

// One to three digits with no leading zero; chooseWindow uses it to decide whether the typed limit
// goes along with a new window. The upper bound of 300 is not part of the pattern, only of
// applyLimit.
const QRegularExpression& limitForm()
{
    static const QRegularExpression form = validation::wholeStringPattern(QStringLiteral("[1-9][0-9]{0,2}"));
    return form;
}

QString toneName(StatTone tone)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a tone is added; neutral leaves the switch for the return below.
    switch (tone) {
    case StatTone::ok:
        return QStringLiteral("ok");
    case StatTone::warn:
        return QStringLiteral("warn");
    case StatTone::info:
        return QStringLiteral("info");
    case StatTone::danger:
        return QStringLiteral("danger");
    case StatTone::neutral:
        break;
    }
    return QStringLiteral("neutral");
}

QString colourName(const std::optional<QColor>& colour)
{
    // QColor::name() gives "#rrggbb" without alpha; an empty string tells the view that the tile
    // sets no colour of its own.
    return colour ? colour->name() : QString();
}

QString iconOf(const QString& key)
{
    static const QHash<QString, QString> icons{{QStringLiteral("fleet_status"), QStringLiteral("satellite")},
                                               {QStringLiteral("utilisation"), QStringLiteral("bars")},
                                               {QStringLiteral("device_health"), QStringLiteral("shield")},
                                               {QStringLiteral("battery_health"), QStringLiteral("battery")},
                                               {QStringLiteral("active_faults"), QStringLiteral("warning")},
                                               {QStringLiteral("fleet_fuel"), QStringLiteral("fuel")},
                                               {QStringLiteral("low_fuel"), QStringLiteral("fuel")},
                                               {QStringLiteral("engine_hours"), QStringLiteral("clock")},
                                               {QStringLiteral("distance_service"), QStringLiteral("route")},
                                               {QStringLiteral("driver_behaviour"), QStringLiteral("speedometer")},
                                               {QStringLiteral("prestarts"), QStringLiteral("checklist")},
                                               {QStringLiteral("service_notifications"), QStringLiteral("wrench")},
                                               {QStringLiteral("speeding"), QStringLiteral("dial")}};
    // A key the table does not know still gets an icon, so a new kind of tile needs no change here
    // to be drawn.
    return icons.value(key, QStringLiteral("insights"));
}

// The index is the item's place among all foot items of the tile, not within its own foot. It is
// handed back to email(), which looks it up in footItemsOf, so both must count in the same order.
QVariantMap footItemView(const StatFootItem& item, int index)
{
    return std::visit(
        [index](const auto& value) -> QVariantMap {
            using T = std::decay_t<decltype(value)>;
            // The position of the selected option goes along with its value, for a control that
            // selects by index; it stays 0 when no option matches.
            if constexpr (std::is_same_v<T, StatWindowSelect>) {
                QVariantList options;
                int current = 0;
                for (const auto& [option, label] : value.options) {
                    if (option == value.selected)
                        current = int(options.size());
                    options.append(QVariantMap{{"value", option}, {"label", label}});
                }
                return {{"kind", "window"}, {"options", options}, {"selected", value.selected}, {"current", current}};
            } else if constexpr (std::is_same_v<T, AssetStatEmail>) {
                return {{"kind", "email"}, {"index", index}};
            } else if constexpr (std::is_same_v<T, StatChip>) {
                return {{"kind", "chip"},
                        {"text", value.text},
                        {"tone", toneName(value.tone)},
                        {"background", colourName(value.background)},
                        {"colour", colourName(value.colour)},
                        {"href", value.href.value_or(QString())},
                        {"schedule", value.text.toLower().contains(u"schedule")}};
            } else {
                return {{"kind", "note"}, {"text", value.text}, {"href", value.href.value_or(QString())}};
            }
        },
        item);
}

QVariantMap tableView(const StatTable& table)
{
    // The widest of the header and the rows sets the column count, so 3 headers over a row of 4
    // cells give 4 columns, and the shorter lists are filled with empty cells. Every row then has
    // a cell for each column.
    qsizetype columns = table.headers.size();
    for (const StatTableRow& row : table.rows)
        columns = std::max(columns, row.cells.size());
    const auto padded = [columns](QStringList cells) {
        while (cells.size() < columns)
            cells.append(QString());
        return cells;
    };
    QVariantList flexible;
    for (qsizetype column = 0; column < columns; ++column) {
        // The first column may stretch, and so may one with a cell longer than 6 characters in
        // some row: "12 km/h" has 7 and makes its column flexible, "12.5 h" has 6 and does not.
        // Header lengths are not counted.
        bool wide = column == 0;
        for (const StatTableRow& row : table.rows)
            if (column < row.cells.size() && row.cells.at(column).size() > 6)
                wide = true;
        flexible.append(wide);
    }
    QVariantList rows;
    for (const StatTableRow& row : table.rows)
        rows.append(QVariantMap{{"cells", padded(row.cells)}, {"tone", toneName(row.tone)}});
    // A table without headers keeps an empty header list instead of a row of blank cells.
    return {{"kind", "table"},
            {"columns", int(columns)},
            {"headers", table.headers.isEmpty() ? QStringList() : padded(table.headers)},
            {"rows", rows},
            {"flexible", flexible}};
}

// footIndex is taken by reference and runs on across the blocks of a tile. With a first foot of
// two items and a second of one, that last item gets index 2, the same place it has in
// footItemsOf.
QVariantMap blockView(const StatBlock& block, int& footIndex)
{
    return std::visit(
        [&footIndex](const auto& value) -> QVariantMap {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, StatKpis>) {
                QVariantList items;
                for (const StatKpi& kpi : value.items)
                    items.append(QVariantMap{{"value", kpi.value},
                                             {"label", kpi.label},
                                             {"tone", toneName(kpi.tone)},
                                             {"textValue", kpi.textValue},
                                             {"title", kpi.title.value_or(QString())}});
                return {{"kind", "kpis"}, {"items", items}};
            } else if constexpr (std::is_same_v<T, StatHero>) {
                return {
                    {"kind", "hero"}, {"value", value.value}, {"label", value.label}, {"tone", toneName(value.tone)}};
            } else if constexpr (std::is_same_v<T, StatBarRow>) {
                return {
                    {"kind", "barRow"},           {"label", value.label},         {"count", value.count},
                    {"fraction", value.fraction}, {"tone", toneName(value.tone)}, {"colour", colourName(value.colour)}};
            } else if constexpr (std::is_same_v<T, StatBar>) {
                QVariantList segments;
                for (const StatBarSegment& segment : value.segments)
                    segments.append(QVariantMap{{"tone", toneName(segment.tone)}, {"fraction", segment.fraction}});
                return {{"kind", "bar"}, {"segments", segments}};
            } else if constexpr (std::is_same_v<T, StatTable>) {
                return tableView(value);
            } else if constexpr (std::is_same_v<T, StatEmpty>) {
                return {{"kind", "empty"}, {"text", value.text}};
            } else if constexpr (std::is_same_v<T, StatLoading>) {
                return {{"kind", "loading"}, {"text", value.text}};
            } else if constexpr (std::is_same_v<T, StatSpeedLimit>) {
                return {{"kind", "limit"}, {"value", value.value}, {"note", value.note.value_or(QString())}};
            } else {
                QVariantList items;
                // The count moves on for every kind of foot item, not only e-mails, because
                // footItemsOf lists them all.
                for (const StatFootItem& item : value.items)
                    items.append(footItemView(item, footIndex++));
                return {{"kind", "foot"}, {"items", items}};
            }
        },
        block);
}

/// Every foot item of the tile, in order: the index the view's e-mail buttons carry.
QList<const StatFootItem*> footItemsOf(const AssetStatTile& tile)
{
    // The pointers lead into the tile's own blocks, so they hold only while that tile lives and is
    // not replaced.
    QList<const StatFootItem*> items;
    for (const StatBlock& block : tile.blocks)
        if (const auto* foot = std::get_if<StatFoot>(&block))
            for (const StatFootItem& item : foot->items)
                items.append(&item);
    return items;
}

} // namespace

AssetStatsPanelState::AssetStatsPanelState(QObject* parent)
    : QObject(parent)
{ }

AssetStatsPanelState::~AssetStatsPanelState()
{
    // Set before the tiles go, so that onScreen() already answers false while they are taken down.
    m_disposed = true;
    clear();
}

QObject* AssetStatsPanelState::tab() const
{
    return m_tab.data();
}

void AssetStatsPanelState::setTab(QObject* tab)
{
    auto* item = qobject_cast<AssetControlTabItem*>(tab);
    if (m_tab == item)
        return;
    m_tab = item;
    // The workspace follows the tab. setWorkspace returns early when the workspace is the same, so
    // the signal below is still needed to announce the new tab.
    setWorkspace(item ? item->workspaceObject() : nullptr);
    emit sourceChanged();
}

QObject* AssetStatsPanelState::workspace() const
{
    return m_workspace.data();
}

void AssetStatsPanelState::setWorkspace(QObject* workspace)
{
    auto* ws = qobject_cast<AssetControlWorkspace*>(workspace);
    if (m_workspace == ws)
        return;
    // Drops every connection from the old workspace to this panel; otherwise its signals would go
    // on driving a panel that shows another one.
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = ws;
    if (ws) {
        // Reloads that fell due while the workspace was inactive were only noted in reloadDue;
        // they are made up for as soon as it is active again.
        connect(ws, &AssetControlWorkspace::lifecycleChanged, this, [this] {
            if (onScreen())
                runDueReloads();
        });
        // The summary is worked out from the workspace's detail and the current time on each read,
        // so a tick has to announce it just as new data or a new selection does.
        for (auto change : {&AssetControlWorkspace::dataChanged, &AssetControlWorkspace::selectionChanged,
                            &AssetControlWorkspace::ticked})
            connect(ws, change, this, &AssetStatsPanelState::summaryChanged);
        connect(ws, &AssetControlWorkspace::prestartsChanged, this, &AssetStatsPanelState::followPrestart);
    }
    followPrestart();
    emit sourceChanged();
    restart();
}

void AssetStatsPanelState::setAssetId(const QString& assetId)
{
    if (m_assetId == assetId)
        return;
    m_assetId = assetId;
    followPrestart();
    emit sourceChanged();
    restart();
}

void AssetStatsPanelState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    // The first showing starts the loading. Later ones keep the tiles and only run the reloads
    // that came due meanwhile; if the asset or client was not there the first time, m_started is
    // still false and the next showing tries again.
    m_shown = shown;
    emit shownChanged();
    if (!m_started)
        restart();
    else if (onScreen())
        runDueReloads();
}

void AssetStatsPanelState::setWidth(double width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    // The width changes continuously during a resize, but the signal goes out only when a
    // threshold is crossed: 1200 to 1300 stays at 4 columns, 1200 to 1100 drops to 3.
    const int before = columns();
    m_width = width;
    if (columns() != before)
        emit columnsChanged();
}

// Thresholds are tested from the widest down and belong to the larger count: 560 gives 2 columns,
// 559 gives 1.
int AssetStatsPanelState::columnsFor(double width)
{
    if (width >= 1500)
        return 6;
    if (width >= 1180)
        return 4;
    if (width >= 880)
        return 3;
    if (width >= 560)
        return 2;
    return 1;
}

QString AssetStatsPanelState::status() const
{
    switch (m_listing) {
    case Listing::failed:
        return QStringLiteral("failed");
    case Listing::done:
        // An answered list without tiles is "empty", which the view can tell from a list that
        // could not be read.
        return m_refs.isEmpty() ? QStringLiteral("empty") : QStringLiteral("tiles");
    case Listing::idle:
    case Listing::loading:
        break;
    }
    // A panel that has not started yet also reads as loading.
    return QStringLiteral("loading");
}

QStringList AssetStatsPanelState::tileKeys() const
{
    QStringList keys;
    for (const AssetStatTileRef& ref : m_refs)
        keys.append(ref.key);
    return keys;
}

QVariantList AssetStatsPanelState::summary() const
{
    // The workspace's detail can belong to another asset than this panel's, for instance while a
    // selection changes; the summary is then empty rather than mixing two assets.
    if (!m_workspace || !m_workspace->detail() || m_workspace->detail()->assetId != m_assetId)
        return {};
    const AssetControlAsset& asset = m_workspace->detail()->item;
    return assetStatsSummaryView(assetStatsSummary(asset, assetStatsReadings(asset), m_prestart, clock().now()));
}

// The pre-start is the workspace's, asked for once per asset and shared with the page's views.
void AssetStatsPanelState::followPrestart()
{
    if (!m_workspace || m_assetId.isEmpty())
        return;
    const AssetStatsPrestart now = m_workspace->latestPrestart(m_assetId);
    // The asset is compared too: two assets can have the same phase and record, and the change
    // must still be announced after a switch.
    if (m_prestartAsset == m_assetId && now.phase == m_prestart.phase && now.record == m_prestart.record)
        return;
    m_prestartAsset = m_assetId;
    m_prestart = now;
    emit summaryChanged();
}

QVariantMap AssetStatsPanelState::tileView(const QString& key) const
{
    const TileState* state = find(key);
    return state ? state->view : QVariantMap();
}

QVariantList AssetStatsPanelState::tiles() const
{
    // The order is that of the tile list, not the order in which the states were made.
    QVariantList list;
    for (const AssetStatTileRef& ref : m_refs)
        if (const TileState* state = find(ref.key))
            list.append(state->view);
    return list;
}

void AssetStatsPanelState::setCalls(AssetStatsPanelCalls calls, Clock* clock)
{
    m_calls = std::move(calls);
    if (clock)
        m_clock = clock;
    // The timer came from the clock in use before, so it is dropped and start() makes a new one
    // from the current clock.
    m_refreshTimer.reset();
    restart();
}

QMap<QString, QString> AssetStatsPanelState::optionsOf(const QString& key) const
{
    const TileState* state = find(key);
    return state ? state->options : QMap<QString, QString>();
}

const AssetStatTile* AssetStatsPanelState::tileOf(const QString& key) const
{
    const TileState* state = find(key);
    // Null until a first reply has been parsed. The pointer leads into the tile's state, so it
    // should not be kept across a reload or restart.
    return state && state->tile ? &*state->tile : nullptr;
}

QString AssetStatsPanelState::limitText(const QString& key) const
{
    return m_limits.value(key);
}

bool AssetStatsPanelState::onScreen() const
{
    // A panel without a workspace counts as active, so with handed-in calls it depends only on
    // being shown.
    return m_shown && !m_disposed && (!m_workspace || m_workspace->isActive());
}

Clock& AssetStatsPanelState::clock() const
{
    // The clock handed to setCalls comes first, then the workspace's, and the system's last.
    if (m_clock)
        return *m_clock;
    if (m_workspace && m_workspace->inputs().clock)
        return *m_workspace->inputs().clock;
    return Clock::system();
}

// Starts over for the current asset and client once the panel has been shown.
void AssetStatsPanelState::restart()
{
    if (m_started || m_shown)
        start();
}

void AssetStatsPanelState::start()
{
    // Needs an asset and something to ask: either the handed-in calls or a workspace with a
    // repository. Lacking one, the old tiles are still cleared and the panel goes back to idle.
    const bool ready = !m_assetId.isEmpty() && (m_calls || (m_workspace && m_workspace->repository()));
    clear();
    m_started = ready;
    m_listing = ready ? Listing::loading : Listing::idle;
    emit statusChanged();
    emit tilesChanged();
    if (!ready)
        return;
    // The timer is kept across restarts; starting it again below begins a full interval for the
    // new asset.
    if (!m_refreshTimer) {
        m_refreshTimer.reset(clock().createTimer(nullptr));
        connect(m_refreshTimer.get(), &Timer::timeout, this, &AssetStatsPanelState::refreshQuietly);
    }
    m_refreshTimer->start(refreshInterval);
    startTiles();
}

// Raising the generation makes coroutines still waiting for a reply give up when it comes.
// Destroying the states also destroys their reload timers, so none fires for the old asset.
void AssetStatsPanelState::clear()
{
    ++m_startGeneration;
    m_tiles.clear();
    m_refs.clear();
}

QCoro::Task<> AssetStatsPanelState::startTiles()
{
    // Remembered before the wait. If the asset changes from generation 4 to 5 while the list is
    // read, the reply finds 4 against 5 and is dropped.
    const quint64 generation = m_startGeneration;
    QPointer<AssetStatsPanelState> self(this);
    std::exception_ptr error;
    QString page;
    try {
        if (m_calls) {
            QCoro::Task<QString> reading = m_calls->readTiles(m_assetId);
            page = co_await reading;
        } else {
            QCoro::Task<QString> reading = m_workspace->repository()->readStatsTiles(m_assetId);
            page = co_await reading;
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The panel may have been destroyed during the wait, so self is tested before any member is
    // touched, and the caught error is dealt with only after that.
    if (!self || !mounted() || generation != m_startGeneration)
        co_return;
    if (error) {
        handedOver(error);
        m_listing = Listing::failed;
        emit statusChanged();
        co_return;
    }
    try {
        m_refs = parseAssetStatTiles(page);
    } catch (const HtmlRefused&) {
        m_listing = Listing::failed;
        emit statusChanged();
        co_return;
    }
    m_listing = Listing::done;
    // The states are made before the status is announced, so a view reacting to "tiles" finds a
    // waiting view for each key.
    for (const AssetStatTileRef& ref : std::as_const(m_refs))
        stateOf(ref.key).title = ref.title;
    emit statusChanged();
    // Loops over a copy, because load runs up to its first wait at once and emits signals; a
    // handler that restarts the panel would replace m_refs under the loop.
    const QList<AssetStatTileRef> refs = m_refs;
    for (const AssetStatTileRef& ref : refs)
        load(ref.key, {}, false);
}

// Finds or makes a tile's state. The states are held by unique_ptr, so a reference stays valid
// when the list grows, but not after clear().
AssetStatsPanelState::TileState& AssetStatsPanelState::stateOf(const QString& key)
{
    if (TileState* state = find(key))
        return *state;
    auto state = std::make_unique<TileState>();
    state->key = key;
    // The key stands in as title until the tile list offers one.
    state->title = key;
    for (const AssetStatTileRef& ref : std::as_const(m_refs))
        if (ref.key == key)
            state->title = ref.title;
    rebuild(*state);
    m_tiles.push_back(std::move(state));
    return *m_tiles.back();
}

AssetStatsPanelState::TileState* AssetStatsPanelState::find(const QString& key)
{
    for (const auto& state : m_tiles)
        if (state->key == key)
            return state.get();
    return nullptr;
}

const AssetStatsPanelState::TileState* AssetStatsPanelState::find(const QString& key) const
{
    for (const auto& state : m_tiles)
        if (state->key == key)
            return state.get();
    return nullptr;
}

// Loads one tile and supersedes a load of it already under way. A quiet load leaves the shown
// content alone until its reply differs, while a loud one shows the tile as loading and clears its
// message. Key and options are taken by value because the coroutine outlives the call.
QCoro::Task<> AssetStatsPanelState::load(QString key, QMap<QString, QString> options, bool quiet)
{
    const quint64 generation = m_startGeneration;
    TileState& state = stateOf(key);
    // This load takes the place of a pending timed reload, whether still counting or already noted
    // as due.
    if (state.reloadTimer)
        state.reloadTimer->stop();
    state.reloadDue.reset();
    state.options = assetStatsOptions(options);
    // The request below still carries "refresh", but the stored options do not, so later quiet
    // refreshes and retries do not repeat it.
    state.options.remove(QStringLiteral("refresh"));
    // One counter serves all tiles. If loads 7 and 8 run for the same tile and 7 answers last,
    // latestLoad is 8 and the reply to 7 is ignored.
    const quint64 serial = ++m_loads;
    state.latestLoad = serial;
    if (!quiet && mounted()) {
        state.loading = true;
        state.failed = false;
        state.message.reset();
        rebuild(state);
        publish(state);
    }
    QPointer<AssetStatsPanelState> self(this);
    std::exception_ptr error;
    QString html;
    try {
        if (m_calls) {
            QCoro::Task<QString> reading = m_calls->readTile(m_assetId, key, options);
            html = co_await reading;
        } else if (m_workspace && m_workspace->repository()) {
            QCoro::Task<QString> reading = m_workspace->repository()->readStatsTile(m_assetId, key, options);
            html = co_await reading;
        } else {
            co_return;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !mounted() || generation != m_startGeneration)
        co_return;
    // Looked up again by key, since the reference taken before the wait may no longer be valid.
    TileState* current = find(key);
    // An earlier-started load that answers late would put back what a newer one replaced.
    if (!current || current->latestLoad != serial)
        co_return;
    if (error) {
        // An error the workspace takes as a session matter is not shown as a failure of this tile.
        if (handedOver(error))
            co_return;
        current->loading = false;
        // A tile that has content keeps it, because rebuild puts content before failure; only a
        // tile never read shows as failed.
        current->failed = true;
        rebuild(*current);
        publish(*current);
        co_return;
    }
    // Compares the hash of the whole reply, which saves keeping the HTML and lets a quiet refresh
    // with the same answer skip the parsing.
    const size_t hash = qHash(html);
    const bool unchanged = current->tile && current->replyHash == hash;
    if (!unchanged) {
        AssetStatTile tile;
        try {
            tile = parseAssetStatTile(html);
        } catch (const HtmlRefused&) {
            current->loading = false;
            current->failed = true;
            rebuild(*current);
            publish(*current);
            co_return;
        }
        ++m_tileParses;
        if (const StatSpeedLimit* limit = tile.speedLimit()) {
            // The text counts as untouched while it equals the limit of the previous tile. With 80
            // before and 90 in the reply, a field still at 80 becomes 90, but a typed 95 stays; a
            // loud load always takes the reply's value.
            const StatSpeedLimit* before = current->tile ? current->tile->speedLimit() : nullptr;
            // A limit being typed survives a quiet refresh.
            if (!quiet || m_limits.value(key) == (before ? before->value : QString()))
                m_limits.insert(key, limit->value);
        }
        // limit points into tile, so its value has to be read before this move.
        current->tile = std::move(tile);
        current->replyHash = hash;
    } else if (!quiet) {
        // The same reply to a loud load still puts the tile's own limit back over whatever was
        // typed.
        if (const StatSpeedLimit* limit = current->tile->speedLimit())
            m_limits.insert(key, limit->value);
    }
    // Noted before the flags are reset: a tile that was loading or failed must be redrawn even
    // when its reply is the same as before.
    const bool wasBusy = current->loading || current->failed;
    current->loading = false;
    current->failed = false;
    if (current->tile->reload) {
        // One single-shot timer per tile, started again after each reply that asks for a reload; a
        // reply that no longer asks ends the cycle.
        if (!current->reloadTimer) {
            current->reloadTimer.reset(clock().createTimer(nullptr));
            current->reloadTimer->setSingleShot(true);
            connect(current->reloadTimer.get(), &Timer::timeout, this, [this, key] {
                // The state and its reload options are read when the timer fires, as a newer reply
                // may have changed them since it was started.
                TileState* due = find(key);
                if (!due || !due->tile || !due->tile->reload)
                    return;
                if (onScreen())
                    load(key, *due->tile->reload, true);
                else
                    due->reloadDue = *due->tile->reload;
            });
        }
        current->reloadTimer->start(reloadDelay);
    }
    // A reply like the last one is neither parsed nor laid out again.
    if (unchanged && !wasBusy)
        co_return;
    rebuild(*current);
    publish(*current);
}

void AssetStatsPanelState::runDueReloads()
{
    // Gathered first, because load clears reloadDue and emits signals while it runs, which could
    // change the list being walked.
    QList<std::pair<QString, QMap<QString, QString>>> due;
    for (const auto& state : m_tiles)
        if (state->reloadDue)
            due.append({state->key, *state->reloadDue});
    for (const auto& [key, options] : due)
        load(key, options, true);
}

void AssetStatsPanelState::refreshQuietly()
{
    if (!onScreen())
        return;
    QList<std::pair<QString, QMap<QString, QString>>> due;
    // Leaves out tiles that are loading, sending a report, not yet read, or reloading on their own
    // timer.
    for (const auto& state : m_tiles)
        if (!state->loading && !state->sending && state->tile && !state->tile->reload)
            due.append({state->key, state->options});
    for (const auto& [key, options] : due)
        load(key, options, true);
}

void AssetStatsPanelState::refresh()
{
    QList<std::pair<QString, QMap<QString, QString>>> all;
    for (const auto& state : m_tiles) {
        QMap<QString, QString> options = state->options;
        // Added to a copy of the options; load sends it along and removes it from what the tile
        // keeps.
        options.insert(QStringLiteral("refresh"), QStringLiteral("1"));
        all.append({state->key, options});
    }
    for (const auto& [key, options] : all)
        load(key, options, false);
}

void AssetStatsPanelState::retryTile(const QString& key)
{
    if (const TileState* state = find(key))
        load(key, state->options, false);
}

// Switches the time window and keeps a well-formed typed limit. With a limit of 100 from a rule, a
// typed 100 sends limit=100 and limit_source=rule, while a typed 90 sends limit=90 alone, since it
// is no longer the rule's.
void AssetStatsPanelState::chooseWindow(const QString& key, const QString& window)
{
    const TileState* state = find(key);
    if (!state)
        return;
    QMap<QString, QString> options{{QStringLiteral("window"), window}};
    if (const StatSpeedLimit* limit = state->tile ? state->tile->speedLimit() : nullptr) {
        const QString typed = m_limits.value(key).trimmed();
        if (limitForm().match(typed).hasMatch())
            options.insert(QStringLiteral("limit"), typed);
        if (limit->fromRule && typed == limit->value)
            options.insert(QStringLiteral("limit_source"), QStringLiteral("rule"));
    }
    load(key, options, false);
}

void AssetStatsPanelState::setLimitText(const QString& key, const QString& text)
{
    // Only stored, without a rebuild, so typing does not make the tile be drawn again at each key.
    m_limits.insert(key, text);
}

void AssetStatsPanelState::applyLimit(const QString& key)
{
    TileState* state = find(key);
    if (!state)
        return;
    // At most nine digits always fit an int. Text that does not match becomes 0 and is turned down
    // by the range check below, as 301 is.
    static const QRegularExpression digits = validation::wholeStringPattern(QStringLiteral("[0-9]{1,9}"));
    const QString typed = m_limits.value(key).trimmed();
    const int limit = digits.match(typed).hasMatch() ? typed.toInt() : 0;
    if (limit < 1 || limit > 300) {
        state->message = badLimit;
        rebuild(*state);
        publish(*state);
        return;
    }
    QMap<QString, QString> options;
    // The window in use is sent along, so that applying a limit does not lose it.
    if (const StatWindowSelect* window = state->tile ? state->tile->window() : nullptr)
        options.insert(QStringLiteral("window"), window->selected);
    // Sends the number rather than the text, so "080" goes out as 80.
    options.insert(QStringLiteral("limit"), QString::number(limit));
    load(key, options, false);
}

void AssetStatsPanelState::email(const QString& key, int index)
{
    const TileState* state = find(key);
    // A report already being sent blocks a second one for the same tile.
    if (!state || state->sending || !state->tile)
        return;
    const QList<const StatFootItem*> items = footItemsOf(*state->tile);
    if (index < 0 || index >= items.size())
        return;
    // An index that names another kind of foot item does nothing. The form is copied into the
    // coroutine, so a reload may replace the tile while the report is being sent.
    if (const auto* form = std::get_if<AssetStatEmail>(items.at(index)))
        sendEmail(key, *form);
}

QCoro::Task<> AssetStatsPanelState::sendEmail(QString key, AssetStatEmail form)
{
    const quint64 generation = m_startGeneration;
    {
        // The block ends the reference before the wait, after which the state is looked up again
        // by key.
        TileState& state = stateOf(key);
        state.sending = true;
        state.message.reset();
        rebuild(state);
        publish(state);
    }
    QPointer<AssetStatsPanelState> self(this);
    std::exception_ptr error;
    QString reply;
    try {
        if (m_calls) {
            QCoro::Task<QString> sending = m_calls->email(m_assetId, form);
            reply = co_await sending;
        } else if (m_workspace && m_workspace->repository()) {
            QCoro::Task<QString> sending = m_workspace->repository()->emailStatsReport(m_assetId, form);
            reply = co_await sending;
        } else {
            // Having no client takes the same path as a failed request, so the tile stops showing
            // as sending and gets the failure message.
            throw std::runtime_error("no client");
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !mounted() || generation != m_startGeneration)
        co_return;
    QString message;
    if (error) {
        if (handedOver(error))
            co_return;
        message = reportFailed;
    } else {
        QStringList chips;
        try {
            // The reply is wrapped as a tile foot so that the tile parser can read its chips,
            // whose texts become the message.
            const AssetStatTile read =
                parseAssetStatTile(QStringLiteral("<div class=\"ac2-tile-foot\">") + reply + QStringLiteral("</div>"));
            for (const StatFootItem* item : footItemsOf(read))
                if (const auto* chip = std::get_if<StatChip>(item))
                    chips.append(chip->text);
        } catch (const HtmlRefused&) {
        }
        // The request itself went through by now, so a reply that is refused or has no chips still
        // counts as queued.
        message = chips.isEmpty() ? reportQueued : chips.join(u' ');
    }
    TileState* state = find(key);
    if (!state)
        co_return;
    state->sending = false;
    state->message = message;
    rebuild(*state);
    publish(*state);
}

void AssetStatsPanelState::openLink(const QString& href)
{
    // Only what assetStatLink returns is passed on, never the raw href; without a result nothing
    // happens.
    const std::optional<QString> link = assetStatLink(href);
    if (!link)
        return;
    // Emitted whether or not a tab can open the page.
    emit webRequested(*link);
    if (m_tab && m_tab->openPlatformPage())
        openWeb(m_tab->openPlatformPage(), *link);
}

// The opener is held by value so that it lives in this coroutine until the page has opened, even
// if the tab is replaced meanwhile.
QCoro::Task<> AssetStatsPanelState::openWeb(std::function<QCoro::Task<>(QString)> opener, QString path)
{
    QPointer<AssetStatsPanelState> self(this);
    try {
        QCoro::Task<> opening = opener(path);
        co_await opening;
    } catch (...) {
        if (self && m_tab)
            m_tab->showMessage(QStringLiteral("Could not open the web page. Try again."));
    }
}

bool AssetStatsPanelState::handedOver(const std::exception_ptr& error)
{
    // Without a workspace the answer is false, and callers show the error themselves.
    return m_workspace && m_workspace->sessionError(error);
}

// Works out the tile's stored view afresh from its state. It has to run after each change and
// before publish, or the view reads the old map.
void AssetStatsPanelState::rebuild(TileState& state)
{
    QVariantMap view{{"key", state.key},
                     {"title", state.title},
                     {"icon", iconOf(state.key)},
                     {"sending", state.sending},
                     {"message", state.message.value_or(QString())},
                     {"limitText", m_limits.value(state.key)}};
    QString phase = QStringLiteral("waiting");
    // Content comes before failure, so a failed refresh leaves the last good tile standing.
    if (state.tile)
        phase = QStringLiteral("content");
    else if (state.failed)
        phase = QStringLiteral("failed");
    view.insert(QStringLiteral("phase"), phase);
    // Busy means loading over existing content; a first load shows as "waiting" instead.
    view.insert(QStringLiteral("busy"), state.loading && state.tile.has_value());
    QVariantList blocks;
    int trailingFeet = -1;
    if (state.tile) {
        int footIndex = 0;
        for (const StatBlock& block : state.tile->blocks)
            blocks.append(blockView(block, footIndex));
        // Finds where the run of feet at the end begins. For kpis, table, foot, foot it goes from
        // 4 back to 2, and trailingFeet is 2; it stays -1 when the last block is no foot or when
        // all blocks are feet.
        qsizetype first = state.tile->blocks.size();
        while (first > 0 && std::holds_alternative<StatFoot>(state.tile->blocks.at(first - 1)))
            --first;
        if (first > 0 && first < state.tile->blocks.size())
            trailingFeet = int(first);
    }
    view.insert(QStringLiteral("blocks"), blocks);
    view.insert(QStringLiteral("trailingFeet"), trailingFeet);
    state.view = std::move(view);
}

void AssetStatsPanelState::publish(const TileState& state)
{
    // The first signal names the tile for a view that follows one key, the second serves those
    // that read the whole list.
    emit tileChanged(state.key);
    emit tilesChanged();
}

} // namespace vantorel
