#pragma once

#include "live_map/fleet/map_category_assignment.h"

namespace vantorel {

/// Checks of the site assignment.
namespace map_site_assignment {

/// A copy of 1 to 100 distinct asset ids; otherwise "Choose between 1 and 100 distinct assets.".
QStringList assetIds(const QStringList& ids);
/// Fails with the fleet-view sentence of site assignment when the view is no longer current.
void checkCurrent(const MapAssignmentCurrent& isCurrent);
/// The editor of `assetId` with a valid revision and site, that may be moved.
void validateEditor(const AssetControlEditorData& editor, const QString& assetId);
/// Options of exactly these assets, allowing a move, with distinct valid sites.
void validateOptions(const AssetControlBulkOptions& options, const QStringList& assetIds);

} // namespace map_site_assignment

/// Opens site assignment for the assets of a fleet view.
struct MapSiteAssignment
{
    /// Fails before asking the factory when the ids are not 1 to 100 distinct ids.
    static QCoro::Task<std::shared_ptr<MapSiteAssignmentSession>>
    open(QStringList assetIds, AssetControlRepositoryFactory createRepository, MapAssignmentCurrent isCurrent);
};

} // namespace vantorel
