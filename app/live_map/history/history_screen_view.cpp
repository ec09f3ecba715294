/*
 * Works out the sizes and labels of the history screen, draws its route on a map, and ties its
 * data list and pre-start answers to it. The layout methods are pure reads over stored body size,
 * panel name, text scale and flags, and build on one another. The map link rewires its signals
 * whenever the screen, map or replay is replaced; from then on a change runs draw(), which
 * compares with what was last drawn before it touches the map. Taps travel the other way, from the
 * map through inspect() to the replay. The data list's width is held by the screen and copied to
 * the list.
 */
#include "live_map/history/history_screen_view.h"

#include "desktop/native_tab_scopes.h"
#include "desktop/workspace_format_exception.h"
#include "live_map/canvas/map_view.h"
#include "live_map/history/asset_history_layout.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history_data/history_route_geometry.h"
#include "prestart_screens/answers/native_prestart_workspace.h"

#include <algorithm>

namespace vantorel {

namespace {

// A name that matches no panel counts as the gauges, so the layout methods need no case for an
// unknown panel.
HistoryPanelType panelOf(const QString& name)
{
    return historyPanelFromName(name).value_or(HistoryPanelType::Gauges);
}

} // namespace

HistoryScreenLayout::HistoryScreenLayout(QObject* parent)
    : QObject(parent)
{ }

bool HistoryScreenLayout::wide() const
{
    return history_layout::wideWorkspace(m_bodyWidth);
}

bool HistoryScreenLayout::rail() const
{
    // A narrow workspace has no rail whatever the second test says, so split() and
    // inspectorWidth() take nothing off for it there.
    return wide() && history_layout::railShown(m_bodyWidth);
}

double HistoryScreenLayout::railWidth() const
{
    return history_layout::railPixels;
}

double HistoryScreenLayout::inspectorWidth() const
{
    return history_layout::inspectorWidth(panelOf(m_panel), m_bodyWidth, rail());
}

bool HistoryScreenLayout::roomy() const
{
    return history_layout::roomy(m_bodyHeight, m_canPlay, m_textScale);
}

bool HistoryScreenLayout::narrowScrolls() const
{
    // An expanded graph or a full-width data list rules scrolling out before the height is looked
    // at; otherwise the narrow page scrolls when the body is not roomy.
    return !wide() && !m_graphExpanded && !dataListFullWidth() && !roomy();
}

bool HistoryScreenLayout::toolbarOneRow() const
{
    return history_layout::toolbarOneRow(m_bodyWidth, m_textScale);
}

QString HistoryScreenLayout::titleLabel() const
{
    return history_layout::title(m_graphExpanded, m_windowWidth, m_assetLabel).label;
}

QString HistoryScreenLayout::titleText() const
{
    return history_layout::title(m_graphExpanded, m_windowWidth, m_assetLabel).text;
}

bool HistoryScreenLayout::dataListFullWidth() const
{
    // The expanded flag counts here only while the data list is the chosen panel. With another
    // panel chosen the flag may stay set without hiding the map.
    return m_dataListExpanded && panelOf(m_panel) == HistoryPanelType::DataList;
}

bool HistoryScreenLayout::mapHidden() const
{
    return m_graphExpanded || dataListFullWidth();
}

bool HistoryScreenLayout::usageDock() const
{
    return !m_graphExpanded && panelOf(m_panel) == HistoryPanelType::UsageGraph;
}

namespace {

double dockScale(double textScale)
{
    // Minimum heights grow with the text but stop at half as much again, and do not shrink for
    // small text. A scale of 0.8 counts as 1 and leaves the map 150 px; a scale of 2 counts as 1.5
    // and gives it 225 px.
    return std::clamp(textScale, 1.0, 1.5);
}

} // namespace

double HistoryScreenLayout::dockMinMapHeight() const
{
    return 150 * dockScale(m_textScale);
}

double HistoryScreenLayout::dockMinGraphHeight() const
{
    // Only the narrow layout with room to spare gives the graph less.
    const bool fixed = !wide() && !narrowScrolls();
    // narrowScrolls() is also false while the graph is expanded, so a narrow layout then takes the
    // smaller figure too. At a text scale of 1.2 the two minimums are 264 and 360 px.
    return (fixed ? 220 : 300) * dockScale(m_textScale);
}

double HistoryScreenLayout::usageWorkspaceMinHeight() const
{
    return 600 * dockScale(m_textScale);
}

bool HistoryScreenLayout::dataListWorkspace() const
{
    return wide() && panelOf(m_panel) == HistoryPanelType::DataList;
}

history_layout::DataListSplit HistoryScreenLayout::split() const
{
    // The rail's pixels come off first, so the list and the map share what is left of the body.
    const double width = m_bodyWidth - (rail() ? history_layout::railPixels : 0);
    return history_layout::dataListSplit(width, m_textScale, m_dataListShare);
}

double HistoryScreenLayout::dataListWidth() const
{
    const history_layout::DataListSplit s = split();
    // At full width the list takes the divider's pixels too, on top of the width it otherwise
    // shares with the map.
    return dataListFullWidth() ? s.available + history_layout::dividerPixels : s.listWidth;
}

double HistoryScreenLayout::dataListMapWidth() const
{
    return split().mapWidth;
}

double HistoryScreenLayout::dataListShown() const
{
    return split().share;
}

bool HistoryScreenLayout::dataListCanIncrease() const
{
    return split().canIncrease();
}

bool HistoryScreenLayout::dataListCanDecrease() const
{
    return split().canDecrease();
}

bool HistoryScreenLayout::replayCompactAsked() const
{
    // Beside the map a low body is enough to ask for the compact toolbar: 699 px asks for it, 700
    // px does not unless the list is expanded. In a narrow layout only the full-width list asks.
    if (dataListWorkspace())
        return m_dataListExpanded || m_bodyHeight < 700;
    return dataListFullWidth();
}

double HistoryScreenLayout::dataListShareForKey(const QString& key) const
{
    // Steps start from the share the split shows, not from the stored one, which the split may
    // have limited. The result is returned and not stored, and an unknown key gives the shown
    // share back unchanged.
    const history_layout::DataListSplit s = split();
    if (key == u"left")
        return s.clamped(s.share - history_layout::dataListStep);
    if (key == u"right")
        return s.clamped(s.share + history_layout::dataListStep);
    if (key == u"home")
        return s.clamped(history_layout::defaultDataListShare);
    return s.share;
}

double HistoryScreenLayout::dataListShareDragged(double dx) const
{
    const history_layout::DataListSplit s = split();
    // Pixels become a share of the width available to both sides: with 1000 px available, a drag
    // of 50 px to the right adds 0.05 before the clamp. With no width there is nothing to divide
    // by and the share stays.
    return s.available > 0 ? s.clamped(s.share + dx / s.available) : s.share;
}

QString HistoryScreenLayout::collapseText() const
{
    // The data list is asked first, so its text wins when both flags are set. The text is empty
    // when neither is.
    if (m_dataListExpanded)
        return QStringLiteral("Return to map and data list");
    if (m_graphExpanded)
        return QStringLiteral("Return to map and history");
    return QString();
}

QString HistoryScreenLayout::panelLabel() const
{
    return historyPanelLabel(panelOf(m_panel));
}

QString HistoryScreenLayout::panelIcon() const
{
    return historyPanelIcon(panelOf(m_panel));
}

QVariantList HistoryScreenLayout::views() const
{
    QVariantList list;
    for (HistoryPanelType panel : historyPanelTypes())
        list.append(QVariantMap{{QStringLiteral("name"), historyPanelName(panel)},
                                {QStringLiteral("label"), historyPanelLabel(panel)},
                                {QStringLiteral("icon"), historyPanelIcon(panel)}});
    return list;
}

HistoryMapLink::HistoryMapLink(QObject* parent)
    : QObject(parent)
{ }

// The tile failure connection runs from the map straight to the screen, with this link at neither
// end, so it would outlive the link if it were not cut here.
HistoryMapLink::~HistoryMapLink()
{
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
}

void HistoryMapLink::setScreen(AssetHistoryScreenState* screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    // Told before the wiring, so listeners know the new link when draw() announces its inputs.
    // While the other end is still unset no draw follows, and this is the only signal.
    emit linksChanged();
    connectBoth();
}

void HistoryMapLink::setMap(MapView* map)
{
    if (m_map == map)
        return;
    m_map = map;
    emit linksChanged();
    connectBoth();
}

QObject* HistoryMapLink::replay() const
{
    return m_replay;
}

void HistoryMapLink::setReplay(QObject* replay)
{
    // An object of another type casts to null, which unlinks the current replay just as passing
    // null does.
    auto* link = qobject_cast<HistoryReplayLink*>(replay);
    if (m_replay == link)
        return;
    m_replay = link;
    emit linksChanged();
    connectBoth();
}

void HistoryMapLink::connectBoth()
{
    // The old connections go first; otherwise a replaced screen or map would still reach this
    // link, and one that stayed would call its slots twice.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    // Forgetting the drawn history makes the next drawLines() see a change, so a new map gets the
    // lines even when the history is the same.
    m_drawnHistory.reset();
    // The screen and the map are both needed, the replay is optional: without one the route and
    // the points are still drawn.
    if (!m_screen || !m_map)
        return;
    m_connections << connect(m_screen, &AssetHistoryScreenState::changed, this, &HistoryMapLink::draw);
    // The lines do not follow the selection; the markers and the record card do.
    m_connections << connect(m_screen, &AssetHistoryScreenState::selectionChanged, this, &HistoryMapLink::inputsChanged);
    if (m_replay)
        m_connections << connect(m_replay, &HistoryReplayLink::changed, this, &HistoryMapLink::draw);
    m_connections << connect(m_screen, &AssetHistoryScreenState::fitRequested, this, &HistoryMapLink::fit);
    m_connections << connect(m_map, &MapView::tileFailed, m_screen, &AssetHistoryScreenState::reportTileFailure);
    m_connections << connect(m_map, &MapView::tapped, this, &HistoryMapLink::inspect);
    // A fit asked for before the map has a size waits for it.
    const auto fitWhenSized = [this] {
        // Width and height arrive one after the other. At 800 by 0 the size is still empty, so
        // fit() leaves itself pending and the height's signal tries again.
        if (m_fitPending)
            fit();
    };
    m_connections << connect(m_map, &QQuickItem::widthChanged, this, fitWhenSized);
    m_connections << connect(m_map, &QQuickItem::heightChanged, this, fitWhenSized);
    draw();
}

namespace {

// Only the speeding view draws its report, and only a ready one the capabilities allow, worked
// out for the limit in effect.
bool speedingShown(const AssetHistoryScreenState& screen, const Json& section)
{
    if (screen.panel() != HistoryPanelType::Speeding || !screen.history() || !screen.panelPermitted()
        || !section.is_object())
        return false;
    // The type is tested before the string is read, because get_ref throws on a value of another
    // type.
    const Json* state = jsonMember(section, "state");
    return state && state->is_string() && state->get_ref<const std::string&>() == "ready"
        && history_speeding::forLimit(section, screen.defaultLimitKmh());
}

} // namespace

// The overlay built last is kept while another panel is open, so coming back to the speeding view
// need not build it again. Callers see none meanwhile; the static empty value gives the returned
// reference something lasting to point to.
const std::optional<HistorySpeedingOverlay>& HistoryMapLink::overlay() const
{
    static const std::optional<HistorySpeedingOverlay> none;
    return m_overlayShown ? m_overlay : none;
}

// True only when the switch is on, the overlay is shown and it has a stretch. With an empty report
// the record points and the record card therefore stay available.
bool HistoryMapLink::onlySpeeding() const
{
    // The screen turns its switch off whenever it leaves the speeding view.
    return m_screen && m_screen->speedingOnly() && overlay() && !overlay()->stretches().isEmpty();
}

HistoryScreenReplay* HistoryMapLink::screenReplay() const
{
    return m_replay ? m_replay->replay() : nullptr;
}

// The focus is held by the replay as a key and looked up here, so it survives an overlay being
// built again. The pointer leads into the current overlay and must not be kept past the next
// draw().
const HistorySpeedingStretch* HistoryMapLink::focusedStretch() const
{
    const HistoryScreenReplay* replay = screenReplay();
    if (!replay || !replay->focusedSpeedingKey() || !overlay())
        return nullptr;
    for (const HistorySpeedingStretch& stretch : overlay()->stretches())
        if (stretch.key == *replay->focusedSpeedingKey())
            return &stretch;
    return nullptr;
}

// Limited to the screen's window. The list is empty until the replay has its refuel index, which
// is worked out after the history is loaded.
QList<HistoryRefuelEvent> HistoryMapLink::visibleRefuels() const
{
    const HistoryScreenReplay* replay = screenReplay();
    const HistoryRefuelIndex* index = replay ? replay->refuelIndex() : nullptr;
    return index && m_screen ? index->inWindow(m_screen->window()) : QList<HistoryRefuelEvent>();
}

QString HistoryMapLink::dateTimeText(HistoryTimeUs time) const
{
    const HistoryScreenReplay* replay = screenReplay();
    return replay ? replay->formatDateTime(time) : QString();
}

std::optional<HistoryRefuelCard> HistoryMapLink::refuelCard() const
{
    const HistoryScreenReplay* replay = screenReplay();
    if (!replay || !replay->selectedRefuel())
        return std::nullopt;
    return historyRefuelCard(replay->selectedRefuel(), visibleRefuels(), onlySpeeding(),
                             [this](HistoryTimeUs time) { return dateTimeText(time); });
}

// Speeding alone, a focused stretch and an open refuel card each take precedence over the record
// card. Without a replay there are no filters, so the record counts as visible.
bool HistoryMapLink::recordCardShown(qsizetype index) const
{
    const HistoryScreenReplay* replay = screenReplay();
    return !onlySpeeding() && !focusedStretch() && !refuelCard() && (!replay || replay->eventVisible(index));
}

void HistoryMapLink::toggleSpeedingOnly()
{
    if (!m_screen || !overlay() || overlay()->stretches().isEmpty())
        return;
    // The replay flips the switch, pauses and fits by itself; going on after it would flip the
    // switch back.
    if (HistoryScreenReplay* replay = screenReplay()) {
        replay->toggleSpeedingOnly(&*overlay());
        return;
    }
    // Without a replay the switch still flips, and the camera fits the stretches itself.
    const bool on = !m_screen->speedingOnly();
    m_screen->setSpeedingOnly(on);
    if (!on || !m_map || m_map->size().isEmpty())
        return;
    QList<GeoPoint> points;
    for (const HistorySpeedingStretch& stretch : overlay()->stretches())
        points.append(stretch.points);
    // The margins are left, top, right and bottom, in that order.
    if (!points.isEmpty())
        m_map->fitPoints(points, QMarginsF(40, 52, 40, 44), 17, false);
}

// The inputs are announced even when drawLines() finds nothing to redraw, since the cards may
// depend on something the lines do not show.
void HistoryMapLink::draw()
{
    drawLines();
    // After the lines, so that whoever follows reads the overlay as drawn.
    emit inputsChanged();
}

// Brings the overlay, the runs and the record points up to date in that order, each from what
// changed, and hands the map a new list only when one of them differs from the last drawing.
void HistoryMapLink::drawLines()
{
    if (!m_screen || !m_map)
        return;
    const std::optional<AssetHistory>& history = m_screen->history();
    // Nothing to draw and nothing to clear. When a history has just gone, the drawn one is still
    // set, so the method goes on once and hands the map an empty list.
    if (!history && !m_drawnHistory && m_lineCount == 0)
        return;
    const Json& analysis = m_screen->analysis();
    const Json speeding = analysis.contains("speeding") ? analysis["speeding"] : Json();
    const bool sameHistory = history && m_drawnHistory && history->sameAs(*m_drawnHistory);
    const bool sameSpeeding = speeding == m_drawnSpeeding;
    // The overlay is built once per history and speeding section.
    if (!sameHistory || !sameSpeeding || !m_overlay)
        m_overlay = history ? std::optional(HistorySpeedingOverlay::fromReport(*history, speeding)) : std::nullopt;
    // Kept from the last drawing, because changing panels can show or hide the overlay while
    // history and speeding section stay the same.
    const bool overlayWasShown = m_overlayShown;
    m_overlayShown = m_overlay && speedingShown(*m_screen, speeding);

    // The runs follow the selected trip and the filters; worked out again only when either does.
    HistoryScreenReplay* replay = m_replay ? m_replay->replay() : nullptr;
    RouteKey key;
    if (replay) {
        key.filters = replay->eventFilters();
        // The trip is told apart by its start and end times, so an equal trip in a new object does
        // not cause the runs to be worked out again.
        if (const std::optional<AssetHistoryTrip>& trip = replay->selectedTrip())
            key.trip = std::pair(trip->startTime(), trip->endTime());
    }
    // The history is part of the test because the runs hold record indexes, which mean nothing in
    // another history.
    const bool sameRoute = sameHistory && key == m_routeKey;
    if (!sameRoute) {
        m_runs.clear();
        m_runLines.clear();
        if (history) {
            // Filters are read from the replay alone, so filtering implies that there is a replay;
            // the matching records below rely on it.
            const bool filtering = !key.filters.isEmpty();
            const std::optional<AssetHistoryTrip> trip = replay ? replay->selectedTrip() : std::nullopt;
            m_runs = historyRouteRuns(*history, trip, filtering ? &replay->matchingRecords() : nullptr);
            // The runs are made in any case, since inspect() looks along them. Their lines are
            // needed only for a trip or a filter; the whole day uses the route's own.
            if (filtering || trip)
                m_runLines = historyRouteRunLines(*history, m_runs, trip, filtering);
        }
    }

    QList<qsizetype> points;
    // onlySpeeding() reads whether the overlay is shown, so this must come after that flag is
    // updated above.
    if (history && !onlySpeeding()) {
        QList<qsizetype> everyRecord;
        // Without a replay there is no list of matching records, so all indexes stand in for it.
        if (!replay)
            for (qsizetype i = 0; i < history->records().size(); ++i)
                everyRecord.append(i);
        points = historyRecordPoints(history->records(), replay ? replay->matchingRecords() : everyRecord,
                                     m_screen->allMarkers(), !key.filters.isEmpty());
    }
    // The points are compared as well, because the marker setting and the speeding switch can
    // change them while all else stays the same. Returning here leaves the map alone and emits no
    // drawn().
    if (sameHistory && sameSpeeding && sameRoute && overlayWasShown == m_overlayShown && points == m_points)
        return;
    m_drawnHistory = history;
    m_drawnSpeeding = speeding;
    m_routeKey = key;
    QList<MapPolyline> lines;
    if (history) {
        if (key.filters.isEmpty() && !key.trip) {
            // The whole day's lines as the route keeps them, simplified by the map for its zoom.
            for (const HistoryRouteGeometry::Line& line : history->route().lines()) {
                MapPolyline drawn;
                drawn.square = line.projected;
                drawn.needed = line.needed;
                drawn.width = 4;
                drawn.colour = line.colour;
                lines.append(std::move(drawn));
            }
        } else {
            lines = m_runLines;
        }
    }
    // Counted before the stretches and dots are added, as the map needs to know where the route
    // ends. With 3 route lines, 2 stretch segments and 5 dots the list holds 10 lines and this
    // count is 3.
    m_lineCount = int(lines.size());
    m_stretchLineCount = 0;
    if (overlay())
        for (const HistorySpeedingStretch& stretch : overlay()->stretches())
            for (const QList<GeoPoint>& segment : stretch.segments) {
                MapPolyline drawn;
                drawn.points = segment;
                drawn.width = 7;
                drawn.colour = stretch.colour;
                lines.append(std::move(drawn));
                ++m_stretchLineCount;
            }
    // The points over the lines, so that each stays visible on its trip.
    m_points = std::move(points);
    // Points are collected only when there is a history, so the loop body does not run without
    // one.
    for (qsizetype index : std::as_const(m_points))
        lines.append(historyRecordDot(history->records().at(index)));
    // The speeding lines and the points lie over the report place's pin, the route under it.
    m_map->setPolylines(std::move(lines), m_lineCount);
    emit drawn();
}

void HistoryMapLink::inspect(double latitude, double longitude)
{
    HistoryScreenReplay* replay = m_replay ? m_replay->replay() : nullptr;
    // The runs index the drawn history. If the screen already holds another, a tap would pick the
    // wrong records, so it is dropped until the next drawing.
    if (!replay || !m_screen || !m_map || !m_drawnHistory || !m_screen->history()
        || !m_screen->history()->sameAs(*m_drawnHistory))
        return;
    const MapView* map = m_map;
    const auto project = [map](GeoPoint p) { return map->project(p.latitude, p.longitude); };
    // The tap comes as coordinates and is projected back, because the reach is measured in pixels.
    const QPointF tap = map->project(latitude, longitude);
    // Only the pieces of the runs whose box comes within reach of the tap are looked along, so a
    // long range's records are not copied for every tap.
    constexpr double reach = 14;
    // A coarse test on the box alone: for a piece from (0, 0) to (100, 100) a tap at (100, 0)
    // passes, though the line is about 71 px away. The exact distance is left to inspectRoute(),
    // so this reach must not be smaller than the one used there.
    const auto near = [&](QPointF a, QPointF b) {
        return tap.x() >= std::min(a.x(), b.x()) - reach && tap.x() <= std::max(a.x(), b.x()) + reach
            && tap.y() >= std::min(a.y(), b.y()) - reach && tap.y() <= std::max(a.y(), b.y()) + reach;
    };
    const QList<AssetHistoryRecord>& records = m_drawnHistory->records();
    const auto at = [&](qsizetype index) {
        const AssetHistoryRecord& r = records.at(index);
        // Both coordinates are read without a test, so a run may hold only records that have a
        // position.
        return project({*r.latitude, *r.longitude});
    };
    QList<QList<AssetHistoryRecord>> pieces;
    for (const QList<qsizetype>& run : std::as_const(m_runs)) {
        // A run of one record has no pair to test, so its point serves as both corners and the box
        // is 28 px square around it.
        if (run.size() == 1 && near(at(run.first()), at(run.first())))
            pieces.append(QList<AssetHistoryRecord>{records.at(run.first())});
        // An empty run gets a placeholder point that goes unused, as the loop below needs at least
        // two records.
        QPointF from = run.isEmpty() ? QPointF() : at(run.first());
        for (qsizetype j = 0; j + 1 < run.size(); ++j) {
            const QPointF to = at(run.at(j + 1));
            if (near(from, to))
                pieces.append(QList<AssetHistoryRecord>{records.at(run.at(j)), records.at(run.at(j + 1))});
            // The end of one piece is the start of the next, so the loop projects a shared record
            // once.
            from = to;
        }
    }
    replay->inspectRoute(tap, project, overlay() ? overlay()->stretches() : QList<HistorySpeedingStretch>(),
                         onlySpeeding(), pieces);
}

void HistoryMapLink::fit()
{
    if (!m_screen || !m_map || !m_screen->history())
        return;
    // Remembers a fit that cannot be done yet; the map's size signals call again, and the first
    // fit with a real size clears the mark.
    m_fitPending = m_map->size().isEmpty();
    if (!m_fitPending)
        m_map->fitPoints(historyRoutePoints(*m_screen->history()), QMarginsF(48, 48, 48, 48), 17, false);
}

// ---- the data list's full width ---------------------------------------------------------------

HistoryDataListWidth::HistoryDataListWidth(QObject* parent)
    : QObject(parent)
{ }

HistoryDataListWidth::~HistoryDataListWidth()
{
    release();
}

void HistoryDataListWidth::setScreen(AssetHistoryScreenState* screen)
{
    if (m_screen == screen)
        return;
    // The callback on the list holds the old screen, so it is taken off before the new one is
    // linked.
    release();
    m_screen = screen;
    link();
    emit linksChanged();
}

void HistoryDataListWidth::setList(HistoryDataListState* list)
{
    if (m_list == list)
        return;
    // Must run before the list is replaced, as release() clears the callback of the current one.
    // Otherwise the old list would go on toggling this screen.
    release();
    m_list = list;
    link();
    emit linksChanged();
}

void HistoryDataListWidth::release()
{
    QObject::disconnect(m_following);
    // A list left behind flips its own width again.
    if (m_list)
        m_list->onToggleExpanded = nullptr;
}

void HistoryDataListWidth::link()
{
    if (!m_screen || !m_list)
        return;
    // A toggle in the list goes to the screen, and the list takes its width back from there
    // through follow(). The callback keeps its own copy of the screen pointer and does not use
    // this object.
    m_list->onToggleExpanded = [screen = m_screen] {
        if (screen)
            screen->toggleDataListExpanded();
    };
    m_following = connect(m_screen, &AssetHistoryScreenState::changed, this, &HistoryDataListWidth::follow);
    // Brings a newly linked list to the screen's width at once, without waiting for a change.
    follow();
}

void HistoryDataListWidth::follow()
{
    if (m_screen && m_list)
        m_list->setExpanded(m_screen->dataListExpanded());
}

// ---- pre-start answers ---------------------------------------------------------------------------

HistoryPrestartAnswers::HistoryPrestartAnswers(QObject* parent)
    : QObject(parent)
{ }

bool HistoryPrestartAnswers::open(const QString& prestartId)
{
    if (!m_screen || !m_host)
        return false;
    std::optional<NativePrestartTabRequest> request;
    try {
        // An answer that cannot be read is treated like a missing request: the result is false and
        // no message is shown from here.
        request = m_screen->prestartRequest(prestartId);
    } catch (const WorkspaceFormatException&) {
        return false;
    }
    if (!request)
        return false;
    const std::shared_ptr<const NativePrestartTabsScope> scope = NativePrestartTabsScope::maybeOf(m_host);
    if (!scope) {
        // No workspace around the screen: a page over it, expiry told through the screen's report.
        const AssetHistoryScreen& screen = m_screen->screen();
        return pushNativePrestartPageOver(m_host, *request, screen.prestartPage, screen.onSessionExpired);
    }
    // With a workspace around the host the request opens as a tab there. Only a refusal by that
    // workspace is told to the user with the message below.
    if (scope->open(*request))
        return true;
    m_screen->historyMessage(QString::fromLatin1(refusedText));
    return false;
}

} // namespace vantorel
