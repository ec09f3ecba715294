/*
 * Loads an asset's settings action through a client made for this one call. The session is
 * verified, the asset's detail is read and the session is verified again before the detail is
 * searched. The caller's check runs after each of these waits, so a menu that has gone out of date
 * gets an exception instead of an action.
 */
#include "live_map/fleet/map_asset_settings.h"

#include "asset_control/native_asset_control_api.h"

#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace vantorel {

namespace {

AssetControlException plain(const char* sentence)
{
    return AssetControlException(QString::fromUtf8(sentence), AssetControlException::Flags{});
}

void checkCurrentAssetSettings(const MapAssignmentCurrent& isCurrent)
{
    // A caller that passes no check counts as current.
    if (isCurrent && !isCurrent())
        throw plain("The fleet view changed. Open asset settings again.");
}

/// Closes the client on every way out of the load.
struct ClosesRepository
{
    std::unique_ptr<AssetControlRepository> repository;
    ~ClosesRepository()
    {
        if (repository)
            repository->close();
    }
};

} // namespace

QCoro::Task<std::optional<AssetControlAction>>
MapAssetSettings::loadAction(QString assetId, AssetControlRepositoryFactory createRepository,
                             MapAssignmentCurrent isCurrent)
{
    try {
        assetControlId(assetId);
    } catch (const std::invalid_argument&) {
        throw plain("Choose a valid asset to open its settings.");
    }
    checkCurrentAssetSettings(isCurrent);
    auto made = createRepository();
    std::unique_ptr<AssetControlRepository> repository = co_await made;
    ClosesRepository held;
    held.repository = std::move(repository);
    checkCurrentAssetSettings(isCurrent);
    // The session check is called on the native type, so another kind of client is refused rather
    // than used unverified.
    auto* api = dynamic_cast<NativeAssetControlApi*>(held.repository.get());
    if (!api)
        throw plain("Could not verify this asset’s settings action.");
    auto verified = api->verifySession();
    co_await verified;
    checkCurrentAssetSettings(isCurrent);
    auto loaded = api->detail(assetId);
    const AssetControlDetail detail = co_await loaded;
    checkCurrentAssetSettings(isCurrent);
    // Verifying again after the read means the detail is used only with a session checked on both
    // sides of it.
    auto again = api->verifySession();
    co_await again;
    checkCurrentAssetSettings(isCurrent);
    if (detail.assetId != assetId)
        throw plain("The asset identity changed. Reload the fleet.");
    QList<AssetControlAction> settings;
    for (const AssetControlAction& action : detail.actions)
        if (action.key == QLatin1String("settings"))
            settings.append(action);
    if (settings.isEmpty())
        co_return std::nullopt;
    // With two settings actions there is no telling which one is meant, so neither is returned.
    if (settings.size() > 1)
        throw plain("Could not verify this asset’s settings action.");
    // Read afresh, so that the action passes its own checks again before a page opens.
    try {
        const AssetControlAction& found = settings.first();
        const AssetControlAction action = AssetControlAction::fromJson(
            {{"key", found.key.toStdString()}, {"label", found.label.toStdString()}, {"path", found.path.toStdString()}});
        // The path must name the asset that was asked for: a query of asset_id=7 is refused for
        // asset 12. The exception is caught just below and becomes the plain sentence.
        const QUrlQuery query(QUrl(action.path).query());
        if (query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded) != assetId)
            throw std::invalid_argument("The settings asset identity differs.");
        co_return action;
    } catch (const std::invalid_argument&) {
        throw plain("Could not verify this asset’s settings action.");
    }
}

} // namespace vantorel
