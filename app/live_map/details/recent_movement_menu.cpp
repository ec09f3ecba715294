/*
 * Holds the state behind the recent movement button and derives its texts from the minutes,
 * loading, error and points that the owner sets. The setters emit changed() only when a value
 * really differs. openMenu gives the view its entries and a new generation, and choose takes that
 * number back to drop a choice from an outdated menu. The minutes stay as they are until the owner
 * answers a callback by setting them.
 */
#include "live_map/details/recent_movement_menu.h"

#include <QVariantMap>

namespace vantorel {

RecentMovementMenuState::RecentMovementMenuState(QObject* parent)
    : QObject(parent)
{ }

RecentMovementMenuState::~RecentMovementMenuState()
{
    dispose();
}

void RecentMovementMenuState::setMinutes(int minutes)
{
    if (minutes == m_minutes)
        return;
    m_minutes = minutes;
    emit changed();
}

void RecentMovementMenuState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit changed();
}

void RecentMovementMenuState::setError(const QString& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit changed();
}

void RecentMovementMenuState::setHasPoints(bool hasPoints)
{
    if (hasPoints == m_hasPoints)
        return;
    m_hasPoints = hasPoints;
    emit changed();
}

void RecentMovementMenuState::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    const bool wasEnabled = m_enabled;
    m_enabled = enabled;
    // The view removes the menu later, so an entry can still be tapped in between. Should the
    // button be enabled again by then, the new generation is what rejects that tap.
    if (wasEnabled && !enabled) {
        ++m_generation;
        emit generationChanged();
        closeOwnedMenu();
    }
    emit changed();
}

bool RecentMovementMenuState::failed() const
{
    // An error counts only while a window is on, and a text of mere blanks is no error.
    return m_minutes > 0 && !m_error.trimmed().isEmpty();
}

QString RecentMovementMenuState::badgeText() const
{
    return active() ? QString::number(m_minutes) + u'm' : QString();
}

QString RecentMovementMenuState::tooltip() const
{
    if (m_minutes < 1)
        return QStringLiteral("Recent movement: Off");
    return QStringLiteral("Recent movement: Last %1 minutes").arg(m_minutes);
}

QString RecentMovementMenuState::semanticValue() const
{
    // Loading comes before failure, so a retry reads as loading even while the old error is still
    // set.
    if (m_loading)
        return QStringLiteral("Loading");
    if (failed())
        return QStringLiteral("Could not load. Open to retry.");
    if (m_minutes < 1 || m_hasPoints)
        return QString();
    return QStringLiteral("No GPS movement");
}

QString RecentMovementMenuState::statusText() const
{
    // Off is tested first here, so the texts below never speak of 0 minutes.
    if (m_minutes < 1)
        return QStringLiteral("Choose a time window to show recent movement.");
    if (m_loading)
        return QStringLiteral("Loading recent movement…");
    if (failed())
        return m_error;
    if (m_hasPoints)
        return QStringLiteral("Last %1 minutes · updates each minute").arg(m_minutes);
    return QStringLiteral("No movement with GPS positions in the last %1 minutes.").arg(m_minutes);
}

QVariantList RecentMovementMenuState::openMenu()
{
    ++m_generation;
    m_menuOpen = true;
    emit generationChanged();
    QVariantList entries;
    // If the current minutes are not among the windows, say 45, no entry is ticked.
    for (int window : windows)
        entries.append(
            QVariantMap{{QStringLiteral("minutes"), window},
                        {QStringLiteral("label"),
                         window == 0 ? QStringLiteral("Off") : QStringLiteral("Last %1 minutes").arg(window)},
                        {QStringLiteral("key"), QStringLiteral("recent-movement-option-%1").arg(window)},
                        {QStringLiteral("ticked"), window == m_minutes}});
    return entries;
}

void RecentMovementMenuState::choose(int generation, int minutes)
{
    m_menuOpen = false;
    if (m_disposed || !m_enabled || generation != m_generation)
        return;
    // 0 is a real choice (off), so only a negative number falls through to the refresh.
    if (minutes >= 0) {
        if (m_onSelected)
            m_onSelected(minutes);
        return;
    }
    // The same condition as refreshEnabled(), tested again because loading may have begun after
    // the menu was opened.
    if (m_minutes > 0 && !m_loading && m_onRetry)
        m_onRetry();
}

void RecentMovementMenuState::dispose()
{
    // The destructor calls this too, so a second run must do nothing.
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    closeOwnedMenu();
    // Dropping the callbacks releases whatever they captured, even if this object lives on.
    m_onSelected = {};
    m_onRetry = {};
}

void RecentMovementMenuState::closeOwnedMenu()
{
    if (!m_menuOpen)
        return;
    // Cleared before the signal, so a handler that calls back in finds the menu closed and no
    // second request goes out.
    m_menuOpen = false;
    emit closeMenuRequested();
}

} // namespace vantorel
