// The replaying a long history block.
#include "e2e_walks/walk_app.h"

#include <QQuickItem>

namespace vantorel::walks {
namespace {

// Gives an empty string for a missing item as well as for one without text, so a lookup can be
// passed straight in.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Where a map mark stands on the earth; the camera may follow it, so its place on screen stays.
QPointF placeOf(QQuickItem* item)
{
    // The point carries latitude as x and longitude as y. A missing item gives (-1, -1), which
    // spares the callers a null check.
    return item ? QPointF(item->property("latitude").toDouble(), item->property("longitude").toDouble())
                : QPointF(-1, -1);
}

using app::historyReady;
using app::historyScreen;

// The memo links these steps: week stores the summary and data-point stores the view, and restart
// expects both back. The memo therefore has to outlive the restart of the app.
const WalkStepRegistration steps{
    {"replay/open-history",
     [](WalkDriver& d) {
         app::openDemoHistory(d);
     }},
    {"replay/week",
     [](WalkDriver& d) {
         QObject* screen = historyScreen(d);
         const QString dayOnly = screen->property("historySummary").toString();
         d.click(QStringLiteral("history-range"));
         d.click(QStringLiteral("history-range-7d"));
         // The change from the single day's summary shows that the week has replaced it. The
         // summary is stored only after historyReady, so that the restart step compares with the
         // settled text.
         d.waitFor([&] { return screen->property("historySummary").toString() != dayOnly; },
                   QStringLiteral("the week did not load"));
         historyReady(d);
         d.memo()[QStringLiteral("summary")] = screen->property("historySummary").toString();
         d.memo()[QStringLiteral("caption")] = textOf(d.shown(QStringLiteral("history-date-caption")));
     }},
    {"replay/play",
     [](WalkDriver& d) {
         d.click(QStringLiteral("history-replay-play"));
         // The button names what a press would do next, so "Pause" on screen means that the replay
         // is running.
         d.waitShownText(QStringLiteral("Pause"));
         d.click(QStringLiteral("history-replay-speed"));
         d.clickText(QStringLiteral("300×"));
         d.waitFor([&] { return textOf(d.shown(QStringLiteral("history-replay-speed"))).isEmpty()
                                 || d.shown(QStringLiteral("history-replay-speed"))->property("displayText").toString()
                                        == QStringLiteral("300×"); },
                   QStringLiteral("the replay did not take 300×"));
         // Dragging the timeline moves the replay time, and the marker and the card with it.
         QQuickItem* timeline = d.waitShown(QStringLiteral("history-replay-timeline"));
         // The clock, the card's time and the marker's place are read before the drag, to have
         // something to compare with afterwards.
         const QString clock = textOf(d.shown(QStringLiteral("history-replay-start-clock")));
         const QString card = textOf(d.waitShown(QStringLiteral("history-route-inspector-time")));
         const QPointF marker = placeOf(d.waitShown(QStringLiteral("history-selected-position")));
         const double y = timeline->height() / 2;
         // Both ends lie at half the timeline's height, so the drag is level. On a timeline 800
         // wide it goes from 80 to 480.
         d.drag(timeline, QPointF(timeline->width() * 0.1, y), QPointF(timeline->width() * 0.6, y), 16);
         d.waitFor([&] {
             return textOf(d.shown(QStringLiteral("history-replay-start-clock"))) != clock
                    && textOf(d.shown(QStringLiteral("history-route-inspector-time"))) != card
                    && placeOf(d.shown(QStringLiteral("history-selected-position"))) != marker;
         }, QStringLiteral("the replay time, the marker and the record card did not follow the timeline"));
     }},
    {"replay/data-point",
     [](WalkDriver& d) {
         QObject* screen = historyScreen(d);
         app::tapRoute(d);
         d.waitShownText(QStringLiteral("Data point"));
         app::chooseHistoryView(d, QStringLiteral("usageGraph"));
         d.click(QStringLiteral("history-expand-graph"));
         // The screen's own flag and the map's absence are checked together: the flag could change
         // before the layout has followed it. The same button then collapses the graph, and the
         // wait after it checks the reverse of both.
         d.waitFor([&] { return screen->property("graphExpanded").toBool() && !d.shown(QStringLiteral("history-map")); },
                   QStringLiteral("the graph did not take the whole screen"));
         d.screenshot(QStringLiteral("replay-graph-expanded"));
         d.click(QStringLiteral("history-expand-graph"));
         d.waitFor([&] { return !screen->property("graphExpanded").toBool() && d.shown(QStringLiteral("history-map")); },
                   QStringLiteral("the collapse button did not bring the map back"));
         // Read from the screen, not written as a fixed name, so the restart step compares with
         // the view that was really in front when the app quit.
         d.memo()[QStringLiteral("view")] = screen->property("panelName").toString();
     }},
    {"replay/restart",
     [](WalkDriver& d) {
         // At once after the view was chosen: the quit itself must keep it.
         if (!d.resumed())
             d.restartApp();
         // Signing in is needed whether the app was restarted just now or the walk was resumed
         // after a restart.
         app::signIn(d, QStringLiteral("dispatch"), app::demoPassword(QStringLiteral("dispatch")));
         // The saved workspace opens its tabs again; the history's comes back on its week and view.
         QObject* screen = nullptr;
         // The restarted app has a new screen object, so it is fetched afresh through the shown
         // item. The condition sets `screen` as it polls, and the lines below may use it because
         // the wait lasts until it is not null.
         d.waitFor([&] {
             QQuickItem* shown = d.shown(QStringLiteral("history-screen"));
             screen = shown ? WalkDriver::objectProperty(shown, "screen") : nullptr;
             return screen != nullptr;
         }, QStringLiteral("the history tab did not open again"), 10000);
         historyReady(d, 10000);
         const QString summary = d.memo().value(QStringLiteral("summary")).toString();
         const QString view = d.memo().value(QStringLiteral("view")).toString();
         // The week and the view must both match in the same look. A history that opens on its
         // default day, or on the right week with another view, does not pass.
         d.waitFor([&] {
             return screen->property("historySummary").toString() == summary
                    && screen->property("panelName").toString() == view;
         }, QStringLiteral("the history came back on %1 instead of the saved week (%2) and view (%3)")
                .arg(screen->property("historySummary").toString() + u'/' + screen->property("panelName").toString(),
                     summary, view));
     }},
};

} // namespace
} // namespace vantorel::walks
