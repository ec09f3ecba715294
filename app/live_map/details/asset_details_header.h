#pragma once

#include "desktop/native_tab_requests.h"
#include "live_map/fleet_panel/fleet_selection_actions.h"
#include "live_map/screen/asset_navigation.h"
#include "live_map/screen/map_directions.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vantorel {

/// One button of the selected asset's details header.
struct AssetDetailsAction
{
    /// "favourite", "follow", "details", "history", "movement", "directions", "share",
    /// "immobilisation", "close".
    QString id;
    /// The view's key; empty for buttons that carry none.
    QString key;
    QString tooltip;
    /// The material icon's name.
    QString icon;
    bool enabled = true;
    /// Drawn as selected (the followed asset's follow toggle, a favourite's star).
    bool selected = false;

    bool operator==(const AssetDetailsAction&) const = default;
};

/// What decides the header's actions for one asset.
struct AssetDetailsHeaderInputs
{
    QString assetId;
    /// The asset's client as the map pairs it; none reads "account" in the movement key.
    std::optional<QString> clientId;
    bool bluetoothOnly = false;
    bool hasMapPosition = false;
    bool favourite = false;
    bool canEditFavourites = false;
    bool savingFavourite = false;
    bool followed = false;
    /// A workspace that opens history tabs encloses the map.
    bool historyTabs = false;
    /// The asset's tracker details offer a share link.
    bool shareAvailable = false;
    /// The immobilisation state read for this very asset offers a command.
    bool immobilisationOffered = false;
    /// The screen lays the details out in its sidebar (wide enough); else they close by button.
    bool usesSidebar = true;
    /// The live controller is neither switching client nor loading and needs no sign-in.
    bool movementEnabled = true;
};

/// The header's actions in their order, each only where its condition holds.
QList<AssetDetailsAction> assetDetailsActions(const AssetDetailsHeaderInputs& inputs);

/// The side of every icon button of the header: 36 in the compact density, else 44.
double assetDetailsButtonExtent(bool compact);

/// The width the header needs to put its title and `actionCount` buttons on one row.
double assetDetailsHeaderRequiredWidth(int actionCount, double extent, double textScale);

/// Whether the header is one row: the available width is at least the required one, or there is
/// none to compare (unbounded or not measured yet).
bool assetDetailsHeaderOneRow(std::optional<double> availableWidth, int actionCount, double extent, double textScale);

/// The header's title: the asset's reference, else its name.
QString assetDetailsTitle(const QString& reference, const QString& name);

/// The local day a history request opens on: the given time, else the last record time (text read
/// as UTC when it carries no zone designator; unparseable text counts as absent), else now; a
/// day after now becomes now's. All in `now`'s time zone.
QDate assetHistoryDay(const std::optional<QDateTime>& time, const std::optional<QString>& recordTimeText,
                      const QDateTime& now);

/// The label of a pre-start answers request: control characters as spaces, trimmed and cut to
/// 512 UTF-16 units without splitting a surrogate pair; "Asset #" and the id when nothing is left.
QString prestartAnswersLabel(const QString& reference, const QString& name, const QString& assetId);

/// The neighbour `step` (−1 or 1) selects; an asset outside the list steps to the last (−1) or
/// the first (1) one. None for an empty list or a step past either end.
std::optional<QString> adjacentAssetId(const QStringList& assetIds, const QString& assetId, int step);

/// The phone sheet counts as expanded above this extent.
bool assetSheetExpanded(double extent);
/// Where the expand control moves the sheet: back to 0.54 when expanded, else under the map's
/// header, within 0.54 to 0.92.
double assetSheetExpandTarget(double extent, double headerBottom, double screenHeight);

} // namespace vantorel
