/*
 * Serves the screen's asset category actions and the copying of an asset's location.
 * allClientFavourites() decides whether the favourites controller or the map's data is asked, and
 * once m_released is set the category actions are unavailable and learning names or refreshing
 * does nothing.
 */
#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/tools/native_map_tools.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vantorel {

namespace {

QString keyPart(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("null");
}

QString keyPart(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString LiveMapScreenState::categoryScopeKey() const
{
    // Absent parts are written as "null", so a missing account differs from an empty one: no
    // account and client c1 with both flags off gives "null|c1|false|false".
    const std::optional<QString> account =
        m_scope.viewScope ? std::optional<QString>(m_scope.viewScope->accountNamespace()) : std::nullopt;
    return keyPart(account) + u'|' + keyPart(m_data->selectedClientId()) + u'|' + keyPart(allClientFavourites()) + u'|'
        + keyPart(m_data->showingAllClients());
}

bool LiveMapScreenState::categoryActionsAvailable() const
{
    if (m_released || !m_inputs.createAssetControlRepository || !m_scope.active)
        return false;
    if (m_data->selectingClient() || m_data->needsSignIn())
        return false;
    // A missing favourites sign-in blocks the actions only while the all-client favourites are in
    // use.
    return !(allClientFavourites() && m_favouritesController->signInRequired());
}

void LiveMapScreenState::learnCategoryNames(const QList<QPair<QString, QString>>& idsAndNames)
{
    if (!m_released)
        m_mapTools->learnCategoryNames(idsAndNames);
}

QCoro::Task<> LiveMapScreenState::refreshCategoryAssets()
{
    if (m_released)
        co_return;
    // m_released is checked only before the await, and nothing of the screen is read after it;
    // code added there would need to check again.
    if (allClientFavourites()) {
        auto refreshing = m_favouritesController->refresh();
        co_await refreshing;
    } else {
        auto refreshing = m_data->refresh();
        co_await refreshing;
    }
}

bool LiveMapScreenState::copyAssetLocation(const QString& assetId)
{
    const std::optional<LiveMapAsset> asset = assetById(assetId);
    // An unknown id and an asset without a position end alike: false, no message and an untouched
    // clipboard.
    const std::optional<GeoPoint> point = asset ? asset->mapPosition() : std::nullopt;
    if (!point)
        return false;
    // A process without a GUI (a headless test) has no clipboard to write to.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(QString::number(point->latitude, 'f', 6) + QStringLiteral(", ")
                                              + QString::number(point->longitude, 'f', 6));
    emit mapMessage(QStringLiteral("Location copied."));
    return true;
}

} // namespace vantorel
