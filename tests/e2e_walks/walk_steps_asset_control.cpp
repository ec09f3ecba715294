// The asset control block: the home's Asset Control card opens the browser on the whole fleet;
// the hierarchy's presentations, a site picked in its tree, a search and a status filter narrow
// the cards; three assets ticked are moved to another site through the bulk dialog; the table
// with a column moved; View in map opens a live map tab; the title bar's Asset Control button
// brings the same tab back, and its back arrow returns to the map. A check goes on to press
// every other control of the browser once.
#include "e2e_walks/walk_app.h"

#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>

namespace vantorel::walks {
namespace {

// cardIds() cuts this off a name to get the asset's id; firstCard() and the search step put it
// back to find the card again.
const QString cardPrefix = QStringLiteral("asset-control-card-");

// The ids keep the order in which the driver lists the cards. Steps compare whole lists, so the
// same cards in another order count as a change, which is what the sort step waits for.
QStringList cardIds(WalkDriver& d)
{
    QStringList ids;
    // The cards' own parts share the prefix; a card is named by its asset's id, all digits.
    static const QRegularExpression assetId(QStringLiteral("\\A[0-9]+\\z"));
    // A name ending in "1001" after the prefix gives an id; "asset-control-card-title" leaves
    // "title", which fails the digits test and is dropped.
    for (QQuickItem* card : d.shownWithPrefix(cardPrefix))
        if (const QString id = card->objectName().mid(cardPrefix.size()); assetId.match(id).hasMatch())
            ids.append(id);
    return ids;
}

// The tabs whose title reads "Asset Control".
int assetControlTabs(WalkDriver& d)
{
    // Tabs are found by the prefix of their label and counted by the exact title, so a tab titled
    // "Asset Control 2" would not count.
    int tabs = 0;
    for (QQuickItem* title : d.shownWithPrefix(QStringLiteral("webview-tab-label-")))
        tabs += title->property("text").toString() == QLatin1String("Asset Control") ? 1 : 0;
    return tabs;
}

// An item that is not shown reads as empty, the same as one without text, so a step can poll a
// heading or a count without testing for null first.
QString textOf(WalkDriver& d, const QString& name)
{
    QQuickItem* item = d.shown(name);
    return item ? item->property("text").toString() : QString();
}

// The browser settled on a list: no placeholder, no list load under way.
void cardsReady(WalkDriver& d, const QString& what)
{
    // Neither half is enough alone: cards of the former list can still show while the next one
    // loads, and a list without the placeholder may hold nothing. A scope that has no asset
    // therefore runs into the 20 second limit instead of passing.
    d.waitFor([&] { return !cardIds(d).isEmpty() && !d.shown(QStringLiteral("asset-control-list-skeleton")); }, what,
              20000);
}

void browserReady(WalkDriver& d)
{
    // The order matters: the heading is read once, without a wait, so the browser and its cards
    // have to be there first.
    d.waitShown(QStringLiteral("asset-control-browser"), 15000);
    cardsReady(d, QStringLiteral("Asset Control shows no asset card"));
    const QString scope = textOf(d, QStringLiteral("asset-control-scope-title"));
    if (scope != QLatin1String("All assets"))
        d.fail(QStringLiteral("Asset Control shows %1, not the whole fleet").arg(scope));
}

// A narrow browser picks its scope from a list in place of the hierarchy panel.
// Noted once the browser first shows, as the window keeps its size.
bool narrow(WalkDriver& d)
{
    const QString key = QStringLiteral("narrow");
    // The first call decides for the rest of the walk, and "no" is stored as well as "yes". That
    // first call has to come while the browser is on screen, since a picker that is not shown
    // counts as wide.
    if (!d.memo().contains(key))
        d.memo().insert(key, !d.shownWithPrefix(QStringLiteral("asset-control-scope-picker-")).isEmpty());
    return d.memo().value(key).toBool();
}

// The pane is passed by its own name because it does not always follow from the mode: the tree's
// pane is plain "asset-control-hierarchy", without a suffix.
void chooseMode(WalkDriver& d, const QString& mode, const QString& shownPane)
{
    d.click(QStringLiteral("asset-control-hierarchy-mode-") + mode);
    d.waitShown(shownPane, 5000);
}

// Down the tree's first branch to its first site and picks it: each round opens the first
// branch the round before brought in.
void pickInTree(WalkDriver& d)
{
    // Holds names rather than items, as a tree may rebuild its rows when a branch opens. With A
    // and B on show, the first round opens A and notes both; when A1 then appears between them, it
    // is the first name not yet noted and is opened next.
    QStringList seen;
    // Three levels at most. If a site already shows, because the tree was left open, no branch is
    // touched.
    for (int depth = 0; depth < 3 && d.shownWithPrefix(QStringLiteral("asset-control-scope-site:")).isEmpty();
         ++depth) {
        QQuickItem* next = nullptr;
        const QList<QQuickItem*> branches = d.shownWithPrefix(QStringLiteral("asset-control-expand-"));
        for (QQuickItem* expand : branches)
            if (!next && !seen.contains(expand->objectName()))
                next = expand;
        // The click below uses next without a test, so it relies on fail() not coming back.
        if (!next)
            d.fail(QStringLiteral("the hierarchy offers no branch to open"));
        // Notes the branches not opened too; otherwise the next round could turn to a sibling of
        // the first branch instead of going down inside it.
        for (QQuickItem* expand : branches)
            seen.append(expand->objectName());
        // Counted before the click, so that growth shows the branch brought something in. The
        // prefix covers sites as well as the levels above them.
        const qsizetype rows = d.shownWithPrefix(QStringLiteral("asset-control-scope-")).size();
        d.click(next, QStringLiteral("the first branch"));
        d.waitFor([&] { return d.shownWithPrefix(QStringLiteral("asset-control-scope-")).size() > rows; },
                  QStringLiteral("opening the first branch showed nothing under it"), 5000);
    }
    // Asked again because the loop also ends after its third round, with or without a site.
    const QList<QQuickItem*> sites = d.shownWithPrefix(QStringLiteral("asset-control-scope-site:"));
    if (sites.isEmpty())
        d.fail(QStringLiteral("the hierarchy's first branch shows no site"));
    d.click(sites.first(), QStringLiteral("the first site"));
}

// The steps build on one another: a step finds the windows as the one before left them, and the
// memo carries "narrow" and "site" forward. Moving or dropping a step means checking what later
// ones expect, such as the table view or the site picked.
const WalkStepRegistration steps{
    {"asset-control/sign-in",
     [](WalkDriver& d) {
         app::signIn(d, QStringLiteral("admin"), app::demoPassword(QStringLiteral("admin")));
         // The home's card is the sign that signing in is over, and the thing the next step
         // clicks.
         d.waitShown(QStringLiteral("launcher-option-asset-control"), 15000);
     }},
    {"asset-control/open",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-option-asset-control"));
         browserReady(d);
         // The result is dropped on purpose: the call stores the answer now, while the browser is
         // in front and on its first view.
         narrow(d);
         d.screenshot(QStringLiteral("asset-control-walk-list"));
     }},
    {"asset-control/hierarchy-modes",
     [](WalkDriver& d) {
         if (narrow(d)) {
             d.say(QStringLiteral("narrow: the hierarchy's presentations are the wide browser's"));
             return;
         }
         // The panel may be hidden; its show button is pressed only when the mode buttons are
         // missing.
         if (!d.shown(QStringLiteral("asset-control-hierarchy-modes")))
             d.click(QStringLiteral("asset-control-show-hierarchy"));
         chooseMode(d, QStringLiteral("columns"), QStringLiteral("asset-control-hierarchy-columns"));
         d.screenshot(QStringLiteral("asset-control-walk-columns"));
         chooseMode(d, QStringLiteral("list"), QStringLiteral("asset-control-hierarchy-list"));
         // The categories presentation is optional: without its button the walk goes on and does
         // not fail.
         if (d.shown(QStringLiteral("asset-control-hierarchy-mode-categories"))) {
             chooseMode(d, QStringLiteral("categories"), QStringLiteral("asset-control-hierarchy-categories"));
             d.screenshot(QStringLiteral("asset-control-walk-categories"));
         }
         // Ends on the tree, because pickInTree() in the next step needs the tree's expand
         // buttons.
         chooseMode(d, QStringLiteral("tree"), QStringLiteral("asset-control-hierarchy"));
     }},
    {"asset-control/pick-site",
     [](WalkDriver& d) {
         // Goes by the picker itself, not by narrow(), since the item is needed below to read its
         // model and to click it.
         const QList<QQuickItem*> pickers = d.shownWithPrefix(QStringLiteral("asset-control-scope-picker-"));
         if (pickers.isEmpty()) {
             pickInTree(d);
         } else {
             // A narrow browser picks its scope from a list.
             QString label;
             // Each entry is a map with a value and a label. The first whose value starts with
             // "site:" gives the label: from "group:1" / "North" and "site:7" / "Depot", the text
             // to click is "Depot". Later sites are passed over because label is no longer empty.
             for (const QVariant& entry : pickers.first()->property("model").toList()) {
                 const QVariantMap fields = entry.toMap();
                 if (label.isEmpty()
                     && fields.value(QStringLiteral("value")).toString().startsWith(QLatin1String("site:")))
                     label = fields.value(QStringLiteral("label")).toString();
             }
             if (label.isEmpty())
                 d.fail(QStringLiteral("the scope picker lists no site"));
             d.click(pickers.first(), QStringLiteral("the scope picker"));
             d.clickText(label);
         }
         // The heading has to change before the cards are looked at: those of the whole fleet are
         // still on screen right after the click and would satisfy cardsReady() at once.
         d.waitFor(
             [&] { return textOf(d, QStringLiteral("asset-control-scope-title")) != QLatin1String("All assets"); },
             QStringLiteral("picking a site left the heading on All assets"), 10000);
         cardsReady(d, QStringLiteral("the site shows no asset card"));
         // Kept for two later steps: the move has to choose a destination other than this site,
         // and the title bar's new tab has to show this same heading.
         d.memo().insert(QStringLiteral("site"), textOf(d, QStringLiteral("asset-control-scope-title")));
         d.screenshot(QStringLiteral("asset-control-walk-site"));
     }},
    {"asset-control/search",
     [](WalkDriver& d) {
         // Taken before the search narrows anything. The step before ended with cards on show,
         // which the first() calls below rely on.
         const QStringList before = cardIds(d);
         // Gives the field the keyboard, as typeText() names no target.
         d.click(QStringLiteral("asset-control-search"));
         // The first card's reference narrows the site to that asset.
         QQuickItem* first = d.shown(cardPrefix + before.first());
         QString reference;
         // Looks inside the one card, since the cards' titles share a single object name and a
         // search over the window could give another asset's title.
         for (QQuickItem* item : first->findChildren<QQuickItem*>(QStringLiteral("asset-control-card-title")))
             reference = item->property("text").toString();
         if (reference.isEmpty())
             d.fail(QStringLiteral("the first card shows no title to search for"));
         d.typeText(reference);
         // Asks that the searched card is still there, not that it stands alone, as other assets
         // may match the same text.
         d.waitFor(
             [&] {
                 const QStringList now = cardIds(d);
                 return now.contains(before.first()) && !d.shown(QStringLiteral("asset-control-list-skeleton"));
             },
             QStringLiteral("searching %1 did not keep its card").arg(reference), 15000);
         d.screenshot(QStringLiteral("asset-control-walk-search"));
         // The filter and move steps need the site's full list again; the move takes three assets.
         d.click(QStringLiteral("asset-control-search-clear"));
         cardsReady(d, QStringLiteral("clearing the search brought no card back"));
     }},
    {"asset-control/filter",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-filter-all"));
         cardsReady(d, QStringLiteral("the All status shows no asset card"));
         // Active stays in force after this step, so the three assets moved next are taken from
         // the active ones.
         d.click(QStringLiteral("asset-control-filter-active"));
         cardsReady(d, QStringLiteral("the Active status shows no asset card"));
         d.screenshot(QStringLiteral("asset-control-walk-filter"));
     }},
    {"asset-control/move-three",
     [](WalkDriver& d) {
         // The cards fade in one after another.
         d.waitFor([&] { return cardIds(d).size() >= 3; }, QStringLiteral("the site shows fewer than three assets"),
                   5000);
         // One reading serves the ticks and the check at the end. Reading the ids again after the
         // move would give the cards that stayed, not the three that left.
         const QStringList ids = cardIds(d);
         for (int i = 0; i < 3; ++i)
             d.click(QStringLiteral("asset-control-tick-") + ids[i]);
         d.waitShown(QStringLiteral("asset-control-selection-bar"));
         d.screenshot(QStringLiteral("asset-control-walk-selection"));
         d.click(QStringLiteral("asset-control-bulk-move"));
         d.waitShown(QStringLiteral("asset-control-bulk-title"), 10000);
         QQuickItem* site = d.waitShown(QStringLiteral("asset-control-bulk-site"), 15000);
         // The choice can be on screen before its sites have loaded, so its entries are waited for
         // apart from the control.
         d.waitFor([&] { return !site->property("model").toStringList().isEmpty(); },
                   QStringLiteral("the move offers no destination site"), 15000);
         // Another site than the one the three are in.
         const QString from = d.memo().value(QStringLiteral("site")).toString();
         QString to;
         // Compares by contains(), since a label may say more than the site's name. With "Depot
         // North" as the source, "Depot North (Brisbane)" is skipped and "Depot South" taken. A
         // site whose name merely includes the source's is skipped too, which costs one candidate
         // and no more.
         for (const QString& label : site->property("model").toStringList())
             if (to.isEmpty() && !label.contains(from))
                 to = label;
         if (to.isEmpty())
             d.fail(QStringLiteral("the move offers no site but %1").arg(from));
         d.click(site, QStringLiteral("the destination site"));
         d.clickText(to);
         // Apply comes on after the destination is taken in; a click before that would reach a
         // disabled button and change nothing.
         d.waitFor([&] { return d.shown(QStringLiteral("asset-control-bulk-apply"))->isEnabled(); },
                   QStringLiteral("choosing a destination left Apply off"), 5000);
         d.screenshot(QStringLiteral("asset-control-walk-bulk"));
         d.click(QStringLiteral("asset-control-bulk-apply"));
         // The message carries the number, so a move that reached two of the three assets does not
         // pass.
         d.waitShownText(QStringLiteral("3 assets updated."), 20000);
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-bulk-title")); },
                   QStringLiteral("the bulk dialog stayed open after its change"), 10000);
         cardsReady(d, QStringLiteral("the site shows no card after the move"));
         // The list is read again after the change: the old cards may still show until it lands.
         const QStringList moved = ids.mid(0, 3);
         d.waitFor(
             [&] {
                 const QStringList now = cardIds(d);
                 return std::none_of(moved.begin(), moved.end(), [&](const QString& id) { return now.contains(id); });
             },
             QStringLiteral("the moved assets still show in the site they were moved from"), 10000);
         d.screenshot(QStringLiteral("asset-control-walk-moved"));
     }},
    {"asset-control/table",
     [](WalkDriver& d) {
         // Returning here counts as a pass, and leaves a narrow browser on its cards; the title
         // bar step allows for that.
         if (narrow(d)) {
             d.say(QStringLiteral("narrow: the table is the wide browser's"));
             return;
         }
         // The table stays chosen after this step, and the title bar step expects to find it again
         // in a new tab.
         d.click(QStringLiteral("asset-control-view-mode-table"));
         d.waitShown(QStringLiteral("asset-control-fleet-table"), 10000);
         d.waitFor([&] { return !d.shownWithPrefix(QStringLiteral("asset-fleet-row-")).isEmpty(); },
                   QStringLiteral("the table shows no row"), 15000);
         // The top row's cells, left to right (their texts share the prefix).
         const auto columnsShown = [&] {
             // Works from positions, because the order in which the driver lists items need not be
             // the order on screen. Cells are gathered with their place in the window, cut down to
             // the top row and sorted by x.
             QList<std::pair<QPointF, QString>> placed;
             for (QQuickItem* cell : d.shownWithPrefix(QStringLiteral("asset-fleet-cell-"))) {
                 const QString name = cell->objectName();
                 if (name != QLatin1String("asset-fleet-cell-first")
                     && name != QLatin1String("asset-fleet-cell-second"))
                     placed.append({cell->mapToScene(QPointF()), name});
             }
             // first() below needs at least one cell. An empty answer also tells the waits that
             // the table has not been drawn yet.
             if (placed.isEmpty())
                 return QStringList();
             qreal top = placed.first().first.y();
             for (const auto& [at, name] : placed)
                 top = std::min(top, at.y());
             QList<std::pair<qreal, QString>> row;
             // Two units of slack keep cells of one row together. With cells at y 100, 100.5 and
             // 140, the top is 100: the first two belong to the row and the third to the next one.
             for (const auto& [at, name] : placed)
                 if (at.y() < top + 2)
                     row.append({at.x(), name});
             // Pairs sort by x first, so the names come out left to right; the name decides only
             // between equal positions.
             std::sort(row.begin(), row.end());
             QStringList names;
             for (const auto& [x, name] : row)
                 names.append(name);
             return names;
         };
         // Waits for cells before taking the order to compare with. An empty list here would make
         // the first cells drawn later look like a moved column.
         d.waitFor([&] { return !columnsShown().isEmpty(); }, QStringLiteral("the table's rows show no cell"), 5000);
         const QStringList before = columnsShown();
         d.click(QStringLiteral("asset-fleet-arrange-columns"));
         d.waitShown(QStringLiteral("asset-fleet-column-order-list"));
         const QList<QQuickItem*> down = d.shownWithPrefix(QStringLiteral("asset-fleet-order-down-"));
         if (down.isEmpty())
             d.fail(QStringLiteral("the column order offers no column to move"));
         // The end of the button's name tells which column it moves; it is kept as text because
         // the dialog and its buttons are gone when the last message may need it.
         const QString moved = down.first()->objectName().mid(QStringLiteral("asset-fleet-order-down-").size());
         d.click(down.first(), QStringLiteral("move %1 right").arg(moved));
         d.screenshot(QStringLiteral("asset-control-walk-columns-order"));
         d.click(QStringLiteral("asset-fleet-column-order-apply"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-fleet-column-order-list")); },
                   QStringLiteral("the column order dialog did not close on Apply"), 5000);
         // Asks that the order differs from before, not for an exact new place. The rows may be
         // drawn again after Apply, so it is polled.
         d.waitFor([&] { return columnsShown() != before; },
                   QStringLiteral("moving %1 right left the table's columns as they were").arg(moved), 5000);
         d.screenshot(QStringLiteral("asset-control-walk-table"));
     }},
    {"asset-control/view-in-map",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-view-in-map"));
         d.waitShown(QStringLiteral("mapView"), 20000);
         // The map alone does not prove the tab came to the front, so the browser must also have
         // left the screen. Its tab stays open: the next step counts it.
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-browser")); },
                   QStringLiteral("View in map did not bring a live map in front of Asset Control"), 10000);
         d.screenshot(QStringLiteral("asset-control-walk-map"));
     }},
    {"asset-control/title-bar",
     [](WalkDriver& d) {
         // The open tab shows a site now, so the button's whole-fleet request opens a tab of its
         // own, which takes up the account's saved view: the site, in the table.
         d.click(QStringLiteral("workspace-open-asset-control"));
         d.waitShown(QStringLiteral("asset-control-browser"), 15000);
         // The table step did nothing in a narrow browser, so the new tab opens on cards there and
         // on the table otherwise.
         if (narrow(d))
             cardsReady(d, QStringLiteral("the new Asset Control tab shows no asset card"));
         else
             d.waitFor([&] { return !d.shownWithPrefix(QStringLiteral("asset-fleet-row-")).isEmpty(); },
                       QStringLiteral("the new Asset Control tab shows no table"), 20000);
         // The heading noted when the site was picked is the measure here: showing it in a fresh
         // tab means the scope was restored and not reset to the whole fleet.
         const QString site = d.memo().value(QStringLiteral("site")).toString();
         if (const QString shown = textOf(d, QStringLiteral("asset-control-scope-title")); shown != site)
             d.fail(QStringLiteral("the new Asset Control tab shows %1, not the saved %2").arg(shown, site));
         // Two is exact: the tab left behind by View in map and the one just opened. One would
         // mean the old tab was reused, three that the click opened more than it should.
         if (const int tabs = assetControlTabs(d); tabs != 2)
             d.fail(QStringLiteral("\"Open native Asset Control\" left %1 Asset Control tabs, not two").arg(tabs));
         d.screenshot(QStringLiteral("asset-control-walk-title-bar"));
     }},
    {"asset-control/back",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-close"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-browser")); },
                   QStringLiteral("the tab's back arrow did not bring another tab to the front"), 10000);
         // Despite the button's name, the tab must outlive the click: another tab comes to the
         // front, and both Asset Control tabs remain in the strip.
         if (assetControlTabs(d) != 2)
             d.fail(QStringLiteral("going back closed an Asset Control tab"));
         d.screenshot(QStringLiteral("asset-control-walk-back"));
     }},
};

// The card's own frame, whose height the density sets.
QQuickItem* firstCard(WalkDriver& d)
{
    // Finds the card anew at each call, so a step measures the one now on screen even if the list
    // was rebuilt in between. No card gives null, which callers test.
    const QStringList ids = cardIds(d);
    return ids.isEmpty() ? nullptr : d.shown(cardPrefix + ids.first());
}

// The entries of an open choice menu named `prefix`…; the button that opens it shares the prefix.
QList<QQuickItem*> menuEntries(WalkDriver& d, const QString& prefix)
{
    QList<QQuickItem*> entries;
    for (QQuickItem* item : d.shownWithPrefix(prefix))
        if (item->inherits("QQuickMenuItem"))
            entries.append(item);
    return entries;
}

// True means the step does not apply and has already said so; the caller then returns at once.
// `what` is put in front of "is the wide browser's", so it has to read as a singular subject.
bool wideOnly(WalkDriver& d, const char* what)
{
    if (!narrow(d))
        return false;
    d.say(QStringLiteral("narrow: %1 is the wide browser's").arg(QLatin1String(what)));
    return true;
}

// A walk of its own that signs in and opens the browser itself and takes nothing from the steps
// above. It stays on the whole fleet, which gives the category, sort and paging steps a list long
// enough to change.
const WalkStepRegistration controls{
    {"asset-control-controls/sign-in",
     [](WalkDriver& d) {
         app::signIn(d, QStringLiteral("admin"), app::demoPassword(QStringLiteral("admin")));
         d.waitShown(QStringLiteral("launcher-option-asset-control"), 15000);
     }},
    {"asset-control-controls/open",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-option-asset-control"));
         browserReady(d);
         // Stores the answer for the steps below that call wideOnly() or narrow(), before any of
         // them changes the view.
         narrow(d);
     }},
    {"asset-control-controls/more-menu",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-more"));
         // This entry stands for the open menu: seen, the menu is up; gone after Refresh, the menu
         // has closed.
         d.waitShown(QStringLiteral("asset-control-open-web"));
         d.screenshot(QStringLiteral("asset-control-walk-more-menu"));
         d.click(QStringLiteral("asset-control-refresh"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-open-web")); },
                   QStringLiteral("the more menu stayed open after Refresh"));
         cardsReady(d, QStringLiteral("the list shows no card after Refresh"));
     }},
    {"asset-control-controls/shortcuts",
     [](WalkDriver& d) {
         if (wideOnly(d, "the shortcuts entry"))
             return;
         d.click(QStringLiteral("asset-control-more"));
         d.click(d.waitShown(QStringLiteral("asset-control-shortcuts")), QStringLiteral("Keyboard shortcuts"));
         // The dialog is a popup: its Done button stands for it.
         d.waitShown(QStringLiteral("asset-control-shortcuts-done"));
         // The key caps show that the dialog has content; its Done button alone would be there in
         // an empty one too.
         if (d.shownWithPrefix(QStringLiteral("asset-control-shortcut-cap-")).isEmpty())
             d.fail(QStringLiteral("the shortcuts dialog lists no key"));
         d.screenshot(QStringLiteral("asset-control-walk-shortcuts"));
         d.click(QStringLiteral("asset-control-shortcuts-done"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-shortcuts-done")); },
                   QStringLiteral("Done left the shortcuts dialog open"));
     }},
    {"asset-control-controls/density",
     [](WalkDriver& d) {
         QQuickItem* card = firstCard(d);
         if (!card)
             d.fail(QStringLiteral("no card to measure"));
         // The height is kept as a number and not read from the card later, since the change may
         // resize that item or replace it.
         const qreal before = card->height();
         d.click(QStringLiteral("asset-control-density"));
         d.waitFor(
             [&] {
                 QQuickItem* now = firstCard(d);
                 return now && now->height() < before;
             },
             QStringLiteral("the density button left the cards as tall as they were"));
         d.screenshot(QStringLiteral("asset-control-walk-density"));
         d.click(QStringLiteral("asset-control-density"));
         d.waitFor(
             [&] {
                 // The second press has to bring back the first height. Half a unit of slack
                 // allows for rounding: 120 against 120.3 passes, against 121 it does not.
                 QQuickItem* now = firstCard(d);
                 return now && qAbs(now->height() - before) < 0.5;
             },
             QStringLiteral("pressing the density button again did not bring the cards back"));
     }},
    {"asset-control-controls/sort",
     [](WalkDriver& d) {
         const QStringList before = cardIds(d);
         // The button reads the order in force.
         const QString current = textOf(d, QStringLiteral("asset-control-sort-menu"));
         d.click(QStringLiteral("asset-control-sort-menu"));
         QQuickItem* other = nullptr;
         // The button shares the entries' prefix and is always found, so the wait goes through
         // menuEntries(), which leaves it out.
         d.waitFor([&] { return !menuEntries(d, QStringLiteral("asset-control-sort-")).isEmpty(); },
                   QStringLiteral("the sort menu did not open"));
         // Takes the first entry that reads differently from the button. Choosing the order
         // already in force would leave the cards as they are and the wait below would time out.
         for (QQuickItem* entry : menuEntries(d, QStringLiteral("asset-control-sort-")))
             if (!other && entry->property("text").toString() != current)
                 other = entry;
         if (!other)
             d.fail(QStringLiteral("the sort menu offers no other order"));
         // Read before the click, because the entry may go when the menu closes and the failure
         // message still needs its text.
         const QString chosen = other->property("text").toString();
         d.click(other, chosen);
         // cardIds() keeps the order, so the same assets in a new sequence are enough. An empty
         // list is left out, as it would differ from before while the cards are only being
         // reloaded.
         d.waitFor([&] { return !cardIds(d).isEmpty() && cardIds(d) != before; },
                   QStringLiteral("sorting by %1 left the cards in their order").arg(chosen), 15000);
         d.screenshot(QStringLiteral("asset-control-walk-sort"));
     }},
    {"asset-control-controls/category",
     [](WalkDriver& d) {
         // The line on how much is loaded stands for the list here: it must change with the
         // category and read exactly the same once every category is back.
         const QString before = textOf(d, QStringLiteral("asset-control-loaded-text"));
         d.click(QStringLiteral("asset-control-category-menu"));
         // More than one entry, since the one for every category is there in any case and proves
         // no choice.
         d.waitFor([&] { return menuEntries(d, QStringLiteral("asset-control-category-")).size() > 1; },
                   QStringLiteral("the category menu offers no category"));
         QQuickItem* category = nullptr;
         // The checked entry is the choice in force; the first unchecked one is therefore sure to
         // ask for a change.
         for (QQuickItem* entry : menuEntries(d, QStringLiteral("asset-control-category-")))
             if (!category && !entry->property("checked").toBool())
                 category = entry;
         const QString chosen = category->property("text").toString();
         d.click(category, chosen);
         d.waitFor(
             [&] {
                 return !d.shown(QStringLiteral("asset-control-list-skeleton"))
                     && textOf(d, QStringLiteral("asset-control-loaded-text")) != before;
             },
             QStringLiteral("choosing %1 left the list as it was").arg(chosen), 15000);
         d.screenshot(QStringLiteral("asset-control-walk-category"));
         d.click(QStringLiteral("asset-control-category-menu"));
         // The menu closed with the first choice and was opened again just above, so the entry is
         // waited for before it is clicked.
         d.waitFor([&] { return d.shown(QStringLiteral("asset-control-category-all")); },
                   QStringLiteral("the category menu offers no way back to every category"));
         d.click(QStringLiteral("asset-control-category-all"));
         d.waitFor([&] { return textOf(d, QStringLiteral("asset-control-loaded-text")) == before; },
                   QStringLiteral("every category again did not bring the list back"), 15000);
     }},
    {"asset-control-controls/favourites",
     [](WalkDriver& d) {
         const QStringList before = cardIds(d);
         QQuickItem* button = d.shown(QStringLiteral("asset-control-favourites-only"));
         d.click(button, QStringLiteral("the favourites button"));
         // The button's state and the list are checked apart, so a failure tells whether the press
         // or the filtering went wrong.
         d.waitFor([&] { return button->property("checked").toBool(); },
                   QStringLiteral("the favourites button did not switch on"));
         // An account without favourites shows the empty notice, one with some shows other cards;
         // either proves the filter worked. The placeholder must be gone first, as a list being
         // loaded also differs from before.
         d.waitFor(
             [&] {
                 return !d.shown(QStringLiteral("asset-control-list-skeleton"))
                     && (d.shown(QStringLiteral("asset-control-empty")) || cardIds(d) != before);
             },
             QStringLiteral("favourites only left the whole list"), 15000);
         d.screenshot(QStringLiteral("asset-control-walk-favourites"));
         d.click(button, QStringLiteral("the favourites button"));
         d.waitFor([&] { return !button->property("checked").toBool(); },
                   QStringLiteral("the favourites button did not switch off"));
         cardsReady(d, QStringLiteral("switching favourites off did not bring the list back"));
         // Cards alone do not settle it: the empty notice has to go as well once the filter is
         // off.
         if (d.shown(QStringLiteral("asset-control-empty")))
             d.fail(QStringLiteral("the list still says there are no favourites"));
     }},
    {"asset-control-controls/load-more",
     [](WalkDriver& d) {
         // The button stands at the list's foot, so it is scrolled to and not just looked up.
         QQuickItem* more = d.reveal(QStringLiteral("asset-control-load-more"), 10000);
         // Read after the scroll and before the click, so that the change waited for comes from
         // this press.
         const QString before = textOf(d, QStringLiteral("asset-control-loaded-text"));
         d.click(more, QStringLiteral("Load more assets"));
         d.waitFor([&] { return textOf(d, QStringLiteral("asset-control-loaded-text")) != before; },
                   QStringLiteral("Load more assets appended nothing (still %1)").arg(before), 15000);
         d.screenshot(QStringLiteral("asset-control-walk-load-more"));
     }},
    {"asset-control-controls/inspector",
     [](WalkDriver& d) {
         const QString id = cardIds(d).value(0);
         // The place to press is "asset-control-asset-" with the id, a different item from the
         // card's frame, which firstCard() measures.
         d.click(d.shown(QStringLiteral("asset-control-asset-") + id), QStringLiteral("the first card"));
         // In a narrow browser the asset takes the list's place and a back button returns from it.
         // In a wide one it stands beside the list and is switched off and on, and ends switched
         // on.
         if (narrow(d)) {
             d.waitShown(QStringLiteral("asset-control-inspector"), 10000);
             d.screenshot(QStringLiteral("asset-control-walk-inspector"));
             d.click(QStringLiteral("asset-control-back"));
             cardsReady(d, QStringLiteral("going back from the asset showed no card"));
             return;
         }
         d.waitShown(QStringLiteral("asset-control-inspector"), 10000);
         d.screenshot(QStringLiteral("asset-control-walk-inspector"));
         d.click(QStringLiteral("asset-control-toggle-inspector"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-inspector")); },
                   QStringLiteral("the inspector button did not hide the inspector"));
         d.click(QStringLiteral("asset-control-toggle-inspector"));
         d.waitShown(QStringLiteral("asset-control-inspector"));
     }},
    {"asset-control-controls/resizers",
     [](WalkDriver& d) {
         if (wideOnly(d, "the hierarchy's edge"))
             return;
         QQuickItem* card = d.shown(QStringLiteral("asset-control-hierarchy-card"));
         QQuickItem* edge = d.shown(QStringLiteral("asset-control-hierarchy-resizer"));
         // Also the width the double click has to bring back, so the panel must still be at its
         // default when this step begins.
         const qreal before = card->width();
         const QPointF middle(edge->width() / 2, edge->height() / 2);
         // The points are in the edge's own coordinates: from its middle, 80 to the right. The
         // check asks for more than 40, so a panel 300 wide has to pass 340 and need not reach
         // 380, which allows for movement used up before the drag takes hold.
         d.drag(edge, middle, middle + QPointF(80, 0));
         d.waitFor([&] { return card->width() > before + 40; },
                   QStringLiteral("dragging the hierarchy's edge did not widen it"));
         d.screenshot(QStringLiteral("asset-control-walk-resized"));
         d.doubleClick(edge, QStringLiteral("the hierarchy's edge"));
         d.waitFor([&] { return qAbs(card->width() - before) < 1; },
                   QStringLiteral("double-clicking the hierarchy's edge did not bring back its width"));
     }},
    {"asset-control-controls/hierarchy",
     [](WalkDriver& d) {
         if (wideOnly(d, "the hierarchy panel"))
             return;
         // Comes after the resizing step, which needs the panel on screen, and shows it again at
         // the end.
         d.click(QStringLiteral("asset-control-hide-hierarchy"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-hierarchy-card")); },
                   QStringLiteral("hiding the hierarchy left it on screen"));
         d.screenshot(QStringLiteral("asset-control-walk-no-hierarchy"));
         d.click(QStringLiteral("asset-control-show-hierarchy"));
         d.waitShown(QStringLiteral("asset-control-hierarchy-card"));
     }},
};

// A third walk with its own sign-in. One asset is opened at the start and the steps up to "back"
// stay on it, going from the inspector to the full page; "create" and "servicing" start again from
// the list.
const WalkStepRegistration assetPage{
    {"asset-page/sign-in",
     [](WalkDriver& d) {
         app::signIn(d, QStringLiteral("admin"), app::demoPassword(QStringLiteral("admin")));
         d.waitShown(QStringLiteral("launcher-option-asset-control"), 15000);
     }},
    {"asset-page/open",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-option-asset-control"));
         browserReady(d);
         narrow(d);
         const QString id = cardIds(d).value(0);
         d.click(d.shown(QStringLiteral("asset-control-asset-") + id), QStringLiteral("the first card"));
         // The inspector's name carries the id, so this proves it shows the asset clicked and not
         // one chosen before. The header follows once the details are in.
         d.waitShown(QStringLiteral("asset-control-inspector-") + id, 15000);
         d.waitShown(QStringLiteral("asset-control-detail-header"), 15000);
         d.screenshot(QStringLiteral("asset-page-walk-inspector"));
     }},
    {"asset-page/records",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-actions"));
         d.click(d.waitShown(QStringLiteral("asset-control-action-records")), QStringLiteral("Changes & device log"));
         // The dialog is a popup: its Close button stands for it.
         d.waitShown(QStringLiteral("asset-control-records-close"), 15000);
         // The dialog opens before its records arrive, so the rows are waited for apart from it.
         // The asset has to have at least one recorded change.
         d.waitFor([&] { return !d.shownWithPrefix(QStringLiteral("asset-control-change-")).isEmpty(); },
                   QStringLiteral("the records dialog shows no change"), 15000);
         d.screenshot(QStringLiteral("asset-page-walk-records"));
         d.click(QStringLiteral("asset-control-records-close"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-records-close")); },
                   QStringLiteral("the records dialog stayed open after Close"));
         // Closing must lead back to the same asset, where the next step finds its Edit button.
         d.waitShown(QStringLiteral("asset-control-detail-header"), 15000);
     }},
    {"asset-page/edit",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-edit"));
         // The editor is a popup: its title and Close button stand for it.
         d.waitShown(QStringLiteral("asset-editor-title"), 10000);
         // The title item can show before the record behind it has loaded; its text is the sign
         // that the editor is filled in. The editor is then closed without a change.
         d.waitFor([&] { return !textOf(d, QStringLiteral("asset-editor-title")).isEmpty(); },
                   QStringLiteral("the editor shows no title"), 15000);
         d.screenshot(QStringLiteral("asset-page-walk-editor"));
         d.click(QStringLiteral("asset-editor-close"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-editor-close")); },
                   QStringLiteral("the editor stayed open after Close"), 10000);
         d.waitShown(QStringLiteral("asset-control-detail-header"), 15000);
     }},
    {"asset-page/full-page",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-open-page"));
         d.waitShown(QStringLiteral("asset-control-page"), 15000);
         d.waitShown(QStringLiteral("asset-control-page-tab-overview"), 15000);
         // The list beside the page belongs to the wide browser; a narrow one gives the page the
         // full width and would fail this wait.
         if (!narrow(d))
             d.waitShown(QStringLiteral("asset-control-page-list"), 10000);
         // The live location card draws the asset on its own map once the map token is in.
         d.waitShown(QStringLiteral("asset-control-location-view"), 15000);
         d.waitShown(QStringLiteral("asset-control-location-pin"), 5000);
         d.screenshot(QStringLiteral("asset-page-walk-page"));
     }},
    {"asset-page/stats",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-page-tab-stats"));
         d.waitShown(QStringLiteral("asset-page-stats"), 10000);
         d.waitFor([&] { return !d.shownWithPrefix(QStringLiteral("asset-stats-tile-")).isEmpty(); },
                   QStringLiteral("the Stats tab shows no tile"), 20000);
         d.screenshot(QStringLiteral("asset-page-walk-stats"));

         // A tile's window: its menu opened and the next window taken from the keyboard. The
         // tile is read again, so its items are found again by name.
         const QString windowPrefix = QStringLiteral("asset-stats-window-");
         d.waitFor([&] { return !d.shownWithPrefix(windowPrefix).isEmpty(); },
                   QStringLiteral("no tile offers a window"), 20000);
         const QString window = d.shownWithPrefix(windowPrefix).first()->objectName();
         // The named frame holds the menu.
         const auto chosen = [&] {
             QQuickItem* frame = d.shown(window);
             const QList<QQuickItem*> inside = frame ? frame->childItems() : QList<QQuickItem*>();
             // The menu has no name of its own to ask for. property() gives an invalid value for a
             // property an item lacks, so the first child with a currentText is taken for it; a
             // frame not on screen gives an empty text.
             for (QQuickItem* item : inside)
                 if (const QVariant text = item->property("currentText"); text.isValid())
                     return text.toString();
             return QString();
         };
         const QString before = chosen();
         d.click(d.shown(window), QStringLiteral("a tile's window"));
         // Gives the menu time to open and take the keyboard. The keys go to whatever has the
         // focus, not to a named item, so sent too early they would miss it.
         d.pause(300);
         // Down steps to the entry below the current one and Return takes it, so the tile must not
         // already stand on its last window.
         d.key(Qt::Key_Down);
         d.key(Qt::Key_Return);
         // The text is empty while the tile is being rebuilt, which differs from before without
         // being a choice; hence the first test.
         d.waitFor([&] { return !chosen().isEmpty() && chosen() != before; },
                   QStringLiteral("choosing another window left the tile on %1").arg(before), 20000);

         // A report by e-mail: the tile says it is on its way.
         const QString emailPrefix = QStringLiteral("asset-stats-email-");
         // Its tile may stand below the fold, scrolled to.
         d.waitFor([&] { return !d.visibleWithPrefix(emailPrefix).isEmpty(); },
                   QStringLiteral("no tile offers \"Email PDF\""), 20000);
         // The end of the button's name identifies the tile and leads to its status line:
         // "asset-stats-email-fuel" gives "fuel" and then "asset-stats-status-fuel".
         const QString tile = d.visibleWithPrefix(emailPrefix).first()->objectName().mid(emailPrefix.size());
         d.click(d.reveal(emailPrefix + tile), QStringLiteral("Email PDF"));
         // The tile's word stands under its foot, perhaps below the fold.
         const QString status = QStringLiteral("asset-stats-status-") + tile;
         d.waitFor(
             [&] {
                 // A prefix search also returns longer names, "fuel-daily" when "fuel" is wanted,
                 // so the full name is compared before the text counts.
                 for (QQuickItem* item : d.visibleWithPrefix(status))
                     if (item->objectName() == status && !item->property("text").toString().isEmpty())
                         return true;
                 return false;
             },
             QStringLiteral("the tile did not say where its report went"), 20000);
         // Brings the line into view, so that the screenshot shows it.
         d.reveal(status);
         d.screenshot(QStringLiteral("asset-page-walk-stats-email"));
     }},
    {"asset-page/log",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-page-tab-log"));
         d.waitShown(QStringLiteral("asset-page-log"), 10000);
         // These rows have the same prefix as those of the records dialog. That dialog was closed
         // in its own step, so what is found here belongs to the tab.
         d.waitFor([&] { return !d.shownWithPrefix(QStringLiteral("asset-control-change-")).isEmpty(); },
                   QStringLiteral("the Log tab shows no change"), 20000);
         d.screenshot(QStringLiteral("asset-page-walk-log"));
         // The device log in the same tab.
         d.click(QStringLiteral("asset-control-page-log-kind-deviceLog"));
         d.waitShown(QStringLiteral("asset-control-history-device-table"), 20000);
         d.screenshot(QStringLiteral("asset-page-walk-device-log"));
         // Going back to the changes shows that the switch works both ways.
         d.click(QStringLiteral("asset-control-page-log-kind-changes"));
         d.waitShown(QStringLiteral("asset-control-history-change-list"), 20000);
     }},
    {"asset-page/history",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-page-tab-history"));
         d.waitShown(QStringLiteral("asset-page-history"), 10000);
         // The asset's history workspace is placed in the tab once it is made.
         d.waitFor([&] { return !d.shownWithPrefix(QStringLiteral("asset-page-history-")).isEmpty(); },
                   QStringLiteral("the History tab shows no history"), 20000);
         d.screenshot(QStringLiteral("asset-page-walk-history"));
         // Leaves the page on its first tab, and shows that the overview returns after the history
         // has been placed in the page.
         d.click(QStringLiteral("asset-control-page-tab-overview"));
         d.waitShown(QStringLiteral("asset-page-overview"), 10000);
     }},
    {"asset-page/back",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-page-back"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-page")); },
                   QStringLiteral("the page's back button left the asset page on screen"), 10000);
         // The page gives way to the browser with the asset still chosen, not to the bare list;
         // this has to be seen before a narrow browser goes one step further back.
         d.waitShown(QStringLiteral("asset-control-detail-header"), 10000);
         // A narrow browser shows the asset in the list's place: its own back returns to the list.
         if (narrow(d))
             d.click(QStringLiteral("asset-control-back"));
         cardsReady(d, QStringLiteral("the browser shows no card after the page"));
         d.screenshot(QStringLiteral("asset-page-walk-back"));
     }},
    {"asset-page/create",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-add"));
         d.waitShown(QStringLiteral("asset-editor-title"), 10000);
         // The editor's items have the same names as when an asset is edited, so that one must
         // have closed before. Closing this one without saving leaves the fleet as it was.
         d.waitFor([&] { return !textOf(d, QStringLiteral("asset-editor-title")).isEmpty(); },
                   QStringLiteral("the new asset's editor shows no title"), 15000);
         d.screenshot(QStringLiteral("asset-page-walk-create"));
         d.click(QStringLiteral("asset-editor-close"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-editor-close")); },
                   QStringLiteral("the new asset's editor stayed open after Close"), 10000);
         cardsReady(d, QStringLiteral("the browser shows no card after the editor"));
     }},
    {"asset-page/servicing",
     [](WalkDriver& d) {
         // Read afresh, since the list was shown again after the page and the editor, and its
         // first card need not be the one opened at the start.
         const QString id = cardIds(d).value(0);
         d.click(d.shown(QStringLiteral("asset-control-asset-") + id), QStringLiteral("the first card"));
         d.click(d.waitShown(QStringLiteral("asset-control-open-page"), 15000), QStringLiteral("Full page"));
         d.waitShown(QStringLiteral("asset-control-page"), 15000);
         d.click(d.waitShown(QStringLiteral("asset-control-servicing"), 15000), QStringLiteral("Servicing"));
         // Servicing is recognised by the heading it shows, as text on screen and not by an
         // object's name, so a reworded heading has to be changed here too.
         d.waitShownText(QStringLiteral("Maintenance · Service notifications"), 15000);
         d.screenshot(QStringLiteral("asset-page-walk-servicing"));
     }},
};

} // namespace
} // namespace vantorel::walks
