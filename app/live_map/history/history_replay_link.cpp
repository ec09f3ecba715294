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
    if (text == m_form.timeText())
        return;
    m_form.setTimeText(text);
    emit changed();
}

void HistoryGoToTimeDialogState::previousDay()
{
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
    m_toolbar.reset();
    m_replay.reset();
}

void HistoryReplayLink::setScreen(AssetHistoryScreenState* screen)
{
    if (screen == m_screen)
        return;
    m_toolbar.reset();
    m_replay.reset();
    m_screen = screen;
    if (screen) {
        m_replay = std::make_unique<HistoryScreenReplay>(screen, screen->clock());
        connect(m_replay.get(), &HistoryScreenReplay::changed, this, [this] {
            if (m_replay->controller() != m_toolbarController)
                rebuildToolbar();
            emit changed();
        });
        connect(m_replay.get(), &HistoryScreenReplay::timelineChanged, this, [this] {
            if (m_toolbar && m_replay->timeline())
                m_toolbar->setTimeline(*m_replay->timeline());
        });
        connect(m_replay.get(), &HistoryScreenReplay::cameraMoveRequested, this,
                [this](GeoPoint point, std::optional<double> zoom) {
                    MapView* map = m_mapLink ? m_mapLink->map() : nullptr;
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
        rebuildToolbar();
    }
    emit linksChanged();
    emit changed();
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
    std::unique_ptr<HistoryReplayToolbarState> old = std::move(m_toolbar);
    if (controller && m_replay->timeline()) {
        m_toolbar = std::make_unique<HistoryReplayToolbarState>(controller, *m_replay->timeline(), m_screen->zone());
        m_toolbar->setFollowMap(m_replay->followReplay());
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
    if (m_screen && m_screen->mounted() && controller && controller == m_goToTimeController)
        controller->seek(*chosen);
    closeGoToTime();
}

void HistoryReplayLink::closeGoToTime()
{
    if (!m_goToTime)
        return;
    std::unique_ptr<HistoryGoToTimeDialogState> old = std::move(m_goToTime);
    emit goToTimeChanged();
    old.release()->deleteLater();
}

} // namespace vantorel
