/*
 * Keeps one claim with the route observer in step with the item's asset id, its claims flag and
 * the route it sits under. The setters and follow() all end in updateClaim(), which either
 * registers the claim or withdraws it. Nothing is claimed before componentComplete(), and the
 * destructor withdraws what is left.
 */
#include "prestart_screens/current/ui/current_prestart_status_owner.h"

#include <QtQml/qqml.h>

namespace vantorel {

CurrentPrestartStatusOwner::CurrentPrestartStatusOwner(QQuickItem* parent)
    : ContentSlot(parent)
{ }

CurrentPrestartStatusOwner::~CurrentPrestartStatusOwner()
{
    if (m_observer)
        m_observer->removeStatusOwner(this);
}

void CurrentPrestartStatusOwner::setAssetId(qint64 assetId)
{
    if (assetId == m_assetId)
        return;
    m_assetId = assetId;
    updateClaim();
    emit assetIdChanged();
}

void CurrentPrestartStatusOwner::setClaimsStatus(bool claims)
{
    if (claims == m_claimsStatus)
        return;
    m_claimsStatus = claims;
    updateClaim();
    emit claimsStatusChanged();
}

void CurrentPrestartStatusOwner::componentComplete()
{
    ContentSlot::componentComplete();
    m_complete = true;
    // The attached navigation object follows reparenting, so a moved owner follows its route.
    m_navigation = qobject_cast<Navigation*>(qmlAttachedPropertiesObject<Navigation>(this, true));
    if (m_navigation)
        connect(m_navigation, &Navigation::changed, this, &CurrentPrestartStatusOwner::follow);
    follow();
}

void CurrentPrestartStatusOwner::follow()
{
    CurrentPrestartRouteObserver* observer = CurrentPrestartStatusScope::maybeOf(this);
    // Withdraw before m_observer is overwritten; afterwards nothing here could reach the old
    // claim.
    if (m_observer && m_observer != observer)
        m_observer->removeStatusOwner(this);
    m_observer = observer;
    m_route = m_navigation ? m_navigation->route() : nullptr;
    updateClaim();
}

void CurrentPrestartStatusOwner::updateClaim()
{
    // Setters that run before completion only store their value; follow() then makes the first
    // claim with all of them.
    if (!m_complete || !m_observer)
        return;
    if (!m_claimsStatus || !m_route)
        m_observer->removeStatusOwner(this);
    else
        m_observer->setStatusOwner(this, m_route, m_assetId);
}

} // namespace vantorel
