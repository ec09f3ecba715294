/*
 * Turns the fleet panel's assets, filters and statistics into the ready-made lists and texts that
 * the Status tab binds to. Every change of the panel runs a full rebuild, which recounts the
 * statuses, operators and tiles and then emits one signal; a blink only repaints the flashing
 * dots. Taps go the other way: they change the panel's or screen's state, or open a bucket as a
 * filter on the panel. The set of visible asset ids, refilled by each rebuild, ties the two
 * directions together, because the cards are drawn from it and the taps are checked against it.
 */
#include "live_map/fleet_panel/fleet_stats_panel_state.h"

#include "core/clock.h"
#include "live_map/canvas/map_markers.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet/map_fleet_page_storage.h"
#include "live_map/fleet/map_fleet_stats_panel.h"
#include "live_map/fleet/map_fleet_stats_view.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/tools/native_map_tools.h"

#include <QDateTime>

namespace vantorel {

namespace {

// Treats a missing key, a JSON null and a parent that is no object alike, as nullptr, so lookups
// can be chained without checks between them. The pointer points into `object` and is valid only
// as long as that is.
const Json* member(const Json* object, const char* key)
{
    if (!object || !object->is_object())
        return nullptr;
    const auto it = object->find(key);
    return it == object->end() || it->is_null() ? nullptr : &*it;
}

// The lower-cased name becomes part of the storage key under which the open state is kept, so
// renaming a group loses what was stored for it.
QString groupKey(const QString& name)
{
    return QStringLiteral("fleet-status-group-") + name.toLower();
}

} // namespace

// The card holds either a message or content. An error comes first, then loading or unavailable
// when there is no tile, then the tile's own no-data sentence; with any of these the card is
// returned before rows, notes or chips are added.
QVariantMap mapFleetTileCard(const QString& key, const QString& title, const Json* tile, const QString& error,
                             bool statsLoading, const QString& resolvingBucket, const QSet<QString>& visibleIds)
{
    QVariantMap card{{QStringLiteral("key"), key},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("icon"), mapFleetTileIcon(key)}};
    const Json* context = member(tile, "context");
    // Stands in for a missing or malformed context, so the helpers below can take a reference in
    // every case.
    static const Json emptyContext = Json::object();
    const Json& ctx = context && context->is_object() ? *context : emptyContext;
    QString message = error;
    if (message.isEmpty() && !tile)
        message = statsLoading ? QStringLiteral("Loading statistics…")
                               : QStringLiteral("Statistics unavailable. Refresh to try again.");
    if (message.isEmpty())
        message = mapFleetTileNoData(key, ctx);
    card.insert(QStringLiteral("message"), message);
    if (!message.isEmpty())
        return card;

    // The big figure is left out when the weekly hours are missing, and yesterday's line then goes
    // with it.
    if (key == u"engine_hours" && member(&ctx, "week_hours")) {
        card.insert(QStringLiteral("big"), mapFleetStatDisplay(member(&ctx, "week_hours")) + QStringLiteral(" h"));
        card.insert(QStringLiteral("bigLine"), QStringLiteral("engine hours run, last 7 days"));
        if (member(&ctx, "yesterday_hours"))
            card.insert(QStringLiteral("yesterday"),
                        mapFleetStatDisplay(member(&ctx, "yesterday_hours")) + QStringLiteral(" h yesterday"));
    }
    QVariantList rows;
    const Json* buckets = member(tile, "buckets");
    for (const Json* json : mapFleetMapList(buckets)) {
        const MapFleetBucket bucket = MapFleetBucket::fromJson(*json, visibleIds);
        // The running bucket is named as tile and metric joined by a colon, for example
        // "low_fuel:low_fuel_asset", so equal metrics in two tiles are not confused.
        const bool resolving = resolvingBucket == key + u':' + bucket.metric();
        rows.append(QVariantMap{
            {QStringLiteral("metric"), bucket.metric()},
            {QStringLiteral("label"), mapFleetBucketLabel(key, bucket.metric(), bucket.label())},
            {QStringLiteral("count"), int(bucket.count())},
            {QStringLiteral("colour"), mapFleetBucketColour(bucket.metric())},
            {QStringLiteral("enabled"), bucket.count() > 0 && resolvingBucket.isEmpty()},
            {QStringLiteral("resolving"), resolving},
        });
    }
    card.insert(QStringLiteral("rows"), rows);
    card.insert(QStringLiteral("notes"), mapFleetTileNotes(key, ctx, !rows.isEmpty()));
    if (key == u"low_fuel") {
        QVariantList chips;
        for (const Json* entry : mapFleetMapList(member(&ctx, "assets"))) {
            // At most three chips are made, taken in the order the assets arrive.
            if (chips.size() == 3)
                break;
            const Json* labelValue = member(entry, "label");
            const QString label = labelValue ? asset_values::text(labelValue) : QStringLiteral("Asset");
            const Json* id = member(entry, "id");
            const QString idText = id ? asset_values::text(id) : QString();
            const Json* critical = member(entry, "critical");
            chips.append(QVariantMap{
                {QStringLiteral("id"), idText},
                {QStringLiteral("label"), labelValue ? label : QStringLiteral("Low fuel asset")},
                {QStringLiteral("text"), label + u' ' + mapFleetStatDisplay(member(entry, "level_pct")) + u'%'},
                {QStringLiteral("critical"), critical && critical->is_boolean() && critical->get<bool>()},
                {QStringLiteral("enabled"), !idText.isEmpty() && visibleIds.contains(idText)},
            });
        }
        card.insert(QStringLiteral("chips"), chips);
    }
    return card;
}

FleetStatsPanelState::FleetStatsPanelState(QObject* parent)
    : QObject(parent)
{ }

FleetStatsPanelState::~FleetStatsPanelState() = default;

QObject* FleetStatsPanelState::panelObject() const
{
    return m_panel;
}

void FleetStatsPanelState::setPanelObject(QObject* panel)
{
    setPanel(qobject_cast<FleetPanelState*>(panel));
}

// Setting the same panel again does nothing, so no connection is made twice.
void FleetStatsPanelState::setPanel(FleetPanelState* panel)
{
    if (panel == m_panel)
        return;
    // The old panel's connections go first, or its changes would go on triggering rebuilds here.
    // Disconnecting an empty connection on the first call does no harm.
    disconnect(m_connection);
    disconnect(m_blinkConnection);
    m_panel = panel;
    if (panel) {
        m_connection = connect(panel, &FleetPanelState::changed, this, &FleetStatsPanelState::rebuild);
        m_blinkConnection = connect(panel, &FleetPanelState::blinkPhaseChanged, this, &FleetStatsPanelState::recolour);
    }
    // The contents are rebuilt before the panel change is announced, so handlers of panelChanged()
    // already read the new panel's values.
    rebuild();
    emit panelChanged();
}

// Edits the rows of the last rebuild in place and leaves the counts and the revision as they are.
void FleetStatsPanelState::recolour()
{
    LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr;
    if (!screen)
        return;
    bool flashing = false;
    for (QVariant& group : m_groups) {
        QVariantMap map = group.toMap();
        QVariantList rows = map.value(QStringLiteral("rows")).toList();
        for (QVariant& row : rows) {
            QVariantMap fields = row.toMap();
            const QString key = LiveMapStatus::fromCode(fields.value(QStringLiteral("code")).toString()).colourKey();
            if (!isFlashingKey(key))
                continue;
            flashing = true;
            fields.insert(QStringLiteral("colour"), markerColour(key, screen->blinkOn()));
            // toMap() and toList() return copies, so each changed level has to be written back:
            // fields into the row, rows into the map, the map into the group.
            row = fields;
        }
        map.insert(QStringLiteral("rows"), rows);
        group = map;
    }
    // With no flashing status in the rows, a blink sends no signal and the views do no work.
    if (flashing)
        emit changed();
}

MapFleetPageStorage* FleetStatsPanelState::storage() const
{
    return m_panel && m_panel->screen() ? &m_panel->screen()->fleetPageStorage() : nullptr;
}

bool FleetStatsPanelState::loading() const
{
    return m_panel && m_panel->screen() && m_panel->screen()->mapTools().contextLoading();
}

// A stored choice wins. Without one, a status group is open when its subtitle is set, that is when
// at least one of its statuses is selected, and any other section is closed.
bool FleetStatsPanelState::isExpanded(const QString& key) const
{
    if (MapFleetPageStorage* pages = storage()) {
        const QVariant stored = pages->read(key + QStringLiteral("-expanded"));
        // An unset key doesn't hold a bool, which tells "never chosen" from a stored false.
        if (stored.typeId() == QMetaType::Bool)
            return stored.toBool();
    }
    for (const QVariant& group : m_groups) {
        const QVariantMap map = group.toMap();
        if (map.value("key").toString() == key)
            return !map.value("subtitle").toString().isEmpty();
    }
    return false;
}

// The rebuild refreshes the groups' "expanded" values and moves the revision, which makes views
// ask isExpanded() again. Without a screen there is no storage and the call does nothing.
void FleetStatsPanelState::setExpanded(const QString& key, bool expanded)
{
    if (MapFleetPageStorage* pages = storage()) {
        pages->write(key + QStringLiteral("-expanded"), expanded);
        rebuild();
    }
}

void FleetStatsPanelState::toggleStatus(const QString& code)
{
    if (!m_panel || !m_panel->screen())
        return;
    QSet<QString> codes = m_panel->screen()->filters().statusFilter;
    // remove() returns false when the code wasn't in the set, and then it is added: with A and B
    // selected, tapping B leaves A, and tapping C gives A, B and C.
    if (!codes.remove(code))
        codes.insert(code);
    m_panel->setStatusCodes(codes);
}

void FleetStatsPanelState::resetFilters()
{
    if (m_panel)
        m_panel->resetFilters();
}

// An empty set of assets is ignored, so a tap can't filter the map down to nothing.
void FleetStatsPanelState::openOperators(const QString& which)
{
    if (which == u"today" && !m_assetIdsToday.isEmpty())
        openLocalBucket(QStringLiteral("Operators today"), QStringLiteral("operators_today"), m_assetIdsToday);
    else if (which == u"all" && !m_assetIdsAll.isEmpty())
        openLocalBucket(QStringLiteral("Operators (last pre-start)"), QStringLiteral("operators_all"), m_assetIdsAll);
}

// The ids are already known here, so the bucket is built locally and opened at once, without the
// resolving step of openStatBucket().
void FleetStatsPanelState::openLocalBucket(const QString& label, const QString& metric, const QSet<QString>& ids)
{
    Json json{{"label", label.toStdString()}, {"metric", metric.toStdString()}, {"ids", Json::array()}};
    for (const QString& id : ids)
        json["ids"].push_back(id.toStdString());
    const MapFleetBucket bucket = MapFleetBucket::fromJson(json, m_visibleIds);
    const QStringList bucketIds = bucket.ids();
    m_panel->openBucketFilter(bucket.label(), QSet<QString>(bucketIds.begin(), bucketIds.end()));
}

// Looks the bucket up again in the loaded tile by its metric, since a row carries only that. A tap
// is dropped while another bucket resolves or when the tile is no longer loaded.
void FleetStatsPanelState::openBucket(const QString& tileKey, const QString& metric)
{
    LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr;
    if (!screen || !screen->mapTools().resolvingBucket().isEmpty())
        return;
    const auto tile = screen->mapTools().tiles().constFind(tileKey);
    if (tile == screen->mapTools().tiles().cend())
        return;
    for (const Json* json : mapFleetMapList(member(&tile->json(), "buckets"))) {
        // The tile's key is added to a copy, because the loaded tile is const and its buckets are
        // read without relying on them to name their tile.
        Json read = *json;
        read["tile"] = tileKey.toStdString();
        const MapFleetBucket bucket = MapFleetBucket::fromJson(read, m_visibleIds);
        if (bucket.metric() == metric) {
            // The row of an empty bucket cannot be tapped.
            if (bucket.count() > 0)
                openStatBucket(bucket);
            return;
        }
    }
}

void FleetStatsPanelState::openFuelAsset(const QString& assetId, const QString& label)
{
    if (!m_panel || !m_visibleIds.contains(assetId))
        return;
    const Json json{{"label", label.toStdString()},
                    {"tile", "low_fuel"},
                    {"metric", "low_fuel_asset"},
                    {"ids", Json::array({assetId.toStdString()})}};
    openStatBucket(MapFleetBucket::fromJson(json, m_visibleIds));
}

// The bucket is taken by value because the callers' own objects are gone by the time the coroutine
// resumes.
QCoro::Task<> FleetStatsPanelState::openStatBucket(MapFleetBucket bucket)
{
    // After the co_await only these guarded locals are used, never a member, so this object may be
    // destroyed in the meantime.
    QPointer<FleetPanelState> panel = m_panel;
    QPointer<LiveMapScreenState> screen = panel ? panel->screen() : nullptr;
    if (!screen)
        co_return;
    // Remembered before the wait, so that a result for one client is not applied after a switch to
    // another.
    const std::optional<QString> client = screen->data().selectedClientId();
    // A lambda because the scope is read twice: once for the request and again when the answer
    // arrives.
    const auto inScopeIds = [&] {
        QStringList ids;
        for (const LiveMapAsset& asset : panel->inTreeScope(screen->filteredCandidates()))
            ids.append(asset.assetId());
        return ids;
    };
    auto resolving = screen->mapTools().resolveBucket(std::move(bucket), inScopeIds());
    const std::optional<MapFleetBucket> resolved = co_await resolving;
    if (!panel || !screen || panel->screen() != screen || !screen->active() || !resolved
        || screen->data().selectedClientId() != client)
        co_return;
    // Assets that left the scope while the bucket resolved are not shown.
    const QStringList now = inScopeIds();
    const QSet<QString> inScope(now.begin(), now.end());
    QSet<QString> ids;
    // If the bucket resolves to A, B and C but B has been filtered out meanwhile, only A and C are
    // opened.
    for (const QString& id : resolved->ids())
        if (inScope.contains(id))
            ids.insert(id);
    panel->openBucketFilter(resolved->label(), ids);
}

void FleetStatsPanelState::refresh()
{
    // A request while the statistics are loading is ignored, so repeated taps don't pile up.
    if (m_panel && m_panel->screen() && !loading())
        emit m_panel->screen()->statsRefreshRequested(true);
}

// Order matters here: the visible ids are filled before the tile cards use them, and the groups
// are complete before isExpanded() searches them.
void FleetStatsPanelState::rebuild()
{
    ++m_revision;
    m_groups.clear();
    m_tiles.clear();
    m_visibleIds.clear();
    LiveMapScreenState* screen = m_panel ? m_panel->screen() : nullptr;
    if (!screen) {
        emit changed();
        return;
    }
    // Read once, so the status counts and the operators' day refer to the same moment.
    const qint64 nowMs = screen->clock().nowMs();
    // Statuses are counted over the status scope, while the operators, tiles and visible ids come
    // from the filtered list.
    const QList<LiveMapAsset> scope = m_panel->statusScope();
    const QList<LiveMapAsset> shown = m_panel->inTreeScope(screen->filteredCandidates());
    for (const LiveMapAsset& asset : shown)
        m_visibleIds.insert(asset.assetId());
    const QSet<QString>& selected = screen->filters().statusFilter;
    m_summaryText = QStringLiteral("%1 of %2 assets").arg(shown.size()).arg(scope.size());
    // The search is not the reset's to drop.
    m_resetEnabled = m_panel->hasLocalFilters();

    const MapFleetSummary summary(scope, nowMs);
    // The unknown status also stays listed at a count of zero while it is selected, otherwise its
    // filter could not be tapped off.
    const bool showUnknown =
        summary.count(LiveMapStatus::unknown) > 0 || selected.contains(LiveMapStatus(LiveMapStatus::unknown).code());
    for (const MapFleetStatusGroup& group : mapFleetStatusGroups(showUnknown)) {
        QVariantList rows;
        int chosen = 0;
        for (const LiveMapStatus status : group.statuses) {
            const bool on = selected.contains(status.code());
            chosen += on ? 1 : 0;
            rows.append(QVariantMap{{QStringLiteral("code"), status.code()},
                                    {QStringLiteral("label"), status.label()},
                                    {QStringLiteral("count"), int(summary.count(status))},
                                    {QStringLiteral("selected"), on},
                                    {QStringLiteral("colour"), markerColour(status.colourKey(), screen->blinkOn())}});
        }
        m_groups.append(QVariantMap{
            {QStringLiteral("name"), group.name},
            {QStringLiteral("key"), groupKey(group.name)},
            {QStringLiteral("expandable"), group.expandable},
            {QStringLiteral("subtitle"), chosen > 0 ? QStringLiteral("%1 selected").arg(chosen) : QString()},
            {QStringLiteral("rows"), rows},
        });
    }
    // A second pass, because isExpanded() falls back to the subtitles in m_groups, which the first
    // loop has only just finished. Groups that can't be folded are always expanded.
    for (QVariant& group : m_groups) {
        QVariantMap map = group.toMap();
        map.insert(QStringLiteral("expanded"),
                   !map.value("expandable").toBool() || isExpanded(map.value("key").toString()));
        group = map;
    }

    m_showInsights = !screen->allClientFavourites() && !screen->assetSelectionActive();
    // "Today" is the local calendar day: at 23:30 UTC on a Monday, a machine at UTC+10 already
    // counts Tuesday's operators.
    const MapOperatorSummary operators =
        MapOperatorSummary::of(shown, QDateTime::fromMSecsSinceEpoch(nowMs).toLocalTime().date());
    m_operatorsToday = operators.operatorsToday;
    m_operatorsAll = operators.operators;
    m_assetIdsToday = operators.assetIdsToday;
    m_assetIdsAll = operators.assetIds;

    const NativeMapTools& tools = screen->mapTools();
    m_insightsMessage.clear();
    // While the context is still loading the message stays empty, even with no assets shown; the
    // no-match sentence waits until the context is there.
    if (!tools.context() && !tools.contextLoading())
        m_insightsMessage = tools.errorText().isEmpty()
            ? QStringLiteral("Fleet statistics are unavailable. Refresh to try again.")
            : tools.errorText();
    else if (shown.isEmpty() && tools.context())
        m_insightsMessage = QStringLiteral("No assets match the current filters.");
    // With no assets shown there are no cards at all. Otherwise each descriptor gets one, and a
    // tile that hasn't loaded is passed as nullptr, which the card turns into its error, loading
    // or unavailable text.
    if (!shown.isEmpty()) {
        for (const Json& descriptor : tools.tileDescriptors()) {
            const Json* key = member(&descriptor, "key");
            const Json* title = member(&descriptor, "title");
            const QString tileKey = key ? asset_values::text(key) : QString();
            const auto loaded = tools.tiles().constFind(tileKey);
            m_tiles.append(mapFleetTileCard(tileKey, title ? asset_values::text(title) : QString(),
                                            loaded == tools.tiles().cend() ? nullptr : &loaded->json(),
                                            tools.tileErrors().value(tileKey), tools.statsLoading(),
                                            tools.resolvingBucket(), m_visibleIds));
        }
    }
    emit changed();
}

} // namespace vantorel
