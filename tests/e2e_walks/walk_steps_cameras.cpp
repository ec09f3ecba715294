// The cameras, tags and receivers block.
#include "e2e_walks/walk_app.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <algorithm>

namespace vantorel::walks {
namespace {

// Drives the running app through four camera and tag steps: playing a vehicle's clip, requesting a
// photo, pinning a tool's sightings on the map, and enrolling two tags that a receiver heard. What
// carries from one step to the next is mostly the app's own screen, so the photo step needs the
// cameras panel that the clip step leaves open. The other two start again from the fleet list.
// Steps act by object name and then poll until the screen shows the result, which keeps them
// independent of how fast the app answers.
QString textOf(QQuickItem* item)
{
    return WalkDriver::readingOf(item);
}

// Whether any text inside `item` reads `pattern`.
bool reads(QQuickItem* item, const QRegularExpression& pattern)
{
    // The item's own reading is tried first, then its visual children depth first, stopping at the
    // first match. A row can therefore match through a label nested well below it.
    if (WalkDriver::readingOf(item).contains(pattern))
        return true;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem* child) { return reads(child, pattern); });
}

// The first of the account's matches for `text` in the fleet search whose row reads `name`
// (any when empty), selected.
QString searchAndSelectFirst(WalkDriver& d, const QString& text, const QString& name = {})
{
    // The name is escaped, so punctuation in it is literal, and it has to stand as whole words:
    // "Ute 60" is found in "Ute 60 (north)" but not in "Ute 601". With an empty name the pattern
    // goes unused.
    const QRegularExpression named(QStringLiteral("(^|\\W)") + QRegularExpression::escape(name) + QStringLiteral("($|\\W)"));
    app::showFleetList(d);
    d.click(QStringLiteral("fleetSearchField"));
    // Selecting the field's content first makes the typed text replace an earlier search instead
    // of adding to it.
    d.key(Qt::Key_A, Qt::ControlModifier);
    d.typeText(text);
    QString hit;
    d.waitFor([&] {
        // The suffix must be a number above zero: "fleet-search-asset-42" gives 42, while a suffix
        // that is no number converts to 0 and is passed over. The check on `hit` keeps the first
        // row that fits.
        for (QQuickItem* row : d.visibleWithPrefix(QStringLiteral("fleet-search-asset-")))
            if (hit.isEmpty() && row->objectName().mid(QStringLiteral("fleet-search-asset-").size()).toInt() > 0
                && (name.isEmpty() || reads(row, named)))
                hit = row->objectName();
        return !hit.isEmpty();
    }, QStringLiteral("the search finds nothing for %1").arg(text));
    // The row is kept by name and looked up again for the click, so a result list rebuilt
    // meanwhile leaves no stale pointer.
    d.click(hit);
    d.waitShown(QStringLiteral("asset-details-title"));
    return hit.mid(QStringLiteral("fleet-search-asset-").size());
}

const WalkStepRegistration steps{
    {"cameras/clip",
     [](WalkDriver& d) {
         d.memo()[QStringLiteral("vehicle")] = searchAndSelectFirst(d, QStringLiteral("Tipper"));
         app::openDetailsTab(d, QStringLiteral("cameras"));
         d.waitShown(QStringLiteral("asset-cameras-panel"), 10000);
         QString clip;
         // The library can mix kinds of capture, so the ending of the text picks out a clip. The
         // first one found stays chosen.
         d.waitFor([&] {
             for (QQuickItem* capture : d.visibleWithPrefix(QStringLiteral("dashcam-capture-")))
                 if (clip.isEmpty() && textOf(capture).endsWith(QLatin1String("Video clip")))
                     clip = capture->objectName();
             return !clip.isEmpty();
         }, QStringLiteral("the capture library holds no video clip"), 10000);
         d.click(clip);
         d.click(QStringLiteral("dashcam-play"));
         QQuickItem* progress = d.waitShown(QStringLiteral("dashcam-progress"), 10000);
         // Playback is proved by movement: the position is read once here, and a later poll has to
         // read a higher one. The progress item is looked up afresh each time, as it may be gone
         // between polls.
         const double at = progress->property("value").toDouble();
         d.waitFor([&] { QQuickItem* p = d.shown(QStringLiteral("dashcam-progress"));
                         return p && p->property("value").toDouble() > at; },
                   QStringLiteral("the clip does not play"));
         d.click(QStringLiteral("dashcam-fullscreen-open"));
         QQuickItem* full = d.waitShown(QStringLiteral("dashcam-fullscreen"));
         // One unit of slack absorbs rounding: in a window 1280 wide, a width of 1279 passes and
         // 1278 fails.
         if (full->width() < d.window()->width() - 1 || full->height() < d.window()->height() - 1)
             d.fail(QStringLiteral("Full screen does not fill the window"));
         d.screenshot(QStringLiteral("cameras-full-screen"));
         d.key(Qt::Key_Escape);
         d.waitFor([&] { return !d.shown(QStringLiteral("dashcam-fullscreen")); },
                   QStringLiteral("Escape did not leave full screen"));
     }},
    {"cameras/snapshot",
     [](WalkDriver& d) {
         // Starts on the cameras panel of the vehicle that the clip step selected.
         d.click(QStringLiteral("dashcam-request-photo"));
         d.waitShown(QStringLiteral("dashcam-capture-form"));
         d.click(QStringLiteral("dashcam-submit-request"));
         // The count has to read 1, so the vehicle must have no other request listed when the step
         // begins.
         d.waitShownText(QStringLiteral("Requests (1)"));
         d.click(QStringLiteral("dashcam-tab-requests"));
         QString local;
         // The photo button "dashcam-request-photo" shares this prefix, but its suffix converts to
         // 0 and is skipped. The test is for non-zero, not above zero, so a request with a
         // negative number is accepted too.
         d.waitFor([&] {
             const QList<QQuickItem*> requests = d.visibleWithPrefix(QStringLiteral("dashcam-request-"));
             for (QQuickItem* request : requests)
                 if (local.isEmpty() && request->objectName().mid(QStringLiteral("dashcam-request-").size()).toLongLong() != 0)
                     local = request->objectName();
             return !local.isEmpty();
         }, QStringLiteral("the request is not listed"));
         d.waitShownText(QStringLiteral("Waiting for camera"));
         d.click(QStringLiteral("asset-cameras-refresh"));
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-cameras-loading")); },
                   QStringLiteral("the requests were not read again"));
         // The same object name has to be on screen after the refresh, with the waiting status
         // still shown: the request must survive the new list, not be replaced by another.
         d.waitFor([&] { return d.shown(local) && d.shownText(QStringLiteral("Waiting for camera")); },
                   QStringLiteral("the request went away when the platform's list was read again"));
     }},
    {"cameras/tool-sightings",
     [](WalkDriver& d) {
         // The whole fleet on the map again: the picked asset's filter cleared, every asset in view.
         app::showFleetList(d);
         d.click(QStringLiteral("fleetClearAll"));
         // The button's absence is the sign that no filter remains, which the map needs before it
         // can fit the whole fleet.
         d.waitFor([&] { return !d.shown(QStringLiteral("fleetClearAll")); }, QStringLiteral("Clear all left a filter on"));
         // The narrow layout's fleet list covers the map: closed to see it.
         if (d.shown(QStringLiteral("map-mobile-close")))
             d.click(QStringLiteral("map-mobile-close"));
         d.clickText(QStringLiteral("Fit all"));
         QQuickItem* card = nullptr;
         // The card is picked anew on each poll, so the pointer comes from the last look at the
         // map.
         d.waitFor([&] {
             const QList<QQuickItem*> cards = d.shownWithPrefix(QStringLiteral("tagMarker-"));
             card = cards.isEmpty() ? nullptr : cards.first();
             return card != nullptr;
         }, QStringLiteral("no tool's card is on the map"), 10000);
         // The card above the stem is what takes the press; the map keeps a card's item while
         // the fleet moves, so one press is enough.
         const QString name = card->objectName();
         // The title is read before the press, to be compared with the details that open.
         const QString title = WalkDriver::readingOf(card);
         QQuickItem* body = nullptr;
         // Only direct children are searched, as the card is expected right under the marker item.
         for (QQuickItem* child : card->childItems())
             if (child->objectName() == QLatin1String("tagMarkerCard"))
                 body = child;
         if (!body)
             d.fail(QStringLiteral("%1 has no card").arg(name));
         d.click(body, title);
         // The details must carry the very title read from the card, so selecting a neighbouring
         // marker does not pass.
         d.waitFor([&] { QQuickItem* t = d.shown(QStringLiteral("asset-overview-name"));
                         return t && WalkDriver::readingOf(t) == title; },
                   QStringLiteral("a tap on the card of %1 did not select it").arg(title));
         app::openDetailsTab(d, QStringLiteral("bluetooth"));
         d.click(QStringLiteral("beacon-sightings-show-all"));
         // At least two pins are required; a single one does not show a list of sightings.
         d.waitFor([&] { return d.shownWithPrefix(QStringLiteral("map-beacon-sighting-pin-")).size() > 1; },
                   QStringLiteral("the tool's sightings are not pinned on the map"));
     }},
    {"cameras/register-tags",
     [](WalkDriver& d) {
         searchAndSelectFirst(d, QStringLiteral("Ute 60"), QStringLiteral("Ute 60"));
         app::openDetailsTab(d, QStringLiteral("bluetooth"));
         d.waitShownText(QStringLiteral("Unregistered tags"));
         QStringList heard;
         // The list is emptied on each poll, so a row that has gone cannot linger in it, and
         // filled with the first two enabled rows at most.
         d.waitFor([&] {
             heard.clear();
             for (QQuickItem* row : d.visibleWithPrefix(QStringLiteral("beacon-discovery-")))
                 if (row->isEnabled() && heard.size() < 2)
                     heard << row->objectName();
             return heard.size() == 2;
         }, QStringLiteral("the receiver lists no two unregistered tags"), 10000);
         for (const QString& tag : heard)
             d.click(tag);
         // The number in the button's text confirms that both ticks were counted, not just one.
         d.waitFor([&] { QQuickItem* b = d.shown(QStringLiteral("beacon-discoveries-register"));
                         return b && b->isEnabled() && WalkDriver::readingOf(b) == QLatin1String("Register selected (2)"); },
                   QStringLiteral("ticking two tags does not offer to register them"));
         d.click(QStringLiteral("beacon-discoveries-register"));
         d.waitShown(QStringLiteral("beacon-enrolment"), 10000);
         // Tag 0 takes the chooser's row 0 and tag 1 its row 1, so the two are not given the same
         // row. The chooser has to close before the next tag's button is pressed.
         for (int tag = 0; tag < heard.size(); ++tag) {
             d.click(QStringLiteral("beacon-enrolment-choose-%1").arg(tag));
             d.waitShown(QStringLiteral("beacon-asset-chooser"), 10000);
             d.click(QStringLiteral("beacon-asset-chooser-row-%1").arg(tag));
             d.waitFor([&] { return !d.shown(QStringLiteral("beacon-asset-chooser")); },
                       QStringLiteral("choosing an asset did not close the chooser"));
         }
         d.waitFor([&] { QQuickItem* b = d.shown(QStringLiteral("beacon-enrolment-save"));
                         return b && b->isEnabled(); },
                   QStringLiteral("the tags with their assets cannot be saved"));
         d.click(QStringLiteral("beacon-enrolment-save"));
         d.waitFor([&] { return !d.shown(QStringLiteral("beacon-enrolment")); },
                   QStringLiteral("saving did not finish the enrolment"), 10000);
         // The receiver's list is read again, without the tags just registered.
         d.waitFor([&] {
             // An empty list counts as not yet read, since the check below would pass on it at
             // once. The step therefore needs at least one more unregistered tag besides the two
             // it registers.
             if (d.visibleWithPrefix(QStringLiteral("beacon-discovery-")).isEmpty())
                 return false;
             // The lookup is by item, not by what is on screen, so a registered tag's row that is
             // merely out of sight still counts as listed.
             return std::none_of(heard.begin(), heard.end(), [&](const QString& tag) { return d.item(tag) != nullptr; });
         }, QStringLiteral("the registered tags are still listed as unregistered"), 10000);
     }},
};

} // namespace
} // namespace vantorel::walks
