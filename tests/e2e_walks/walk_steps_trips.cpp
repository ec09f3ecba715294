// The trips, stops and reports block.
#include "e2e_walks/walk_app.h"

#include <QQuickItem>
#include <QRegularExpression>

namespace vantorel::walks {
namespace {

// The text is read by property name, so one function serves any kind of item. A null item and an
// item without a "text" property both give an empty string, so a lookup's result can be passed
// straight in.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// Depth first, an item before its children, so the list keeps the item tree's order. The CANBUS
// step relies on that when it takes a card's first text as its time. Empty texts are left out and
// take no place in the list.
void collectTexts(QQuickItem* item, QStringList& texts)
{
    if (const QString text = textOf(item); !text.isEmpty())
        texts << text;
    for (QQuickItem* child : item->childItems())
        collectTexts(child, texts);
}

// The texts inside the items named with `prefix`, joined.
QString shownTextsOf(WalkDriver& d, const QString& prefix)
{
    QStringList texts;
    for (QQuickItem* item : d.visibleWithPrefix(prefix))
        collectTexts(item, texts);
    return texts.join(u'\n');
}

// Names that merely go on from the prefix count too: "history-server-trip-" takes in a card's
// "-replay" button as well as the card. The steps therefore only compare the count with zero.
int countOf(WalkDriver& d, const QString& prefix)
{
    return int(d.visibleWithPrefix(prefix).size());
}

// Only the first step opens the history. The later ones start by choosing a view in it, so they
// need it to be open already.
const WalkStepRegistration steps{
    {"trips/open-history",
     [](WalkDriver& d) {
         app::openDemoHistory(d);
         // The views down the left when wide, else in the selector or the narrow layout's chips.
         d.waitFor([&] { return d.shown(QStringLiteral("history-analysis-rail")) || d.shown(QStringLiteral("history-view-selector"))
                                || d.shown(QStringLiteral("history-all-views")); },
                   QStringLiteral("the history shows no views to choose from"));
     }},
    {"trips/trips",
     [](WalkDriver& d) {
         app::chooseHistoryView(d, QStringLiteral("trips"));
         // The platform's summaries follow the calculated preview; each card names its operator.
         d.waitFor([&] { return countOf(d, QStringLiteral("history-server-trip-")) > 0; },
                   QStringLiteral("the platform's trip summaries did not come"));
         QQuickItem* timeline = nullptr;
         QString replay;
         for (QQuickItem* item : d.visibleWithPrefix(QStringLiteral("stops-server-trip-")))
             if (!timeline)
                 timeline = item;
         // The prefix is shared by the items inside a card, so the suffix picks out the button.
         // The first match is kept, by name, for the click further down.
         for (QQuickItem* item : d.visibleWithPrefix(QStringLiteral("history-server-trip-")))
             if (replay.isEmpty() && item->objectName().endsWith(QLatin1String("-replay")))
                 replay = item->objectName();
         if (!timeline || replay.isEmpty())
             d.fail(QStringLiteral("a trip card has no timeline or replay button"));
         const QString cards = d.shownTexts().join(u'\n');
         if (!cards.contains(QLatin1String("Operator")))
             d.fail(QStringLiteral("no trip card names its operator"));
         // The toggle reads "Hide trip timeline", then when the trip was recorded.
         const QString toggle = timeline->objectName();
         d.click(toggle);
         // The item is looked up by name on each try, and a null result just means another try.
         // Only the start of the reading is compared, because the time of recording follows it.
         d.waitFor([&] {
             QQuickItem* shown = d.shown(toggle);
             return shown && WalkDriver::readingOf(shown).startsWith(QLatin1String("Hide trip timeline"));
         }, QStringLiteral("the trip's timeline did not open"));
         // "Pause" on show means the replay is running. The play button is then pressed to stop
         // it, and "Play" confirms that, so it does not run on into the next step.
         d.click(replay);
         d.waitShownText(QStringLiteral("Pause"));
         d.click(QStringLiteral("history-replay-play"));
         d.waitShownText(QStringLiteral("Play"));
     }},
    {"trips/trips-and-stops",
     [](WalkDriver& d) {
         app::chooseHistoryView(d, QStringLiteral("tripsAndStops"));
         // Both kinds of card must be there before the filter is tried. With no drive listed to
         // begin with, the later wait for zero drives would prove nothing.
         d.waitFor([&] { return countOf(d, QStringLiteral("history-trips-stops-day-")) > 0
                                && countOf(d, QStringLiteral("history-trips-stops-card-trip-")) > 0
                                && countOf(d, QStringLiteral("history-trips-stops-card-parked-")) > 0; },
                   QStringLiteral("the drives and stops by day did not show"));
         // A table with its headings where the panel is wide enough, else cards.
         QObject* panel = WalkDriver::objectProperty(d.waitShown(QStringLiteral("history-trips-stops")), "panelState");
         if (!panel)
             d.fail(QStringLiteral("the trips and stops view has no state"));
         // The heading row is asked for only when the panel says it is wide. A narrow panel shows
         // cards, and waiting for a heading there would fail the step.
         if (panel->property("wide").toBool())
             d.waitShown(QStringLiteral("history-trips-stops-table-header"));
         d.click(QStringLiteral("history-trips-stops-only"));
         // The parked cards must still be listed: without that half, a list that is empty for a
         // moment would pass as filtered.
         d.waitFor([&] { return countOf(d, QStringLiteral("history-trips-stops-card-trip-")) == 0
                                && countOf(d, QStringLiteral("history-trips-stops-card-parked-")) > 0; },
                   QStringLiteral("Stops only still lists the drives"));
         // Pressing the filter again brings the drives back. The unit checks read the drives'
         // cards, and with none shown the joined text would be empty and could never match.
         d.click(QStringLiteral("history-trips-stops-only"));
         d.click(QStringLiteral("history-trips-stops-mi"));
         d.waitFor([&] { return shownTextsOf(d, QStringLiteral("history-trips-stops-card-trip-")).contains(QLatin1String(" mi")); },
                   QStringLiteral("the drives are not in miles"));
         d.click(QStringLiteral("history-trips-stops-km"));
         d.waitFor([&] { return shownTextsOf(d, QStringLiteral("history-trips-stops-card-trip-")).contains(QLatin1String(" km")); },
                   QStringLiteral("the drives are not in kilometres again"));
     }},
    {"trips/speeding",
     [](WalkDriver& d) {
         app::chooseHistoryView(d, QStringLiteral("speeding"));
         d.reveal(QStringLiteral("history-speeding-summary"));
         d.reveal(QStringLiteral("history-speeding-bands"));
         QObject* screen = app::historyScreen(d);
         d.click(QStringLiteral("history-speeding-only-toggle-button"));
         d.waitFor([&] { return screen->property("speedingOnly").toBool(); },
                   QStringLiteral("Show only speeding did not take"));
         // The click puts the cursor in the field and Ctrl+A selects what it holds, so the typing
         // replaces it. With 120 in the field, typing alone could leave 12080 or 80120 instead of
         // 80.
         d.click(QStringLiteral("history-speed-limit"));
         d.key(Qt::Key_A, Qt::ControlModifier);
         d.typeText(QStringLiteral("80"));
         d.clickText(QStringLiteral("Apply limit"));
         // The limit's text alone does not end the wait: the analysis must also have finished
         // loading, so the next step does not start in the middle of it.
         d.waitFor([&] { return screen->property("speedLimitText").toString() == QStringLiteral("80")
                                && !screen->property("analysisLoading").toBool(); },
                   QStringLiteral("the speed limit 80 was not applied"));
     }},
    {"trips/driver-behaviour",
     [](WalkDriver& d) {
         app::chooseHistoryView(d, QStringLiteral("driverBehaviour"));
         d.reveal(QStringLiteral("history-driver-summary"));
         d.waitFor([&] { return countOf(d, QStringLiteral("history-driver-event:")) > 0; },
                   QStringLiteral("the driver behaviour view lists no event"));
     }},
    {"trips/asset-details",
     [](WalkDriver& d) {
         app::chooseHistoryView(d, QStringLiteral("assetDetails"));
         d.reveal(QStringLiteral("history-asset-details-asset"));
         d.reveal(QStringLiteral("history-asset-details-history"));
         app::tapRoute(d);
         d.reveal(QStringLiteral("history-data-point-fields"));
     }},
    {"trips/gauges-and-can",
     [](WalkDriver& d) {
         app::chooseHistoryView(d, QStringLiteral("gauges"));
         d.waitFor([&] { return countOf(d, QStringLiteral("history-gauge-")) > 0; },
                   QStringLiteral("the gauges view shows no reading"));
         // Taken before play is pressed, so it holds the readings at rest. All gauges are joined
         // into one string, and a change in any one of them ends the wait below.
         const QString before = shownTextsOf(d, QStringLiteral("history-gauge-"));
         d.click(QStringLiteral("history-replay-play"));
         d.waitFor([&] { return shownTextsOf(d, QStringLiteral("history-gauge-")) != before; },
                   QStringLiteral("the readings did not follow the replay time"));
         d.click(QStringLiteral("history-replay-play"));
         app::chooseHistoryView(d, QStringLiteral("canbusLogs"));
         d.click(QStringLiteral("history-can-search"));
         d.typeText(QStringLiteral("Engine"));
         QString card;
         // The condition also does the finding: it stores the first record's name and holds on to
         // it. The name serves for the click, for reading the card's texts and for building the
         // name of its "-nearest" button.
         d.waitFor([&] {
             for (QQuickItem* item : d.visibleWithPrefix(QStringLiteral("history-can-record:")))
                 if (card.isEmpty())
                     card = item->objectName();
             return !card.isEmpty();
         }, QStringLiteral("the search lists no CANBUS message"));
         d.click(card);
         // The message's time, "27/12/2026 00:00:56", and the record card's, "27 Dec 2026 00:00:56".
         QStringList cardTexts;
         collectTexts(d.item(card), cardTexts);
         // Section 1 between spaces is the time: "27/12/2026 00:00:56" gives "00:00:56". A card
         // without texts gives an empty string here instead of an index error.
         const QString time = cardTexts.value(0).section(u' ', 1, 1);
         // The time must be checked before it is used, because every string ends with an empty
         // one: with an empty time the last wait would pass at once, whatever record was selected.
         if (!QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}:[0-9]{2}:[0-9]{2}")))
                  .match(time)
                  .hasMatch())
             d.fail(QStringLiteral("the message card shows no time (%1)").arg(cardTexts.join(u'|')));
         d.click(card + QStringLiteral("-nearest"));
         // Only the end of the text is compared, since the two places write the date differently.
         // Until the inspector is shown its text reads as empty, which does not end with a time,
         // so the wait goes on.
         d.waitFor([&] { return textOf(d.shown(QStringLiteral("history-route-inspector-time"))).endsWith(time); },
                   QStringLiteral("Show nearest location did not select the record of %1").arg(time));
     }},
};

} // namespace
} // namespace vantorel::walks
