// The asset activity and insights block.
#include "e2e_walks/walk_app.h"

#include <QDate>
#include <QQuickItem>
#include <QRegularExpression>

namespace vantorel::walks {
namespace {

// A null item reads as empty text, so a wait can ask again and again for an item that is not there
// yet.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// The number a pill ends with ("Trips 4").
int pillCount(QQuickItem* pill)
{
    // The number must close the label. A null pill, or a label without such a number, gives -1,
    // which the refuel check below rejects together with 0.
    static const QRegularExpression count(QStringLiteral(" ([0-9]+)$"));
    const QRegularExpressionMatch m = count.match(textOf(pill));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int itemCount(WalkDriver& d)
{
    return d.visibleWithPrefix(QStringLiteral("asset-activity-card-")).size();
}

const WalkStepRegistration steps{
    {"activity/address",
     [](WalkDriver& d) {
         // The first client's first asset: it reports and has a long history.
         const QString id = QStringLiteral("1001");
         // The id names both the search result to pick and, further down, the address label to
         // read.
         app::searchAndSelect(d, QStringLiteral("HC-0001"), id);
         d.memo()[QStringLiteral("asset")] = id;
         // The street address, looked up where the record has none, below the name.
         d.waitFor([&] {
             const QString line = textOf(d.shown(QStringLiteral("asset-address-") + id));
             return line.contains(QLatin1String(" QLD")) || line.contains(QLatin1String("Road"))
                    || line.contains(QLatin1String("Street"));
         }, QStringLiteral("the details show no street address for the asset"));
     }},
    {"activity/activity",
     [](WalkDriver& d) {
         d.clickText(QStringLiteral("Activity"));
         d.click(QStringLiteral("asset-activity-7"));
         // Both conditions count: the pill can be selected while the load is still under way, and
         // the cards then showing would belong to the former period.
         d.waitFor([&] {
             QQuickItem* week = d.shown(QStringLiteral("asset-activity-7"));
             return week && week->property("selected").toBool() && !d.shown(QStringLiteral("asset-activity-loading"));
         }, QStringLiteral("the last 7 days did not load"), 10000);
         d.waitFor([&] { return !d.visibleWithPrefix(QStringLiteral("asset-activity-day-")).isEmpty() && itemCount(d) > 0; },
                   QStringLiteral("the last 7 days list no activity by day"));
         d.click(QStringLiteral("asset-activity-show-addresses"));
         d.waitFor([&] {
             for (QQuickItem* address : d.visibleWithPrefix(QStringLiteral("asset-activity-address-text-")))
                 if (textOf(address).contains(QLatin1String(" QLD")))
                     return true;
             return false;
         }, QStringLiteral("no place of the activity shows its address"), 10000);
         // A kind pill shows that kind alone: the refuels, each with its nearby service station.
         QQuickItem* pill = d.item(QStringLiteral("asset-activity-type-refuel"));
         // Read before the click, as the measure for the two waits that follow. A count of 0 has
         // to fail here, because no cards and no stations would satisfy both waits without
         // anything being tested.
         const int wanted = pillCount(pill);
         if (wanted <= 0)
             d.fail(QStringLiteral("the last 7 days hold no refuel"));
         d.click(QStringLiteral("asset-activity-type-refuel"));
         d.waitFor([&] { return itemCount(d) == wanted; },
                   QStringLiteral("the refuels' pill did not show its %1 refuels alone").arg(wanted));
         // At least one station per refuel: with 3 refuels, 3 station items or more pass.
         d.waitFor([&] { return d.visibleWithPrefix(QStringLiteral("asset-activity-station-")).size() >= wanted; },
                   QStringLiteral("a refuel does not show its nearby service station"), 10000);
     }},
    {"activity/insights",
     [](WalkDriver& d) {
         d.clickText(QStringLiteral("Insights"));
         d.click(QStringLiteral("asset-insights-30"));
         d.click(QStringLiteral("asset-insights-utilisation"));
         d.reveal(QStringLiteral("asset-insights-chart"), 10000);
         // Asks for 28 of the 30 days, which leaves room for two without a mark.
         d.waitFor([&] { return d.visibleWithPrefix(QStringLiteral("asset-insights-day-")).size() >= 28; },
                   QStringLiteral("the chart does not show 30 days"));
         d.screenshot(QStringLiteral("activity-insights-chart"));
         d.reveal(QStringLiteral("asset-utilisation-table"));
         // Newest day first.
         QList<QDate> dates;
         // The day is read from the object's name, not from the text on screen. What follows the
         // prefix is year, month and day, with no leading zeros needed; a name that does not parse
         // gives an invalid date.
         for (QQuickItem* day : d.visibleWithPrefix(QStringLiteral("asset-utilisation-day-")))
             dates << QDate::fromString(day->objectName().mid(QStringLiteral("asset-utilisation-day-").size()),
                                        QStringLiteral("yyyy-M-d"));
         if (dates.size() < 28 || !dates.first().isValid())
             d.fail(QStringLiteral("the utilisation table lists %1 days").arg(dates.size()));
         // Strictly falling: the same day listed twice fails just as a later day below an earlier
         // one does. Gaps between days pass.
         for (qsizetype i = 1; i < dates.size(); ++i)
             if (!(dates.at(i) < dates.at(i - 1)))
                 d.fail(QStringLiteral("the utilisation table is not newest day first"));
     }},
};

} // namespace
} // namespace vantorel::walks
