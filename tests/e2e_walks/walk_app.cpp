#include "e2e_walks/walk_app.h"

#include "e2e/sign_in_page_script.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <functional>
#include <QQuickItem>
#include <QQuickWindow>

namespace vantorel::walks::app {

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
            return boot && boot->property("signedIn").toBool() && boot->property("homeShowing").toBool();
        },
        QStringLiteral("the sign-in as %1 did not reach the home").arg(username), 15000);
}

void openLiveMap(WalkDriver& d)
{
    // After a restart the saved Live Map tab may come back by itself, over the home, a moment
    // after the home shows: then there is nothing to open.
    for (int attempt = 0;; ++attempt) {
        d.waitFor([&] { return d.shown(QStringLiteral("fleetAssetList")) || d.shown(QStringLiteral("launcher-option-live-map")); },
                  QStringLiteral("neither the home's Live Map nor the live map is on screen"), 15000);
        if (d.shown(QStringLiteral("fleetAssetList")))
            break;
        try {
            d.click(QStringLiteral("launcher-option-live-map"));
            break;
        } catch (const WalkFailure&) {
            if (attempt >= 2 || !d.shown(QStringLiteral("fleetAssetList")))
                throw;
        }
    }
    d.waitFor([&] { return !listedAssets(d).isEmpty(); }, QStringLiteral("the live map lists no asset"), 15000);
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
    // The header lays its buttons out again when its last ones (share, immobilisation) arrive a
    // moment after the selection; a press that met the button's old place is pressed again, as
    // a person presses the button where it went.
    for (int attempt = 0;; ++attempt) {
        QQuickItem* button = d.reveal(QStringLiteral("asset-history"));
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

void tapRoute(WalkDriver& d)
{
    const auto routeMark = [&]() -> QQuickItem* {
        for (const char* name : {"history-first-location", "history-last-location"})
            if (QQuickItem* mark = d.shown(QString::fromLatin1(name)))
                return mark;
        return nullptr;
    };
    if (!routeMark())
        d.click(QStringLiteral("history-fit-route"));
    QQuickItem* mark = nullptr;
    d.waitFor([&] { return (mark = routeMark()) != nullptr; }, QStringLiteral("the route is not on the map"));
    d.click(mark, QStringLiteral("the route"));
}

} // namespace vantorel::walks::app
