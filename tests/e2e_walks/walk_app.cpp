#include "e2e_walks/walk_app.h"

#include "e2e/sign_in_page_script.h"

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
    d.click(QStringLiteral("launcher-option-live-map"));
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

void selectAsset(WalkDriver& d, const QString& assetId)
{
    d.click(QStringLiteral("map-asset-name-") + assetId);
    d.waitShown(QStringLiteral("asset-details-title"));
}

} // namespace vantorel::walks::app
