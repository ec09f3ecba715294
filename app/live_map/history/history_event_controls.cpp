/*
 * Presents a replay's event filters as counted chips, a caption and a toggle label, and turns
 * clicks on them into filter changes. Nothing is cached but the panel's shown flag and the last
 * label told: counts and texts are worked out on each read from the replay and screen behind the
 * current link. Signals from the link pass through linkChanged, which sends changed each time but
 * toggleChanged only for a new label. Without a link, the chips count zero and clicks do nothing.
 */
#include "live_map/history/history_event_controls.h"

#include "core/en_au_format.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_replay/history_event_index.h"

namespace vantorel {

namespace {

// Matches the part of the filter's text after its first dot, the same part chips() publishes as
// the name: a text "x.stops" is found by "stops". An unknown name gives no filter.
std::optional<HistoryEventFilter> filterNamed(const QString& name)
{
    for (HistoryEventFilter filter : historyEventFilters())
        if (historyEventFilterText(filter).section(u'.', 1) == name)
            return filter;
    return std::nullopt;
}

} // namespace

HistoryEventControls::HistoryEventControls(QObject* parent)
    : QObject(parent)
{ }

void HistoryEventControls::setLink(HistoryReplayLink* link)
{
    if (m_link == link)
        return;
    // The old link may live on, and its signals must no longer reach this object.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_link = link;
    if (link) {
        m_connections << connect(link, &HistoryReplayLink::changed, this, &HistoryEventControls::linkChanged);
        m_connections << connect(link, &HistoryReplayLink::linksChanged, this, &HistoryEventControls::linkChanged);
    }
    // Runs for a null link too, so views fall back to their empty state.
    linkChanged();
}

void HistoryEventControls::linkChanged()
{
    emit changed();
    // Compared with the last label sent, because the link signals on each replay tick and the
    // toggle should not be redrawn for that.
    const QString label = eventsLabel();
    if (label == m_toldLabel)
        return;
    m_toldLabel = label;
    emit toggleChanged();
}

HistoryScreenReplay* HistoryEventControls::replay() const
{
    return m_link ? m_link->replay() : nullptr;
}

AssetHistoryScreenState* HistoryEventControls::screen() const
{
    return m_link ? m_link->screen() : nullptr;
}

QVariantList HistoryEventControls::chips() const
{
    const HistoryScreenReplay* r = replay();
    QVariantList list;
    for (HistoryEventFilter filter : historyEventFilters()) {
        const int count = r ? r->eventCount(filter) : 0;
        list.append(QVariantMap{{QStringLiteral("name"), historyEventFilterText(filter).section(u'.', 1)},
                                {QStringLiteral("label"), historyEventFilterLabel(filter) + QStringLiteral(" (")
                                                              + enau::integer(count) + u')'},
                                {QStringLiteral("icon"), historyEventFilterIcon(filter)},
                                {QStringLiteral("colour"), historyEventFilterColour(filter)},
                                {QStringLiteral("selected"), r && r->eventFilters().contains(filter)}});
    }
    return list;
}

bool HistoryEventControls::chipsEnabled() const
{
    const AssetHistoryScreenState* s = screen();
    return s && s->loaded() && replay();
}

bool HistoryEventControls::clearShown() const
{
    const HistoryScreenReplay* r = replay();
    return r && !r->eventFilters().isEmpty();
}

QString HistoryEventControls::caption() const
{
    const HistoryScreenReplay* r = replay();
    const AssetHistoryScreenState* s = screen();
    if (!r || r->eventFilters().isEmpty() || !s || !s->history())
        return QString::fromLatin1(noFilterCaption);
    const QList<qsizetype>& matching = r->matchingRecords();
    const QList<AssetHistoryRecord>& records = s->history()->records();
    qsizetype withoutFix = 0;
    // The matching list holds positions in the screen's record list, so both must belong to the
    // same history. Each record without a fix adds 1.
    for (qsizetype index : matching)
        withoutFix += !historyRecordHasGpsFix(records.at(index));
    return enau::integer(matching.size()) + QStringLiteral(" matching records · ") + enau::integer(withoutFix)
        + QStringLiteral(" without a GPS fix. Map points and timeline marks use these records.");
}

void HistoryEventControls::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit changed();
    emit toggleChanged();
}

// Also called by the initializer of m_toldLabel, so m_link must stay declared before that member.
QString HistoryEventControls::eventsLabel() const
{
    const HistoryScreenReplay* r = replay();
    if (!r || r->eventFilters().isEmpty())
        return QStringLiteral("Events");
    return QStringLiteral("Events (") + enau::integer(r->matchingRecords().size()) + u')';
}

bool HistoryEventControls::compareEnabled() const
{
    const AssetHistoryScreenState* s = screen();
    return s && s->recordCount() > 0;
}

void HistoryEventControls::toggle(const QString& name)
{
    HistoryScreenReplay* r = replay();
    AssetHistoryScreenState* s = screen();
    const std::optional<HistoryEventFilter> filter = filterNamed(name);
    // Checked here as well as in the view, so a call by name while nothing is loaded changes
    // nothing.
    if (!r || !s || !filter || !chipsEnabled())
        return;
    r->toggleEventFilter(*filter);
    s->selectPanel(HistoryPanelType::DataList);
    // Fits last, once the new filter is in force.
    r->fit();
}

void HistoryEventControls::clearFilters()
{
    HistoryScreenReplay* r = replay();
    // With no filter set, the map is left where it is rather than fitted again.
    if (!r || r->eventFilters().isEmpty())
        return;
    r->setEventFilters({});
    r->fit();
}

} // namespace vantorel
