// The checks beside the demo's blocks: what a person does again and again (closing a history,
// changing accounts) and the way out of the app.
#include "e2e_walks/walk_app.h"

#include <QQuickItem>

#include <array>

namespace vantorel::walks {
namespace {

// A history's views as its view tabs name them, in the order the check walks them.
struct HistoryView
{
    const char* step;
    const char* panel;
};
constexpr std::array<HistoryView, 10> historyViews{{
    {"asset-details", "assetDetails"},
    {"gauges", "gauges"},
    {"usage-graph", "usageGraph"},
    {"trips", "trips"},
    {"trips-and-stops", "tripsAndStops"},
    {"driver-behaviour", "driverBehaviour"},
    {"speeding", "speeding"},
    {"data-list", "dataList"},
    {"canbus-logs", "canbusLogs"},
    {"data-point", "dataPoint"},
}};

// How many times the check closes the history from each view, one close a step.
constexpr int closesPerView = 20;

// Back on the map the history came from, the app still up.
void waitForTheMap(WalkDriver& d)
{
    // The fleet list where this width shows it beside the details, else the map alone.
    d.waitFor([&] { return !d.shown(QStringLiteral("history-screen"))
                           && (d.shown(QStringLiteral("fleetAssetList")) || d.shown(QStringLiteral("liveMapPanelLayer"))); },
              QStringLiteral("Close history did not bring the map back"));
}

// From the selected asset's details: the history, the view, then "Close history".
void closeFrom(WalkDriver& d, const QString& panel)
{
    app::openSelectedHistory(d);
    app::chooseHistoryView(d, panel);
    d.click(QStringLiteral("history-close"));
    waitForTheMap(d);
}

// The views in four checks, each with its own programs, so that the walks run them side by side.
constexpr int closeChecks = 4;
constexpr std::array<int, closeChecks + 1> firstViewOfCheck{0, 3, 5, 8, 10};

// One step per view and close, so that no step holds more than one of the history's loads.
const bool closeSteps = [] {
    for (int check = 0; check < closeChecks; ++check) {
        const QString walk = QStringLiteral("close-history-%1").arg(check + 1);
        WalkSteps::all().add(walk + QStringLiteral("/open-history"), [](WalkDriver& d) {
            app::openHistoryOf(d, QStringLiteral("HC-0001"), QStringLiteral("1001"));
            app::historyReady(d);
            d.click(QStringLiteral("history-close"));
            waitForTheMap(d);
            d.waitShown(QStringLiteral("asset-details-title"));
        });
        for (int index = firstViewOfCheck[check]; index < firstViewOfCheck[check + 1]; ++index) {
            const HistoryView& view = historyViews[size_t(index)];
            for (int close = 1; close <= closesPerView; ++close)
                WalkSteps::all().add(walk + QStringLiteral("/%1-%2").arg(QLatin1String(view.step)).arg(close),
                                     [panel = QString::fromLatin1(view.panel)](WalkDriver& d) { closeFrom(d, panel); });
        }
    }
    return true;
}();

// The demo's accounts, each with the name the account button shows once they are signed in.
struct DemoUser
{
    const char* username;
    const char* name;
};
constexpr std::array<DemoUser, 4> demoUsers{{
    {"dispatch", "Sam Nguyen"},
    {"planner", "Priya Shah"},
    {"workshop", "Jordan Lee"},
    {"admin", "Alex Morgan"},
}};

// Over the Live Map tab the title bar's account button names the signed-in user (the home
// itself names nobody); a narrow window names them in its tooltip.
void openTheMapOf(WalkDriver& d, const QString& name)
{
    const auto named = [&] {
        if (QQuickItem* shown = d.shown(QStringLiteral("workspace-native-account-name")))
            return shown->property("text").toString() == name;
        // A narrow window shows the button as an icon, named by its tooltip.
        QQuickItem* button = d.shown(QStringLiteral("workspace-native-account"));
        return button && WalkDriver::readingOf(button) == name;
    };
    // A user's saved workspace may bring their Live Map tab back by itself, over the home.
    d.waitFor([&] { return named() || d.shown(QStringLiteral("launcher-option-live-map")); },
              QStringLiteral("neither the home's Live Map nor the map's tab is on screen"));
    if (!named()) {
        try {
            d.click(QStringLiteral("launcher-option-live-map"));
        } catch (const WalkFailure&) {
            if (!named())
                throw;
        }
    }
    d.waitFor(named, QStringLiteral("the account button does not name %1").arg(name));
}

// From the map tab: the account menu's log-out, confirmed where the app asks, back to the
// welcome card.
void logOut(WalkDriver& d)
{
    d.click(QStringLiteral("workspace-native-account"));
    d.click(QStringLiteral("desktop-profile-logout"));
    d.waitFor(
        [&] {
            if (QQuickItem* confirm = d.shown(QStringLiteral("logout-confirm")))
                d.click(confirm, QStringLiteral("the log-out's confirmation"));
            QObject* boot = d.bootState();
            return boot && !boot->property("signedIn").toBool() && boot->property("showsCard").toBool();
        },
        QStringLiteral("the log-out did not reach the welcome card"));
}

const bool accountSteps = [] {
    WalkSteps::all().add(QStringLiteral("accounts/sign-in"), [](WalkDriver& d) {
        app::signIn(d, QStringLiteral("dispatch"), app::demoPassword(QStringLiteral("dispatch")));
    });
    WalkSteps::all().add(QStringLiteral("accounts/map"),
                         [](WalkDriver& d) { openTheMapOf(d, QString::fromLatin1(demoUsers[0].name)); });
    // Twenty changes of account, going round the other users and back to dispatch; each in three
    // steps (log out, sign in, the map), so that no step holds two of the platform's round trips.
    for (int change = 1; change <= 20; ++change) {
        const DemoUser& user = demoUsers[change % demoUsers.size()];
        const int round = (change - 1) / int(demoUsers.size()) + 1;
        const QString username = QString::fromLatin1(user.username);
        const QString name = QString::fromLatin1(user.name);
        const QString key = QStringLiteral("accounts/%1-%2").arg(username).arg(round);
        WalkSteps::all().add(key + QStringLiteral("-out"), logOut);
        WalkSteps::all().add(key, [username](WalkDriver& d) { app::signIn(d, username, app::demoPassword(username)); });
        WalkSteps::all().add(key + QStringLiteral("-map"), [name](WalkDriver& d) { openTheMapOf(d, name); });
    }
    return true;
}();

const WalkStepRegistration quitSteps{
    {"quit/open-history",
     [](WalkDriver& d) { app::openHistoryOf(d, QStringLiteral("HC-0001"), QStringLiteral("1001")); }},
    {"quit/quit",
     [](WalkDriver& d) {
         // The window closes as the window manager closes it; the test then times the process's end.
         d.quitApp();
     }},
};

} // namespace
} // namespace vantorel::walks
