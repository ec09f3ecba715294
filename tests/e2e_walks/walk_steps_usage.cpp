// The usage graph and data list block.
#include "e2e_walks/walk_app.h"

#include <QQuickItem>

#include <algorithm>
#include <functional>

namespace vantorel::walks {
namespace {

// A null item reads as an empty string, so the waits below can pass in a lookup that has found
// nothing yet.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Each step that needs the state fetches it anew from the graph on screen. It waits for the graph
// but does not open it, so the usage graph view must already be chosen.
QObject* graphState(WalkDriver& d)
{
    QObject* state = WalkDriver::objectProperty(d.waitShown(QStringLiteral("history-usage-graph")), "graphState");
    if (!state)
        d.fail(QStringLiteral("the usage graph has no state"));
    return state;
}

// The first step opens the history and its graph. The navigator step goes on with that graph, and
// the data list step switches the view in the same history, so the order matters.
const WalkStepRegistration steps{
    {"usage/graph",
     [](WalkDriver& d) {
         app::openDemoHistory(d);
         app::chooseHistoryView(d, QStringLiteral("usageGraph"));
         QObject* graph = graphState(d);
         d.waitFor([&] { return graph->property("hasSeries").toBool(); }, QStringLiteral("the graph has no series"));
         // Dragging zooms only after the mode has changed, so the step waits for the state to say
         // so before it touches the chart.
         d.click(QStringLiteral("history-chart-mode"));
         d.waitFor([&] { return graph->property("zoomMode").toBool(); },
                   QStringLiteral("the graph did not switch to Select interval"));
         // Below the toolbar where the panel is narrow: scrolled to, as a person does.
         QQuickItem* chart = d.reveal(QStringLiteral("history-usage-chart"));
         // The interval's text stands for the window throughout this step: a changed text means
         // the window moved, and an equal text means it came back.
         const QString full = graph->property("intervalText").toString();
         const double y = chart->height() / 2;
         // From 20% to 60% of the width at half height: on a chart 1000 wide and 300 high, from
         // (200, 150) to (600, 150). Both ends stay well inside the chart.
         d.drag(chart, QPointF(chart->width() * 0.2, y), QPointF(chart->width() * 0.6, y), 16);
         d.waitFor([&] { return !graph->property("fullRange").toBool() && graph->property("intervalText").toString() != full; },
                   QStringLiteral("dragging across the graph did not zoom"));
         const QString zoomed = graph->property("intervalText").toString();
         d.click(QStringLiteral("history-chart-back"));
         d.waitFor([&] { return graph->property("fullRange").toBool(); }, QStringLiteral("Undo did not step back"));
         d.click(QStringLiteral("history-chart-forward"));
         // Leaving the full range would not be enough here: the text must equal the one noted
         // after the drag, which shows that Redo restored that very zoom.
         d.waitFor([&] { return graph->property("intervalText").toString() == zoomed; },
                   QStringLiteral("Redo did not bring the zoom back"));
         d.click(QStringLiteral("history-chart-reset"));
         d.waitFor([&] { return graph->property("fullRange").toBool(); }, QStringLiteral("Full range did not step back"));
         // Three plots, each with its own series.
         // A list makes its rows as they come near: a person scrolls down to the new plot.
         const auto scrollToPlot = [&](int plots, const QString& name) {
             // The number counts every plot, the first included, while the item names count from
             // zero: the second plot is "history-usage-chart-1" and goes with a count of 2.
             d.waitFor([&] { return graph->property("selectedSeries").toStringList().size() == plots; },
                       QStringLiteral("Compare did not add plot %1").arg(plots));
             QQuickItem* list = d.waitShown(QStringLiteral("history-chart-plots"));
             // The condition scrolls as well as tests. Each try that does not find the plot moves
             // the list on by half its height, 300 for a list 600 high, so that successive views
             // overlap and no row is jumped over.
             d.waitFor([&] {
                 if (d.item(name))
                     return true;
                 list->setProperty("contentY", list->property("contentY").toReal() + list->height() / 2);
                 return false;
             }, QStringLiteral("%1 is not in the graph's list").arg(name));
             d.reveal(name);
         };
         d.click(QStringLiteral("history-chart-add-comparison"));
         scrollToPlot(2, QStringLiteral("history-usage-chart-1"));
         d.click(QStringLiteral("history-chart-add-comparison"));
         scrollToPlot(3, QStringLiteral("history-usage-chart-2"));
         d.click(QStringLiteral("history-chart-series-1"));
         // The option in the picker's own list, not a plot's title that reads the same.
         QObject* popup = WalkDriver::objectProperty(d.waitShown(QStringLiteral("history-chart-series-1")), "popup");
         if (!popup)
             d.fail(QStringLiteral("the second plot's picker has no list"));
         QQuickItem* voltage = nullptr;
         // The popup's content and the series names are read again on each try, since the list may
         // not be filled yet when the picker opens. The search ends with the first match.
         d.waitFor([&] {
             auto* list = popup->property("contentItem").value<QQuickItem*>();
             const QStringList names = graph->property("seriesNames").toStringList();
             // A std::function, because the lambda calls itself for the children and needs a name
             // to do so.
             const std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
                 const QString text = textOf(item);
                 // An item counts only if it is shown, its whole text is one of the graph's series
                 // names, and that name contains "voltage" in any case. A caption that merely
                 // mentions voltage is passed over.
                 if (!voltage && WalkDriver::isShown(item) && names.contains(text)
                     && text.contains(QLatin1String("voltage"), Qt::CaseInsensitive))
                     voltage = item;
                 for (QQuickItem* child : item->childItems())
                     look(child);
             };
             if (list)
                 look(list);
             return voltage != nullptr;
         }, QStringLiteral("the second plot's picker offers no voltage"));
         // Read before the click, while the option is still on show, and compared afterwards with
         // the series the graph reports.
         const QString picked = textOf(voltage);
         d.click(voltage, picked);
         // Index 1 is the second plot. With fewer than two series, value(1) gives an empty string,
         // which cannot equal the picked name, so the wait simply goes on.
         d.waitFor([&] { return graph->property("selectedSeries").toStringList().value(1) == picked; },
                   QStringLiteral("the picker did not change the second plot's series"));
         QQuickItem* statistics = d.reveal(QStringLiteral("history-chart-statistics-1"));
         d.waitFor([&] { return textOf(statistics).contains(QLatin1String(" V")); },
                   QStringLiteral("the voltage does not read in volts"));
     }},
    {"usage/navigator",
     [](WalkDriver& d) {
         QObject* graph = graphState(d);
         d.click(QStringLiteral("history-chart-navigator"));
         d.waitFor([&] { return graph->property("showNavigator").toBool(); }, QStringLiteral("the navigator did not open"));
         QQuickItem* strip = d.reveal(QStringLiteral("history-chart-overview"));
         // Zoomed in first, so the box has room to move.
         d.click(QStringLiteral("history-chart-zoom-in"));
         d.waitFor([&] { return !graph->property("fullRange").toBool(); }, QStringLiteral("Zoom in did not zoom"));
         const QString zoomed = graph->property("intervalText").toString();
         QQuickItem* box = d.reveal(QStringLiteral("history-chart-overview-selection"));
         const QPointF middle(box->width() / 2, box->height() / 2);
         // The move is measured against the strip, not the box: on a strip 800 wide the box is
         // dragged 120 to the right. That also takes it away from the start, which leaves Home
         // something to do.
         d.drag(box, middle, middle + QPointF(strip->width() * 0.15, 0), 12);
         d.waitFor([&] { return graph->property("intervalText").toString() != zoomed; },
                   QStringLiteral("dragging the box did not move the window"));
         const QString dragged = graph->property("intervalText").toString();
         // The box is clicked first so that the keys that follow go to it.
         d.click(box, QStringLiteral("the navigator's box"));
         d.key(Qt::Key_Home);
         d.waitFor([&] { return graph->property("intervalText").toString() != dragged; },
                   QStringLiteral("Home did not move the window to the start"));
         // Noted after Home, so the arrow key is judged against the start of the range and not
         // against the dragged position.
         const QString home = graph->property("intervalText").toString();
         d.key(Qt::Key_Right);
         d.waitFor([&] { return graph->property("intervalText").toString() != home; },
                   QStringLiteral("the arrow key did not move the window"));
         d.key(Qt::Key_End);
         d.click(QStringLiteral("history-chart-back"));
         d.waitFor([&] { return graph->property("intervalText").toString() != home; },
                   QStringLiteral("Undo did not step back from End"));
     }},
    {"usage/data-list",
     [](WalkDriver& d) {
         app::chooseHistoryView(d, QStringLiteral("dataList"));
         QQuickItem* status = d.waitShown(QStringLiteral("history-data-status"));
         // The status with no search in force. It is used twice: to see that the search changed
         // the list, and later to see that clearing it brought every record back.
         const QString all = textOf(status);
         d.click(QStringLiteral("history-data-search"));
         d.typeText(QStringLiteral("03:45"));
         d.waitFor([&] { return textOf(d.shown(QStringLiteral("history-data-status"))) != all; },
                   QStringLiteral("the search did not narrow the list"));
         QList<QQuickItem*> headers = d.visibleWithPrefix(QStringLiteral("history-data-column-"));
         if (headers.size() < 3)
             d.fail(QStringLiteral("the data list shows fewer than three columns"));
         const QString first = headers.at(1)->objectName().mid(QStringLiteral("history-data-column-").size());
         const QString second = headers.at(2)->objectName().mid(QStringLiteral("history-data-column-").size());
         QObject* list = WalkDriver::objectProperty(d.waitShown(QStringLiteral("history-data-list")), "listState");
         if (!list)
             d.fail(QStringLiteral("the data list has no state"));
         // The method is called by name, so the state's type need not be known here. If the call
         // cannot be made, the text stays empty.
         const auto cell = [&](int row, const QString& column) {
             QString text;
             QMetaObject::invokeMethod(list, "cellText", Q_RETURN_ARG(QString, text), Q_ARG(int, row), Q_ARG(QString, column));
             return text;
         };
         // The ids in the order the state holds its columns. It is a function so that the order
         // can be read again while the drag takes effect.
         const auto columnOrder = [&] {
             QStringList ids;
             for (const QVariant& column : list->property("columns").toList())
                 ids << column.toMap().value(QStringLiteral("id")).toString();
             return ids;
         };
         // A tap on the speed's header sorts the rows by speed, slowest first.
         d.click(QStringLiteral("history-data-search"));
         // Select all and delete empties the field whatever it holds. The list must be whole again
         // before the sorting is tried, or only the matches of "03:45" would be sorted.
         d.key(Qt::Key_A, Qt::ControlModifier);
         d.key(Qt::Key_Backspace);
         d.waitFor([&] { return textOf(d.shown(QStringLiteral("history-data-status"))) == all; },
                   QStringLiteral("clearing the search did not list every record again"));
         // The first eight rows stand for the list. The part before the first space is the number,
         // so "42 km/h" gives 42, and a text that is not a number gives 0.
         const auto speeds = [&] {
             QList<double> values;
             for (int row = 0; row < 8; ++row)
                 values << cell(row, QStringLiteral("speed")).section(u' ', 0, 0).toDouble();
             return values;
         };
         d.click(QStringLiteral("history-data-column-speed"));
         d.waitFor([&] { const QList<double> v = speeds(); return std::is_sorted(v.begin(), v.end()); },
                   QStringLiteral("tapping the speed's header did not sort the rows by speed"));
         // Again: the fastest first.
         d.click(QStringLiteral("history-data-column-speed"));
         // Read from the back, the speeds must rise: 90, 88, 88 passes. Eight zeros would pass in
         // both directions, so the first speed must also be above zero to show that the order
         // really turned.
         d.waitFor([&] {
             const QList<double> v = speeds();
             return std::is_sorted(v.rbegin(), v.rend()) && v.first() > 0;
         }, QStringLiteral("tapping the header again did not put the fastest first"));
         // The handle of one header dropped on another moves that column there.
         const QStringList before = columnOrder();
         if (before.size() < 3)
             d.fail(QStringLiteral("the data list shows fewer than three columns"));
         // Neighbours, the second and third columns, so the move is a swap: from a, b, c to a, c,
         // b.
         const QString moved = before.at(1);
         const QString onto = before.at(2);
         QQuickItem* handle = d.reveal(QStringLiteral("history-data-drag-") + moved);
         QQuickItem* target = d.reveal(QStringLiteral("history-data-column-") + onto);
         const QPointF from(handle->width() / 2, handle->height() / 2);
         // The drag takes both points in the handle's own coordinates, so the drop point is
         // converted from the header's. It lies three quarters across, 90 on a header 120 wide, in
         // the half where a column is dropped after the other. It is worked out after both
         // reveals, as those may scroll.
         const QPointF to = handle->mapFromItem(target, QPointF(target->width() * 0.75, target->height() / 2));
         d.drag(handle, from, to, 16);
         // For a, b, c the moved column goes from index 1 to 2 and the other from 2 to 1, so 2 > 1
         // ends the wait.
         d.waitFor([&] { return columnOrder().indexOf(moved) > columnOrder().indexOf(onto); },
                   QStringLiteral("dragging the %1 column onto %2 did not move it").arg(moved, onto));
         d.click(QStringLiteral("history-data-columns"));
         d.waitShown(QStringLiteral("history-data-columns-dialog"));
         d.waitFor([&] { return !d.shownWithPrefix(QStringLiteral("history-data-option-")).isEmpty(); },
                   QStringLiteral("the columns dialog offers no column"));
         // No option is changed before Apply, so this checks that the dialog opens, offers columns
         // and closes, not that a choice takes effect.
         d.click(QStringLiteral("history-data-columns-apply"));
         d.waitFor([&] { return !d.shown(QStringLiteral("history-data-columns-dialog")); },
                   QStringLiteral("the columns dialog did not close"));
     }},
};

} // namespace
} // namespace vantorel::walks
