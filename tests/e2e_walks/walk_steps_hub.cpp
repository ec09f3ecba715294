// The notifications and search block: the account search from the home, with a code entered by
// hand in the scanner; the home's inbox with the account's alerts filtered by a client, one of
// them acknowledged, a selection acknowledged at once and an alert's statistics; an alert's
// "Locate", which opens the live map on its asset; and from the workspace's search a hit's
// "Asset Control" page.
#include "e2e_walks/walk_app.h"

#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>

namespace vantorel::walks {
namespace {

// Walks the home's search, the scanner, the inbox and the live map as one chain, where each step
// begins on the screen that the step before it left. Search stays open for the scan, which returns
// to the home; the inbox steps then end back on the inbox, until "Locate" swaps it for the map and
// the last step searches from there. The helpers look up items by name prefix and exact reading,
// and wait for the feed to load and settle before a press. Running a step alone or out of order
// leaves it without its starting page.
bool homeInFront(WalkDriver& d)
{
    // Both flags are needed, and a missing boot state counts as not being home, so a caller that
    // polls simply keeps waiting.
    QObject* boot = d.bootState();
    return boot && boot->property("signedIn").toBool() && boot->property("homeShowing").toBool();
}

void back(WalkDriver& d, const QString& page)
{
    // The page has to be open on entry, because the wait is satisfied as soon as it is not shown.
    d.click(QStringLiteral("macos-app-bar-back"));
    d.waitFor([&] { return !d.shown(page); }, QStringLiteral("the back arrow did not close %1").arg(page));
}

// The shown item with `prefix` whose text reads `reading`.
QQuickItem* shownReading(WalkDriver& d, const QString& prefix, const QString& reading)
{
    // The whole reading has to be equal, not just contain the text. Null stands for no match,
    // which lets callers use the result directly as a wait's condition.
    for (QQuickItem* shown : d.shownWithPrefix(prefix))
        if (WalkDriver::readingOf(shown) == reading)
            return shown;
    return nullptr;
}

// The first control down the feed named with `prefix` that reads `reading`, scrolled to as a
// person does on a short window where the alerts above fill the screen.
QQuickItem* scrolledToReading(WalkDriver& d, const QString& prefix, const QString& reading)
{
    QQuickItem* found = nullptr;
    // The search covers visible items rather than just those on screen, since the wanted control
    // may lie below the fold. It looks once and does not wait, so the feed's first page must be in
    // before the call.
    for (QQuickItem* made : d.visibleWithPrefix(prefix))
        if (WalkDriver::readingOf(made) == reading) {
            found = made;
            break;
        }
    if (!found)
        d.fail(QStringLiteral("no loaded alert offers \"%1\"").arg(reading));
    // The summary above the feed may still be coming in and pushing the alerts down: the
    // control's place holds a moment before the feed is scrolled to it.
    QPointer<QQuickItem> target(found);
    QRectF last;
    // Counts polls in a row that find the control in the same place. With tops of 400, 380, 380,
    // 380, 380 it runs 0, 0, 1, 2, 3 and the wait ends at the fifth look; one more move sets it
    // back to 0.
    int still = 0;
    d.waitFor([&] {
        // The feed may destroy the control meanwhile, which clears the guarded pointer. Ending the
        // wait here lets the check below report that the alert went away, instead of a timeout.
        if (!target)
            return true;
        // A new frame before each measurement keeps several polls of one frame from passing for
        // stillness.
        d.waitForFrame();
        // Scene coordinates are compared because a control pushed down along with its alert keeps
        // the same position within its parent.
        const QRectF now = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 3;
    }, QStringLiteral("the alerts did not come to rest"), 10000);
    if (!target)
        d.fail(QStringLiteral("the alert offering \"%1\" went away").arg(reading));
    // Scrolling comes last, once the layout is at rest; otherwise the control could be pushed away
    // again before the caller presses it.
    d.scrollIntoView(target);
    return target;
}

// The feed's alerts on screen, once the first page is in.
QList<QQuickItem*> alertTitles(WalkDriver& d)
{
    d.waitFor([&] { return !d.shownWithPrefix(QStringLiteral("native-inbox-title-")).isEmpty(); },
              QStringLiteral("the inbox shows no alert"), 15000);
    // The titles are read again after the wait, so callers get the items now on screen.
    return d.shownWithPrefix(QStringLiteral("native-inbox-title-"));
}

QString clientFilterName(WalkDriver& d)
{
    QQuickItem* name = d.shown(QStringLiteral("native-inbox-client-filter-name"));
    return name ? WalkDriver::readingOf(name) : QString();
}

// The picker's rows of clients, without its fixed rows.
QList<QQuickItem*> clientRows(WalkDriver& d)
{
    // The pattern has to cover the whole name: "native-client-17" is a client's row, while
    // "native-client-all" and "native-client-picker" share the prefix and are left out.
    static const QRegularExpression row(QRegularExpression::anchoredPattern(QStringLiteral("native-client-[0-9]+")));
    QList<QQuickItem*> rows;
    for (QQuickItem* shown : d.shownWithPrefix(QStringLiteral("native-client-")))
        if (row.match(shown->objectName()).hasMatch())
            rows.append(shown);
    return rows;
}

const WalkStepRegistration steps{
    {"hub/sign-in",
     [](WalkDriver& d) {
         app::signIn(d, QStringLiteral("admin"), app::demoPassword(QStringLiteral("admin")));
         // The home offers the inbox once the hub has given its count.
         d.waitShown(QStringLiteral("launcher-inbox"), 15000);
         // The next step begins by pressing this control, so sign-in is not done until it is
         // there.
         d.waitShown(QStringLiteral("launcher-search"));
     }},
    {"hub/search",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-search"));
         QQuickItem* field = d.waitShown(QStringLiteral("native-global-search"), 10000);
         // The click gives the field the focus; the typing that follows names no target.
         d.click(field, QStringLiteral("the search field"));
         d.typeText(QStringLiteral("HC-0001"));
         // The text and the end of the progress must hold in the same poll, so the step does not
         // finish while the search is still running.
         d.waitFor([&] { return d.shownText(QStringLiteral("HC-0001")) && !d.shown(QStringLiteral("native-search-progress")); },
                   QStringLiteral("the search found no HC-0001"), 15000);
         d.screenshot(QStringLiteral("hub-walk-search"));
     }},
    {"hub/scan",
     [](WalkDriver& d) {
         // Starts on the search page that the previous step left open.
         d.click(QStringLiteral("native-search-scan"));
         QQuickItem* code = d.waitShown(QStringLiteral("scanner-manual-code"), 10000);
         d.click(code, QStringLiteral("the scanner's code field"));
         d.typeText(QStringLiteral("HC-0002"));
         d.click(QStringLiteral("scanner-manual-submit"));
         // Three things have to hold together: the scanner has closed, the code is on screen, and
         // its search has ended.
         d.waitFor([&] { return !d.shown(QStringLiteral("scanner-manual-code")) && d.shownText(QStringLiteral("HC-0002"))
                                && !d.shown(QStringLiteral("native-search-progress")); },
                   QStringLiteral("the entered code was not searched"), 15000);
         d.screenshot(QStringLiteral("hub-walk-scanned"));
         back(d, QStringLiteral("native-search-page"));
         // A closed search page does not by itself prove that the home is in front, so the boot
         // state is asked as well.
         d.waitFor([&] { return homeInFront(d); }, QStringLiteral("the search's back arrow did not bring the home back"));
     }},
    {"hub/inbox",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-inbox"));
         d.waitShown(QStringLiteral("native-inbox-page"), 10000);
         if (WalkDriver::readingOf(alertTitles(d).constFirst()).isEmpty())
             d.fail(QStringLiteral("the first alert has no title"));
         d.screenshot(QStringLiteral("hub-walk-inbox"));
     }},
    {"hub/client",
     [](WalkDriver& d) {
         // The unfiltered label is remembered as it reads now. Both later waits compare with it,
         // so the step does not depend on its wording.
         const QString all = clientFilterName(d);
         d.click(QStringLiteral("native-inbox-client-filter"));
         d.waitShown(QStringLiteral("native-client-picker"), 10000);
         d.waitFor([&] { return !clientRows(d).isEmpty(); }, QStringLiteral("the client picker lists no client"), 10000);
         QQuickItem* first = clientRows(d).constFirst();
         // The name is read before the click, as the row goes away with the picker. It serves the
         // failure message only.
         const QString name = WalkDriver::readingOf(first);
         d.click(first, QStringLiteral("the first client"));
         // The filter counts as set once the label differs from the unfiltered one; it is not
         // compared with the client's name.
         d.waitFor([&] { return !d.shown(QStringLiteral("native-client-picker")) && clientFilterName(d) != all; },
                   QStringLiteral("choosing %1 did not filter the inbox").arg(name), 10000);
         // Called for its wait alone: the filtered inbox has to show an alert, so the first client
         // listed must have one.
         alertTitles(d);
         d.screenshot(QStringLiteral("hub-walk-client"));
         d.click(QStringLiteral("native-inbox-client-filter"));
         d.click(d.waitShown(QStringLiteral("native-client-all"), 10000), QStringLiteral("All clients"));
         // Putting the filter back gives the following steps the whole account's alerts again.
         d.waitFor([&] { return !d.shown(QStringLiteral("native-client-picker")) && clientFilterName(d) == all; },
                   QStringLiteral("All clients did not come back"), 10000);
     }},
    {"hub/acknowledge",
     [](WalkDriver& d) {
         // The feed has to be loaded first, because the search for the button below does not wait
         // for it.
         alertTitles(d);
         const QString prefix = QStringLiteral("native-inbox-acknowledge-");
         QQuickItem* button = scrolledToReading(d, prefix, QStringLiteral("Acknowledge"));
         // The alert's id is taken before the press, while the button still exists. From
         // "native-inbox-acknowledge-57" comes "57", and the step then waits for
         // "native-inbox-acknowledged-57", so another alert's mark does not pass.
         const QString id = button->objectName().mid(prefix.size());
         d.click(button, QStringLiteral("the alert's \"Acknowledge\""));
         d.waitShown(QStringLiteral("native-inbox-acknowledged-") + id, 10000);
         d.screenshot(QStringLiteral("hub-walk-acknowledged"));
     }},
    {"hub/bulk",
     [](WalkDriver& d) {
         d.click(QStringLiteral("native-inbox-select"));
         d.click(d.waitShown(QStringLiteral("native-inbox-select-all")), QStringLiteral("Select all"));
         QQuickItem* acknowledge = d.waitShown(QStringLiteral("native-inbox-acknowledge-selected"));
         // The button can be on screen before the selection has enabled it, so being shown is not
         // enough to press it.
         d.waitFor([&] { return acknowledge->isEnabled(); }, QStringLiteral("the selection cannot be acknowledged"));
         d.click(acknowledge, QStringLiteral("Acknowledge selected"));
         // Every alert on screen reads acknowledged once the platform has confirmed the batch.
         d.waitFor([&] { return !shownReading(d, QStringLiteral("native-inbox-acknowledge-"), QStringLiteral("Acknowledge")); },
                   QStringLiteral("the selection was not acknowledged"), 15000);
         d.screenshot(QStringLiteral("hub-walk-bulk"));
         // Selecting may or may not outlast the batch, so each control is pressed only if it is on
         // screen: first the one that clears the selection, then the one that switches selecting.
         if (d.shown(QStringLiteral("native-inbox-clear-selection")))
             d.click(QStringLiteral("native-inbox-clear-selection"));
         if (d.shown(QStringLiteral("native-inbox-select")))
             d.click(QStringLiteral("native-inbox-select"));
         // The end is judged by the selection's own item being gone, whichever of the two presses
         // was needed.
         d.waitFor([&] { return !d.shown(QStringLiteral("native-inbox-selection")); },
                   QStringLiteral("the selection did not end"));
     }},
    {"hub/statistics",
     [](WalkDriver& d) {
         alertTitles(d);
         QQuickItem* card = nullptr;
         // Just the alerts on screen are considered, without scrolling. An item that lacks the
         // property reads as false and is skipped.
         for (QQuickItem* shown : d.shownWithPrefix(QStringLiteral("native-inbox-item-")))
             if (shown->property("hasStatistics").toBool()) {
                 card = shown;
                 break;
             }
         if (!card)
             d.fail(QStringLiteral("no alert on screen has statistics"));
         d.click(card, QStringLiteral("an alert with statistics"));
         d.waitShown(QStringLiteral("native-statistics-page"), 10000);
         // The page opens before its content is in, so the filters are awaited separately and with
         // a longer limit.
         d.waitShown(QStringLiteral("stats-filters"), 15000);
         d.screenshot(QStringLiteral("hub-walk-statistics"));
         back(d, QStringLiteral("native-statistics-page"));
         // The next step presses a control of the inbox, so the return to it is confirmed here.
         d.waitShown(QStringLiteral("native-inbox-page"));
     }},
    {"hub/device-alerts",
     [](WalkDriver& d) {
         d.click(QStringLiteral("native-inbox-device-alerts"));
         d.waitShown(QStringLiteral("device-alert-setup-page"), 10000);
         d.screenshot(QStringLiteral("hub-walk-device-alerts"));
         back(d, QStringLiteral("device-alert-setup-page"));
         d.waitShown(QStringLiteral("native-inbox-page"));
     }},
    {"hub/locate",
     [](WalkDriver& d) {
         // Action buttons share one prefix whatever they do, so the reading picks the first that
         // says "Locate".
         QQuickItem* locate = scrolledToReading(d, QStringLiteral("native-inbox-action-"), QStringLiteral("Locate"));
         d.click(locate, QStringLiteral("the alert's \"Locate\""));
         d.waitShown(QStringLiteral("mapView"), 15000);
         d.screenshot(QStringLiteral("hub-walk-located"));
     }},
    {"hub/asset-control",
     [](WalkDriver& d) {
         // This is the workspace's own way into the search page, reached from the map that
         // "Locate" opened.
         d.click(QStringLiteral("workspace-account-search"));
         QQuickItem* field = d.waitShown(QStringLiteral("native-global-search"), 10000);
         d.click(field, QStringLiteral("the search field"));
         d.typeText(QStringLiteral("HC-0003"));
         d.waitFor([&] { return shownReading(d, QStringLiteral("native-search-"), QStringLiteral("Asset Control")); },
                   QStringLiteral("no hit offers \"Asset Control\""), 15000);
         // The tabs are counted before the press, so a new one shows as growth: with 2 open now,
         // the wait below needs at least 3.
         const int tabs = d.shownWithPrefix(QStringLiteral("webview-tab-title-")).size();
         // The button is looked up again here, so the press does not rely on an item seen in an
         // earlier poll.
         d.click(shownReading(d, QStringLiteral("native-search-"), QStringLiteral("Asset Control")),
                 QStringLiteral("the hit's \"Asset Control\""));
         d.waitFor([&] { return !d.shown(QStringLiteral("native-search-page"))
                                && d.shownWithPrefix(QStringLiteral("webview-tab-title-")).size() > tabs; },
                   QStringLiteral("Asset Control did not open a tab"), 15000);
         d.screenshot(QStringLiteral("hub-walk-asset-control"));
     }},
};

} // namespace
} // namespace vantorel::walks
