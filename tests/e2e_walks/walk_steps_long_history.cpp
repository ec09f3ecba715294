// The long history check: 92 days with every reading, its views and Export ready soon after its
// route shows.
#include "e2e_walks/walk_app.h"

#include <QDate>
#include <QElapsedTimer>
#include <QQuickItem>

#include <map>
#include <optional>

namespace vantorel::walks {
namespace {

using app::historyScreen;

// How long after its route shows a person waits for the views and Export, on a developer's
// machine (the walk's time scale stretches it).
constexpr qint64 readyWithinMs = 2000;

// Strips the 12 characters of "history-tab-" from the object name, so "history-tab-usageGraph"
// gives "usageGraph". That bare form is what viewReady, chooseHistoryView and the panelName
// comparison take.
QString nameOfTab(const QQuickItem* tab)
{
    return tab->objectName().mid(qsizetype(qstrlen("history-tab-")));
}

// The history's view tabs as the screen shows them, by view name.
QStringList viewNames(WalkDriver& d)
{
    QStringList names;
    // A name is added once even if several shown items carry it. The range step compares the
    // number of names with the size of a map keyed by name, so a duplicate here would keep it from
    // ever counting as all ready.
    for (QQuickItem* tab : d.visibleWithPrefix(QStringLiteral("history-tab-")))
        if (!names.contains(nameOfTab(tab)))
            names.append(nameOfTab(tab));
    // Narrower, the views are listed in the selector's menu.
    if (names.isEmpty() && d.shown(QStringLiteral("history-view-selector"))) {
        const QString prefix = QStringLiteral("history-view-");
        // Looks the entries up anew at each call, because the menu's items come and go with the
        // menu. The selector's own name starts with the same prefix, so it is left out; otherwise
        // the list would never be empty and the wait for the menu to close could not end.
        const auto entries = [&] {
            QList<QQuickItem*> found;
            for (QQuickItem* entry : d.visibleWithPrefix(prefix))
                if (!entry->objectName().startsWith(QLatin1String("history-view-selector")))
                    found.append(entry);
            return found;
        };
        d.click(QStringLiteral("history-view-selector"));
        d.waitFor([&] { return !entries().isEmpty(); }, QStringLiteral("the view menu did not open"));
        for (QQuickItem* entry : entries())
            names.append(entry->objectName().mid(prefix.size()));
        // Escape leaves the menu without choosing a view, and the wait keeps the open menu from
        // lying over whatever the caller clicks next.
        d.key(Qt::Key_Escape);
        d.waitFor([&] { return entries().isEmpty(); }, QStringLiteral("the view menu did not close"));
    }
    if (names.isEmpty())
        d.fail(QStringLiteral("the history shows no views to choose from"));
    return names;
}

// Asks the screen through Qt's meta-object system, by the method's name. `ready` starts as false,
// so a call that finds no matching method reads as a view that is not ready, and the walk then
// reports it by name.
bool viewReady(QObject* screen, const QString& name)
{
    bool ready = false;
    QMetaObject::invokeMethod(screen, "viewReady", Q_RETURN_ARG(bool, ready), Q_ARG(QString, name));
    return ready;
}

// A button that is not on screen counts as disabled, and so does one without an "enabled_"
// property, since an invalid QVariant converts to false.
bool buttonEnabled(WalkDriver& d, const QString& name)
{
    QQuickItem* button = d.shown(name);
    return button && button->property("enabled_").toBool();
}

// Zero stands both for a map link that is not found under the screen and for one that holds no
// lines yet; the range step waits through either.
int routeLines(QQuickItem* screenItem)
{
    QObject* link = WalkDriver::findByClass(screenItem, "vantorel::HistoryMapLink");
    return link ? link->property("lineCount").toInt() : 0;
}

// The steps build on one another: range loads the 92 days into the history that open-history
// opened and notes the record count in the memo, and views compares the screen with that count.
const WalkStepRegistration steps{
    {"long-history/open-history",
     [](WalkDriver& d) {
         app::openDemoHistory(d);
     }},
    {"long-history/range",
     [](WalkDriver& d) {
         QObject* screen = historyScreen(d);
         QQuickItem* screenItem = d.waitShown(QStringLiteral("history-screen"));
         // Taken before the load, so that a changed summary later tells the new range from the
         // single day still on screen.
         const QString dayOnly = screen->property("historySummary").toString();
         const QStringList views = viewNames(d);
         // From the start of the day 91 days back to now: 92 days, the longest the dialog takes.
         app::loadHistoryFrom(d, QDate::currentDate().addDays(-91));

         // Started once loadHistoryFrom has returned. Both waits below read this one clock, and
         // the ready times are differences from the moment the route was seen on it.
         QElapsedTimer clock;
         clock.start();
         std::optional<qint64> routeAt;
         std::map<QString, qint64> readyAt;
         std::optional<qint64> exportAt;
         std::optional<qint64> compareAt;
         const auto allReady = [&] { return exportAt && compareAt && readyAt.size() == std::size_t(views.size()); };
         // One look at the screen, repeated by the waits. It notes the first moment at which each
         // thing is seen ready and leaves a noted time alone, so the times are as fine as the
         // polling. All notes of one look share `now`: a view already ready when the route is
         // first seen gets +0 ms.
         const auto look = [&] {
             const qint64 now = clock.elapsed();
             if (!routeAt) {
                 // Three signs together mean the new route: the load is finished, the summary has
                 // left the single day, and the map holds lines. Until then nothing else is timed,
                 // so no ready time can come out negative.
                 if (!screen->property("loaded").toBool() || screen->property("historySummary").toString() == dayOnly
                     || routeLines(screenItem) == 0)
                     return false;
                 routeAt = now;
             }
             for (const QString& view : views)
                 if (!readyAt.count(view) && viewReady(screen, view))
                     readyAt[view] = now - *routeAt;
             if (!exportAt && buttonEnabled(d, QStringLiteral("history-export")))
                 exportAt = now - *routeAt;
             if (!compareAt && buttonEnabled(d, QStringLiteral("history-compare")))
                 compareAt = now - *routeAt;
             return allReady();
         };
         // The 92 days' reply is hundreds of megabytes: its transfer is told, not held to the
         // step's limit; what follows the route is the app's own work.
         d.waitForTransfer([&] { look(); return routeAt.has_value(); },
                           QStringLiteral("the 92 days' route did not show"), 120000);
         // Once more than 60000 ms have passed since the route, the condition turns true although
         // something is not ready. The step then goes on to print which views or buttons were
         // late, where a plain timeout would give none of the figures.
         d.waitFor([&] { return look() || clock.elapsed() - *routeAt > 60000; },
                   QStringLiteral("the 92 days' views did not get ready"), 60000);
         const auto figure = [](const std::optional<qint64>& at) {
             return at ? QStringLiteral("+%1 ms").arg(*at) : QStringLiteral("not ready");
         };
         QStringList figures;
         qint64 last = 0;
         // Whatever did not get ready counts as 60000 ms. With views at 300 and 900, Export at
         // 1200 and Compare missing, `last` becomes 60000 and the figures name Compare as "not
         // ready".
         for (const QString& view : views) {
             const std::optional<qint64> at =
                 readyAt.count(view) ? std::optional<qint64>(readyAt.at(view)) : std::nullopt;
             figures << view + u' ' + figure(at);
             last = std::max(last, at.value_or(60000));
         }
         figures << QStringLiteral("Export ") + figure(exportAt) << QStringLiteral("Compare ") + figure(compareAt);
         last = std::max({last, exportAt.value_or(60000), compareAt.value_or(60000)});
         WalkDriver::say(QStringLiteral("  %1 records: the route showed %2 ms after Load history; from it: %3; "
                                        "every view and Export ready +%4 ms")
                             .arg(screen->property("recordCount").toInt())
                             .arg(*routeAt)
                             .arg(figures.join(QStringLiteral(", ")))
                             .arg(last));
         d.memo()[QStringLiteral("records")] = screen->property("recordCount").toInt();
         // The limit grows with the time scale: at 1 it is 2000 ms, at 3 it is 6000 ms. A result
         // equal to the limit still passes.
         if (const qint64 limit = qint64(readyWithinMs * d.timeScale()); last > limit)
             d.fail(QStringLiteral("the views and Export were ready %1 ms after the route showed (at most %2): %3")
                        .arg(last)
                        .arg(limit)
                        .arg(figures.join(QStringLiteral(", "))));
     }},
    {"long-history/views",
     [](WalkDriver& d) {
         QObject* screen = historyScreen(d);
         // Each view shows its own content: none still says what it is working out.
         QStringList figures;
         // The names are read once, before the first view is chosen, so the loop does not depend
         // on how the tabs or the menu look while views change.
         for (const QString& view : viewNames(d)) {
             QElapsedTimer shown;
             shown.start();
             app::chooseHistoryView(d, view);
             // The name alone would pass as soon as the panel switches. The ready flag and the
             // empty status text make the wait last until the view has its content.
             d.waitFor([&] {
                 return screen->property("panelName").toString() == view && screen->property("panelReady").toBool()
                        && screen->property("statusText").toString().isEmpty();
             }, QStringLiteral("the %1 view did not show").arg(view));
             // The frame belongs to the measured time, and it puts the new content on screen
             // before the screenshot. The screenshot comes after the time is read, so it does not
             // count.
             d.waitForFrame();
             figures << QStringLiteral("%1 %2 ms").arg(view).arg(shown.elapsed());
             d.screenshot(QStringLiteral("long-history-view-") + view);
         }
         WalkDriver::say(QStringLiteral("  each view from its tab to its frame: ") + figures.join(QStringLiteral(", ")));
         if (!screen->property("progressText").toString().isEmpty())
             d.fail(QStringLiteral("the screen still says: ") + screen->property("progressText").toString());
         // Going through the views must leave the loaded range alone. The count comes from the
         // range step; without it the memo would give 0.
         if (screen->property("recordCount").toInt() != d.memo().value(QStringLiteral("records")).toInt())
             d.fail(QStringLiteral("the history is no longer the 92 days"));
     }},
};

} // namespace
} // namespace vantorel::walks
