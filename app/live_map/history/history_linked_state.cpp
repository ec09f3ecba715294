#include "live_map/history/history_linked_state.h"

#include "live_map/history/asset_history_screen.h"

namespace vantorel {

HistoryLinkedState::HistoryLinkedState(QObject* parent)
    : QObject(parent)
{ }

HistoryLinkedState::~HistoryLinkedState()
{
    disconnect(m_screenConnection);
}

void HistoryLinkedState::setLink(HistoryReplayLink* link)
{
    if (m_link == link)
        return;
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_link = link;
    if (link) {
        connect(link, &HistoryReplayLink::changed, this, &HistoryLinkedState::announce);
        connect(link, &HistoryReplayLink::linksChanged, this, [this] {
            follow();
            announce();
        });
    }
    follow();
    emit changed();
}

void HistoryLinkedState::follow()
{
    disconnect(m_screenConnection);
    if (AssetHistoryScreenState* s = screen())
        m_screenConnection = connect(s, &AssetHistoryScreenState::changed, this, &HistoryLinkedState::announce);
}

void HistoryLinkedState::announce()
{
    linkedChanged();
    emit changed();
}

AssetHistoryScreenState* HistoryLinkedState::screen() const
{
    return m_link ? m_link->screen() : nullptr;
}

HistoryScreenReplay* HistoryLinkedState::replay() const
{
    return m_link ? m_link->replay() : nullptr;
}

} // namespace vantorel
