// The live gauges block.
#include "e2e_walks/walk_app.h"

#include <QJsonArray>
#include <QQuickItem>

namespace vantorel::walks {
namespace {

const QString cardPrefix = QStringLiteral("gauge-card-");

// The readings' keys as the tiles show them, first to last.
QStringList tileOrder(WalkDriver& d)
{
    QStringList keys;
    for (QQuickItem* card : d.visibleWithPrefix(cardPrefix))
        keys << card->objectName().mid(cardPrefix.size());
    return keys;
}

QStringList shownValues(WalkDriver& d)
{
    QStringList values;
    for (QQuickItem* value : d.shownWithPrefix(QStringLiteral("gauge-value-")))
        values << value->property("text").toString();
    return values;
}

QStringList pinnedInMemo(WalkDriver& d)
{
    QStringList keys;
    for (const QJsonValue& key : d.memo().value(QStringLiteral("pins")).toArray())
        keys << key.toString();
    return keys;
}

// A page in the details' place, or a dialog over the window.
bool editorShown(WalkDriver& d)
{
    return d.shown(QStringLiteral("gauge-editor-page")) || d.shown(QStringLiteral("gauge-editor-dialog"));
}

void gaugesShown(WalkDriver& d)
{
    d.waitShown(QStringLiteral("live-gauges"));
    d.waitFor([&] { return !tileOrder(d).isEmpty(); }, QStringLiteral("the details show no gauge tile"));
}

const WalkStepRegistration steps{
    {"gauges/moving-asset",
     [](WalkDriver& d) {
         // The fleet's moving assets, from the status panel's bucket; the first of them that
         // drives with its engine on.
         if (d.shown(QStringLiteral("map-fleet-stats-tab"))) {
             d.click(QStringLiteral("map-fleet-stats-tab"));
         } else {
             // The narrow fleet list, opened for a search, shows no tabs: back on the map, its
             // toolbar's Fleet status opens the statistics.
             if (d.shown(QStringLiteral("map-mobile-close")))
                 d.click(QStringLiteral("map-mobile-close"));
             d.click(QStringLiteral("map-status-filter"));
         }
         const QString bucket = QStringLiteral("map-fleet-bucket-fleet_status-moving");
         if (!d.item(bucket) || !d.item(bucket)->isVisible())
             d.click(QStringLiteral("map-fleet-insights"));
         d.click(bucket);
         const QString id = app::findAssetWithStatus(d, QStringLiteral("Ignition trip"));
         app::selectAsset(d, id);
         gaugesShown(d);
         d.memo()[QStringLiteral("asset")] = id;
         // The status row keeps the feed, the tracker's age and the CAN age apart.
         QQuickItem* feed = d.waitShownText(QStringLiteral("Live CAN feed connected"));
         Q_UNUSED(feed);
         d.waitFor([&] {
             QQuickItem* tracker = d.shown(QStringLiteral("gauges-tracker-age"));
             QQuickItem* can = d.shown(QStringLiteral("gauges-can-age"));
             return tracker && can && tracker->property("text").toString().startsWith(QLatin1String("Tracker "))
                    && can->property("text").toString().startsWith(QLatin1String("CAN "));
         }, QStringLiteral("the status row does not show the tracker's and the CAN feed's ages"));
         // The tiles follow the feed: a reading changes while the person watches (scrolled to
         // them, below the fold of the narrow layout's sheet).
         d.reveal(cardPrefix + tileOrder(d).constFirst());
         const QStringList before = shownValues(d);
         if (before.isEmpty())
             d.fail(QStringLiteral("no gauge reading is on screen"));
         d.waitFor([&] { return shownValues(d) != before; }, QStringLiteral("no gauge tile followed the live CAN feed"));
     }},
    {"gauges/customise",
     [](WalkDriver& d) {
         // Three readings that are not first today are pinned, so the new order shows.
         const QStringList before = tileOrder(d);
         d.click(QStringLiteral("gauges-status-customise"));
         d.waitFor([&] { return editorShown(d); }, QStringLiteral("the gauge editor did not open"));
         // Pinning moves rows, so the keys are read first and each button is found again.
         QStringList offered;
         for (QQuickItem* pin : d.visibleWithPrefix(QStringLiteral("gauge-editor-pin-")))
             offered << pin->objectName().mid(QStringLiteral("gauge-editor-pin-").size());
         QStringList pins;
         for (const QString& key : std::as_const(offered)) {
             if (before.indexOf(key) > 2 && pins.size() < 3) {
                 d.click(QStringLiteral("gauge-editor-pin-") + key);
                 pins << key;
                 d.waitShown(QStringLiteral("gauge-pin-handle-") + key);
             }
         }
         if (pins.size() < 3)
             d.fail(QStringLiteral("the editor offers fewer than three readings to pin"));
         // Drag the last pin to the top: the pins read 3, 1, 2.
         QQuickItem* handle = d.waitShown(QStringLiteral("gauge-pin-handle-") + pins.last());
         const QPointF middle(handle->width() / 2, handle->height() / 2);
         d.drag(handle, middle, middle - QPointF(0, 2 * (48 + 6)), 16);
         const QStringList wanted{pins.at(2), pins.at(0), pins.at(1)};
         d.waitFor([&] {
             QStringList shownPins;
             for (QQuickItem* h : d.shownWithPrefix(QStringLiteral("gauge-pin-handle-")))
                 shownPins << h->objectName().mid(QStringLiteral("gauge-pin-handle-").size());
             return shownPins == wanted;
         }, QStringLiteral("the dragged pin did not move to the top"));
         QQuickItem* save = d.shown(QStringLiteral("gauge-editor-bar-save"));
         d.click(save ? save : d.waitShown(QStringLiteral("gauge-editor-save")), QStringLiteral("Save"));
         d.waitFor([&] { return !editorShown(d); }, QStringLiteral("the editor did not close after Save"));
         d.waitFor([&] { return tileOrder(d).mid(0, 3) == wanted; },
                   QStringLiteral("the tiles did not take the saved order %1").arg(wanted.join(u',')));
         QJsonArray saved;
         for (const QString& key : wanted)
             saved.append(key);
         d.memo()[QStringLiteral("pins")] = saved;
     }},
    {"gauges/restart",
     [](WalkDriver& d) {
         if (!d.resumed())
             d.restartApp();
         app::signIn(d, QStringLiteral("dispatch"), app::demoPassword(QStringLiteral("dispatch")));
         app::openLiveMap(d);
         const QString id = d.memo().value(QStringLiteral("asset")).toString();
         app::findAsset(d, id);
         app::selectAsset(d, id);
         gaugesShown(d);
         const QStringList wanted = pinnedInMemo(d);
         d.waitFor([&] { return tileOrder(d).mid(0, wanted.size()) == wanted; },
                   QStringLiteral("the pinned gauges did not come back first, in order"));
     }},
};

} // namespace
} // namespace vantorel::walks
