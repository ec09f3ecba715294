/*
 * Walks up the visual parents from the start item to the first match and repeats the walk when
 * that chain changes. Every resolve() drops the old watches and sets new ones on the items it
 * passed, so the watch list mirrors the latest walk.
 */
#include "navigation/ancestor_tracker.h"

#include <stdexcept>

namespace vantorel {

AncestorTracker::AncestorTracker(QQuickItem* start, Matcher matches, bool includeStart, QObject* parent)
    : QObject(parent)
    , m_start(start)
    , m_matches(std::move(matches))
    , m_includeStart(includeStart)
{
    if (!m_matches)
        throw std::invalid_argument("AncestorTracker needs a matcher");
    resolve();
}

QQuickItem* AncestorTracker::itemFor(QObject* object)
{
    for (QObject* o = object; o; o = o->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(o))
            return item;
    }
    return nullptr;
}

void AncestorTracker::resolve()
{
    for (const auto& watch : m_watches)
        disconnect(watch);
    m_watches.clear();

    QQuickItem* match = nullptr;
    for (QQuickItem* item = m_start; item; item = item->parentItem()) {
        if ((item != m_start || m_includeStart) && m_matches(item)) {
            match = item;
            break;
        }
        // A new parent anywhere below the match may put another match in between.
        m_watches.push_back(connect(item, &QQuickItem::parentChanged, this, &AncestorTracker::resolve));
        // Queued, so the new walk starts after the item's destructor has finished rather than
        // inside it.
        m_watches.push_back(connect(item, &QObject::destroyed, this, &AncestorTracker::resolve, Qt::QueuedConnection));
    }
    // The match is watched only for deletion: a new parent above it cannot change which match is
    // nearest.
    if (match) {
        m_watches.push_back(connect(match, &QObject::destroyed, this, &AncestorTracker::resolve, Qt::QueuedConnection));
    }
    if (match != m_found) {
        m_found = match;
        emit foundChanged();
    }
}

} // namespace vantorel
