#pragma once

#include "e2e_walks/walk_driver.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace vantorel::walks {

/// What many walks do on the way to their own steps, as a person does it.
namespace app {

/// From the welcome card: presses Sign In and sends the platform's sign-in page as `username`.
void signIn(WalkDriver& d, const QString& username, const QString& password);
/// The demo password of a demo account.
QString demoPassword(const QString& username);
/// On the home: presses the card `key` until the home gives way. The home's cards and buttons
/// still arrive for a moment after sign-in, moving the cards, and a press that lands as they
/// move opens nothing: a person presses again.
void pressHomeCard(WalkDriver& d, const QString& key);
/// On the home: opens Live Map and waits until the fleet is listed.
void openLiveMap(WalkDriver& d);
/// Brings the fleet list on screen where the layout of this width hides it: the sidebar button
/// where the details took its place, the map's search in the narrow layout.
void showFleetList(WalkDriver& d);
/// The fleet list's asset ids as the list shows them, first to last.
QStringList listedAssets(WalkDriver& d);
/// Scrolls the fleet list from the top until a tile whose status line begins with `status`
/// shows, and gives its asset id.
QString findAssetWithStatus(WalkDriver& d, const QString& status, const QStringList& skipped = {});
/// Scrolls the fleet list until the tile of `assetId` shows.
void findAsset(WalkDriver& d, const QString& assetId);
/// Types `text` into the fleet list's search and picks `assetId` among the account's matches;
/// waits for its details.
void searchAndSelect(WalkDriver& d, const QString& text, const QString& assetId);
/// Selects an asset in the fleet list and waits for its details.
void selectAsset(WalkDriver& d, const QString& assetId);

/// Finds the asset through the fleet search, selects it and opens its history from the details;
/// waits until the history's route has loaded.
void openHistoryOf(WalkDriver& d, const QString& search, const QString& assetId);
/// Opens the selected asset's details tab named `name` ("activity", "insights", "cameras",
/// "bluetooth"), pressing it again when the strip was made anew under the press.
void openDetailsTab(WalkDriver& d, const QString& name);
/// Opens the selected asset's history from its details (the clock button); waits for its screen.
void openSelectedHistory(WalkDriver& d);

/// The shown history's screen state.
QObject* historyScreen(WalkDriver& d);
/// Waits until the shown history has loaded its range and worked out its views.
void historyReady(WalkDriver& d, int timeoutMs = 5000);
/// Opens the history of the demo's first asset, HC-0001, as the walks' text says, and waits
/// until it is ready.
void openDemoHistory(WalkDriver& d);
/// Chooses the shown history's view `key` as a person does at this width: from the rail or the
/// narrow layout's chips, else from the view selector between them; waits for it to be chosen.
void chooseHistoryView(WalkDriver& d, const QString& key);

/// Loads the shown history from the start of `first` to now through the range dialog, as a
/// person picks the day; returns once Load history is pressed and the dialog took the range.
void loadHistoryFrom(WalkDriver& d, QDate first);

/// Taps the shown history's route (where a route mark that leaves taps to the map stands),
/// fitting the route into view first when no such mark is on screen, until the data point view
/// shows.
void tapRoute(WalkDriver& d);

/// The items under `root` whose whole name matches `name`, in tree order.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QRegularExpression& name);
/// The first item under `root` named `name`; fails the walk when there is none.
QQuickItem* childNamed(WalkDriver& d, QQuickItem* root, const QString& name);
/// The visible items whose whole name is `prefix` and a number: cards and tiles, not their parts.
QList<QQuickItem*> visibleNumbered(WalkDriver& d, const QString& prefix);

} // namespace app
} // namespace vantorel::walks
