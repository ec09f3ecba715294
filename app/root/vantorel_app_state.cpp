/*
 * Holds the root's long-lived objects and the values the QML shell binds to. Routes, observers,
 * message bar and current pre-start are children of this object, while the update lifecycle is
 * merely attached. Its changes pass through the message tracker to the message bar.
 */
#include "root/vantorel_app_state.h"

#include "branding/brand.h"
#include "config.h"
#include "desktop/windows_update_lifecycle.h"
#include "desktop/windows_update_route_observer.h"

#include <stdexcept>

namespace vantorel {

// The observer is built from m_routes, so m_routes has to be declared before m_prestartRoutes:
// members initialise in declaration order.
VantorelAppState::VantorelAppState(QObject* parent)
    : QObject(parent)
    , m_routes(new RouteStack(this))
    , m_prestartRoutes(new CurrentPrestartRouteObserver(m_routes, this))
    , m_messageBar(new MessageBarHost(this))
    , m_currentPrestart(new CurrentPrestartSession(this))
{ }

VantorelAppState::~VantorelAppState()
{
    // The children are deleted later, by the QObject base destructor, so both are still alive
    // here.
    m_currentPrestart->dispose();
    m_prestartRoutes->dispose();
    // The lifecycle is not owned and may live on; cutting the connection keeps onUpdatePreparation
    // from running during teardown.
    if (m_updateLifecycle)
        disconnect(m_updateLifecycle, nullptr, this, nullptr);
}

QString VantorelAppState::appName() const
{
    return VantorelConfig::appName();
}

QUrl VantorelAppState::logoUrl() const
{
    return QUrl(Brand::current().logoUrl());
}

void VantorelAppState::setUnreadCount(int count)
{
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    emit unreadCountChanged();
}

void VantorelAppState::setBootScreen(QObject* screen)
{
    if (screen == m_bootScreen)
        return;
    m_bootScreen = screen;
    emit bootScreenChanged();
}

void VantorelAppState::setCurrentPrestartActions(QObject* actions)
{
    if (actions == m_currentPrestartActions)
        return;
    m_currentPrestartActions = actions;
    emit currentPrestartActionsChanged();
}

bool VantorelAppState::openTrackerLink()
{
    if (!m_prestartRoutes->actionsAllowed() || !m_bootScreen)
        return false;
    // The method is looked up by name at run time, so renaming it on the boot screen still
    // compiles but makes this answer false.
    return QMetaObject::invokeMethod(m_bootScreen, "openRuptela");
}

void VantorelAppState::setDeepLinks(std::unique_ptr<DeepLinkSource> links)
{
    if (m_deepLinks)
        throw std::logic_error("the deep links are set once");
    // Ownership passes from the unique_ptr to the QObject parent. A null source leaves the member
    // unset, so a later call may still set one.
    m_deepLinks = links.release();
    if (m_deepLinks)
        m_deepLinks->setParent(this);
}

void VantorelAppState::setTrackerLink(QObject* session)
{
    if (m_trackerLink)
        throw std::logic_error("the tracker link is set once");
    m_trackerLink = session;
    // Reparenting makes this object the owner, so the caller must not delete the session.
    if (m_trackerLink)
        m_trackerLink->setParent(this);
}

void VantorelAppState::attachUpdateLifecycle(WindowsUpdateLifecycle* lifecycle)
{
    if (m_updateLifecycle)
        throw std::logic_error("the update lifecycle is attached once");
    // A null lifecycle does not count as attached; after a real one, a second call throws even for
    // the same object.
    m_updateLifecycle = lifecycle;
    if (!lifecycle)
        return;
    connect(lifecycle, &WindowsUpdateLifecycle::changed, this, &VantorelAppState::onUpdatePreparation);
    // An update is not prepared under an open dialog or sheet; the observer lives with the root.
    new WindowsUpdateRouteObserver(*lifecycle, m_routes, this);
}

void VantorelAppState::onUpdatePreparation()
{
    const std::optional<QString> current = m_updateLifecycle ? m_updateLifecycle->message() : std::optional<QString>();
    // A missing message is passed on too, since that is what lets the tracker repeat an earlier
    // text.
    const std::optional<QString> show = m_updateMessages.take(current);
    if (!show)
        return;
    // Shown after the frame so a message raised while a route is being built lands on top.
    QPointer<MessageBarHost> bar = m_messageBar;
    // The callback runs later, so it captures its own copy of the text and a guarded pointer to
    // the bar.
    const QString text = *show;
    m_routes->afterNextFrame(this, [bar, text] {
        if (bar)
            bar->show(text, false);
    });
}

} // namespace vantorel
