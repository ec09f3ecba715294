#include "e2e_walks/walk_app.h"

#include "e2e/sign_in_page_script.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTime>

#include <functional>
#include <string_view>

namespace vantorel::walks::app {

namespace {

// The live map's screen, whether or not this width shows its fleet list.
bool liveMapShown(const WalkDriver& d)
{
    return d.shown(QStringLiteral("liveMapPanelLayer")) != nullptr;
}

} // namespace

QString demoPassword(const QString& username)
{
    return QStringLiteral("demo-%1-pass").arg(username);
}

void signIn(WalkDriver& d, const QString& username, const QString& password)
{
    d.waitFor([&] { return d.bootState() && d.bootState()->property("showsCard").toBool(); },
              QStringLiteral("the welcome card is not shown"), 15000);
    d.click(QStringLiteral("card-button"));
    // The platform's page in the sign-in window, filled in and sent as a person would.
    const QString script = vantorel::testing::signInPageScript(username, password);
    d.waitFor(
        [&] {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window != d.window() && window->isVisible())
                    if (QObject* view = WalkDriver::objectProperty(window, "view"))
                        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script));
            QObject* boot = d.bootState();
            // A saved Live Map tab may come back over the home the moment it shows: that is
            // the home reached too (openLiveMap then has nothing to open).
            return boot && boot->property("signedIn").toBool()
                && (boot->property("homeShowing").toBool() || liveMapShown(d));
        },
        QStringLiteral("the sign-in as %1 did not reach the home").arg(username), 15000);
}

void pressHomeCard(WalkDriver& d, const QString& key)
{
    for (int attempt = 0;; ++attempt) {
        d.click(d.waitShown(key, 15000));
        try {
            d.waitFor([&] { return !d.shown(key); }, QStringLiteral("the home stays after pressing %1").arg(key), 5000);
            return;
        } catch (const WalkFailure&) {
            if (attempt >= 2)
                throw;
        }
    }
}

void openLiveMap(WalkDriver& d)
{
    // After a restart the saved Live Map tab may come back by itself, over the home, a moment
    // after the home shows: then there is nothing to open.
    for (int attempt = 0;; ++attempt) {
        d.waitFor([&] { return liveMapShown(d) || d.shown(QStringLiteral("launcher-option-live-map")); },
                  QStringLiteral("neither the home's Live Map nor the live map is on screen"), 15000);
        if (liveMapShown(d))
            break;
        try {
            pressHomeCard(d, QStringLiteral("launcher-option-live-map"));
            break;
        } catch (const WalkFailure&) {
            if (attempt >= 2 || !liveMapShown(d))
                throw;
        }
    }
    showFleetList(d);
    d.waitFor([&] { return !listedAssets(d).isEmpty(); }, QStringLiteral("the live map lists no asset"), 15000);
}

void showFleetList(WalkDriver& d)
{
    const auto listShown = [&] { return d.shown(QStringLiteral("fleetAssetList")) != nullptr; };
    // Below side by side the details take the list's place and the sidebar button brings it
    // back; the narrow map shows the map alone and its list opens from the toolbar's search.
    d.waitFor([&] { return listShown() || d.shown(QStringLiteral("map-show-sidebar")) || d.shown(QStringLiteral("map-search-toggle")); },
              QStringLiteral("neither the fleet list nor a way to open it is on screen"), 15000);
    if (listShown())
        return;
    d.click(d.shown(QStringLiteral("map-show-sidebar")) ? QStringLiteral("map-show-sidebar") : QStringLiteral("map-search-toggle"));
    d.waitFor(listShown, QStringLiteral("the fleet list did not open"));
}

QStringList listedAssets(WalkDriver& d)
{
    QStringList ids;
    for (QQuickItem* row : d.shownWithPrefix(QStringLiteral("list-asset-")))
        ids << row->objectName().mid(QStringLiteral("list-asset-").size());
    return ids;
}

namespace {

// Pages through the fleet list from the top as a person scrolls it, until `wanted` names a row.
QString scrollFleetUntil(WalkDriver& d, const std::function<bool(const QString&)>& wanted)
{
    QQuickItem* list = d.waitShown(QStringLiteral("fleetAssetList"));
    list->setProperty("contentY", list->property("originY"));
    for (int page = 0; page < 200; ++page) {
        d.waitForFrame();
        for (QQuickItem* row : d.shownWithPrefix(QStringLiteral("list-asset-"))) {
            const QString id = row->objectName().mid(QStringLiteral("list-asset-").size());
            if (wanted(id)) {
                d.scrollIntoView(row);
                return id;
            }
        }
        if (list->property("atYEnd").toBool())
            break;
        list->setProperty("contentY", list->property("contentY").toReal() + list->height() * 0.8);
    }
    return {};
}

} // namespace

QString findAssetWithStatus(WalkDriver& d, const QString& status, const QStringList& skipped)
{
    const QString id = scrollFleetUntil(d, [&](const QString& candidate) {
        if (skipped.contains(candidate))
            return false;
        QQuickItem* line = d.shown(QStringLiteral("map-asset-metadata-") + candidate);
        return line && line->property("text").toString().startsWith(status);
    });
    if (id.isEmpty())
        d.fail(QStringLiteral("no asset of the fleet list has the status %1").arg(status));
    return id;
}

void findAsset(WalkDriver& d, const QString& assetId)
{
    if (scrollFleetUntil(d, [&](const QString& candidate) { return candidate == assetId; }).isEmpty())
        d.fail(QStringLiteral("the fleet list does not list the asset %1").arg(assetId));
}

void searchAndSelect(WalkDriver& d, const QString& text, const QString& assetId)
{
    showFleetList(d);
    d.click(QStringLiteral("fleetSearchField"));
    d.typeText(text);
    // The account's matches take the list's place once the platform answers.
    d.click(QStringLiteral("fleet-search-asset-") + assetId);
    d.waitShown(QStringLiteral("asset-details-title"));
}

void selectAsset(WalkDriver& d, const QString& assetId)
{
    d.click(QStringLiteral("map-asset-name-") + assetId);
    d.waitShown(QStringLiteral("asset-details-title"));
}

void openHistoryOf(WalkDriver& d, const QString& search, const QString& assetId)
{
    searchAndSelect(d, search, assetId);
    openSelectedHistory(d);
}

namespace {

// Scrolls to the item named `name`; a header that makes its buttons anew (as the details do when
// they come back over the map) replaces it meanwhile, and the person looks for the new one.
QQuickItem* revealRemade(WalkDriver& d, const QString& name)
{
    for (int attempt = 0;; ++attempt) {
        try {
            return d.reveal(name);
        } catch (const WalkFailure&) {
            if (attempt >= 3 || !d.item(name))
                throw;
        }
    }
}

} // namespace

void openSelectedHistory(WalkDriver& d)
{
    // The header lays its buttons out again when its last ones (share, immobilisation) arrive a
    // moment after the selection; a press that met the button's old place is pressed again, as
    // a person presses the button where it went.
    for (int attempt = 0;; ++attempt) {
        QQuickItem* button = revealRemade(d, QStringLiteral("asset-history"));
        const QRectF pressed = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        d.click(QStringLiteral("asset-history"));
        QElapsedTimer since;
        since.start();
        while (!d.shown(QStringLiteral("history-screen")) && since.elapsed() < 1500)
            d.pause(20);
        if (d.shown(QStringLiteral("history-screen")))
            break;
        QQuickItem* now = d.shown(QStringLiteral("asset-history"));
        const bool moved = now && now->mapRectToScene(QRectF(0, 0, now->width(), now->height())) != pressed;
        if (!moved || attempt >= 2)
            break;
        WalkDriver::say(QStringLiteral("  the history button moved under the press; pressing it again"));
    }
    d.waitShown(QStringLiteral("history-screen"), 10000);
    d.waitShown(QStringLiteral("history-replay-bar"), 10000);
}

void openDetailsTab(WalkDriver& d, const QString& name)
{
    const QString key = QStringLiteral("asset-inspector-") + name;
    const auto selected = [&] {
        QQuickItem* tab = d.shown(key);
        return tab && tab->property("modelData").toMap().value(QStringLiteral("selected")).toBool();
    };
    // The strip is made anew when a tab arrives late (cameras, Bluetooth): a press that met the
    // old one is pressed again, as a person presses a tab that did not open.
    for (int attempt = 0; attempt < 3 && !selected(); ++attempt) {
        d.click(key);
        QElapsedTimer since;
        since.start();
        while (!selected() && since.elapsed() < 1500)
            d.pause(20);
    }
    d.waitFor(selected, QStringLiteral("the %1 tab does not open").arg(name));
}

QObject* historyScreen(WalkDriver& d)
{
    return WalkDriver::objectProperty(d.waitShown(QStringLiteral("history-screen")), "screen");
}

void historyReady(WalkDriver& d, int timeoutMs)
{
    QObject* screen = historyScreen(d);
    d.waitFor([&] { return screen->property("loaded").toBool() && !screen->property("analysisLoading").toBool(); },
              QStringLiteral("the history did not load"), timeoutMs);
}

void openDemoHistory(WalkDriver& d)
{
    openHistoryOf(d, QStringLiteral("HC-0001"), QStringLiteral("1001"));
    historyReady(d, 10000);
    // In the first hours of a day the demo's fleet has hardly moved yet (no trip, no speeding):
    // a person looks at yesterday, and so does the walk.
    if (QTime::currentTime() < QTime(6, 0)) {
        auto* controls = historyScreen(d)->property("dateControls").value<QObject*>();
        if (!controls)
            d.fail(QStringLiteral("the history has no date controls"));
        const QString today = controls->property("dayText").toString();
        d.click(QStringLiteral("history-previous-day"));
        d.waitFor([&] { return controls->property("dayText").toString() != today; },
                  QStringLiteral("the previous day was not chosen"));
        historyReady(d, 10000);
    }
}

void chooseHistoryView(WalkDriver& d, const QString& key)
{
    QObject* screen = historyScreen(d);
    const QString tab = QStringLiteral("history-tab-") + key;
    if (d.item(tab)) {
        d.reveal(tab);
        d.click(tab);
    } else {
        d.click(QStringLiteral("history-view-selector"));
        d.click(d.waitShown(QStringLiteral("history-view-") + key));
    }
    d.waitFor([&] { return screen->property("panelName").toString() == key; },
              QStringLiteral("the %1 view did not open").arg(key));
}

namespace {

// Chooses `day` in the open day picker, going back a month at a time until it shows.
void chooseDay(WalkDriver& d, QDate day)
{
    const QString cell = QStringLiteral("history-day-") + day.toString(Qt::ISODate);
    for (int months = 0; !d.shown(cell); ++months) {
        if (months > 4)
            d.fail(QStringLiteral("the day picker never showed %1").arg(day.toString(Qt::ISODate)));
        d.click(QStringLiteral("history-day-picker-previous"));
        d.waitForFrame();
    }
    d.click(cell);
}

} // namespace

void loadHistoryFrom(WalkDriver& d, QDate first)
{
    d.click(QStringLiteral("history-range"));
    d.click(QStringLiteral("history-range-custom"));
    d.waitShown(QStringLiteral("history-range-dialog"));
    const QString before = d.waitShown(QStringLiteral("history-range-start-date"))->property("label").toString();
    d.click(QStringLiteral("history-range-start-date"));
    d.waitShown(QStringLiteral("history-day-picker"));
    chooseDay(d, first);
    d.waitFor([&] {
        QQuickItem* start = d.shown(QStringLiteral("history-range-start-date"));
        return start && start->property("label").toString() != before;
    }, QStringLiteral("the dialog did not take the first day"));
    d.click(QStringLiteral("history-range-load"));
    if (QQuickItem* error = d.shown(QStringLiteral("history-range-error")))
        d.fail(QStringLiteral("the dialog refused the range: ") + error->property("text").toString());
}

void tapRoute(WalkDriver& d)
{
    // The place a mark stands for: a pin's tip, a disc's middle.
    const auto placeIn = [](QQuickItem* mark) {
        return QPointF(mark->property("anchorX").toDouble(), mark->property("anchorY").toDouble());
    };
    // The place is in sight on the map, and no other mark (a refuel at the first record, say)
    // lies over it and takes the tap.
    const auto tappable = [&](QQuickItem* mark) {
        const QPointF place = mark->mapToScene(placeIn(mark));
        QQuickItem* map = d.shown(QStringLiteral("history-map"));
        if (!map)
            return false;
        const QRectF sight = map->mapRectToScene(QRectF(0, 0, map->width(), map->height()))
                                 .intersected(QRectF(QPointF(0, 0), map->window()->size()))
                                 .adjusted(8, 8, -8, -8);
        if (!sight.contains(place))
            return false;
        // In tree order: the marks after this one are drawn over it.
        const QList<QQuickItem*> marks = d.shownWithPrefix(QStringLiteral("history-"));
        for (qsizetype i = marks.indexOf(mark) + 1; i > 0 && i < marks.size(); ++i) {
            const QQuickItem* other = marks.at(i);
            if (other->metaObject()->className() == std::string_view(mark->metaObject()->className())
                && other->mapRectToScene(QRectF(0, 0, other->width(), other->height())).contains(place))
                return false;
        }
        return true;
    };
    // The replay's position first: it follows the route drawn for a chosen trip, where the day's
    // first and last places may lie apart from it (parked before the drive, say), off every line.
    const auto routeMarks = [&] {
        QList<QQuickItem*> marks;
        for (const char* name : {"history-selected-position", "history-last-location", "history-first-location"})
            if (QQuickItem* mark = d.shown(QString::fromLatin1(name)); mark && tappable(mark))
                marks.append(mark);
        return marks;
    };
    if (routeMarks().isEmpty())
        d.click(QStringLiteral("history-fit-route"));
    QObject* screen = historyScreen(d);
    const auto dataPointShown = [&] { return screen->property("panelName").toString() == QStringLiteral("dataPoint"); };
    QList<QQuickItem*> marks;
    d.waitFor([&] { return !(marks = routeMarks()).isEmpty(); }, QStringLiteral("the route is not on the map"));
    const QStringList names = [&] {
        QStringList list;
        for (QQuickItem* mark : std::as_const(marks))
            list << mark->objectName();
        return list;
    }();
    for (const QString& name : names) {
        // A tap while the camera still settles from a fit can land as a short drag, which the map
        // takes as a pan: a person taps again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QQuickItem* mark = d.shown(name);
            if (!mark)
                break;
            d.click(mark, placeIn(mark), QStringLiteral("the route at ") + name);
            try {
                d.waitFor(dataPointShown, QStringLiteral("a tap on the route did not show the data point view"), 2000);
                return;
            } catch (const WalkFailure&) {
            }
        }
    }
    d.fail(QStringLiteral("a tap on the route at %1 did not show the data point view").arg(names.join(QStringLiteral(", "))));
}

namespace {

void collectNamed(QQuickItem* root, const QRegularExpression& name, QList<QQuickItem*>& found)
{
    for (QQuickItem* child : root->childItems()) {
        if (name.match(child->objectName()).hasMatch())
            found.append(child);
        collectNamed(child, name, found);
    }
}

} // namespace

QList<QQuickItem*> itemsNamed(QQuickItem* root, const QRegularExpression& name)
{
    QList<QQuickItem*> found;
    collectNamed(root, name, found);
    return found;
}

QQuickItem* childNamed(WalkDriver& d, QQuickItem* root, const QString& name)
{
    const QList<QQuickItem*> found =
        itemsNamed(root, QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(name))));
    if (found.isEmpty())
        d.fail(QStringLiteral("%1 holds no %2").arg(root->objectName(), name));
    return found.first();
}

QList<QQuickItem*> visibleNumbered(WalkDriver& d, const QString& prefix)
{
    static const QRegularExpression number(QStringLiteral("\\A[0-9]+\\z"));
    QList<QQuickItem*> numbered;
    for (QQuickItem* item : d.visibleWithPrefix(prefix)) {
        if (number.match(item->objectName().mid(prefix.size())).hasMatch())
            numbered.append(item);
    }
    return numbered;
}

} // namespace vantorel::walks::app
