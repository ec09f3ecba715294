/*
 * Feeds the five panel states from one history screen and routes taps in them back to the screen's
 * replay, the map link or the pre-start opener. setScreen and setLink both end in relink, which
 * swaps the signal connections and runs sync; after that, screen changes run sync, and link
 * changes do so while the gauges are chosen. sync pushes data to the chosen panel alone. The
 * CANBUS search texts and the first gauges state come from the screen's view works instead, stored
 * with the history they were made from, which sync compares with the current one before using
 * them.
 */
#include "live_map/history/history_analysis_panels.h"

#include "live_map/history/history_screen_replay.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_replay/history_replay_controller.h"

#include <algorithm>

namespace vantorel {

// The states are children of this object, so the raw pointers need no delete. Their callbacks
// capture this and look up the screen, link and replay at the time of the tap, so setScreen and
// setLink need not install them again.
HistoryAnalysisPanels::HistoryAnalysisPanels(QObject* parent)
    : QObject(parent)
    , m_trips(new HistoryTripsPanelState(this))
    , m_tripLookups(new HistoryTripAddressLookups(HistoryPanelType::Trips, this))
    , m_speeding(new HistoryReportPanelState(this))
    , m_driverBehaviour(new HistoryReportPanelState(this))
    , m_canLogs(new HistoryCanLogsPanelState(this))
    , m_gauges(new HistoryGaugesPanel(this))
{
    const auto select = [this](const AssetHistoryRecord& record) { selectRecord(record); };
    // These are matched to the callback struct's fields by position, so the order here must follow
    // the field order. The two trip callbacks take the same argument and would still compile if
    // swapped.
    m_trips->setCallbacks({
        [this] {
            if (m_screen)
                m_screen->loadAnalysis();
        },
        select,
        [this](const AssetHistoryTrip& trip) {
            if (HistoryScreenReplay* r = replay())
                r->selectTrip(trip);
        },
        [this](const AssetHistoryTrip& trip) {
            if (HistoryScreenReplay* r = replay())
                r->replayTrip(trip);
        },
        [this](const QString& prestartId) {
            if (m_prestart)
                m_prestart->open(prestartId);
        },
        [this](const AssetActivityLocation& location) { m_tripLookups->resolve(location); },
    });
    connect(m_tripLookups, &HistoryTripAddressLookups::addressesChanged, this,
            [this] { m_trips->setResolvedAddresses(m_tripLookups->addresses(), m_tripLookups->unresolved()); });
    connect(m_tripLookups, &HistoryTripAddressLookups::lookupsChanged, this,
            [this] { m_trips->setLookups(m_tripLookups->active(), m_tripLookups->generation()); });
    const HistoryReportPanelState::Callbacks report{
        [this] {
            if (m_screen)
                m_screen->loadAnalysis();
        },
        select,
        [this](const Json& trip) {
            HistoryScreenReplay* r = replay();
            if (const HistorySpeedingOverlay* o = overlay(); r && o)
                r->showSpeedingTrip(*o, trip);
        },
        [this](const Json& stretch) {
            HistoryScreenReplay* r = replay();
            if (const HistorySpeedingOverlay* o = overlay(); r && o)
                r->showSpeedingStretch(*o, stretch);
        },
        [this] {
            if (HistoryMapLink* map = m_link ? m_link->mapLink() : nullptr)
                map->toggleSpeedingOnly();
        },
    };
    m_speeding->setCallbacks(report);
    m_driverBehaviour->setCallbacks(report);
    m_canLogs->setOnSelect(select);
}

// The connections are cut here because the members that sync() reads are destroyed before the
// QObject base would drop them. The screen and link are not owned and may go on emitting.
HistoryAnalysisPanels::~HistoryAnalysisPanels()
{
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
}

void HistoryAnalysisPanels::setScreen(AssetHistoryScreenState* screen)
{
    if (screen == m_screen)
        return;
    // The works were added under this pointer and their callbacks capture it, so they are dropped
    // from the old screen before the new one takes its place. The QPointer is null if that screen
    // is already gone.
    if (m_screen)
        m_screen->viewWorks()->drop(this);
    m_screen = screen;
    m_tripLookups->setScreen(screen);
    // With these empty, the next sync hands the CANBUS log its history afresh, and the gauges wait
    // for the new screen's first state even if they are chosen at once.
    m_canHistory.reset();
    m_canTexts.reset();
    m_gaugesHistory.reset();
    if (m_screen) {
        m_canLogs->setZone(m_screen->zone());
        addWorks();
    }
    relink();
}

void HistoryAnalysisPanels::addWorks()
{
    // The CANBUS log's search texts are made on the pool while its records already show (a
    // search typed meanwhile waits for them); the gauges at the time the screen opens at are made
    // there too, and that view waits for them (its later moves merge here).
    HistoryViewWork search = HistoryViewWork::of<QStringList>(
        QStringLiteral("the CANBUS log's search"),
        QStringLiteral("The CANBUS log's search could not be worked out. Refresh to try again."), {},
        [](const AssetHistory& history) { return history_panels::canSearchTexts(history); },
        [this](const AssetHistory& history, QStringList texts) { takeCanTexts(history, std::move(texts)); });
    // Without them, a search makes its own.
    search.failed = [this](const AssetHistory& history) { takeCanTexts(history, QStringList()); };
    m_screen->viewWorks()->add(this, std::move(search));
    // The asset data is copied into the work, so the pool does not read it from the live screen.
    // When the state comes back, its history is recorded and the state handed over before sync(),
    // because sync builds the gauges only for a history that matches the recorded one.
    m_screen->viewWorks()->add(this,
                               HistoryViewWork::of<HistoryGaugesPanelState>(
                                   QStringLiteral("the gauges"),
                                   QStringLiteral("The gauges could not be worked out. Refresh to try again."),
                                   {HistoryPanelType::Gauges},
                                   [assetData = m_screen->screen().assetData](const HistoryViewWorkInput& input) {
                                       return historyGaugesAtOpening(input, assetData);
                                   },
                                   [this](const AssetHistory& history, HistoryGaugesPanelState state) {
                                       m_gaugesHistory = history;
                                       m_gauges->useState(std::move(state));
                                       sync();
                                   }));
}

// The copy for m_canTexts is made before the texts are moved on. It serves a CANBUS log that is
// chosen later: sync finds the texts there and passes them with the history. An empty list after a
// failure is stored the same way, so the log is not left waiting.
void HistoryAnalysisPanels::takeCanTexts(const AssetHistory& history, QStringList texts)
{
    m_canTexts.emplace(history, texts);
    m_canLogs->setSearchTexts(history, std::move(texts));
}

void HistoryAnalysisPanels::setLink(HistoryReplayLink* link)
{
    if (link == m_link)
        return;
    m_link = link;
    relink();
}

// The old connections go first; otherwise one change could run sync twice after a relink, and a
// replaced screen or link would still trigger it.
void HistoryAnalysisPanels::relink()
{
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_screen) {
        m_connections << connect(m_screen, &AssetHistoryScreenState::changed, this, &HistoryAnalysisPanels::sync);
        m_connections << connect(m_screen, &AssetHistoryScreenState::selectionChanged, this,
                                 &HistoryAnalysisPanels::sync);
    }
    if (m_link)
        // The replay moves the gauges' time; every other view follows the screen's selection.
        m_connections << connect(m_link, &HistoryReplayLink::changed, this, [this] {
            if (m_screen && m_screen->panel() == HistoryPanelType::Gauges)
                sync();
        });
    emit linksChanged();
    sync();
}

HistoryScreenReplay* HistoryAnalysisPanels::replay() const
{
    return m_link ? m_link->replay() : nullptr;
}

// Null without a link, a map link or an overlay. The pointer is borrowed, so use it at once as the
// report callbacks do, and do not keep it.
const HistorySpeedingOverlay* HistoryAnalysisPanels::overlay() const
{
    HistoryMapLink* map = m_link ? m_link->mapLink() : nullptr;
    return map && map->overlay() ? &*map->overlay() : nullptr;
}

void HistoryAnalysisPanels::selectRecord(const AssetHistoryRecord& record)
{
    HistoryScreenReplay* r = replay();
    if (!r || !m_screen || !m_screen->history())
        return;
    // A panel passes the record itself, while the replay selects by position in the current
    // history. A record not found there selects nothing.
    if (const std::optional<qsizetype> index = history_panels::recordIndex(*m_screen->history(), record))
        r->select(*index);
}

void HistoryAnalysisPanels::leave(HistoryPanelType panel)
{
    switch (panel) {
    case HistoryPanelType::Trips:
        m_trips->forgetViewState();
        break;
    case HistoryPanelType::CanbusLogs:
        m_canLogs->forgetViewState();
        break;
    case HistoryPanelType::Speeding:
        m_speeding->forgetViewState();
        break;
    case HistoryPanelType::DriverBehaviour:
        m_driverBehaviour->forgetViewState();
        break;
    default:
        // The gauges' cache is a cache: what it shows is the same kept or made again.
        break;
    }
}

void HistoryAnalysisPanels::sync()
{
    m_tripLookups->sync();
    // This comes before the history check, so a view left while no history is loaded forgets its
    // opened state too.
    if (m_screen)
        if (const std::optional<HistoryPanelType> left = m_shownPanel.follow(m_screen->panel()))
            leave(*left);
    if (!m_screen || !m_screen->history())
        return;
    const AssetHistory& history = *m_screen->history();
    switch (m_screen->panel()) {
    case HistoryPanelType::Trips: {
        // A refreshed analysis that moves a trip's ends, addresses or coordinates starts the
        // lookups over; one that changes only counts or messages keeps what was found.
        // The signature is worked out only when the analysis changed, not on every screen change.
        const bool sameHistory = m_tripsHistory && m_tripsHistory->sameAs(history);
        if (!sameHistory || m_screen->analysis() != m_tripsAnalysis) {
            std::string signature = history_panels::tripLocationSignature(m_screen->analysis());
            if (sameHistory && signature != m_tripsSignature)
                m_tripLookups->restart();
            m_tripsHistory = history;
            m_tripsAnalysis = m_screen->analysis();
            m_tripsSignature = std::move(signature);
        }
        // Pushed on each sync of this view, unlike the signature, because the loading flag, error
        // text and selected record can change while the analysis stays the same.
        m_trips->setInputs({history, m_screen->window(), m_screen->analysis(), m_screen->analysisLoading(),
                            m_screen->analysisErrorText(), m_screen->selectedRecord(), m_screen->zone()});
        break;
    }
    case HistoryPanelType::Speeding:
    case HistoryPanelType::DriverBehaviour: {
        const bool speeding = m_screen->panel() == HistoryPanelType::Speeding;
        (speeding ? m_speeding : m_driverBehaviour)
            ->setInputs({speeding ? HistoryReportType::speeding : HistoryReportType::driverBehaviour, history,
                         m_screen->analysis(), m_screen->analysisLoading(), m_screen->analysisErrorText(),
                         m_link && m_link->mapLink() && m_link->mapLink()->onlySpeeding(), m_screen->zone()});
        break;
    }
    case HistoryPanelType::CanbusLogs:
        // The log takes a history once, so a selection change does not hand it over again. If the
        // pool's texts for this history came first, they go along with it; if not, takeCanTexts
        // brings them later.
        if (!m_canHistory || !m_canHistory->sameAs(history)) {
            m_canHistory = history;
            if (m_canTexts && m_canTexts->first.sameAs(history))
                m_canLogs->setHistory(history, m_canTexts->second);
            else
                m_canLogs->setHistoryAwaitingSearch(history);
        }
        break;
    case HistoryPanelType::Gauges: {
        // Until the pool's first state of this history is back, a build here would replay it.
        if (!m_gaugesHistory || !m_gaugesHistory->sameAs(history))
            break;
        const HistoryReplayController* controller = replay() ? replay()->controller() : nullptr;
        std::optional<HistoryTimeUs> replayTime = controller ? controller->currentTime() : std::nullopt;
        if (!replayTime)
            replayTime = m_screen->replayTime();
        // The index is checked against this history's records: with 10 records, 9 gives the last
        // one, while 10 or -1 gives a null record.
        const std::optional<qsizetype> selected = m_screen->selectedRecord();
        const AssetHistoryRecord* record =
            selected && *selected >= 0 && *selected < history.records().size() ? &history.records()[*selected] : nullptr;
        m_gauges->build(history, m_screen->screen().assetData, history_panels::panelTime(history, replayTime, record),
                        m_screen->zone());
        break;
    }
    default:
        break;
    }
}

} // namespace vantorel
