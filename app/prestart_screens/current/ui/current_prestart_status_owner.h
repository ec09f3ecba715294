#pragma once

#include "navigation/content_slot.h"
#include "navigation/current_prestart_route_observer.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"

#include <QMetaObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// Put around a view that shows the live status of an asset's current pre-start: while
/// `claimsStatus` holds, the page that contains it claims that asset's status, and the banner
/// over the app hides while that page is the top one. Its content passes through unchanged.
/// It finds the app's route observer on its engine and follows the route whose frame holds it;
/// outside the app or outside any route it claims nothing.
class CurrentPrestartStatusOwner : public ContentSlot
{
    Q_OBJECT
    QML_ELEMENT
    // A QML number: the engine assigns no literal to a 64-bit integer property.
    Q_PROPERTY(double assetId READ assetIdNumber WRITE setAssetIdNumber NOTIFY assetIdChanged FINAL)
    Q_PROPERTY(bool claimsStatus READ claimsStatus WRITE setClaimsStatus NOTIFY claimsStatusChanged FINAL)

public:
    explicit CurrentPrestartStatusOwner(QQuickItem* parent = nullptr);
    ~CurrentPrestartStatusOwner() override;

    qint64 assetId() const { return m_assetId; }
    void setAssetId(qint64 assetId);
    double assetIdNumber() const { return double(m_assetId); }
    void setAssetIdNumber(double assetId) { setAssetId(qint64(assetId)); }
    bool claimsStatus() const { return m_claimsStatus; }
    void setClaimsStatus(bool claims);

    /// The observer it claims with and the route it claims for, as last read.
    CurrentPrestartRouteObserver* observer() const { return m_observer; }
    Route* route() const { return m_route; }

signals:
    void assetIdChanged();
    void claimsStatusChanged();

protected:
    void componentComplete() override;

private:
    void follow();
    void updateClaim();

    qint64 m_assetId = 0;
    bool m_claimsStatus = true;
    bool m_complete = false;
    QPointer<Navigation> m_navigation;
    QPointer<CurrentPrestartRouteObserver> m_observer;
    QPointer<Route> m_route;
};

} // namespace vantorel
