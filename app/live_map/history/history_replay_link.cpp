/*
 * Ties a history screen to its replay, toolbar, event strip, map and go-to-time dialog. setScreen
 * builds a replay for the screen; its changed signal then rebuilds the toolbar when the controller
 * is another one and refreshes the strip when what it marks has changed. Camera moves and fits go
 * to the linked map, and messages go back to the screen. The strip, the dialog and a toolbar being
 * rebuilt are taken out of their member, announced to the view and only then left for deferred
 * deletion.
 */
#include "live_map/history/history_replay_link.h"

#include "core/en_au_format.h"
#include "live_map/history/history_screen_view.h"
#include "live_map/history_replay/history_replay_controller.h"

namespace vantorel {

HistoryGoToTimeDialogState::HistoryGoToTimeDialogState(HistoryGoToTimeForm form, QString interval, QObject* parent)
    : QObject(parent)
    , m_form(std::move(form))
    , m_interval(std::move(interval))
{
}

QString HistoryGoToTimeDialogState::dateText() const
{
    return enau::mediumDate(m_form.date());
}

void HistoryGoToTimeDialogState::setTimeText(const QString& text)
{
    // Writing the current text back emits nothing, so a bound text field that echoes the value
    // does not loop.
    if (text == m_form.timeText())
        return;
    m_form.setTimeText(text);
    emit changed();
}

void HistoryGoToTimeDialogState::previousDay()
{
    // With days from 3 to 5 March, stepping back from the 4th reaches the 3rd, and a further call
    // changes nothing and emits nothing.
    if (!earlierDay())
        return;
    m_form.pickDate(m_form.date().addDays(-1));
    emit changed();
}

void HistoryGoToTimeDialogState::nextDay()
{
    if (!laterDay())
        return;
    m_form.pickDate(m_form.date().addDays(1));
    emit changed();
}

std::optional<HistoryTimeUs> HistoryGoToTimeDialogState::submit()
{
    const std::optional<HistoryTimeUs> chosen = m_form.submit();
    // Emitted whatever the result, so that the view rereads the error after a failed submit.
    emit changed();
    return chosen;
}

HistoryReplayLink::HistoryReplayLink(QObject* parent)
    : QObject(parent)
{
}

HistoryReplayLink::~HistoryReplayLink()
{
    // The toolbar reads the controller the replay owns: it goes first.
    m_eventStrip.reset();
    m_toolbar.reset();
    m_replay.reset();
}

QObject* HistoryReplayLink::replayObject() const
{
    return m_replay.get();
}

void HistoryReplayLink::setScreen(AssetHistoryScreenState* screen)
{
    if (screen == m_screen)
        return;
    dropEventStrip();
    m_toolbar.reset();
    m_replay.reset();
    // The replay's connections end with its deletion above, but the old screen lives on: without
    // this its changes would still call syncCompact.
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (screen) {
        connect(screen, &AssetHistoryScreenState::changed, this, &HistoryReplayLink::syncCompact);
        m_replay = std::make_unique<HistoryScreenReplay>(screen, screen->clock());
        connect(m_replay.get(), &HistoryScreenReplay::changed, this, [this] {
            // A change from the controller the toolbar was built for only syncs the strip; another
            // controller, or none, rebuilds the toolbar first.
            if (m_replay->controller() != m_toolbarController)
                rebuildToolbar();
            syncEventStrip();
            emit changed();
        });
        connect(m_replay.get(), &HistoryScreenReplay::timelineChanged, this, [this] {
            if (m_toolbar && m_replay->timeline())
                m_toolbar->setTimeline(*m_replay->timeline());
        });
        connect(m_replay.get(), &HistoryScreenReplay::cameraMoveRequested, this,
                [this](GeoPoint point, std::optional<double> zoom) {
                    MapView* map = m_mapLink ? m_mapLink->map() : nullptr;
                    // A map that is not laid out yet has an empty size, and the move is then
                    // dropped here, not kept for later. A request without a zoom keeps the map's
                    // own.
                    if (map && !map->size().isEmpty())
                        map->moveTo(point.latitude, point.longitude, zoom.value_or(map->zoom()));
                });
        connect(m_replay.get(), &HistoryScreenReplay::messageShown, this, [this](const QString& text, bool replacing) {
            if (!m_screen)
                return;
            if (replacing)
                m_screen->historyMessage(text);
            else
                m_screen->replayUnavailable(text);
        });
        connect(m_replay.get(), &HistoryScreenReplay::fitRequested, this, [this](const HistoryMapFit& fit) {
            MapView* map = m_mapLink ? m_mapLink->map() : nullptr;
            if (map && !map->size().isEmpty())
                map->fitPoints(fit.points, QMarginsF(fit.left, fit.top, fit.right, fit.bottom), fit.maxZoom, false);
        });
        // Called once directly, so that a controller the replay already has gets its toolbar
        // without waiting for a changed signal.
        rebuildToolbar();
    }
    syncCompact();
    emit linksChanged();
    emit changed();
}

void HistoryReplayLink::setCompactAsked(bool asked)
{
    if (asked == m_compactAsked)
        return;
    m_compactAsked = asked;
    syncCompact();
    // compactAsked shares this signal with compact, so it is emitted even when syncCompact found
    // the shown form unchanged. When that changed too, the signal fires twice.
    emit compactChanged();
}

void HistoryReplayLink::syncCompact()
{
    // The layout's wish is only an input: the replay decides, and without a replay the bar is not
    // compact.
    const bool compact = m_replay && m_replay->compactBar(m_compactAsked);
    if (compact == m_compact)
        return;
    m_compact = compact;
    emit compactChanged();
}

HistoryMapLink* HistoryReplayLink::mapLink() const
{
    return m_mapLink;
}

void HistoryReplayLink::setMapLink(HistoryMapLink* link)
{
    if (link == m_mapLink)
        return;
    m_mapLink = link;
    if (m_replay && link)
        m_replay->setMapReady();
    emit linksChanged();
}

void HistoryReplayLink::rebuildToolbar()
{
    HistoryReplayController* controller = m_replay ? m_replay->controller() : nullptr;
    m_toolbarController = controller;
    // Moved out first, so that toolbar() already returns the new state, or null, when
    // toolbarChanged is emitted, while the old object is still alive for the view's bindings.
    std::unique_ptr<HistoryReplayToolbarState> old = std::move(m_toolbar);
    if (controller && m_replay->timeline()) {
        m_toolbar = std::make_unique<HistoryReplayToolbarState>(controller, *m_replay->timeline(), m_screen->zone());
        // The pointer is guarded because a replaced toolbar waits for its deferred deletion and
        // can outlive the replay; its times then read as empty text.
        m_toolbar->setFollowMap(m_replay->followReplay());
        // The screen's own date and time, as its dialogs and bookmarks write it.
        m_toolbar->setFormatDateTime([replay = QPointer(m_replay.get())](HistoryTimeUs time) {
            return replay ? replay->formatDateTime(time) : QString();
        });
        connect(m_toolbar.get(), &HistoryReplayToolbarState::followRequested, this, [this](bool follow) {
            m_replay->setFollowReplay(follow);
            m_toolbar->setFollowMap(follow);
        });
        connect(controller, &HistoryReplayController::changed, this, &HistoryReplayLink::changed);
    }
    emit toolbarChanged();
    // The view lets go of the old toolbar before it is deleted.
    if (old)
        old.release()->deleteLater();
    // Another history's records: the strip is made anew.
    dropEventStrip();
    syncEventStrip();
}

void HistoryReplayLink::dropEventStrip()
{
    if (!m_eventStrip)
        return;
    // Emptying the member before the signal makes eventStrip() return null when the view rereads
    // it.
    std::unique_ptr<HistoryEventStripState> old = std::move(m_eventStrip);
    m_stripRecords.clear();
    emit eventStripChanged();
    old.release()->deleteLater();
}

void HistoryReplayLink::syncEventStrip()
{
    HistoryReplayController* controller = m_replay ? m_replay->controller() : nullptr;
    const std::optional<HistoryTimeUs> start = m_replay ? m_replay->replayStart() : std::nullopt;
    const std::optional<HistoryTimeUs> end = m_replay ? m_replay->replayEnd() : std::nullopt;
    if (!controller || !m_screen || !m_screen->history() || m_replay->eventFilters().isEmpty() || !start || !end) {
        dropEventStrip();
        return;
    }
    // Plain values from here: GCC cannot see that both were checked above.
    const HistoryTimeUs from = start.value_or(0);
    const HistoryTimeUs to = end.value_or(0);
    StripKey key{m_replay->eventFilters(), std::nullopt, from, to};
    if (const std::optional<AssetHistoryTrip>& trip = m_replay->selectedTrip())
        key.trip = std::pair(trip->startTime(), trip->endTime());
    // While filters, trip and bounds stay equal, a tick ends here. Choosing a trip from 120 to 150
    // within bounds 100 to 200 changes the key, and the records are fetched again.
    if (m_eventStrip && key == m_stripKey)
        return;
    m_stripKey = key;
    // These are positions in the current history's record list and mean nothing in another one;
    // rebuildToolbar drops them through dropEventStrip.
    m_stripRecords = m_replay->boundedMatchingRecords();
    const QList<AssetHistoryRecord>& all = m_screen->history()->records();
    QList<AssetHistoryRecord> records;
    records.reserve(m_stripRecords.size());
    for (qsizetype index : std::as_const(m_stripRecords))
        records.append(all.at(index));
    // Later updates reuse the same strip object, so selected is connected once per strip and the
    // view keeps its binding.
    const bool made = !m_eventStrip;
    if (made) {
        m_eventStrip = std::make_unique<HistoryEventStripState>();
        connect(m_eventStrip.get(), &HistoryEventStripState::selected, this, [this](const AssetHistoryRecord& record) {
            if (!m_replay || !m_screen || !m_screen->history())
                return;
            const QList<AssetHistoryRecord>& shown = m_screen->history()->records();
            // The strip hands back a record, not its position, so it is looked up by time and id
            // among the marked ones. If two share both, the first is selected.
            for (qsizetype index : std::as_const(m_stripRecords)) {
                const AssetHistoryRecord& candidate = shown.at(index);
                if (candidate.time == record.time && candidate.id == record.id) {
                    m_replay->select(index);
                    return;
                }
            }
        });
    }
    // Filled before eventStripChanged, so the view's first read of a new strip finds its records.
    m_eventStrip->show(std::move(records), from, to);
    if (made)
        emit eventStripChanged();
}

bool HistoryReplayLink::fullHistoryEnabled() const
{
    return m_replay && m_replay->controller() && m_replay->controller()->ranged();
}

void HistoryReplayLink::previousEvent()
{
    if (m_replay)
        m_replay->previousEvent();
}

void HistoryReplayLink::nextEvent()
{
    if (m_replay)
        m_replay->nextEvent();
}

void HistoryReplayLink::showFullHistory()
{
    if (m_replay)
        m_replay->showFullHistory();
}

void HistoryReplayLink::openGoToTime()
{
    HistoryReplayController* controller = m_replay ? m_replay->controller() : nullptr;
    if (!controller || !controller->currentTime())
        return;
    // Pausing keeps playback from moving on from the time the dialog starts with.
    controller->pause();
    const HistoryTimeUs start = *m_replay->replayStart();
    const HistoryTimeUs end = *m_replay->replayEnd();
    m_goToTimeController = controller;
    m_goToTime = std::make_unique<HistoryGoToTimeDialogState>(
        HistoryGoToTimeForm(*controller->currentTime(), start, end, m_screen->zone()),
        m_replay->formatDateTime(start) + QStringLiteral(" \u2013 ") + m_replay->formatDateTime(end));
    emit goToTimeChanged();
}

void HistoryReplayLink::submitGoToTime()
{
    if (!m_goToTime)
        return;
    const std::optional<HistoryTimeUs> chosen = m_goToTime->submit();
    if (!chosen)
        return;
    // A result for a closed screen or a replaced replay is dropped.
    HistoryReplayController* controller = m_replay ? m_replay->controller() : nullptr;
    // m_goToTimeController turns null when its controller is deleted, so a time picked for one
    // history cannot move the replay of the next. The dialog closes either way.
    if (m_screen && m_screen->mounted() && controller && controller == m_goToTimeController)
        controller->seek(*chosen);
    closeGoToTime();
}

void HistoryReplayLink::closeGoToTime()
{
    if (!m_goToTime)
        return;
    // The call may come from the dialog's own controls, so the object is kept until control is
    // back in the event loop.
    std::unique_ptr<HistoryGoToTimeDialogState> old = std::move(m_goToTime);
    emit goToTimeChanged();
    old.release()->deleteLater();
}

} // namespace vantorel
