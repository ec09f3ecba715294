/*
 * Connects QML items to the theme: a follower tracks the nearest scope and caches the resolved
 * context, and the attached object reads its colours through that cache. Scope moves, field
 * changes, wallpaper and brightness all end in one refresh, which signals only real differences.
 * The attached object forwards those signals to bindings and also opens sheets and dialogs for its
 * item.
 */
#include "prestart/ui/vn.h"

#include "navigation/qml_call.h"
#include "prestart/ui/vn_popups.h"

namespace vantorel {

VNScopeFollower::VNScopeFollower(QQuickItem* start, bool includeStart, QObject* parent)
    : QObject(parent)
    , m_tracker(new AncestorTracker(
          start, [](QQuickItem* item) { return qobject_cast<VNThemeScope*>(item) != nullptr; }, includeStart, this))
{
    connect(m_tracker, &AncestorTracker::foundChanged, this, &VNScopeFollower::followScope);
    connect(&platformWallpaper(), &PlatformWallpaperValue::changed, this, &VNScopeFollower::refresh);
    connect(&platformBrightness(), &PlatformBrightness::changed, this, &VNScopeFollower::refresh);
    // The tracker may already have found a scope, so the first resolution is done here without
    // waiting for a signal.
    followScope();
}

VNThemeScope* VNScopeFollower::scope() const
{
    return m_scope;
}

std::optional<VNScopeFields> VNScopeFollower::fields() const
{
    if (!m_scope)
        return std::nullopt;
    return m_scope->fields();
}

void VNScopeFollower::followScope()
{
    // The previous scope's connections go first; otherwise a scope the item has left would keep
    // triggering refreshes. On the first run both handles are empty and disconnecting does
    // nothing.
    disconnect(m_fieldsConnection);
    disconnect(m_backdropConnection);
    m_scope = qobject_cast<VNThemeScope*>(m_tracker->found());
    if (m_scope) {
        m_fieldsConnection = connect(m_scope, &VNThemeScope::fieldsChanged, this, &VNScopeFollower::refresh);
        m_backdropConnection = connect(m_scope, &VNThemeScope::backdropChanged, this, &VNScopeFollower::refresh);
    }
    refresh();
}

void VNScopeFollower::refresh()
{
    const VNThemeContext next =
        resolveThemeContext(fields(), platformWallpaper().hasFile(), platformBrightness().isDark());
    QQuickItem* backdrop = m_scope ? m_scope->backdrop() : nullptr;
    // Backdrop and context are compared separately, so a new backdrop alone does not restyle every
    // binding. During backdropChanged, context() still returns the previous value.
    if (backdrop != m_backdrop) {
        m_backdrop = backdrop;
        emit backdropChanged();
    }
    if (next != m_context) {
        m_context = next;
        emit contextChanged();
    }
}

// Passing true lets a scope's own VN resolve to that scope. m_item must stay declared before
// m_follower, whose initialiser reads it.
VN::VN(QObject* attachee)
    : QObject(attachee)
    , m_item(AncestorTracker::itemFor(attachee))
    , m_follower(new VNScopeFollower(m_item, true, this))
{
    connect(m_follower, &VNScopeFollower::contextChanged, this, &VN::changed);
    connect(m_follower, &VNScopeFollower::backdropChanged, this, &VN::backdropChanged);
}

VN* VN::qmlAttachedProperties(QObject* object)
{
    // The constructor makes the attachee the parent, which therefore deletes this object.
    return new VN(object);
}

Route* VN::showVNSheet(QQmlComponent* content, QQmlComponent* actions)
{
    return callFromQml(parent(), [&] { return openVNSheet(m_item, content, actions); });
}

Route* VN::showVNDialog(QQmlComponent* content)
{
    return callFromQml(parent(), [&] { return openVNDialog(m_item, content); });
}

} // namespace vantorel
