/*
 * Relays changes of the replay link and its screen as one `changed` signal, held back when no
 * property value differs. Signals from the link and the screen end in `announce`, which lets the
 * subclass update itself, then compares the current property values with those last told.
 */
#include "live_map/history/history_linked_state.h"

#include "live_map/history/asset_history_screen.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace vantorel {

HistoryLinkedState::HistoryLinkedState(QObject* parent)
    : QObject(parent)
{
    // Whoever tells `changed` (this or the state itself), the view has read what it tells.
    connect(this, &HistoryLinkedState::changed, this, [this] { m_told = toldValues(); });
}

// Reads through the virtual `metaObject`, so properties a subclass declares with `changed` as
// their notifier are included without being registered anywhere.
QVariantList HistoryLinkedState::toldValues() const
{
    QVariantList values;
    const QMetaObject* meta = metaObject();
    const QMetaMethod told = QMetaMethod::fromSignal(&HistoryLinkedState::changed);
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (const QMetaProperty property = meta->property(i); property.notifySignal() == told)
            values.append(property.read(this));
    return values;
}

HistoryLinkedState::~HistoryLinkedState()
{
    disconnect(m_screenConnection);
    disconnect(m_selectionConnection);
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
        // The link may now lead to another screen, so the screen's signals are reconnected before
        // the change is announced.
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
    // Cut first, so that a repeated call does not leave doubled connections, and a link without a
    // screen leaves none.
    disconnect(m_screenConnection);
    disconnect(m_selectionConnection);
    if (AssetHistoryScreenState* s = screen()) {
        m_screenConnection = connect(s, &AssetHistoryScreenState::changed, this, &HistoryLinkedState::announce);
        m_selectionConnection =
            connect(s, &AssetHistoryScreenState::selectionChanged, this, &HistoryLinkedState::announce);
    }
}

void HistoryLinkedState::announce()
{
    // Comes before the comparison, so that values the subclass refreshes here are part of it.
    linkedChanged();
    // A replay tick changes the link every frame; the view hears of it only when one of this
    // state's own values changed.
    if (!m_told.isEmpty() && toldValues() == m_told)
        return;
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
