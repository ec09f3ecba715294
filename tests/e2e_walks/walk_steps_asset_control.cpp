// The asset control block: the home's Asset Control card opens the tab on the whole fleet, a
// further page is added below the list, from the live map the title bar's Asset Control button
// brings the same tab back, and its back arrow returns to the map.
#include "e2e_walks/walk_app.h"

#include <QQuickItem>

namespace vantorel::walks {
namespace {

int listed(WalkDriver& d)
{
    return d.shownWithPrefix(QStringLiteral("asset-control-row-")).size();
}

// The tabs whose title reads "Asset Control".
int assetControlTabs(WalkDriver& d)
{
    int tabs = 0;
    for (QQuickItem* title : d.shownWithPrefix(QStringLiteral("webview-tab-label-")))
        tabs += title->property("text").toString() == QLatin1String("Asset Control") ? 1 : 0;
    return tabs;
}

QString shownCount(WalkDriver& d)
{
    QQuickItem* count = d.shown(QStringLiteral("asset-control-count"));
    return count ? count->property("text").toString() : QString();
}

void listReady(WalkDriver& d)
{
    d.waitShown(QStringLiteral("asset-control-stand-in"), 15000);
    d.waitFor([&] { return listed(d) > 0 && !d.shown(QStringLiteral("asset-control-loading")); },
              QStringLiteral("Asset Control lists no asset"), 20000);
    QQuickItem* scope = d.waitShown(QStringLiteral("asset-control-scope"));
    if (scope->property("text").toString() != QLatin1String("All assets"))
        d.fail(QStringLiteral("Asset Control shows %1, not the whole fleet").arg(scope->property("text").toString()));
}

const WalkStepRegistration steps{
    {"asset-control/sign-in",
     [](WalkDriver& d) {
         app::signIn(d, QStringLiteral("admin"), app::demoPassword(QStringLiteral("admin")));
         d.waitShown(QStringLiteral("launcher-option-asset-control"), 15000);
     }},
    {"asset-control/open",
     [](WalkDriver& d) {
         d.click(QStringLiteral("launcher-option-asset-control"));
         listReady(d);
         d.screenshot(QStringLiteral("asset-control-walk-list"));
     }},
    {"asset-control/load-more",
     [](WalkDriver& d) {
         const QString before = shownCount(d);
         d.click(QStringLiteral("asset-control-load-more"));
         d.waitFor([&] { return shownCount(d) != before && !shownCount(d).isEmpty(); },
                   QStringLiteral("\"Load more\" added no asset to %1").arg(before), 20000);
         d.screenshot(QStringLiteral("asset-control-walk-more"));
     }},
    {"asset-control/title-bar",
     [](WalkDriver& d) {
         d.click(QStringLiteral("workspace-open-map"));
         d.waitShown(QStringLiteral("mapView"), 15000);
         d.waitFor([&] { return !d.shown(QStringLiteral("asset-control-stand-in")); },
                   QStringLiteral("the live map did not come in front of Asset Control"));
         d.click(QStringLiteral("workspace-open-asset-control"));
         listReady(d);
         if (const int tabs = assetControlTabs(d); tabs != 1)
             d.fail(QStringLiteral("\"Open native Asset Control\" left %1 Asset Control tabs, not the one open")
                        .arg(tabs));
         d.screenshot(QStringLiteral("asset-control-walk-title-bar"));
     }},
    {"asset-control/back",
     [](WalkDriver& d) {
         d.click(QStringLiteral("asset-control-back"));
         d.waitFor(
             [&] { return !d.shown(QStringLiteral("asset-control-stand-in")) && d.shown(QStringLiteral("mapView")); },
             QStringLiteral("the tab's back arrow did not bring the live map back"), 10000);
         if (assetControlTabs(d) != 1)
             d.fail(QStringLiteral("going back closed the Asset Control tab"));
         d.screenshot(QStringLiteral("asset-control-walk-back"));
     }},
};

} // namespace
} // namespace vantorel::walks
